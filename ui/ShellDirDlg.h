// The program's directory picker: a tree of the Windows namespace (desktop, documents,
// computer, network) with an optional list of the selected folder's files, an editable path
// box with the history of the last chosen folders, buttons to go up, to the default folder and
// to create a folder, and a context menu that deletes a folder. One instance serves the run.
#pragma once

#include "Form.h"
#include "ShellCtrls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QSplitter>
#include <QToolButton>

// Counts of a definitive folder deletion.
struct TDirDeleteCounts
{
    int Dirs = 0;
    int Files = 0;
    int Failures = 0;
};
// Deletes a folder tree bottom-up: in each folder every subfolder first, then every file
// (attributes reset to archive before); a folder is removed (attributes cleared) only when
// everything in it went. A link (symbolic link, junction) below or at the top is removed as a
// link, never followed: nothing outside the folder is touched. True without failures.
bool DeleteDirectoryTree(const QString &dir, TDirDeleteCounts &counts);

// The volume line of a path: free bytes available to the user " free of " total bytes; empty
// when the volume cannot be queried.
QString VolumeHintText(const QString &path);

class TShellDirDialog : public TForm
{
    Q_OBJECT
public:
    explicit TShellDirDialog(QWidget *parent = nullptr);

    bool Execute(const QString &ATitle, bool Hidden, bool FileView, bool ZipAsFiles, const QString &HomeDir,
                 QString &Dir);
    void LoadFromIni(const QString &IniName, const QString &Section);
    void SaveToIni();
    void ResetPosition();
    void SetDirectory(const QString &d);
    void ShowFiles(bool on);

    // Buttons and menu.
    void UpClick();
    void HomeClick();
    void NewClick();
    void DeleteFolderClick();
    void RootClick(TRootFolder root);
    void RefreshClick();
    // OK: the box's text goes to the history.
    void AddToHistory(const QString &text);

    QToolButton *spbDesktop;
    QToolButton *spbMyFiles;
    QToolButton *spbComputer;
    QToolButton *spbNetwork;
    TShellTreeView *ShellTreeView;
    QWidget *PanelLeft;
    QWidget *PanelRight;
    QSplitter *Splitter;
    TShellListView *ShellListView;
    QWidget *PanelBottom;
    QLabel *laDir;
    QComboBox *cbxSelectedDir;
    QToolButton *spbHome;
    QToolButton *spbUp;
    QToolButton *spbNew;
    QCheckBox *cbxFiles;
    QLabel *laVolHint;
    TButton *bbOk;
    TButton *bbCancel;
    QMenu *PopupMenu;

    QString FDefaultDir;
    QString FIniName;
    QString FIniSection;
    QStringList DirList;

protected:
    void FormShow() override;
    void KeyDown(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The constructor's steps.
    void createFolderPanels();
    void createBottomPanel();
    void createPopupMenu();
    void connectControls();
    void setRootButton(TRootFolder root);
    void folderChanged();
    void pathTyped(const QString &text);
    void updateVolHint(const QString &path);
    void fitWidth();
    bool m_updatingBox = false;
    int m_dirWidth = 430;
    int m_fileWidth = 420;
};

// The shared picker (created on first use, kept for the run); null before.
extern QPointer<TShellDirDialog> ShellDirDialog;
TShellDirDialog *GetShellDirDialog();
// The settings file and section of the picker's history, placement and file view: loaded when
// the picker is created (at once when it exists already) and written back after each use.
void SetShellDirDialogIni(const QString &IniName, const QString &Section);

bool ShowShellDirDialog(const QString &ATitle, bool Hidden, bool FileView, bool ZipAsFiles, const QString &HomeDir,
                        QString &Dir);
// The picker every browse button uses (zip archives listed as files).
bool SelectDirectory(const QString &ATitle, bool Hidden, bool FileView, const QString &HomeDir, QString &Dir);
