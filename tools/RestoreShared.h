// Small pieces the files of the restore tool share (not for other users).
#pragma once

#include "tools/ToolFiles.h"
#include "tasks/ToolTasks.h"
#include "transfer/CopyThread.h"

#include <QString>

namespace restore {

constexpr int kBufSize = 65536;

inline QString restoredText(int n)
{
    return toolfiles::CountPhrase("No files restored", "1 file restored", "%u files restored", n);
}

inline QString folded(const QString &path)
{
    // Paths are mostly ASCII, where folding takes A to Z to a to z and nothing else: done here,
    // without the character tables, for the key of every file the scan takes.
    const QChar *p = path.constData();
    const qsizetype n = path.size();
    qsizetype upper = -1;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c >= 0x80)
            return path.toCaseFolded();
        if (upper < 0 && c >= u'A' && c <= u'Z')
            upper = i;
    }
    if (upper < 0)
        return path;
    QString out = path;
    QChar *d = out.data();
    for (qsizetype i = upper; i < n; ++i)
        if (d[i] >= u'A' && d[i] <= u'Z')
            d[i] = QChar(d[i].unicode() + (u'a' - u'A'));
    return out;
}

// The settings of a restoring worker that come from the task.
inline void setUpRestoreWorker(const TRestoreSettings &Settings, bool CarriesProperties, TCopyThread &Worker,
                               bool Compressed)
{
    if (CarriesProperties) {
        // (a server's copy carries none: its time and archive attribute are set when it is
        // finished)
        Worker.SetResetArchiveBit(Settings.ArchBit);
        Worker.SetCopyCreationTime(Settings.CreationTime);
        Worker.SetCopyStorage(Settings.CopySummary && !Compressed);
        Worker.SetCopyAltStreams(Settings.CopyAltStreams && !Compressed);
        Worker.SetCopyPermissions(Settings.CopyPermissions);
    }
    Worker.SetOverwrite(true);
}

} // namespace restore
