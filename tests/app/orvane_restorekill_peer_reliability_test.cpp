// A restore killed at a random moment never leaves a damaged file under a target's name: every
// file of the destination is afterwards the version it held before the restore or the restored
// one, never a part of it and never missing, and the next restore completes and removes the
// temporary files the killed one left.
//
// The real program restores a backup of a few hundred small files and one large file (many
// copy buffers long), stored plain, gzip-compressed, encrypted and as one zip archive, over an
// older version of every file; each round starts the restore, kills it (SIGKILL) after a seeded
// random delay within the time an uncut restore takes, checks the destination, then lets a
// restore finish and checks it again.
#include "support/ProgramRun.h"
#include "foundation/PasswordCipher.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"

#include "foundation/AesLib.h"
#include "tasks/ToolTasks.h"
#include "transfer/WinCopyThread.h"
#include "transfer/ZipWrite.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

constexpr int kSmallFiles = 300;
constexpr int kLargeSize = 24 << 20; // far above one copy buffer
constexpr int kRounds = 10;

struct FormCase
{
    const char *name;
    TCopyOptions options;
    bool encrypt;
    const char *ext;
    bool zipArchive; // one zip archive of the whole tree instead of single-file copies
};

class KilledRestore : public ::testing::TestWithParam<FormCase>
{
protected:
    orvtest::TempDrives drives{{QStringLiteral("C"), QStringLiteral("E")}};
    orvtest::TempDir dir;
    QHash<QString, QByteArray> fresh; // relative path -> restored content
    QHash<QString, QByteArray> old;   // relative path -> what the destination held before
    QRandomGenerator rng;

