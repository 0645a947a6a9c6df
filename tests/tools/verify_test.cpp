// Verification of local backups end to end: every stored form against its source, changed and
// missing reference files, drive folders as reference, zip archives, passwords and exit codes.
#include "VerifyFixture.h"
#include "foundation/PasswordCipher.h"

#include "tasks/ToolTasks.h"
#include "tools/ToolFiles.h"
#include "tools/VerifyTool.h"

#include <QRegularExpression>

using namespace tt;

namespace {

struct DirEntryName
{
    const char *name;
    const char *folder;
};

} // namespace

TEST_F(Verify, EveryFormPassesAndAChangedByteFails)
{
    makeSource();
    for (Form f : {Form::Plain, Form::Gz, Form::Gze, Form::Enc, Form::Zip, Form::ZipAes}) {
        SCOPED_TRACE(formName(f));
        QDir(host(QStringLiteral("E:\\Bak"))).removeRecursively();
        backupTree(f, QStringLiteral("E:\\Bak\\"));
        TVerifySettings s = settings(QStringLiteral("E:\\Bak"), QStringLiteral("C:\\Data"));
        s.Password = QStringLiteral("secret");
        EXPECT_EQ(run(s).ExitCode, 0) << log().join(u'\n').toStdString();
        EXPECT_TRUE(hasLine(log(), QStringLiteral("Status: OK (3 files verified)"))) << log().join(u'\n').toStdString();

        QByteArray changed = drives.read(QStringLiteral("C:\\Data\\sub\\b.bin"));
        changed[1234] = 'x';
        drives.write(QStringLiteral("C:\\Data\\sub\\b.bin"), changed);
        EXPECT_EQ(run(s).ExitCode, 4);
        EXPECT_TRUE(hasLine(log(), QStringLiteral("Verification failed"))) << log().join(u'\n').toStdString();
        drives.write(QStringLiteral("C:\\Data\\sub\\b.bin"), QByteArray(70000, '\x05'));
    }
    // a missing reference file
    QFile::rename(host(QStringLiteral("C:\\Data\\a.txt")), host(QStringLiteral("C:\\Data\\gone.txt")));
    TVerifySettings s = settings(QStringLiteral("E:\\Bak"), QStringLiteral("C:\\Data"));
    s.Password = QStringLiteral("secret");
    EXPECT_EQ(run(s).ExitCode, 4);
    EXPECT_TRUE(hasLine(log(), QStringLiteral("      => Reference file not found: C:\\Data\\a.txt")))
        << log().join(u'\n').toStdString();
}

TEST_F(Verify, DriveFoldersGiveTheReference)
{
    makeSource();
    backupTree(Form::Plain, QStringLiteral("E:\\Bak\\DrvC\\Data\\"));
    // drive folders below the location
    TVerifySettings s = settings(QStringLiteral("E:\\Bak"), QString());
    EXPECT_EQ(run(s).ExitCode, 0) << log().join(u'\n').toStdString();
    EXPECT_TRUE(hasLine(log(), QStringLiteral("  With: C:\\")));
    // the location inside a drive folder
    s = settings(QStringLiteral("E:\\Bak\\DrvC\\Data"), QString());
    EXPECT_EQ(run(s).ExitCode, 0);
    EXPECT_TRUE(hasLine(log(), QStringLiteral("  With: C:\\Data")));
    // no drive folder anywhere: nothing to compare is a failure
    s = settings(QStringLiteral("E:\\Bak\\DrvC"), QString());
    s.DriveId = QStringLiteral("Lw?");
    EXPECT_EQ(run(s).ExitCode, 4);
    EXPECT_TRUE(hasLine(log(), QStringLiteral("Verification failed - No information found")));
}

// Security copies left out: verify_sources_peer_test.cpp, over both kinds of location.

