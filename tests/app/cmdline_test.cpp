// The command line: the option table with its abbreviations and keyword values, task files and
// host paths, option files, delays, dates and time periods, and the instance flags.
#include "app/CmdLine.h"
#include "app/RunControl.h"
#include "foundation/ProgramContext.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Fixes what the command line would otherwise take from its surroundings, namely folder, date and
// random numbers, so that the expected values hold on any day and machine.
TCmdLineContext testContext()
{
    TCmdLineContext c;
    c.ProgramFolder = QString();
    c.Today = EncodeDate(2024, 5, 15);
    // Returning the upper limit turns a random delay of up to n into exactly n.
    c.Random = [](int n) { return n; }; // the largest value, so tests are exact
    return c;
}

struct OptionCase
{
    QStringList args;
    // A single function type lets the table hold a different lambda in each row. The lambdas take
    // auto &, which becomes a const reference here, so a check can read the run control but not
    // change it.
    std::function<bool(const TRunControl &)> check;
    const char *what;
};

// An abbreviation may fit several options, and then a fixed choice applies: /s is sched, while /sh
// and /st reach showlog and stay. A value after a colon selects among other options, so /s: is
// suspend and /d: is directory. A word that is longer than the option, such as /forcex, does not
// match.
TEST(CmdLineOptions, TableOfOptions)
{
    TProgramContext program;
    // Besides the names, the rows fix how options affect each other. The last action replaces an
    // earlier one, so /c with /v leaves verify alone. Some words of /end set SuspendMode and leave
    // LogOffMode at None. Unknown options are ignored and are not taken for task files.
    const OptionCase cases[] = {
        {{"/F"}, [](auto &r) { return r.ForceTask; }, "/F is force"},
        {{"-force"}, [](auto &r) { return r.ForceTask; }, "-force"},
        {{"/forcex"}, [](auto &r) { return !r.ForceTask; }, "/forcex ignored"},
        {{"/s"}, [](auto &r) { return r.StartAppKind == 1 && !r.ShowLogTask; }, "/s is sched"},
        {{"/sh"}, [](auto &r) { return r.ShowLogTask; }, "/sh is showlog"},
        {{"/st"}, [](auto &r) { return r.StayRun; }, "/st is stay"},
        {{"/p"}, [](auto &r) { return r.IsPortable && r.IniGiven && r.TaskDirGiven && r.LogDirGiven; }, "/p portable"},
        {{"/pa"}, [](auto &r) { return r.BuParallel && !r.IsPortable; }, "/pa parallel"},
        {{"/re"}, [](auto &r) { return r.RestTask; }, "/re restore"},
        {{"/res"}, [](auto &r) { return r.RestTask; }, "/res restore"},
        {{"/ret"}, [](auto &r) { return !r.DelTemp; }, "/ret retain"},
        {{"/rese"}, [](auto &r) { return r.ResetForm && !r.RestTask; }, "/rese reset"},
        {{"/d:D:\\x"}, [](auto &r) { return r.SDir == "D:\\x" && r.ForceTask; }, "/d: is directory"},
        {{"/de:30"}, [](auto &r) { return r.StartDelay == 30 && !r.ForceTask; }, "/de: is delay"},
        {{"/log:3"}, [](auto &r) { return r.Pm == 3; }, "/log: is logmode"},
        {{"/logd:D:\\logs"}, [](auto &r) { return r.LDir == "D:\\logs" && r.LogDirGiven; }, "/logd: logdir"},
        {{"/s:standby"}, [](auto &r) { return r.SuspendMode == TSuspendMode::Standby && r.StartAppKind == 0; }, "/s: suspend"},
        {{"/sp:fast"}, [](auto &r) { return r.BuThPr == TThreadPriority::Higher; }, "/sp:fast"},
        {{"/speed:slow"}, [](auto &r) { return r.BuThPr == TThreadPriority::Lowest; }, "speed slow"},
        {{"/speed:warp"}, [](auto &r) { return r.BuThPr == TThreadPriority::Normal; }, "unknown speed ignored"},
        {{"/end:h"}, [](auto &r) { return r.LogOffMode == TDownMode::Hybrid; }, "/end:h hybrid"},
        {{"/end:hi"}, [](auto &r) { return r.SuspendMode == TSuspendMode::Hibernate && r.LogOffMode == TDownMode::None; }, "hibernate"},
        {{"/end:lo"}, [](auto &r) { return r.LogOffMode == TDownMode::Shutdown && r.LockDown; }, "lockdown"},
        {{"/end:log"}, [](auto &r) { return r.LogOffMode == TDownMode::LogOff; }, "logoff"},
        {{"/end:shutdown"}, [](auto &r) { return r.LogOffMode == TDownMode::Shutdown && !r.LockDown; }, "shutdown"},
        {{"/end:restart"}, [](auto &r) { return r.LogOffMode == TDownMode::Restart; }, "restart"},
        {{"/end:poweroff"}, [](auto &r) { return r.LogOffMode == TDownMode::PowerOff; }, "poweroff"},
        {{"/end:idleoff"}, [](auto &r) { return r.LogOffMode == TDownMode::IdleOff && r.IdleOffAsked; }, "idleoff"},
        {{"/end:st"}, [](auto &r) { return r.SuspendMode == TSuspendMode::Standby; }, "standby"},
        {{"/end:nothing"}, [](auto &r) { return r.LogOffMode == TDownMode::None && r.SuspendMode == TSuspendMode::None; }, "bad end"},
        {{"/startapp:orvstarter"}, [](auto &r) { return r.StartAppKind == 3; }, "startapp"},
        {{"/startapp:orvw"}, [](auto &r) { return r.StartAppKind == 5; }, "startapp abbreviated"},
        {{"/zipname:Day.zip"}, [](auto &r) { return r.AltZip == "Day.zip"; }, "zipname"},
        {{"/taskdir:D:\\jobs"}, [](auto &r) { return r.DirName == "D:\\jobs" && r.TaskDirGiven; }, "taskdir"},
        {{"/backupdir:sub"}, [](auto &r) { return r.SubDir == "sub"; }, "backupdir"},
        {{"/tempdir:D:\\t"}, [](auto &r) { return r.TDir == "D:\\t" && r.TempDirGiven; }, "tempdir"},
        {{"/status:ontop"}, [](auto &r) { return r.StatusStyle == TStatusStyle::OnTop; }, "status"},
        {{"/status:b"}, [](auto &r) { return r.StatusStyle == TStatusStyle::Behind; }, "status behind"},
        // the progress window on top: "status" decides; else the setting, but never for a child
        {{"/status:ontop"}, [](auto &r) { return r.ProgressStaysOnTop(false); }, "status ontop over the setting"},
        {{"/status:normal"}, [](auto &r) { return !r.ProgressStaysOnTop(true); }, "status normal over the setting"},
        {{"/status:b"}, [](auto &r) { return !r.ProgressStaysOnTop(true); }, "status behind over the setting"},
        {{"/force"}, [](auto &r) { return r.ProgressStaysOnTop(true) && !r.ProgressStaysOnTop(false); }, "setting"},
        {{"/xinst:2"}, [](auto &r) { return !r.ProgressStaysOnTop(true); }, "parallel child not on top"},
        {{"/xinst:1"}, [](auto &r) { return r.ProgressStaysOnTop(true); }, "first instance follows the setting"},
        {{"/xinst:2", "/status:ontop"}, [](auto &r) { return r.ProgressStaysOnTop(false); }, "child asked for on top"},
        {{"/wait:12"}, [](auto &r) { return r.Wt == 12; }, "wait"},
        {{"/wait:x"}, [](auto &r) { return r.Wt == 5; }, "wait no number"},
        {{"/xinst:3"}, [](auto &r) { return r.OrvInstance == 3; }, "xinst"},
        {{"/xinst:x"}, [](auto &r) { return r.OrvInstance == 0; }, "xinst no number"},
        {{"/mode:d"}, [](auto &r) { return r.BuM == 2; }, "mode differential"},
        {{"/mode:incremental"}, [](auto &r) { return r.BuM == 3; }, "mode incremental"},
        {{"/lang:de"}, [](auto &r) { return r.CmdTasks.isEmpty(); }, "lang read elsewhere"},
        {{"/logmode:x"}, [](auto &r) { return r.Pm == 0; }, "logmode no number"},
        {{"/noaction"}, [](auto &r) { return !r.AllowAction; }, "noaction"},
        {{"/erractions:16 x"}, [](auto &r) { return r.NoActionOnError == 16; }, "erractions up to blank"},
        {{"/edit"}, [](auto &r) { return r.DoEdit; }, "edit"},
        {{"/prompt:wait"}, [](auto &r) { return r.InterActiveMode == TInteraction::Prompt; }, "prompt wait"},
        {{"/prompt:q"}, [](auto &r) { return r.InterActiveMode == TInteraction::Quiet; }, "prompt quiet"},
        {{"/prompt:error"}, [](auto &r) { return r.InterActiveMode == TInteraction::ErrorPrompt; }, "prompt error"},
        {{"/prompt:silent"}, [](auto &r) { return r.InterActiveMode == TInteraction::QuietError; }, "prompt silent"},
        {{"/prompt:other"}, [](auto &r) { return r.InterActiveMode == TInteraction::Delay; }, "prompt other"},
        {{"/quiet"}, [](auto &r) { return r.InterActiveMode == TInteraction::Quiet; }, "quiet"},
        {{"/hide"}, [](auto &r) { return r.NoSplash; }, "hide"},
        {{"/nosound"}, [](auto &r) { return !r.SoundOn; }, "nosound"},
        {{"/noupdate"}, [](auto &r) { return !r.UpdateCheck; }, "noupdate"},
        {{"/dark"}, [](auto &r) { return r.UseDarkMode; }, "dark"},
        {{"/noscale"}, [](auto &r) { return r.NoScale; }, "noscale"},
        {{"/disable"}, [](auto &r) { return r.NoAutoMenu; }, "disable"},
        {{"/user:bob"}, [](auto &r) { return r.User == "bob" && r.Pwd.isEmpty(); }, "user only"},
        {{"/user:bob:pw:x"}, [](auto &r) { return r.User == "bob" && r.Pwd == "pw:x"; }, "user and password"},
        {{"/repldrive:E:"}, [](auto &r) { return r.ReplSDrv == "E:"; }, "repldrive"},
        {{"/a"}, [](auto &r) { return r.StartTask; }, "auto"},
        {{"/c", "/v"}, [](auto &r) { return r.VerifyTask && !r.CleanTask; }, "last action stays"},
        {{"/force", "/showlog"}, [](auto &r) { return r.ShowLogTask && !r.ForceTask; }, "force then showlog"},
        {{"/directory:D:\\x", "/auto"}, [](auto &r) { return !r.ForceTask && r.StartTask; }, "directory then auto"},
        {{"/elevate"}, [](auto &r) { return r.CmdTasks.isEmpty(); }, "elevate ignored here"},
        {{"/unknown"}, [](auto &r) { return r.CmdTasks.isEmpty() && !r.ForceTask; }, "unknown ignored"},
        {{"/gap:D7"}, [](auto &r) { return r.tp.Mode == TTimeMode::LastDays && r.tp.Days == 7; }, "gap last days"},
        {{"/ini:D:\\cfg\\"}, [](auto &r) { return r.IniGiven && r.IniOption == "D:\\cfg\\"; }, "ini"},
        {{"/ini:D:\\a.ini", "/portable"}, [](auto &r) { return r.IniOption == "D:\\a.ini" && r.IsPortable; }, "ini before portable"},
    };
    const TCmdLineContext ctx = testContext();
    for (const OptionCase &c : cases) {
        // Each case gets its own run control, so that it starts from the defaults and sees nothing
        // of the options tried before.
        TRunControl rc(program);
        // A refused command line ends the test here, since the check after it would just look at
        // default values.
        ASSERT_TRUE(ProcessCommandLine(rc, c.args, ctx)) << c.what;
        EXPECT_TRUE(c.check(rc)) << c.what;
    }
}

