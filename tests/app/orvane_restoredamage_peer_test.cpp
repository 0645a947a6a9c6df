// Damage and loss in a backup are never a success of the real program's restore and verify:
// zip archives of other tools with single flipped bits, damaged one-entry zip copies, entries
// that meet on one target, names that differ only in case, a location reached through a link
// and a location that holds nothing.
#include "support/FtpPeer.h"
#include "ToolRunFixture.h"
#include "support/ProgramRun.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"

#include "foundation/ProgramContext.h"
#include "tasks/ExtensionList.h"
#include "tasks/FtpSettings.h"
#include "tasks/TaskFile.h"
#include "tasks/ToolTasks.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <functional>

#include <gtest/gtest.h>

namespace {

// The tests put a backup on drive E: or on an FTP server, damage it or give it an awkward shape,
// and run the real program through runRestore and runVerify. They judge a run by its exit code, by
// the files in C:\Out and by the log. C:\Data holds the originals that verify compares with, and
// the drives, task paths and program runs come from ToolRunTest.
class RestoreDamage : public ToolRunTest
{
protected:

    QString log(const char *name) const
    {
        return QString::fromUtf8(drives.read(QStringLiteral("C:\\Logs\\") + QLatin1String(name)));
    }

    // Restore mode 0 separately stored files, 1 zip archives per folder, 2 one zip archive.
    TRestoreSettings restore(const QString &source, int mode = 0)
    {
        // Starts from the program's initial settings and sets what the tests rely on. Under these
        // values a good copy replaces an existing target: the tests plant an older f2.txt and
        // expect the new data in its place.
        TRestoreSettings r;
        InitRestoreSettings(r);
        r.Source = source;
        r.DestDir = QStringLiteral("C:\\Out");
        r.RestoreMode = mode;
        r.Overwrite = 0;
        r.UnCompress = 3;
        r.LogName = QStringLiteral("C:\\Logs\\r.log");
        r.LogMode = 3;
        return r;
    }

    // Saves the settings as a task file and returns the exit code of the program's run on it. The
    // old log is removed first, so that what log() reads afterwards comes from this run alone.
    int runRestore(const TRestoreSettings &r)
    {
        QFile::remove(drives.host(QStringLiteral("C:\\Logs\\r.log")));
        EXPECT_TRUE(SaveRestoreTask(DefaultPasswordKeyText(), task(QStringLiteral("r.rsj")), r));
        return orvane(QStringLiteral("restore"), task(QStringLiteral("r.rsj")));
    }

    // Compares the backup at source with the folder given as reference instead of with the
    // original places, hence Origin is false and DestDir is set. As in runRestore, the previous
    // log goes first.
    int runVerify(const QString &source, int mode = 0, const QString &reference = QStringLiteral("C:\\Data"))
    {
        TVerifySettings v;
        InitVerifySettings(v);
        v.Source = source;
        v.Origin = false;
        v.DestDir = reference;
        v.VerifyMode = mode;
        v.UnCompress = true;
        v.LogName = QStringLiteral("C:\\Logs\\v.log");
        v.LogMode = 3;
        QFile::remove(drives.host(QStringLiteral("C:\\Logs\\v.log")));
        EXPECT_TRUE(SaveVerifyTask(DefaultPasswordKeyText(), task(QStringLiteral("v.vfj")), v));
        return orvane(QStringLiteral("verify"), task(QStringLiteral("v.vfj")));
    }

    // Runs a program of the machine in the host folder of Folder.
    void run(const QString &program, const QStringList &args, const QString &folder)
    {
        // The external program knows nothing of the mapped drives, so its working folder is
        // translated here, and callers pass file names relative to it or host paths.
        const orvtest::ProgramResult r = orvtest::ProgramRun(program).args(args).workDir(drives.host(folder)).run();
        ASSERT_EQ(r.exitCode, 0) << program.toStdString() << ": " << r.errText().toStdString()
                                 << r.outText().toStdString();
    }

    // Empties C:\Out and plants an older f2.txt. Its content tells three outcomes apart: still
    // "old f2" means the target was left alone, other data means it was replaced, and empty means
    // it was lost.
    void resetOut(const QByteArray &oldF2 = "old f2")
    {
        QDir(drives.host(QStringLiteral("C:\\Out"))).removeRecursively();
        drives.write(QStringLiteral("C:\\Out\\f2.txt"), oldF2);
    }

