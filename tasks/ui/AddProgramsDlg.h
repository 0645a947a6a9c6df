// "External programs": the programs run before and after a backup, with their waiting limits,
// switches and conditions, and a history of used command lines (sections "PreCommands" and
// "PostCommands" of the program's settings file).
#pragma once

#include "tasks/ExternalProg.h"

#include "ui/CheckGroupBox.h"
#include "ui/Form.h"
#include "ui/HistoryCombo.h"
#include "ui/NumberEdit.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

#include <functional>

class TAddProgramsDialog : public TForm
{
    Q_OBJECT
public:
    explicit TAddProgramsDialog(QWidget *parent = nullptr);
    ~TAddProgramsDialog() override;

    // Loads the two histories from the settings file (once; written back when the dialog goes).
    void Init(const QString &IniFile);
    // EncSwitch: 1 on, 0 off, -1 box hidden (left unchanged).
    bool Execute(const QString &StartFolder, TExternalProg &Before, TExternalProg &After, int &EncSwitch);

    // The file picker (Windows paths; empty when cancelled). Tests replace it.
    std::function<QString(const QString &title, const QString &folder, const QString &name)> PickProgram;

    struct TProgControls
    {
        TCheckGroupBox *gb;
        QLineEdit *edCommand;
        TButton *CommandBtn, *PhBtn;
        THistoryCombo *edCmdList;
        QRadioButton *rbWp, *rbWt;
        TRangeEdit *reTm;
        TNumUpDown *udTm;
        QCheckBox *cbIgnore, *cbAdmin, *cbConsole;
    };
    TProgControls Pre, Post;
    TRangeEdit *reErrorLevel;
    QCheckBox *cbCancel, *cbError, *cbIdle, *cbPostErrorLevel, *cbEncrypt;
    TButton *OKBtn, *CancelBtn;

    void ProgramBtnClick(bool Before);
    void HistoryPicked(bool Before, const QString &Entry);

protected:
    bool CloseQuery() override;

private:
    void build(TProgControls &c, bool before, int y);
    void show(TProgControls &c, const TExternalProg &p);
    void take(TProgControls &c, TExternalProg &p);
    void updateConsole(TProgControls &c);
    void updateWait(TProgControls &c);
    QString m_iniName;
    QString m_path;
};

// Opens the dialog on the two programs of a task; they change only on OK. IniName: the program's
// settings file, which keeps the dialog's size and history.
bool ShowAddProgramsDialog(const QString &IniName, const QString &StartFolder, TExternalProg &Before, TExternalProg &After, int &EncSwitch);
