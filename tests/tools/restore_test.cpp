// Local restore end to end: backups written by the transfer workers in every stored form and zip
// archives are restored by the unattended run of a restore task file; security copies, ages,
// exit codes and the safe forms against hostile archives and settings.
#include "RestoreFixture.h"
#include "foundation/PasswordCipher.h"

#include "foundation/DateTimeUtils.h"
#include "foundation/OrvUtils.h"
#include "foundation/WholeFiles.h"
#include "foundation/AesLib.h"
#include "tools/BackupSource.h"
#include "tools/RestoreShared.h"
#include "tools/RestoreTool.h"
#include "tools/ToolFiles.h"
#include "tasks/ToolTasks.h"
#include "transfer/CopyThread.h"
#include "transfer/FileErrors.h"

#include <QRegularExpression>


using namespace tt;

TEST_F(Restore, EverySingleFileFormComesBackIdentical)
{
    const QMap<QString, QByteArray> source = makeSource();
    for (Form f : {Form::Plain, Form::Gz, Form::Gze, Form::Enc, Form::Zip, Form::ZipAes}) {
        SCOPED_TRACE(formName(f));
        QDir(host(QStringLiteral("E:\\Bak"))).removeRecursively();
        QDir(host(QStringLiteral("C:\\Out"))).removeRecursively();
        backupTree(f);
        TRestoreSettings s = settings(QStringLiteral("E:\\Bak"), QStringLiteral("C:\\Out"));
        s.Password = QStringLiteral("secret");
        const TToolRunResult r = run(s);
        EXPECT_EQ(r.ExitCode, 0) << log().join(u'\n').toStdString();
        EXPECT_EQ(treeOf(host(QStringLiteral("C:\\Out"))), source);
        for (auto it = source.cbegin(); it != source.cend(); ++it)
            EXPECT_EQ(mtime(host(QStringLiteral("C:\\Out\\")) + it.key()),
                      mtime(host(QStringLiteral("C:\\Data\\")) + it.key()))
                << it.key().toStdString();
    }
}

TEST_F(Restore, ZipArchivesSingleAndPerFolder)
{
    const QMap<QString, QByteArray> source = makeSource();
    // one archive for the whole tree, encrypted with encrypted names
    makeDir(QStringLiteral("E:\\Z"));
    {
        TZipWrite z(QStringLiteral("E:\\Z\\all.zip"), QStringLiteral("C:\\Data\\"), QStringLiteral("zip pass"), 3, 65536);
        z.SetEncryptNames(true);
        for (auto it = source.cbegin(); it != source.cend(); ++it) {
            QString rel = it.key();
            rel.replace(u'/', u'\\');
            z.AddFile(QStringLiteral("C:\\Data\\") + rel, true);
        }
        z.WriteDirectory();
    }
    TRestoreSettings s = settings(QStringLiteral("E:\\Z\\all.zip"), QStringLiteral("C:\\One"));
    s.RestoreMode = 2;
    s.Password = QStringLiteral("zip pass");
    EXPECT_EQ(run(s).ExitCode, 0) << log().join(u'\n').toStdString();
    EXPECT_EQ(treeOf(host(QStringLiteral("C:\\One"))), source);
    EXPECT_EQ(mtime(host(QStringLiteral("C:\\One\\sub\\b.dat")) ), mtime(host(QStringLiteral("C:\\Data\\sub\\b.dat"))));

    // one archive per folder, each holding that folder's files
    for (const QString &folder : {QString(), QStringLiteral("sub\\"), QStringLiteral("sub\\deep\\")}) {
        makeDir(QStringLiteral("E:\\P\\") + folder);
        TZipWrite z(QStringLiteral("E:\\P\\") + folder + QStringLiteral("ORV-Zip.zip"), QStringLiteral("C:\\Data\\") + folder,
                    QString(), 0, 65536);
        for (auto it = source.cbegin(); it != source.cend(); ++it) {
            QString rel = it.key();
            rel.replace(u'/', u'\\');
            if (rel.left(rel.lastIndexOf(u'\\') + 1) == folder)
                z.AddFile(QStringLiteral("C:\\Data\\") + rel, true);
        }
        z.WriteDirectory();
    }
    s = settings(QStringLiteral("E:\\P\\ORV-Zip.zip"), QStringLiteral("C:\\Per"));
    s.RestoreMode = 1;
    EXPECT_EQ(run(s).ExitCode, 0) << log().join(u'\n').toStdString();
    EXPECT_EQ(treeOf(host(QStringLiteral("C:\\Per"))), source);
}

