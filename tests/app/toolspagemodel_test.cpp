// The rules of the tools page without widgets: the summaries of restore, verify and clean-up task
// files, the list of recent task files and the desktop shortcut of a tool task.
#include "app/ToolsPageModel.h"

#include "foundation/ProgramSettings.h"
#include "foundation/DateTimeUtils.h"
#include "foundation/FormatSettings.h"
#include "foundation/MemIniFile.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "foundation/ProgramContext.h"

#include <gtest/gtest.h>

namespace {

// Gives each test fresh temporary drives and a program context of its own. No window is created:
// the tests call the model's functions directly and compare the texts they return.
class ToolsPageModel : public ::testing::Test
{
protected:
    // The same folder that task() writes to, with its closing backslash. The history tests depend
    // on it, since a file in this folder is listed by its bare name.
    void SetUp() override { program.TaskFolder = QStringLiteral("C:\\Tasks\\"); }

    // Writes a task file into the task folder and returns its full path, ready for
    // ReadToolSummary. A name used again gets the new content, which the loops over case tables
    // rely on.
    QString task(const QString &name, const QByteArray &text)
    {
        const QString file = QStringLiteral("C:\\Tasks\\") + name;
        drives.write(file, text);
        return file;
    }
    orvtest::TempDrives drives;
    TProgramContext program;
};

// Today's date one year earlier, as the text the summary shows when a task's date cannot be read.
QString yearBack()
{
    int y, m, d, h, mi, s, ms;
    DecodeDateTime(Today(), y, m, d, h, mi, s, ms);
    TDateTime back = 0;
    // The same day may not exist a year earlier, so the day is lowered until the date is valid: 29
    // February 2024 fails as 2023-02-29 and becomes 2023-02-28. Other dates are accepted at the
    // first try.
    while (!TryEncodeDate(y - 1, m, d, back))
        --d;
    return DateToStr(back);
}

} // namespace

// RestoreMode matters only if Source names a zip file, and the extension is compared without
// regard to case. A folder with mode 2 is still restored as separated files, while "all.zip" with
// mode 2 is a single archive, with mode 1 archives per directory and with mode 0 separated files
// again.
TEST_F(ToolsPageModel, RestoreSummaryModeCountsOnlyForZipSources)
{
    const struct
    {
        const char *source;
        int mode;
        QString text;
    } cases[] = {
        {"E:\\Bak", 2, QStringLiteral("Restore separated files from:")},
        {"E:\\Bak", 1, QStringLiteral("Restore separated files from:")},
        {"E:\\Bak\\all.zip", 2, QStringLiteral("Restore from single zip archive:")},
        {"E:\\Bak\\all.ZIP", 1, QStringLiteral("Restore from zip archives per directory:")},
        {"E:\\Bak\\all.zip", 0, QStringLiteral("Restore separated files from:")},
    };
    for (const auto &c : cases) {
        const QString file = task(QStringLiteral("r.rsj"), QByteArray("[Restore]\r\nSource=") + c.source
                                                               + "\r\nRestoreMode=" + QByteArray::number(c.mode) + "\r\n");
        const TToolSummary s = ReadToolSummary(program, TToolKind::Restore, file);
        EXPECT_EQ(s.ModeText, c.text) << c.source << " " << c.mode;
        EXPECT_EQ(s.From, QLatin1String(c.source));
    }
    // verify numbers its modes alike
    const QString v = task(QStringLiteral("v.vfj"),
                           "[Verify]\r\nSource=E:\\x.zip\r\nVerifyMode=1\r\nOrigin=0\r\nDestDir=C:\\D\r\n");
    // The verify task has Origin=0, so its target is the DestDir and not the text for the original
    // source.
    const TToolSummary vs = ReadToolSummary(program, TToolKind::Verify, v);
    EXPECT_EQ(vs.ModeText, QStringLiteral("Verify zip archives per directory:"));
    EXPECT_EQ(vs.To, QStringLiteral("C:\\D"));
    // "Compare to:" of a verify task that compares with the origin, as the verify tool reads it
    // (without the key it does)
    for (const QByteArray origin : {QByteArray("Origin=1\r\n"), QByteArray()}) {
        const QString o = task(QStringLiteral("o.vfj"), "[Verify]\r\nSource=E:\\Bak\r\n" + origin);
        EXPECT_EQ(ReadToolSummary(program, TToolKind::Verify, o).To, QStringLiteral("Orginal source")) << origin.constData();
    }
}