    // Lists files only, with paths relative to C:\Out and forward slashes, sorted so that a test
    // can compare the whole list. Hidden files are included, so a stray file left by a restore
    // shows up too.
    QStringList outFiles() const
    {
        QStringList l;
        QDirIterator it(drives.host(QStringLiteral("C:\\Out")), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            l << QDir(drives.host(QStringLiteral("C:\\Out"))).relativeFilePath(it.next());
        l.sort();
        return l;
    }
};

// The offset of the central header of the entry Name.
qsizetype centralHeader(const QByteArray &z, const QByteArray &name)
{
    // The end record of a zip archive stands at its end, so the search runs backwards. Without one
    // the result is -1, as it is for a name that is not found.
    const qsizetype end = z.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0)
        return -1;
    // The end record holds the start of the central directory at offset 16 and the number of
    // entries at offset 10, both little-endian.
    qsizetype p = qFromLittleEndian<quint32>(z.constData() + end + 16);
    const int n = qFromLittleEndian<quint16>(z.constData() + end + 10);
    // Each central header has a fixed part of 46 bytes, which must lie within the data before its
    // fields are read.
    for (int i = 0; i < n && p + 46 <= z.size(); ++i) {
        const int nameLen = qFromLittleEndian<quint16>(z.constData() + p + 28);
        if (z.mid(p + 46, nameLen) == name)
            return p;
        // The name is followed by an extra field and a comment, whose lengths stand at offsets 30
        // and 32. For f2.txt without either, the next header starts 46 + 6 = 52 bytes further on.
        p += 46 + nameLen + qFromLittleEndian<quint16>(z.constData() + p + 30)
            + qFromLittleEndian<quint16>(z.constData() + p + 32);
    }
    return -1;
}

// 31 bytes repeated 40 times give 1240 bytes. Such repetitive text shrinks well, so the compressed
// and uncompressed sizes in the headers differ and each can be damaged on its own.
const QByteArray kF2 = QByteArray("the second file of the archive\n").repeated(40);

} // namespace

