/*
 * Answers questions about the system, its users and their sessions, and calls system functions
 * that may be absent by looking them up by name. Five of these pointers are kept in one shared
 * record, filled at first use or by BindOptionalFunctions; others come from a library that is
 * loaded for a single call and released after it. The session functions share one pattern:
 * enumerate the logon sessions, read the data of each, skip what cannot be read, and filter by
 * logon type and owner. File times from these sessions become local date-times through
 * FileTimeAsDateTime.
 */
#include "WinApiUtils.h"

#include "platform/WinError.h"
#include "platform/WinEventLog.h"
#include "platform/WinProcess.h"
#include "platform/WinRegistry.h"
#include "platform/WinSystem.h"
#include "platform/WinVersionResource.h"

#include <QCoreApplication>
#include <QTimeZone>

#include <mutex>


namespace {

// The functions bound at start; empty when the system lacks them.
struct BoundFunctions
{
    win::CreateProcessWithLogonWFunc createProcessWithLogon = nullptr;
    win::SetSuspendStateFunc setSuspendState = nullptr;
    win::GetPwrCapabilitiesFunc getPwrCapabilities = nullptr;
    win::FindFirstStreamWFunc findFirstStream = nullptr;
    win::FindNextStreamWFunc findNextStream = nullptr;
};

// Read this record through bound(), not directly, or the pointers may still be null because
// nothing has bound them yet.
BoundFunctions g_bound;
std::once_flag g_bindOnce;

void bindAll();

BoundFunctions &bound()
{
    // The first caller binds; other threads arriving meanwhile wait until the record is complete.
    std::call_once(g_bindOnce, bindAll);
    return g_bound;
}

template <typename F>
F bind(win::HMODULE module, const char *name)
{
    // The cast checks nothing, so F must match the real signature of the named function. A missing
    // name gives a null pointer, which the caller has to test.
    return reinterpret_cast<F>(win::GetProcAddress(module, name));
}

// A library loaded for one call, released at the end of it.
class LoadedLibrary
{
public:
    explicit LoadedLibrary(const char *name) : m_module(LoadLibraryQuiet(QString::fromLatin1(name), 0x8000)) {}
    ~LoadedLibrary()
    {
        if (m_module)
            win::FreeLibrary(m_module);
    }
    template <typename F>
    F get(const char *name) const
    {
        // A library that did not load and a function it lacks both give null, so callers test only
        // the pointer. That pointer is good only while this object lives, which is why callers
        // keep the object in a local variable until the call is done.
        return m_module ? bind<F>(m_module, name) : nullptr;
    }

private:
    win::HMODULE m_module;
};

// The library must stay the first member: members are initialised in the order of their
// declaration, and the pointers below are looked up in it.
struct LsaFunctions
{
    LoadedLibrary secur32{"secur32.dll"};
    win::LsaEnumerateLogonSessionsFunc enumerate = secur32.get<win::LsaEnumerateLogonSessionsFunc>("LsaEnumerateLogonSessions");
    win::LsaGetLogonSessionDataFunc data = secur32.get<win::LsaGetLogonSessionDataFunc>("LsaGetLogonSessionData");
    win::LsaFreeReturnBufferFunc free = secur32.get<win::LsaFreeReturnBufferFunc>("LsaFreeReturnBuffer");
    // All or nothing: after this test a caller may use enumerate and data without checking them
    // again.
    bool ok() const { return enumerate && data && free; }
};

// White space at the start is kept; a text of nothing but spaces becomes empty.
QString trimRight(QString s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    s.truncate(n);
    return s;
}

} // namespace

