// The program-wide settings the tests of the tools and of their windows share: the security
// copy names and the default drive name their stored files use, and, when asked, the logs of
// every tool (long) in C:\Logs. The settings from before are back when it goes.
#pragma once

#include "foundation/ProgramContext.h"
#include "foundation/ProgramSettings.h"

namespace orvtest {

class ToolSettings
{
public:
    explicit ToolSettings(bool ToolLogs = true) : m_saved(ProgramContext().Settings)
    {
        ProgramContext().Settings.SecCopySettings.BakPrefix = QStringLiteral("~");
        ProgramContext().Settings.SecCopySettings.SyncPrefix = QStringLiteral("_");
        ProgramContext().Settings.SecCopySettings.BakSuffix = QStringLiteral("bak");
        ProgramContext().Settings.SecCopySettings.SyncSuffix = QStringLiteral("sync");
        ProgramContext().Settings.OtherSettings.DefDriveId = QStringLiteral("Drv?");
        if (ToolLogs) {
            ProgramContext().Settings.LogSettings.LogMode = 0x38 | 2; // logs of all tools, long
            ProgramContext().Settings.Directories.LogDir = QStringLiteral("C:\\Logs");
        }
    }
    ~ToolSettings() { ProgramContext().Settings = m_saved; }
    ToolSettings(const ToolSettings &) = delete;
    ToolSettings &operator=(const ToolSettings &) = delete;

private:
    TOrvSettings m_saved;
};

} // namespace orvtest