// Checks whole summaries, line breaks included, because the page shows Info as it is returned.
// Restore ends with its overwrite line, verify has none, and clean-up has lines of its own for
// subject, age, types and synchronizing.
TEST_F(ToolsPageModel, SummariesReadTheTaskFileAsThePageShowsIt)
{
    const QString r = task(QStringLiteral("Weekly.rsj"),
                           "[Restore]\r\nSource=E:\\Bak\r\nOrigin=1\r\nDestDir=C:\\Out\r\nMode=4\r\nTimeCount=1\r\n"
                           "FilterMode=1\r\nFilter=.*\\.doc\r\nRegular=1\r\nOverwrite=1\r\nLogName=C:\\Logs\\w.log\r\n");
    const TToolSummary s = ReadToolSummary(program, TToolKind::Restore, r);
    EXPECT_TRUE(s.Found);
    EXPECT_EQ(s.Task, QStringLiteral("Weekly"));
    EXPECT_EQ(s.TaskHint, r);
    // Origin=1 wins over DestDir: the file names C:\Out as well, yet the target shown is the
    // original source.
    EXPECT_EQ(s.To, QStringLiteral("Orginal source"));
    // Mode=4 with TimeCount=1 gives "not older than 1 day" in the singular, Regular=1 adds "(RE)"
    // behind the pattern, and Overwrite=1 gives the last line.
    EXPECT_EQ(s.Info, QStringLiteral("All files not older than 1 day\r\nmatching to \".*\\.doc\" (RE)\r\noverwrite older files"));
    EXPECT_TRUE(s.LogHint.startsWith(QStringLiteral("Show log file:\r\n"))) << s.LogHint.toStdString();

    // without "Mode" the restore takes every file, and the summary says so
    const QString d = task(QStringLiteral("d.rsj"), "[Restore]\r\nSource=E:\\Bak\r\nDestDir=C:\\Out\r\nDate=99.99.x\r\n");
    // The unreadable Date does no harm here: without Mode no age limit applies, so the date is not
    // shown. The next file has the same Date with Mode=2, where it does count.
    const TToolSummary ds = ReadToolSummary(program, TToolKind::Restore, d);
    EXPECT_EQ(ds.To, QStringLiteral("C:\\Out"));
    EXPECT_EQ(ds.Info, QStringLiteral("All files\r\noverwrite no files"));
    // a date that cannot be read shows the day a year back
    const QString y = task(QStringLiteral("y.rsj"), "[Restore]\r\nSource=E:\\Bak\r\nMode=2\r\nDate=99.99.x\r\n");
    EXPECT_EQ(ReadToolSummary(program, TToolKind::Restore, y).Info,
              QStringLiteral("All files since ") + yearBack() + QStringLiteral("\r\noverwrite no files"));

    // verify: no overwrite line, no line break behind the filter; age mode 11 means nothing there
    const QString v = task(QStringLiteral("v.vfj"), "[Verify]\r\nSource=E:\\Bak\r\nMode=11\r\nFilterMode=2\r\nFilter=tmp*\r\n");
    // FilterMode=2 turns the filter round to "not matching", and without Regular there is no
    // "(RE)" mark. The text ends right after the pattern, whereas a restore would go on with its
    // overwrite line.
    EXPECT_EQ(ReadToolSummary(program, TToolKind::Verify, v).Info, QStringLiteral("All files\r\nnot matching to \"tmp*\""));
    const QString r11 = task(QStringLiteral("r11.rsj"), "[Restore]\r\nMode=11\r\nDate=2024-03-05\r\n");
    // For restore, age mode 11 means files of exactly one day. The comparison covers just the
    // start of the text because the overwrite line follows it.
    EXPECT_TRUE(ReadToolSummary(program, TToolKind::Restore, r11)
                    .Info.startsWith(QStringLiteral("All files from ") + DateToStr(EncodeDate(2024, 3, 5))));

    // clean-up, line by line
    const QString c = task(QStringLiteral("c.cuj"), "[Cleanup]\r\nDirectory=E:\\Bak\r\nSubject=1\r\nFilterMode=1\r\n"
                                                    "Filter=old*\r\nMode=3\r\nTimeCount=2\r\nTypes=1\r\nTypeList=tmp;bak\r\nSync=2\r\n");
    // With TimeCount present, Mode is the unit and TimeCount the number: Mode=3 and TimeCount=2
    // give two months. Without TimeCount the same Mode=3 would mean six months, as the next test
    // shows.
    const TToolSummary cs = ReadToolSummary(program, TToolKind::Cleanup, c);
    EXPECT_EQ(cs.From, QStringLiteral("E:\\Bak"));
    EXPECT_EQ(cs.Info, QStringLiteral("Only root directories matching to \"old*\"\r\nolder than 2 months\r\n"
                                      "only these file types: \"tmp;bak\"\r\nSynchronize with specified directory"));
    // Mode=0 leaves out the age line altogether, and Types=3 turns the type list into an
    // exclusion. With no Sync key the text still ends with the line break after the types.
    const QString c0 = task(QStringLiteral("c0.cuj"), "[Cleanup]\r\nSubject=2\r\nMode=0\r\nTypes=3\r\nTypeList=x\r\n");
    EXPECT_EQ(ReadToolSummary(program, TToolKind::Cleanup, c0).Info,
              QStringLiteral("Security backups\r\nall except these file types: \"x\"\r\n"));
}

