// The task service: its store of task folders and registered tasks, their state, the accounts
// they run as and the runs it starts (the definitions' XML is in WinTaskXml.cpp, the times in
// WinTaskTimes.cpp).
#include "WinTaskService.h"

#include "WinAccounts.h"
#include "WinError.h"
#include "WinPath.h"
#include "WinProcess.h"
#include "WinSaveFile.h"
#include "WinSystem.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QThread>

#include <atomic>
#include <crypt.h>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <pwd.h>
#include <shadow.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace win {

namespace {

const QString XmlExt = QStringLiteral(".xml");
const QString StateExt = QStringLiteral(".state");
const QString RunMark = QStringLiteral(".run-");
constexpr quint32 SchedEMissingNode = 0x80041319;
constexpr quint32 HrNotSupported = 0x80070032;
constexpr quint32 HrDirectory = 0x8007010B;

// Guards g_storeOverride. It is not recursive, so storeRoot() must not be called while it is held.
QMutex g_mutex;
QString g_storeOverride;
std::atomic<bool> g_securityDone{false};

} // namespace

// ---- Errors -------------------------------------------------------------------------------------

QString hresultMessage(quint32 hr)
{
    return systemMessage(hr);
}

quint32 coInitializeSecurity()
{
    bool expected = false;
    // Only the first call in the process swaps false for true and gets SOk, even when several
    // threads call at once; later calls get RpcETooLate.
    return g_securityDone.compare_exchange_strong(expected, true) ? SOk : RpcETooLate;
}

// ---- The store ----------------------------------------------------------------------------------

namespace {

// The folder set by setTaskStoreFolder comes first, then the ORVANE_TASKS variable, then the
// user's data folder. It is worked out anew on each call, so a change takes effect with the next
// operation.
QString storeRoot()
{
    QMutexLocker lock(&g_mutex);
    if (!g_storeOverride.isEmpty())
        return g_storeOverride;
    const QString env = qEnvironmentVariable("ORVANE_TASKS");
    if (!env.isEmpty())
        return env;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/orvane/tasks");
}

// Names become host file names unchanged, so separators, wildcards, control characters and the "."
// and ".." entries must not pass. A name of 200 characters is accepted, one of 201 is not.
bool validName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.size() > 200)
        return false;
    for (const QChar c : name)
        if (c.unicode() < 32 || QStringLiteral("\\/:*?\"<>|").contains(c))
            return false;
    return !name.endsWith(QLatin1Char(' ')) && !name.endsWith(QLatin1Char('.'));
}

// Host folder of a folder path, found without regard to case; empty when it does not exist.
QString hostFolder(const QString &folderPath)
{
    // The root path "\" splits into no parts and gives the store folder itself. For "\JOBS\daily"
    // each level is matched against the folders on disk, so the result carries their letter case,
    // for example "Jobs/Daily".
    QString dir = storeRoot();
    const QStringList parts = folderPath.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    for (const QString &p : parts) {
        // Checked for each part, so that ".." cannot lead out of the store.
        if (!validName(p))
            return QString();
        const QStringList entries = QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QString found;
        for (const QString &e : entries)
            if (e.compare(p, Qt::CaseInsensitive) == 0) {
                found = e;
                break;
            }
        if (found.isEmpty())
            return QString();
        dir += QLatin1Char('/') + found;
    }
    return QFileInfo(dir).isDir() ? dir : QString();
}

// Puts a folder path in one form that a task name can be appended to: "Jobs\\Daily" and
// "\Jobs\Daily\" both give "\Jobs\Daily\", and an empty path gives "\". The letter case stays as
// the caller wrote it.
QString folderPathText(const QString &folderPath)
{
    const QStringList parts = folderPath.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    return QLatin1Char('\\') + parts.join(QLatin1Char('\\')) + (parts.isEmpty() ? QString() : QStringLiteral("\\"));
}

// The stored name of a task in a host folder (its letter case); empty when there is none.
QString storedName(const QString &dir, const QString &name)
{
    const QStringList files = QDir(dir).entryList({QStringLiteral("*.xml")}, QDir::Files);
    for (const QString &f : files) {
        // Cuts the four characters of ".xml": "Backup.xml" answers a request for "BACKUP" with
        // "Backup".
        const QString n = f.left(f.size() - XmlExt.size());
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return n;
    }
    return QString();
}

