// The real orvane backs a folder up into one split zip archive from a task file; zip joins the
// parts and unzip accepts the result, also after a second run has replaced the archive. Restore
// and verify of a split set that lost a part name that part.
#include "support/ProgramRun.h"
#include "foundation/PasswordCipher.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"

#include "tasks/ToolTasks.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <gtest/gtest.h>
#include "OrvTestPaths.h"

namespace {

class OrvaneZip : public ::testing::Test
{
protected:
    orvtest::TempDrives drives{{QStringLiteral("C")}};
    orvtest::TempDir dir;

    // A run of zip, unzip or the backup program; its output (both channels) in output.
    int run(orvtest::ProgramRun &program)
    {
        const orvtest::ProgramResult r = program.workDir(dir.path()).mergeOutput().run();
        output = r.out;
        return r.exitCode;
    }
    int run(const QString &program, const QStringList &args)
    {
        orvtest::ProgramRun tool(program);
        return run(tool.args(args));
    }

    int orvane(const QString &task, const QString &action = QStringLiteral("force"))
    {
        const QString ini = dir.file(QStringLiteral("cfg/orvane.ini"));
        orvtest::ProgramRun program;
        return run(program.args(QStringList{u'/' + action} + orvtest::headlessOptions(ini) + QStringList{task})
                       .drives(drives));
    }

    // The sample task with its method changed to one zip archive in parts of 64 KiB (or of the
    // size given), its log in C:\Logs\zip.log.
    QString zipTask(const QString &size = QStringLiteral("65536"))
    {
        QFile sample(QStringLiteral(ORV_SOURCE_DIR "/examples/backup-folder.buj"));
        EXPECT_TRUE(sample.open(QIODevice::ReadOnly));
        const QByteArray raw = sample.readAll();
        QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(raw.constData() + 2), (raw.size() - 2) / 2);
        text.replace(QStringLiteral("DestMode=1"),
                     QStringLiteral("DestMode=4\r\nZipName=Nightly\r\nZipSize=") + size);
        text.replace(QStringLiteral("LogName=orvane-example.log"), QStringLiteral("LogName=C:\\Logs\\zip.log"));
        QByteArray out("\xFF\xFE", 2);
        out.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        drives.write(QStringLiteral("C:\\Tasks\\zip.buj"), out);
        return QStringLiteral("C:\\Tasks\\zip.buj");
    }

    QByteArray output;
};

} // namespace

TEST_F(OrvaneZip, SplitArchiveOfAFolderIsReadByZipAndUnzip)
{
    // two parts: zip joins parts only while no entry spans more than two of them
    for (const quint32 seed : {1u, 2u}) {
        QRandomGenerator g(seed);
        QByteArray noise(40000, Qt::Uninitialized);
        for (char &c : noise)
            c = char(g.bounded(256));
        drives.write(QStringLiteral("C:\\tmp\\orvane-example\\data\\noise%1.bin").arg(seed), noise);
    }
    const QString task = zipTask();
    const QString archive = drives.host(QStringLiteral("C:\\tmp\\orvane-example\\backup\\Nightly.zip"));
    for (int pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE(pass);
        drives.write(QStringLiteral("C:\\tmp\\orvane-example\\data\\docs\\note.txt"), "note " + QByteArray::number(pass));
        ASSERT_EQ(orvane(task), 0);
        ASSERT_TRUE(QFile::exists(archive));
        EXPECT_TRUE(QFile::exists(drives.host(QStringLiteral("C:\\tmp\\orvane-example\\backup\\Nightly.z01"))));
        QDirIterator it(drives.host(QStringLiteral("C:\\tmp\\orvane-example\\backup")), QDir::Files);
        while (it.hasNext())
            EXPECT_FALSE(it.next().contains(QStringLiteral(".tmp")));
        const QString joined = dir.file(QStringLiteral("joined%1.zip").arg(pass));
        ASSERT_EQ(run(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-s"), QStringLiteral("0"), archive,
                                             QStringLiteral("--out"), joined}),
                  0)
            << output.toStdString();
        EXPECT_EQ(run(QStringLiteral("unzip"), {QStringLiteral("-t"), joined}), 0) << output.toStdString();
        // entry paths are written with "/", as the zip format has it: the tools make folders
        ASSERT_EQ(run(QStringLiteral("unzip"), {QStringLiteral("-p"), joined, QStringLiteral("tmp/orvane-example/data/docs/note.txt")}), 0);
        EXPECT_EQ(output, "note " + QByteArray::number(pass));
        const QString py = dir.file(QStringLiteral("py%1").arg(pass));
        ASSERT_EQ(run(QStringLiteral("/usr/bin/python3"),
                      {QStringLiteral("-c"), QStringLiteral("import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])"),
                       joined, py}),
                  0)
            << output.toStdString();
        EXPECT_EQ(orvtest::readFile(py + QStringLiteral("/tmp/orvane-example/data/docs/note.txt")),
                  "note " + QByteArray::number(pass));
    }
}