bool ReadFileVersionInfo(const QString &FileName, TFileVersionInfo &Info)
{
    Info = TFileVersionInfo();
    win::VersionResource res;
    if (!win::readVersionResource(FileName, &res))
        return false;
    // Without a translation table there is no string table to read: an empty record.
    if (res.translations.isEmpty())
        return true;
    const QString tr = res.translations.first();
    Info.Company = trimRight(res.value(tr, QStringLiteral("CompanyName")));
    Info.Description = trimRight(res.value(tr, QStringLiteral("FileDescription")));
    Info.Version = trimRight(res.value(tr, QStringLiteral("FileVersion")));
    Info.InternalName = trimRight(res.value(tr, QStringLiteral("InternalName")));
    Info.Copyright = trimRight(res.value(tr, QStringLiteral("LegalCopyright")));
    Info.Comments = trimRight(res.value(tr, QStringLiteral("Comments")));
    return true;
}

QString GetShortFileVersion(const QString &FileName, const QString &Default)
{
    TFileVersionInfo info;
    if (!ReadFileVersionInfo(FileName, info) || info.Version.isEmpty())
        return Default;
    const qsizetype dot = info.Version.lastIndexOf(u'.');
    // A version without a dot, such as "7", or with its only dot in front, such as ".5", is
    // returned whole instead of being cut to nothing.
    return dot > 0 ? info.Version.left(dot) : info.Version;
}

// ---------------------------------------------------------------------------------------------
// Functions bound by name

namespace {

void bindAll()
{
    BoundFunctions &b = g_bound;
    // These two modules are only looked up, which neither loads them nor adds a reference.
    // powrprof.dll is loaded and deliberately stays loaded, since the pointers taken from it are
    // kept in the shared record.
    win::HMODULE advapi = win::GetModuleHandle(QStringLiteral("advapi32.dll"));
    win::HMODULE kernel = win::GetModuleHandle(QStringLiteral("kernel32.dll"));
    win::HMODULE powrprof = LoadLibraryQuiet(QStringLiteral("powrprof.dll"), 0x8000);
    b.createProcessWithLogon = bind<win::CreateProcessWithLogonWFunc>(advapi, "CreateProcessWithLogonW");
    b.setSuspendState = bind<win::SetSuspendStateFunc>(powrprof, "SetSuspendState");
    b.getPwrCapabilities = bind<win::GetPwrCapabilitiesFunc>(powrprof, "GetPwrCapabilities");
    b.findFirstStream = bind<win::FindFirstStreamWFunc>(kernel, "FindFirstStreamW");
    b.findNextStream = bind<win::FindNextStreamWFunc>(kernel, "FindNextStreamW");
}

} // namespace

void BindOptionalFunctions()
{
    // The empty call uses up the once flag, so a later bound() does not bind a second time. The
    // direct call after it runs whether or not the flag was used before, which is what makes
    // binding again possible.
    std::call_once(g_bindOnce, [] {});
    bindAll();
}

quint32 FindFirstStream(const QString &FileName, TWin32FindStream &Rec)
{
    // Starting from a fresh record means that a failed search leaves Size at 0 and Name empty.
    Rec = TWin32FindStream();
    if (!bound().findFirstStream)
        return win::ErrorCallNotImplemented;
    win::FindStreamData data;
    Rec.FindHandle = bound().findFirstStream(FileName, &data);
    if (Rec.FindHandle == win::InvalidFindHandle)
        return win::lastError();
    Rec.Size = data.size;
    Rec.Name = data.name;
    return 0;
}

quint32 FindNextStream(TWin32FindStream &Rec)
{
    if (!bound().findNextStream)
        return win::ErrorCallNotImplemented;
    win::FindStreamData data;
    // When no further stream is delivered, Rec still holds the size and name of the previous one,
    // and the search handle is still the caller's to close.
    if (!bound().findNextStream(Rec.FindHandle, &data))
        return win::lastError();
    Rec.Size = data.size;
    Rec.Name = data.name;
    return 0;
}

bool SuspendComputer(bool Hibernate, bool Force, bool DisableWakeEvents)
{
    return bound().setSuspendState && bound().setSuspendState(Hibernate, Force, DisableWakeEvents);
}

bool GetPowerCapabilities(win::SystemPowerCapabilities &Caps)
{
    return bound().getPwrCapabilities && bound().getPwrCapabilities(&Caps);
}

