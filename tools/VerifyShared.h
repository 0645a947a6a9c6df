// Small pieces the files of the verify tool share (not for other users).
#pragma once

#include "tools/ToolFiles.h"

#include <QString>

namespace verify {

constexpr int kBufSize = 65536;
// Plain copies up to this size are compared by the queues' threads, and this many of them may
// wait per queue: a larger one keeps a worker that reports its progress.
constexpr qint64 kQueuedCompareSize = 1048576;
constexpr int kQueuedCompares = 16;
// So many small plain copies may wait per queue. A queued one holds only its two names (its
// thread opens the files), and the walk and the queues' threads then wait for each other once
// for dozens of files, not for every few.
constexpr int kQueuedFileCompares = 64;
// Milliseconds between two turns of the window's events while files are compared.
constexpr qint64 kServeInterval = 10;

// A folder below the location, or a file of one.
inline QString subFolder(const QString &Folder, const QString &Name)
{
    return Folder.isEmpty() ? Name : Folder + u'\\' + Name;
}

inline QString verifiedText(int n)
{
    return toolfiles::CountPhrase("No files verified", "1 file verified", "%u files verified", n);
}

// The status line of the files not found and the differences.
QString ErrorSummaryText(int NotFound, int Different);

} // namespace verify
