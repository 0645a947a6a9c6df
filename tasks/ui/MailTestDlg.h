// The delivery status of a test mail: an icon, the result text and the SMTP protocol log, which
// can be shown and deleted.
#pragma once

#include "foundation/ProgramSettings.h"
#include "ui/Form.h"

class QLabel;

class TMailTestDialog : public TForm
{
    Q_OBJECT
public:
    explicit TMailTestDialog(QWidget *parent = nullptr);
    // Icon 1 error, 2 success, 4 none. logName: the protocol log; printer: the program's printer
    // settings (the log's print button).
    void Execute(const TPrinterSettings &printer, const QString &text, const QString &logName, int icon);

    QLabel *imgIcon, *stInfo;
    TButton *btnShow, *btnDelete, *btnOk;
    QWidget *gbLog;

    void ShowLog();
    void DeleteLog();

private:
    QString m_logName;
    TPrinterSettings m_printer;
};

void ShowMailTestDialog(const TPrinterSettings &printer, const QString &text, const QString &logName, int icon);
// The window, once it was shown (null before).
TMailTestDialog *MailTestDialog();