// Task names are collected in one comma-separated string. A name with a blank or a comma is put in
// quotes, as it could not be split off again otherwise; a plain name like b stays bare. Options
// between the names leave no trace in the list.
TEST(CmdLineOptions, TaskFilesAreQuotedInTheList)
{
    TProgramContext program;
    TRunControl rc(program);
    ProcessCommandLine(rc, {"D:\\My Tasks\\a.buj", "/force", "b", "D:\\x,y.buj"}, testContext());
    EXPECT_EQ(rc.CmdTasks, QStringLiteral("\"D:\\My Tasks\\a.buj\",b,\"D:\\x,y.buj\""));
    // Splitting has to give back the names as they were passed, including the comma inside the
    // last one.
    EXPECT_EQ(SplitTaskList(rc.CmdTasks),
              (QStringList{"D:\\My Tasks\\a.buj", "b", "D:\\x,y.buj"}));
    // Inside quotes a doubled quote stands for one quote character. Outside them blanks around a
    // name are dropped, and so is an empty element between two commas.
    EXPECT_EQ(SplitTaskList(QStringLiteral("\"a \"\"b\"\"\", c ,,d")), (QStringList{"a \"b\"", "c", "d"}));
}

// A leading slash can mean an option or a path on the host system. A further slash after the first
// character marks a path, unless a colon comes before it, as in /ini:/tmp/x.ini. With no further
// slash the argument counts as a path if it exists.
TEST(CmdLineOptions, HostPathsAreArgumentsNotOptions)
{
    TProgramContext program;
    orvtest::TempDir dir;
    // A real file is needed here because its path is used again below, where it becomes a task of
    // the run control.
    const QString existing = dir.write("job.buj", "x");
    struct Case
    {
        QString arg;
        bool hostPath;
    } cases[] = {
        {"/force", false},
        {"-quiet", false},
        {"/ini:/tmp/x.ini", false},     // the "/" comes after the ":"
        {"/d:C:/x", false},
        {"/tmp/none/a.buj", true},      // "/" after the first character
        {"./a.buj", true},
        {"-dir/a.buj", true},
        {existing, true},
        {"/nonexistingfile", false},    // no "/" after the first character, no such path
        {"/", true},                    // the root folder exists
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsHostPathArg(c.arg), c.hostPath) << qPrintable(c.arg);

    // A host path becomes a task file in Windows form; a host path value of an option too.
    TRunControl rc(program);
    // Covers both places where a host path can stand: as an argument of its own and as the value
    // of a folder option.
    ProcessCommandLine(rc, {existing, "/logdir:" + dir.path()}, testContext());
    // The temporary folder differs from run to run, so the checks look at the form of the path: no
    // leading slash, the file name at the end, backslashes between the parts and a colon for the
    // drive.
    EXPECT_FALSE(rc.CmdTasks.startsWith(QLatin1Char('/')));
    EXPECT_TRUE(rc.CmdTasks.endsWith(QStringLiteral("job.buj"))) << qPrintable(rc.CmdTasks);
    EXPECT_TRUE(rc.CmdTasks.contains(QLatin1Char('\\'))) << qPrintable(rc.CmdTasks);
    EXPECT_TRUE(rc.LDir.contains(QLatin1Char(':'))) << qPrintable(rc.LDir);
}

