// Network connections to disk shares, as the Windows networking functions (WNet) offer them,
// over the share table of WinDrives.h: a connection names "\\server\share" of the table, optionally
// under a local drive letter, and is made for one user. User name and password are checked against
// what the table stores for the share. Connections live as long as the process.
//
// Tests can script the answers of the next connection attempts to a share (a server that drops the
// connection, never answers, ...) with scriptNetConnect().
// All functions are thread-safe.
#pragma once

#include <QList>
#include <QString>

namespace win {

enum : quint32 {
    ResourceGlobalNet = 2,       // scope
    ResourceTypeDisk = 1,        // type
    ResourceUsageConnectable = 1 // usage
};

// Flags of WNetAddConnection2 and WNetCancelConnection2.
enum : quint32 {
    ConnectUpdateProfile = 0x01,
    ConnectTemporary = 0x04,
    ConnectInteractive = 0x08,
    ConnectPrompt = 0x10,
};

// Error codes of the networking functions besides those of WinError.h.
enum : quint32 {
    ErrorAlreadyAssigned = 85,        // local device name already in use
    ErrorBadDevice = 1200,
    ErrorDeviceAlreadyRemembered = 1202,
    ErrorSessionCredentialConflict = 1219,
    ErrorNoNetOrBadPath = 1203,
};

struct NetResource
{
    quint32 scope = ResourceGlobalNet;
    quint32 type = ResourceTypeDisk;
    quint32 displayType = 0;
    quint32 usage = ResourceUsageConnectable;
    QString localName;   // "X:" or empty
    QString remoteName;  // "\\server\share"
    QString comment;
    QString provider;
};

// Connects remoteName (and localName, when given) for user. A null password or user means the
// caller's default credentials: the user name of the process and no password.
// 0, 53 unknown server, 67 unknown share, 1326 wrong user or password, 85 local name in use,
// 1219 already connected under another user, or a scripted error.
quint32 WNetAddConnection2(const NetResource &resource, const QString *password, const QString *user,
                           quint32 flags);
// Removes the connection of a local name ("X:") or a remote name; 2250 when there is none.
quint32 WNetCancelConnection2(const QString &name, quint32 flags, bool force);
// The remote name a local drive letter is connected to: a letter of type remote in the drive table
// whose host folder is that of a share. 2250 for a local drive, 1200 for an unknown letter.
quint32 WNetGetConnection(const QString &localName, QString *remoteName);
// The user a connection is made for (name a local drive or a remote name, also a path below it);
// 2250 when not connected.
quint32 WNetGetUser(const QString &name, QString *user);

// Test hook: the next connection attempts to remoteName return these errors, one per attempt,
// before the share table is asked. With repeatLast the last error stays for ever.
void scriptNetConnect(const QString &remoteName, const QList<quint32> &errors, bool repeatLast = false);
// Drops every connection and script.
void resetNetConnections();
// Number of WNetAddConnection2 calls so far for remoteName (test aid).
int netConnectAttempts(const QString &remoteName);

} // namespace win