// A part size the task window refuses (below 64 KiB) is read from a task file as the window
// takes it: one archive without parts, and the log says why.
TEST_F(OrvaneZip, PartSizeBelowTheLeastMakesOneArchive)
{
    QRandomGenerator g(7);
    QByteArray noise(200000, Qt::Uninitialized);
    for (char &c : noise)
        c = char(g.bounded(256));
    drives.write(QStringLiteral("C:\\tmp\\orvane-example\\data\\noise.bin"), noise);
    const QString folder = drives.host(QStringLiteral("C:\\tmp\\orvane-example\\backup"));
    for (const char *size : {"1", "65535", "-5"}) {
        SCOPED_TRACE(size);
        QDir(folder).removeRecursively();
        QFile::remove(drives.host(QStringLiteral("C:\\Logs\\zip.log")));
        ASSERT_EQ(orvane(zipTask(QLatin1String(size))), 0) << output.toStdString();
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("Nightly.zip")});
        const QString log = QString::fromUtf8(drives.read(QStringLiteral("C:\\Logs\\zip.log")));
        EXPECT_TRUE(log.contains(QStringLiteral("  *** Invalid size value! (%1)").arg(QLatin1String(size)))) << qPrintable(log);
        EXPECT_EQ(run(QStringLiteral("unzip"), {QStringLiteral("-t"), folder + QStringLiteral("/Nightly.zip")}), 0)
            << output.toStdString();
    }
}

// Names beyond ASCII are written as UTF-8 with their flag: 7z and unzip of this system extract
// them as they are (no code page of their own guessed), Python's zipfile too.
TEST_F(OrvaneZip, NonAsciiNamesAreReadByTheTools)
{
    const QStringList names = {QStringLiteral("plain.txt"), QStringLiteral("gr\u00fc\u00dfe.txt"),
                               QStringLiteral("\u00c4rger/caf\u00e9 \u00a7 1.txt"), QStringLiteral("\u65e5\u672c.txt")};
    for (const QString &n : names)
        drives.write(QStringLiteral("C:\\tmp\\orvane-example\\data\\") + QString(n).replace(u'/', u'\\'), n.toUtf8());
    ASSERT_EQ(orvane(zipTask(QStringLiteral("0"))), 0) << output.toStdString();
    const QString archive = drives.host(QStringLiteral("C:\\tmp\\orvane-example\\backup\\Nightly.zip"));
    struct Tool
    {
        QString program;
        QStringList args; // the folder to extract into follows
    } tools[] = {
        {QStringLiteral("7z"), {QStringLiteral("x"), QStringLiteral("-y"), archive}},
        {QStringLiteral("unzip"), {QStringLiteral("-q"), archive, QStringLiteral("-d")}},
        {QStringLiteral("/usr/bin/python3"),
         {QStringLiteral("-c"), QStringLiteral("import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])"),
          archive}},
    };
    for (const Tool &t : tools) {
        SCOPED_TRACE(t.program.toStdString());
        const QString into = dir.file(QFileInfo(t.program).fileName() + QStringLiteral("-out"));
        const QString last = t.program == QStringLiteral("7z") ? QStringLiteral("-o") + into : into;
        ASSERT_EQ(run(t.program, t.args + QStringList{last}), 0) << output.toStdString();
        for (const QString &n : names)
            EXPECT_EQ(orvtest::readFile(into + QStringLiteral("/tmp/orvane-example/data/") + n), n.toUtf8())
                << n.toStdString();
    }
}