// A name between percent signs is replaced by the value of that environment variable. An unknown
// name stays in the text with its percent signs and does not turn into an empty string.
TEST(CmdLineOptions, EnvironmentReferencesInFolderValues)
{
    TProgramContext program;
    // The variable belongs to the whole test process. It is removed again at the end, and the
    // checks between are EXPECT, which carry on after a failure, so the removal is reached.
    qputenv("ORV_TEST_FOLDER", "D:\\env");
    TRunControl rc(program);
    ProcessCommandLine(rc, {"/taskdir:%ORV_TEST_FOLDER%\\jobs", "/tempdir:%ORV_NO_SUCH_VAR%\\t"}, testContext());
    EXPECT_EQ(rc.DirName, QStringLiteral("D:\\env\\jobs"));
    EXPECT_EQ(rc.TDir, QStringLiteral("%ORV_NO_SUCH_VAR%\\t"));
    qunsetenv("ORV_TEST_FOLDER");
}

TEST(OptionFiles, CommentsNestingAndMissingFiles)
{
    TProgramContext program;
    orvtest::TempDir dir;
    dir.write("inner.txt", "/nosound\n");
    // The lines cover a full comment line, a comment after an option, an empty line, blanks at
    // both ends, a path with a blank inside, two options joined by | and a nested option file.
    dir.write("opts.txt", "; a comment line\n"
                          "/force ; run at once\n"
                          "\n"
                          "   /prompt:quiet   \n"
                          "D:\\My Tasks\\a.buj\n"
                          "/hide|/dark\n"
                          "@" + dir.file("inner.txt").toUtf8() + "\n");
    TCmdLineContext ctx = testContext();
    QStringList shown;
    // Messages are collected in place of being shown. The list is kept for the whole test, so its
    // size counts the messages of all the calls made so far.
    ctx.ShowError = [&](const QString &t) { shown << t; };

    // The content comes back as one string joined by |, in file order. The nested file's option
    // appears where its @ line stood, and comments and outer blanks are gone.
    EXPECT_EQ(ReadOptionFile(dir.file("opts.txt"), ctx),
              QStringLiteral("/force|/prompt:quiet|D:\\My Tasks\\a.buj|/hide|/dark|/nosound"));

    TRunControl rc(program);
    // Here the same file is applied. The options from it take effect, and its task file comes
    // before b.buj, which keeps the order of the command line.
    ASSERT_TRUE(ProcessCommandLine(rc, {"@" + dir.file("opts.txt"), "b.buj"}, ctx));
    EXPECT_TRUE(rc.ForceTask);
    EXPECT_EQ(rc.InterActiveMode, TInteraction::Quiet);
    EXPECT_TRUE(rc.NoSplash);
    EXPECT_TRUE(rc.UseDarkMode);
    EXPECT_FALSE(rc.SoundOn);
    EXPECT_EQ(rc.CmdTasks, QStringLiteral("\"D:\\My Tasks\\a.buj\",b.buj"));
    EXPECT_TRUE(shown.isEmpty());

    // A relative name not found as given is looked for in the program folder.
    ctx.ProgramFolder = dir.path() + QLatin1Char('/');
    TRunControl rel(program);
    ASSERT_TRUE(ProcessCommandLine(rel, {"@inner.txt"}, ctx));
    // Sound is on by default, as the /nosound row of the option table relies on, so finding it off
    // shows that the file was found and read.
    EXPECT_FALSE(rel.SoundOn);

    // A missing file: one message, and nothing of the command line is applied.
    TRunControl missing(program);
    // /force stands before the missing file and still must not take effect. That works if the
    // option files are read before the first option is applied.
    EXPECT_FALSE(ProcessCommandLine(missing, {"/force", "@" + dir.file("nothere.txt"), "/quiet"}, ctx));
    // Ends the test if there is no message, because the next lines read the first element. The
    // count of one also shows that the relative name above was found without a complaint.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Orvane\r\nFile\r\n\""))) << qPrintable(shown[0]);
    EXPECT_TRUE(shown[0].endsWith(QStringLiteral("nothere.txt\"\r\nnot found!"))) << qPrintable(shown[0]);
    EXPECT_FALSE(missing.ForceTask);
    EXPECT_EQ(missing.InterActiveMode, TInteraction::None);

    // A file that names itself ends instead of recursing for ever.
    dir.write("self.txt", "/stay\n@" + dir.file("self.txt").toUtf8() + "\n");
    // The option before the self-reference still has to arrive, and the call reports success.
    TRunControl self(program);
    EXPECT_TRUE(ProcessCommandLine(self, {"@" + dir.file("self.txt")}, ctx));
    EXPECT_TRUE(self.StayRun);
}