// One flipped bit in the directory of an archive written by another tool: the entry is a file
// or an error in restore (both storage modes of archives) and verify, never silently dropped or
// restored under another name.
TEST_F(RestoreDamage, FlippedHeaderBitsOfArchivesFromOtherTools)
{
    drives.write(QStringLiteral("C:\\Data\\a.txt"), "alpha");
    drives.write(QStringLiteral("C:\\Data\\f2.txt"), kF2);
    drives.write(QStringLiteral("C:\\Data\\c.txt"), "gamma");
    // The entry to be damaged lies between two sound ones, so the checks of a.txt and c.txt show
    // whether the program still reads the directory correctly before and after it.
    const QStringList names{QStringLiteral("a.txt"), QStringLiteral("f2.txt"), QStringLiteral("c.txt")};
    struct Tool
    {
        const char *name;
        std::function<void()> make; // writes C:\Data\all.zip
    };
    // Three writers are used because each fills the header fields in its own way, and the result
    // of a flip must not depend on that.
    const Tool tools[] = {
        {"Python zipfile",
         [&] {
             run(orvtest::peerPython(),
                 QStringList{QStringLiteral("-c"), QStringLiteral("import zipfile,sys\nz=zipfile.ZipFile('all.zip','w',zipfile.ZIP_DEFLATED)\n"
                                                       "for n in sys.argv[1:]: z.write(n)\nz.close()")}
                     + names,
                 QStringLiteral("C:\\Data"));
         }},
        {"Info-ZIP", [&] { run(QStringLiteral("zip"), QStringList{QStringLiteral("-q"), QStringLiteral("all.zip")} + names, QStringLiteral("C:\\Data")); }},
        {"7z",
         [&] {
             run(QStringLiteral("7z"), QStringList{QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-bd"), QStringLiteral("all.zip")} + names,
                 QStringLiteral("C:\\Data"));
         }},
    };
    struct Flip
    {
        const char *name;
        int offset;     // in the central header of f2.txt
        quint8 mask;    // xor
        bool restored;  // the data comes back (a warning), else the old target stays (an error)
    };
    // Offsets count from the start of the central header: CRC at 16, compressed size at 20,
    // uncompressed size at 24, external attributes at 38, name from 46 on. The name flip hits its
    // fifth character, where 'x' (0x78) becomes 'y' (0x79). The size flip at 24 turns 1240 into
    // 1241.
    const Flip flips[] = {
        {"folder bit in the attributes (0x20 -> 0x30)", 38, 0x10, true},
        {"attributes 0xFF", 38, 0xFF, true},
        {"name f2.txt -> f2.tyt", 46 + 4, 0x01, false},
        {"uncompressed size", 24, 0x01, false},
        {"compressed size", 20, 0x04, false},
        {"CRC", 16, 0x80, false},
    };
    for (const Tool &t : tools) {
        SCOPED_TRACE(t.name);
        // The zip and 7z programs add to an archive that already exists, so each tool has to start
        // without one.
        QFile::remove(drives.host(QStringLiteral("C:\\Data\\all.zip")));
        t.make();
        const QByteArray pristine = drives.read(QStringLiteral("C:\\Data\\all.zip"));
        // C:\Data is also the reference folder of runVerify and should hold just the three
        // originals.
        QFile::remove(drives.host(QStringLiteral("C:\\Data\\all.zip")));
        const qsizetype ch = centralHeader(pristine, "f2.txt");
        // Both -1 for a missing entry and 0 are wrong here, since the local headers and data come
        // before the central directory.
        ASSERT_GT(ch, 0);
        for (const Flip &f : flips) {
            SCOPED_TRACE(f.name);
            QByteArray z = pristine;
            // Tools differ in whether they set 0x20, so it is set first and the flip then gives
            // the same low bits: 0x00 becomes 0x20 and then 0x30. The mask 0xFF stands for the
            // final value itself, not for an exclusive or.
            if (f.offset == 38)
                z[ch + 38] = char(f.mask == 0xFF ? 0xFF : (quint8(z[ch + 38]) | 0x20) ^ f.mask);
            else
                z[ch + f.offset] = char(quint8(z[ch + f.offset]) ^ f.mask);
            QDir(drives.host(QStringLiteral("E:\\Z"))).removeRecursively();
            drives.write(QStringLiteral("E:\\Z\\all.zip"), z);
            for (const int mode : {1, 2}) {
                SCOPED_TRACE(mode == 1 ? "zip archives per folder" : "one zip archive");
                resetOut();
                // The exit code is 4 in both outcomes, because even an entry whose data comes back
                // leaves a warning. What differs is the content of f2.txt and the word in the log.
                EXPECT_EQ(runRestore(restore(QStringLiteral("E:\\Z\\all.zip"), mode)), 4) << log("r.log").toStdString();
                EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\f2.txt")), f.restored ? kF2 : QByteArray("old f2"));
                EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\a.txt")), QByteArray("alpha"));
                EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\c.txt")), QByteArray("gamma"));
                // The whole list is compared, so an entry restored under its damaged name, f2.tyt,
                // would show as a fourth file.
                EXPECT_EQ(outFiles(), (QStringList{QStringLiteral("a.txt"), QStringLiteral("c.txt"), QStringLiteral("f2.txt")}));
                EXPECT_TRUE(log("r.log").contains(f.restored ? QStringLiteral("Warning - ") : QStringLiteral("Error - ")))
                    << log("r.log").toStdString();
                EXPECT_FALSE(log("r.log").contains(QStringLiteral("Status: OK"))) << log("r.log").toStdString();
            }
            EXPECT_EQ(runVerify(QStringLiteral("E:\\Z\\all.zip"), 2), 4) << log("v.log").toStdString();
        }
        // the archive as the tool wrote it restores and verifies
        drives.write(QStringLiteral("E:\\Z\\all.zip"), pristine);
        resetOut();
        // This run proves that the failures above come from the flipped bytes and not from the way
        // the tool writes its archives.
        EXPECT_EQ(runRestore(restore(QStringLiteral("E:\\Z\\all.zip"), 2)), 0) << log("r.log").toStdString();
        EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\f2.txt")), kF2);
        EXPECT_EQ(runVerify(QStringLiteral("E:\\Z\\all.zip"), 2), 0) << log("v.log").toStdString();
    }
}

// A damaged one-entry zip copy of a backup with "compress as zip" is reported as the other
// per-file forms report theirs: the run fails and the target's older file stays, also when the
// restore synchronises the target.
TEST_F(RestoreDamage, DamagedZipCopiesOfABackupFailAndKeepTheOldTarget)
{
    // This file's copy stays undamaged throughout, and its restore shows that one bad copy does
    // not stop the others.
    drives.write(QStringLiteral("C:\\Data\\f1.txt"), "first");
    drives.write(QStringLiteral("C:\\Data\\f2.txt"), kF2);
    TTaskFile backup(ProgramContext());
    backup.ResetTask();
    TTaskSettings &s = backup.Settings;
    s.Destination = QStringLiteral("E:\\Bak");
    s.DestMode = StorageModes::OneDir;
    // Together these two options store each file in a zip archive of its own, so f2.txt becomes
    // f2.txt.zip in the backup.
    s.Compress = true;
    s.ZipCompress = true;
    auto e = std::make_unique<TExtensionList>(TTimePeriod(), TSubDirMode::Normal);
    e->SPath = e->VPath = QStringLiteral("C:\\Data");
    e->Selected = true;
    backup.Sources.Add(std::move(e));
    ASSERT_TRUE(backup.SaveTaskFile(task(QStringLiteral("b.buj"))));
    ASSERT_EQ(orvane(QStringLiteral("force"), task(QStringLiteral("b.buj"))), 0);
    const QString copy = QStringLiteral("E:\\Bak\\f2.txt.zip");
    const QByteArray pristine = drives.read(copy);
    // The damages below write to fixed positions up to byte 50, so there must be a real archive to
    // work on.
    ASSERT_FALSE(pristine.isEmpty());
    struct Damage
    {
        const char *name;
        std::function<QByteArray(QByteArray)> apply;
    };
    // Zeroing the first 64 bytes wipes the local header and its signature but leaves the directory
    // at the end. Cutting the archive in half loses that directory's end record. Byte 6 is the low
    // byte of the local header's flags, of which only bit 0x80 is cleared.
    const Damage damages[] = {
        {"first 64 bytes zeroed", [](QByteArray z) { return z.replace(0, 64, QByteArray(64, '\0')); }},
        {"truncated to 0", [](QByteArray) { return QByteArray(); }},
        {"cut in half", [](QByteArray z) { return z.left(z.size() / 2); }},
        {"copy flag of the local header cleared", [](QByteArray z) { z[6] = char(z[6] & ~0x80); return z; }},
        {"byte of the data flipped", [](QByteArray z) { z[50] = char(z[50] ^ 0x5A); return z; }},
    };
    for (const Damage &d : damages) {
        SCOPED_TRACE(d.name);
        // Each damage is applied to the pristine bytes, so the damages do not add up from round to
        // round.
        drives.write(copy, d.apply(pristine));
        // When synchronising, f2.txt must not be treated as a file that the backup lacks: the
        // damaged copy still stands for it, so the older target stays.
        for (const bool sync : {false, true}) {
            SCOPED_TRACE(sync ? "synchronised" : "plain restore");
            resetOut();
            TRestoreSettings r = restore(QStringLiteral("E:\\Bak"));
            r.SyncMode = sync;
            EXPECT_EQ(runRestore(r), 4) << log("r.log").toStdString();
            EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\f2.txt")), QByteArray("old f2")) << log("r.log").toStdString();
            EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\f1.txt")), QByteArray("first"));
            // A damaged copy must not be taken for an ordinary file and restored under its stored
            // name.
            EXPECT_FALSE(QFileInfo::exists(drives.host(QStringLiteral("C:\\Out\\f2.txt.zip"))));
            EXPECT_TRUE(log("r.log").contains(QStringLiteral("f2.txt.zip"))) << log("r.log").toStdString();
        }
        EXPECT_EQ(runVerify(QStringLiteral("E:\\Bak")), 4) << log("v.log").toStdString();
    }
    // a zip file of the user's own (no copy) stays a file
    drives.write(copy, pristine);
    // An archive made by the zip program, standing in the backup beside the real copies. It has to
    // come back byte for byte under its own name instead of being unpacked.
    run(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("mine.zip"), QStringLiteral("f1.txt")}, QStringLiteral("C:\\Data"));
    QFile::copy(drives.host(QStringLiteral("C:\\Data\\mine.zip")), drives.host(QStringLiteral("E:\\Bak\\mine.zip")));
    resetOut();
    EXPECT_EQ(runRestore(restore(QStringLiteral("E:\\Bak"))), 0) << log("r.log").toStdString();
    // With the pristine copy back in place, the same restore replaces the older target, so the
    // earlier failures were due to the damage alone.
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\f2.txt")), kF2);
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\mine.zip")), drives.read(QStringLiteral("C:\\Data\\mine.zip")));
}