    QByteArray content(int size)
    {
        QByteArray d(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            d[i] = i < size / 2 ? char(rng.bounded(256)) : char('a' + rng.bounded(26));
        return d;
    }

    void makeSource()
    {
        for (int i = 0; i < kSmallFiles; ++i) {
            const QString rel = QStringLiteral("d%1\\f%2.dat").arg(i % 6).arg(i, 3, 10, QLatin1Char('0'));
            fresh.insert(rel, content(512 + int(rng.bounded(8 * 1024))));
        }
        // the large file comes first in its folder, so that kills meet it often
        fresh.insert(QStringLiteral("d0\\a-large.bin"), content(kLargeSize));
        for (auto i = fresh.cbegin(); i != fresh.cend(); ++i) {
            drives.write(QStringLiteral("C:\\Data\\") + i.key(), i.value());
            old.insert(i.key(), QByteArray("older version of ") + i.key().toUtf8() + content(int(rng.bounded(3000))));
        }
    }

    void storeCopy(const FormCase &f, const QString &rel)
    {
        const QString stored = QStringLiteral("E:\\Bak\\") + rel + QLatin1String(f.ext);
        QDir().mkpath(QFileInfo(drives.host(stored)).absolutePath());
        const TCopyOptions o = TCopyOption::Attributes | TCopyOption::TimeStamp | TCopyOption::Overwrite
            | f.options;
        TEncryption enc(QByteArray("restore pass"), 3, 65536);
        TWinCopyThread w(QStringLiteral("C:\\Data\\") + rel, stored, f.encrypt ? &enc : nullptr, o, true, 65536);
        w.Start();
        QElapsedTimer t;
        t.start();
        while (!w.Done() && t.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ASSERT_TRUE(w.Done());
        ASSERT_EQ(w.ErrorCode(), 0u) << rel.toStdString();
    }

    void makeBackup(const FormCase &f)
    {
        if (f.zipArchive) {
            QDir().mkpath(drives.host(QStringLiteral("E:\\Bak")));
            TZipWrite z(QStringLiteral("E:\\Bak\\all.zip"), QStringLiteral("C:\\Data\\"), QString(), 0, 65536);
            for (auto i = fresh.cbegin(); i != fresh.cend(); ++i)
                z.AddFile(QStringLiteral("C:\\Data\\") + i.key(), true);
            z.WriteDirectory();
            return;
        }
        for (auto i = fresh.cbegin(); i != fresh.cend(); ++i)
            storeCopy(f, i.key());
    }

    QString taskPath() const { return QStringLiteral("C:\\Tasks\\kill.rsj"); }

    void writeTask(const FormCase &f)
    {
        TRestoreSettings r;
        InitRestoreSettings(r);
        r.Source = f.zipArchive ? QStringLiteral("E:\\Bak\\all.zip") : QStringLiteral("E:\\Bak");
        r.RestoreMode = f.zipArchive ? 2 : 0;
        r.DestDir = QStringLiteral("C:\\Out");
        r.Overwrite = 0;
        r.UnCompress = 3;
        r.Password = QStringLiteral("restore pass");
        r.LogName = QStringLiteral("C:\\Logs\\kill.log");
        r.LogMode = 1;
        QDir().mkpath(drives.host(QStringLiteral("C:\\Tasks")));
        ASSERT_TRUE(SaveRestoreTask(DefaultPasswordKeyText(), taskPath(), r));
    }

    // The older version of every file in the destination.
    void resetDestination()
    {
        QDir(drives.host(QStringLiteral("C:\\Out"))).removeRecursively();
        for (auto i = old.cbegin(); i != old.cend(); ++i)
            drives.write(QStringLiteral("C:\\Out\\") + i.key(), i.value());
    }

    orvtest::ProgramRun &setUpRun(orvtest::ProgramRun &p)
    {
        const QString ini = dir.file(QStringLiteral("cfg/orvane.ini"));
        return p.args(QStringList{QStringLiteral("/restore")} + orvtest::headlessOptions(ini) + QStringList{taskPath()})
            .drives(drives)
            .workDir(dir.path());
    }

    int runToEnd()
    {
        orvtest::ProgramRun p;
        const orvtest::ProgramResult r = setUpRun(p).timeout(180000).run();
        if (r.exitCode != 0)
            std::printf("restore to the end: exit %d\n%s\n", r.exitCode,
                        drives.read(QStringLiteral("C:\\Logs\\kill.log")).right(3000).constData());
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

    static bool isTemporary(const QString &name)
    {
        static const QRegularExpression temp(QStringLiteral("\\.~restore[0-9]*\\.tmp$"));
        return temp.match(name).hasMatch();
    }

    // Every target is the old or the new version; returns how many are new and counts the
    // temporary stand-ins a kill left.
    int check(const QString &trace, bool complete, int *temporary)
    {
        const QString base = drives.host(QStringLiteral("C:\\Out"));
        int newer = 0;
        QSet<QString> seen;
        QDirIterator it(base, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString host = it.next();
            if (isTemporary(it.fileName())) {
                ++*temporary;
                continue;
            }
            const QString rel = QDir(base).relativeFilePath(host).replace(u'/', u'\\');
            seen.insert(rel);
            if (!fresh.contains(rel)) {
                ADD_FAILURE() << trace.toStdString() << ": unexpected file " << rel.toStdString();
                continue;
            }
            const QByteArray got = orvtest::readFile(host);
            const bool isNew = got == fresh.value(rel);
            EXPECT_TRUE(isNew || (!complete && got == old.value(rel)))
                << trace.toStdString() << ": " << rel.toStdString() << " is neither the old nor the restored version ("
                << got.size() << " bytes)";
            newer += isNew ? 1 : 0;
        }
        for (auto i = fresh.cbegin(); i != fresh.cend(); ++i)
            EXPECT_TRUE(seen.contains(i.key())) << trace.toStdString() << ": " << i.key().toStdString() << " is gone";
        return newer;
    }
};

} // namespace

TEST_P(KilledRestore, EveryTargetIsTheOldOrTheRestoredVersion)
{
    const quint32 seed = qEnvironmentVariableIsSet("ORV_KILL_SEED")
        ? quint32(qEnvironmentVariableIntValue("ORV_KILL_SEED"))
        : quint32(QDateTime::currentMSecsSinceEpoch());
    std::printf("restore kill test %s: seed %u (ORV_KILL_SEED repeats it)\n", GetParam().name, seed);
    rng.seed(seed);
    makeSource();
    makeBackup(GetParam());
    writeTask(GetParam());

    // one uncut restore to learn how long it takes
    resetDestination();
    QElapsedTimer t;
    t.start();
    ASSERT_EQ(runToEnd(), 0);
    int restoreMs = int(qMax<qint64>(t.elapsed(), 200));
    int temporary = 0;
    EXPECT_EQ(check(QStringLiteral("uncut restore"), true, &temporary), int(fresh.size()));

    int killed = 0, partial = 0;
    // Delays lie past the program's start and well within the time an uncut restore takes. A
    // loaded machine makes single runs faster or slower than the measured one, so the window
    // follows what the kills meet, and the rounds go on (up to three times as many) until enough
    // kills met the restore at work.
    int lo = restoreMs / 4, hi = restoreMs * 3 / 4;
    for (int round = 1; (round <= kRounds || (partial < kRounds / 4 && round <= 3 * kRounds)) && !HasFailure();
         ++round) {
        resetDestination();
        const int delay = lo + int(rng.bounded(qMax(1, hi - lo)));
        const QString trace = QStringLiteral("round %1, killed after %2 ms").arg(round).arg(delay);
        const bool wasKilled = runAndKill(delay);
        killed += wasKilled ? 1 : 0;
        temporary = 0;
        const int newer = check(trace, false, &temporary);
        if (!wasKilled || (newer == int(fresh.size()) && temporary == 0)) {
            // the restore had ended (or written everything) before its kill: kill earlier
            hi = qMax(delay, 20);
            lo = qMin(lo, hi / 2);
        } else if (newer == 0 && temporary == 0) {
            // the kill came before the restore wrote anything: kill later
            lo = delay;
            hi = qMax(hi, lo + restoreMs / 4 + 10);
        }
        // a kill that met the restore at work: some targets restored and some not, or one in the
        // middle of its data (its temporary stand-in left)
        partial += wasKilled && ((newer > 0 && newer < fresh.size()) || temporary > 0) ? 1 : 0;
        std::printf("%s: %s%s, %d of %d files restored, %d temporary files\n", GetParam().name, qPrintable(trace),
                    wasKilled ? "" : " (ended before)", newer, int(fresh.size()), temporary);
        ASSERT_EQ(runToEnd(), 0) << trace.toStdString();
        temporary = 0;
        EXPECT_EQ(check(trace + QStringLiteral(", then restored to the end"), true, &temporary), int(fresh.size()));
        // the restore to the end removed what the killed one left beside its targets
        EXPECT_EQ(temporary, 0) << trace.toStdString();
    }
    std::printf("%s: %d restores killed while running, %d of them while restoring (delays within %d-%d ms at the end)\n",
                GetParam().name, killed, partial, lo, hi);
    // the delays lie within an uncut restore: most kills meet a running program, and a good part
    // of them meet it while it restores
    if (!HasFailure()) {
        EXPECT_GE(killed, kRounds / 2);
        EXPECT_GE(partial, kRounds / 4);
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, KilledRestore,
                         ::testing::Values(FormCase{"plain", {}, false, "", false},
                                           FormCase{"gzip", TCopyOption::Compress, false, ".gz", false},
                                           FormCase{"encrypted", {}, true, ".enc", false},
                                           FormCase{"zip_archive", {}, false, "", true}),
                         [](const ::testing::TestParamInfo<FormCase> &i) { return std::string(i.param.name); });
