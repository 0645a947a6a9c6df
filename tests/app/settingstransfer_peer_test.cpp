// Export and import of the settings archive: an export that Info-ZIP's unzip accepts with the
// configuration first and the task files below "Tasks", a round trip into an empty task folder and
// one that replaces the preferences and follows their task folder; and archives made by Python's
// zipfile with hostile or foreign entries, a cut archive and a damaged entry, each refused with
// nothing on the drive changed.
#include "app/SettingsTransfer.h"
#include "foundation/ProgramSettings.h"
#include "support/ProgramRun.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "foundation/ProgramContext.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>

#include <gtest/gtest.h>

#include "PrefsTestSupport.h"

namespace {

const QStringList TaskNames = {QStringLiteral("alpha.buj"), QStringLiteral("beta.rsj"), QStringLiteral("gamma.vfj"),
                               QStringLiteral("delta.cuj"), QStringLiteral("eps.dbj")};

class SettingsTransfer : public ::testing::Test
{
protected:
    SettingsTransfer()
    {
        savedTemp = ProgramContext().ProgTempDir;
        ProgramContext().ProgTempDir = QStringLiteral("C:\\tmp\\");
        QDir().mkpath(drives.host(QStringLiteral("C:\\tmp")));
        QDir().mkpath(drives.host(QStringLiteral("C:\\out")));
        QDir().mkpath(drives.host(QStringLiteral("C:\\in")));
        drives.write(iniName, "[Config]\r\nJobDir=C:\\newtasks\\\r\n");
        for (const QString &t : TaskNames)
            drives.write(QStringLiteral("C:\\tasks\\") + t, "task " + t.toUtf8());
        drives.write(QStringLiteral("C:\\tasks\\notes.txt"), "not a task");
        drives.write(QStringLiteral("C:\\tasks\\sub\\deep.buj"), "below the task folder");
    }
    ~SettingsTransfer() override { ProgramContext().ProgTempDir = savedTemp; }

    int run(const QString &program, const QStringList &args)
    {
        orvtest::ProgramRun tool(program);
        const orvtest::ProgramResult r = tool.args(args).workDir(dir.path()).mergeOutput().run();
        output = QString::fromUtf8(r.out);
        return r.exitCode;
    }

    // Every file below the drive with its content.
    QMap<QString, QByteArray> snapshot() const
    {
        QMap<QString, QByteArray> files;
        const QString root = drives.host(QStringLiteral("C:\\"));
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            files.insert(f.mid(root.size()), orvtest::readFile(f));
        }
        return files;
    }

    // An archive made by Python's zipfile from (name, content) pairs, stored without compression.
    QString pyZip(const QString &file, const QList<std::pair<QString, QByteArray>> &entries)
    {
        QStringList args{QStringLiteral("-c"),
                         QStringLiteral("import sys, zipfile\n"
                                        "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_STORED)\n"
                                        "for i in range(2, len(sys.argv), 2):\n"
                                        "    z.writestr(zipfile.ZipInfo(sys.argv[i]), sys.argv[i + 1])\n"
                                        "z.close()\n"),
                         drives.host(file)};
        for (const auto &[name, data] : entries)
            args << name << QString::fromUtf8(data);
        EXPECT_EQ(run(QStringLiteral("/usr/bin/python3"), args), 0) << output.toStdString();
        return file;
    }

    orvtest::TempDrives drives{{QStringLiteral("C")}};
    orvtest::TempDir dir;
    QString output;
    QString savedTemp;
    const QString iniName = QStringLiteral("C:\\cfg\\orvane.ini");
    const QString taskDir = QStringLiteral("C:\\tasks\\");
};

