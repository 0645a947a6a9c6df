// The rules of the task option dialogs without widgets: command histories, packed wait values,
// log options and names, filter texts, preview rows and search, compare modes, security-copy
// settings made by the two suffix dialogs.
#include "tasks/OptionDialogRules.h"

#include "tasks/SecCopyNames.h"

#include <gtest/gtest.h>

namespace {

// The program's security-copy names the dialogs fall back to.
struct ProgramSecNames
{
    // The four names differ, so an expectation shows which fallback was taken. The tests below get
    // "bak$" as the backup folder prefix, "sync$" as the sync folder prefix and "old" as the sync
    // file suffix.
    TOrvSecCopySettings Names{QStringLiteral("bak$"), QStringLiteral("sync$"), QStringLiteral("bak"), QStringLiteral("old")};
};

} // namespace

TEST(OptionDialogRules, CommandHistoryAndPicking)
{
    const QString quoted = QStringLiteral("\"C:\\Program Files\\tool.exe\"");
    // a command that is only a quoted path enters the history bare and comes back quoted
    EXPECT_EQ(CommandHistoryEntry(quoted), QStringLiteral("C:\\Program Files\\tool.exe"));
    // Both settings of the flag give the quotes back: the path holds a blank, has a single "." and
    // contains neither "-" nor "/", so it passes the stricter and the looser check alike.
    EXPECT_EQ(PickedHistoryCommand(CommandHistoryEntry(quoted), true), quoted);
    EXPECT_EQ(PickedHistoryCommand(CommandHistoryEntry(quoted), false), quoted);
    // quoted program with arguments stays as typed
    const QString withArgs = QStringLiteral("\"C:\\My Tools\\t.exe\" -x \"a b\"");
    // The last character is not the closing quote, so the history must not strip anything.
    // CommandProgram then takes the text between the quotes, or for an unquoted command the text
    // up to the first blank.
    EXPECT_EQ(CommandHistoryEntry(withArgs), withArgs);
    EXPECT_EQ(CommandProgram(withArgs), QStringLiteral("C:\\My Tools\\t.exe"));
    EXPECT_EQ(CommandProgram(QStringLiteral("C:\\bin\\run.cmd /q")), QStringLiteral("C:\\bin\\run.cmd"));

    struct Case
    {
        const char *entry;
        // Chooses between two ways of telling a bare path with blanks from a path with arguments.
        // Set, an argument sign or a second "." keeps the text unquoted; clear, a blank in the
        // extension does. "C:\a.b c\x.exe" is the row where the two differ.
        bool before;
        const char *picked;
    } cases[] = {
        {"C:\\a b\\x.exe", true, "\"C:\\a b\\x.exe\""},
        {"C:\\a b\\x.exe -q", true, "C:\\a b\\x.exe -q"},    // "-": arguments
        {"C:\\a b\\x.exe /q", true, "C:\\a b\\x.exe /q"},    // "/": arguments
        {"C:\\a.b c\\x.exe", true, "C:\\a.b c\\x.exe"},      // two "."
        {"C:\\a.b c\\x.exe", false, "\"C:\\a.b c\\x.exe\""}, // after: extension without blank
        {"C:\\ab\\x.exe a b", false, "C:\\ab\\x.exe a b"},   // extension "exe a b" holds a blank
        {"C:\\ab\\x.exe", false, "C:\\ab\\x.exe"},           // no blank: as is
        {"\"C:\\a b\\x.exe\" q", false, "\"C:\\a b\\x.exe\" q"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PickedHistoryCommand(QLatin1String(c.entry), c.before), QLatin1String(c.picked)) << c.entry;
}

TEST(OptionDialogRules, PackedWaitValues)
{
    EXPECT_EQ(PackExternalWait(true, 30, false, false, false), 0x2000 + 30);
    // The wait flag is off, so 0x2000 stays clear, and the three switches add up to 0xD000. They
    // lie above the seconds, which use the low twelve bits.
    EXPECT_EQ(PackExternalWait(false, 0, true, true, true), 0x4000 | 0x8000 | 0x1000);
    // 3600 s fits the twelve bits and leaves the switches alone
    EXPECT_EQ(PackExternalWait(true, 3600, false, false, false) & epWaitMask, 3600);
    // Longer waits are capped at 3600. Unlimited, 5000 (0x1388) would need a thirteenth bit and
    // set 0x1000, which is one of the switches packed above; the capped result is 8192 + 3600 =
    // 11792.
    EXPECT_EQ(PackExternalWait(true, 5000, false, false, false), 0x2000 + 3600);
}

TEST(OptionDialogRules, LogOptionsByLevelAndKind)
{
    struct Case
    {
        int level;
        TLogKind kind;
        // The expected view for the row. The warning depends on level and kind together: at level
        // 2 a backup shows it, while an FTP backup or a verification does not.
        bool options, warning, shortCaption, summary;
    } cases[] = {
        {0, TLogKind::Backup, false, true, false, false}, // inside the hidden group
        {1, TLogKind::Backup, true, true, true, false},
        {2, TLogKind::Backup, true, true, false, true},      {3, TLogKind::Backup, true, false, false, true},
        {2, TLogKind::FtpBackup, true, false, false, true},  {2, TLogKind::Verify, true, false, false, true},
        {1, TLogKind::Cleanup, true, false, false, false},   {2, TLogKind::Cleanup, true, false, false, true},
        {1, TLogKind::Restore, true, true, true, false},
    };
    for (const Case &c : cases) {
        const TLogOptionsView v = LogOptionsViewOf(c.level, c.kind);
        EXPECT_EQ(v.OptionsVisible, c.options) << c.level << " " << Ord(c.kind);
        EXPECT_EQ(v.WarningVisible, c.warning) << c.level << " " << Ord(c.kind);
        // The caption form is compared only where the warning is shown, because a hidden warning
        // has no caption that matters.
        if (c.warning) {
            EXPECT_EQ(v.WarningShortCaption, c.shortCaption) << c.level << " " << Ord(c.kind);
        }
        EXPECT_EQ(v.SummaryVisible, c.summary) << c.level << " " << Ord(c.kind);
    }
    // The level sits in the low bits and the switches are added as single bits. Here level 3 and
    // the second switch give 0x3 + 0x40 = 0x43; in the next line level 2 with the first, third and
    // fourth switch gives 0x186.
    EXPECT_EQ(LogModeFromControls(3, false, true, false, false), 0x43);
    EXPECT_EQ(LogModeFromControls(2, true, false, true, true), 0x2 | 0x4 | 0x80 | 0x100);
    // Only the prefix tells the two names apart, so a verification of a task does not write to the
    // log name of its FTP backup.
    EXPECT_EQ(TaskLogNameOf(TLogKind::Verify), QStringLiteral("V-%taskname%.log"));
    EXPECT_EQ(TaskLogNameOf(TLogKind::FtpBackup), QStringLiteral("%taskname%.log"));
}

TEST(OptionDialogRules, StoredLogNames)
{
    const QString folder = QStringLiteral("C:\\Users\\me\\Logs\\");
    struct Case
    {
        // What the user types, what the task keeps, and the folder shown beside the field. ".log"
        // is appended unless the text already ends with it, so "daily.txt" becomes
        // "daily.txt.log". A name on another drive has no relative form and stays absolute.
        const char *typed, *stored, *shownFolder;
    } cases[] = {
        {"%dest%\\run", "%dest%\\run.log", ""},
        {"%dest%\\run.log", "%dest%\\run.log", ""},
        {"daily", "daily.log", "C:\\Users\\me\\Logs\\"},
        {"daily.txt", "daily.txt.log", "C:\\Users\\me\\Logs\\"},
        // an absolute name shows no folder; it is stored relative to the log folder
        {"C:\\Users\\me\\Logs\\sub\\a.log", "sub\\a.log", ""},
        {"C:\\Users\\me\\other\\a.log", "..\\other\\a.log", ""},
        {"D:\\logs\\a.log", "D:\\logs\\a.log", ""},
    };
    for (const Case &c : cases) {
        const QString stored = StoredLogName(QLatin1String(c.typed), folder);
        EXPECT_EQ(stored, QLatin1String(c.stored)) << c.typed;
        // The folder is worked out from the typed text, not from the stored form. An absolute name
        // below the log folder is stored as "sub\a.log", and taking that as input would look like
        // a plain relative name.
        EXPECT_EQ(LogNameFolder(QLatin1String(c.typed), folder), QLatin1String(c.shownFolder)) << c.typed;
    }
}

TEST(OptionDialogRules, FilterTexts)
{
    // The leading "+" carries the flag inside the text. Adding it twice must not double it, and
    // clearing the flag takes off just that sign.
    EXPECT_EQ(FilterTextWithEval(QStringLiteral("*.txt|*.doc"), true), QStringLiteral("+*.txt|*.doc"));
    EXPECT_EQ(FilterTextWithEval(QStringLiteral("+*.txt|*.doc"), true), QStringLiteral("+*.txt|*.doc"));
    EXPECT_EQ(FilterTextWithEval(QStringLiteral("+*.txt|*.doc"), false), QStringLiteral("*.txt|*.doc"));
    // Match-everything is "*" as a wildcard and "." as a regular expression, so these two are
    // swapped when the kind changes. Other texts stay as they are, since "*.txt" has no automatic
    // translation here.
    EXPECT_EQ(FilterTextForRegular(QStringLiteral("*"), true), QStringLiteral("."));
    EXPECT_EQ(FilterTextForRegular(QStringLiteral("."), false), QStringLiteral("*"));
    EXPECT_EQ(FilterTextForRegular(QStringLiteral("*.txt"), true), QStringLiteral("*.txt"));
    EXPECT_EQ(FilterTextParts(QStringLiteral("+a*|b*")), (QStringList{"a*", "b*"}));
    EXPECT_EQ(FilterTextOfParts({"a*", "b*"}, true), QStringLiteral("+a*|b*"));
    EXPECT_TRUE(InvalidFilterText(true).contains(QStringLiteral("A+[bc].")));
    EXPECT_TRUE(InvalidFilterText(false).contains(QStringLiteral("[ab]*")));
    QStringList names{QStringLiteral("Report.txt")};
    // Names are compared without regard to case, both with those already in the list and among the
    // new ones. The first spelling stays: "Report.txt" wins over "report.TXT", and "b.doc" over
    // "B.doc".
    AddSelectedFileNames(names, {QStringLiteral("report.TXT"), QStringLiteral("b.doc"), QStringLiteral("B.doc")});
    EXPECT_EQ(names, (QStringList{"Report.txt", "b.doc"}));
}

TEST(OptionDialogRules, PreviewRowsAndSearch)
{
    // The first character marks the kind of entry: "*" a selected folder, "#" an excluded one, a
    // blank a file with name, time and size split by "|". The number is the folder's file count.
    // Files follow their folder.
    const TPreviewList list{{QStringLiteral("*.\\"), 1},       {QStringLiteral(" a.txt|t1|10"), 0},
                            {QStringLiteral("*.\\Empty"), 0},  {QStringLiteral("#.\\Skipped"), 0},
                            {QStringLiteral("*.\\Three"), 3},  {QStringLiteral(" b.txt|t2|1"), 0},
                            {QStringLiteral(" c.doc|t3|2"), 0}, {QStringLiteral(" d.txt|t4|3"), 0}};
    EXPECT_EQ(PreviewRows(list, TPreviewDirChoice::All).size(), 8);
    // The results are indices into the list. Selected leaves out the "#" folder at 3; NotEmpty
    // also leaves out the selected folder at 2, whose count is 0.
    EXPECT_EQ(PreviewRows(list, TPreviewDirChoice::Selected), (QList<int>{0, 1, 2, 4, 5, 6, 7}));
    EXPECT_EQ(PreviewRows(list, TPreviewDirChoice::NotEmpty), (QList<int>{0, 1, 4, 5, 6, 7}));

    // A folder row loses its marker character and shows its count in the time column, with
    // separate wording for none, one and several files.
    const TPreviewRow three = PreviewRowOf(list[4], false);
    EXPECT_EQ(three.Icon, 1);
    EXPECT_EQ(three.Name, QStringLiteral(".\\Three"));
    EXPECT_EQ(three.Time, QStringLiteral("3 files"));
    EXPECT_EQ(PreviewRowOf(list[2], false).Time, QStringLiteral("No files"));
    EXPECT_EQ(PreviewRowOf(list[0], false).Time, QStringLiteral("1 file"));
    // For a "#" folder the second argument changes only the wording, from "excluded" to "not
    // excluded"; the entry itself is the same.
    EXPECT_EQ(PreviewRowOf(list[3], false).Time, QStringLiteral("excluded"));
    EXPECT_EQ(PreviewRowOf(list[3], true).Time, QStringLiteral("not excluded"));
    const TPreviewRow file = PreviewRowOf(list[6], false);
    EXPECT_EQ(file.Icon, 0);
    EXPECT_EQ(file.Name, QStringLiteral("c.doc"));
    EXPECT_EQ(file.Time, QStringLiteral("t3"));
    EXPECT_EQ(file.Size, QStringLiteral("2"));

    // a text without wildcards is found anywhere; "find next" goes on behind the last match
    const QList<int> rows = PreviewRows(list, TPreviewDirChoice::All);
    // The mask is in capitals while the files end in ".txt", so the matches below also prove that
    // the search ignores case.
    const QString mask = PreviewSearchMask(QStringLiteral("TXT"));
    EXPECT_EQ(mask, QStringLiteral("*TXT*"));
    EXPECT_EQ(PreviewSearchMask(QStringLiteral("*.doc")), QStringLiteral("*.doc"));
    int next = 0;
    // The last argument receives the position where the following search starts. With all rows
    // shown, positions equal list indices: 1, 5 and 7 are a.txt, b.txt and d.txt, while c.doc at 6
    // is passed over. Then -1 reports the end.
    EXPECT_EQ(FindPreviewRow(list, rows, mask, 0, next), 1);
    EXPECT_EQ(FindPreviewRow(list, rows, mask, next, next), 5);
    EXPECT_EQ(FindPreviewRow(list, rows, mask, next, next), 7);
    EXPECT_EQ(FindPreviewRow(list, rows, mask, next, next), -1);
    // The search does not wrap round by itself; starting at 0 again finds the first match once
    // more.
    EXPECT_EQ(FindPreviewRow(list, rows, mask, 0, next), 1);
}

TEST(OptionDialogRules, CompareModes)
{
    for (int m : {0, 1, 2, 3})
        EXPECT_EQ(CompareModeShown(m), m);
    // Values on both sides of the range 0 to 3 fall back to the first mode, so a damaged setting
    // still gives the dialog a valid choice.
    for (int m : {-1, 4, 7})
        EXPECT_EQ(CompareModeShown(m), 0);
}

TEST(OptionDialogRules, BackupSuffixDialogOpenAndClose)
{
    ProgramSecNames names;
    TSecSettings s;
    s.DirMode = TSecDirMode::RootDrive;
    // The "-#" at the end marks numbered copies. The dialog shows the bare "old" and the count
    // separately, and closing it has to put the mark back.
    s.FileSuffix = QStringLiteral("old-#");
    s.MaxHist = 5;
    // FTP: the root modes are not offered, the copy goes to a subfolder
    TSuffixView v = SuffixViewOf(s, TBakOptions::FTP, true);
    EXPECT_EQ(v.Location, TSecLocation::SubDir);
    EXPECT_FALSE(v.RootBoxesShown);
    EXPECT_EQ(v.SuffixText, QStringLiteral("old"));
    // Work on a copy, because the views further down are again built from s with its drive mode.
    TSecSettings out = s;
    ApplySuffixDialog(out, names.Names, v.Location, v.RootDate, v.RootDrive, v.SuffixText, QStringLiteral("pre"), 5, 2, 4);
    EXPECT_EQ(out.DirMode, TSecDirMode::SubDir);
    EXPECT_EQ(out.DirPrefix, QStringLiteral("pre"));
    // the stored form of the result reads back to the same settings
    EXPECT_EQ(BuildSecSuffix(out.FileSuffix, out.MaxHist, out.MinHist, out.AgeInWeeks), QStringLiteral("old-#5/4/2"));

    // without drive separation the drive mode is shown as the plain root mode
    v = SuffixViewOf(s, TBakOptions::Default, false);
    EXPECT_EQ(v.Location, TSecLocation::RootDir);
    EXPECT_FALSE(v.RootBoxesShown);
    v = SuffixViewOf(s, TBakOptions::Default, true);
    EXPECT_TRUE(v.RootBoxesShown);
    EXPECT_TRUE(v.RootDrive);
    EXPECT_FALSE(v.RootDate);

    struct Case
    {
        TSecLocation loc;
        bool date, drive;
        const char *text;
        // With more than one copy kept the suffix gets a number mark: "old" becomes "old-#", and
        // an empty text becomes "#" alone. With one copy the text stays plain.
        int max;
        // When both root boxes are ticked the date wins over the drive, and the date mode drops
        // the file suffix, so "x" ends as an empty text.
        TSecDirMode mode;
        const char *suffix;
    } cases[] = {
        {TSecLocation::Nowhere, false, false, "bak", 1, TSecDirMode::None, "bak"},
        {TSecLocation::Nowhere, false, false, ".old", 3, TSecDirMode::None, "old-#"},
        {TSecLocation::SubDir, false, false, "", 3, TSecDirMode::SubDir, "#"},
        {TSecLocation::RootDir, true, true, "x", 1, TSecDirMode::RootDate, ""},
        {TSecLocation::RootDir, false, true, "x", 1, TSecDirMode::RootDrive, "x"},
        {TSecLocation::RootDir, false, false, "x", 1, TSecDirMode::RootDir, "x"},
        {TSecLocation::SepDir, false, false, "%bdate%", 1, TSecDirMode::SepDir, "%bdate%"},
    };
    for (const Case &c : cases) {
        // Start from new settings in each pass, so that neither mode nor suffix of the row before
        // can satisfy this one.
        TSecSettings r;
        r.DirPrefix.clear();
        ApplySuffixDialog(r, names.Names, c.loc, c.date, c.drive, QLatin1String(c.text), QString(), c.max, 1, 0);
        EXPECT_EQ(r.DirMode, c.mode) << c.text;
        EXPECT_EQ(r.FileSuffix, QLatin1String(c.suffix)) << c.text;
        if (c.mode == TSecDirMode::None) {
            EXPECT_EQ(r.DirPrefix, QStringLiteral("bak$")); // an empty prefix gets the program's
    }

    EXPECT_TRUE(IsValidBakSuffixText(QStringLiteral("old_%bdate%"), false));
        }
    // The second argument says whether an empty text is acceptable. It does not loosen the check
    // on characters, as the loop below shows by passing true with each bad text.
    EXPECT_TRUE(IsValidBakSuffixText(QString(), true));
    EXPECT_FALSE(IsValidBakSuffixText(QString(), false));
    for (const char *bad : {"a*b", "a/b", "a:b", "a<b", "a>b", "a?b", "a\\b", "a|b", "a\"b", "a\tb"})
        EXPECT_FALSE(IsValidBakSuffixText(QLatin1String(bad), true)) << bad;
}

TEST(OptionDialogRules, SyncSuffixDialogOpenAndClose)
{
    ProgramSecNames names;
    // The first flag turns the separate-folder mode into a subfolder. With it clear, the second
    // flag decides whether the drive mode survives or is shown as the plain root mode.
    EXPECT_EQ(SyncModeShown(TSecDirMode::SepDir, true, true), TSecDirMode::SubDir);
    EXPECT_EQ(SyncModeShown(TSecDirMode::RootDrive, false, false), TSecDirMode::RootDir);
    EXPECT_EQ(SyncModeShown(TSecDirMode::RootDrive, false, true), TSecDirMode::RootDrive);

    TSecSettings s;
    // Values set beforehand and unlike each other, so the checks after closing show that this
    // dialog leaves the history limits untouched.
    s.MaxHist = 4;
    s.MinHist = 2;
    s.AgeInWeeks = 9;
    // Both leading dots of "..gone" are dropped, the empty prefix is replaced by the program's
    // sync prefix, and the root location with the drive box ticked gives the drive mode.
    ApplySyncSuffixDialog(s, names.Names, TSecLocation::RootDir, true, QStringLiteral("..gone"), QString(), QStringLiteral("%bdate%"));
    EXPECT_EQ(s.DirMode, TSecDirMode::RootDrive);
    EXPECT_EQ(s.FileSuffix, QStringLiteral("gone"));
    EXPECT_EQ(s.DirPrefix, QStringLiteral("sync$"));
    EXPECT_EQ(s.DirSuffix, QStringLiteral("%bdate%"));
    EXPECT_EQ(s.MaxHist, 4);
    EXPECT_EQ(s.MinHist, 2);
    EXPECT_EQ(s.AgeInWeeks, 9);
    // The same settings go through a second time: the earlier "gone" must not survive an empty
    // suffix, which takes the program's "old", while a prefix that was typed is kept.
    ApplySyncSuffixDialog(s, names.Names, TSecLocation::Nowhere, false, QString(), QStringLiteral("p_"), QString());
    EXPECT_EQ(s.DirMode, TSecDirMode::None);
    EXPECT_EQ(s.FileSuffix, QStringLiteral("old"));
    EXPECT_EQ(s.DirPrefix, QStringLiteral("p_"));
}
