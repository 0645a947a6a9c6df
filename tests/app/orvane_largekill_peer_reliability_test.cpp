// A backup run killed while it compresses one large file on several threads leaves no partial
// file under a final name: the gzip copy or the archive is there complete (gzip -t, 7z t, the
// data unpacked equal to the source) or not at all, and the next run writes it whole.
#include "support/ProgramRun.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"

#include "tasks/TaskFile.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <gtest/gtest.h>
#include "foundation/ProgramContext.h"

namespace {

// Runs the real program on one generated source file, kills it once its temporary output has grown
// to a chosen size, and inspects what lies at the destination. SetUp writes the source and the
// task file; the test body then empties the destination, starts a run and polls largestTemporary
// as its measure of progress until it is time to kill. What finals reports goes to checkComplete,
// which compares the unpacked data with the bytes held in memory. The parameter gives the storage
// mode together with the suffix that identifies a finished file, so the two must match.
struct ModeCase
{
    const char *name;
    int destMode;
    const char *suffix; // of the final file
};

class KilledLargeRun : public ::testing::TestWithParam<ModeCase>
{
protected:
    orvtest::TempDrives drives{{QStringLiteral("C")}};
    orvtest::TempDir dir;
    QByteArray big;

    QString taskPath() const { return QStringLiteral("C:\\Tasks\\large.buj"); }

    // The generator's seed is fixed, so each mode and each repetition works on identical bytes. A
    // failed save here is fatal, and gtest then skips the test body.
    void SetUp() override
    {
        // 48 MB of text with random stretches: several dozen blocks, compressed to about a third
        QRandomGenerator g(31);
        big.reserve(48 << 20);
        int line = 0;
        while (big.size() < (48 << 20)) {
            // About one row in 16 is preceded by 200 random bytes, on average 12.5 bytes per row
            // of some 24, so roughly a third of the data cannot be compressed. That keeps the
            // output near 16 MB, above the largest kill size of 12 MB; with plain rows alone a run
            // could end before reaching it.
            if (g.bounded(16) == 0)
                for (int i = 0; i < 200; ++i)
                    big += char(g.bounded(256));
            big += "row " + QByteArray::number(line++) + " value=" + QByteArray::number(g.bounded(1000000)) + "\n";
        }
        drives.write(QStringLiteral("C:\\src\\big.dat"), big);

        TTaskFile task(ProgramContext());
        task.ResetTask();
        TTaskSettings &s = task.Settings;
        s.Destination = QStringLiteral("C:\\dest");
        s.DriveId = QStringLiteral("Drive_?");
        s.TaskBufferSize = 4194304;
        s.DestMode = StorageModeFromNumber(GetParam().destMode);
        s.Compress = true;
        s.ZipName = s.UserZipName = QStringLiteral("large");
        s.TaskLogMode = 1;
        s.TaskLogName = QStringLiteral("C:\\logs\\large.log");
        auto e = std::make_unique<TExtensionList>(TTimePeriod(), TSubDirMode::Normal);
        e->SPath = e->VPath = QStringLiteral("C:\\src");
        e->Selected = true;
        task.Sources.Add(std::move(e));
        QDir().mkpath(drives.host(QStringLiteral("C:\\Tasks")));
        ASSERT_TRUE(task.SaveTaskFile(taskPath()));
    }

    // Returns the caller's own object for chaining, so p must outlive the started run.
    orvtest::ProgramRun &setUpRun(orvtest::ProgramRun &p)
    {
        const QString ini = dir.file(QStringLiteral("cfg/orvane.ini"));
        return p.args(QStringList{QStringLiteral("/force")} + orvtest::headlessOptions(ini) + QStringList{taskPath()})
            .drives(drives)
            .workDir(dir.path());
    }

    // Files at the destination: final ones (by suffix) and temporary ones with their sizes.
    QStringList finals() const
    {
        QStringList found;
        QDirIterator it(drives.host(QStringLiteral("C:\\dest")), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            // The ending alone is not enough: a name such as "x.tmp.zip" has it too. Both patterns
            // are needed because ".~tmp" does not contain ".tmp".
            if (it.fileName().endsWith(QLatin1String(GetParam().suffix)) && !it.fileName().contains(QLatin1String(".tmp"))
                && !it.fileName().contains(QLatin1String(".~tmp")))
                found << p;
        }
        return found;
    }

    // Gives the size of the biggest temporary file, not the sum, and 0 while the destination
    // folder does not exist yet. A new iterator on each call reads the sizes afresh.
    qint64 largestTemporary() const
    {
        qint64 largest = 0;
        QDirIterator it(drives.host(QStringLiteral("C:\\dest")), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            if (it.fileName().contains(QLatin1String("tmp")))
                largest = qMax(largest, it.fileInfo().size());
        }
        return largest;
    }

