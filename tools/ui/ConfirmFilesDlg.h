// The file confirmation window: before a restore or a clean-up does anything, it shows what the
// scan found (directories as a tree with selection marks, the files of the chosen directory as a
// list with check marks), lets the user select and deselect files and branches, find files and
// directories, and shows the count and size of the selection. "Yes" confirms; the list's
// IsSelected flags are the answer. The rows are a model over the list, so 100,000 entries stay
// responsive.
#pragma once

#include "tools/ToolServices.h"
#include "tools/ui/ConfirmFileView.h"
#include "tools/ui/ConfirmFilesModel.h"
#include "ui/Form.h"

#include <QAbstractItemModel>

class QGroupBox;
class QLabel;
class QAction;
class QLineEdit;
class QMenu;
class QRadioButton;
class QTableView;
class QTreeView;
class TConfirmTreeModel;
class TConfirmListModel;

class TConfirmFiles : public TForm
{
    Q_OBJECT
public:
    explicit TConfirmFiles(QWidget *parent = nullptr);
    ~TConfirmFiles() override;

    // Shows the list to confirm; true when the user pressed "Yes". A request with Count 0 only
    // says that nothing was found.
    bool Execute(const TConfirmRequest &Request, TFileTransferList &List);
    // Fills the window without showing it (Execute does it first).
    void Prepare(const TConfirmRequest &Request, TFileTransferList &List);

    TConfirmFilesModel Model;

    QLabel *laFrom, *laSource, *laDest, *laNotes;
    QTreeView *tvDirs;
    QTableView *lvFiles;
    QGroupBox *gbSearch;
    QRadioButton *rbDir, *rbFile;
    QLineEdit *edFind;
    TButton *btFind, *btFindNext, *btSelectAll, *btDeselectAll;
    QLabel *laCount, *laSize, *laConfirm;
    TButton *btYes, *btNo;
    // Looking at the file of the current row: the list's context menu and the programs' settings.
    QMenu *pmFiles;
    QAction *miShowFile, *miCompareFile;
    TButton *btViewerSettings;
    TFileViewPreparer Viewer;
    // Starts a program through the shell; tests put their own in.
    std::function<void(const TShellCall &Call)> Shell;
    // The programs' dialog; tests put their own in.
    std::function<bool(TFileViewPrograms &Programs)> EditPrograms;
    // The program's configuration file, which keeps the viewer programs (empty: none is read or
    // written).
    QString IniName;

    // The node shown in the list and the entries of its rows (in display order).
    int CurrentNode() const { return m_node; }
    const TIndexArray &Rows() const { return m_rows; }
    // The actions of the controls, for the keyboard and for tests.
    void ShowNode(int Node);
    void ToggleRowAt(int Row);
    void ClickNodeMark(int Node);
    void SelectAllClick(bool Select);
    // False when nothing (more) was found; the box says so.
    bool Find(bool Next);
    void SortBy(int Column);
    int SortColumn() const { return m_column; }
    bool SortReverse() const { return m_reverse; }
    // "Show file", "Compare file" and the settings button, for the current row.
    void ShowFileClick();
    void CompareFileClick();
    void ViewerSettingsClick();

protected:
    bool CloseQuery() override;
    void KeyDown(QKeyEvent *event) override;
    void FormShow() override;

private:
    // The constructor's steps.
    void createViews();
    void createSearchAndButtons();
    void createFileMenu();
    void installProgramHooks();
    void connectControls();
    void setLayoutTabOrder();
    void arrange(bool DirMode);
    void updateInfo();
    void marksChanged();
    void updateViewItems();
    int currentEntry() const;
    QString prepareCurrent(const TFileTransferInfo *&Entry);

    TConfirmTreeModel *m_tree = nullptr;
    TConfirmListModel *m_rowsModel = nullptr;
    int m_node = -1;
    TIndexArray m_rows;
    int m_findIndex = 0;
    QString m_findName;
    int m_column = 0;
    bool m_reverse = false;
    int m_ctxMode = 0;
};

// Creates the window, shows it and frees it.
bool ShowConfirmFiles(const TConfirmRequest &Request, TFileTransferList &List, const QString &IniName);
