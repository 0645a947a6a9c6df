// The shell tree and the shell file list of the folder pickers, over the Windows namespace of
// the drive table: a root (desktop, documents, computer, network), drives with their labels,
// the servers and shares of the share table, and folders below them. Every path is a Windows
// path; host paths never show.
#pragma once

#include "foundation/EnumSet.h"

#include <QPointer>
#include <QTreeWidget>

enum class TRootFolder { Desktop, Personal, MyComputer, Network };
enum class TShellObjectType : quint8 { Folders = 0, NonFolders = 1, Hidden = 2, HiddenSystem = 3 };
using TShellObjectTypes = TEnumSet<TShellObjectType>;
// What a node of the shell tree stands for (desktop, documents, computer, network, server, drive,
// share, folder, zip archive).
enum class TShellNodeKind { Desktop, Personal, Computer, Network, Server, Drive, Share, Folder, Zip };

class TShellListView;

// The selected folder of the tree.
struct TShellFolder
{
    QString Path;              // Windows path; empty for a virtual folder (computer, network, server)
    bool IsFileSystem = false; // a folder of a drive or share
    bool IsLink = false;       // a symbolic link or junction
};

class TShellTreeView : public QTreeWidget
{
    Q_OBJECT
public:
    explicit TShellTreeView(QWidget *parent = nullptr);

    TRootFolder Root() const { return m_root; }
    // Rebuilds the tree below a new root (no node selected).
    void SetRoot(TRootFolder root);
    // A folder (a drive root, say) as the root itself.
    void SetRootPath(const QString &path);
    QString RootPath() const { return m_rootPath; }
    TShellObjectTypes ObjectTypes() const { return m_types; }
    void SetObjectTypes(TShellObjectTypes types) { m_types = types; }
    // Zip archives offered as (non-file-system) folders.
    bool ShowZip() const { return m_showZip; }
    void SetShowZip(bool on) { m_showZip = on; }

    // Path of the selected folder (empty when none or a virtual one is selected).
    QString Path() const;
    // Selects the folder of a path below the root; false when it is not found there.
    bool SetPath(const QString &path);
    // The selected folder; false when nothing is selected.
    bool SelectedFolder(TShellFolder &folder) const;
    bool IsTopLevelSelected() const;
    // Lists the selected node's children again.
    void RefreshSelected();
    // Selects the parent of the selected node (false at the top).
    bool GoUp();
    void ExpandSelected();
    // Renames the selected folder (a folder of a drive or share, not a drive or share itself);
    // false with the error shown when it fails. Editing a folder's name in place (F2) does it.
    bool RenameSelected(const QString &newName);
    // The list that shows the selected folder's files (null: unlinked).
    void SetListView(TShellListView *list);

    // Text of a drive in the tree: its label, or its kind when it has none, with the letter.
    static QString DriveText(QChar letter, const QString &label, quint32 type);

signals:
    void FolderChanged();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTreeWidgetItem *addNode(QTreeWidgetItem *parent, TShellNodeKind kind, const QString &text, const QString &path,
                             bool fileSystem, bool link);
    void populate(QTreeWidgetItem *item);
    QTreeWidgetItem *findNode(QTreeWidgetItem *item, const QString &path);
    void selectionChanged();
    void nameEdited(QTreeWidgetItem *item);

    TRootFolder m_root = TRootFolder::MyComputer;
    QString m_rootPath;
    TShellObjectTypes m_types{TShellObjectType::Folders};
    bool m_showZip = true;
    QPointer<TShellListView> m_list;
};

class TShellListView : public QTreeWidget
{
    Q_OBJECT
public:
    explicit TShellListView(QWidget *parent = nullptr);

    TShellObjectTypes ObjectTypes() const { return m_types; }
    void SetObjectTypes(TShellObjectTypes types) { m_types = types; }
    // Zip archives are listed among the files (else the tree offers them as folders).
    bool ShowZip() const { return m_showZip; }
    void SetShowZip(bool on) { m_showZip = on; }
    QString Folder() const { return m_folder; }
    // Lists the non-folders of a folder (nothing for an empty path).
    void SetFolder(const QString &folder);
    // Column widths in character units (the width of "X" in the list's font); 0 keeps one.
    void SetColumnWidths(const QList<int> &chars);
    QStringList FileNames() const;

private:
    TShellObjectTypes m_types{TShellObjectType::NonFolders};
    bool m_showZip = true;
    QString m_folder;
};

// True when a path lies in a folder or is that folder (Windows paths, ignoring case).
bool PathIsUnder(const QString &folder, const QString &path);