    // The final file is complete: its tool accepts it and the data unpacks to the source.
    void checkComplete(const QString &path, const std::string &trace)
    {
        if (QString::fromLatin1(GetParam().suffix) == QLatin1String(".gz")) {
            const orvtest::ProgramResult t =
                orvtest::ProgramRun(QStringLiteral("gzip")).args({QStringLiteral("-t"), path}).mergeOutput().run();
            EXPECT_EQ(t.exitCode, 0) << trace << ": gzip -t " << t.out.toStdString();
            // Output is not merged here, unlike in the test call above: error text mixed into the
            // unpacked bytes would spoil the comparison.
            const orvtest::ProgramResult d =
                orvtest::ProgramRun(QStringLiteral("gzip")).args({QStringLiteral("-dc"), path}).timeout(120000).run();
            EXPECT_TRUE(d.out == big) << trace << ": gzip -dc differs (" << d.out.size() << " bytes)";
        } else {
            const orvtest::ProgramResult t =
                orvtest::ProgramRun(QStringLiteral("7z")).args({QStringLiteral("t"), path}).mergeOutput().run();
            EXPECT_EQ(t.exitCode, 0) << trace << ": 7z t " << t.out.toStdString();
            const QString out = dir.file(QStringLiteral("unpacked"));
            // A big.dat left from an earlier round would otherwise pass for the content of this
            // archive.
            QDir(out).removeRecursively();
            const orvtest::ProgramResult x = orvtest::ProgramRun(QStringLiteral("7z"))
                                                 .args({QStringLiteral("x"), QStringLiteral("-y"),
                                                        QStringLiteral("-o") + out, path})
                                                 .mergeOutput()
                                                 .timeout(120000)
                                                 .run();
            EXPECT_EQ(x.exitCode, 0) << trace;
            QDirIterator it(out, {QStringLiteral("big.dat")}, QDir::Files, QDirIterator::Subdirectories);
            ASSERT_TRUE(it.hasNext()) << trace << ": no big.dat in the archive";
            EXPECT_TRUE(orvtest::readFile(it.next()) == big) << trace << ": the unpacked file differs";
        }
    }
};

TEST_P(KilledLargeRun, NoPartialFileUnderTheFinalName)
{
    // Killed once a temporary file of this size was written: early, in the middle, late.
    int killedInTheMiddle = 0;
    // 262144, 4194304 and 12582912 bytes.
    for (qint64 atBytes : {qint64(256) << 10, qint64(4) << 20, qint64(12) << 20}) {
        const std::string trace = std::string(GetParam().name) + " killed at " + std::to_string(atBytes);
        // Temporary files of the previous killed run would count in largestTemporary and trigger
        // the next kill at once.
        QDir(drives.host(QStringLiteral("C:\\dest"))).removeRecursively();
        orvtest::ProgramRun p;
        ASSERT_TRUE(setUpRun(p).start()) << trace;
        QElapsedTimer t;
        t.start();
        bool ended = false;
        while (largestTemporary() < atBytes && t.elapsed() < 120000) {
            // The 2 ms wait both paces the polling and notices a run that ends by itself. Reaching
            // the time limit leaves ended false, so that run is killed as well.
            if (p.waitForFinished(2)) {
                ended = true;
                break;
            }
        }
        if (!ended) {
            p.kill();
            ++killedInTheMiddle;
        }
        // An empty list passes, since a killed run may leave no final file.
        for (const QString &f : finals())
            checkComplete(f, trace);
        // A fatal assertion in checkComplete returns only from that method, so the rounds are
        // stopped here.
        if (HasFailure())
            return;
    }
    // One real kill is enough; without any, the rounds would only have looked at finished runs.
    EXPECT_GT(killedInTheMiddle, 0) << "every run ended before it could be killed";
    // and a run to its end writes the whole file
    QDir(drives.host(QStringLiteral("C:\\dest"))).removeRecursively();
    orvtest::ProgramRun p;
    const orvtest::ProgramResult r = setUpRun(p).timeout(240000).run();
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    const QStringList done = finals();
    ASSERT_EQ(done.size(), 1);
    checkComplete(done.first(), std::string(GetParam().name) + " complete");
}

// The suffix also picks the checking tool: ".gz" goes to gzip, anything else to 7z.
INSTANTIATE_TEST_SUITE_P(Modes, KilledLargeRun,
                         ::testing::Values(ModeCase{"gzip_one_folder", 2, ".gz"},
                                           ModeCase{"zip_one_archive", 4, ".zip"}),
                         [](const ::testing::TestParamInfo<ModeCase> &i) { return std::string(i.param.name); });

} // namespace
