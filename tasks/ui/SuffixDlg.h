// "Security copies during backups" and "Security copies during synchronization": where the
// security copies of replaced or removed files go and how they are named.
#pragma once

#include "tasks/OptionDialogRules.h"

#include "ui/Form.h"
#include "ui/NumberEdit.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

// The location group both dialogs share.
struct TSecLocationControls
{
    QGroupBox *gbLocation;
    QRadioButton *rbNone, *rbSubDir, *rbSepDir, *rbRootDir;
    QCheckBox *cbRootDate, *cbRootDrive;
    QLabel *laPrefix;
    QLineEdit *edPrefix, *edtDir;

    TSecLocation Location() const;
    void SetLocation(TSecLocation L);
};

class TSuffixDialog : public TForm
{
    Q_OBJECT
public:
    // Names: the program's security-copy names (the defaults the dialog offers).
    explicit TSuffixDialog(const TOrvSecCopySettings &Names, QWidget *parent = nullptr);

    bool Execute(TBakOptions Options, bool DriveSeparation, TSecSettings &Settings);

    TSecLocationControls Loc;
    QGroupBox *gbFiles, *gbHist, *gbAge;
    QLabel *laSuffix, *laMaxHist, *laMinHist, *laNote, *laAgeNote;
    QLineEdit *edtSuffix;
    TButton *btFDate, *btBDate, *btBTime, *OKBtn, *CancelBtn;
    TRangeEdit *reMaxHist, *reMinHist, *reAge;

    void LocationClick();
    void RootDateClick();
    void CountsChanged();

protected:
    bool CloseQuery() override;

private:
    TOrvSecCopySettings m_names;
    TBakOptions m_options = TBakOptions::Default;
    bool m_driveSep = false;
};

class TSyncSuffixDialog : public TForm
{
    Q_OBJECT
public:
    explicit TSyncSuffixDialog(const TOrvSecCopySettings &Names, QWidget *parent = nullptr);

    bool Execute(bool Ftp, bool DriveSeparation, TSecSettings &Settings);

    TSecLocationControls Loc;
    QGroupBox *gbFiles, *gbDirs;
    QLabel *laSuffix, *laPrefix1, *laDirSuffix;
    QLineEdit *edtSuffix, *edPrefix1, *edDirSuffix;
    TButton *btFDate, *btBDate, *btBTime, *btDirFDate, *btDirBDate, *btDirBTime, *OKBtn, *CancelBtn;

    void LocationClick(bool UncheckDrive);

private:
    TOrvSecCopySettings m_names;
    bool m_driveSep = false;
};

// Settings of the copies of replaced files; they change only on OK.
bool ShowSuffixDialog(const TOrvSecCopySettings &Names, TBakOptions Options, bool DriveSeparation, TSecSettings &Settings);
// Settings of the copies made by synchronisation; they change only on OK.
bool ShowSyncSuffixDialog(const TOrvSecCopySettings &Names, bool Ftp, bool DriveSeparation, TSecSettings &Settings);