TEST_F(Verify, ZipArchivesSingleAndPerFolder)
{
    makeSource();
    makeDir(QStringLiteral("E:\\Z"));
    {
        TZipWrite z(QStringLiteral("E:\\Z\\all.zip"), QStringLiteral("C:\\Data\\"), QStringLiteral("pw"), 3, 65536);
        z.SetEncryptNames(true);
        for (const char *f : {"a.txt", "sub\\b.bin", "sub\\empty.txt"})
            z.AddFile(QStringLiteral("C:\\Data\\") + QLatin1String(f), true);
        z.WriteDirectory();
    }
    TVerifySettings s = settings(QStringLiteral("E:\\Z\\all.zip"), QStringLiteral("C:\\Data"));
    s.VerifyMode = 2;
    s.Password = QStringLiteral("pw");
    EXPECT_EQ(run(s).ExitCode, 0) << log().join(u'\n').toStdString();
    EXPECT_TRUE(hasLine(log(), QStringLiteral("(3 files verified)")));

    // a wrong fixed password: one error per file, no question
    s.Password = QStringLiteral("wrong");
    FakeUi ui;
    EXPECT_EQ(run(s, &ui).ExitCode, 4);
    EXPECT_EQ(ui.passwordQuestions, 0);

    for (const QString &folder : {QString(), QStringLiteral("sub\\")}) {
        makeDir(QStringLiteral("E:\\P\\") + folder);
        TZipWrite z(QStringLiteral("E:\\P\\") + folder + QStringLiteral("ORV-Zip.zip"), QStringLiteral("C:\\Data\\") + folder,
                    QString(), 0, 65536);
        for (const DirEntryName &n : {DirEntryName{"a.txt", ""}, DirEntryName{"b.bin", "sub\\"},
                                      DirEntryName{"empty.txt", "sub\\"}})
            if (folder == QLatin1String(n.folder))
                z.AddFile(QStringLiteral("C:\\Data\\") + folder + QLatin1String(n.name), true);
        z.WriteDirectory();
    }
    s = settings(QStringLiteral("E:\\P\\ORV-Zip.zip"), QStringLiteral("C:\\Data"));
    s.VerifyMode = 1;
    EXPECT_EQ(run(s).ExitCode, 0) << log().join(u'\n').toStdString();
    EXPECT_TRUE(hasLine(log(), QStringLiteral("(3 files verified)")));
    drives.write(QStringLiteral("C:\\Data\\sub\\empty.txt"), "now with content");
    EXPECT_EQ(run(s).ExitCode, 4);
}

TEST_F(Verify, StartFailuresAndCancel)
{
    TVerifySettings s = settings(QString(), QStringLiteral("C:\\Data"));
    EXPECT_EQ(run(s).ExitCode, 3); // nothing to verify is no success
    s = settings(QStringLiteral("E:\\Missing"), QStringLiteral("C:\\"));
    EXPECT_EQ(run(s).ExitCode, 3);
    EXPECT_TRUE(hasLine(log(), QStringLiteral("  *** Could not find directory: \"E:\\Missing\" (S)")))
        << log().join(u'\n').toStdString();
    makeDir(QStringLiteral("E:\\Bak"));
    s = settings(QStringLiteral("E:\\Bak"), QStringLiteral("C:\\NoRef"));
    EXPECT_EQ(run(s).ExitCode, 3);
    EXPECT_TRUE(hasLine(log(), QStringLiteral("\"C:\\NoRef\" (D)")));

    // an encrypted copy without a fixed password: the question's Cancel ends the run
    write(QStringLiteral("C:\\Data\\x.txt"), "x");
    ASSERT_EQ(backupFile(Form::Enc, QStringLiteral("C:\\Data\\x.txt"), QStringLiteral("E:\\Enc\\x.txt.enc")), 0u);
    FakeUi ui;
    s = settings(QStringLiteral("E:\\Enc"), QStringLiteral("C:\\Data"));
    EXPECT_EQ(run(s, &ui).ExitCode, 5);
    ui.passwordAnswers = {QStringLiteral("secret")};
    EXPECT_EQ(run(s, &ui).ExitCode, 0);
}