// A delay is in seconds; M or m multiplies it by 60, and R makes it a random value up to the
// number given. So 5M is 300 and 2MR is at most 120. R without a number counts as 1, and text
// without a number or R gives 0.
TEST(CmdLineValues, Delays)
{
    // These two take the place of the random source and return the ends of its range, which is 1
    // to n. 10R therefore gives 10 with the first and 1 with the second.
    const auto largest = [](int n) { return n; };
    const auto smallest = [](int) { return 1; };
    EXPECT_EQ(ReadDelayValue("30", largest), 30);
    EXPECT_EQ(ReadDelayValue("5M", largest), 300);
    EXPECT_EQ(ReadDelayValue("3m", largest), 180);
    EXPECT_EQ(ReadDelayValue("10R", largest), 10);
    EXPECT_EQ(ReadDelayValue("10R", smallest), 1);
    EXPECT_EQ(ReadDelayValue("2MR", largest), 120);
    EXPECT_EQ(ReadDelayValue("r", largest), 1);
    EXPECT_EQ(ReadDelayValue("", largest), 0);
    EXPECT_EQ(ReadDelayValue("x", largest), 0);
    EXPECT_EQ(ReadDelayValue("7xM", largest), 420); // the next two characters are examined
    // M is the third character after the number and is no longer seen, so 7 stays 7 seconds. In
    // the line before it is the second one and gives 7 * 60 = 420.
    EXPECT_EQ(ReadDelayValue("7xyM", largest), 7);
}

