// The option controls of the task window: backup method and mode, file processing and the
// miscellaneous switches on "Task settings" (OptionSettingsPage.cpp); synchronisation, security
// copies, mail, external programs (OtherOptionsPage.cpp) and the option pages of "Miscellaneous"
// (OptionRowPages.cpp, OptionRowValues.cpp) on "Other options". Every control writes its field of
// the task settings at once (the option pages through "Apply changes"); which control is
// enabled, shown or checked comes from OptionAvailability (tasks/OptionRules.h), applied in
// OptionPages.cpp.
#pragma once

#include "tasks/OptionRules.h"
#include "tasks/ui/TaskDialogs.h"

#include <QObject>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QWidget;
class TBackupForm;
class TButton;

class TOptionPages : public QObject
{
    Q_OBJECT
public:
    // Builds the controls into the form's groups and pages.
    explicit TOptionPages(TBackupForm *Form);

    // The dialogs of the pages; each is set to its function of TaskDialogs.h when that dialog
    // exists, else empty (its button disabled). Tests put their own in.
    std::function<bool(TTaskSettings &)> ExternalProgramsDialog, LogDialog, BakSecDialog, SyncSecDialog,
        CompareDialog, MailDialog;
    std::function<bool(TFtpParams &)> FtpDialog;

    // Every control from the task settings (after a task was opened, cleared or created).
    void LoadFromTask();
    // The rules applied: controls enabled, shown and checked, the settings following them.
    void UpdateSettingsView();
    // Enables the buttons of the dialogs that exist.
    void UpdateDialogButtons();
    // Shows option page Row (0..14) loaded from the task; Apply disabled.
    void ShowOptionsPage(int Row);
    // Takes the shown option page over into the task.
    void ApplyClick();
    // Whether the destination is FTP (the destination page); false when the FTP dialog was
    // cancelled.
    bool SetDestinationPage(bool Ftp, bool Force);
    // The file system of the destination the rules use.
    TFileSystem TargetType() const;

    // --- Task settings ---
    QRadioButton *rbSingle, *rbZip;
    QStackedWidget *pcMethod;
    QWidget *tsSingle, *tsZip;
    QRadioButton *rbDrives, *rbOrigin, *rbOneDir, *rbRoot, *rbOneZip, *rbZipRoot, *rbZipDir, *rbZipOrg;
    QWidget *pnZip;
    QLineEdit *ZipNameEdit;
    TButton *PhZipBtn;
    QComboBox *cbZipSize;
    QComboBox *BuModeCB;
    QCheckBox *UseArchiveCB, *ResetArchiveCB, *cbArchFile;
    TButton *btnCompare;
    QLineEdit *edtFtp;
    TButton *btnFTP;
    TButton *PhDirBtn, *btnVolume, *btnAccount;

    QCheckBox *cbEncrypt, *cbFixPwd, *cbEncNames;
    TButton *btnCryptPassword;
    QWidget *pnZipEnc;
    QRadioButton *rbEncAuto, *rbEnc128, *rbEnc256;
    QCheckBox *cbCompress, *cbZipCompress;
    QLabel *lbComp, *NoCompList;

    QCheckBox *cbVerify, *cbSourceDelete, *cbDelDir, *cbUseVss;
    QLabel *laVssReason;
    QCheckBox *cbCopySummary, *cbAltStreams, *cbCopyPerms, *cbCreationTime, *cbNoAttributes;
    TButton *paTaskLog;

    // --- Other options ---
    QComboBox *cbSync;
    QRadioButton *rbSyncBefore, *rbSyncAfter;
    QCheckBox *cbSyncRecycle;
    QGroupBox *gbSecure, *gbMail, *gbExtProg, *gbOptions;
    QCheckBox *KeepBakCB, *KeepSyncCB;
    TButton *BakNameBtn, *SyncNameBtn;
    QCheckBox *cbMail;
    TButton *MailBtn;
    QCheckBox *cbPreC, *cbPostC;
    TButton *ExtBtn;