bool CreateProcessWithLogon(const QString &UserName, const QString &Domain, const QString &Password,
                            quint32 LogonFlags, const QString &ApplicationName, const QString &CommandLine,
                            quint32 CreationFlags, const QStringList &Environment, const QString &CurrentDirectory,
                            const win::StartupInfo &StartupInfo, win::ProcessHandle &ProcessInfo)
{
    Q_UNUSED(LogonFlags);
    Q_UNUSED(CreationFlags);
    Q_UNUSED(Environment);
    auto func = bound().createProcessWithLogon;
    if (!func)
        return false;
    try {
        // The changes go into a copy, so the caller's structure stays as it was. A parameter that
        // is not empty takes precedence over the matching field; an empty one leaves the field's
        // value in force.
        win::StartupInfo si = StartupInfo;
        if (!ApplicationName.isEmpty())
            si.ApplicationName = ApplicationName;
        if (!CommandLine.isEmpty())
            si.CommandLine = CommandLine;
        if (!CurrentDirectory.isEmpty())
            si.CurrentDirectory = CurrentDirectory;
        // The bound function returns the error code itself. It is stored as the last error, so
        // that a caller who gets false can ask for the reason in the usual way.
        const quint32 e = func(UserName, Domain, Password, si, ProcessInfo);
        win::setLastError(e);
        return e == 0;
    } catch (...) {
        return false;
    }
}

bool SetShutdownBlockReason(quintptr Window, const QString &Reason)
{
    // The library object is declared before the pointer is fetched and lives to the end of the
    // function, so the code behind func is still loaded during the call.
    LoadedLibrary user32("user32.dll");
    auto func = user32.get<win::ShutdownBlockReasonCreateFunc>("ShutdownBlockReasonCreate");
    return func && func(Window, Reason);
}

bool ClearShutdownBlockReason(quintptr Window)
{
    LoadedLibrary user32("user32.dll");
    auto func = user32.get<win::ShutdownBlockReasonDestroyFunc>("ShutdownBlockReasonDestroy");
    return func && func(Window);
}

win::HMODULE LoadLibraryQuiet(const QString &Name, quint32 ErrorMode)
{
    // The error mode belongs to the whole process, so it is changed only around the load and put
    // back at once.
    const quint32 old = win::SetErrorMode(ErrorMode);
    win::HMODULE module = win::LoadLibrary(Name);
    // Restoring the error mode could overwrite the last error, so the result of the load is saved
    // here and set again afterwards. Callers can then ask why the module is null.
    const quint32 e = win::lastError();
    win::SetErrorMode(old);
    win::setLastError(e);
    return module;
}

// ---------------------------------------------------------------------------------------------
// Folders and names

QString GetWindowsDir()
{
    // A longer path is cut at 260 characters, not refused.
    return win::windowsDirectory().left(260);
}

QString GetSystemDir()
{
    return win::systemDirectory().left(260);
}

QString GetTempDir()
{
    return win::tempPath();
}

QString GetCurrentUserName()
{
    return win::currentUserName().left(1024);
}

bool GetUserNameInFormat(int Format, QString &Name)
{
    Name.clear();
    LoadedLibrary secur32("secur32.dll");
    auto func = secur32.get<win::GetUserNameExWFunc>("GetUserNameExW");
    // Format is handed on unchanged, so it takes the name format numbers of GetUserNameExW. Name
    // was emptied first and has no use when the result is false.
    return func && func(Format, &Name);
}

QString GetDomainUserName()
{
    QString name;
    if (GetUserNameInFormat(2, name) && !name.isEmpty())
        return name;
    return GetCurrentUserName();
}

QString GetLocalComputerName()
{
    return win::computerName();
}

QString GetUserProfileDir()
{
    const QString dir = win::expandEnvironmentStrings(QStringLiteral("%USERPROFILE%"));
    // Expansion leaves an unknown variable in the text as it was, so a leading percent sign means
    // that it is not set. The Windows folder then stands in, and callers get a real folder.
    return dir.isEmpty() || dir.startsWith(u'%') ? GetWindowsDir() : dir;
}

