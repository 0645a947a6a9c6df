// "Settings for log": the log mode of a backup, verify, restore or clean-up task (level, warnings,
// print, error summary) and, optionally, the name of the task's own log file.
#pragma once

#include "tasks/OptionDialogRules.h"

#include "ui/Form.h"
#include "ui/RadioGroup.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

struct TProgramContext;

class TLogDialog : public TForm
{
    Q_OBJECT
public:
    // Program: the program settings (log mode) and log folder the dialog starts from.
    explicit TLogDialog(const TProgramContext &Program, QWidget *parent = nullptr);

    bool Execute(const QPoint &Pos, TLogKind Kind, bool WithFile, int &Mode, QString &Name);

    TRadioGroup *rgMode;
    QGroupBox *gbOptions, *gbLogFile;
    QCheckBox *cbWarning, *cbPrint, *cbErrSummary, *cbDelLog;
    QRadioButton *rbDefLog, *rbTaskLog;
    QLineEdit *edLogname;
    TButton *btLogPh, *btLogReset, *bbPrefs, *OKBtn, *CancelBtn;
    QLabel *laDirectory, *laLogDir;
    // The log folder names are relative to (the program's log folder unless a test sets it).
    QString LogFolder;

    void ShowSettings(int Mode, const QString &Name);
    void ModeClick();
    void PrefsClick();
    void ResetClick();

private:
    void logFileChanged();
    void showFolder(const QString &Name);
    const TProgramContext &m_program;
    TLogKind lk = TLogKind::Backup;
    int OHeight = 0;
};

// The log mode and the task's log file name; they change only on OK.
bool ShowLogDialog(const TProgramContext &Program, const QPoint &Pos, TLogKind Kind, int &Mode, QString &Name);
// The log mode alone (the log file group hidden).
bool ShowLogModeDialog(const TProgramContext &Program, const QPoint &Pos, TLogKind Kind, int &Mode);
