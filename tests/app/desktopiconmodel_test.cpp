// The rules of the desktop shortcut dialog: the arguments of an edited shortcut read into the
// options and written back in their fixed order, the tasks field and the automatic-backup list.
#include "platform/WinProcess.h"
#include "app/DesktopIconModel.h"

#include <gtest/gtest.h>

TEST(DesktopIconModel, ArgumentsAreReadAndWrittenInTheFixedOrder)
{
    const struct
    {
        const char *in, *out;
    } cases[] = {
        // nothing given: the defaults
        {"", " /prompt:delay /hide"},
        // "silent" comes back unchanged; other options survive behind the dialog's own
        {"/prompt:silent /speed:3 \"/logdir:C:\\My logs\"", " /prompt:silent /hide /speed:3 \"/logdir:C:\\My logs\""},
        // abbreviated names, end actions, items without "/" or "-" ignored
        {"-pr:wait /e:restart x.buj", " /prompt:wait /hide /end:restart"},
        {"/suspend:hibernate /h", " /prompt:delay /hide /suspend:hibernate"},
        {"/end:unknown", " /prompt:delay /hide /end:unknown"},
    };
    for (const auto &c : cases) {
        TDesktopIconOptions o;
        ParseShortcutArgs(QLatin1String(c.in), o);
        EXPECT_EQ(ShortcutArgsText(o), QLatin1String(c.out)) << c.in;
    }
    TDesktopIconOptions o;
    ParseShortcutArgs(QStringLiteral("/prompt:silent"), o);
    EXPECT_EQ(o.Status, 4);
    EXPECT_EQ(StatusPromptValue(o.Status), QStringLiteral("silent"));

    // the switches and their order; parallel drops "noaction"
    o = TDesktopIconOptions();
    o.Status = 0;
    o.ActionChangeable = false;
    o.Action = TIconAction::Lockdown;
    o.ActErr = 3;
    o.Opt = QStringLiteral(" /speed:2");
    EXPECT_EQ(ShortcutArgsText(o), QStringLiteral(" /prompt:quiet /hide /noaction /end:lockdown /erractions:3 /speed:2"));
    o.Parallel = true;
    o.NoSplash = false;
    EXPECT_EQ(ShortcutArgsText(o), QStringLiteral(" /prompt:quiet /parallel /end:lockdown /erractions:3 /speed:2"));
}

TEST(DesktopIconModel, TasksAndAutomaticBackups)
{
    EXPECT_EQ(ShortcutTasksField(QStringLiteral("\"C:\\T\\a b.buj\"")), QStringLiteral("\"C:\\T\\a b.buj\""));
    EXPECT_EQ(ShortcutTasksField(QStringLiteral("\"C:\\T\\a b.buj\" C:\\T\\c.buj")), QStringLiteral("2 selected tasks"));
    EXPECT_EQ(ShortcutTaskList(QStringLiteral("\"C:\\T\\a b.buj\" C:\\T\\c.buj")),
              (QStringList{"C:\\T\\a b.buj", "C:\\T\\c.buj"}));

    const QString list = AutoBackupList({{1, QStringLiteral("Daily")}, {3, QStringLiteral("Photos, old")}});
    EXPECT_EQ(list, QStringLiteral("\"1: Daily\",\"3: Photos, old\""));
    const QStringList items = AutoTaskItems(list);
    ASSERT_EQ(items.size(), 5);
    EXPECT_EQ(items.first(), QStringLiteral("Automatic backups:"));
    EXPECT_EQ(items[1], QStringLiteral("0: All \"By request\""));
    EXPECT_EQ(items[3], QStringLiteral("3: Photos, old"));
    EXPECT_EQ(items.last(), QStringLiteral("None"));
    EXPECT_EQ(AutoTaskNumber(items, 0), -1);
    EXPECT_EQ(AutoTaskNumber(items, 4), -1);
    EXPECT_EQ(AutoTaskNumber(items, 3), 3);
    EXPECT_EQ(AutoTaskFieldText(items, 3), QStringLiteral("Automatic backup 3: Photos, old"));
    EXPECT_EQ(AutoTaskFieldText(items, 1), QStringLiteral("Automatic backups: All \"By request\""));

    // the item number 0 makes the task part "#0"; no number: the task file quoted
    EXPECT_EQ(BackupShortcutArgs(QStringLiteral("C:\\T\\a.buj"), AutoTaskNumber(items, 1), QStringLiteral(" /hide")),
              QStringLiteral("#0 /force /hide"));
    EXPECT_EQ(BackupShortcutArgs(QStringLiteral("C:\\T\\a b.buj"), -1, QStringLiteral(" /prompt:delay")),
              QStringLiteral("\"C:\\T\\a b.buj\" /force /prompt:delay"));
    // a quote in the file name stays inside the one argument it is
    for (const QString &odd : {QStringLiteral("C:\\T\\x\" /verify:C:\\ \".buj"), QStringLiteral("C:\\T\\\"x\\\" /a.buj")})
        EXPECT_EQ(win::CommandLineToArgv(QStringLiteral("orvane ") + BackupShortcutArgs(odd, -1, QString())).mid(1),
                  (QStringList{odd, QStringLiteral("/force")}));
}
