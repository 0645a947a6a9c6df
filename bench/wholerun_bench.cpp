// Whole backup runs of the real program against the tools a user would pick instead, both sides
// pinned to the same cores (ORV_BENCH_CORES, default 4) and taking turns within every round:
//   - first backup of a tree of small files (1-16 KiB, three folder levels) against cp -a and rsync -a,
//     and against cp -a on 4 cores where the run is pinned to fewer (ORV_BENCH_WIDE_CORES, e.g.
//     "0-3", names the 4 cores where a `taskset` around the benchmark gives it fewer);
//   - a second run with nothing changed against rsync -a with nothing changed;
//   - a run after 1 % of the files changed against rsync -a on the same change;
//   - the verified first backup of a tenth of the tree against the unverified one;
//   - gzip copies of small text files (one .gz each) against gzip -6 -r -k, and their restore
//     by the program's restore against gzip -d -r;
//   - the restore of small text files from one zip archive against unzip -q, and from an AES
//     archive and from AES copies against 7z x of the AES archive with the password;
//   - the restore of the tree's backup into a new folder against cp -a, and over a copy of the
//     tree whose files are all older than their backup against rsync -a over such a copy;
//   - the verification of the tree's backup against the tree, against diff -r of the two;
//   - the clean-up's scan of the tree's backup (selecting nothing) against find ! -newer over it;
//   - the task model's scan of the tree as a backup source against find -printf | wc -l;
//   - one large file against cp -a;
//   - the tree into one zip archive against zip -r -6, and its verification against 7z t;
//   - the peak memory of the first backup, the restore, the verification and the clean-up of the
//     tree, and of its backup into one zip archive, that archive's restore and its verification
//     (from /usr/bin/time -v);
//   - the cost per file of first backups of a tenth, all and three times the number of files
//     (10,000 to 300,000 by default), against cp -a on the same trees: once with 100 files in
//     every folder (the number of folders grows with the files), once with 1,000 folders at
//     every size as in the tree part; the cost of a run is less that of a run over an empty tree
//     (the start and end of the program, the same at every size), both sides alike. These trees'
//     files are of 1-2 KiB, so that even the largest tree's data stays well below the amount of
//     unwritten data at which the kernel starts to write back while the run goes on: the row
//     measures what a file costs, not how fast the disk writes a volume.
// The program runs with a HOME, XDG folders and a temporary folder of its own below the work
// folder, never the caller's, and its power actions go to a log there.
// Settings: ORV_BENCH_FILES (default 100000), ORV_BENCH_SMALL_FILES (text files for the gzip
// part, default 20000), ORV_BENCH_BIG_MB (default 2048), ORV_BENCH_DIR (default the system's
// temporary folder), ORV_BENCH_DROP=1 drops the page cache before every timed run (root only;
// every timed run starts after a sync either way), ORV_BENCH_ROUNDS (at least 3), ORV_ORVANE
// (the program; default bin/orvane beside this benchmark's build folder), ORV_BENCH_ONLY (a
// comma list of parts to run: tree, changed, verified, gzip, archives, restore, verify, cleanup, scan,
// memory, big, zip, zipverify (alone, it makes the archive once without timing it), scaling; default all),
// ORV_BENCH_KEEP=1 keeps the work folder with its tree and task files, and the archives part's text
// files and their three backups (for profiling one side),
// ORV_BENCH_SCALING_FOLDERS=0 (the cost per file with 100 files per folder only, the shape held
// against the goal), ORV_ORVANE_BASE (another build of the program, e.g. before a change: the large-file part then
// takes turns with it as a third side and prints its figure too).
// Each part prints its time when it ends. A peer that fails or is not installed stops only the
// part it belongs to: the table shows that part as FAILED, the next part runs, and the benchmark
// ends with exit code 2 (a failure of the program ends it at once with 1).
// At the end one table gives every goal the run measured, a row each: what was measured and on
// how many files, the goal beside it (issue, goal and limit), the ratio of the medians, each
// side's median with its fastest and slowest round, and whether the goal is met.
#include "BenchSupport.h"

#include "tasks/SourceScan.h"
#include "tasks/TaskFile.h"
#include "tasks/ToolTasks.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "foundation/ProgramContext.h"

namespace {

QString g_root;    // host folder that is drive C:
QString g_orvane;  // the program
QProcessEnvironment g_env; // the program's environment: its own home, XDG and temporary folders

void dropCaches()
{
    // Data still being written back from the round before (or from making the tree) must not
    // slow down the next round, whichever side it belongs to.
    ::sync();
    if (qEnvironmentVariableIntValue("ORV_BENCH_DROP") != 1)
        return;
    QFile f(QStringLiteral("/proc/sys/vm/drop_caches"));
    if (f.open(QIODevice::WriteOnly))
        f.write("3\n");
}

QString host(const QString &rel) { return g_root + QLatin1Char('/') + rel; }

bool part(const char *name)
{
    const QString only = qEnvironmentVariable("ORV_BENCH_ONLY");
    return only.isEmpty() || only.split(QLatin1Char(',')).contains(QLatin1String(name));
}

// Half random, half text: compresses like ordinary documents. The same index and version give
// the same content. Sizes from 1 KiB up to maxSize.
QByteArray treeFile(int i, int version, int maxSize = 16 * 1024)
{
    static QByteArray text;
    if (text.isEmpty()) {
        QRandomGenerator g(42);
        text.resize(16 * 1024);
        for (char &c : text)
            c = char('a' + g.bounded(26));
    }
    QRandomGenerator g(quint32(i) * 7919u + quint32(version) * 104729u + 1u);
    const int size = 1024 + int(QRandomGenerator(quint32(i) + 1u).bounded(maxSize - 1024));
    QByteArray d(size, Qt::Uninitialized);
    for (int k = 0; k < size / 2; ++k)
        d[k] = char(g.bounded(256));
    std::memcpy(d.data() + size / 2, text.constData(), size - size / 2);
    return d;
}

QString treeName(int i)
{
    return host(QStringLiteral("tree/d%1/e%2/g%3/f%4.dat")
                    .arg(i % 10)
                    .arg((i / 10) % 10)
                    .arg((i / 100) % 10)
                    .arg(i, 6, 10, QLatin1Char('0')));
}

void writeFile(const QString &name, const QByteArray &data)
{
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
        bench::ProjectFailed(QStringLiteral("cannot write ") + name);
}

// The largest file of the scaling trees: every file fills one page of the page cache, so that the
// 300,000 files of the largest tree leave about 1.2 GB of data unwritten at the end of a run
// rather than the 3 GB that files of 1-16 KiB leave.
constexpr int kScalingFileMax = 2048;

// A tree of files of 1 KiB to kScalingFileMax (contents as in the tree part) below rel, in the
// given number of folders (three levels), the files dealt out to the folders in turn. Returns the
// bytes the files take in the page cache (whole pages).
qint64 makeShapedTree(const QString &rel, int files, int folders)
{
    const qint64 page = ::sysconf(_SC_PAGESIZE) > 0 ? ::sysconf(_SC_PAGESIZE) : 4096;
    qint64 cached = 0;
    const QDateTime made = QDateTime::currentDateTimeUtc().addSecs(-3600);
    for (int i = 0; i < files; ++i) {
        const int k = i % folders;
        const QString name = host(QStringLiteral("%1/d%2/e%3/g%4/f%5.dat")
                                      .arg(rel)
                                      .arg(k % 10)
                                      .arg((k / 10) % 10)
                                      .arg(k / 100)
                                      .arg(i, 6, 10, QLatin1Char('0')));
        if (i < folders)
            QDir().mkpath(QFileInfo(name).path());
        QFile f(name);
        const QByteArray data = treeFile(i, 0, kScalingFileMax);
        if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.flush()
            || !f.setFileTime(made, QFileDevice::FileModificationTime))
            bench::ProjectFailed(QStringLiteral("cannot write ") + name);
        cached += (data.size() + page - 1) / page * page;
    }
    return cached;
}