TEST(CmdLineValues, DatesAndTimePeriods)
{
    TProgramContext program;
    // ReadDateValue works on the caller's string: it takes the eight digits off the front and
    // leaves the rest for further reading. 2024 is a leap year, so the 29th of February is
    // accepted; in 2023 it is not.
    QString s = QStringLiteral("20240229rest");
    TDateTime d = 0;
    EXPECT_TRUE(ReadDateValue(s, d));
    EXPECT_EQ(d, EncodeDate(2024, 2, 29));
    EXPECT_EQ(s, QStringLiteral("rest"));
    s = QStringLiteral("20230229x");
    EXPECT_FALSE(ReadDateValue(s, d));
    EXPECT_EQ(s, QStringLiteral("x")); // removed also when invalid
    // Four digits are too short for a date of the form year, month, day.
    s = QStringLiteral("2024");
    EXPECT_FALSE(ReadDateValue(s, d));

    const TDateTime today = EncodeDate(2024, 5, 15);
    // Each case lists the whole result, including fields the text does not mention. Those keep
    // their defaults: Modify, yesterday to today, and one day. The letters are accepted in either
    // case, as b and o30 show.
    struct Case
    {
        const char *text;
        TTimeMode mode;
        TTimeRef ref;
        // A + sets just the first date and a - just the second, while a single date without a sign
        // fills both. Parts read before an error remain: 20240101-202401 keeps its first date, and
        // the second stays at today.
        TDateTime dat1, dat2;
        int days;
    } cases[] = {
        {"", TTimeMode::Off, TTimeRef::Modify, today - 1, today, 1},
        {"C20240101-20240131", TTimeMode::Span, TTimeRef::Create, EncodeDate(2024, 1, 1), EncodeDate(2024, 1, 31), 1},
        {"b20240101", TTimeMode::Span, TTimeRef::Both, EncodeDate(2024, 1, 1), EncodeDate(2024, 1, 1), 1},
        {"20240101-202401", TTimeMode::Error, TTimeRef::Modify, EncodeDate(2024, 1, 1), today, 1},
        {"20241301", TTimeMode::Error, TTimeRef::Modify, today - 1, today, 1},
        {"C", TTimeMode::Error, TTimeRef::Create, today - 1, today, 1},
        {"D7", TTimeMode::LastDays, TTimeRef::Modify, today - 1, today, 7},
        {"o30", TTimeMode::PrevDays, TTimeRef::Modify, today - 1, today, 30},
        {"Dx", TTimeMode::Error, TTimeRef::Modify, today - 1, today, 1},
        {"U", TTimeMode::Update, TTimeRef::Modify, today - 1, today, 1},
        {"+20240301", TTimeMode::Newer, TTimeRef::Modify, EncodeDate(2024, 3, 1), today, 1},
        {"-20240301", TTimeMode::Older, TTimeRef::Modify, today - 1, EncodeDate(2024, 3, 1), 1},
        {"T20240510", TTimeMode::Today, TTimeRef::Modify, EncodeDate(2024, 5, 10), today, 1},
        {"+2024", TTimeMode::Error, TTimeRef::Modify, today - 1, today, 1},
        {"?", TTimeMode::Prompt, TTimeRef::Modify, today - 1, today, 1},
    };
    for (const Case &c : cases) {
        const TTimePeriod p = ReadTimePeriod(QString::fromUtf8(c.text), today);
        EXPECT_EQ(p.Mode, c.mode) << c.text;
        EXPECT_EQ(p.TmRef, c.ref) << c.text;
        EXPECT_EQ(p.Dat1, c.dat1) << c.text;
        EXPECT_EQ(p.Dat2, c.dat2) << c.text;
        EXPECT_EQ(p.Days, c.days) << c.text;
        // A quarter of a day, which is 06:00. It is the same in each case, so none of these texts
        // changes it.
        EXPECT_EQ(p.DayTime, 0.25) << c.text;
    }
    // The option passes the context's date.
    TRunControl rc(program);
    ProcessCommandLine(rc, {"/timeslot:C20240101-20240131"}, testContext());
    EXPECT_EQ(rc.tp.Mode, TTimeMode::Span);
    EXPECT_EQ(rc.tp.TmRef, TTimeRef::Create);
}