// A split set that lost one of its parts: restore and verify end with an error that names the
// missing part, and nothing that needed it is written.
TEST_F(OrvaneZip, RestoreAndVerifyNameTheMissingPartOfASplitSet)
{
    QMap<QString, QByteArray> files;
    for (const quint32 seed : {1u, 2u, 3u, 4u}) {
        QRandomGenerator g(seed);
        QByteArray noise(40000, Qt::Uninitialized);
        for (char &c : noise)
            c = char(g.bounded(256));
        files.insert(QStringLiteral("noise%1.bin").arg(seed), noise);
    }
    files.insert(QStringLiteral("note.txt"), "a note");
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        drives.write(QStringLiteral("C:\\tmp\\orvane-example\\data\\") + it.key(), it.value());
    ASSERT_EQ(orvane(zipTask()), 0) << output.toStdString();
    const QString backup = QStringLiteral("C:\\tmp\\orvane-example\\backup\\");
    ASSERT_TRUE(QFile::exists(drives.host(backup + QStringLiteral("Nightly.z02"))));
    ASSERT_TRUE(QFile::remove(drives.host(backup + QStringLiteral("Nightly.z02"))));

    TRestoreSettings r;
    InitRestoreSettings(r);
    r.Source = backup + QStringLiteral("Nightly.zip");
    r.RestoreMode = 2;
    r.DestDir = QStringLiteral("C:\\Out");
    r.Overwrite = 0;
    r.LogName = QStringLiteral("C:\\Logs\\r.log");
    r.LogMode = 3;
    ASSERT_TRUE(SaveRestoreTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\r.rsj"), r));
    EXPECT_EQ(orvane(QStringLiteral("C:\\Tasks\\r.rsj"), QStringLiteral("restore")), 4) << output.toStdString();
    const QString rlog = QString::fromUtf8(drives.read(QStringLiteral("C:\\Logs\\r.log")));
    EXPECT_TRUE(rlog.contains(backup + QStringLiteral("Nightly.z02"))) << rlog.toStdString();
    int restored = 0;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const QString out = drives.host(QStringLiteral("C:\\Out\\tmp\\orvane-example\\data\\") + it.key());
        if (!QFile::exists(out))
            continue;
        ++restored;
        EXPECT_EQ(orvtest::readFile(out), it.value()) << it.key().toStdString();
    }
    EXPECT_LT(restored, files.size());

    TVerifySettings v;
    InitVerifySettings(v);
    v.Source = r.Source;
    v.VerifyMode = 2;
    v.Origin = false;
    v.DestDir = QStringLiteral("C:\\");
    v.LogName = QStringLiteral("C:\\Logs\\v.log");
    v.LogMode = 3;
    ASSERT_TRUE(SaveVerifyTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\v.vfj"), v));
    EXPECT_EQ(orvane(QStringLiteral("C:\\Tasks\\v.vfj"), QStringLiteral("verify")), 4) << output.toStdString();
    const QString vlog = QString::fromUtf8(drives.read(QStringLiteral("C:\\Logs\\v.log")));
    EXPECT_TRUE(vlog.contains(backup + QStringLiteral("Nightly.z02"))) << vlog.toStdString();
}
