// The real orvane program started headless: it reads its options (also from an option file),
// ends by itself, and its exit code is the program's result code.
#include "support/ProgramRun.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

orvtest::ProgramResult runOrvane(const QStringList &args, const QString &workDir)
{
    return orvtest::ProgramRun().args(args).workDir(workDir).run();
}

// A copy of the program in the folder "prog" of dir (no drive of a test's table maps it); empty
// when it cannot be made.
QString copyProgram(const orvtest::TempDir &dir)
{
    const QString program = dir.file("prog/orvane");
    QDir().mkpath(dir.file("prog"));
    if (!QFile::copy(orvtest::builtProgram("orvane"), program))
        return {};
    QFile::setPermissions(program, QFile::permissions(orvtest::builtProgram("orvane")));
    return program;
}

TEST(OrvaneStart, QuietStartWithAConfigurationEndsWithZero)
{
    orvtest::TempDir dir;
    const QString ini = dir.file("cfg/orvane.ini");
    const auto r = runOrvane({"/ini:" + ini, "/hide", "/prompt:quiet"}, dir.path());
    ASSERT_TRUE(r.finished);
    EXPECT_FALSE(r.crashed);
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.errText());
    // The folder of the configuration named on the command line was made for it.
    EXPECT_TRUE(QFileInfo(dir.file("cfg")).isDir());
}

TEST(OrvaneStart, OptionFileOnTheCommandLineIsRead)
{
    orvtest::TempDir dir;
    const QString opts = dir.write("start.opt", "; options of a test start\n/hide\n/ini:" + dir.file("fromfile/orvane.ini").toUtf8()
                                                  + " ; the configuration\n/prompt:quiet\n");
    const auto r = runOrvane({"@" + opts}, dir.path());
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.errText());
    EXPECT_TRUE(QFileInfo(dir.file("fromfile")).isDir());
}

TEST(OrvaneStart, MissingOptionFileIsReportedAndTheStartFails)
{
    orvtest::TempDir dir;
    const auto r = runOrvane({"/hide", "/ini:" + dir.file("ignored/orvane.ini"), "@" + dir.file("nothere.opt")},
                                  dir.path());
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.errText().contains(QStringLiteral("not found!"))) << qPrintable(r.errText());
    EXPECT_TRUE(r.errText().contains(QStringLiteral("nothere.opt"))) << qPrintable(r.errText());
    EXPECT_FALSE(QFileInfo(dir.file("ignored")).exists()); // the "ini" option was not applied
}

// A copy of the program in a folder that no drive of the table maps: it finds an option file of
// its own folder all the same.
TEST(OrvaneStart, OptionFileInAProgramFolderOutsideTheDriveTable)
{
    orvtest::TempDir dir;
    orvtest::TempDrives drives;
    const QString program = copyProgram(dir);
    ASSERT_FALSE(program.isEmpty());
    dir.write("prog/start.opt", "/hide\n/prompt:quiet\n/ini:C:\\cfg\\orvane.ini\n");
    const auto r = orvtest::ProgramRun(program).args({"@start.opt"}).drives(drives).workDir(drives.root(u'C')).run();
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.errText());
    EXPECT_FALSE(r.errText().contains(QStringLiteral("not found!"))) << qPrintable(r.errText());
    EXPECT_TRUE(QFileInfo(drives.host("C:\\cfg")).isDir());
}

// A portable start ("/p") of a copy of the program in a folder that no drive maps: its backup
// runs, its log goes to the settings folder as for a start without "/p" (never to the root of
// the drive the start was made from), and the start says where the log went.
TEST(OrvaneStart, PortableStartFromAFolderOutsideTheDriveTableLogsToTheSettingsFolder)
{
    orvtest::TempDir dir;
    orvtest::TempDrives drives;
    const QString program = copyProgram(dir);
    ASSERT_FALSE(program.isEmpty());
    QFile sample(orvtest::sourceDir() + QStringLiteral("/examples/backup-folder.buj"));
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    drives.write(QStringLiteral("C:\\Tasks\\a.buj"), sample.readAll());
    drives.write(QStringLiteral("C:\\tmp\\orvane-example\\data\\f.txt"), "data");
    QDir().mkpath(drives.host(QStringLiteral("C:\\work")));
    const auto r = orvtest::ProgramRun(program)
                       .args({"/p", "/hide", "/prompt:quiet", "/force", "C:\\Tasks\\a.buj"})
                       .drives(drives)
                       .homeBelow(drives.root(u'C'))
                       .unsetEnv(QStringLiteral("XDG_CONFIG_HOME"))
                       .unsetEnv(QStringLiteral("XDG_DATA_HOME"))
                       .unsetEnv(QStringLiteral("XDG_CACHE_HOME"))
                       .workDir(drives.host(QStringLiteral("C:\\work")))
                       .run();
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.errText());
    const QString settings = QStringLiteral("C:\\home\\.config\\orvane6\\");
    EXPECT_TRUE(drives.read(settings + QStringLiteral("orvane-example.log")).contains("f.txt")) << qPrintable(r.errText());
    EXPECT_FALSE(QFileInfo::exists(drives.host(QStringLiteral("C:\\logs"))));
    EXPECT_TRUE(r.errText().contains(dir.file("prog"))) << qPrintable(r.errText());
    EXPECT_TRUE(r.errText().contains(settings)) << qPrintable(r.errText());
}

