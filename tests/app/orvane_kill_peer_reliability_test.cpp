// A backup run killed at a random moment never leaves a damaged file under a final name: every
// destination file is afterwards either the copy of the previous run or the complete new copy,
// and the next run brings the destination back in line with the source. In the zip modes every
// archive under its final name (with its segments) is the previous one or a complete new one (7z
// tests and unpacks it). A verified run's copies wait for their batch's commit and read-back
// before they take their names: what a kill leaves under a final name was read back whole.
//
// The real program runs a task of a few hundred small files and one large one (above the copy
// buffer, so it takes the streaming road); each round changes some files, adds a few (and, with
// synchronisation, deletes a few), starts the run and kills it (SIGKILL) after a seeded random
// delay within the time a run takes, checks the destination, then lets a run finish and checks
// the destination against the source. Most kills must hit a running program, or the test proves
// nothing: it fails when too few did.
#include "PeerFtpTask.h"
#include "support/FtpPeer.h"
#include "support/ProgramRun.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"

#include "foundation/AesLib.h"
#include "foundation/ProgramContext.h"
#include "tasks/TaskFile.h"
#include "transfer/CopyThread.h"
#include "transfer/GUnZipThread.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

constexpr int kFiles = 300;
constexpr int kKillPoints = 6;
constexpr int kBuffer = 262144;              // the task's copy buffer
constexpr int kLargeSize = 5 * kBuffer / 2;  // a file above one buffer
const char *const kPassword = "kill-test pass";
const char *const kLarge = "big\\large.dat";

struct ModeCase
{
    const char *name;
    int destMode;
    bool compress;
    bool encrypt;
    const char *suffix; // of the stored copies
    qint64 split = 0;   // zip segment size
    bool sync = false;
    bool ftp = false;
    bool verify = false; // every copy read back before it takes its name
    bool zip() const { return StorageModeFromNumber(destMode).IsZip(); }
};

class KilledRun : public ::testing::TestWithParam<ModeCase>
{
protected:
    orvtest::TempDrives drives{{QStringLiteral("C")}};
    orvtest::TempDir dir, server;
    orvtest::FtpPeer peer;
    QHash<QString, QByteArray> current;  // source path below C:\src -> content
    QHash<QString, QByteArray> previous; // what the last complete run stored
    QString destPrefix;                  // host folder that mirrors C:\src at the destination
    QHash<QByteArray, QByteArray> decoded; // stored bytes (hash) -> what they decode to
    quint32 seed = 0;
    QRandomGenerator rng;

    QString taskPath() const { return QStringLiteral("C:\\Tasks\\kill.buj"); }

    void writeTask(const ModeCase &m)
    {
        TTaskFile task(ProgramContext());
        task.ResetTask();
        TTaskSettings &s = task.Settings;
        s.Destination = QStringLiteral("C:\\dest");
        s.DriveId = QStringLiteral("Drive_?");
        s.TaskBufferSize = kBuffer;
        s.DestMode = StorageModeFromNumber(m.destMode);
        s.Compress = m.compress;
        s.Encrypt = m.encrypt;
        s.MaxZipSize = m.split;
        s.SyncMode = m.sync ? 1 : 0;
        s.Verify = m.verify;
        if (m.ftp) {
            orvtest::SetPeerDestination(s, peer, QStringLiteral("/nightly"));
        }
        s.ZipName = s.UserZipName = QStringLiteral("kill");
        if (m.encrypt) {
            s.FixPwd = true;
            s.SetCryptPwd(QString::fromLatin1(kPassword));
        }
        s.TaskLogMode = 1;
        s.TaskLogName = QStringLiteral("C:\\logs\\kill.log");
        auto e = std::make_unique<TExtensionList>(TTimePeriod(), TSubDirMode::Normal);
        e->SPath = e->VPath = QStringLiteral("C:\\src");
        e->Selected = true;
        task.Sources.Add(std::move(e));
        QDir().mkpath(drives.host(QStringLiteral("C:\\Tasks")));
        ASSERT_TRUE(task.SaveTaskFile(taskPath()));
    }

    QByteArray content(int size)
    {
        QByteArray d(size, Qt::Uninitialized);
        // half random (does not compress), half text (does)
        for (int i = 0; i < size; ++i)
            d[i] = i < size / 2 ? char(rng.bounded(256)) : char('a' + rng.bounded(26));
        return d;
    }

