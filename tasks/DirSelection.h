// The subfolder selection of a source entry without widgets: the folder tree with its mark
// states, the mark rules of a click on a folder, and the directory patterns that mark every
// folder whose name or path matches. The window draws the tree from this model and passes the
// clicks on; the scan, the preview and the run read the marks from the entry's SubDirList.
//
// Mark states are the image of a node: 0 unmarked, 1 excluded, 2 partially excluded (a folder
// below is marked), 3 included, 4 partially included. In the mode "Tagged only" the base is 2,
// otherwise 0; "marked" is base + 1 and "partial" base + 2.
#pragma once

#include "foundation/TextFilter.h"
#include "tasks/ExtensionList.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TDirNode
{
public:
    QString Text;                    // folder path for the root, else the folder name
    int Image = 0;
    std::unique_ptr<TNodeData> Data; // none for the placeholder child of an unexpanded node
    TDirNode *Parent = nullptr;
    std::vector<std::unique_ptr<TDirNode>> Children;

    bool IsPlaceholder() const { return !Data; }
    // Not yet expanded: the one child is the placeholder.
    bool IsUnexpanded() const { return Children.size() == 1 && Children.front()->IsPlaceholder(); }
    // The real children (none while unexpanded).
    std::vector<TDirNode *> RealChildren() const;
};

class TDirTreeModel
{
public:
    TDirTreeModel() = default;
    TDirTreeModel(const TDirTreeModel &) = delete;
    TDirTreeModel &operator=(const TDirTreeModel &) = delete;

    // The list of the entry shown (not a copy) and the mode of the tree.
    TSubDirList *MarkedDirs = nullptr;
    bool IncludeSubDirs = false;
    bool ExDirChanged = false;
    // Follow junctions and symbolic links (task option).
    bool UseJunctions = false;
    // The entry whose pattern marks become plain marks on a manual change (may be none).
    TExtensionList *Entry = nullptr;
    // Called after a manual mark change: the window renews the entry's text, marks the task
    // changed and rescans.
    std::function<void()> OnMarksChanged;

    TDirNode *Root() const { return m_root.get(); }

    // Builds the tree of a folder (the first level listed), or empties it for an empty path.
    void ShowDirTree(const QString &Path, TSubDirList *List, bool IncludeMode, bool Locked);
    void ClearDirTree() { ShowDirTree(QString(), nullptr, false, false); }
    // Lists the folders of the parent's folder below the parent.
    void AddSubdirNodes(TDirNode *Parent, const QString &LinkRoot);
    // Lists the node's folders (replacing what was there); a marked node passes its mark on.
    void Expand(TDirNode *Node);
    // A click on the node; only a click on its image (OnIcon) of a node that is not locked
    // changes marks. True when marks changed.
    bool ToggleDirMark(TDirNode *Node, bool OnIcon);
    void SetSubtreeImage(TDirNode *Node, int Image);
    void UpdateAncestorImages(TDirNode *Node, int Image);

    // Root text and the texts down to the node joined with "\", with a trailing "\".
    static QString NodePath(const TDirNode *Node);
    // The node of a path shown in the tree, expanding nodes on the way; none when absent.
    TDirNode *FindNode(const QString &Path);

    int Base() const { return IncludeSubDirs ? 2 : 0; }
    int Marked() const { return Base() + 1; }
    int Partial() const { return Base() + 2; }

private:
    void removePath(const QString &Path);
    void removeBelow(const QString &Path); // every item lying in Path (Path included)
    bool isMarked(const QString &Path) const;
    void sortChildren(TDirNode *Node);

    std::unique_ptr<TDirNode> m_root;
};

// The state word of an image: "excluded", "partially excluded", "included", "partially
// included"; empty for an unmarked node.
QString DirMarkStateText(int Image);

// A manual change turns pattern marks into plain marks and drops the applied patterns.
void ResetDirFilterMarks(TExtensionList &Entry);

// A directory pattern as a filter: "#..." is a regular expression, "##..." a wildcard pattern
// starting with "#", anything else a wildcard pattern. False for a pattern that is empty after
// this or that the filter refuses. FullPath tells whether it is matched against full folder
// paths (it holds a "\") rather than folder names.
bool MakeDirPatternFilter(const QString &Pattern, TTextFilter &Filter, bool &FullPath);

// Marks (Add) or unmarks every folder below Root\Relative that matches; a matching folder is
// not searched further and links are not entered. ProcessMessages runs between folders.
void ScanDirsForFilter(const QString &Root, const QString &Relative, bool Add, const TTextFilter &Filter,
                       bool FullPath, TSubDirList &List, const std::function<void()> &ProcessMessages = {});

// Every pattern of the entry's DirMask in order, adding or taking back its folders; with
// Tree, the tree is rebuilt afterwards.
void ApplyDirFilters(TExtensionList &Entry, bool Add, TDirTreeModel *Tree = nullptr,
                     const std::function<void()> &ProcessMessages = {});

// Keeps in DirMask only the patterns the pattern list offers (Available) and returns their
// positions in that list, to be selected; then applies the patterns (rebuilding the tree only
// when Apply is set and the entry's folder exists).
QList<int> ShowDirFilters(TExtensionList &Entry, const QStringList &Available, bool Apply, TDirTreeModel *Tree);

// "Apply": takes back the patterns applied so far and applies the selected ones (all of the
// list when none is selected).
void ApplySelectedDirFilters(TExtensionList &Entry, const QStringList &Available, const QStringList &Selected,
                             TDirTreeModel *Tree);
// "Remove": takes back all applied patterns, drops the selected ones (all of the list when
// none is selected) from DirMask and applies the remaining ones again.
void RemoveSelectedDirFilters(TExtensionList &Entry, const QStringList &Available, const QStringList &Selected,
                              TDirTreeModel *Tree);
