// The rules of the file confirmation window, without widgets: the directory tree built from a
// file list, the selection marks of its nodes (0 nothing, 1 all, 2 partly selected), what a click
// on a file row or a node's mark changes in the list, "Select all", the counts and the total size
// of the selection, the search for files and directories and the order of the file rows. The
// window only shows what this model says; the list's IsSelected flags are the answer.
#pragma once

#include "tools/FileTransferList.h"
#include "tools/ToolServices.h"

#include <QHash>
#include <QList>
#include <QString>

struct TConfirmNode
{
    QString Name;         // path component (or the root's list string)
    QString Text;         // as shown, with the counts when they are shown
    int Data = -1;        // first entry of its rows: its directory entry + 1 (-1: no entry of its own)
    int Parent = -1;
    QList<int> Children;
    int Mark = 1;
    int OwnFiles = 0;     // file entries that follow the directory entry
    int Below = 0;        // file entries of every node below it
    int Row = 0;          // position among the parent's children (or the roots)
    QHash<QString, int> ByName; // folded child name -> node
};

class TConfirmFilesModel
{
public:
    // Directories beyond this many show no counts, and a node with children then takes a new
    // state for its own entry only.
    static constexpr int MaxCountedDirs = 5000;

    // Builds the tree (or, in directory mode, the list of directory entries) over List, which
    // stays the caller's.
    void Build(TFileTransferList *List, TConfMode Mode, bool EmptyDirs);

    TConfMode Mode() const { return m_mode; }
    bool DirMode() const { return m_mode == TConfMode::CleanupDirs; }
    bool CleanMode() const { return m_mode == TConfMode::CleanupFiles || m_mode == TConfMode::CleanupDirs; }
    bool ShowCounts() const { return m_showCounts; }
    TFileTransferList *List() const { return m_list; }

    // ---- tree ----
    const QList<int> &Roots() const { return m_roots; }
    int NodeCount() const { return int(m_nodes.size()); }
    const TConfirmNode &Node(int n) const { return m_nodes.at(n); }
    // The node of the nearest directory entry at or above Entry (-1 when none).
    int NodeOfEntry(int Entry) const;
    // Nodes in tree order (the order the directory search walks them).
    QList<int> TreeOrder() const;

    // The entries shown as rows for a node: its file entries (or its one error entry); in
    // directory mode every directory entry.
    TIndexArray RowsOf(int Node) const;

    // ---- selection ----
    // A click on a file row of Node (error entries never change).
    void ToggleRow(int Node, int Entry);
    // A click on the mark of Node: selects unless the mark is 1. False when only the node's own
    // entry changed because there are too many directories to select a branch.
    bool ClickMark(int Node);
    void SelectAll(bool Select);
    int SelectCount() const { return m_selectCount; }
    qint64 SelectSize() const { return m_selectSize; }
    // "1 file selected", "%u files selected", ... (empty for none).
    QString CountText() const;
    // "Total: " + size (empty in directory mode).
    QString SizeText() const;
    // The size shown for an entry (stored size when deleting, restored size when restoring).
    qint64 ShownSize(const TFileTransferInfo &E) const { return CleanMode() ? E.FSize : E.USize; }

    // ---- search ----
    // The search text as a file mask: without "*" and "?" it is looked for anywhere.
    static QString SearchMask(const QString &Text);
    // The next file entry from From (0 when past the end) whose list string matches; -1 when none.
    int FindFile(const QString &Text, int From) const;
    // The next node in tree order from position From whose name matches; -1 when none. Pos gets
    // the position after it.
    int FindDir(const QString &Text, int From, int &Pos) const;

    // ---- order of the rows ----
    // Column 0 name (without regard to case), 1 date, 2 size shown; Reverse: descending.
    void Sort(TIndexArray &Rows, int Column, bool Reverse) const;

private:
    int addNode(int Parent, const QString &Name);
    int placeDir(int Root, const QString &RootDir, const QString &Source);
    void completeTexts(int n);
    int fileStateOf(int n) const; // 1 all (or none there), 0 none of some, 2 some
    void updateMark(int n);       // from its own files and its children
    // A folder's mark from its children's marks and its own files (1 all, 0 none, 2 some).
    int branchMark(int n) const;
    void setBranch(int n, bool Select);
    void updateParents(int n);
    void setDirEntry(int n);
    void recount();

    TFileTransferList *m_list = nullptr;
    TConfMode m_mode = TConfMode::Restore;
    bool m_emptyDirs = false;
    bool m_showCounts = true;
    QList<TConfirmNode> m_nodes;
    QList<int> m_roots;
    QHash<int, int> m_nodeOfDir; // directory entry -> node
    int m_selectCount = 0;
    qint64 m_selectSize = 0;
};