TEST_F(Restore, NewestSecurityCopyWinsAndAgesLeavePlaceholders)
{
    // the current file and two security copies of earlier dates, as the engine names them
    write(QStringLiteral("E:\\Bak\\report.txt"), "newest", 1700000000);
    write(QStringLiteral("E:\\Bak\\report.bak.txt"), "older", 1600000000);
    write(QStringLiteral("E:\\Bak\\report.old-1.txt"), "middle", 1650000000);
    write(QStringLiteral("E:\\Bak\\~bak\\other.txt"), "in a security folder", 1600000000);
    TRestoreSettings s = settings(QStringLiteral("E:\\Bak"), QStringLiteral("C:\\Out"));
    s.SecurityCopies = true;
    s.BakSec.FileSuffix = QStringLiteral("bak;old-#");
    s.BakSec.DirPrefix = QStringLiteral("~bak");
    s.BakSec.Selection = {TSecSelection::Dirs, TSecSelection::Files};
    EXPECT_EQ(run(s).ExitCode, 0);
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\report.txt")), QByteArray("newest"));
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\other.txt")), QByteArray("in a security folder"));
    EXPECT_FALSE(QFile::exists(host(QStringLiteral("C:\\Out\\report.bak.txt"))));

    // "All before" a date between the versions: the newer file only holds the place
    QDir(host(QStringLiteral("C:\\Out"))).removeRecursively();
    s.AgeMode = 1;
    s.Date = UnixTimeToDateTime(1660000000);
    EXPECT_EQ(run(s).ExitCode, 0);
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\report.txt")), QByteArray("middle"));

    // security copies ignored: they are left out, the current version alone comes back
    QDir(host(QStringLiteral("C:\\Out"))).removeRecursively();
    s.AgeMode = 0;
    s.BakSec.Selection = TSecSelections();
    EXPECT_EQ(run(s).ExitCode, 0);
    EXPECT_EQ(treeOf(host(QStringLiteral("C:\\Out"))).keys(), QStringList({QStringLiteral("report.txt")}));
}

TEST_F(Restore, OverwriteRulesAndAges)
{
    write(QStringLiteral("E:\\Bak\\old.txt"), "backup old", 1500000000);
    write(QStringLiteral("E:\\Bak\\new.txt"), "backup new", 1700000000);
    write(QStringLiteral("C:\\Out\\new.txt"), "dest", 1700000000 - 3600); // one hour older
    write(QStringLiteral("C:\\Out\\old.txt"), "dest old", 1400000000);
    TRestoreSettings s = settings(QStringLiteral("E:\\Bak"), QStringLiteral("C:\\Out"));
    s.Overwrite = 1;
    s.IgnoreDst = true;
    EXPECT_EQ(run(s).ExitCode, 0);
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\new.txt")), QByteArray("dest")); // exactly one hour: held back
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\old.txt")), QByteArray("backup old"));

    // a target is found by its name without regard to case, in every folder (a newer one is
    // held back, an older one replaced), and a folder that is not there holds none
    auto readAsWindowsDoes = [](const QString &Path) {
        QByteArray data;
        return ReadWholeFile(Path, data) == 0 ? data : QByteArray("(none)");
    };
    write(QStringLiteral("E:\\Bak\\sub\\Case.txt"), "backup case", 1600000000);
    write(QStringLiteral("E:\\Bak\\sub\\Older.txt"), "backup older", 1600000000);
    write(QStringLiteral("E:\\Bak\\none\\x.txt"), "backup x", 1600000000);
    write(QStringLiteral("C:\\Out\\sub\\CASE.TXT"), "dest case", 1700000000);
    write(QStringLiteral("C:\\Out\\sub\\older.TXT"), "dest older", 1500000000);
    EXPECT_EQ(run(s).ExitCode, 0);
    EXPECT_EQ(readAsWindowsDoes(QStringLiteral("C:\\Out\\sub\\Case.txt")), QByteArray("dest case"));
    EXPECT_EQ(readAsWindowsDoes(QStringLiteral("C:\\Out\\sub\\Older.txt")), QByteArray("backup older"));
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\none\\x.txt")), QByteArray("backup x"));
    EXPECT_EQ(QDir(host(QStringLiteral("C:\\Out\\sub"))).entryList(QDir::Files).size(), 2);

    s.Overwrite = 2;
    write(QStringLiteral("E:\\Bak\\fresh.txt"), "fresh", 1700000000);
    write(QStringLiteral("E:\\Bak\\sub\\Older.txt"), "backup changed", 1600000000);
    EXPECT_EQ(run(s).ExitCode, 0);
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\fresh.txt")), QByteArray("fresh"));
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\new.txt")), QByteArray("dest"));
    EXPECT_EQ(readAsWindowsDoes(QStringLiteral("C:\\Out\\sub\\OLDER.txt")), QByteArray("backup older"));

    // "only files older than 1 year" against a fixed clock is a matter of the limit
    const TAgeLimit a = ToolAgeLimit(3, 2, 0, EncodeDate(2024, 3, 10) + 0.5);
    EXPECT_EQ(a.Mode, 1);
    EXPECT_EQ(a.Limit, DateTimeToUnixTime(EncodeDate(2024, 3, 8)));
    const TAgeLimit m = ToolAgeLimit(8, 1, 0, EncodeDate(2024, 3, 31));
    EXPECT_EQ(m.Mode, 2);
    EXPECT_EQ(m.Limit, DateTimeToUnixTime(EncodeDate(2024, 2, 29)));
    EXPECT_TRUE(FileAgeMatches(3, m.Limit + 86399, m.Limit));
    EXPECT_FALSE(FileAgeMatches(3, m.Limit + 86400, m.Limit));
}