// About how much unwritten data the kernel lets gather before it starts to write it back while
// programs go on writing: vm.dirty_background_bytes, or else vm.dirty_background_ratio percent of
// the memory that may hold such data (about what /proc/meminfo calls available). 0: unknown.
qint64 writebackThreshold()
{
    const auto number = [](const char *path) {
        QFile f(QString::fromLatin1(path));
        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toLongLong() : 0;
    };
    if (const qint64 bytes = number("/proc/sys/vm/dirty_background_bytes"); bytes > 0)
        return bytes;
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (!meminfo.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : meminfo.readAll().split('\n'))
        if (line.startsWith("MemAvailable:"))
            return line.mid(13).trimmed().split(' ').value(0).toLongLong() * 1024 * number("/proc/sys/vm/dirty_background_ratio") / 100;
    return 0;
}

// The files carry a write time an hour back: a file changed by a later part gets a time that no
// comparison takes for the one of its copy (within the task's tolerance of two seconds), however
// soon after the tree was made it changes.
void makeTree(int files)
{
    const QDateTime made = QDateTime::currentDateTimeUtc().addSecs(-3600);
    for (int i = 0; i < files; ++i) {
        if (i < 1000)
            QDir().mkpath(QFileInfo(treeName(i)).path());
        QFile f(treeName(i));
        const QByteArray data = treeFile(i, 0);
        if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.flush()
            || !f.setFileTime(made, QFileDevice::FileModificationTime))
            bench::ProjectFailed(QStringLiteral("cannot write ") + treeName(i));
    }
}

// Text files of 1 to 12 KB in folders of 500 (as the gzip benchmark makes them).
void makeTextTree(const QString &root, int files)
{
    quint32 x = 88172645u;
    for (int i = 0; i < files; ++i) {
        const QString folder = root + QStringLiteral("/d%1").arg(i / 500);
        if (i % 500 == 0)
            QDir().mkpath(folder);
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        const int size = 1000 + int(x % 11000) + i % 7;
        QByteArray d;
        d.reserve(size + 64);
        quint32 y = x;
        for (int line = 0; d.size() < size; ++line) {
            d += "record " + QByteArray::number(line) + ";customer=" + QByteArray::number(y % 100000) + ";amount="
                + QByteArray::number((y >> 7) % 9999) + ";";
            for (int k = 0; k < 24; ++k) {
                y ^= y << 13;
                y ^= y >> 17;
                y ^= y << 5;
                d += char('a' + y % 26);
            }
            d += '\n';
        }
        d.resize(size);
        writeFile(folder + QStringLiteral("/f%1.txt").arg(i), d);
    }
}

void makeBig(qint64 mib)
{
    QDir().mkpath(host(QStringLiteral("big")));
    QFile f(host(QStringLiteral("big/large.bin")));
    if (!f.open(QIODevice::WriteOnly))
        bench::ProjectFailed(QStringLiteral("cannot write the large file"));
    QByteArray block(1 << 20, Qt::Uninitialized);
    QRandomGenerator g(7);
    for (qint64 i = 0; i < mib; ++i) {
        for (int k = 0; k < block.size(); k += 4)
            *reinterpret_cast<quint32 *>(block.data() + k) = g.generate();
        f.write(block);
    }
}

struct TaskOptions
{
    bool verify = false;
    bool compress = false;
    QString password; // encrypted with this fixed password (AES)
};

QString saveTask(const QString &name, const QString &source, const QString &dest, TStorageMode mode,
                 TaskOptions options = {})
{
    TTaskFile task(ProgramContext());
    task.ResetTask();
    TTaskSettings &s = task.Settings;
    s.Destination = dest;
    s.DriveId = QStringLiteral("Drive_?");
    s.DestMode = mode;
    s.TaskBufferSize = 4194304;
    s.TaskLogMode = 1;
    s.TaskLogName = QStringLiteral("C:\\logs\\") + name + QStringLiteral(".log");
    s.ZipName = s.UserZipName = QStringLiteral("bench");
    s.Compress = mode.IsZip() || options.compress;
    s.Verify = options.verify;
    if (!options.password.isEmpty()) {
        s.Encrypt = true;
        s.FixPwd = true;
        s.SetCryptPwd(options.password);
    }
    auto e = std::make_unique<TExtensionList>(TTimePeriod(), TSubDirMode::Normal);
    e->SPath = e->VPath = source;
    e->Selected = true;
    task.Sources.Add(std::move(e));
    QDir().mkpath(host(QStringLiteral("tasks")));
    const QString path = QStringLiteral("C:\\tasks\\") + name + QStringLiteral(".buj");
    if (!task.SaveTaskFile(path))
        bench::ProjectFailed(QStringLiteral("cannot save the task ") + path);
    return path;
}

QStringList orvaneArgs(const QString &task)
{
    return {QStringLiteral("/force"), QStringLiteral("/hide"), QStringLiteral("/prompt:quiet"),
            QStringLiteral("/ini:") + host(QStringLiteral("cfg/orvane.ini")), task};
}

// A restore task: every file of the backup folder source (separate files, gzip copies unpacked)
// into the folder dest, overwriting.
QString saveRestoreTask(const QString &name, const QString &source, const QString &dest, int overwrite = 0,
                        int restoreMode = 0, const QString &password = QString())
{
    TRestoreSettings r;
    InitRestoreSettings(r);
    r.Source = source;
    r.RestoreMode = restoreMode;
    r.Password = password;
    r.DestDir = dest;
    r.Overwrite = overwrite;
    r.UnCompress = 1;
    r.LogMode = 1;
    r.LogName = QStringLiteral("C:\\logs\\") + name + QStringLiteral(".log");
    QDir().mkpath(host(QStringLiteral("tasks")));
    const QString path = QStringLiteral("C:\\tasks\\") + name + QStringLiteral(".rsj");
    QString error;
    if (!SaveRestoreTask(DefaultPasswordKeyText(), path, r, &error))
        bench::ProjectFailed(QStringLiteral("cannot save the restore task ") + path + QStringLiteral(": ") + error);
    return path;
}

// A verify task: every file of the backup folder source against the folder dest.
QString saveVerifyTask(const QString &name, const QString &source, const QString &dest)
{
    TVerifySettings v;
    InitVerifySettings(v);
    v.Source = source;
    v.VerifyMode = 0;
    v.Origin = false;
    v.DestDir = dest;
    v.LogMode = 1;
    v.LogName = QStringLiteral("C:\\logs\\") + name + QStringLiteral(".log");
    QDir().mkpath(host(QStringLiteral("tasks")));
    const QString path = QStringLiteral("C:\\tasks\\") + name + QStringLiteral(".vfj");
    QString error;
    if (!SaveVerifyTask(DefaultPasswordKeyText(), path, v, &error))
        bench::ProjectFailed(QStringLiteral("cannot save the verify task ") + path + QStringLiteral(": ") + error);
    return path;
}