// The summary and the tool read one task file alike: each row is a task file and what the page
// says the tool will do with it (the older clean-up form without "TimeCount", values out of range,
// a filter the tool cannot use).
TEST_F(ToolsPageModel, SummariesSayWhatTheToolWillDo)
{
    const struct
    {
        TToolKind kind;
        const char *text;
        QString info;
    } cases[] = {
        // the older clean-up form: "Mode" alone meant 1 = a week, 2 = four weeks, 3 = six months
        {TToolKind::Cleanup, "[Cleanup]\r\nMode=1\r\n", QStringLiteral("All files\r\nolder than 1 week\r\n")},
        {TToolKind::Cleanup, "[Cleanup]\r\n", QStringLiteral("All files\r\nolder than 4 weeks\r\n")},
        {TToolKind::Cleanup, "[Cleanup]\r\nMode=3\r\n", QStringLiteral("All files\r\nolder than 6 months\r\n")},
        // a count out of range is bounded as the tool bounds it
        {TToolKind::Cleanup, "[Cleanup]\r\nMode=1\r\nTimeCount=5000\r\n",
         QStringLiteral("All files\r\nolder than 999 days\r\n")},
        {TToolKind::Restore, "[Restore]\r\nMode=3\r\nTimeCount=0\r\nOverwrite=7\r\n",
         QStringLiteral("All files older than 1 day\r\noverwrite no files")},
        // an age mode the tools do not know selects every file
        {TToolKind::Verify, "[Verify]\r\nMode=40\r\n", QStringLiteral("All files\r\n")},
        // a regular expression the filter cannot use leaves the filter matching every name
        {TToolKind::Verify, "[Verify]\r\nFilterMode=1\r\nRegular=1\r\nFilter=*.doc\r\n",
         QStringLiteral("All files\r\nmatching to \"*\" (RE)")},
    };
    // The file gets the extension that belongs to its kind. Ext holds no dot, so the name is put
    // together as "case." plus, for example, "rsj".
    for (const auto &c : cases) {
        const QString file = task(QStringLiteral("case.") + ToolPageTraits(c.kind).Ext, QByteArray(c.text));
        EXPECT_EQ(ReadToolSummary(program, c.kind, file).Info, c.info) << c.text;
    }
}