TEST_F(Restore, ExitCodesAndLogLines)
{
    TRestoreSettings s = settings(QStringLiteral("E:\\Missing"), QStringLiteral("C:\\Out"));
    TToolRunResult r = run(s);
    EXPECT_EQ(r.ExitCode, 3);
    EXPECT_EQ(r.Result, TBuResult::Error);
    // the marker of the location stands after the quoted path
    EXPECT_TRUE(hasLine(log(), QStringLiteral("  *** Could not find directory: \"E:\\Missing\" (S)")))
        << log().join(u'\n').toStdString();
    // the run's lines in the error log: the restore's own end, not a backup's result
    const QStringList errors = logLines(drives, QStringLiteral("C:\\Logs\\OrvErrors.log"));
    EXPECT_TRUE(hasLine(errors, QStringLiteral("Restore task: r.rsj")));
    EXPECT_TRUE(hasLine(errors, QStringLiteral("  *** Could not find directory: \"E:\\Missing\" (S)")))
        << errors.join(u'\n').toStdString();
    EXPECT_FALSE(hasLine(errors, BackupResultText(3)));

    // a destination below a file cannot be made
    write(QStringLiteral("E:\\Bak\\a.txt"), "a");
    write(QStringLiteral("C:\\Blocker"), "a file");
    s = settings(QStringLiteral("E:\\Bak"), QStringLiteral("C:\\Blocker\\Out"));
    EXPECT_EQ(run(s).ExitCode, 2);

    // an unreadable date with an age selection that needs it
    s = settings(QStringLiteral("E:\\Bak"), QStringLiteral("C:\\Out"));
    const QString path = task(s);
    QString text = [&] {
        // the text of the file, not beyond its end
        const QByteArray b = drives.read(path);
        return QString::fromUtf16(reinterpret_cast<const char16_t *>(b.constData() + 2), (b.size() - 2) / 2);
    }();
    text.replace(QRegularExpression(QStringLiteral("Date=[^\\r]*")), QStringLiteral("Date=yesterday"));
    text.replace(QStringLiteral("Mode=0"), QStringLiteral("Mode=1"));
    QByteArray b("\xFF\xFE", 2);
    b.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    drives.write(path, b);
    TToolRunOptions o;
    o.LogMode = 3;
    EXPECT_EQ(RunRestoreTaskFile(ToolRequest(path), o).ExitCode, 6);

    // an encrypted file and a cancelled password question
    write(QStringLiteral("C:\\Data\\x.txt"), "x");
    ASSERT_EQ(backupFile(Form::Enc, QStringLiteral("C:\\Data\\x.txt"), QStringLiteral("E:\\Enc\\x.txt.enc")), 0u);
    FakeUi ui;
    s = settings(QStringLiteral("E:\\Enc"), QStringLiteral("C:\\EncOut"));
    EXPECT_EQ(run(s, &ui).ExitCode, 5);
    EXPECT_EQ(ui.passwordQuestions, 1);
    EXPECT_TRUE(hasLine(log(), QStringLiteral("Canceled by user")));

    // nothing to restore: OK with the line of the Part
    s = settings(QStringLiteral("E:\\Bak"), QStringLiteral("C:\\Out2"));
    s.Filter.Mode = TFilterMode::Include;
    s.Filter.Text = QStringLiteral("*.none");
    EXPECT_EQ(run(s).ExitCode, 0);
    EXPECT_TRUE(hasLine(log(), QStringLiteral("  ==> No matching files for Restore found!")));
}

TEST_F(Restore, WrongPasswordLeavesTheTargetAndCounts)
{
    write(QStringLiteral("C:\\Data\\x.txt"), "new content");
    ASSERT_EQ(backupFile(Form::Gze, QStringLiteral("C:\\Data\\x.txt"), QStringLiteral("E:\\G\\x.txt.gze")), 0u);
    write(QStringLiteral("C:\\Out\\x.txt"), "keep me", 1000000000);
    TRestoreSettings s = settings(QStringLiteral("E:\\G"), QStringLiteral("C:\\Out"));
    s.Password = QStringLiteral("wrong");
    FakeUi ui;
    EXPECT_EQ(run(s, &ui).ExitCode, 4);
    EXPECT_EQ(ui.passwordQuestions, 0); // a fixed password is never asked again
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\x.txt")), QByteArray("keep me"));

    // asked: a wrong answer is asked again, the right one restores
    s.Password.clear();
    ui.passwordAnswers = {QStringLiteral("bad"), QStringLiteral("secret")};
    EXPECT_EQ(run(s, &ui).ExitCode, 0);
    EXPECT_EQ(ui.passwordQuestions, 2);
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\x.txt")), QByteArray("new content"));
}

