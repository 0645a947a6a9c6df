// Small pieces the files of the restore tool share (not for other users).
#pragma once

#include "platform/FoldCase.h"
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
    return win::foldedName(path);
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
