// Connections to the shares of the share table (WinDrives.h), as the Windows network connection
// calls make them. A share with a stored user or password can be used only after a connection
// with matching credentials was added in this process (until then its files give 5); shares
// without credentials are always usable. A connection may give the share a drive letter.
// Results are Windows error codes (0 = success). Thread-safe.
#pragma once

#include "WinDrives.h"

#include <QString>

namespace win {

enum : quint32 {
    ConnectUpdateProfile = 0x01,   // accepted; connections are never remembered across runs
    ConnectInteractive = 0x08,
    ConnectPrompt = 0x10,
};

// Connects a share ("\\server\share") with a user and password (an empty user means the
// current user). Results: 0; 53 unknown server; 67 unknown share; 1326 wrong user or password;
// 1219 already connected under another user; 85 the local drive letter is in use;
// 1223 an interactive connection that needs a logon prompt (there is none here).
quint32 addConnection(const QString &remoteName, const QString &password, const QString &user,
                      const QString &localName = {}, quint32 flags = 0);
// Removes a connection by share or by its drive letter ("Z:"); 2250 when there is none.
quint32 cancelConnection(const QString &name, bool force = false);
// The share a drive letter is connected to; 2250 for a local drive or an unknown letter.
quint32 getConnection(const QString &localName, QString *remoteName);
// The user of a connection (by share or drive letter); 2250 when not connected.
quint32 getConnectionUser(const QString &name, QString *user);

// The user name of this process as the network sees it.
QString currentUserName();

namespace detail {
// Whether the files of a share may be used now.
bool shareUsable(const Share &share);
// Drops every connection of the process (tests).
void resetConnections();
} // namespace detail

} // namespace win