// Calls ToolAgeText with a fixed today, so the expected texts don't depend on the clock. The mode
// numbers differ by kind: for restore and verify, 1 and 2 use the date and 3 and up count units,
// while clean-up counts days, weeks, months and years with 1 to 4 and uses the date with 5 and 6.
// A count of 1 gives the singular unit.
TEST_F(ToolsPageModel, AgeTexts)
{
    const TDateTime today = EncodeDate(2025, 6, 15);
    const QString date = DateToStr(EncodeDate(2025, 1, 2));
    // What an unreadable or empty date falls back to: the fixed today, 2025-06-15, less one year.
    // The rows with "garbage" and with an empty date in clean-up mode 6 expect it.
    const QString back = DateToStr(EncodeDate(2024, 6, 15));
    const struct
    {
        TToolKind kind;
        int mode, count;
        const char *date;
        QString text;
    } cases[] = {
        {TToolKind::Restore, 0, 3, "", QStringLiteral("All files")},
        {TToolKind::Restore, 1, 3, "2025-01-02", QStringLiteral("All files older than ") + date},
        {TToolKind::Restore, 2, 3, "garbage", QStringLiteral("All files since ") + back},
        {TToolKind::Restore, 3, 1, "", QStringLiteral("All files older than 1 day")},
        {TToolKind::Restore, 6, 2, "", QStringLiteral("All files not older than 2 weeks")},
        {TToolKind::Verify, 7, 5, "", QStringLiteral("All files older than 5 months")},
        {TToolKind::Verify, 10, 1, "", QStringLiteral("All files not older than 1 year")},
        {TToolKind::Verify, 11, 1, "2025-01-02", QStringLiteral("All files")},
        {TToolKind::Restore, 11, 1, "2025-01-02", QStringLiteral("All files from ") + date},
        {TToolKind::Cleanup, 0, 1, "", QString()},
        {TToolKind::Cleanup, 2, 3, "", QStringLiteral("older than 3 weeks")},
        {TToolKind::Cleanup, 4, 1, "", QStringLiteral("older than 1 year")},
        {TToolKind::Cleanup, 5, 1, "2025-01-02", QStringLiteral("older than ") + date},
        {TToolKind::Cleanup, 6, 1, "", QStringLiteral("since ") + back},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ToolAgeText(c.kind, c.mode, c.count, QLatin1String(c.date), today), c.text)
            << int(c.kind) << " mode " << c.mode;
}

// Covers the three list functions: building the list from stored entries, inserting files picked
// in the open dialog, and finding the row of a file.
TEST_F(ToolsPageModel, HistoryListHoldsAtMost25EntriesEachOnce)
{
    QStringList entries;
    for (int i = 0; i < 30; ++i)
        entries << QStringLiteral("t%1.rsj").arg(i);
    // A second spelling of the first entry, in other case. It must be dropped and must not use up
    // a place: of the 31 entries, t0 to t24 remain, and the first spelling is the one kept.
    entries.insert(1, QStringLiteral("T0.rsj"));
    const TTaskList list = ToolListFromEntries(entries);
    ASSERT_EQ(list.size(), MaxToolHistory);
    EXPECT_EQ(list.first().Name, QStringLiteral("t0.rsj"));
    EXPECT_EQ(list[1].Name, QStringLiteral("t1.rsj"));
    EXPECT_EQ(list.last().Name, QStringLiteral("t24.rsj"));

    // the open dialog: one file at the focused row (listed: stays), several on top, first first
    const struct
    {
        QStringList in;
        int focus;
        QStringList files, out;
        int row;
    } cases[] = {
        {{"a", "b"}, 1, {"C:\\Tasks\\n.rsj"}, {"a", "n.rsj", "b"}, 1},
        {{"a", "b"}, -1, {"E:\\x\\n.rsj"}, {"E:\\x\\n.rsj", "a", "b"}, 0},
        {{"a", "n.rsj"}, 0, {"C:\\Tasks\\n.rsj"}, {"a", "n.rsj"}, 1},
        {{"a", "y.rsj"}, 1, {"C:\\Tasks\\x.rsj", "C:\\Tasks\\y.rsj"}, {"x.rsj", "y.rsj", "a"}, 0},
    };
    // Row by row: n.rsj from the task folder loses its path and goes in at focused row 1, pushing
    // b down. With no focus (-1) a file goes to the top, and one from another folder keeps its
    // full path. A listed n.rsj stays at row 1 although row 0 has the focus. Of two files, y.rsj
    // is taken from its old place and both go on top in the order picked, with row 0 returned.
    for (const auto &c : cases) {
        // A copy, because ToolEntriesInsert changes the list it is given and returns the row to
        // select.
        QStringList e = c.in;
        EXPECT_EQ(ToolEntriesInsert(program.TaskFolder, e, c.focus, c.files), c.row) << c.files.join(u',').toStdString();
        EXPECT_EQ(e, c.out) << c.files.join(u',').toStdString();
    }
    // The entry "b" has neither folder nor extension. Completed with the task folder and "rsj" it
    // is C:\Tasks\b.rsj, so the row found is 1.
    EXPECT_EQ(ToolEntryRow(program.TaskFolder, {QStringLiteral("a.rsj"), QStringLiteral("b")}, QStringLiteral("C:\\Tasks\\b.rsj"),
                           QStringLiteral("rsj")),
              1);
}