QString GetAllUsersProfileDir()
{
    const QString dir = win::expandEnvironmentStrings(QStringLiteral("%ALLUSERSPROFILE%"));
    return dir.isEmpty() || dir.startsWith(u'%') ? GetWindowsDir() : dir;
}

QString GetPublicDir()
{
    const QString dir = win::expandEnvironmentStrings(QStringLiteral("%PUBLIC%"));
    // Unlike the two profile folders this one has no substitute: callers must expect an empty
    // string.
    return dir.startsWith(u'%') ? QString() : dir;
}

// ---------------------------------------------------------------------------------------------
// Operating system

bool IsWinNT4()
{
    // The test is "at least", not "exactly": a host of major version 10 passes this one and the
    // two that follow.
    return win::hostVersionFacts().major >= 4;
}

bool IsWin2000()
{
    return win::hostVersionFacts().major >= 5;
}

bool IsVistaOrLater()
{
    return win::hostVersionFacts().major >= 6;
}

bool IsX64System()
{
    auto func = bind<win::GetNativeSystemInfoFunc>(win::GetModuleHandle(QStringLiteral("kernel32.dll")),
                                                   "GetNativeSystemInfo");
    if (!func)
        return false;
    const quint16 arch = func();
    // What counts is the processor of the machine, not the kind of this process. Everything but
    // 32-bit Intel and unknown is accepted, so a 64-bit ARM machine gives true as well.
    return arch != win::ProcessorArchitectureIntel && arch != win::ProcessorArchitectureUnknown;
}

bool IsNative64BitProcess()
{
    if (!IsX64System())
        return false;
    auto func = bind<win::IsWow64ProcessFunc>(win::GetModuleHandle(QStringLiteral("kernel32.dll")), "IsWow64Process");
    bool wow64 = false;
    if (!func || !func(win::GetCurrentProcessId(), &wow64))
        return false;
    // A 32-bit process on a 64-bit system runs under WOW64 and is ruled out by the first test; the
    // pointer size confirms that this program itself was built for 64 bits.
    return !wow64 && sizeof(void *) == 8;
}

bool IsServerProduct()
{
    // Any product type other than workstation counts, so a domain controller is a server too.
    return win::hostVersionFacts().productType != win::VerNtWorkstation;
}

bool IsScreenReaderActive()
{
    return win::screenReaderActive();
}

// ---------------------------------------------------------------------------------------------
// Event log

quint32 WriteEventLog(const QString &Source, quint16 EventType, quint16 Category, const QStringList &Strings,
                      quint32 EventId)
{
    win::EventSourceHandle handle = win::registerEventSource(Source);
    if (!handle)
        return 0;
    quint32 result = 0;
    // The error is taken before the source is released, as that call may change it.
    if (!win::reportEvent(handle, EventType, Category, EventId, Strings))
        result = win::lastError();
    win::deregisterEventSource(handle);
    return result;
}

bool IsEventSourceRegistered(const QString &Source)
{
    win::Registry reg(win::KeyRead);
    reg.RootKey = win::HkeyLocalMachine;
    // Being able to open the key is the whole test, and read access is enough for it. A source
    // registered under a log other than Application is not found.
    return reg.OpenKeyReadOnly(QStringLiteral("SYSTEM\\CurrentControlSet\\Services\\Eventlog\\Application\\") + Source);
}

// ---------------------------------------------------------------------------------------------
// Accounts, tokens and sessions

bool IsTokenInGroup(quint32 Rid)
{
    // The built-in domain group: NT authority, sub-authorities 32 and the relative id.
    const QString sid = QStringLiteral("S-1-5-32-%1").arg(Rid);
    // The call's success and the answer are two things: check returns whether the question could
    // be asked, member whether the group is there. Both must be true, so a failed call counts as
    // no member.
    LoadedLibrary advapi("advapi32.dll");
    bool member = false;
    if (auto check = advapi.get<win::CheckTokenMembershipFunc>("CheckTokenMembership"))
        return check(sid, &member) && member;
    // Without it: the groups of the token, as the token reports them.
    return win::checkTokenMembership(sid, &member) && member;
}