// Small plain copies are compared side by side while the next files are looked at: the log
// names every file once, in the order of the backup's listing, whether it was verified, differs
// or has no reference (a gzip copy, compared on its own, among them).
TEST_F(Verify, ManySmallFilesAreReportedInTheListingsOrder)
{
    // (more files than the copy queues hold: the walk takes the oldest outcomes while it goes on)
    for (int i = 0; i < 160; ++i) {
        const QString rel = QStringLiteral("m\\f%1.txt").arg(i, 3, 10, QLatin1Char('0'));
        write(QStringLiteral("C:\\Data\\") + rel, QByteArray("text ").append(QByteArray::number(i)).repeated(50 + i));
        ASSERT_EQ(backupFile(i == 20 ? Form::Gz : Form::Plain, QStringLiteral("C:\\Data\\") + rel,
                             QStringLiteral("E:\\Bak\\") + rel + (i == 20 ? QStringLiteral(".gz") : QString())),
                  0u);
    }
    write(QStringLiteral("C:\\Data\\m\\f007.txt"), QByteArray("changed"));
    write(QStringLiteral("C:\\Data\\m\\f131.txt"), QByteArray("changed too"));
    QFile::remove(host(QStringLiteral("C:\\Data\\m\\f012.txt")));
    EXPECT_NE(run(settings(QStringLiteral("E:\\Bak"), QStringLiteral("C:\\Data"))).ExitCode, 0);

    QStringList order;
    for (const toolfiles::DirEntry &f : toolfiles::ListFolder(QStringLiteral("E:\\Bak\\m\\")))
        order << QStringLiteral("m\\") + (f.name.endsWith(QLatin1String(".gz")) ? f.name.chopped(3) : f.name);
    const QRegularExpression name(QStringLiteral("(m\\\\f\\d\\d\\d\\.txt)"));
    QStringList named, failed;
    for (const QString &l : log()) {
        const auto m = name.match(l);
        if (!m.hasMatch())
            continue;
        if (!named.contains(m.captured(1)))
            named << m.captured(1);
        if (!l.contains(QStringLiteral("Verified: ")) && !l.contains(QStringLiteral("=>"))
            && !failed.contains(m.captured(1)))
            failed << m.captured(1);
    }
    EXPECT_EQ(named, order) << log().join(u'\n').toStdString();
    failed.sort();
    EXPECT_EQ(failed, QStringList({QStringLiteral("m\\f007.txt"), QStringLiteral("m\\f012.txt"), QStringLiteral("m\\f131.txt")}))
        << log().join(u'\n').toStdString();
}