// Classifies the arguments without a run control. The flags are bits and add up: /clean with /auto
// gives ifBatch and ifAuto together. /ini counts only with a value, and a plain task file sets no
// flag.
TEST(CmdLineFlags, ClassificationAndFirstParameter)
{
    struct Case
    {
        QStringList args;
        quint8 flags;
        // The arguments joined again, each with a blank in front, hence the leading blank. The
        // request for elevation is left out, also in its short form /el, while the other arguments
        // keep their order.
        const char *argText;
    } cases[] = {
        {{"/force", "a.buj"}, ifBatch, " /force a.buj"},
        {{"/showlog"}, ifBatch, " /showlog"},
        {{"/auto"}, ifAuto, " /auto"},
        {{"/e"}, ifEdit, " /e"},
        {{"/ini:x"}, ifIni, " /ini:x"},
        {{"/ini"}, 0, " /ini"},
        {{"/portable"}, ifIni, " /portable"},
        {{"/end:shutdown"}, ifEnd, " /end:shutdown"},
        {{"/directory:D:\\x"}, ifBatch, " /directory:D:\\x"},
        {{"/elevate", "/quiet"}, ifElevate, " /quiet"},
        {{"/el", "/clean", "/auto"}, ifElevate | ifBatch | ifAuto, " /clean /auto"},
        {{"plain.buj"}, 0, " plain.buj"},
    };
    const TCmdLineContext ctx = testContext();
    for (const Case &c : cases) {
        QString text;
        // The text is an output of this call, so it has to be compared after it.
        EXPECT_EQ(GetCommandLineFlags(c.args, ctx, text), c.flags) << c.argText;
        EXPECT_EQ(text, QString::fromUtf8(c.argText));
    }
    // Skips options, option files and empty arguments and returns the first one left, without
    // adding quotes. If there is none, the result is an empty string.
    EXPECT_EQ(GetFirstParameter({"/force", "@opts", "", "D:\\a.buj", "b.buj"}), QStringLiteral("D:\\a.buj"));
    EXPECT_EQ(GetFirstParameter({"/force"}), QString());
}

} // namespace