// An "ini" value that names no file (empty) or names a folder: the configuration is the file of
// the default name there, and the program runs instead of failing on a folder.
TEST(OrvaneStart, ConfigurationNamedByNothingOrByAFolderTakesTheDefaultFile)
{
    orvtest::TempDrives drives;
    QDir().mkpath(drives.host("C:\\cfg\\my.ini"));
    for (const QString ini : {QStringLiteral("/ini:"), QStringLiteral("/ini:C:\\cfg\\my.ini")}) {
        SCOPED_TRACE(ini.toStdString());
        const auto r = orvtest::ProgramRun()
                           .args({"/hide", "/prompt:quiet", ini})
                           .drives(drives)
                           .homeBelow(drives.root(u'C'))
                           .workDir(drives.root(u'C'))
                           .run();
        ASSERT_TRUE(r.finished);
        EXPECT_FALSE(r.crashed) << qPrintable(r.errText());
        EXPECT_EQ(r.exitCode, 0) << qPrintable(r.errText());
        EXPECT_FALSE(r.errText().contains(QStringLiteral("is a directory"))) << qPrintable(r.errText());
    }
}

// The bytes of a text in UTF-16 (little or big endian), with or without its byte-order mark.
QByteArray utf16(const QString &text, bool bigEndian, bool mark)
{
    QByteArray out;
    if (mark)
        out += bigEndian ? QByteArray("\xFE\xFF", 2) : QByteArray("\xFF\xFE", 2);
    for (const QChar c : text) {
        const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
        out.append(bigEndian ? hi : lo);
        out.append(bigEndian ? lo : hi);
    }
    return out;
}

// Option files as editors save them: UTF-16 in either byte order and UTF-8, each with its
// byte-order mark, are read; UTF-16 without the mark cannot be read and is refused with a
// message, nothing of it applied.
TEST(OrvaneStart, OptionFilesInUnicodeEncodings)
{
    struct Row
    {
        const char *name;
        bool bigEndian, utf16Text, mark, readable;
    };
    const Row rows[] = {
        {"utf16le", false, true, true, true},
        {"utf16be", true, true, true, true},
        {"utf8bom", false, false, true, true},
        {"utf16-no-mark", false, true, false, false},
    };
    orvtest::TempDir dir;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString cfg = dir.file(QLatin1String(row.name) + QStringLiteral("/orvane.ini"));
        const QString text = QStringLiteral("; options\r\n/hide\r\n/ini:") + cfg + QStringLiteral("\r\n/prompt:quiet\r\n");
        const QByteArray bytes = row.utf16Text ? utf16(text, row.bigEndian, row.mark) : "\xEF\xBB\xBF" + text.toUtf8();
        const QString opts = dir.write(QLatin1String(row.name) + QStringLiteral(".opt"), bytes);
        const auto r = runOrvane({"@" + opts}, dir.path());
        ASSERT_TRUE(r.finished);
        if (row.readable) {
            EXPECT_EQ(r.exitCode, 0) << qPrintable(r.errText());
            EXPECT_TRUE(QFileInfo(dir.file(QLatin1String(row.name))).isDir()) << qPrintable(r.errText());
        } else {
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_TRUE(r.errText().contains(QStringLiteral("cannot be read"))) << qPrintable(r.errText());
            EXPECT_TRUE(r.errText().contains(opts)) << qPrintable(r.errText());
            EXPECT_FALSE(QFileInfo(dir.file(QLatin1String(row.name))).exists());
        }
    }
}

// Counts in the settings file far beyond what it holds: the start reads what is there and ends
// at once instead of growing without end.
TEST(OrvaneStart, HugeCountsInTheSettingsFileDoNotHoldUpTheStart)
{
    orvtest::TempDir dir;
    const QString ini = dir.write("orvane.ini", "[Config]\r\nStartup=0\r\nTaskCount=2147483647\r\n\r\n"
                                                "[MyBackup]\r\nCount=2147483647\r\n\r\n"
                                                "[Utilities]\r\nCount=2147483647\r\n\r\n");
    for (const QString action : {QStringLiteral("/prompt:quiet"), QStringLiteral("/auto")}) {
        SCOPED_TRACE(action.toStdString());
        const auto r = orvtest::ProgramRun().args({"/ini:" + ini, "/hide", "/prompt:quiet", action}).workDir(dir.path()).timeout(60000).run();
        ASSERT_TRUE(r.finished) << "the start did not end";
        EXPECT_EQ(r.exitCode, 0) << qPrintable(r.errText());
    }
}

// A settings file cut short: the start says so (standard error without a window, and the log)
// and keeps the damaged file aside, unchanged, before anything could be saved over it.
TEST(OrvaneStart, DamagedSettingsFileIsReportedAndKeptAside)
{
    orvtest::TempDir dir;
    QString text = QStringLiteral("[Unicode]\r\nEncoding=UTF-16LE\r\n\r\n[Config]\r\nStartup=0\r\nTaskCount=16\r\n\r\n");
    for (int i = 0; i < 16; ++i)
        text += QStringLiteral("[AutoTask%1]\r\nName=\r\nMode=0\r\n\r\n").arg(i);
    const QByteArray whole = utf16(text, false, true);
    const QByteArray cut = whole.left(whole.size() * 3 / 4 | 1);
    const QString ini = dir.write("cfg/orvane.ini", cut);
    const auto r = runOrvane({"/ini:" + ini, "/hide", "/prompt:quiet", "/auto"}, dir.path());
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.errText());
    EXPECT_TRUE(r.errText().contains(QStringLiteral("incomplete or damaged"))) << qPrintable(r.errText());
    EXPECT_TRUE(r.errText().contains(QStringLiteral("orvane.ini.damaged"))) << qPrintable(r.errText());
    EXPECT_EQ(orvtest::readFile(dir.file("cfg/orvane.ini.damaged")), cut);
    const QByteArray log = orvtest::readFile(dir.file("cfg/orvane.log"));
    EXPECT_TRUE(log.contains("incomplete or damaged")) << log.constData();
}

} // namespace