TEST_F(SettingsTransfer, ExportIsReadByUnzipAndImportsBackWithAndWithoutPreferences)
{
    const TExportResult ex = ExportSettings(QStringLiteral("C:\\out"), iniName, taskDir);
    EXPECT_TRUE(ex.Error.isEmpty()) << ex.Error.toStdString();
    EXPECT_TRUE(ex.Failed.isEmpty());
    EXPECT_EQ(ex.Count, 5);
    EXPECT_EQ(ex.Archive, QStringLiteral("C:\\out\\OrvSave.zip"));
    const QString hostZip = drives.host(ex.Archive);
    EXPECT_EQ(run(QStringLiteral("unzip"), {QStringLiteral("-t"), hostZip}), 0) << output.toStdString();
    ASSERT_EQ(run(QStringLiteral("unzip"), {QStringLiteral("-Z1"), hostZip}), 0) << output.toStdString();
    QStringList names = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(names.takeFirst(), QStringLiteral("orvane.ini"));
    names.sort();
    QStringList expected;
    for (const QString &t : TaskNames)
        expected << QStringLiteral("Tasks/") + t;
    expected.sort();
    EXPECT_EQ(names, expected);

    // Without the preferences: the first entry is passed over, the tasks go to the given folder.
    drives.write(iniName, "[Config]\r\nchanged=1\r\n");
    bool reloaded = false;
    TImportResult im = ImportSettings(ex.Archive, false, iniName, QStringLiteral("C:\\other\\"), [&] {
        reloaded = true;
        return QString();
    });
    EXPECT_TRUE(im.Error.isEmpty()) << im.Error.toStdString();
    EXPECT_EQ(im.Count, 5);
    EXPECT_FALSE(reloaded);
    EXPECT_EQ(drives.read(iniName), QByteArray("[Config]\r\nchanged=1\r\n"));
    for (const QString &t : TaskNames)
        EXPECT_EQ(drives.read(QStringLiteral("C:\\other\\") + t), "task " + t.toUtf8()) << t.toStdString();

    // With them: the configuration is replaced before it is loaded again, and the tasks follow
    // the task folder of the loaded settings (made when missing).
    QByteArray iniAtReload;
    im = ImportSettings(ex.Archive, true, iniName, taskDir, [&] {
        iniAtReload = drives.read(iniName);
        return QStringLiteral("C:\\newtasks\\");
    });
    EXPECT_TRUE(im.Error.isEmpty()) << im.Error.toStdString();
    EXPECT_EQ(im.Count, 5);
    EXPECT_EQ(iniAtReload, QByteArray("[Config]\r\nJobDir=C:\\newtasks\\\r\n"));
    EXPECT_EQ(im.TaskFolder, QStringLiteral("C:\\newtasks\\"));
    for (const QString &t : TaskNames)
        EXPECT_EQ(drives.read(QStringLiteral("C:\\newtasks\\") + t), "task " + t.toUtf8()) << t.toStdString();
    // nothing left behind in the temporary folder or beside the archive
    EXPECT_TRUE(QDir(drives.host(QStringLiteral("C:\\tmp"))).isEmpty());
    EXPECT_EQ(QDir(drives.host(QStringLiteral("C:\\out"))).entryList(QDir::Files), QStringList{"OrvSave.zip"});
}

// Task files with names beyond ASCII keep their names: Python's zipfile reads them from the
// archive as written, and an import on the other side gives them back byte for byte.
TEST_F(SettingsTransfer, NamesBeyondAsciiKeepTheirNames)
{
    const QString name = QString::fromUtf8("B\xC3\xBCro Sicherung \xE2\x82\xAC.buj");
    drives.write(taskDir + name, "task with umlauts");
    const TExportResult ex = ExportSettings(QStringLiteral("C:\\out"), iniName, taskDir);
    ASSERT_TRUE(ex.Error.isEmpty()) << ex.Error.toStdString();
    EXPECT_EQ(ex.Count, 6);
    ASSERT_EQ(run(QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral("-c"),
                   QStringLiteral("import sys, zipfile\n"
                                  "sys.stdout.buffer.write('\\n'.join(zipfile.ZipFile(sys.argv[1]).namelist()).encode())\n"),
                   drives.host(ex.Archive)}),
              0)
        << output.toStdString();
    EXPECT_TRUE(output.split(QLatin1Char('\n')).contains(QStringLiteral("Tasks/") + name)) << output.toStdString();
    const TImportResult im = ImportSettings(ex.Archive, false, iniName, QStringLiteral("C:\\in\\"), {});
    EXPECT_TRUE(im.Error.isEmpty()) << im.Error.toStdString();
    EXPECT_EQ(im.Count, 6);
    EXPECT_EQ(drives.read(QStringLiteral("C:\\in\\") + name), QByteArray("task with umlauts"));
}

