// The folder of a source entry: a path field that may hold placeholders, a button that inserts
// a placeholder and a button that opens the directory picker on the expanded path.
#pragma once

#include "Form.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

class TPhDirDialog : public TForm
{
    Q_OBJECT
public:
    explicit TPhDirDialog(QWidget *parent = nullptr);

    bool Execute(const QPoint &APos, const QString &ACaption, QString &Dir);

    void PlaceholderClick();
    void DirModeClick();

    QLineEdit *edFolder;
    QToolButton *bbPlaceholder;
    QToolButton *bbDirMode;
    QLabel *laHint;
    TButton *bbOk;
    TButton *bbCancel;
    int dh = 0;
};

bool SelectBackupDirectory(const QPoint &APos, const QString &ACaption, QString &Dir);
