// Accounts, tokens, privileges and logon sessions.
//
// - The user's SID is "S-1-22-1-<uid>" (the Unix-user form); a group's "S-1-22-2-<gid>".
// - The token is elevated when the effective user id is 0. Membership of the built-in groups:
//   Administrators (544) only for an elevated token, Users (545) always, any other built-in
//   group never; "S-1-22-2-<gid>" for the process's groups.
// - Privileges are kept per process: enabling one always succeeds, as on Windows for a privilege
//   the account does not hold; privilegeEnabled() tells what was asked for.
// - Logon sessions come from the login records (utmp): each live USER_PROCESS record is a logon
//   session whose LUID is the record's process id, of type Interactive, or RemoteInteractive
//   when it names a remote host. A process belongs to the session of the nearest login record
//   process among its ancestors. Processes of a user outside every login make one Batch session
//   per user (LUID 0x10000 + uid, high part 1), those of root outside every login the system
//   session (0x3E7, high part 1).
//   The terminal-services session of a logon session is its LUID; a process outside every login
//   is in session 0. The login records file can be replaced (setLoginRecordsFile or the
//   environment variable ORVANE_UTMP) for tests.
#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

namespace win {

struct Luid
{
    quint32 LowPart = 0;
    qint32 HighPart = 0;
    bool operator==(const Luid &o) const { return LowPart == o.LowPart && HighPart == o.HighPart; }
};

enum : quint32 {
    LogonInteractive = 2,
    LogonNetwork = 3,
    LogonBatch = 4,
    LogonService = 5,
    LogonRemoteInteractive = 10,
};

struct LogonSessionData
{
    Luid LogonId;
    QString UserName;
    QString LogonDomain;
    quint32 LogonType = 0;
    quint32 Session = 0;        // terminal-services session
    quint64 LogonTime = 0;      // file time (UTC)
    QString Sid;
};

// Connect states of a terminal-services session.
enum : quint32 { WtsActive = 0, WtsConnected = 1, WtsDisconnected = 4, WtsDown = 8 };

QString userSidText();                              // of the process's effective user
QString currentUserName();
QString processUserName();                          // the same; $USER when the account has no entry
QString userFullName();                             // the account's full name (GECOS), may be empty
// Looks up a SID: true when it names a user account (not a group), with its name.
bool lookupAccountSid(const QString &sid, QString *name, bool *isUser);

bool tokenIsElevated();
bool checkTokenMembership(const QString &sid, bool *isMember);
bool adjustPrivilege(const QString &name, bool enable);
bool privilegeEnabled(const QString &name);

void setLoginRecordsFile(const QString &hostPath);
// LSA: 0 or a Windows error.
quint32 enumerateLogonSessions(QList<Luid> *sessions);
quint32 getLogonSessionData(const Luid &luid, LogonSessionData *data);
// Terminal services.
bool querySessionConnectState(quint32 session, quint32 *state);
quint32 processSessionId(qint64 pid);
// Processes: the ids of all processes (0 or an error), and the logon session of one (false when
// it cannot be read, as for a process that has ended).
quint32 enumProcesses(QList<qint64> *pids);
bool processLogonSession(qint64 pid, Luid *luid);

} // namespace win