// Entries of one archive that meet on one target: the first one is restored, each further one
// is an error of the run.
TEST_F(RestoreDamage, EntriesMeetingOnOneTarget)
{
    // The archive holds three clashing pairs: names differing in case, the same name twice, and
    // one path written with a slash and with a backslash. The four backslashes here become two in
    // the Python source and one in the entry name. The warning filter silences Python's complaint
    // about the repeated name.
    const QString script = QStringLiteral(
        "import zipfile,sys,warnings\nwarnings.simplefilter('ignore')\n"
        "z=zipfile.ZipFile(sys.argv[1],'w')\n"
        "for n,d in [('Dup.txt','first Dup'),('dup.txt','second dup'),('same.txt','first same'),"
        "('same.txt','second same'),('d/x.txt','first x'),('d\\\\x.txt','second x'),('ok.txt','ok')]:\n"
        "    z.writestr(n,d)\nz.close()");
    struct Case
    {
        const char *name;
        const char *archive;
        int mode;
        QStringList clashing; // the entries reported
    };
    // Restoring one archive reports three clashes. For archives per folder the list leaves out the
    // pair below d, so two errors are expected, and the content of d\x.txt is checked only for
    // mode 2.
    const Case cases[] = {
        {"one zip archive", "E:\\Z\\all.zip", 2, {QStringLiteral("dup.txt"), QStringLiteral("same.txt"), QStringLiteral("d\\x.txt")}},
        {"zip archives per folder", "E:\\Z\\all.zip", 1, {QStringLiteral("dup.txt"), QStringLiteral("same.txt")}},
    };
    QDir().mkpath(drives.host(QStringLiteral("E:\\Z")));
    // Python writes to the host's file system, so it gets the translated path of the archive,
    // whose folder has to exist already.
    run(orvtest::peerPython(), {QStringLiteral("-c"), script, drives.host(QStringLiteral("E:\\Z\\all.zip"))}, QStringLiteral("E:\\Z"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(drives.host(QStringLiteral("C:\\Out"))).removeRecursively();
        EXPECT_EQ(runRestore(restore(QLatin1String(c.archive), c.mode)), 4) << log("r.log").toStdString();
        EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\Dup.txt")), QByteArray("first Dup"));
        EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\same.txt")), QByteArray("first same"));
        EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\ok.txt")), QByteArray("ok"));
        if (c.mode == 2)
            EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\d\\x.txt")), QByteArray("first x"));
        const QString l = log("r.log");
        // Each rejected entry must appear in parentheses in the log by the name it has in the
        // archive, so that the user can tell which of the two was left out.
        for (const QString &n : c.clashing)
            EXPECT_TRUE(l.contains(u'(' + n + u')')) << n.toStdString() << "\n" << l.toStdString();
        // The total must equal the number of clashes listed: a first entry counted as an error or
        // a clash passed over would both change it.
        EXPECT_TRUE(l.contains(QStringLiteral("%1 error(s) during restore").arg(c.clashing.size()))) << l.toStdString();
    }
}

// Names of one folder of a backup that differ only in case (written by another tool or kept on a
// server): the second one is an error of restore and verify, never passed over.
TEST_F(RestoreDamage, NamesDifferingOnlyInCase)
{
    // The two names are separate files only because the host's file system distinguishes case. On
    // the Windows paths that the program works with they meet on one target.
    drives.write(QStringLiteral("E:\\Bak\\README.txt"), "upper");
    drives.write(QStringLiteral("E:\\Bak\\readme.txt"), "lower");
    drives.write(QStringLiteral("E:\\Bak\\other.txt"), "other");
    drives.write(QStringLiteral("C:\\Data\\README.txt"), "upper");
    drives.write(QStringLiteral("C:\\Data\\other.txt"), "other");
    QDir(drives.host(QStringLiteral("C:\\Out"))).removeRecursively();
    EXPECT_EQ(runRestore(restore(QStringLiteral("E:\\Bak"))), 4) << log("r.log").toStdString();
    // One file is other.txt and the second is one of the two readme files. The test leaves open
    // which of them wins.
    EXPECT_EQ(outFiles().size(), 2);
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\other.txt")), QByteArray("other"));
    EXPECT_TRUE(log("r.log").contains(QStringLiteral("clashes"))) << log("r.log").toStdString();
    EXPECT_EQ(runVerify(QStringLiteral("E:\\Bak")), 4) << log("v.log").toStdString();
    EXPECT_TRUE(log("v.log").contains(QStringLiteral("clashes"))) << log("v.log").toStdString();
}

// A location that is itself a symbolic link is followed by restore, verify and clean-up; a link
// below it stays unentered.
TEST_F(RestoreDamage, ALinkedLocationIsFollowed)
{
    // E:\Real holds the backup and E:\Link points to it. E:\Real\inner points to E:\Elsewhere,
    // whose file must turn up neither in the restore nor in the count of verified files, and must
    // survive the clean-up.
    drives.write(QStringLiteral("E:\\Real\\a.txt"), "alpha");
    drives.write(QStringLiteral("E:\\Real\\sub\\b.txt"), "beta");
    drives.write(QStringLiteral("E:\\Elsewhere\\x.txt"), "not part of the backup");
    drives.write(QStringLiteral("C:\\Data\\a.txt"), "alpha");
    drives.write(QStringLiteral("C:\\Data\\sub\\b.txt"), "beta");
    ASSERT_TRUE(QFile::link(drives.host(QStringLiteral("E:\\Real")), drives.host(QStringLiteral("E:\\Link"))));
    ASSERT_TRUE(QFile::link(drives.host(QStringLiteral("E:\\Elsewhere")), drives.host(QStringLiteral("E:\\Real\\inner"))));
    // The order matters: the round for mode 0 needs the plain files, which the round for mode 1
    // replaces with archives.
    for (const int mode : {0, 1}) {
        SCOPED_TRACE(mode == 0 ? "separately stored files" : "zip archives per folder");
        QString source = QStringLiteral("E:\\Link");
        if (mode == 1) {
            // Each folder gets an archive of the same name, a.zip, holding its own file. The
            // originals are then removed, so the restored data can only come from the archives.
            run(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("a.zip"), QStringLiteral("a.txt")}, QStringLiteral("E:\\Real"));
            run(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("a.zip"), QStringLiteral("b.txt")}, QStringLiteral("E:\\Real\\sub"));
            QFile::remove(drives.host(QStringLiteral("E:\\Real\\a.txt")));
            QFile::remove(drives.host(QStringLiteral("E:\\Real\\sub\\b.txt")));
            source += QStringLiteral("\\a.zip");
        }
        QDir(drives.host(QStringLiteral("C:\\Out"))).removeRecursively();
        EXPECT_EQ(runRestore(restore(source, mode)), 0) << log("r.log").toStdString();
        // The exact list also rules out inner/x.txt, which would appear if the restore had entered
        // the link below the location.
        EXPECT_EQ(outFiles(), (QStringList{QStringLiteral("a.txt"), QStringLiteral("sub/b.txt")})) << log("r.log").toStdString();
        EXPECT_EQ(runVerify(source, mode), 0) << log("v.log").toStdString();
        EXPECT_TRUE(log("v.log").contains(QStringLiteral("2 files verified"))) << log("v.log").toStdString();
    }
    TCleanupSettings c;
    InitCleanupSettings(c);
    // The clean-up is given the link as well. What it should delete are the two archives that the
    // last round of the loop left behind it.
    c.Directory = QStringLiteral("E:\\Link");
    c.AgeMode = 0;
    ASSERT_TRUE(SaveCleanupTask(DefaultPasswordKeyText(), task(QStringLiteral("c.cuj")), c));
    EXPECT_EQ(orvane(QStringLiteral("clean"), task(QStringLiteral("c.cuj"))), 0);
    EXPECT_FALSE(QFileInfo::exists(drives.host(QStringLiteral("E:\\Real\\a.zip"))));
    EXPECT_FALSE(QFileInfo::exists(drives.host(QStringLiteral("E:\\Real\\sub\\a.zip"))));
    EXPECT_EQ(drives.read(QStringLiteral("E:\\Elsewhere\\x.txt")), QByteArray("not part of the backup"));
}