// The comparisons of one folder's small files go on while the walk goes into the next folders:
// the log still names the files in the walk's order, each folder's files (in the order of its
// listing) before anything logged for the folders below it (here a name clashing by case) and
// before their files.
TEST_F(Verify, AcrossFoldersTheFilesAreReportedInTheWalksOrder)
{
    const QStringList folders = {QStringLiteral("m"), QStringLiteral("m\\n"), QStringLiteral("m\\n\\o"),
                                 QStringLiteral("p")};
    // (more files than the copy queues hold)
    for (const QString &d : folders) {
        for (int i = 0; i < 40; ++i) {
            const QString rel = d + QStringLiteral("\\f%1.txt").arg(i, 2, 10, QLatin1Char('0'));
            write(QStringLiteral("C:\\Data\\") + rel, QByteArray("text ").append(rel.toUtf8()).repeated(40 + i));
            ASSERT_EQ(backupFile(Form::Plain, QStringLiteral("C:\\Data\\") + rel, QStringLiteral("E:\\Bak\\") + rel), 0u);
        }
    }
    write(QStringLiteral("C:\\Data\\m\\f05.txt"), QByteArray("changed"));
    write(QStringLiteral("C:\\Data\\m\\n\\o\\f09.txt"), QByteArray("changed too"));
    // a second name of m\n\o\f03.txt differing by case: an error of that folder
    {
        QFile f(host(QStringLiteral("E:\\Bak\\m\\n\\o")) + QStringLiteral("/F03.TXT"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("text ").append("m\\n\\o\\f03.txt").repeated(43));
    }
    EXPECT_EQ(run(settings(QStringLiteral("E:\\Bak"), QStringLiteral("C:\\Data"))).ExitCode, 4);

    QStringList order;
    for (const QString &d : folders) {
        if (d == QLatin1String("m\\n\\o"))
            order << QStringLiteral("clash");
        for (const toolfiles::DirEntry &f : toolfiles::ListFolder(QStringLiteral("E:\\Bak\\") + d + u'\\'))
            if (!(f.attr & win::FileAttributeDirectory))
                order << d + u'\\' + f.name;
    }
    const QRegularExpression name(QStringLiteral("((?:[mnop]\\\\)+f\\d\\d\\.txt)"),
                                  QRegularExpression::CaseInsensitiveOption);
    QStringList named;
    for (const QString &l : log()) {
        if (l.contains(QStringLiteral("clashes with another file"))) {
            named << QStringLiteral("clash");
            continue;
        }
        const auto m = name.match(l);
        if (m.hasMatch() && !named.contains(m.captured(1)))
            named << m.captured(1);
    }
    EXPECT_EQ(named.join(u' ').toStdString(), order.join(u' ').toStdString()) << log().join(u'\n').toStdString();
    const QStringList lines = log();
    EXPECT_TRUE(hasLine(lines, QStringLiteral("Status: 3 errors during verification (160 files verified)")))
        << lines.join(u'\n').toStdString();
}

// A reference is a file, found by its name without regard to case: a folder or a link to a
// folder under the stored file's name is no reference, a link to a file is compared by what it
// leads to, and one that leads nowhere cannot be opened.
TEST_F(Verify, AReferenceIsAFileFoundWithoutRegardToCase)
{
    struct Case
    {
        const char *stored; // the stored plain copy in E:\Bak\k
        const char *made;   // what C:\Data\k holds under that name: "file", "FILE" (the name in
                            // capitals), "folder", "link", "linkdir", "dangling"
        const char *line;   // the log's line of the file
    };
    const Case cases[] = {
        {"same.txt", "file", "Verified: k\\same.txt"},
        {"Upper.txt", "FILE", "Verified: k\\Upper.txt"},
        {"folder.txt", "folder", "Reference file not found: C:\\Data\\k\\folder.txt"},
        {"link.txt", "link", "Verified: k\\link.txt"},
        {"linkdir.txt", "linkdir", "Reference file not found: C:\\Data\\k\\linkdir.txt"},
        {"dangling.txt", "dangling", "Verification failed: \"k\\dangling.txt\" (D)"},
    };
    const QByteArray content("the same content\n");
    write(QStringLiteral("C:\\Data\\target.bin"), content);
    makeDir(QStringLiteral("C:\\Data\\targetdir"));
    makeDir(QStringLiteral("C:\\Data\\k"));
    for (const Case &c : cases) {
        const QString name = QString::fromLatin1(c.stored);
        write(QStringLiteral("E:\\Bak\\k\\") + name, content);
        const QString made = QString::fromLatin1(c.made);
        const QString ref = QStringLiteral("C:\\Data\\k\\") + (made == QLatin1String("FILE") ? name.toUpper() : name);
        if (made.compare(QLatin1String("file"), Qt::CaseInsensitive) == 0)
            write(ref, content);
        else if (made == QLatin1String("folder"))
            makeDir(ref);
        else {
            const QString to = made == QLatin1String("link") ? QStringLiteral("C:\\Data\\target.bin")
                : made == QLatin1String("linkdir")           ? QStringLiteral("C:\\Data\\targetdir")
                                                             : QStringLiteral("C:\\Data\\nothing");
            ASSERT_TRUE(QFile::link(host(to), host(ref))) << c.stored;
        }
    }
    EXPECT_EQ(run(settings(QStringLiteral("E:\\Bak"), QStringLiteral("C:\\Data"))).ExitCode, 4);
    const QStringList lines = log();
    for (const Case &c : cases)
        EXPECT_TRUE(hasLine(lines, QString::fromLatin1(c.line))) << c.stored << "\n" << lines.join(u'\n').toStdString();
    EXPECT_TRUE(hasLine(lines, QStringLiteral("Status: 3 errors during verification (6 files verified)")));
}