    QListWidget *lbOptions;
    QStackedWidget *pcOptions;
    TButton *btnApply;
    // option pages
    QPlainTextEdit *meDesc;
    QLineEdit *edTaskPwd, *edConfPwd;
    QRadioButton *rbDefLog, *rbTaskLog;
    QLineEdit *edLogname;
    TButton *btLogPh, *btLogReset;
    QCheckBox *cbDelLog;
    QLabel *laLogDir;
    QWidget *rgMode;
    QRadioButton *rbLogOff, *rbLogShort, *rbLogLong, *rbLogVerbose;
    QWidget *gbLogOptions;
    QCheckBox *cbWarning, *cbPrint, *cbErrSummary;
    TButton *bbLogReset;
    QRadioButton *rbChgLower, *rbChgNot, *rbChgUpper, *rbNoRepl, *rbRepl;
    QGroupBox *gbReplMode;
    QLineEdit *edReplChar;
    QCheckBox *cbIgnoreJunctions, *cbJunctions, *cbFollowJunction;
    QLabel *laBuffer;
    QSpinBox *reBuffer;
    TButton *btnRestBuf;
    QCheckBox *cbUseCache;
    QSpinBox *reTimeout, *reTimeoutMax;
    QRadioButton *rbPrioNormal, *rbPrioVeryLow, *rbPrioLow, *rbPrioHigh, *rbPrioVeryHigh;
    QCheckBox *cbReduceLoad;
    QSpinBox *reSpeed;
    QCheckBox *cbTimestamp, *cbSkipDir, *cbScanDirs, *cbNoDisplay, *cbErrorList, *cbNoVolume;

    // Handlers (also called by tests).
    void MethodClick(TStorageMode Mode);
    void BuModeChanged(int Index);
    void SetZipSizeText(const QString &Text);
    void SetSyncMode(int Mode);
    void SyncComboChanged(int Index);
    void MailClick();
    void MailBtnClick();
    void ProgramClick(bool Post);
    void EncryptClick();
    void FixPwdClick();
    void CryptPasswordClick();
    void SourceDeleteClick();
    void DriveIdClick();
    void PhDirBtnClick();
    void VolumeBtnClick();
    void AccountBtnClick();
    // The volume name all source entries share (empty when they lie on different volumes).
    QString SourceVolumeLabel() const;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    TTaskSettings &settings() const;
    void changed();
    QPoint at(QWidget *w, bool Right, bool Bottom) const;
    // "Task settings" (OptionSettingsPage.cpp), one function per group.
    void buildSettingsPage();
    void buildDestinationRow();
    void buildMethodGroup();
    void buildProcessGroup();
    void buildMiscGroup();
    void buildTaskLogButton();
    // "Other options" (OtherOptionsPage.cpp) and the option pages of "Miscellaneous"
    // (OptionRowPages.cpp), one function per page or group of related pages.
    void buildOptionsPage();
    void buildOptionRows();
    QWidget *newOptionPage(const char *Name, const QString &Row);
    void buildDescriptionPages();
    void buildLogFilePage();
    void buildLogSettingsPage();
    void buildFilenamePage();
    void buildJunctionPage();
    void buildCopyPages();
    void buildSwitchPages();
    void showLogOptions(int Mode);
    void logModeClick(int Mode);
    void updateDestinationControls();
    void updateProgramBoxes();
    void optionsChange();
    void bindCheck(QCheckBox *Box, bool TTaskSettings::*Field);

    TBackupForm *m_form;
    int m_loading = 0;
    int m_optionRow = 0;
};

namespace OptionPagesConsts {
QString rsPwdMismatch();    // "Passwords do not match!"
QString rsPwdUnauthorized();// "Unauthorized attempt to change the password!"
QString rsInvalidSize();    // "Invalid size value!"
} // namespace OptionPagesConsts
