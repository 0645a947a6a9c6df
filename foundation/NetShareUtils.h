// Network shares: connecting a share before a run (with retries, an optional logon prompt and a
// write test), restoring lost drive-letter connections, testing write access, and remembering the
// one connection the program opened so that it can be cancelled again.
// GUI thread only; one remembered connection per process.
#pragma once

#include "platform/WinNet.h"

#include <QString>
#include <functional>

struct TUserAccount
{
    QString Username;
    QString Password;
};

// Asks the user for the account to connect a share with (the logon dialog of the user interface
// registers itself here). Without a registered prompter no prompt can be shown.
class INetLogonPrompter
{
public:
    virtual ~INetLogonPrompter() = default;
    // remoteName is "\\server\share"; user comes preset with the last name tried. False: cancelled.
    virtual bool AskNetLogon(const QString &remoteName, QString &user, QString &password) = 0;
};

void SetNetLogonPrompter(INetLogonPrompter *prompter);
INetLogonPrompter *NetLogonPrompter();

// How the pauses between connection attempts are waited (tests replace the 1-second sleep).
void SetNetRetryWait(std::function<void(int ms)> wait);

// The logon prompt is shown at most this many times in one connection attempt.
constexpr int MaxNetLogonPrompts = 5;

using TNetResource = win::NetResource;

// Network resource description of a path; 0 when a drive letter is a network connection (its
// remote name filled), else the error of asking for it; 2250 for a share path.
int BuildNetResource(const QString &path, TNetResource &resource);
void ReleaseNetResource(TNetResource &resource);

// Windows error code, 0 when the share can be used.
int ConnectNetworkShare(const QString &path, const QString &currentUser, const TUserAccount &account,
                        bool prompt, bool skipWriteTest);
int RestoreNetworkConnection(const QString &path);
bool TryRestoreNetworkConnection(const QString &path);
bool IsPathAccessible(const QString &path);
// Writes and deletes a test file "test-NNN.tmp" in the folder (creating the folder when missing and
// removing it again). Never touches a file it did not create.
bool TestWriteAccess(const QString &folder);
bool IsPathAvailable(const QString &path);
void GetConnectedShare(QString &share);
bool GetConnectedUser(QString &user);
void MakeUserAccount(const QString &user, const QString &password, TUserAccount &account);
// Cancels the connection made by ConnectNetworkShare; -1 when there was none.
int DisconnectNetworkShare(QString &share, QString &user);
void CancelNetworkConnections();
