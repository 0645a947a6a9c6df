// The stored list of utility programs (entries without caption, without "|" or with a missing
// program are dropped; a save writes the kept ones renumbered), the menu item names, and the
// arguments and file names of the companion programs.
#include "app/AppList.h"
#include "foundation/ProgramContext.h"
#include "app/ExternalPrograms.h"
#include "foundation/UnicodeIniFile.h"
#include "support/TempDrives.h"

#include <gtest/gtest.h>

namespace {

// Runs the utility list and the companion-program helpers against files on a temporary drive C.
// The list test goes full circle: a hand-written ini section is loaded into a TAppList, saved over
// the same file and read back with TUnicodeIniFile, so the save is checked by its stored text. The
// name and path tests compare plain strings, and the restore arguments come from small task files
// written as raw ini text.
TEST(AppList, StoredFormKeepsOnlyEntriesWithCaptionAndExistingProgram)
{
    orvtest::TempDrives drives;
    drives.write(QStringLiteral("C:\\Tools\\edit.exe"), "x");
    drives.write(QStringLiteral("C:\\Tools\\calc.exe"), "x");
    const QString ini = QStringLiteral("C:\\cfg\\orvane.ini");
    // Count=6 covers App00 to App05, but just App00 and App04 survive: App01 has no bar, App02 no
    // caption, App03 names a file not written above and App05 has no program.
    drives.write(ini, "[Utilities]\r\nCount=6\r\nApp00=Editor|C:\\Tools\\edit.exe\r\nApp01=No bar\r\n"
                      "App02=|C:\\Tools\\calc.exe\r\nApp03=Gone|C:\\Tools\\gone.exe\r\n"
                      "App04=Calc|C:\\Tools\\calc.exe\r\nApp05=Empty|\r\nViewer=C:\\Tools\\view.exe\r\n");
    TAppList list;
    ASSERT_TRUE(list.LoadFromIni(ini, QStringLiteral("Utilities")));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetCaption(0), QStringLiteral("Editor"));
    EXPECT_EQ(list.GetApp(0), QStringLiteral("C:\\Tools\\edit.exe"));
    // Index 1 is the stored App04: positions in the list close the gaps left by dropped entries.
    EXPECT_EQ(list.GetCaption(1), QStringLiteral("Calc"));

    list.SaveToIni(ini, QStringLiteral("Utilities"));
    TUnicodeIniFile back(ini, TUnicodeIniFile::TOpenMode::Read);
    // The default of -1 tells a missing Count from a stored one.
    EXPECT_EQ(back.ReadInteger(QStringLiteral("Utilities"), QStringLiteral("Count"), -1), 2);
    EXPECT_EQ(back.ReadString(QStringLiteral("Utilities"), QStringLiteral("App01"), QString()),
              QStringLiteral("Calc|C:\\Tools\\calc.exe"));
    // App02 was in the file before the save, so its absence shows that leftover numbers are
    // removed, not just App00 and App01 overwritten.
    EXPECT_FALSE(back.ValueExists(QStringLiteral("Utilities"), QStringLiteral("App02")));
    // the overwrite confirmation's keys in the same section stay
    EXPECT_EQ(back.ReadString(QStringLiteral("Utilities"), QStringLiteral("Viewer"), QString()),
              QStringLiteral("C:\\Tools\\view.exe"));

    TAppList none;
    // Added before the failing load, so the count of 0 shows that a missing file also empties a
    // list already in use.
    none.AddApp(QStringLiteral("x"), QStringLiteral("y"));
    EXPECT_FALSE(none.LoadFromIni(QStringLiteral("C:\\cfg\\missing.ini"), QStringLiteral("Utilities")));
    EXPECT_EQ(none.Count(), 0);
}

TEST(AppList, MenuItemNames)
{
    EXPECT_EQ(AppMenuItemName(0), QStringLiteral("miApp00"));
    EXPECT_EQ(AppMenuItemName(12), QStringLiteral("miApp12"));
    EXPECT_EQ(AppMenuItemIndex(QStringLiteral("miApp07")), 7);
    // The right prefix without a number gives -1, as does a foreign name.
    EXPECT_EQ(AppMenuItemIndex(QStringLiteral("miAppxx")), -1);
    EXPECT_EQ(AppMenuItemIndex(QStringLiteral("pmiSched")), -1);
}

TEST(ExternalPrograms, FilesAndRestoreArguments)
{
    EXPECT_EQ(ExternalProgramFile(QStringLiteral("OrvAgenda.exe"), QStringLiteral("C:\\Prog")),
              QStringLiteral("C:\\Prog\\OrvAgenda.exe"));
    EXPECT_EQ(ExternalProgramFile(QStringLiteral("D:\\x\\a.exe"), QStringLiteral("C:\\Prog\\")), QStringLiteral("D:\\x\\a.exe"));
    // A leading backslash already counts as a path, so the program folder is not put in front.
    EXPECT_EQ(ExternalProgramFile(QStringLiteral("\\x\\a.exe"), QStringLiteral("C:\\Prog\\")), QStringLiteral("\\x\\a.exe"));

    // The cut falls after the last backslash before the first percent sign: in
    // "D:\Backup\Week-%week%\x\" the partial name "Week-" goes too. With no backslash before it,
    // nothing remains.
    const struct { const char *dest, *folders; } cases[] = {
        {"D:\\Backup\\", "D:\\Backup\\"},
        {"D:\\Backup\\%date%\\", "D:\\Backup\\"},
        {"D:\\Backup\\Week-%week%\\x\\", "D:\\Backup\\"},
        {"D:\\%user%\\Backup\\", "D:\\"},
        {"%backup%\\x", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FoldersBeforePlaceholder(QLatin1String(c.dest)), QLatin1String(c.folders)) << c.dest;
    EXPECT_EQ(RestoreFilesArguments(false, QStringLiteral("D:\\B\\%date%")), QStringLiteral("/path:D:\\B\\"));
    EXPECT_EQ(RestoreFilesArguments(true, QStringLiteral("D:\\B\\")), QString());

    orvtest::TempDrives drives;
    drives.write(QStringLiteral("C:\\T\\zip.buj"), "[Global]\r\nDestMode=4\r\nDestination=D:\\B\\%date%\\\r\nZipName=week\r\n");
    drives.write(QStringLiteral("C:\\T\\pct.buj"), "[Global]\r\nDestMode=5\r\nDestination=D:\\B\\\r\nZipName=%date%\r\n");
    // The same plain name as in zip.buj, but with DestMode 1 it stays out of the arguments.
    drives.write(QStringLiteral("C:\\T\\dir.buj"), "[Global]\r\nDestMode=1\r\nDestination=D:\\B\\\r\nZipName=week\r\n");
    EXPECT_EQ(RestoreFromZipArguments(NoProgramContext(), QStringLiteral("C:\\T\\zip.buj")), QStringLiteral("/zip week/path:D:\\B\\"));
    EXPECT_EQ(RestoreFromZipArguments(NoProgramContext(), QStringLiteral("C:\\T\\pct.buj")), QStringLiteral("/zip /path:D:\\B\\"));
    EXPECT_EQ(RestoreFromZipArguments(NoProgramContext(), QStringLiteral("C:\\T\\dir.buj")), QStringLiteral("/zip /path:D:\\B\\"));
}

} // namespace