// A home, XDG folders, a temporary folder and a power log of the program's own below the work
// folder: the benchmark never reads or changes the caller's settings.
QProcessEnvironment programEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString home = host(QStringLiteral("home"));
    const QList<QPair<const char *, QString>> folders = {
        {"HOME", home},
        {"XDG_CONFIG_HOME", home + QStringLiteral("/.config")},
        {"XDG_DATA_HOME", home + QStringLiteral("/.local/share")},
        {"XDG_STATE_HOME", home + QStringLiteral("/.local/state")},
        {"XDG_CACHE_HOME", home + QStringLiteral("/.cache")},
        {"XDG_RUNTIME_DIR", host(QStringLiteral("run"))},
        {"TMPDIR", host(QStringLiteral("tmp"))},
    };
    for (const auto &f : folders) {
        QDir().mkpath(f.second);
        env.insert(QString::fromLatin1(f.first), f.second);
    }
    QFile::setPermissions(host(QStringLiteral("run")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("XDG_CONFIG_DIRS"), host(QStringLiteral("etc-xdg")));
    env.insert(QStringLiteral("ORVANE_POWER_LOG"), host(QStringLiteral("power.log")));
    env.insert(QStringLiteral("ORVANE_DRIVES"), QStringLiteral("C:=") + g_root);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

// The program's arguments for a backup task, or for a task of a tool ("/restore", "/verify").
QStringList toolArgs(const QString &task, const char *tool)
{
    QStringList args = orvaneArgs(task);
    if (tool) {
        args.removeFirst(); // "/force" starts a backup
        args.prepend(QString::fromLatin1(tool));
    }
    return args;
}

double runOrvane(const QString &task, const char *tool = nullptr, const QString &program = g_orvane)
{
    QProcess p;
    p.setProcessEnvironment(g_env);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.setStandardInputFile(QProcess::nullDevice());
    const QStringList args = toolArgs(task, tool);
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    if (!p.waitForStarted(-1))
        bench::ProjectFailed(QStringLiteral("orvane did not start"));
    p.waitForFinished(-1);
    const double s = t.nsecsElapsed() / 1e9;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "orvane %s: exit code %d\n", qPrintable(task), p.exitCode());
        return -1;
    }
    return s;
}

// The files below a host folder.
qint64 countFiles(const QString &folder)
{
    qint64 n = 0;
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext(); it.next())
        ++n;
    return n;
}

void removeTree(const QString &rel)
{
    QDir(host(rel)).removeRecursively();
}

void same(const QString &a, const QString &b)
{
    if (!bench::Check(QStringLiteral("diff"), {QStringLiteral("-r"), QStringLiteral("-q"), a, b}))
        bench::ProjectFailed(QStringLiteral("the copy differs: ") + a + QStringLiteral(" / ") + b);
}

// One timed side: clears a folder (untimed), syncs, runs.
double fresh(const QString &clear, const std::function<double()> &run)
{
    if (!clear.isEmpty())
        removeTree(clear);
    dropCaches();
    return run();
}

double peer(const QString &program, const QStringList &args, const QString &workDir = QString())
{
    return bench::RunPeer(program, args, workDir);
}

// The peak memory of one run of the program (from /usr/bin/time -v), in megabytes; the line and
// the table row held against the limit.
void peakMemory(const char *label, const QString &task, const char *tool, double limit)
{
    bench::RequirePeer(QStringLiteral("/usr/bin/time"));
    QProcess p;
    p.setProcessEnvironment(g_env);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(QStringLiteral("/usr/bin/time"), QStringList{QStringLiteral("-v"), g_orvane} + toolArgs(task, tool));
    if (!p.waitForStarted(-1))
        bench::PeerFailed(QStringLiteral("/usr/bin/time did not start"));
    p.waitForFinished(-1);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        bench::ProjectFailed(QStringLiteral("orvane under /usr/bin/time: ") + QString::fromLatin1(label));
    const auto m = QRegularExpression(QStringLiteral("Maximum resident set size \\(kbytes\\): (\\d+)"))
                       .match(QString::fromLocal8Bit(p.readAllStandardError()));
    if (!m.hasMatch())
        bench::PeerFailed(QStringLiteral("/usr/bin/time -v printed no peak memory"));
    const double mb = m.captured(1).toDouble() * 1024 / 1e6;
    std::printf("%-34s %.1f MB\n%-34s goal < %.0f MB (issue 97, goal 5): %s\n", label, mb, "", limit,
                mb < limit ? "met" : "MISSED");
    bench::RecordMemory(label, mb, limit, "(issue 97, goal 5)");
    std::fflush(stdout);
}

