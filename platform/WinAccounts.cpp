/*
 * Answers Windows-style questions about accounts, tokens and logon sessions from the user and
 * group databases, the utmpx login records and /proc. A login session is known by the process id
 * of its login record, and a process belongs to the nearest such process among itself and its
 * ancestors. Processes outside every login are grouped by user id instead. Records and processes
 * are read afresh at each query, so two calls may disagree; only the records path and the set of
 * privileges are kept, under g_mutex.
 */
#include "WinAccounts.h"

#include "WinError.h"
#include "WinSystem.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <grp.h>
#include <paths.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utmpx.h>

namespace win {

namespace {

// Low parts of the ids for processes outside every login, always paired with high part 1: root
// gets 0x3E7, user 1000 gets 0x10000 + 1000 = 0x103E8. Login sessions use high part 0, so a
// process id cannot collide with them.
constexpr quint32 SystemLuid = 0x3E7;
constexpr quint32 BatchLuidBase = 0x10000;

QMutex g_mutex;
QString g_utmp;
QSet<QString> g_privileges;

struct LoginRecord
{
    qint64 pid = 0;
    QString user;
    QString host;
    quint64 fileTime = 0;
};

QString nameOfUid(uid_t uid)
{
    // getpwuid returns storage that a later lookup may overwrite, so the name is copied at once.
    // An id without an account is shown as its number.
    if (const passwd *pw = ::getpwuid(uid))
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(uid);
}

bool processAlive(qint64 pid)
{
    // Signal 0 only tests for existence, and EPERM means that the process exists under another
    // user. Zero and negative ids are ruled out first because kill would take them for process
    // groups.
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

QString fixedField(const char *field, size_t size)
{
    // A utmpx field that is completely filled has no terminating zero, so the scan must also stop
    // at the field's size.
    size_t n = 0;
    while (n < size && field[n])
        ++n;
    return QString::fromLocal8Bit(field, qsizetype(n));
}

// Live logon records, in the order of the file.
QList<LoginRecord> loginRecords()
{
    // The path set by setLoginRecordsFile wins, then ORVANE_UTMP, then the system's file. g_mutex
    // is released before the file is read, so the two locks are never held together.
    QString file;
    {
        QMutexLocker lock(&g_mutex);
        file = g_utmp;
    }
    if (file.isEmpty())
        file = qEnvironmentVariable("ORVANE_UTMP");
    if (file.isEmpty())
        file = QStringLiteral(_PATH_UTMPX);
    QList<LoginRecord> out;
    static QMutex utmpMutex;        // the utmp functions keep one position per process
    QMutexLocker lock(&utmpMutex);
    if (::utmpxname(QFile::encodeName(file).constData()) != 0)
        return out;
    ::setutxent();
    while (const utmpx *u = ::getutxent()) {
        // Records can outlive their login, for example after a crash, so those whose process is
        // gone are dropped.
        if (u->ut_type != USER_PROCESS || !processAlive(u->ut_pid))
            continue;
        LoginRecord r;
        r.pid = u->ut_pid;
        r.user = fixedField(u->ut_user, sizeof(u->ut_user));
        r.host = fixedField(u->ut_host, sizeof(u->ut_host));
        // Converts to Windows file time: 100 ns units since 1601, which is 11644473600 seconds
        // before 1970. One microsecond after the 1970 epoch gives 116444736000000010.
        r.fileTime = (quint64(u->ut_tv.tv_sec) + 11644473600ull) * 10000000ull + quint64(u->ut_tv.tv_usec) * 10ull;
        out.append(r);
    }
    ::endutxent();
    ::utmpxname(_PATH_UTMPX);
    return out;
}

// Parent process id from /proc/<pid>/stat; -1 when unreadable.
qint64 parentOf(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray s = f.readAll();
    // The process name stands in parentheses and may itself hold spaces or brackets, so the fields
    // are counted from the last one. "42 (a) b) S 7 ..." leaves "S 7 ...", whose second field, 7,
    // is the parent.
    const qsizetype close = s.lastIndexOf(')');
    if (close < 0)
        return -1;
    const QList<QByteArray> fields = s.mid(close + 2).split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() : -1;
}

bool ownerOf(qint64 pid, uid_t *uid)
{
    struct stat st{};
    if (::stat(QStringLiteral("/proc/%1").arg(pid).toLocal8Bit().constData(), &st) != 0)
        return false;
    *uid = st.st_uid;
    return true;
}

// The logon record process a process descends from (itself included); 0 when none.
qint64 loginAncestor(qint64 pid, const QSet<qint64> &loginPids)
{
    // The walk ends at parent 0 or at -1 for an unreadable process. The depth limit ends it even
    // if ids are reused during the walk and seem to form a circle.
    for (int depth = 0; pid > 0 && depth < 256; ++depth) {
        if (loginPids.contains(pid))
            return pid;
        pid = parentOf(pid);
    }
    return 0;
}

QSet<qint64> loginPids(const QList<LoginRecord> &records)
{
    QSet<qint64> s;
    for (const LoginRecord &r : records)
        s.insert(r.pid);
    return s;
}

// Fails only when the process's owner cannot be read, usually because it has ended; *luid is then
// untouched.
bool sessionOf(qint64 pid, const QSet<qint64> &logins, Luid *luid)
{
    uid_t uid = 0;
    if (!ownerOf(pid, &uid))
        return false;
    const qint64 login = loginAncestor(pid, logins);
    if (login > 0)
        *luid = Luid{quint32(login), 0};
    else
        *luid = Luid{uid == 0 ? SystemLuid : BatchLuidBase + quint32(uid), 1};
    return true;
}

} // namespace

QString userSidText()
{
    return QStringLiteral("S-1-22-1-%1").arg(::geteuid());
}

QString currentUserName()
{
    return nameOfUid(::geteuid());
}

QString processUserName()
{
    if (const passwd *pw = ::getpwuid(::geteuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

QString userFullName()
{
    if (const passwd *pw = ::getpwuid(::geteuid()))
        return QString::fromLocal8Bit(pw->pw_gecos).section(u',', 0, 0);
    return {};
}

// Takes only the forms built from Unix ids: S-1-22-1-1000 is user 1000 and S-1-22-2-100 is group
// 100. *name and *isUser are written only on success.
bool lookupAccountSid(const QString &sid, QString *name, bool *isUser)
{
    const QStringList parts = sid.split(u'-');
    if (parts.size() != 5 || parts[0] != QLatin1String("S") || parts[1] != QLatin1String("1") ||
        parts[2] != QLatin1String("22")) {
        setLastError(1332); // no mapping between account names and security IDs was done
        return false;
    }
    bool ok = false;
    const uint id = parts[4].toUInt(&ok);
    if (ok && parts[3] == QLatin1String("1")) {
        if (const passwd *pw = ::getpwuid(uid_t(id))) {
            *name = QString::fromLocal8Bit(pw->pw_name);
            *isUser = true;
            return true;
        }
    } else if (ok && parts[3] == QLatin1String("2")) {
        if (const group *gr = ::getgrgid(gid_t(id))) {
            *name = QString::fromLocal8Bit(gr->gr_name);
            *isUser = false;
            return true;
        }
    }
    setLastError(1332);
    return false;
}

bool tokenIsElevated()
{
    return ::geteuid() == 0;
}

// Root stands for the Administrators group (544), and everybody belongs to Users (545) and
// Everyone (S-1-1-0). An unknown SID is reported as not a member rather than as an error. The 9
// skipped below is the length of "S-1-22-1-".
bool checkTokenMembership(const QString &sid, bool *isMember)
{
    const QString s = sid.toUpper();
    bool member = false;
    if (s == QLatin1String("S-1-5-32-544"))
        member = tokenIsElevated();
    else if (s == QLatin1String("S-1-5-32-545") || s == QLatin1String("S-1-1-0"))
        member = true;
    else if (s.startsWith(QLatin1String("S-1-22-1-")))
        member = s.mid(9).toUInt() == ::geteuid();
    else if (s.startsWith(QLatin1String("S-1-22-2-"))) {
        bool ok = false;
        const gid_t gid = gid_t(s.mid(9).toUInt(&ok));
        if (ok) {
            // getgroups need not include the effective group, so that one is compared separately.
            member = gid == ::getegid();
            gid_t groups[256];
            const int n = ::getgroups(256, groups);
            for (int i = 0; i < n && !member; ++i)
                member = groups[i] == gid;
        }
    }
    *isMember = member;
    return true;
}

// Only records the choice for privilegeEnabled; the rights of the process do not change. Names are
// stored in lower case, so their spelling may vary between calls.
bool adjustPrivilege(const QString &name, bool enable)
{
    if (name.isEmpty()) {
        setLastError(ErrorInvalidParameter);
        return false;
    }
    QMutexLocker lock(&g_mutex);
    if (enable)
        g_privileges.insert(name.toLower());
    else
        g_privileges.remove(name.toLower());
    setLastError(0);
    return true;
}

bool privilegeEnabled(const QString &name)
{
    QMutexLocker lock(&g_mutex);
    return g_privileges.contains(name.toLower());
}

void setLoginRecordsFile(const QString &hostPath)
{
    QMutexLocker lock(&g_mutex);
    g_utmp = hostPath;
}

quint32 enumProcesses(QList<qint64> *pids)
{
    pids->clear();
    QDir proc(QStringLiteral("/proc"));
    if (!proc.exists())
        return ErrorNotSupported;
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &e : entries) {
        bool ok = false;
        const qint64 pid = e.toLongLong(&ok);
        if (ok)
            pids->append(pid);
    }
    // Folder entries are text, where "10" may come before "9"; the sort puts the ids in numeric
    // order.
    std::sort(pids->begin(), pids->end());
    return 0;
}

bool processLogonSession(qint64 pid, Luid *luid)
{
    const QSet<qint64> logins = loginPids(loginRecords());
    if (!sessionOf(pid, logins, luid)) {
        setLastError(ErrorInvalidParameter);
        return false;
    }
    return true;
}

// Gives 0 for a process outside every login, and also for one that no longer exists.
quint32 processSessionId(qint64 pid)
{
    const QSet<qint64> logins = loginPids(loginRecords());
    return quint32(loginAncestor(pid, logins));
}

quint32 enumerateLogonSessions(QList<Luid> *sessions)
{
    sessions->clear();
    const QList<LoginRecord> records = loginRecords();
    for (const LoginRecord &r : records)
        sessions->append(Luid{quint32(r.pid), 0});
    // The sessions of processes outside every login.
    const QSet<qint64> logins = loginPids(records);
    QList<qint64> pids;
    if (enumProcesses(&pids) == 0)
        for (qint64 pid : pids) {
            Luid l;
            // Many processes share a session, so each id is added once; a process that ended since
            // the listing is skipped.
            if (sessionOf(pid, logins, &l) && !sessions->contains(l))
                sessions->append(l);
        }
    return 0;
}

quint32 getLogonSessionData(const Luid &luid, LogonSessionData *data)
{
    *data = LogonSessionData();
    data->LogonId = luid;
    data->LogonDomain = computerName();
    for (const LoginRecord &r : loginRecords()) {
        if (quint32(r.pid) != luid.LowPart || luid.HighPart != 0)
            continue;
        data->UserName = r.user;
        // A host such as ":0" is a local display, so it counts as interactive, like an empty one;
        // any other host makes the logon remote.
        data->LogonType = !r.host.isEmpty() && !r.host.startsWith(u':') ? LogonRemoteInteractive : LogonInteractive;
        data->Session = luid.LowPart;
        data->LogonTime = r.fileTime;
        if (const passwd *pw = ::getpwnam(r.user.toLocal8Bit().constData()))
            data->Sid = QStringLiteral("S-1-22-1-%1").arg(pw->pw_uid);
        return 0;
    }
    // Reverses the numbering of sessionOf: 0x103E8 - 0x10000 = 1000. No check is made that such a
    // user has a running process.
    if (luid.HighPart == 1 && (luid.LowPart == SystemLuid || luid.LowPart >= BatchLuidBase)) {
        const uid_t uid = luid.LowPart == SystemLuid ? 0 : uid_t(luid.LowPart - BatchLuidBase);
        data->UserName = nameOfUid(uid);
        data->LogonType = uid == 0 ? LogonService : LogonBatch;
        data->Session = 0;
        data->Sid = QStringLiteral("S-1-22-1-%1").arg(uid);
        return 0;
    }
    return 0xC000005Fu; // no such logon session
}

bool querySessionConnectState(quint32 session, quint32 *state)
{
    // Session 0 collects whatever runs outside the logins, so it exists without a record and is
    // never active.
    if (session == 0) {
        *state = WtsDisconnected;
        return true;
    }
    for (const LoginRecord &r : loginRecords())
        if (quint32(r.pid) == session) {
            *state = WtsActive;
            return true;
        }
    setLastError(7022); // the session does not exist
    return false;
}

} // namespace win