// Nothing restored from a location that holds nothing is no success (exit 3, as verify); a
// location whose files are only not selected is.
TEST_F(RestoreDamage, AnEmptyLocationIsNoSuccess)
{
    // The location holds an empty subfolder and a time stamp file. Neither counts as backed-up
    // data, so the result is the same as for a location with nothing in it.
    QDir().mkpath(drives.host(QStringLiteral("E:\\Empty\\sub")));
    drives.write(QStringLiteral("E:\\Empty\\$TimeStamp.orvu"), "stamp");
    for (const bool sync : {false, true}) {
        SCOPED_TRACE(sync ? "synchronised" : "plain restore");
        resetOut();
        TRestoreSettings r = restore(QStringLiteral("E:\\Empty"));
        // A synchronising restore from an empty location must not clear the target: the older
        // f2.txt is expected to stay in both rounds.
        r.SyncMode = sync;
        EXPECT_EQ(runRestore(r), 3) << log("r.log").toStdString();
        EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\f2.txt")), QByteArray("old f2"));
    }
    EXPECT_EQ(runVerify(QStringLiteral("E:\\Empty")), 3) << log("v.log").toStdString();
    // files that the filter leaves out
    drives.write(QStringLiteral("E:\\Empty\\sub\\x.log"), "log");
    // The location now has a file, and the filter *.txt passes over x.log. Nothing is restored
    // here either, yet the run ends with 0 because the backup itself is not empty.
    TRestoreSettings r = restore(QStringLiteral("E:\\Empty"));
    r.Filter.Mode = TFilterMode::Include;
    r.Filter.Text = QStringLiteral("*.txt");
    EXPECT_EQ(runRestore(r), 0) << log("r.log").toStdString();
}

