// The program-wide settings the tests of the tools and of their windows share: the security
// copy names and the default drive name their stored files use, and, when asked, the logs of
// every tool (long) in C:\Logs. The settings from before are back when it goes.
#pragma once

#include "foundation/BuConsts.h"

namespace orvtest {

class ToolSettings
{
public:
    explicit ToolSettings(bool ToolLogs = true) : m_saved(GlobalSettings)
    {
        GlobalSettings.SecCopySettings.BakPrefix = QStringLiteral("~");
        GlobalSettings.SecCopySettings.SyncPrefix = QStringLiteral("_");
        GlobalSettings.SecCopySettings.BakSuffix = QStringLiteral("bak");
        GlobalSettings.SecCopySettings.SyncSuffix = QStringLiteral("sync");
        GlobalSettings.OtherSettings.DefDriveId = QStringLiteral("Drv?");
        if (ToolLogs) {
            GlobalSettings.LogSettings.LogMode = 0x38 | 2; // logs of all tools, long
            GlobalSettings.Directories.LogDir = QStringLiteral("C:\\Logs");
        }
    }
    ~ToolSettings() { GlobalSettings = m_saved; }
    ToolSettings(const ToolSettings &) = delete;
    ToolSettings &operator=(const ToolSettings &) = delete;

private:
    TOrvSettings m_saved;
};

} // namespace orvtest