bool IsAdminUser()
{
    // This gives the SID S-1-5-32-544, the built-in Administrators group. Whether the process runs
    // elevated is a separate question, answered by IsElevated.
    return IsTokenInGroup(544);
}

bool IsElevated()
{
    return win::tokenIsElevated();
}

bool SetPrivilege(const QString &Name, bool Enable)
{
    return win::adjustPrivilege(Name, Enable);
}

QString GetUserSidText()
{
    return win::userSidText();
}

// Gives the logon type of the first session whose user name matches without regard to case; the
// domain is not compared, so accounts of the same name in two domains are not told apart. 0 means
// that no session matched or that the sessions could not be read.
int GetUserLogonType(const QString &UserName)
{
    LsaFunctions lsa;
    if (!lsa.ok())
        return 0;
    QList<win::Luid> sessions;
    if (lsa.enumerate(&sessions) != 0)
        return 0;
    for (const win::Luid &l : sessions) {
        win::LogonSessionData data;
        if (lsa.data(l, &data) != 0)
            continue;
        if (data.UserName.compare(UserName, Qt::CaseInsensitive) == 0)
            return int(data.LogonType);
    }
    return 0;
}

bool IsBatchLogon(const QString &UserName)
{
    // Batch is 4, counted from seltError as 0. A failed lookup gives 0 and therefore false.
    return GetUserLogonType(UserName) == int(_SECURITY_LOGON_TYPE::Batch);
}

// Finds the interactive session of the user at work in this process's own session. A logon session
// has to pass every test in the loop, and the first that does is taken. Data is written only then,
// so it is unchanged when the result is false.
bool GetActiveSessionData(TSessionData &Data)
{
    LsaFunctions lsa;
    LoadedLibrary wtsapi("wtsapi32.dll");
    auto query = wtsapi.get<win::WTSQuerySessionInformationWFunc>("WTSQuerySessionInformationW");
    if (!lsa.ok() || !query)
        return false;
    QList<win::Luid> sessions;
    if (lsa.enumerate(&sessions) != 0)
        return false;
    const quint32 ownSession = win::processSessionId(win::GetCurrentProcessId());
    for (const win::Luid &l : sessions) {
        win::LogonSessionData d;
        if (lsa.data(l, &d) != 0)
            continue;
        // Service, network and batch logons have no desktop and are left out.
        if (d.LogonType != win::LogonInteractive && d.LogonType != win::LogonRemoteInteractive)
            continue;
        QString account;
        bool isUser = false;
        // Interactive sessions may also belong to accounts that are not users; the SID must
        // resolve to a user account.
        if (!win::lookupAccountSid(d.Sid, &account, &isUser) || !isUser)
            continue;
        // Starting from a state that is not active keeps a query that sets nothing from passing
        // the test below.
        quint32 state = win::WtsDown;
        if (d.Session != ownSession || !query(d.Session, &state) || state != win::WtsActive)
            continue;
        Data.UserLuid = d.LogonId;
        Data.UserName = d.UserName;
        Data.Domain = d.LogonDomain;
        Data.LogonType = _SECURITY_LOGON_TYPE(d.LogonType);
        // From 2 to the power of 63 upward the converter would give its 1899 date; the present
        // time is used here instead, as GetSessionLogonTime also does when there is no session.
        Data.LogonTime = d.LogonTime < (quint64(1) << 63) ? FileTimeAsDateTime(d.LogonTime) : QDateTime::currentDateTime();
        return true;
    }
    return false;
}

QDateTime GetSessionLogonTime()
{
    TSessionData data;
    return GetActiveSessionData(data) ? data.LogonTime : QDateTime::currentDateTime();
}