// Over FTP: names of one server folder that differ only in case are errors of restore and
// verify, and a zip copy without a local header at its start is a damaged copy, not a file.
TEST_F(RestoreDamage, OverFtpCaseClashesAndZeroedZipCopiesAreErrors)
{
    // The folder is declared before the peer, so it is destroyed after it and outlives the server
    // that uses it.
    orvtest::TempDir server;
    orvtest::FtpPeer peer;
    ASSERT_TRUE(peer.Start(orvtest::FtpPeer::Mode::Plain, server.path())) << peer.Errors().toStdString();
    // Writes straight into the server's folder, creating subfolders as needed, so the files exist
    // without any upload by the program. The file is closed when the lambda returns, before the
    // program reads it.
    auto put = [&](const QString &name, const QByteArray &data) {
        QDir().mkpath(QFileInfo(server.file(name)).absolutePath());
        QFile f(server.file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    };
    put(QStringLiteral("bak/README.txt"), "upper");
    put(QStringLiteral("bak/readme.txt"), "lower");
    // Only zero bytes: there is neither a local header nor a directory, so the name alone tells
    // that this was meant to be a copy of f2.txt.
    put(QStringLiteral("bak/f2.txt.zip"), QByteArray(200, '\0'));
    put(QStringLiteral("bak/ok.txt"), "ok");
    drives.write(QStringLiteral("C:\\Data\\README.txt"), "upper");
    drives.write(QStringLiteral("C:\\Data\\ok.txt"), "ok");
    TFtpParams p;
    InitFtpParams(p);
    p.Host = QStringLiteral("127.0.0.1");
    p.Port = peer.Port();
    p.Username = peer.User();
    p.Password = peer.Password();
    p.Directory = QStringLiteral("/bak");
    // No change of case is asked for, so the two readme names stay different and their clash has
    // to be noticed.
    p.CaseMode = TTextChange::None;
    p.ConnTimeout = 30000;
    p.ResponseTimeOut = 60000;

    resetOut();
    // The test creates nothing at C:\Last. The files to restore come from the folder /bak of the
    // server, named in the FTP parameters.
    TRestoreSettings r = restore(QStringLiteral("C:\\Last"));
    r.FtpBackup = true;
    r.FtpParams = p;
    EXPECT_EQ(runRestore(r), 4) << log("r.log").toStdString();
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\f2.txt")), QByteArray("old f2"));
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\ok.txt")), QByteArray("ok"));
    EXPECT_FALSE(QFileInfo::exists(drives.host(QStringLiteral("C:\\Out\\f2.txt.zip"))));
    EXPECT_EQ(outFiles().size(), 3); // f2.txt, ok.txt and one of the two readme files
    EXPECT_TRUE(log("r.log").contains(QStringLiteral("clashes")) && log("r.log").contains(QStringLiteral("f2.txt.zip")))
        << log("r.log").toStdString();

    // Built here because runVerify takes no FTP parameters. The log name matches the one runVerify
    // uses, so log() finds it in the same place.
    TVerifySettings v;
    InitVerifySettings(v);
    v.FtpBackup = true;
    v.FtpParams = p;
    v.Origin = false;
    v.DestDir = QStringLiteral("C:\\Data");
    v.LogName = QStringLiteral("C:\\Logs\\v.log");
    v.LogMode = 3;
    ASSERT_TRUE(SaveVerifyTask(DefaultPasswordKeyText(), task(QStringLiteral("v.vfj")), v));
    // One run covers both problems and ends with 4. The log check that follows makes sure the case
    // clash was among the errors and did not hide behind the damaged zip copy.
    EXPECT_EQ(orvane(QStringLiteral("verify"), task(QStringLiteral("v.vfj"))), 4);
    EXPECT_TRUE(log("v.log").contains(QStringLiteral("clashes"))) << log("v.log").toStdString();
}

// The log names what failed: the archive that is not there, the target in the way of a file or
// of a folder.
TEST_F(RestoreDamage, TheLogNamesWhatFailed)
{
    // The folder exists but is empty, so what is missing is the archive itself, and its full path
    // must be in the log.
    QDir().mkpath(drives.host(QStringLiteral("E:\\Z")));
    resetOut();
    EXPECT_EQ(runRestore(restore(QStringLiteral("E:\\Z\\missing.zip"), 1)), 4) << log("r.log").toStdString();
    EXPECT_TRUE(log("r.log").contains(QStringLiteral("E:\\Z\\missing.zip"))) << log("r.log").toStdString();

    // Two opposite collisions: the file f.txt meets a folder of that name in the target, and the
    // folder d meets a file.
    drives.write(QStringLiteral("E:\\Bak\\f.txt"), "a file where the target has a folder");
    drives.write(QStringLiteral("E:\\Bak\\d\\x.txt"), "a file in a folder where the target has a file");
    QDir(drives.host(QStringLiteral("C:\\Out"))).removeRecursively();
    drives.write(QStringLiteral("C:\\Out\\f.txt\\inner.txt"), "the user's folder");
    drives.write(QStringLiteral("C:\\Out\\d"), "the user's file");
    EXPECT_EQ(runRestore(restore(QStringLiteral("E:\\Bak"))), 4) << log("r.log").toStdString();
    const QString l = log("r.log");
    // The quoted paths are those of the targets in the way, not of the files in the backup, since
    // these are what the user has to move.
    EXPECT_TRUE(l.contains(QStringLiteral(": \"C:\\Out\\f.txt\"")) && l.contains(QStringLiteral(": \"C:\\Out\\d\"")))
        << l.toStdString();
    // Neither obstacle may be removed to make room: the folder keeps its content and the file its
    // data.
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\f.txt\\inner.txt")), QByteArray("the user's folder"));
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\d")), QByteArray("the user's file"));
}