// Sets the write time of every file below the folder a day back: a target tree older than its
// backup.
void backdate(const QString &rel)
{
    const qint64 t = QDateTime::currentSecsSinceEpoch() - 86400 * 2;
    struct timespec times[2] = {{t, 0}, {t, 0}};
    for (QDirIterator it(host(rel), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        ::utimensat(AT_FDCWD, QFile::encodeName(it.next()).constData(), times, AT_SYMLINK_NOFOLLOW);
}

// ---- Restores of archives and encrypted copies (issue 97, goal 2) ----------------------------

// The one archive of the zip destination folder rel, as a host path and as the program's path.
QString archiveIn(const QString &rel)
{
    const QStringList made = QDir(host(rel)).entryList({QStringLiteral("*.zip")}, QDir::Files);
    if (made.size() != 1)
        bench::ProjectFailed(QStringLiteral("no single archive in ") + rel);
    return host(rel + QLatin1Char('/') + made.first());
}

QString programPath(const QString &hostPath)
{
    QString rel = hostPath.mid(g_root.size() + 1);
    rel.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return QStringLiteral("C:\\") + rel;
}

// The folder below rel that holds the text tree's first folder "d0" (an archive keeps the
// source's path below the destination).
QString textRootIn(const QString &rel)
{
    QDirIterator it(host(rel), {QStringLiteral("d0")}, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    if (!it.hasNext())
        bench::ProjectFailed(QStringLiteral("no restored tree in ") + rel);
    return QFileInfo(it.next()).path();
}

// One restore row: the program's restore task into the folder back against a peer command that
// unpacks into the folder peerOut, both starting from an empty folder.
void restoreRow(const char *goal, const QString &task, const QString &back, const QString &peerName,
                const QString &program, const QStringList &args, const QString &peerOut, const QString &text,
                double limit)
{
    const std::vector<double> m = bench::Alternate({
        {QStringLiteral("orvane, ") + QLatin1String(goal), false,
         [&] { return fresh(back, [&] { return runOrvane(task, "/restore"); }); }},
        {peerName, true,
         [&] {
             removeTree(peerOut);
             QDir().mkpath(host(peerOut));
             return fresh(QString(), [&] { return peer(program, args); });
         }},
    });
    same(host(text), textRootIn(back));
    same(host(text), textRootIn(peerOut));
    bench::PrintGoal(goal, m[0], m[1], qPrintable(peerName), limit, "(issue 97, goal 2)");
    removeTree(back);
    removeTree(peerOut);
}

// The text files backed up into one zip archive, into one AES zip archive and as AES copies
// (one encrypted file each); each is restored by the program's restore and unpacked by its peer:
// the plain archive by unzip -q, the AES archive and copies by 7z x with the password (7z reads
// the program's AES archive; it has no form of its own for copies of single files).
void archiveRestoreRows(int textFiles)
{
    const QString text = QStringLiteral("text-arc");
    const QString password = QStringLiteral("bench-Passw0rd-2026");
    makeTextTree(host(text), textFiles);
    const QString source = QStringLiteral("C:\\") + text;
    struct Backup
    {
        const char *name;
        TStorageMode mode;
        TaskOptions options;
    };
    const Backup backups[] = {{"arc-zip", StorageModes::OneZip, {}},
                              {"arc-aeszip", StorageModes::OneZip, {.password = password}},
                              {"arc-aes", StorageModes::Origin, {.password = password}}};
    for (const Backup &b : backups) {
        const QString out = QStringLiteral("out-") + QLatin1String(b.name);
        removeTree(out);
        if (runOrvane(saveTask(QLatin1String(b.name), source, QStringLiteral("C:\\") + out, b.mode, b.options)) < 0)
            bench::ProjectFailed(QStringLiteral("orvane, the backup ") + QLatin1String(b.name));
    }
    const QString zip = archiveIn(QStringLiteral("out-arc-zip"));
    const QString aesZip = archiveIn(QStringLiteral("out-arc-aeszip"));
    const QStringList sevenZip = {QStringLiteral("x"), QStringLiteral("-y"), QStringLiteral("-bd"),
                                  QStringLiteral("-p") + password, QStringLiteral("-o") + host(QStringLiteral("peer-arc")),
                                  aesZip};

    restoreRow("restore of a zip archive",
               saveRestoreTask(QStringLiteral("arc-zip-back"), programPath(zip), QStringLiteral("C:\\back-arc"), 0, 2),
               QStringLiteral("back-arc"), QStringLiteral("unzip -q"), QStringLiteral("unzip"),
               {QStringLiteral("-q"), zip, QStringLiteral("-d"), host(QStringLiteral("peer-arc"))},
               QStringLiteral("peer-arc"), text, 1.0);
    restoreRow("restore of an AES zip archive",
               saveRestoreTask(QStringLiteral("arc-aeszip-back"), programPath(aesZip), QStringLiteral("C:\\back-arc"), 0,
                               2, password),
               QStringLiteral("back-arc"), QStringLiteral("7z x, the AES archive"), QStringLiteral("7z"), sevenZip,
               QStringLiteral("peer-arc"), text, 1.0);
    restoreRow("restore of AES copies",
               saveRestoreTask(QStringLiteral("arc-aes-back"), QStringLiteral("C:\\out-arc-aes"),
                               QStringLiteral("C:\\back-arc"), 0, 0, password),
               QStringLiteral("back-arc"), QStringLiteral("7z x, the AES archive"), QStringLiteral("7z"), sevenZip,
               QStringLiteral("peer-arc"), text, 1.0);
    if (qEnvironmentVariableIntValue("ORV_BENCH_KEEP") == 1)
        return; // the text files and their backups are kept for profiling
    for (const Backup &b : backups)
        removeTree(QStringLiteral("out-") + QLatin1String(b.name));
    removeTree(text);
}

// ---- verify, clean-up and source scan rows ----

// The verification of the tree's backup against the tree, against diff -r of the two, and the
// verification's peak memory.
void verifyRows(const QString &treeTask)
{
    if (!QFileInfo::exists(host(QStringLiteral("out-orv/tree"))) && runOrvane(treeTask) < 0)
        bench::ProjectFailed(QStringLiteral("orvane, first backup before the verification"));
    const QString verifyTask = saveVerifyTask(QStringLiteral("tree-verify"), QStringLiteral("C:\\out-orv\\tree"),
                                              QStringLiteral("C:\\tree"));
    const std::vector<double> m = bench::Alternate({
        {QStringLiteral("orvane, verify of the tree"), false,
         [&] { return fresh(QString(), [&] { return runOrvane(verifyTask, "/verify"); }); }},
        {QStringLiteral("diff -r"), true,
         [&] {
             return fresh(QString(), [&] {
                 return peer(QStringLiteral("diff"), {QStringLiteral("-r"), host(QStringLiteral("tree")),
                                                      host(QStringLiteral("out-orv/tree"))});
             });
         }},
    });
    bench::PrintGoal("verify of the tree", m[0], m[1], "diff -r", 1.2, "(issue 97, goal 3)");
    peakMemory("peak memory, verify", verifyTask, "/verify", 60);
}

// A verify task of the tree's one zip archive (the task's storage "all files into one zip
// archive") against the tree.
QString zipVerifyTask(const QString &archive)
{
    const QString rel = QDir(g_root).relativeFilePath(archive);
    TVerifySettings v;
    InitVerifySettings(v);
    v.Source = QStringLiteral("C:\\") + QString(rel).replace(u'/', u'\\');
    v.VerifyMode = 2;
    v.Origin = false;
    v.DestDir = QStringLiteral("C:\\");
    v.LogMode = 1;
    v.LogName = QStringLiteral("C:\\logs\\zip-verify.log");
    const QString task = QStringLiteral("C:\\tasks\\zip-verify.vfj");
    QString error;
    if (!SaveVerifyTask(DefaultPasswordKeyText(), task, v, &error))
        bench::ProjectFailed(QStringLiteral("cannot save the verify task ") + task + QStringLiteral(": ") + error);
    return task;
}

// The verification of the tree's one zip archive against 7z t of the archive (which reads and
// checks every entry too, without a file to compare it with).
void zipVerifyRow(const QString &archive)
{
    const QString task = zipVerifyTask(archive);
    const std::vector<double> m = bench::Alternate({
        {QStringLiteral("orvane, verify of the zip archive"), false,
         [&] { return fresh(QString(), [&] { return runOrvane(task, "/verify"); }); }},
        {QStringLiteral("7z t"), true,
         [&] { return fresh(QString(), [&] { return peer(QStringLiteral("7z"), {QStringLiteral("t"), archive}); }); }},
    });
    bench::PrintGoal("verify of the zip archive", m[0], m[1], "7z t", 1.0, "(issue 97, goal 3)");
}

// The peak memory of the restore of the tree's one zip archive into a new folder and of its
// verification against the tree.
void archiveMemoryRows(const QString &archive)
{
    const QString back = saveRestoreTask(QStringLiteral("zip-back"), programPath(archive), QStringLiteral("C:\\back-zip"), 0, 2);
    removeTree(QStringLiteral("back-zip"));
    peakMemory("peak memory, zip restore", back, "/restore", 60);
    same(host(QStringLiteral("tree")), textRootIn(QStringLiteral("back-zip")));
    removeTree(QStringLiteral("back-zip"));
    peakMemory("peak memory, zip verify", zipVerifyTask(archive), "/verify", 60);
}

// The clean-up's scan of the tree's backup for files older than 30 days (there are none: the
// scan selects nothing and deletes nothing, so every round scans the same tree), against
// find ! -newer over the same tree with a reference file of that age, and the clean-up's peak
// memory.
void cleanupRows(const QString &treeTask)
{
    if (!QFileInfo::exists(host(QStringLiteral("out-orv/tree"))) && runOrvane(treeTask) < 0)
        bench::ProjectFailed(QStringLiteral("orvane, first backup before the clean-up"));
    TCleanupSettings c;
    InitCleanupSettings(c);
    c.Directory = QStringLiteral("C:\\out-orv\\tree");
    c.Subject = 0;
    c.AgeMode = 1; // older than
    c.TimeCount = 30; // days
    c.LogMode = 1;
    c.LogName = QStringLiteral("C:\\logs\\cleanup.log");
    const QString task = QStringLiteral("C:\\tasks\\cleanup.cuj");
    QString error;
    if (!SaveCleanupTask(DefaultPasswordKeyText(), task, c, &error))
        bench::ProjectFailed(QStringLiteral("cannot save the clean-up task ") + task + QStringLiteral(": ") + error);
    const QString reference = host(QStringLiteral("cleanup-age"));
    {
        QFile f(reference);
        if (!f.open(QIODevice::WriteOnly)
            || !f.setFileTime(QDateTime::currentDateTimeUtc().addDays(-30), QFileDevice::FileModificationTime))
            bench::ProjectFailed(QStringLiteral("cannot write ") + reference);
    }
    const qint64 before = countFiles(host(QStringLiteral("out-orv/tree")));
    const std::vector<double> m = bench::Alternate({
        {QStringLiteral("orvane, clean-up scan of the backup"), false,
         [&] { return fresh(QString(), [&] { return runOrvane(task, "/clean"); }); }},
        {QStringLiteral("find ! -newer"), true,
         [&] {
             return fresh(QString(), [&] {
                 return peer(QStringLiteral("find"), {host(QStringLiteral("out-orv/tree")), QStringLiteral("-type"),
                                                      QStringLiteral("f"), QStringLiteral("!"), QStringLiteral("-newer"),
                                                      reference});
             });
         }},
    });
    if (countFiles(host(QStringLiteral("out-orv/tree"))) != before)
        bench::ProjectFailed(QStringLiteral("the clean-up deleted files it should have kept"));
    bench::PrintGoal("clean-up scan of the backup", m[0], m[1], "find ! -newer", 1.5, "(issue 97, goal 4)");
    peakMemory("peak memory, clean-up", task, "/clean", 60);
}

// The task model's scan of a source entry (the counts and type lists the task window shows
// before a backup) over the tree, in this process, against find -printf | wc -l over it.
void sourceScanRow(int files)
{
    int counted = 0;
    const std::vector<double> m = bench::Alternate({
        {QStringLiteral("scan of the tree as a source"), false,
         [&] {
             return fresh(QString(), [&] {
                 TExtensionList entry(TTimePeriod(), TSubDirMode::Normal);
                 entry.SPath = QStringLiteral("C:\\tree");
                 TSourceScanner scanner;
                 QElapsedTimer t;
                 t.start();
                 if (!scanner.ScanSourceEntry(entry, false))
                     return -1.0;
                 const double s = t.nsecsElapsed() / 1e9;
                 counted = int(entry.TCount);
                 return s;
             });
         }},
        {QStringLiteral("find -printf | wc -l"), true,
         [&] {
             return fresh(QString(), [&] {
                 return peer(QStringLiteral("bash"),
                             {QStringLiteral("-c"),
                              QStringLiteral("set -o pipefail; find '%1' -printf '%s\\n' | wc -l").arg(host(QStringLiteral("tree")))});
             });
         }},
    });
    if (counted != files)
        bench::ProjectFailed(QStringLiteral("the source scan counted %1 files, not %2").arg(counted).arg(files));
    bench::PrintGoal("scan of the tree as a source", m[0], m[1], "find | wc -l", 1.5, "(issue 97, goal 4)");
}

bool g_peerFailed = false; // a part was stopped by a failed peer: exit code 2 after the table

// One part of the benchmark, when wanted: the rows it makes are about the given number of files,
// and its time is printed after it (what a whole run costs is the sum of its parts). A peer that
// fails or is not installed stops this part only: the table shows it as a FAILED row, the next
// part runs, and the benchmark ends with exit code 2.
void runPart(const char *name, long files, bool wanted, const std::function<void()> &body)
{
    if (!wanted)
        return;
    bench::RowFiles() = files;
    QElapsedTimer t;
    t.start();
    try {
        body();
    } catch (const bench::PeerFailure &e) {
        g_peerFailed = true;
        bench::RecordFailedPart(std::string("part ") + name, e.what());
    }
    std::printf("%-34s part %s took %.0f s (load average %s)\n", "", name, t.nsecsElapsed() / 1e9,
                qPrintable(bench::Load()));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir base(bench::WorkBase() + QStringLiteral("/orv-wholerun-XXXXXX"));
    if (!base.isValid())
        bench::ProjectFailed(QStringLiteral("no work folder"));
    g_root = base.path();
    if (qEnvironmentVariableIntValue("ORV_BENCH_KEEP") == 1)
        base.setAutoRemove(false);
    // Drive C: of the task files this benchmark writes (and of the program, see programEnvironment).
    qputenv("ORVANE_DRIVES", ("C:=" + g_root).toLocal8Bit());
    QCoreApplication app(argc, argv);
    bench::PeerFailuresThrow() = true;
    const int cores = bench::PinToCores();
    g_orvane = qEnvironmentVariableIsSet("ORV_ORVANE")
        ? qEnvironmentVariable("ORV_ORVANE")
        : QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/orvane");
    if (!QFileInfo(g_orvane).isExecutable())
        bench::ProjectFailed(QStringLiteral("no program at ") + g_orvane);
    g_env = programEnvironment();

    const int files = qEnvironmentVariableIsSet("ORV_BENCH_FILES") ? qEnvironmentVariableIntValue("ORV_BENCH_FILES")
                                                                   : 100000;
    const int textFiles = qEnvironmentVariableIsSet("ORV_BENCH_SMALL_FILES")
        ? qEnvironmentVariableIntValue("ORV_BENCH_SMALL_FILES")
        : 20000;
    const qint64 bigMiB = qEnvironmentVariableIsSet("ORV_BENCH_BIG_MB") ? qEnvironmentVariableIntValue("ORV_BENCH_BIG_MB")
                                                                       : 2048;
    std::printf("whole runs: %d small files, %d text files, one file of %lld MiB, work folder %s; ratio = project "
                "time / peer time\n",
                files, textFiles, bigMiB, qPrintable(g_root));
    bench::PrintConditions(cores);
    // The tree of small files only where a part works on it (a run of the gzip or big part alone
    // does not wait for it).
    const bool needTree = part("tree") || part("changed") || part("verified") || part("restore") || part("memory")
                          || part("zip") || part("zipverify") || part("verify") || part("cleanup") || part("scan");
    if (needTree)
        makeTree(files);
    QDir().mkpath(host(QStringLiteral("logs")));
    QDir().mkpath(host(QStringLiteral("cfg")));
    const QString treeTask = saveTask(QStringLiteral("tree"), QStringLiteral("C:\\tree"), QStringLiteral("C:\\out-orv"), StorageModes::Origin);
    const QString rsyncFrom = host(QStringLiteral("tree/")), rsyncTo = host(QStringLiteral("out-rsync/"));
    auto rsync = [&] { return peer(QStringLiteral("rsync"), {QStringLiteral("-a"), rsyncFrom, rsyncTo}); };

    // First backup of the tree (the full original structure below the destination).
    runPart("tree", files, part("tree"), [&] {
        const bench::Side firstBackup{QStringLiteral("orvane, first backup of the tree"), false,
                                      [&] { return fresh(QStringLiteral("out-orv"), [&] { return runOrvane(treeTask); }); }};
        const bench::Side cpSide{QStringLiteral("cp -a"), true, [&] {
                                     return fresh(QStringLiteral("out-cp"), [&] {
                                         return peer(QStringLiteral("cp"), {QStringLiteral("-a"), host(QStringLiteral("tree")),
                                                                            host(QStringLiteral("out-cp"))});
                                     });
                                 }};
        const std::vector<double> m = bench::Alternate({
            firstBackup,
            cpSide,
            {QStringLiteral("rsync -a"), true, [&] { return fresh(QStringLiteral("out-rsync"), rsync); }},
        });
        same(host(QStringLiteral("tree")), host(QStringLiteral("out-orv/tree")));
        // The goal against cp -a has a limit for 2 cores and one for 4: the pinned run is held to
        // its own, and a run on fewer than 4 cores measures the 4-core row apart.
        const std::string pinned = "first backup, " + std::to_string(cores) + " cores";
        bench::PrintGoal(pinned.c_str(), m[0], m[1], "cp -a", cores >= 4 ? 0.6 : 1.0, "(issue 97, goal 6)");
        bench::PrintGoal("first backup of the tree", m[0], m[2], "rsync -a", 1.0, "(issue 55)");
        if (cores < 4) {
            std::string why;
            const bool ran = bench::OnCores(4, [&] {
                const std::vector<double> w = bench::Alternate({firstBackup, cpSide});
                same(host(QStringLiteral("tree")), host(QStringLiteral("out-orv/tree")));
                bench::PrintGoal("first backup, 4 cores", w[0], w[1], "cp -a", 0.6, "(issue 97, goal 6)");
            }, why);
            if (!ran)
                bench::RecordNotMeasured("first backup, 4 cores", why, "(issue 97, goal 6)");
        }
        removeTree(QStringLiteral("out-cp"));

        // A second run with nothing changed.
        const std::vector<double> n = bench::Alternate({
            {QStringLiteral("orvane, run with nothing changed"), false, [&] { return fresh(QString(), [&] { return runOrvane(treeTask); }); }},
            {QStringLiteral("rsync -a, nothing changed"), true, [&] { return fresh(QString(), rsync); }},
        });
        bench::PrintGoal("run with nothing changed", n[0], n[1], "rsync -a", 0.8, "(issue 97, goal 6)");
    });

    // A run after 1 % of the files changed (new content of the same size), a new 1 % every
    // round, both sides bringing their copy up to date.
    runPart("changed", files, part("changed") && files >= 100, [&] {
        if (!QFileInfo::exists(host(QStringLiteral("out-orv/tree"))) && runOrvane(treeTask) < 0)
            bench::ProjectFailed(QStringLiteral("orvane, first backup before the changes"));
        if (!QFileInfo::exists(rsyncTo) && rsync() < 0)
            bench::PeerFailed(QStringLiteral("rsync -a before the changes"));
        const std::vector<double> m = bench::Alternate(
            {
                {QStringLiteral("orvane, 1 % of the files changed"), false, [&] { return fresh(QString(), [&] { return runOrvane(treeTask); }); }},
                {QStringLiteral("rsync -a, 1 % of the files changed"), true, [&] { return fresh(QString(), rsync); }},
            },
            [&](int round) {
                for (int i = round % 100; i < files; i += 100)
                    writeFile(treeName(i), treeFile(i, round + 1));
            });
        same(host(QStringLiteral("tree")), host(QStringLiteral("out-orv/tree")));
        same(host(QStringLiteral("tree")), rsyncTo);
        std::printf("%-34s %d files of %d changed per round\n", "", files / 100, files);
        bench::PrintGoal("run with 1 % of the files changed", m[0], m[1], "rsync -a", 1.5, "(issue 55)");
    });
    removeTree(QStringLiteral("out-rsync"));

    // Verified against unverified first backups of a tenth of the tree (per-file cost of the
    // verification: the flush and the read-back).
    runPart("verified", (files + 9) / 10, part("verified"), [&] {
        const QString verTask = saveTask(QStringLiteral("verified"), QStringLiteral("C:\\tree\\d0"),
                                         QStringLiteral("C:\\out-ver"), StorageModes::Origin, {.verify = true});
        const QString unvTask = saveTask(QStringLiteral("unverified"), QStringLiteral("C:\\tree\\d0"),
                                         QStringLiteral("C:\\out-unv"), StorageModes::Origin);
        const std::vector<double> m = bench::Alternate({
            {QStringLiteral("orvane, verified backup"), false, [&] { return fresh(QStringLiteral("out-ver"), [&] { return runOrvane(verTask); }); }},
            {QStringLiteral("orvane, unverified backup"), false, [&] { return fresh(QStringLiteral("out-unv"), [&] { return runOrvane(unvTask); }); }},
        });
        same(host(QStringLiteral("tree/d0")), host(QStringLiteral("out-ver/tree/d0")));
        std::printf("%-34s %d files\n", "", (files + 9) / 10);
        bench::PrintGoal("verified first backup", m[0], m[1], "unverified backup", 1.5, "(issue 97, goal 6)");
        removeTree(QStringLiteral("out-ver"));
        removeTree(QStringLiteral("out-unv"));
    });

    // gzip copies of small text files, one .gz each.
    runPart("gzip", textFiles, part("gzip") && textFiles > 0, [&] {
        makeTextTree(host(QStringLiteral("text")), textFiles);
        const QString gzTask = saveTask(QStringLiteral("gzip"), QStringLiteral("C:\\text"), QStringLiteral("C:\\out-gz"), StorageModes::Origin,
                                        {.compress = true});
        const std::vector<double> m = bench::Alternate({
            {QStringLiteral("orvane, gzip copies of small files"), false,
             [&] { return fresh(QStringLiteral("out-gz"), [&] { return runOrvane(gzTask); }); }},
            {QStringLiteral("gzip -6 -r -k"), true,
             [&] {
                 removeTree(QStringLiteral("peer-gz"));
                 if (peer(QStringLiteral("cp"), {QStringLiteral("-a"), host(QStringLiteral("text")), host(QStringLiteral("peer-gz"))}) < 0)
                     return -1.0;
                 return fresh(QString(), [&] {
                     return peer(QStringLiteral("gzip"), {QStringLiteral("-6"), QStringLiteral("-r"), QStringLiteral("-k"), host(QStringLiteral("peer-gz"))});
                 });
             }},
        });
        int made = 0;
        QStringList sample;
        for (QDirIterator it(host(QStringLiteral("out-gz")), {QStringLiteral("*.gz")}, QDir::Files, QDirIterator::Subdirectories);
             it.hasNext();) {
            const QString f = it.next();
            if (made++ < 200)
                sample << f;
        }
        if (made != textFiles || !bench::Check(QStringLiteral("gzip"), QStringList{QStringLiteral("-t")} + sample))
            bench::ProjectFailed(QStringLiteral("the gzip copies: %1 of %2, or gzip -t fails").arg(made).arg(textFiles));
        bench::PrintGoal("gzip copies of small files", m[0], m[1], "gzip -6 -r -k", 1.2, "(issue 56)");

        // Their restore by the program against gzip -d -r over a copy of the same .gz files.
        const QString backTask = saveRestoreTask(QStringLiteral("gzip-back"), QStringLiteral("C:\\out-gz\\text"),
                                                 QStringLiteral("C:\\back-gz"));
        const std::vector<double> r = bench::Alternate({
            {QStringLiteral("orvane, restore of the gzip copies"), false,
             [&] { return fresh(QStringLiteral("back-gz"), [&] { return runOrvane(backTask, "/restore"); }); }},
            {QStringLiteral("gzip -d -r"), true,
             [&] {
                 removeTree(QStringLiteral("peer-back"));
                 if (peer(QStringLiteral("cp"), {QStringLiteral("-a"), host(QStringLiteral("out-gz/text")), host(QStringLiteral("peer-back"))}) < 0)
                     return -1.0;
                 return fresh(QString(), [&] {
                     return peer(QStringLiteral("gzip"), {QStringLiteral("-d"), QStringLiteral("-r"), host(QStringLiteral("peer-back"))});
                 });
             }},
        });
        same(host(QStringLiteral("text")), host(QStringLiteral("back-gz")));
        bench::PrintGoal("restore of the gzip copies", r[0], r[1], "gzip -d -r", 1.0, "(issue 97, goal 2)");
        removeTree(QStringLiteral("back-gz"));
        removeTree(QStringLiteral("peer-back"));
        removeTree(QStringLiteral("out-gz"));
        removeTree(QStringLiteral("peer-gz"));
        removeTree(QStringLiteral("text"));
    });

    // Restores of a zip archive, an AES archive and AES copies of small text files.
    runPart("archives", textFiles, part("archives") && textFiles > 0, [&] { archiveRestoreRows(textFiles); });

    // The restore of the tree's backup into a new folder against cp -a of the backup.
    runPart("restore", files, part("restore"), [&] {
        if (!QFileInfo::exists(host(QStringLiteral("out-orv/tree"))) && runOrvane(treeTask) < 0)
            bench::ProjectFailed(QStringLiteral("orvane, first backup before the restore"));
        const QString backTask = saveRestoreTask(QStringLiteral("tree-back"), QStringLiteral("C:\\out-orv\\tree"),
                                                 QStringLiteral("C:\\back-tree"));
        const std::vector<double> m = bench::Alternate({
            {QStringLiteral("orvane, restore of the tree"), false,
             [&] { return fresh(QStringLiteral("back-tree"), [&] { return runOrvane(backTask, "/restore"); }); }},
            {QStringLiteral("cp -a, the backup back"), true,
             [&] {
                 return fresh(QStringLiteral("back-cp"), [&] {
                     return peer(QStringLiteral("cp"), {QStringLiteral("-a"), host(QStringLiteral("out-orv/tree")), host(QStringLiteral("back-cp"))});
                 });
             }},
        });
        same(host(QStringLiteral("tree")), host(QStringLiteral("back-tree")));
        bench::PrintGoal("restore into an empty folder", m[0], m[1], "cp -a", 1.2, "(issue 97, goal 1)");
        removeTree(QStringLiteral("back-tree"));
        removeTree(QStringLiteral("back-cp"));
        peakMemory("peak memory, restore", backTask, "/restore", 60);
        removeTree(QStringLiteral("back-tree"));

        // Over an older tree: every target a day older than its backup, both sides replacing
        // them all (the restore taking files newer than their targets, rsync its whole files).
        const QString overTask = saveRestoreTask(QStringLiteral("tree-over"), QStringLiteral("C:\\out-orv\\tree"),
                                                 QStringLiteral("C:\\over-orv"), 1);
        auto olderTree = [&](const QString &rel) {
            removeTree(rel);
            if (peer(QStringLiteral("cp"), {QStringLiteral("-a"), host(QStringLiteral("out-orv/tree")), host(rel)}) < 0)
                return false;
            backdate(rel);
            return true;
        };
        const std::vector<double> o = bench::Alternate({
            {QStringLiteral("orvane, restore over an older tree"), false,
             [&] {
                 return olderTree(QStringLiteral("over-orv"))
                     ? fresh(QString(), [&] { return runOrvane(overTask, "/restore"); })
                     : -1.0;
             }},
            {QStringLiteral("rsync -a, over an older tree"), true,
             [&] {
                 return olderTree(QStringLiteral("over-rsync"))
                     ? fresh(QString(), [&] {
                           return peer(QStringLiteral("rsync"), {QStringLiteral("-a"), host(QStringLiteral("out-orv/tree/")),
                                                                  host(QStringLiteral("over-rsync/"))});
                       })
                     : -1.0;
             }},
        });
        same(host(QStringLiteral("tree")), host(QStringLiteral("over-orv")));
        bench::PrintGoal("restore over an older tree", o[0], o[1], "rsync -a", 1.2, "(issue 97, goal 1)");
        removeTree(QStringLiteral("over-orv"));
        removeTree(QStringLiteral("over-rsync"));
    });

    runPart("verify", files, part("verify"), [&] { verifyRows(treeTask); });
    runPart("cleanup", files, part("cleanup"), [&] { cleanupRows(treeTask); });
    runPart("scan", files, part("scan"), [&] { sourceScanRow(files); });

    // Peak memory of the first backup of the tree.
    runPart("memory", files, part("memory"), [&] {
        removeTree(QStringLiteral("out-orv"));
        peakMemory("peak memory, first backup", treeTask, nullptr, 60);
    });
    removeTree(QStringLiteral("out-orv"));

    // One large file.
    runPart("big", 1, bigMiB > 0 && part("big"), [&] {
        makeBig(bigMiB);
        const QString bigTask = saveTask(QStringLiteral("big"), QStringLiteral("C:\\big"), QStringLiteral("C:\\out-big"), StorageModes::Origin);
        const QString base = qEnvironmentVariable("ORV_ORVANE_BASE");
        std::vector<bench::Side> sides = {
            {QStringLiteral("orvane, one large file"), false,
             [&] { return fresh(QStringLiteral("out-big"), [&] { return runOrvane(bigTask); }); }},
            {QStringLiteral("cp -a, one large file"), true,
             [&] {
                 return fresh(QStringLiteral("out-bigcp"), [&] {
                     return peer(QStringLiteral("cp"), {QStringLiteral("-a"), host(QStringLiteral("big")), host(QStringLiteral("out-bigcp"))});
                 });
             }},
        };
        if (!base.isEmpty())
            sides.push_back({QStringLiteral("orvane (ORV_ORVANE_BASE), one large file"), false,
                             [&] { return fresh(QStringLiteral("out-big"), [&] { return runOrvane(bigTask, nullptr, base); }); }});
        // Single runs of either side scatter by a factor of three on a virtual machine whose
        // host takes back the memory freed between runs (the 2 GiB of new cache are then
        // faulted in again, in some runs and not in others): at least 9 rounds.
        const int bigRounds = 9;
        const std::vector<double> m = bench::Alternate(sides, {}, bigRounds);
        std::printf("%-34s medians of %d rounds\n", "one large file", std::max(bigRounds, bench::Rounds()));
        same(host(QStringLiteral("big")), host(QStringLiteral("out-big/big")));
        removeTree(QStringLiteral("out-big"));
        removeTree(QStringLiteral("out-bigcp"));
        removeTree(QStringLiteral("big"));
        if (!base.isEmpty())
            bench::PrintRatio("one large file, base build", m[2], m[1], "cp -a");
        bench::PrintGoal("one large file", m[0], m[1], "cp -a", 1.05, "(issue 56)");
        const double bigRatio = m[1] > 0 ? m[0] / m[1] : 0;
        std::printf("%-34s goal <= 1.10 (issue 55): %s\n", "", bigRatio <= 1.10 ? "met" : "MISSED");
    });

    // The tree into one zip archive, the archive's verification, and the peak memory of the
    // archive's backup, restore and verification.
    runPart("zip", files, part("zip") || part("zipverify") || part("memory"), [&] {
        const QString zipTask = saveTask(QStringLiteral("zip"), QStringLiteral("C:\\tree"), QStringLiteral("C:\\out-zip"), StorageModes::OneZip);
        std::vector<double> m;
        if (part("zip"))
            m = bench::Alternate({
                {QStringLiteral("orvane, the tree into one zip archive"), false,
                 [&] { return fresh(QStringLiteral("out-zip"), [&] { return runOrvane(zipTask); }); }},
                {QStringLiteral("zip -r -6"), true,
                 [&] {
                     QFile::remove(host(QStringLiteral("peer.zip")));
                     return fresh(QString(), [&] {
                         return peer(QStringLiteral("zip"), {QStringLiteral("-r"), QStringLiteral("-6"), QStringLiteral("-q"),
                                                             host(QStringLiteral("peer.zip")), QStringLiteral("tree")},
                                     g_root);
                     });
                 }},
            });
        else if (part("memory")) {
            removeTree(QStringLiteral("out-zip"));
            peakMemory("peak memory, zip backup", zipTask, nullptr, 60);
        } else if (fresh(QStringLiteral("out-zip"), [&] { return runOrvane(zipTask); }) < 0)
            bench::ProjectFailed(QStringLiteral("orvane, the zip archive before its verification"));
        const QStringList made = QDir(host(QStringLiteral("out-zip"))).entryList({QStringLiteral("*.zip")}, QDir::Files);
        if (made.size() != 1 || !bench::Check(QStringLiteral("unzip"), {QStringLiteral("-tq"), host(QStringLiteral("out-zip/")) + made.first()}))
            bench::ProjectFailed(QStringLiteral("the archive does not test OK"));
        if (part("zip"))
            bench::PrintRatio("the tree into one zip archive", m[0], m[1], "zip -r -6");
        if (part("zipverify"))
            zipVerifyRow(host(QStringLiteral("out-zip/")) + made.first());
        if (part("memory"))
            archiveMemoryRows(host(QStringLiteral("out-zip/")) + made.first());
        removeTree(QStringLiteral("out-zip"));
        QFile::remove(host(QStringLiteral("peer.zip")));
    });
    // The cost per file at three sizes: a tenth, all and three times the files. First with
    // 100 files in every folder, so that only the number of files changes (the goal); then with
    // 1,000 folders at every size as the tree part has them, where the smaller trees have fewer
    // files per folder and so more of the cost of each folder per file. The three sizes and
    // their peers take turns within every round: the speed of a shared machine drifts over the
    // minutes one size takes. What a file costs is the time of the run less that of a run that
    // finds no file: the program's start and end (tens of milliseconds) would otherwise weigh on
    // the smallest tree's files thirty times as much as on the largest tree's. The files are of
    // 1-2 KiB: with the tree part's files of 1-16 KiB the largest tree's copy (2.6 GB) went past
    // the unwritten data at which the kernel starts to write back (by default a tenth of the
    // memory free for it, 1.9 GB on the machine measured) more than halfway through the run, and
    // from there both sides waited for the disk: the cost per file of the largest tree rose by a
    // quarter for the program and by half for cp -a, while the program's instructions, CPU time
    // and memory per file stayed the same at every size.
    runPart("scaling", files, part("scaling") && files >= 1000, [&] {
        // (the smallest tree has at least 10,000 files where the run has that many: below that the
        // start and end of a run, which vary by tens of milliseconds with the disk's other work,
        // outweigh what the files cost)
        const int sizes[] = {files >= 10000 ? qMax(files / 10, 10000) : files / 10, files, files * 3};
        struct Shape
        {
            const char *what;
            int perFolder; // 0: 1,000 folders
            bool goal;
        };
        // (ORV_BENCH_SCALING_FOLDERS=0 leaves out the second shape, which has no goal)
        const bool folders = !qEnvironmentVariableIsSet("ORV_BENCH_SCALING_FOLDERS")
                             || qEnvironmentVariableIntValue("ORV_BENCH_SCALING_FOLDERS") != 0;
        for (const Shape &shape : {Shape{"100 files per folder", 100, true}, Shape{"1,000 folders", 0, false}}) {
            if (!shape.goal && !folders)
                continue;
            std::vector<bench::Side> sides;
            std::vector<QString> tasks(3);
            int folderCounts[3];
            qint64 largest = 0; // the largest tree's bytes in the page cache
            for (int k = 0; k < 3; ++k) {
                const int n = sizes[k];
                folderCounts[k] = qMin(n, shape.perFolder ? qMax(1, n / shape.perFolder) : 1000);
                const QString rel = QStringLiteral("scale-%1").arg(n);
                largest = qMax(largest, makeShapedTree(rel, n, folderCounts[k]));
                tasks[k] = saveTask(rel, QStringLiteral("C:\\") + rel, QStringLiteral("C:\\out-scale"), StorageModes::Origin);
                sides.push_back({QStringLiteral("orvane, first backup of ") + rel, false, [&tasks, k, rel] {
                                     const double t = fresh(QStringLiteral("out-scale"), [&] { return runOrvane(tasks[k]); });
                                     if (t >= 0)
                                         same(host(rel), host(QStringLiteral("out-scale/") + rel));
                                     return t;
                                 }});
                sides.push_back({QStringLiteral("cp -a of ") + rel, true, [rel] {
                                     return fresh(QStringLiteral("out-scale-cp"), [&] {
                                         return peer(QStringLiteral("cp"), {QStringLiteral("-a"), host(rel), host(QStringLiteral("out-scale-cp"))});
                                     });
                                 }});
            }
            // The cost of a run that finds no file (start, settings, task, log, end) on each side,
            // in the same rounds: what a file costs is the rest of the run's time.
            const QString none = QStringLiteral("scale-0");
            QDir().mkpath(host(none + QStringLiteral("/d0")));
            const QString noneTask = saveTask(none, QStringLiteral("C:\\") + none, QStringLiteral("C:\\out-scale"), StorageModes::Origin);
            sides.push_back({QStringLiteral("orvane, backup of an empty tree"), false, [&noneTask] {
                                 return fresh(QStringLiteral("out-scale"), [&] { return runOrvane(noneTask); });
                             }});
            sides.push_back({QStringLiteral("cp -a of an empty tree"), true, [none] {
                                 return fresh(QStringLiteral("out-scale-cp"), [&] {
                                     return peer(QStringLiteral("cp"), {QStringLiteral("-a"), host(none), host(QStringLiteral("out-scale-cp"))});
                                 });
                             }});
            const std::vector<double> m = bench::Alternate(sides);
            const double start = m[6], peerStart = m[7];
            std::printf("first backup, cost per file, %s, files of 1-2 KiB (a run of an empty tree: project %.3f s, "
                        "cp -a %.3f s):\n",
                        shape.what, start, peerStart);
            // What a file costs, not how fast the disk writes a volume: said, or why not.
            const qint64 threshold = writebackThreshold();
            if (threshold > 0)
                std::printf("  (the largest copy leaves %.0f MB unwritten, the kernel writes back from about %.0f MB:%s)\n",
                            largest / 1e6, threshold / 1e6,
                            largest < threshold * 3 / 4 ? " what a file costs, not how fast the disk writes a volume"
                                                        : " TOO CLOSE, the disk's writeback weighs on the largest trees");
            double lowest = 0, highest = 0, netLowest = 0, netHighest = 0, peerLowest = 0, peerHighest = 0;
            for (int k = 0; k < 3; ++k) {
                const int n = sizes[k];
                const double us = m[2 * k] / n * 1e6, net = (m[2 * k] - start) / n * 1e6;
                const double peerUs = m[2 * k + 1] / n * 1e6, peerNet = (m[2 * k + 1] - peerStart) / n * 1e6;
                std::printf("  %7d files in %4d folders  project %7.3f s, %6.1f us/file (%6.1f less the empty run)"
                            "  cp -a %7.3f s, %6.1f us/file (%6.1f)\n",
                            n, folderCounts[k], m[2 * k], us, net, m[2 * k + 1], peerUs, peerNet);
                lowest = lowest > 0 ? qMin(lowest, us) : us;
                highest = qMax(highest, us);
                netLowest = netLowest > 0 ? qMin(netLowest, net) : net;
                netHighest = qMax(netHighest, net);
                peerLowest = peerLowest > 0 ? qMin(peerLowest, peerNet) : peerNet;
                peerHighest = qMax(peerHighest, peerNet);
            }
            removeTree(QStringLiteral("out-scale"));
            removeTree(QStringLiteral("out-scale-cp"));
            removeTree(none);
            for (const int n : sizes)
                removeTree(QStringLiteral("scale-%1").arg(n));
            // (with too few files a run's start outweighs them: the net cost of the smallest tree
            // is then no figure to divide by)
            const double spread = netLowest > 0 ? netHighest / netLowest : 99.0;
            std::printf("%-34s largest / smallest cost per file: project %.2f (whole runs %.2f), cp -a %.2f\n", "",
                        spread, highest / lowest, peerHighest / peerLowest);
            if (shape.goal) {
                std::printf("%-34s goal <= 1.15 (issues 55, 97 goal 6): %s\n", "", spread <= 1.15 ? "met" : "MISSED");
                char detail[96];
                std::snprintf(detail, sizeof detail, netLowest > 0 ? "%d-%d files of 1-2 KiB, largest/smallest"
                                                                   : "%d-%d files: too few to tell (99 = none)",
                              sizes[0], sizes[2]);
                bench::RecordValue("first backup, cost per file flat", spread, 1.15, detail, "(issue 97, goal 6)");
            }
            std::fflush(stdout);
        }
    });
    bench::PrintTable();
    std::printf("load average at the end %s\n", qPrintable(bench::Load()));
    return g_peerFailed ? 2 : 0;
}