bool GetInteractiveSessions(TSessionList &List)
{
    // Nothing is added before the last early return, so a result of false goes with an empty list.
    List.clear();
    LsaFunctions lsa;
    if (!lsa.ok())
        return false;
    TLuidArray owners;
    // The calling process is left out, so its own logon session is listed only when some other
    // process runs in it too.
    if (GetProcessLogonSessions(win::GetCurrentProcessId(), owners) != 0)
        return false;
    QList<win::Luid> sessions;
    if (lsa.enumerate(&sessions) != 0)
        return false;
    for (const win::Luid &l : sessions) {
        win::LogonSessionData d;
        if (lsa.data(l, &d) != 0)
            continue;
        // A logon session can outlast its user's programs. Requiring a process that belongs to it
        // drops such leftovers.
        if ((d.LogonType != win::LogonInteractive && d.LogonType != win::LogonRemoteInteractive) ||
            !LuidInList(d.LogonId, owners))
            continue;
        TSessionData s;
        s.UserLuid = d.LogonId;
        s.UserName = d.UserName;
        s.Domain = d.LogonDomain;
        s.LogonType = _SECURITY_LOGON_TYPE(d.LogonType);
        s.LogonTime = FileTimeAsDateTime(d.LogonTime);
        List.append(s);
    }
    return true;
}

int CountInteractiveSessions()
{
    TSessionList list;
    if (!GetInteractiveSessions(list))
        return -1;
    // 0 means that the sessions were read and none qualified, while -1 means that they could not
    // be read.
    return int(list.size());
}

bool SameLuid(const TLuid &A, const TLuid &B)
{
    // The identifier is split into two halves, and neither is unique by itself.
    return A.LowPart == B.LowPart && A.HighPart == B.HighPart;
}

bool LuidInList(const TLuid &Luid, const TLuidArray &List)
{
    for (const TLuid &l : List)
        if (SameLuid(l, Luid))
            return true;
    return false;
}

quint32 GetProcessLogonSessions(qint64 ExcludePid, TLuidArray &Luids)
{
    Luids.clear();
    QList<qint64> pids;
    if (const quint32 e = win::enumProcesses(&pids))
        return e;
    for (qint64 pid : pids) {
        if (pid == ExcludePid)
            continue;
        win::Luid l;
        // Processes whose session cannot be read are passed over without an error. The check
        // against the list keeps each session once, however many processes it has.
        if (win::processLogonSession(pid, &l) && !LuidInList(l, Luids))
            Luids.append(l);
    }
    return 0;
}

// A millisecond has 10000 intervals, and 11644473600000 milliseconds lie between 1601 and 1970.
// The file time 116444736000000000 is thus 0 milliseconds, which is 1970-01-01 in UTC. Fractions
// of a millisecond are dropped.
QDateTime FileTimeAsDateTime(quint64 FileTime)
{
    if (FileTime >= (quint64(1) << 63))
        return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
    // 100-ns intervals since 1601-01-01 UTC.
    const qint64 msecs = qint64(FileTime / 10000) - 11644473600000LL;
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC).toLocalTime();
}

// ---------------------------------------------------------------------------------------------
// Windows of other applications: the window system here does not list them.

bool IsAppWindow(quintptr Window)
{
    Q_UNUSED(Window);
    return false;
}

bool GetAppWindowList(QStringList &List, QList<quintptr> *Windows)
{
    // Both outputs are emptied before the refusal, so no caller goes on with windows from an
    // earlier call.
    List.clear();
    if (Windows)
        Windows->clear();
    win::setLastError(win::ErrorNotSupported);
    return false;
}

quintptr GetFirstAppWindow()
{
    QStringList list;
    QList<quintptr> windows;
    // Two windows are required even for the first one; without a window list the result is 0.
    return GetAppWindowList(list, &windows) && windows.size() >= 2 ? windows[0] : 0;
}

quintptr GetSecondAppWindow()
{
    QStringList list;
    QList<quintptr> windows;
    return GetAppWindowList(list, &windows) && windows.size() >= 2 ? windows[1] : 0;
}
