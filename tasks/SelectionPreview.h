// The files that a source entry would back up (or, inverted, leave out), as the lines of the file
// preview and the backup information window. One walk of the entry's folder with the rules of a
// run: subfolder selection, links, file type, the file filters and, for archive-bit backups, the
// archive attribute.
//
// Lines, in walk order (subfolders after the files of their parent):
//   "*" + folder        a folder whose files are listed below it; Count = the files listed
//   "#" + folder        a folder that is not selected (its files are not listed)
//   " " + name + "|" + time + "|" + size   one listed file
// Folder is the full path (FullPaths) or ".\" + the path relative to the entry's folder.
#pragma once

#include "tasks/ExtensionList.h"
#include "tasks/SelectionUtils.h"
#include "tasks/StorageMode.h"

#include <QList>
#include <QString>

#include <atomic>
#include <functional>

struct TPreviewLine
{
    QString Text;
    int Count = 0; // of a "*" line: the files listed under it
};
using TPreviewList = QList<TPreviewLine>;

// What the walk takes from the task besides the entry.
struct TPreviewContext
{
    TSelectionTimes Times;
    bool UseJunctions = false;
    // Archive-bit settings of the task.
    bool UseArchive = false;  // "Use" archive bit
    bool ArchiveOnly = false; // only files with the archive bit set
    bool ClearDest = false;
    TStorageMode DestMode;
    // Pending window messages, after every file (may be empty).
    std::function<void()> ProcessMessages;
    // Size text of a file (SizeText when empty).
    std::function<QString(qint64)> SizeText;
    // Set from another thread to end the walk at once (the list is then incomplete).
    const std::atomic_bool *Stop = nullptr;
};

// One folder and what lies below it. Start with BaseDir = Entry.SPath, SubDir and LinkPath
// empty, Included false, Count and Bytes 0 and an empty list; Count and Bytes accumulate.
void CollectSelectedFiles(const QString &BaseDir, const QString &SubDir, const QString &LinkPath, bool Included,
                          bool Inverse, bool FullPaths, bool ArchiveMode, int &Count, qint64 &Bytes,
                          TPreviewList &List, const TExtensionList &Entry, const TPreviewContext &Ctx);
