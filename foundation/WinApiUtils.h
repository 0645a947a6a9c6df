// Windows services both programs need about the system and its users: folders, user and
// computer names, logon sessions, group membership and elevation, privileges, the application
// event log, version resources of files, named streams, shutdown block reasons, and the
// functions that are bound by name at run time (a missing one gives error 120, False, 0 or -1,
// as each function says, and never raises).
#pragma once

#include "platform/WinAccounts.h"
#include "platform/WinFind.h"
#include "platform/WinModules.h"
#include "platform/WinPower.h"
#include "platform/WinProcess.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// One named stream of a file: FindHandle is the search (InvalidFindHandle when none; the caller
// closes it with win::findClose), Size its size, Name as Windows reports it (":name:$DATA").
struct TWin32FindStream
{
    win::FindHandle FindHandle = win::InvalidFindHandle;
    qint64 Size = 0;
    QString Name;
};

// Version facts of a file.
struct TFileVersionInfo
{
    QString Company;
    QString Description;
    QString Version;
    QString InternalName;
    QString Copyright;
    QString Comments;
};

// Reads the version resource of a file (Windows path) into Info. Info is cleared first; true
// when the file has a version resource. The string table of its first translation is used;
// each value is trimmed at the right, missing values stay empty.
bool ReadFileVersionInfo(const QString &FileName, TFileVersionInfo &Info);

// The file version without its last dot-separated part ("6.0.1.12" gives "6.0.1"); Default
// when the file has no version resource or no file version.
QString GetShortFileVersion(const QString &FileName, const QString &Default);

// Logon types of a logon session.
enum class _SECURITY_LOGON_TYPE : quint32 {
    seltError, seltFiller1, Interactive, Network, Batch, Service, Proxy, Unlock, NetworkCleartext,
    NewCredentials, RemoteInteractive, CachedInteractive, CachedRemoteInteractive
};

using TLuid = win::Luid;
using TLuidArray = QList<TLuid>;

struct TSessionData
{
    TLuid UserLuid;
    QString UserName;
    QString Domain;
    _SECURITY_LOGON_TYPE LogonType = _SECURITY_LOGON_TYPE::seltError;
    QDateTime LogonTime;
};
using TSessionList = QList<TSessionData>;

// --- functions bound by name ---------------------------------------------------------------------

// Binds the optional functions of kernel32, advapi32 and powrprof (done at start; again after a
// test changed which functions the system has).
void BindOptionalFunctions();

// First / next named stream of a file; 120 when the system lacks stream enumeration.
quint32 FindFirstStream(const QString &FileName, TWin32FindStream &Rec);
quint32 FindNextStream(TWin32FindStream &Rec);
// Suspends or hibernates the computer; False when the function is missing or it failed.
bool SuspendComputer(bool Hibernate, bool Force, bool DisableWakeEvents);
bool GetPowerCapabilities(win::SystemPowerCapabilities &Caps);
// Starts a program under another account with its logon. False when the function is missing
// (the last error is then left alone) or the start failed (last error set).
bool CreateProcessWithLogon(const QString &UserName, const QString &Domain, const QString &Password,
                            quint32 LogonFlags, const QString &ApplicationName, const QString &CommandLine,
                            quint32 CreationFlags, const QStringList &Environment, const QString &CurrentDirectory,
                            const win::StartupInfo &StartupInfo, win::ProcessHandle &ProcessInfo);
// A reason shown when the session ends while the window works; False when unavailable.
bool SetShutdownBlockReason(quintptr Window, const QString &Reason);
bool ClearShutdownBlockReason(quintptr Window);
// Loads a library with the given error mode set (restored afterwards).
win::HMODULE LoadLibraryQuiet(const QString &Name, quint32 ErrorMode);

// --- folders and names ---------------------------------------------------------------------------

QString GetWindowsDir();
QString GetSystemDir();
QString GetTempDir();                                       // with a trailing "\"
QString GetCurrentUserName();
bool GetUserNameInFormat(int Format, QString &Name);       // False when unavailable
QString GetDomainUserName();                                // domain\user, else the user name
QString GetLocalComputerName();
QString GetUserProfileDir();
QString GetAllUsersProfileDir();
QString GetPublicDir();

// --- operating system ----------------------------------------------------------------------------

bool IsWinNT4();
bool IsWin2000();
bool IsVistaOrLater();
bool IsX64System();
bool IsNative64BitProcess();
bool IsServerProduct();
bool IsScreenReaderActive();

// --- event log -----------------------------------------------------------------------------------

// Writes one event to the application event log under Source: 0 when written, the error of the
// report otherwise; 0 also when the source cannot be registered.
quint32 WriteEventLog(const QString &Source, quint16 EventType, quint16 Category, const QStringList &Strings,
                      quint32 EventId);
bool IsEventSourceRegistered(const QString &Source);

// --- accounts, tokens and sessions ---------------------------------------------------------------

bool IsTokenInGroup(quint32 Rid);
bool IsAdminUser();
bool IsElevated();
bool SetPrivilege(const QString &Name, bool Enable);
QString GetUserSidText();
int GetUserLogonType(const QString &UserName);
bool IsBatchLogon(const QString &UserName);
bool GetActiveSessionData(TSessionData &Data);
QDateTime GetSessionLogonTime();
bool GetInteractiveSessions(TSessionList &List);
int CountInteractiveSessions();
bool SameLuid(const TLuid &A, const TLuid &B);
bool LuidInList(const TLuid &Luid, const TLuidArray &List);
quint32 GetProcessLogonSessions(qint64 ExcludePid, TLuidArray &Luids);
// A UTC file time as a local date-time; 1899-12-30 when it cannot be converted.
QDateTime FileTimeAsDateTime(quint64 FileTime);

// --- windows of other applications ---------------------------------------------------------------

bool IsAppWindow(quintptr Window);
bool GetAppWindowList(QStringList &List, QList<quintptr> *Windows = nullptr);
quintptr GetFirstAppWindow();
quintptr GetSecondAppWindow();