    void writeSource(const QString &rel, const QByteArray &data, qint64 mtime)
    {
        const QString host = drives.write(QStringLiteral("C:\\src\\") + rel, data);
        QFile f(host);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::fromSecsSinceEpoch(mtime), QFileDevice::FileModificationTime));
        current.insert(rel, data);
    }

    // Host folder that receives the backup: the test drive's, or the FTP server's.
    QString destRoot() const
    {
        return GetParam().ftp ? server.file(QStringLiteral("nightly")) : drives.host(QStringLiteral("C:\\dest"));
    }

    void makeTree()
    {
        writeSource(QStringLiteral("marker.dat"), "marker", 1600000000);
        writeSource(QLatin1String(kLarge), content(kLargeSize), 1600000000);
        // 35 folders; 6 with an archive each (7z checks every archive that changed)
        const bool perFolder = GetParam().destMode == 7;
        for (int i = 0; i < kFiles; ++i) {
            const QString rel = QStringLiteral("d%1\\e%2\\f%3.dat")
                                    .arg(i % (perFolder ? 3 : 7))
                                    .arg(i % (perFolder ? 2 : 5))
                                    .arg(i, 4, 10, QLatin1Char('0'));
            writeSource(rel, content(1024 + int(rng.bounded(15 * 1024))), 1600000000);
        }
    }

    // Changes about a fifth of the files and the large one (a later time each round), adds a few
    // and, with synchronisation, deletes a few.
    void changeTree(int round)
    {
        const qint64 when = 1600000000 + 5000LL * (round + 1);
        QStringList keys = current.keys();
        keys.sort();
        for (const QString &rel : std::as_const(keys)) {
            if (rel == QLatin1String("marker.dat") || rel == QLatin1String(kLarge))
                continue;
            if (GetParam().sync && rng.bounded(60) == 0) {
                QFile::remove(drives.host(QStringLiteral("C:\\src\\") + rel));
                current.remove(rel);
            } else if (rng.bounded(5) == 0) {
                writeSource(rel, content(1024 + int(rng.bounded(15 * 1024))), when);
            }
        }
        writeSource(QLatin1String(kLarge), content(kLargeSize), when);
        for (int k = 0; k < 5; ++k)
            writeSource(QStringLiteral("new\\r%1-%2.dat").arg(round).arg(k), content(2048), when);
    }

    // The task file and the run's logs, for a failure message.
    std::string diagnostics()
    {
        QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(drives.read(taskPath()).constData() + 2));
        QDirIterator it(drives.root(QLatin1Char('C')), {QStringLiteral("*.log")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            QFile f(p);
            if (f.open(QIODevice::ReadOnly))
                text += QStringLiteral("\n--- ") + p + QStringLiteral("\n") + QString::fromUtf8(f.readAll().right(3000));
        }
        return text.toStdString();
    }

    // The program set up to run the task.
    orvtest::ProgramRun &setUpRun(orvtest::ProgramRun &p)
    {
        const QString ini = dir.file(QStringLiteral("cfg/orvane.ini"));
        // The work folder (archives for the server are built there) lies on the test drive.
        return p.args(QStringList{QStringLiteral("/force")} + orvtest::headlessOptions(ini)
                      + QStringList{QStringLiteral("/tempdir:C:\\Work"), taskPath()})
            .drives(drives)
            .workDir(dir.path());
    }

    // Runs the task to its end; on any other ending than exit 0 prints what the program wrote and
    // the end of its logs, so that a rare failure can be read from the test's output.
    int runToEnd()
    {
        orvtest::ProgramRun p;
        const orvtest::ProgramResult r = setUpRun(p).timeout(180000).run();
        if (r.exitCode != 0)
            std::printf("run to the end: exit %d%s\n--- output\n%s\n--- errors\n%s\n%s\n", r.exitCode,
                        r.crashed ? " (crashed)" : "", r.out.constData(), r.err.constData(), diagnostics().c_str());
        return r.exitCode;
    }

    // Kills the run after delayMs; false when it ended on its own before.
    bool runAndKill(int delayMs)
    {
        orvtest::ProgramRun p;
        EXPECT_TRUE(setUpRun(p).start());
        if (p.waitForFinished(delayMs))
            return false;
        p.kill();
        return true;
    }

    // What a stored copy holds, decoded; a null array when it cannot be read back.
    QByteArray decode(const QString &host)
    {
        const ModeCase &m = GetParam();
        if (!m.compress && !m.encrypt) {
            QFile f(host);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }
        QFile stored(host);
        if (!stored.open(QIODevice::ReadOnly))
            return QByteArray();
        const QByteArray key = QCryptographicHash::hash(stored.readAll(), QCryptographicHash::Sha256);
        if (decoded.contains(key))
            return decoded.value(key);
        const QString out = drives.host(QStringLiteral("C:\\decoded.bin"));
        QFile::remove(out);
        TEncryption enc(kPassword, 1, kBuffer);
        TGUnZipThread w(windowsPath(host), windowsPath(out), m.encrypt ? &enc : nullptr, true, kBuffer);
        // a large file is decrypted through a temporary file, in a folder of the test drive
        QDir().mkpath(drives.host(QStringLiteral("C:\\Work")));
        w.SetTempDir(QStringLiteral("C:\\Work"));
        w.Start();
        QElapsedTimer t;
        t.start();
        while (!w.Done() && t.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!w.Done() || w.ErrorCode() != 0)
            return QByteArray();
        QFile f(out);
        const QByteArray data = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("\x01undecodable");
        decoded.insert(key, data);
        return data;
    }

    // "C:\..." of a host path on drive C: or in the test's own folder (mapped below C:\work).
    QString windowsPath(const QString &host) const
    {
        const QString root = QDir(drives.root(QLatin1Char('C'))).absolutePath() + QLatin1Char('/');
        QString rel = host.startsWith(root) ? host.mid(root.size()) : QString();
        return QStringLiteral("C:\\") + rel.replace(QLatin1Char('/'), QLatin1Char('\\'));
    }

    static bool isTemporary(const QString &name)
    {
        return name.endsWith(QLatin1String(".tmp")) || name.endsWith(QLatin1String(".~tmp"));
    }

    // The empty file of the destination's write test at the start of a run ("test-" and three
    // digits). A run killed between its creation and its deletion leaves it, and no later run
    // deletes a file of that name (it might be the user's): it is no leftover of the copying.
    static bool isWriteProbe(const QString &name)
    {
        static const QRegularExpression probe(QStringLiteral("^test-[0-9]{3}\\.tmp$"));
        return probe.match(name).hasMatch();
    }

    // Finds the destination folder that mirrors C:\src (the layout differs by storage method).
    void findPrefix()
    {
        if (GetParam().zip())
            return;
        const QString marker = QStringLiteral("marker.dat") + QString::fromLatin1(GetParam().suffix);
        QDirIterator it(destRoot(), {marker}, QDir::Files, QDirIterator::Subdirectories);
        ASSERT_TRUE(it.hasNext()) << "no copy of marker.dat at the destination";
        destPrefix = QFileInfo(it.next()).path() + QLatin1Char('/');
    }

    QString relOf(const QString &host) const
    {
        QString rel = host.mid(destPrefix.size());
        rel.chop(int(qstrlen(GetParam().suffix)));
        return rel.replace(QLatin1Char('/'), QLatin1Char('\\'));
    }

    QHash<QString, QByteArray> previousArchives; // archive -> digest of all its parts, as the last complete run left them
    QHash<QByteArray, QHash<QString, QByteArray>> unpacked; // digest -> what 7z unpacked from such an archive

    // The archives under their final names.
    QStringList finalArchives() const
    {
        QStringList found;
        QDirIterator it(destRoot(), {QStringLiteral("*.zip")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            if (!it.fileName().contains(QLatin1String(".tmp")))
                found << p;
        }
        found.sort();
        return found;
    }

    // The segment files of an archive ("name.z01" and on), in order.
    static QStringList segmentsOf(const QString &archive)
    {
        QStringList parts;
        const QString stem = archive.left(archive.size() - 4);
        for (int i = 1; QFile::exists(stem + QStringLiteral(".z%1").arg(i, 2, 10, QLatin1Char('0'))); ++i)
            parts << stem + QStringLiteral(".z%1").arg(i, 2, 10, QLatin1Char('0'));
        return parts;
    }

    // Digest of an archive with all its parts.
    static QByteArray digestOf(const QString &archive)
    {
        QCryptographicHash h(QCryptographicHash::Sha256);
        for (const QString &part : segmentsOf(archive) + QStringList{archive}) {
            QFile f(part);
            if (f.open(QIODevice::ReadOnly))
                h.addData(f.readAll());
            h.addData(QByteArray("|"));
        }
        return h.result();
    }

    // Tests and unpacks an archive with 7z (which reads the segments of a split one); every entry must be
    // the current source file. The relative source paths of its entries; empty after a failure.
    QStringList checkArchive(const QString &archive, const QString &trace)
    {
        // An archive of the same bytes as one unpacked before holds the same entries.
        const QByteArray digest = digestOf(archive);
        if (unpacked.contains(digest)) {
            const QHash<QString, QByteArray> &known = unpacked[digest];
            for (auto i = known.cbegin(); i != known.cend(); ++i)
                EXPECT_EQ(i.value(), current.value(i.key())) << trace.toStdString() << ": " << i.key().toStdString() << " in "
                                                               << archive.toStdString();
            return known.keys();
        }
        const QString out = dir.file(QStringLiteral("unpacked"));
        QDir(out).removeRecursively();
        const orvtest::ProgramResult z =
            orvtest::ProgramRun(QStringLiteral("7z"))
                .args({QStringLiteral("x"), QStringLiteral("-y"), QStringLiteral("-p") + QString::fromLatin1(kPassword),
                       QStringLiteral("-o") + out, archive})
                .mergeOutput()
                .run();
        if (z.exitCode != 0) {
            ADD_FAILURE() << trace.toStdString() << ": 7z rejects " << archive.toStdString() << "\n" << z.out.toStdString();
            return {};
        }
        // Entry names are relative to the folder the archive stands for: the archive's own place
        // below the destination, then the entry name, below "src".
        QString place = QFileInfo(archive).path().mid(destRoot().size());
        place.replace(QLatin1Char('/'), QLatin1Char('\\'));
        QHash<QString, QByteArray> entries;
        QDirIterator it(out, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            // entry names may hold "\" (which 7z here keeps in the name) or "/"
            QString rel = place + QLatin1Char('\\') + p.mid(out.size() + 1);
            rel.replace(QLatin1Char('/'), QLatin1Char('\\'));
            rel = rel.mid(rel.indexOf(QLatin1String("\\src\\"), 0, Qt::CaseInsensitive) + 5);
            QFile f(p);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray data = f.readAll();
            EXPECT_EQ(data, current.value(rel)) << trace.toStdString() << ": " << rel.toStdString() << " in "
                                                << archive.toStdString();
            entries.insert(rel, data);
        }
        unpacked.insert(digest, entries);
        return entries.keys();
    }

    // Every archive under a final name is the previous one, whole, or a new one, whole.
    int checkZipAfterKill(const QString &trace)
    {
        const QStringList archives = finalArchives();
        if (GetParam().destMode == 4) {
            EXPECT_LE(archives.size(), 1) << trace.toStdString();
        }
        for (const QString &a : archives)
            if (digestOf(a) != previousArchives.value(a))
                checkArchive(a, trace);
        int temporary = 0;
        QDirIterator it(destRoot(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            temporary += it.fileName().contains(QLatin1String(".tmp")) ? 1 : 0;
        }
        return temporary;
    }

    // Every source file in exactly one archive, as it is now; no temporary archive left.
    void checkZipComplete(const QString &trace)
    {
        const QStringList archives = finalArchives();
        if (GetParam().destMode == 4) {
            ASSERT_EQ(archives.size(), 1) << trace.toStdString();
        }
        QStringList all;
        previousArchives.clear();
        for (const QString &a : archives) {
            all += checkArchive(a, trace);
            previousArchives.insert(a, digestOf(a));
        }
        all.sort();
        QStringList expected = current.keys();
        expected.sort();
        EXPECT_EQ(all, expected) << trace.toStdString();
        QDirIterator it(destRoot(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            if (isWriteProbe(it.fileName()))
                continue;
            EXPECT_FALSE(it.fileName().contains(QLatin1String(".tmp"))) << trace.toStdString() << ": temporary archive left: " << p.toStdString();
        }
        previous = current;
    }

    // Every file under a final name is the old or the new copy. Returns the number of temporary files.
    int checkAfterKill(const QString &trace)
    {
        if (GetParam().zip())
            return checkZipAfterKill(trace);
        int temporary = 0;
        QDirIterator it(destRoot(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString host = it.next();
            const QString name = it.fileName();
            if (isTemporary(name)) {
                ++temporary;
                continue;
            }
            if (!host.startsWith(destPrefix) || name.startsWith(QLatin1Char('$')) || name.startsWith(QLatin1Char('.')))
                continue;
            const QString rel = relOf(host);
            if (!current.contains(rel) && !previous.contains(rel)) {
                ADD_FAILURE() << trace.toStdString() << ": unexpected file " << host.toStdString();
                continue;
            }
            const QByteArray got = decode(host);
            const bool isOld = previous.contains(rel) && got == previous.value(rel);
            const bool isNew = got == current.value(rel);
            EXPECT_TRUE(isOld || isNew) << trace.toStdString() << ": " << rel.toStdString() << " is neither the old nor the new copy ("
                                        << got.size() << " bytes)";
        }
        return temporary;
    }

    void checkComplete(const QString &trace)
    {
        if (GetParam().zip()) {
            checkZipComplete(trace);
            return;
        }
        int files = 0;
        QDirIterator it(destRoot(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString host = it.next();
            if (isWriteProbe(it.fileName()))
                continue;
            EXPECT_FALSE(isTemporary(it.fileName())) << trace.toStdString() << ": temporary file left: " << host.toStdString();
            if (host.startsWith(destPrefix) && !it.fileName().startsWith(QLatin1Char('$'))
                && !it.fileName().startsWith(QLatin1Char('.')))
                ++files;
        }
        EXPECT_EQ(files, current.size()) << trace.toStdString();
        for (auto i = current.cbegin(); i != current.cend(); ++i) {
            const QString host = destPrefix + QString(i.key()).replace(QLatin1Char('\\'), QLatin1Char('/'))
                + QString::fromLatin1(GetParam().suffix);
            EXPECT_EQ(decode(host), i.value()) << trace.toStdString() << ": " << i.key().toStdString();
        }
        previous = current;
    }
};

} // namespace

TEST_P(KilledRun, EveryFileIsOldOrNewAndTheNextRunCompletes)
{
    seed = qEnvironmentVariableIsSet("ORV_KILL_SEED") ? quint32(qEnvironmentVariableIntValue("ORV_KILL_SEED"))
                                                      : quint32(QDateTime::currentMSecsSinceEpoch());
    std::printf("kill test %s: seed %u (ORV_KILL_SEED repeats it)\n", GetParam().name, seed);
    rng.seed(seed);

    if (GetParam().ftp) {
        QDir().mkpath(server.file(QStringLiteral("nightly")));
        ASSERT_TRUE(peer.Start(orvtest::FtpPeer::Mode::Plain, server.path())) << peer.Errors().toStdString();
    }
    writeTask(GetParam());
    makeTree();
    ASSERT_EQ(runToEnd(), 0) << diagnostics();
    findPrefix();
    checkComplete(QStringLiteral("first run"));

    // one uncut round to learn how long a run of a round's changes takes
    changeTree(0);
    QElapsedTimer t;
    t.start();
    ASSERT_EQ(runToEnd(), 0);
    const int roundMs = int(qMax<qint64>(t.elapsed(), 200));
    checkComplete(QStringLiteral("round 0"));

    int killed = 0;
    // Delays lie past the program's start and within the time an uncut round takes. A loaded
    // machine makes single runs faster or slower than the measured one (the load of a parallel
    // suite falls off towards its end), so the window follows what the kills meet and the rounds
    // go on, up to three times as many, until enough kills met a running program.
    int lo = roundMs / 20, hi = roundMs * 3 / 4;
    int round = 1;
    for (; round <= kKillPoints || (killed < kKillPoints / 2 && round <= 3 * kKillPoints); ++round) {
        changeTree(round);
        const int delay = lo + int(rng.bounded(qMax(1, hi - lo)));
        const QString trace = QStringLiteral("round %1, killed after %2 ms").arg(round).arg(delay);
        const bool wasKilled = runAndKill(delay);
        if (wasKilled) {
            ++killed;
        } else {
            // the run had ended before its kill: kill earlier
            hi = qMax(delay, 20);
            lo = qMin(lo, hi / 2);
        }
        const int temporary = checkAfterKill(trace);
        std::printf("%s: %s%s, %d temporary files\n", GetParam().name, qPrintable(trace),
                    wasKilled ? "" : " (ended before)", temporary);
        ASSERT_EQ(runToEnd(), 0) << trace.toStdString();
        checkComplete(trace);
        if (HasFailure())
            break;
    }
    std::printf("%s: %d of %d runs killed before their end (a round takes about %d ms; delays within %d-%d ms at the end)\n",
                GetParam().name, killed, round - 1, roundMs, lo, hi);
    // A kill after the run's end checks nothing.
    if (!HasFailure()) {
        EXPECT_GE(killed, kKillPoints / 2) << "too few kills hit a running program (a round takes about " << roundMs << " ms)";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, KilledRun,
    ::testing::Values(ModeCase{"plain_drives", 0, false, false, ""}, ModeCase{"gzip_origin", 1, true, false, ".gz"},
                      ModeCase{"gzip_aes_one_folder", 2, true, true, ".gze"},
                      ModeCase{"sync_origin", 1, false, false, "", 0, true},
                      ModeCase{"verified_origin", 1, false, false, "", 0, false, false, true},
                      ModeCase{"ftp_origin", 1, false, false, "", 0, false, true},
                      ModeCase{"zip_aes_one_archive", 4, true, true, ".zip", 524288},
                      ModeCase{"zip_split_per_folder", 7, true, false, ".zip", 65536}),
    [](const ::testing::TestParamInfo<ModeCase> &i) { return std::string(i.param.name); });