// An export that runs out of room (a full stick) fails, says so, and leaves the archive of an
// earlier export as it was, with no half-written file beside it. A single task file that does not
// fit is left out and named, and the rest is exported.
TEST_F(SettingsTransfer, AnExportThatCannotBeWrittenKeepsTheEarlierArchive)
{
    const TExportResult first = ExportSettings(QStringLiteral("C:\\out"), iniName, taskDir);
    ASSERT_TRUE(first.Error.isEmpty()) << first.Error.toStdString();
    const QByteArray before = drives.read(first.Archive);
    QByteArray big(300000, Qt::Uninitialized); // does not compress
    quint32 x = 7;
    for (char &c : big) {
        x = x * 1103515245u + 12345u;
        c = char(x >> 16);
    }
    drives.write(taskDir + QStringLiteral("big.buj"), big);
    TExportResult r;
    {
        prefstest::FullDisk disk(before.size() + 4096);
        ASSERT_TRUE(disk.ok());
        r = ExportSettings(QStringLiteral("C:\\out"), iniName, taskDir);
    }
    EXPECT_TRUE(r.Error.isEmpty()) << r.Error.toStdString();
    EXPECT_EQ(r.Count, 5);
    ASSERT_EQ(r.Failed.size(), 1);
    EXPECT_TRUE(r.Failed.first().contains(QStringLiteral("big.buj"))) << r.Failed.first().toStdString();
    EXPECT_EQ(run(QStringLiteral("unzip"), {QStringLiteral("-t"), drives.host(r.Archive)}), 0) << output.toStdString();

    // no room even for the configuration: nothing replaces the archive there
    const QByteArray good = drives.read(first.Archive);
    {
        prefstest::FullDisk disk(64);
        ASSERT_TRUE(disk.ok());
        r = ExportSettings(QStringLiteral("C:\\out"), iniName, taskDir);
    }
    EXPECT_FALSE(r.Error.isEmpty());
    EXPECT_EQ(drives.read(first.Archive), good);
    EXPECT_EQ(QDir(drives.host(QStringLiteral("C:\\out"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("OrvSave.zip")});
}

TEST_F(SettingsTransfer, ExportWithoutTasksStillHoldsTheConfiguration)
{
    QDir().mkpath(drives.host(QStringLiteral("C:\\empty")));
    const TExportResult ex = ExportSettings(QStringLiteral("C:\\out\\"), iniName, QStringLiteral("C:\\empty\\"));
    EXPECT_TRUE(ex.Error.isEmpty()) << ex.Error.toStdString();
    EXPECT_EQ(ex.Count, 0);
    ASSERT_EQ(run(QStringLiteral("unzip"), {QStringLiteral("-Z1"), drives.host(ex.Archive)}), 0);
    EXPECT_EQ(output.trimmed(), QStringLiteral("orvane.ini"));
}

TEST_F(SettingsTransfer, HostileForeignAndDamagedArchivesChangeNothing)
{
    const std::pair<QString, QByteArray> ini{QStringLiteral("orvane.ini"), "[Config]\r\nJobDir=C:\\evil\\\r\n"};
    const std::pair<QString, QByteArray> good{QStringLiteral("Tasks/good.buj"), "GOODTASKDATA"};
    const struct { const char *why; QList<std::pair<QString, QByteArray>> entries; } cases[] = {
        {"climbs out of Tasks", {ini, good, {QStringLiteral("Tasks/../x.buj"), "x"}}},
        {"climbs out with backslashes", {ini, good, {QStringLiteral("Tasks\\..\\..\\x.buj"), "x"}}},
        {"absolute name", {ini, good, {QStringLiteral("/tmp/x.buj"), "x"}}},
        {"drive name", {ini, good, {QStringLiteral("Tasks/C:x.buj"), "x"}}},
        {"drive at the start", {ini, good, {QStringLiteral("C:\\Tasks\\x.buj"), "x"}}},
        {"subfolder below Tasks", {ini, good, {QStringLiteral("Tasks/sub/x.buj"), "x"}}},
        {"not a task file", {ini, good, {QStringLiteral("Tasks/run.sh"), "#!/bin/sh"}}},
        {"foreign file outside Tasks", {ini, good, {QStringLiteral("autorun.inf"), "x"}}},
        {"folder named like Tasks", {ini, good, {QStringLiteral("Tasksx/x.buj"), "x"}}},
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString zip = pyZip(QStringLiteral("C:\\in\\hostile%1.zip").arg(n++), c.entries);
        const auto before = snapshot();
        for (const bool withPrefs : {false, true}) {
            bool reloaded = false;
            const TImportResult im = ImportSettings(zip, withPrefs, iniName, taskDir, [&] {
                reloaded = true;
                return QStringLiteral("C:\\evil\\");
            });
            EXPECT_FALSE(im.Error.isEmpty()) << c.why;
            EXPECT_EQ(im.Count, 0) << c.why;
            EXPECT_FALSE(reloaded) << c.why;
            EXPECT_EQ(snapshot(), before) << c.why << (withPrefs ? " with preferences" : "");
        }
    }

    // A cut archive, an entry whose bytes no longer match its checksum, and an archive whose first
    // entry is no configuration when the preferences are asked for.
    const QString whole = pyZip(QStringLiteral("C:\\in\\whole.zip"), {ini, good, {QStringLiteral("Tasks/b.rsj"), "b"}});
    const QByteArray bytes = drives.read(whole);
    drives.write(QStringLiteral("C:\\in\\cut.zip"), bytes.left(bytes.size() * 2 / 3));
    QByteArray bad = bytes;
    bad.replace("GOODTASKDATA", "BADDTASKDATA");
    ASSERT_NE(bad, bytes);
    drives.write(QStringLiteral("C:\\in\\damaged.zip"), bad);
    pyZip(QStringLiteral("C:\\in\\noini.zip"), {good, {QStringLiteral("Tasks/b.rsj"), "b"}});
    for (const char *name : {"cut.zip", "damaged.zip"}) {
        const auto before = snapshot();
        for (const bool withPrefs : {false, true}) {
            const TImportResult im = ImportSettings(QStringLiteral("C:\\in\\") + QLatin1String(name), withPrefs,
                                                    iniName, taskDir, [] { return QStringLiteral("C:\\evil\\"); });
            EXPECT_FALSE(im.Error.isEmpty()) << name;
            EXPECT_EQ(im.Count, 0) << name;
            EXPECT_EQ(snapshot(), before) << name << (withPrefs ? " with preferences" : "");
        }
    }
    const auto before = snapshot();
    const TImportResult im =
        ImportSettings(QStringLiteral("C:\\in\\noini.zip"), true, iniName, taskDir, [] { return QString(); });
    EXPECT_TRUE(im.PrefsMissing);
    EXPECT_EQ(im.Count, 0);
    EXPECT_EQ(snapshot(), before);
}

TEST(SettingsTransferNames, OnlyTaskFilesDirectlyBelowTasks)
{
    const struct { const char *entry, *file; } cases[] = {
        {"Tasks\\a.buj", "a.buj"},  {"tasks/B.RSJ", "B.RSJ"},  {"TASKS/c.dbj", "c.dbj"},
        {"Tasks/a.txt", ""},        {"Tasks/..", ""},          {"Tasks/../a.buj", ""},
        {"Tasks/", ""},             {"a.buj", ""},             {"/Tasks/a.buj", ""},
        {"Tasks/x:a.buj", ""},      {"Other/a.buj", ""},       {"Tasks/sub/a.buj", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ImportedTaskName(QLatin1String(c.entry)), QLatin1String(c.file)) << c.entry;
}

} // namespace