TEST_F(Restore, APasswordThatTurnsWrongIsAskedAgainForQueuedFiles)
{
    // Small encrypted files go to the copy queues once their password proved right; files of
    // another password behind them fail there, and are then restored here with the questions,
    // as they were before files went to the queues: an archive and encrypted copies whose first
    // files have one password and whose later files another.
    QMap<QString, QByteArray> source;
    for (int i = 0; i < 24; ++i)
        source.insert(QStringLiteral("%1%2.txt").arg(QChar(i < 12 ? u'a' : u'b')).arg(i, 2, 10, QLatin1Char('0')),
                      QByteArray("file ") + QByteArray::number(i) + QByteArray(" ").repeated(i * 37));
    for (auto it = source.cbegin(); it != source.cend(); ++it)
        write(QStringLiteral("C:\\Data\\") + it.key(), it.value(), 1600000000);
    makeDir(QStringLiteral("E:\\Z"));
    {
        TZipWrite z(QStringLiteral("E:\\Z\\two.zip"), QStringLiteral("C:\\Data\\"), QStringLiteral("one"), 3, 65536);
        for (auto it = source.cbegin(); it != source.cend(); ++it) {
            if (it.key() == QStringLiteral("b12.txt"))
                z.InitEncryption(QStringLiteral("two"), 3);
            z.AddFile(QStringLiteral("C:\\Data\\") + it.key(), true);
        }
        z.WriteDirectory();
    }
    for (auto it = source.cbegin(); it != source.cend(); ++it)
        ASSERT_EQ(backupFile(Form::Enc, QStringLiteral("C:\\Data\\") + it.key(),
                             QStringLiteral("E:\\Enc\\") + it.key() + storageExt(Form::Enc),
                             it.key().startsWith(u'a') ? QStringLiteral("one") : QStringLiteral("two")),
                  0u);
    struct Case
    {
        const char *label;
        QString source;
        int mode;
        QString out;
    };
    const Case cases[] = {
        {"archive", QStringLiteral("E:\\Z\\two.zip"), 2, QStringLiteral("C:\\ZOut")},
        {"encrypted copies", QStringLiteral("E:\\Enc"), 0, QStringLiteral("C:\\EncOut")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        TRestoreSettings s = settings(c.source, c.out);
        s.RestoreMode = c.mode;
        FakeUi ui;
        ui.passwordAnswers = {QStringLiteral("one"), QStringLiteral("two")};
        EXPECT_EQ(run(s, &ui).ExitCode, 0) << log().join(u'\n').toStdString();
        EXPECT_EQ(ui.passwordQuestions, 2) << log().join(u'\n').toStdString();
        EXPECT_EQ(treeOf(host(c.out)), source);
        for (auto it = source.cbegin(); it != source.cend(); ++it)
            EXPECT_EQ(mtime(host(c.out) + u'/' + it.key()), mtime(host(QStringLiteral("C:\\Data")) + u'/' + it.key()))
                << it.key().toStdString();
    }
}

TEST_F(Restore, HostileArchivesAndHeadersAreRefused)
{
    // a zip archive with names that leave the destination, made by Python's zipfile
    const QString zip = host(QStringLiteral("E:\\Z\\evil.zip"));
    QDir().mkpath(QFileInfo(zip).absolutePath());
    const orvtest::ProgramResult python =
        orvtest::ProgramRun(orvtest::peerPython())
            .args({QStringLiteral("-c"),
                   QStringLiteral("import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1],'w')\n"
                                  "z.writestr('../escape.txt','x')\nz.writestr('ok.txt','fine')\n"
                                  "z.writestr('sub/../../up.txt','x')\nz.writestr('/abs.txt','x')\nz.close()"),
                   zip})
            .run();
    ASSERT_TRUE(python.finished);
    ASSERT_EQ(python.exitCode, 0) << python.errText().toStdString();
    TRestoreSettings s = settings(QStringLiteral("E:\\Z\\evil.zip"), QStringLiteral("C:\\In\\Out"));
    s.RestoreMode = 2;
    EXPECT_EQ(run(s).ExitCode, 4);
    EXPECT_EQ(drives.read(QStringLiteral("C:\\In\\Out\\ok.txt")), QByteArray("fine")) << log().join(u'\n').toStdString();
    EXPECT_FALSE(QFile::exists(host(QStringLiteral("C:\\In\\escape.txt"))));
    EXPECT_FALSE(QFile::exists(host(QStringLiteral("C:\\up.txt"))));
    EXPECT_EQ(treeOf(host(QStringLiteral("C:\\In"))).keys(), QStringList({QStringLiteral("Out/abs.txt"),
                                                                           QStringLiteral("Out/ok.txt")}).mid(1));

    // a gzip copy whose header names a file outside its folder
    write(QStringLiteral("C:\\Data\\g.txt"), "g");
    ASSERT_EQ(backupFile(Form::Gz, QStringLiteral("C:\\Data\\g.txt"), QStringLiteral("E:\\H\\g.txt.gz")), 0u);
    QByteArray gz = drives.read(QStringLiteral("E:\\H\\g.txt.gz"));
    const int at = gz.indexOf("g.txt");
    ASSERT_GT(at, 0);
    gz.replace(at, 5, "..\\gg");
    drives.write(QStringLiteral("E:\\H\\g.txt.gz"), gz);
    s = settings(QStringLiteral("E:\\H"), QStringLiteral("C:\\HOut\\x"));
    EXPECT_EQ(run(s).ExitCode, 4);
    EXPECT_FALSE(QFile::exists(host(QStringLiteral("C:\\HOut\\gg"))));
}

TEST_F(Restore, ArchiveMembersMeetingOnOneTargetGiveTheFirstAndAnError)
{
    // names that differ in case only are one Windows target: the first member is restored, each
    // further one is an error of the scan, in one archive and in an archive per folder
    const QString script = QStringLiteral("import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1],'w')\n"
                                          "z.writestr('a.txt','first')\nz.writestr('b.txt','b')\n"
                                          "z.writestr('A.TXT','second')\nz.writestr('c.txt','c')\n%1z.close()");
    const struct
    {
        const char *archive, *target, *members;
        int mode;
    } cases[] = {
        {"E:\\Meet\\one.zip", "C:\\MeetOne", "z.writestr('sub/d.txt','d1')\nz.writestr('SUB/D.txt','d2')\n", 2},
        {"E:\\MeetPer\\ORV-Zip.zip", "C:\\MeetPer", "", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.archive);
        const QString zip = host(QString::fromUtf8(c.archive));
        QDir().mkpath(QFileInfo(zip).absolutePath());
        const orvtest::ProgramResult python =
            orvtest::ProgramRun(orvtest::peerPython())
                .args({QStringLiteral("-c"), script.arg(QString::fromUtf8(c.members)), zip})
                .run();
        ASSERT_TRUE(python.finished);
        ASSERT_EQ(python.exitCode, 0) << python.errText().toStdString();
        TRestoreSettings s = settings(QString::fromUtf8(c.archive), QString::fromUtf8(c.target));
        s.RestoreMode = c.mode;
        EXPECT_EQ(run(s).ExitCode, 4);
        const QString target = QString::fromUtf8(c.target) + u'\\';
        EXPECT_EQ(drives.read(target + QStringLiteral("a.txt")), QByteArray("first"));
        EXPECT_EQ(drives.read(target + QStringLiteral("b.txt")), QByteArray("b"));
        EXPECT_EQ(drives.read(target + QStringLiteral("c.txt")), QByteArray("c"));
        const QString lines = log().join(u'\n');
        EXPECT_TRUE(lines.contains(QStringLiteral("(A.TXT)"))) << lines.toStdString();
        if (c.mode == 2) {
            EXPECT_EQ(drives.read(target + QStringLiteral("sub\\d.txt")), QByteArray("d1"));
            EXPECT_TRUE(lines.contains(QStringLiteral("(SUB\\D.txt)"))) << lines.toStdString();
        }
    }
}

TEST_F(Restore, ClearingAndSynchronisingStayInsideWhatTheBackupCovers)
{
    write(QStringLiteral("E:\\Bak\\keep.txt"), "keep");
    write(QStringLiteral("E:\\Bak\\sub\\s.txt"), "s");
    write(QStringLiteral("C:\\Out\\extra.txt"), "not in the backup");
    write(QStringLiteral("C:\\Out\\sub\\extra2.txt"), "not in the backup");
    write(QStringLiteral("C:\\Out\\Unrelated\\mine.txt"), "a folder the backup never had");
    TRestoreSettings s = settings(QStringLiteral("E:\\Bak"), QStringLiteral("C:\\Out"));
    s.SyncMode = true;
    EXPECT_EQ(run(s).ExitCode, 0) << log().join(u'\n').toStdString();
    EXPECT_FALSE(QFile::exists(host(QStringLiteral("C:\\Out\\extra.txt"))));
    EXPECT_FALSE(QFile::exists(host(QStringLiteral("C:\\Out\\sub\\extra2.txt"))));
    EXPECT_TRUE(QFile::exists(host(QStringLiteral("C:\\Out\\Unrelated\\mine.txt"))));

    // nothing restored: nothing deleted
    write(QStringLiteral("C:\\Out\\extra.txt"), "again");
    s.Filter.Mode = TFilterMode::Include;
    s.Filter.Text = QStringLiteral("*.none");
    EXPECT_EQ(run(s).ExitCode, 0);
    EXPECT_TRUE(QFile::exists(host(QStringLiteral("C:\\Out\\extra.txt"))));

    // clearing a destination that holds the backup is refused, the backup stays
    write(QStringLiteral("C:\\Out\\Backup\\f.txt"), "backed up");
    TRestoreSettings c = settings(QStringLiteral("C:\\Out\\Backup"), QStringLiteral("C:\\Out"));
    c.ClearDest = true;
    const QString path = task(c);
    // "ClearDest" is read from task files only
    QString text = [&] {
        // the text of the file, not beyond its end
        const QByteArray b = drives.read(path);
        return QString::fromUtf16(reinterpret_cast<const char16_t *>(b.constData() + 2), (b.size() - 2) / 2);
    }();
    text.replace(QStringLiteral("[Restore]\r\n"), QStringLiteral("[Restore]\r\nClearDest=1\r\n"));
    QByteArray b("\xFF\xFE", 2);
    b.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    drives.write(path, b);
    TToolRunOptions o;
    o.LogMode = 3;
    EXPECT_EQ(RunRestoreTaskFile(ToolRequest(path), o).ExitCode, 4);
    EXPECT_TRUE(QFile::exists(host(QStringLiteral("C:\\Out\\Backup\\f.txt"))));
    EXPECT_TRUE(QFile::exists(host(QStringLiteral("C:\\Out\\Unrelated\\mine.txt"))));
}

TEST_F(Restore, LinksComeBackFromLinkInformationFiles)
{
    write(QStringLiteral("C:\\Target\\t.txt"), "t");
    drives.write(QStringLiteral("E:\\Bak\\link.orvlink"), QByteArray("\xEF\xBB\xBF# Junction\r\nC:\\Target\r\n2\r\n"));
    drives.write(QStringLiteral("E:\\Bak\\nokind.orvlink"), QByteArray("# Junction\r\nC:\\Target\r\n"));
    TRestoreSettings s = settings(QStringLiteral("E:\\Bak"), QStringLiteral("C:\\Out"));
    s.AllowJunctions = true;
    EXPECT_EQ(run(s).ExitCode, 0) << log().join(u'\n').toStdString();
    EXPECT_FALSE(hasLine(log(), QStringLiteral("***"))) << log().join(u'\n').toStdString();
    for (const char *n : {"link", "nokind"}) {
        QFileInfo fi(host(QStringLiteral("C:\\Out\\")) + QLatin1String(n));
        EXPECT_TRUE(fi.isSymLink()) << n;
        EXPECT_EQ(QFileInfo(fi.absoluteFilePath() + QStringLiteral("/t.txt")).size(), 1) << n;
    }
    // without "Junctions" the link information files are passed over
    QDir(host(QStringLiteral("C:\\Out"))).removeRecursively();
    s.AllowJunctions = false;
    EXPECT_EQ(run(s).ExitCode, 0);
    EXPECT_FALSE(QFileInfo::exists(host(QStringLiteral("C:\\Out\\link"))));
}

TEST_F(Restore, SplitArchivesAndAttributes)
{
    write(QStringLiteral("C:\\Data\\big.bin"), orvtest::readFile(QStringLiteral("/bin/true")).repeated(4), 1600000000);
    write(QStringLiteral("C:\\Data\\hidden.txt"), "h", 1600000000);
    ASSERT_TRUE(win::setFileAttributes(QStringLiteral("C:\\Data\\hidden.txt"),
                                       win::FileAttributeHidden | win::FileAttributeArchive));
    makeDir(QStringLiteral("E:\\S"));
    {
        TZipWrite z(QStringLiteral("E:\\S\\split.zip"), QStringLiteral("C:\\Data\\"), 40000, QString(), 0, 65536);
        z.AddFile(QStringLiteral("C:\\Data\\big.bin"), false);
        z.AddFile(QStringLiteral("C:\\Data\\hidden.txt"), true);
        z.WriteDirectory();
        ASSERT_GT(z.NumberOfSegments(), 1);
    }
    TRestoreSettings s = settings(QStringLiteral("E:\\S\\split.zip"), QStringLiteral("C:\\Out"));
    s.RestoreMode = 2;
    EXPECT_EQ(run(s).ExitCode, 0) << log().join(u'\n').toStdString();
    EXPECT_EQ(treeOf(host(QStringLiteral("C:\\Out"))), treeOf(host(QStringLiteral("C:\\Data"))));
    EXPECT_TRUE(win::getFileAttributes(QStringLiteral("C:\\Out\\hidden.txt")) & win::FileAttributeHidden);

    // the attributes of single-file copies come back as well
    for (Form f : {Form::Plain, Form::Gz, Form::Enc, Form::Zip}) {
        SCOPED_TRACE(formName(f));
        QDir(host(QStringLiteral("E:\\A"))).removeRecursively();
        QDir(host(QStringLiteral("C:\\AOut"))).removeRecursively();
        ASSERT_EQ(backupFile(f, QStringLiteral("C:\\Data\\hidden.txt"), QStringLiteral("E:\\A\\hidden.txt") + storageExt(f)), 0u);
        TRestoreSettings a = settings(QStringLiteral("E:\\A"), QStringLiteral("C:\\AOut"));
        a.Password = QStringLiteral("secret");
        EXPECT_EQ(run(a).ExitCode, 0);
        EXPECT_TRUE(win::getFileAttributes(QStringLiteral("C:\\AOut\\hidden.txt")) & win::FileAttributeHidden);
    }
}

namespace {

// Presses Cancel as soon as the copy of the big file has begun, whatever the speed of the machine.
class CancellingUi : public FakeUi
{
public:
    bool armed = false;
    void SetPrompt(const QString &Text) override
    {
        FakeUi::SetPrompt(Text);
        if (Text.contains(QStringLiteral("big.bin")))
            armed = true;
    }
    void ProcessEvents() override
    {
        FakeUi::ProcessEvents();
        if (armed)
            Stop();
    }
};

} // namespace

TEST_F(Restore, CancelDuringAFileLeavesNoPartialFile)
{
    write(QStringLiteral("C:\\Data\\big.bin"), QByteArray(40 << 20, 'z'));
    ASSERT_EQ(backupFile(Form::Gz, QStringLiteral("C:\\Data\\big.bin"), QStringLiteral("E:\\Big\\big.bin.gz")), 0u);
    TRestoreSettings s = settings(QStringLiteral("E:\\Big"), QStringLiteral("C:\\Out"));
    CancellingUi ui;
    EXPECT_EQ(run(s, &ui).ExitCode, 5);
    EXPECT_TRUE(treeOf(host(QStringLiteral("C:\\Out"))).isEmpty());
    EXPECT_TRUE(hasLine(log(), QStringLiteral("Canceled by user")));
}

// A stored file of a few KiB is restored and compared in the tool's own thread (it is done when
// Start returns: no hand-over to a worker thread and back per file); a packed file of more
// may unpack to far more and keeps a worker the user can cancel (see the test above).
TEST_F(Restore, SmallStoredFilesAreWorkedOnInTheToolsThread)
{
    const QByteArray text = QByteArray("small text line\n").repeated(300);
    write(QStringLiteral("C:\\Data\\s.txt"), text, 1600000000);
    QDir().mkpath(host(QStringLiteral("C:\\Out")));
    for (Form f : {Form::Plain, Form::Gz, Form::Gze, Form::Enc, Form::Zip, Form::ZipAes}) {
        SCOPED_TRACE(formName(f));
        const QString stored = QStringLiteral("s.txt") + storageExt(f);
        ASSERT_EQ(backupFile(f, QStringLiteral("C:\\Data\\s.txt"), QStringLiteral("E:\\Small\\") + stored), 0u);
        TLocalSource src(QStringLiteral("E:\\Small"));
        TSourceEntry entry;
        entry.Name = stored;
        entry.Size = QFileInfo(host(QStringLiteral("E:\\Small\\") + stored)).size();
        ASSERT_LE(entry.Size, 16384);
        std::unique_ptr<TEncryption> key;
        if (encrypted(f))
            key = std::make_unique<TEncryption>(QByteArray("secret"), 3, 65536);
        const bool zip = f == Form::Zip || f == Form::ZipAes;
        const bool packed = zip || f == Form::Gz || f == Form::Gze;
        QString error;
        std::unique_ptr<TCopyThread> w = src.OpenRestore(src.FilePath(QString(), stored), entry.Size,
                                                         QStringLiteral("C:\\Out\\s.txt"), key.get(), packed, zip,
                                                         error);
        ASSERT_TRUE(w);
        w->SetOverwrite(true);
        w->Start();
        EXPECT_TRUE(w->Done());
        EXPECT_EQ(w->ErrorCode(), 0u);
        EXPECT_EQ(orvtest::readFile(host(QStringLiteral("C:\\Out\\s.txt"))), text);
        w.reset();
        std::unique_ptr<TCopyThread> c =
            src.OpenCompare(QString(), entry, QStringLiteral("C:\\Data\\s.txt"), key.get(), packed, zip);
        c->Start();
        EXPECT_TRUE(c->Done());
        EXPECT_EQ(c->ErrorCode(), 0u);
    }
}

namespace {

// Sixty small files in two folders of a plain backup (every fifth a gzip copy).
class RestoreMany : public Restore
{
protected:
    // Writes them, with their contents by relative path into Files; returns the order the restore
    // takes them in: the folders' listings, as its scan reads them.
    QStringList makeMany(QMap<QString, QByteArray> &Files)
    {
        for (int i = 0; i < 60; ++i) {
            const QString rel = QStringLiteral("d%1\\f%2.txt").arg(i / 30).arg(i, 2, 10, QLatin1Char('0'));
            const QByteArray data = QByteArray("line of file ").append(QByteArray::number(i)).append('\n').repeated(40 + i);
            if (i % 5 == 4) {
                write(QStringLiteral("C:\\Data\\") + rel, data);
                EXPECT_EQ(backupFile(Form::Gz, QStringLiteral("C:\\Data\\") + rel,
                                     QStringLiteral("E:\\Many\\") + rel + QStringLiteral(".gz")),
                          0u);
            } else
                write(QStringLiteral("E:\\Many\\") + rel, data);
            QString key = rel;
            Files.insert(key.replace(u'\\', u'/'), data);
        }
        QStringList order;
        for (const toolfiles::DirEntry &d : toolfiles::ListFolder(QStringLiteral("E:\\Many\\")))
            for (const toolfiles::DirEntry &f : toolfiles::ListFolder(QStringLiteral("E:\\Many\\") + d.name + u'\\'))
                order << d.name + u'\\' + (f.name.endsWith(QLatin1String(".gz")) ? f.name.chopped(3) : f.name);
        return order;
    }
};

} // namespace

// Small files are restored side by side while the next ones are looked at: the log still
// names them in the order of the backup's listing, a target that cannot be written is the one
// error among them, and everything else comes back whole.
TEST_F(RestoreMany, ManySmallFilesKeepTheirOrderAndTheirOneError)
{
    QMap<QString, QByteArray> expected;
    const QStringList order = makeMany(expected);
    ASSERT_EQ(order.size(), 60);
    // a folder in the way of one target
    makeDir(QStringLiteral("C:\\Out\\d1\\f42.txt\\inside"));
    expected.remove(QStringLiteral("d1/f42.txt"));
    TRestoreSettings s = settings(QStringLiteral("E:\\Many"), QStringLiteral("C:\\Out"));
    EXPECT_EQ(run(s).ExitCode, 4);
    EXPECT_EQ(treeOf(host(QStringLiteral("C:\\Out"))), expected);

    QStringList named; // the targets as the log names them, restored or failed
    int errors = 0;
    for (const QString &l : log()) {
        const qsizetype at = l.indexOf(QStringLiteral("C:\\Out\\"));
        if (l.contains(QStringLiteral("Restored: ")) && at >= 0)
            named << l.mid(at + 7);
        else if (l.contains(QStringLiteral(" to C:\\Out\\d1\\f42.txt"))) {
            named << QStringLiteral("d1\\f42.txt");
            ++errors;
        }
    }
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(named, order);
    EXPECT_TRUE(hasLine(log(), QStringLiteral("(59 files restored)"))) << log().join(u'\n').toStdString();
}

// A Cancel among queued small files: what the log counts as restored is what the target holds,
// each of them whole, and no temporary file stays behind.
TEST_F(RestoreMany, CancelAmongSmallFilesCountsWhatWasRestored)
{
    QMap<QString, QByteArray> source;
    const QStringList order = makeMany(source);
    ASSERT_EQ(order.size(), 60);
    // the Cancel comes while the 41st file is on its way: the files after it are never begun
    class StopAtFile : public FakeUi
    {
    public:
        QString at;
        bool armed = false;
        void SetPrompt(const QString &Text) override
        {
            FakeUi::SetPrompt(Text);
            if (Text.contains(at))
                armed = true;
        }
        void ProcessEvents() override
        {
            FakeUi::ProcessEvents();
            if (armed)
                Stop();
        }
    } ui;
    ui.at = QStringLiteral("\\Many\\") + order.at(40);
    TRestoreSettings s = settings(QStringLiteral("E:\\Many"), QStringLiteral("C:\\Out"));
    EXPECT_EQ(run(s, &ui).ExitCode, 5);
    const QMap<QString, QByteArray> restored = treeOf(host(QStringLiteral("C:\\Out")));
    EXPECT_LE(restored.size(), 41);
    for (auto it = restored.cbegin(); it != restored.cend(); ++it) {
        EXPECT_FALSE(it.key().contains(QStringLiteral(".~restore"))) << it.key().toStdString();
        EXPECT_EQ(it.value(), source.value(it.key())) << it.key().toStdString();
    }
    const QRegularExpression status(QStringLiteral("Status: Canceled by user \\((\\d+) files? restored\\)"));
    int counted = -1;
    for (const QString &l : log())
        if (const auto m = status.match(l); m.hasMatch())
            counted = m.captured(1).toInt();
    EXPECT_EQ(counted, int(restored.size())) << log().join(u'\n').toStdString();
}

// The keys of the restore's targets are their paths as Unicode folds their case, whether the path
// is ASCII only (folded without the character tables) or not.
TEST(RestoreKeys, AKeyIsThePathFoldedAsUnicodeFoldsIt)
{
    const char *paths[] = {
        "",
        "c:\\out\\d0\\f000001.dat",
        "C:\\Out\\D0\\F000001.DAT",
        "\\\\SERVER\\Share\\[A-Z]@`{~}.Txt",
        "C:\\Straße\\GROSS.txt",
        "C:\\ÄÖÜ\\Ünïcode.TXT",
        "C:\\\u212A\u212B\\\u0130stanbul\\\u03A3\u03C2",
        "C:\\\xF0\x9F\x98\x80\\Emoji.TXT",
    };
    for (const char *p : paths) {
        const QString path = QString::fromUtf8(p);
        EXPECT_EQ(restore::folded(path), path.toCaseFolded()) << p;
    }
}
