// Where the mail-profile task's dialogs start: the mail client's usual profile places and the
// default profile named in its profiles.ini; the destination's start folder.
#include "tasks/MailProfileTask.h"

#include "foundation/PathUtils.h"
#include "platform/WinDrives.h"

#include "support/TempDrives.h"

#include <gtest/gtest.h>

TEST(MailProfileTask, ProfileDialogStartsInTheClientsUsualPlace)
{
    orvtest::TempDrives drives{{"C"}};
    const QString appData = QStringLiteral("C:\\Users\\me\\AppData\\Roaming");
    const QString home = QStringLiteral("C:\\home\\me");
    // none of the places exists
    EXPECT_EQ(MailProfileStartFolder(appData, home), QString());
    // the host's own place below the home folder, without a profiles.ini
    drives.write(QStringLiteral("C:\\home\\me\\.thunderbird\\x.default\\prefs.js"), "p");
    EXPECT_EQ(MailProfileStartFolder(appData, home), QStringLiteral("C:\\home\\me\\.thunderbird\\"));
    // its profiles.ini names the default profile (relative to the folder)
    drives.write(QStringLiteral("C:\\home\\me\\.thunderbird\\profiles.ini"),
                 "[General]\nStartWithLastProfile=1\n\n[Profile1]\nName=old\nIsRelative=1\nPath=old.one\n\n"
                 "[Profile0]\nName=default\nIsRelative=1\nPath=x.default\nDefault=1\n");
    EXPECT_EQ(MailProfileStartFolder(appData, home), QStringLiteral("C:\\home\\me\\.thunderbird\\x.default\\"));
    // a default that leads out of the folder, or does not exist, gives the folder itself
    drives.write(QStringLiteral("C:\\home\\me\\.thunderbird\\profiles.ini"),
                 "[Profile0]\nIsRelative=1\nPath=../../elsewhere\nDefault=1\n");
    EXPECT_EQ(MailProfileStartFolder(appData, home), QStringLiteral("C:\\home\\me\\.thunderbird\\"));
    // the roaming application data folder comes first
    drives.write(QStringLiteral("C:\\Users\\me\\AppData\\Roaming\\Thunderbird\\Profiles\\y\\prefs.js"), "p");
    EXPECT_EQ(MailProfileStartFolder(appData, home), QStringLiteral("C:\\Users\\me\\AppData\\Roaming\\Thunderbird\\"));
}

TEST(MailProfileTask, DestinationDialogStartsAtTheDestinationBeforeItsPlaceholders)
{
    orvtest::TempDrives drives{{"C", "E"}};
    drives.setType('E', win::DriveRemovable);
    drives.setLabel('E', QStringLiteral("MAILSTICK"));
    drives.write(QStringLiteral("C:\\backup\\old\\x"), "x");
    drives.write(QStringLiteral("E:\\mail\\x"), "x");
    const QString docs = QStringLiteral("C:\\Docs");
    const struct
    {
        const char *dest, *start;
    } cases[] = {
        {"C:\\backup\\old", "C:\\backup\\old"},
        {"C:\\backup\\%date%\\x", "C:\\backup\\"},     // up to the first placeholder segment
        {"C:\\backup\\new\\deeper", "C:\\backup"},      // the nearest existing folder
        {":MAILSTICK:\\mail", "E:\\mail"},              // the drive that carries the label
        {":NOSTICK:\\mail", "C:\\Docs"},                // a label on no drive
        {"", "C:\\Docs"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RemovePathDelimiter(MailProfileDestStart(QLatin1String(c.dest), docs)),
                  RemovePathDelimiter(QLatin1String(c.start)))
            << c.dest;
}