// The link name is the desktop folder, a prefix for the kind and the task's name without folder
// and extension: Weekly.rsj becomes Orv-Rest-Weekly.lnk. The task file is quoted in the arguments,
// which a path with spaces such as "E:\My tasks\v 1.vfj" needs to stay one argument. The switch
// /r, /v or /c follows the kind.
TEST_F(ToolsPageModel, ShortcutsOfToolTasks)
{
    const struct
    {
        TToolKind kind;
        const char *file, *link, *args, *desc;
    } cases[] = {
        {TToolKind::Restore, "C:\\Tasks\\Weekly.rsj", "D:\\Desk\\Orv-Rest-Weekly.lnk", "\"C:\\Tasks\\Weekly.rsj\" /r /h",
         "Restore: Weekly"},
        {TToolKind::Verify, "E:\\My tasks\\v 1.vfj", "D:\\Desk\\Orv-Ver-v 1.lnk", "\"E:\\My tasks\\v 1.vfj\" /v /h",
         "Verify: v 1"},
        {TToolKind::Cleanup, "C:\\Tasks\\old.cuj", "D:\\Desk\\Orv-Clean-old.lnk", "\"C:\\Tasks\\old.cuj\" /c /h",
         "Cleanup: old"},
    };
    for (const auto &c : cases) {
        // The desktop folder is passed without a closing backslash here and with one further down;
        // the link file must come out right from this form too.
        const TToolShortcut s = ToolShortcutFor(c.kind, QLatin1String(c.file), QStringLiteral("D:\\Desk"),
                                                QStringLiteral("C:\\Program Files\\Orvane\\orvane.exe"),
                                                QStringLiteral("C:\\Tasks\\"));
        EXPECT_EQ(s.LinkFile, QLatin1String(c.link));
        EXPECT_EQ(s.Data.Arguments, QLatin1String(c.args));
        EXPECT_EQ(s.Data.Description, QLatin1String(c.desc));
        EXPECT_EQ(s.Data.Target, QStringLiteral("C:\\Program Files\\Orvane\\orvane.exe"));
        // The icon library is looked for beside the program, so its path is made from the folder
        // of the executable passed in.
        EXPECT_EQ(s.Data.IconFile, QStringLiteral("C:\\Program Files\\Orvane\\OrvIcons.dll"));
        EXPECT_EQ(s.Data.IconIndex, 2);
        EXPECT_EQ(s.Data.WorkingDir, QStringLiteral("C:\\Tasks\\"));
        EXPECT_FALSE(s.Data.RunAsAdmin);
    }
    const TToolShortcut s = ToolShortcutFor(TToolKind::Verify, QStringLiteral("C:\\Tasks\\v.vfj"),
                                            QStringLiteral("D:\\Desk\\"), QStringLiteral("C:\\P\\orvane.exe"), QString());
    // The two questions name different things: the one for creating shows the task ("v"), the one
    // for replacing shows the existing link without its extension ("Orv-Ver-v").
    EXPECT_EQ(ToolShortcutQuestion(TToolKind::Verify, s, false),
              QStringLiteral("Verify task\r\nCreate desktop shortcut for \"v\"?"));
    EXPECT_EQ(ToolShortcutQuestion(TToolKind::Verify, s, true),
              QStringLiteral("Verify task\r\nReplace existing desktop shortcut \"Orv-Ver-v\"?"));
}