// One lock of the store for changes and state updates, across processes.
class StoreLock
{
public:
    // Waits until no other holder is left. The lock belongs to this one opening of the file, so a
    // second StoreLock made while the same thread holds one would wait for itself forever. The
    // store folder must exist by now; checkService creates it, so it has to run first.
    StoreLock()
    {
        const QByteArray p = QFile::encodeName(storeRoot() + QStringLiteral("/.lock"));
        // Without O_CLOEXEC a started task would inherit the descriptor and keep the store locked
        // for as long as it runs.
        m_fd = ::open(p.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd >= 0)
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~StoreLock()
    {
        // Closing the only descriptor releases the lock.
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same descriptor twice.
    StoreLock(const StoreLock &) = delete;
    StoreLock &operator=(const StoreLock &) = delete;

private:
    int m_fd = -1;
};

// Every step of the save is checked (write, flush, sync, close, rename): on a failure the old
// file stays whole and the result is the HRESULT of the failure.
quint32 writeAtomically(const QString &file, const QByteArray &data)
{
    return hresultFromWin32(saveHostFile(file, data, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
}

// A byte-order mark is cut off before decoding, so it does not end up in the text. The check
// without a mark works because XML starts with "<", which is 3C 00 in UTF-16LE but a single 3C in
// UTF-8.
QString decodeXmlBytes(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16BE).decode(bytes.mid(2));
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    // Without byte-order mark: UTF-16LE when the second byte is zero, else UTF-8.
    if (bytes.size() >= 2 && bytes.at(0) != 0 && bytes.at(1) == 0)
        return QStringDecoder(QStringDecoder::Utf16LE).decode(bytes);
    return QString::fromUtf8(bytes);
}

QByteArray encodeXml(const QString &xml)
{
    // The mark written here makes decodeXmlBytes take its first branch when the file is read back.
    QStringEncoder enc(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    return enc.encode(xml);
}

// One started run. The process id alone does not identify it, because the system gives ids out
// again; only id and start time together do.
struct Instance
{
    qint64 pid = 0;
    QString start;      // the process's start time in clock ticks
    QString result;     // name of the file the run leaves its exit code in
};

// The default values describe a task that has not run yet, and readState returns them when there
// is no state file.
struct RunState
{
    double lastRunTime = 0;
    quint32 lastResult = SchedSTaskHasNotRun;
    int missedRuns = 0;
    QList<Instance> instances;
};

RunState readState(const QString &file)
{
    RunState s;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return s;
    // Text that is no valid JSON gives an empty object, so each value falls back to its default
    // and the task looks as if it had not run.
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    s.lastRunTime = o.value(QStringLiteral("lastRunTime")).toDouble();
    s.lastResult = quint32(o.value(QStringLiteral("lastResult")).toInteger(SchedSTaskHasNotRun));
    s.missedRuns = o.value(QStringLiteral("missedRuns")).toInt();
    for (const QJsonValue &v : o.value(QStringLiteral("instances")).toArray()) {
        const QJsonObject io = v.toObject();
        Instance i;
        i.pid = io.value(QStringLiteral("pid")).toInteger();
        i.start = io.value(QStringLiteral("start")).toString();
        i.result = io.value(QStringLiteral("result")).toString();
        s.instances.append(i);
    }
    return s;
}

bool writeState(const QString &file, const RunState &s)
{
    QJsonObject o;
    o.insert(QStringLiteral("lastRunTime"), s.lastRunTime);
    // Stored as a 64-bit number because failure codes do not fit a signed 32-bit one: HrDirectory,
    // 0x8007010B, is written as 2147942667 and readState turns it back into the same code.
    o.insert(QStringLiteral("lastResult"), qint64(s.lastResult));
    o.insert(QStringLiteral("missedRuns"), s.missedRuns);
    QJsonArray arr;
    for (const Instance &i : s.instances) {
        QJsonObject io;
        io.insert(QStringLiteral("pid"), i.pid);
        io.insert(QStringLiteral("start"), i.start);
        io.insert(QStringLiteral("result"), i.result);
        arr.append(io);
    }
    o.insert(QStringLiteral("instances"), arr);
    return writeAtomically(file, QJsonDocument(o).toJson()) == SOk;
}

// The start time of a live process (not a zombie) from /proc; empty when it is gone.
QString processStart(qint64 pid)
{
    if (pid <= 0)
        return QString();
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray stat = f.readAll();
    // The second field is the program's name in parentheses and may itself hold spaces and
    // parentheses, so the split starts after the last ")".
    const int close = stat.lastIndexOf(')');
    if (close < 0)
        return QString();
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // fields[0] is the state (field 3 of the line), the start time is field 22.
    if (fields.size() < 20 || fields.at(0) == "Z" || fields.at(0) == "X")
        return QString();
    // The list begins at field 3 of the line, so field 22 is at index 22 - 3 = 19.
    return QString::fromLatin1(fields.at(19));
}

// Folds ended instances into the state; true when something changed.
bool settleInstances(const QString &dir, RunState &s)
{
    bool changed = false;
    // The code an instance left (its file is put in place whole), taken and removed.
    auto takeResult = [](const QString &resultFile, quint32 *result) {
        QFile rf(resultFile);
        if (!rf.exists() || !rf.open(QIODevice::ReadOnly))
            return false;
        bool ok = false;
        const qint64 code = rf.readAll().trimmed().toLongLong(&ok);
        rf.close();
        QFile::remove(resultFile);
        *result = ok ? quint32(code) : SchedSTaskTerminated;
        // False means that there is no readable result file; true means it was taken, with
        // SchedSTaskTerminated standing for content that is not a number.
        return true;
    };
    // Runs from the end so that removeAt does not shift the entries still to be looked at.
    for (int i = s.instances.size() - 1; i >= 0; --i) {
        const Instance inst = s.instances.at(i);
        const QString resultFile = dir + QLatin1Char('/') + inst.result;
        quint32 result = 0;
        // The result file is looked at before the process: once it is there, the actions are done,
        // even if the shell that wrote it is still about to exit.
        if (takeResult(resultFile, &result)) {
            s.lastResult = result;
            s.instances.removeAt(i);
            changed = true;
        } else if (processStart(inst.pid) != inst.start) {
            // Gone: its code may have come between the two looks; else it ended from outside.
            s.lastResult = takeResult(resultFile, &result) ? result : SchedSTaskTerminated;
            s.instances.removeAt(i);
            changed = true;
        }
    }
    return changed;
}

// The gate in front of the store operations. Beyond the answer it matters for what
// taskServiceState does on the way: it creates the store folder.
quint32 checkService()
{
    return taskServiceState() == 4 ? SOk : SchedEServiceNotRunning;
}

// "PC\ann" gives "ann"; a name without a backslash is returned whole.
QString userPart(const QString &account)
{
    const int p = account.lastIndexOf(QLatin1Char('\\'));
    return p < 0 ? account : account.mid(p + 1);
}

bool accountExists(const QString &user, uid_t *uid = nullptr, gid_t *gid = nullptr)
{
    const QByteArray name = user.toLocal8Bit();
    passwd pwbuf;
    passwd *pw = nullptr;
    std::vector<char> buf(16384);
    // getpwnam_r returns 0 for an unknown name as well and only leaves pw null, so both are
    // tested.
    if (user.isEmpty() || ::getpwnam_r(name.constData(), &pwbuf, buf.data(), buf.size(), &pw) != 0 || !pw)
        return false;
    if (uid)
        *uid = pw->pw_uid;
    if (gid)
        *gid = pw->pw_gid;
    return true;
}

// Checks a logon as the process layer does: 0, 1326 (unknown user or wrong password) or 1314
// (no right to check another user's password).
quint32 checkLogon(const QString &user, const QString &password)
{
    // The account is looked up first, so an unknown user gives 1326 whatever rights the caller
    // has.
    if (!accountExists(user))
        return 1326;
    const bool self = user == currentUserName();
    // Two ways to check: without root rights the system's helper does it, and only for the calling
    // user; root reads the stored hash and compares it here.
    if (::geteuid() != 0) {
        if (!self)
            return 1314;
        // The system's helper checks the password of the calling user.
        const char *helper = "/usr/sbin/unix_chkpwd";
        if (::access(helper, X_OK) != 0)
            return 1314;
        int in[2];
        // Both ends close on exec; only the copy that dup2 puts on descriptor 0 stays open in the
        // helper. Once this process closes its writing end, the helper sees the end of its input.
        if (::pipe2(in, O_CLOEXEC) != 0)
            return 1314;
        const QByteArray name = user.toLocal8Bit();
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(in[0], 0);
            const int devnull = ::open("/dev/null", O_WRONLY);
            if (devnull >= 0) {
                ::dup2(devnull, 1);
                ::dup2(devnull, 2);
            }
            ::execl(helper, helper, name.constData(), "nonull", static_cast<char *>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        QByteArray pass = password.toUtf8();
        // The helper expects the password on its standard input, ended by a zero byte.
        pass.append('\0');
        if (pid > 0)
            [[maybe_unused]] ssize_t w = ::write(in[1], pass.constData(), pass.size());
        // Clears the password from this buffer before it is freed; the caller's QString is not
        // touched.
        explicit_bzero(pass.data(), pass.size());
        ::close(in[1]);
        if (pid < 0)
            return 1314;
        int st = 0;
        while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
        }
        // Exit code 0 is the only yes. Any other code, a signal, or 127 from a failed exec counts
        // as a wrong password.
        return WIFEXITED(st) && WEXITSTATUS(st) == 0 ? 0 : 1326;
    }
    const QByteArray name = user.toLocal8Bit();
    QByteArray hash;
    {
        spwd spbuf;
        spwd *sp = nullptr;
        std::vector<char> sbuf(16384);
        if (::getspnam_r(name.constData(), &spbuf, sbuf.data(), sbuf.size(), &sp) == 0 && sp && sp->sp_pwdp)
            hash = QByteArray(sp->sp_pwdp);
    }
    // An account without a readable hash cannot be logged on to with a password, not even an empty
    // one.
    if (hash.isEmpty())
        return 1326;
    auto cd = std::make_unique<crypt_data>();
    memset(cd.get(), 0, sizeof(crypt_data));
    QByteArray pass = password.toUtf8();
    // The stored hash carries its own method and salt, so it serves as the setting, and the right
    // password reproduces it exactly. A result that begins with "*" is crypt's mark for failure.
    const char *res = ::crypt_r(pass.constData(), hash.constData(), cd.get());
    const bool ok = res && res[0] != '*' && hash == QByteArray(res);
    explicit_bzero(cd.get(), sizeof(crypt_data));
    explicit_bzero(pass.data(), pass.size());
    return ok ? 0 : 1326;
}

// Takes the StoreLock itself when runs are recorded, so it must not be called by code that already
// holds one.
RegisteredTaskInfo loadTask(const QString &folderPath, const QString &dir, const QString &name, double now)
{
    RegisteredTaskInfo info;
    info.Name = name;
    info.Path = folderPathText(folderPath) + name;
    QFile f(dir + QLatin1Char('/') + name + XmlExt);
    if (f.open(QIODevice::ReadOnly))
        info.Xml = decodeXmlBytes(f.readAll());
    taskDefinitionFromXml(info.Xml, info.Definition);
    const QString stateFile = dir + QLatin1Char('/') + name + StateExt;
    RunState s = readState(stateFile);
    if (!s.instances.isEmpty()) {
        StoreLock lock;
        // Read again under the lock, because another process may have settled the same runs since
        // the first look and would have removed their result files.
        s = readState(stateFile);
        if (settleInstances(dir, s))
            writeState(stateFile, s);
    }
    info.LastRunTime = s.lastRunTime;
    info.LastTaskResult = s.lastResult;
    info.MissedRuns = s.missedRuns;
    // Disabled goes before running: a task switched off during a run is reported as disabled.
    if (!info.Definition.Settings.Enabled)
        info.State = TaskStateDisabled;
    else if (!s.instances.isEmpty())
        info.State = TaskStateRunning;
    else
        info.State = TaskStateReady;
    info.NextRunTime = nextRunTime(info.Definition, now);
    return info;
}

struct Located
{
    QString dir;
    QString name;
};

// Finds the folder and the task's stored name for the operations on one task. A bad folder gives
// HrPathNotFound and a missing task HrFileNotFound. File names must be built from loc.name, since
// the host's file names can depend on letter case.
quint32 locate(const QString &folderPath, const QString &name, Located &loc)
{
    if (const quint32 e = checkService())
        return e;
    loc.dir = hostFolder(folderPath);
    if (loc.dir.isEmpty())
        return HrPathNotFound;
    // No task can be registered under such a name, so it is reported as not found rather than as
    // invalid.
    if (!validName(name))
        return HrFileNotFound;
    loc.name = storedName(loc.dir, name);
    return loc.name.isEmpty() ? HrFileNotFound : SOk;
}

// Ends the process group of an instance: first asked, then forced.
void endInstance(const Instance &inst)
{
    // The start time guards against an id that now belongs to another process. The test for 1 and
    // below matters because kill(-1) would reach every process the user may signal.
    if (processStart(inst.pid) != inst.start || inst.pid <= 1)
        return;
    ::kill(-pid_t(inst.pid), SIGTERM);
    // Waits up to 20 times 50 ms, about one second, and returns as soon as the process is gone.
    // The callers hold the StoreLock meanwhile.
    for (int i = 0; i < 20; ++i) {
        if (processStart(inst.pid) != inst.start)
            return;
        QThread::msleep(50);
    }
    ::kill(-pid_t(inst.pid), SIGKILL);
}

} // namespace

void setTaskStoreFolder(const QString &hostFolder)
{
    QMutexLocker lock(&g_mutex);
    // An empty folder removes the override, and storeRoot goes back to the variable or the data
    // folder.
    g_storeOverride = hostFolder;
}

QString taskStoreFolder() { return storeRoot(); }

// Gives 4 when the store folder can be read, written and entered, else 1. It creates the folder
// when missing and closes it to other users, so asking for the state is not free of side effects.
quint32 taskServiceState()
{
    const QString root = storeRoot();
    if (!QDir().mkpath(root))
        return 1;
    ::chmod(QFile::encodeName(root).constData(), 0700);
    return ::access(QFile::encodeName(root).constData(), R_OK | W_OK | X_OK) == 0 ? 4 : 1;
}

quint32 taskFolderExists(const QString &folderPath)
{
    if (const quint32 e = checkService())
        return e;
    return hostFolder(folderPath).isEmpty() ? HrPathNotFound : SOk;
}

quint32 taskFolderTasks(const QString &folderPath, bool includeHidden, QList<RegisteredTaskInfo> &tasks)
{
    tasks.clear();
    if (const quint32 e = checkService())
        return e;
    const QString dir = hostFolder(folderPath);
    if (dir.isEmpty())
        return HrPathNotFound;
    // Taken once, so that the next run times in one list are all worked out from the same moment.
    const double now = localNow();
    QStringList files = QDir(dir).entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString &f : files) {
        const QString name = f.left(f.size() - XmlExt.size());
        // An .xml file with such a name could not be opened through locate, so it is not listed
        // either.
        if (!validName(name))
            continue;
        RegisteredTaskInfo info = loadTask(folderPath, dir, name, now);
        if (info.Definition.Settings.Hidden && !includeHidden)
            continue;
        tasks.append(info);
    }
    return SOk;
}

quint32 taskFolderSubFolders(const QString &folderPath, QStringList &names)
{
    names.clear();
    if (const quint32 e = checkService())
        return e;
    const QString dir = hostFolder(folderPath);
    if (dir.isEmpty())
        return HrPathNotFound;
    // Left out are folders whose names hostFolder would refuse, since no path could reach them.
    for (const QString &d : QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase))
        if (validName(d))
            names.append(d);
    return SOk;
}

quint32 createTaskFolder(const QString &folderPath, const QString &name)
{
    if (const quint32 e = checkService())
        return e;
    const QString dir = hostFolder(folderPath);
    if (dir.isEmpty())
        return HrPathNotFound;
    if (!validName(name))
        return HrInvalidName;
    // Taken before the search, so that two processes cannot both find the name free and create
    // "Jobs" and "jobs" side by side.
    StoreLock lock;
    for (const QString &d : QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (d.compare(name, Qt::CaseInsensitive) == 0)
            return HrAlreadyExists;
    return QDir(dir).mkdir(name) ? SOk : HrAccessDenied;
}

quint32 deleteTaskFolder(const QString &folderPath, const QString &name)
{
    if (const quint32 e = checkService())
        return e;
    const QString dir = hostFolder(folderPath + QLatin1Char('\\') + name);
    // The name test is needed although the folder was found: an empty name would resolve to the
    // parent itself, and "a\b" would reach two levels down.
    if (dir.isEmpty() || !validName(name))
        return HrFileNotFound;
    StoreLock lock;
    // Only an empty folder may go; its tasks and subfolders have to be deleted first.
    if (!QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty())
        return HrDirNotEmpty;
    return QDir().rmdir(dir) ? SOk : HrAccessDenied;
}

quint32 getRegisteredTask(const QString &folderPath, const QString &name, RegisteredTaskInfo &task)
{
    Located loc;
    if (const quint32 e = locate(folderPath, name, loc))
        return e;
    task = loadTask(folderPath, loc.dir, loc.name, localNow());
    return SOk;
}

// Checks the definition and the account before it takes the lock, then writes the definition under
// it. The password serves only for the logon check and is not put into the stored definition.
quint32 registerTask(const QString &folderPath, const QString &name, const TaskDefinition &def, int flags,
                     const QString &userId, const QString &password, int logonType)
{
    if (const quint32 e = checkService())
        return e;
    const QString dir = hostFolder(folderPath);
    if (dir.isEmpty())
        return HrPathNotFound;
    if (!validName(name))
        return HrInvalidName;
    if (def.Actions.isEmpty())
        return SchedEMissingNode;
    // Relies on these two constants being the lowest and the highest logon type.
    if (logonType < TaskLogonNone || logonType > TaskLogonInteractiveTokenOrPassword)
        return HrInvalidArg;

    TaskDefinition stored = def;
    stored.LogonType = logonType;
    // A userId given by the caller goes before the one in the definition. A group task keeps no
    // user, and group and service accounts are not looked up on the host.
    if (logonType == TaskLogonGroup) {
        stored.GroupId = userId.isEmpty() ? def.GroupId : userId;
        stored.UserId.clear();
        if (stored.GroupId.isEmpty())
            return HrNoneMapped;
    } else if (logonType == TaskLogonServiceAccount) {
        stored.UserId = userId.isEmpty() ? def.UserId : userId;
        if (stored.UserId.isEmpty())
            return HrNoneMapped;
    } else {
        stored.UserId = !userId.isEmpty() ? userId : !def.UserId.isEmpty() ? def.UserId : currentUserName();
        const QString user = userPart(stored.UserId);
        // For the logon type that allows either, a password is checked only when one was given;
        // without it, the account merely has to exist.
        const bool needsPassword = logonType == TaskLogonPassword
                                   || (logonType == TaskLogonInteractiveTokenOrPassword && !password.isEmpty());
        if (needsPassword) {
            if (password.isEmpty())
                return HrLogonFailure;
            const quint32 e = checkLogon(user, password);
            // 1314 means that the password could not be checked at all, so it is reported apart
            // from a wrong one.
            if (e == 1314)
                return HrPrivilegeNotHeld;
            if (e != 0)
                return HrLogonFailure;
        } else if (!accountExists(user)) {
            return HrNoneMapped;
        }
    }

    StoreLock lock;
    const QString existing = storedName(dir, name);
    // An existing task needs TaskUpdate and a new one TaskCreate; with both flags set the call
    // does whichever fits.
    if (!existing.isEmpty() && !(flags & TaskUpdate))
        return HrAlreadyExists;
    if (existing.isEmpty() && !(flags & TaskCreate))
        return HrFileNotFound;
    // An update keeps the spelling of the first registration: registering "BACKUP" over "Backup"
    // rewrites Backup.xml instead of adding a second file.
    const QString fileName = existing.isEmpty() ? name : existing;
    // Folder "Jobs" and task "Backup" give "\Jobs\Backup".
    stored.URI = folderPathText(folderPath) + fileName;
    if (const quint32 e = writeAtomically(dir + QLatin1Char('/') + fileName + XmlExt, encodeXml(taskDefinitionToXml(stored))))
        return e;
    const QString stateFile = dir + QLatin1Char('/') + fileName + StateExt;
    // An update leaves the state file alone, so the last result and the runs in progress stay
    // known.
    if (!QFileInfo::exists(stateFile))
        writeState(stateFile, RunState());
    return SOk;
}

quint32 deleteTask(const QString &folderPath, const QString &name)
{
    Located loc;
    if (const quint32 e = locate(folderPath, name, loc))
        return e;
    StoreLock lock;
    const QString base = loc.dir + QLatin1Char('/') + loc.name;
    // The definition goes first, because with it the task ceases to exist. If it cannot be
    // removed, state and result files stay untouched.
    if (!QFile::remove(base + XmlExt))
        return HrAccessDenied;
    QFile::remove(base + StateExt);
    for (const QString &f : QDir(loc.dir).entryList({loc.name + RunMark + QLatin1Char('*')}, QDir::Files))
        QFile::remove(loc.dir + QLatin1Char('/') + f);
    return SOk;
}

quint32 setTaskEnabled(const QString &folderPath, const QString &name, bool enabled)
{
    Located loc;
    if (const quint32 e = locate(folderPath, name, loc))
        return e;
    StoreLock lock;
    const QString file = loc.dir + QLatin1Char('/') + loc.name + XmlExt;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return HrAccessDenied;
    TaskDefinition def;
    if (const quint32 e = taskDefinitionFromXml(decodeXmlBytes(f.readAll()), def))
        return e;
    // Closed before the save, which replaces this file.
    f.close();
    def.Settings.Enabled = enabled;
    return writeAtomically(file, encodeXml(taskDefinitionToXml(def)));
}

quint32 runTask(const QString &folderPath, const QString &name, const QStringList &parameters)
{
    Located loc;
    if (const quint32 e = locate(folderPath, name, loc))
        return e;
    // Must come before the StoreLock below, because loadTask may take that lock itself.
    const RegisteredTaskInfo info = loadTask(folderPath, loc.dir, loc.name, localNow());
    const TaskDefinition &def = info.Definition;
    if (!def.Settings.Enabled)
        return SchedETaskDisabled;
    if (!def.Settings.AllowDemandStart)
        return HrAccessDenied;

    StoreLock lock;
    const QString stateFile = loc.dir + QLatin1Char('/') + loc.name + StateExt;
    // Read afresh under the lock: another process may have started or settled a run since loadTask
    // looked.
    RunState state = readState(stateFile);
    settleInstances(loc.dir, state);
    if (!state.instances.isEmpty()) {
        if (def.Settings.MultipleInstances == TaskInstancesStopExisting) {
            // Each old run is ended before the new one starts, which can take about a second per
            // run.
            for (const Instance &i : state.instances)
                endInstance(i);
            state.instances.clear();
        } else if (def.Settings.MultipleInstances != TaskInstancesParallel) {
            writeState(stateFile, state);
            return SOk; // one instance runs already: the new start is dropped
        }
    }
    // Ends a start that failed after the state was read: the time and the code are saved as the
    // last run, and the code is returned. The refusals further up leave the state as it was.
    auto fail = [&](quint32 hr) {
        state.lastRunTime = localNow();
        state.lastResult = hr;
        writeState(stateFile, state);
        return hr;
    };

    // The account: the current user, or as root any other.
    QStringList prefix;
    const QString user = userPart(def.UserId);
    // Group tasks, service accounts and an empty user run as the current user, without a prefix.
    if (def.LogonType != TaskLogonGroup && def.LogonType != TaskLogonServiceAccount && !user.isEmpty()
        && user != currentUserName()) {
        uid_t uid = 0;
        gid_t gid = 0;
        if (!accountExists(user, &uid, &gid))
            return fail(HrNoneMapped);
        if (::geteuid() != 0)
            return fail(HrPrivilegeNotHeld);
        // setpriv takes on the user's ids and groups and a fresh environment, then replaces itself
        // with the program named after "--".
        prefix << QStringLiteral("/usr/bin/setpriv") << QStringLiteral("--reuid=%1").arg(uid)
               << QStringLiteral("--regid=%1").arg(gid) << QStringLiteral("--init-groups")
               << QStringLiteral("--reset-env") << QStringLiteral("--");
    }

    // The programs, their arguments and folders, checked before anything starts.
    QStringList scriptArgs;
    int execCount = 0;
    for (const TaskAction &a : def.Actions) {
        if (a.Type != TaskActionExec)
            continue;
        ++execCount;
        QString args = a.Arguments;
        // "$(Arg0)" stands for the first parameter. A placeholder without a matching parameter
        // stays in the text. Environment names are expanded afterwards, so "%NAME%" inside a
        // parameter is replaced too.
        for (int i = parameters.size() - 1; i >= 0; --i)
            args.replace(QStringLiteral("$(Arg%1)").arg(i), parameters.at(i), Qt::CaseInsensitive);
        args = expandEnvironmentStrings(args);
        const QString program = expandEnvironmentStrings(a.Path);
        // Without a working folder the action starts in the home folder of the current user.
        QString hostDir = QDir::homePath();
        if (!a.WorkingDirectory.isEmpty()) {
            const QString wd = expandEnvironmentStrings(a.WorkingDirectory);
            // A path that begins with "/" is taken as a host path; anything else is a Windows path
            // and must map to an existing host folder.
            hostDir = wd.startsWith(QLatin1Char('/')) ? wd : toHostPath(wd);
            if (hostDir.isEmpty() || !QFileInfo(hostDir).isDir())
                return fail(HrDirectory);
        }
        const QString hostProgram = FindProgram(program, hostDir);
        if (hostProgram.isEmpty())
            return fail(HrFileNotFound);
        // The program is quoted and put in front so that the split follows the command-line rules
        // for the whole line; its first word is then replaced by the host file that was found.
        QStringList argv = CommandLineToArgv(QuoteArgument(program) + QLatin1Char(' ') + args);
        argv[0] = hostProgram;
        argv = prefix + argv;
        // Each action becomes its folder, a word count and the words. "/tmp", 2, "/usr/bin/ls",
        // "-l" fills four places, and the script moves its index by 2 + 2 to the next action. The
        // count includes the setpriv words.
        scriptArgs << hostDir << QString::number(argv.size()) << argv;
    }
    // Actions of other types are skipped above, so a task without a program to start has nothing
    // to run here.
    if (execCount == 0)
        return fail(HrNotSupported);

    // The id keeps parallel runs of one task apart, and the prefix lets deleteTask find the files.
    // The script writes to a ".tmp" name and renames it, so settleInstances does not meet a
    // half-written code.
    const QString resultName = loc.name + RunMark + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Runs the actions one after the other and leaves the exit code of the last one.
    static const QString script = QStringLiteral(
        "r=$1; shift; a=(\"$@\"); i=0; s=0; n=${#a[@]}\n"
        "while [ \"$i\" -lt \"$n\" ]; do d=${a[i]}; c=${a[i+1]}; p=(\"${a[@]:i+2:c}\"); i=$((i+2+c))\n"
        "  (cd -- \"$d\" && exec \"${p[@]}\"); s=$?\n"
        "done\n"
        "printf '%d\\n' \"$s\" > \"$r.tmp\" && mv -f -- \"$r.tmp\" \"$r\"\n");
    StartupInfo si;
    si.ApplicationName = QStringLiteral("/bin/bash");
    // The word after the script becomes $0 of the shell, the result file $1, and the rest the list
    // of actions.
    si.CommandLine = ArgvToCommandLine(QStringList{QStringLiteral("bash"), QStringLiteral("-c"), script,
                                                   QStringLiteral("orvane-task"), loc.dir + QLatin1Char('/') + resultName}
                                       + scriptArgs);
    si.NullStdHandles = true;
    ProcessHandle process;
    if (const quint32 e = CreateProcess(si, process))
        return fail(hresultFromWin32(e));
    Instance inst;
    inst.pid = ProcessId(process);
    inst.start = processStart(inst.pid);
    inst.result = resultName;
    CloseProcess(process);
    if (inst.start.isEmpty()) {
        // Ended at once: its code may already be there.
        inst.start = QStringLiteral("-");
    }
    state.instances.append(inst);
    state.lastRunTime = localNow();
    state.lastResult = SchedSTaskRunning;
    // Must follow the assignment of SchedSTaskRunning: when the run has already ended, its real
    // code replaces that value here.
    settleInstances(loc.dir, state);
    writeState(stateFile, state);
    return SOk;
}

quint32 stopTask(const QString &folderPath, const QString &name)
{
    Located loc;
    if (const quint32 e = locate(folderPath, name, loc))
        return e;
    StoreLock lock;
    const QString stateFile = loc.dir + QLatin1Char('/') + loc.name + StateExt;
    RunState state = readState(stateFile);
    // Runs that ended by themselves are settled first and keep their own code; only those still
    // going are stopped and reported as terminated.
    settleInstances(loc.dir, state);
    if (!state.instances.isEmpty()) {
        for (const Instance &i : state.instances) {
            endInstance(i);
            // A code left behind while the run was being stopped is thrown away, since no recorded
            // instance points to the file any more.
            QFile::remove(loc.dir + QLatin1Char('/') + i.result);
        }
        state.instances.clear();
        state.lastResult = SchedSTaskTerminated;
    }
    // Saved even when nothing was running, because settling may have changed the state and removed
    // result files.
    writeState(stateFile, state);
    return SOk;
}

} // namespace win

