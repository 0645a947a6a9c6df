// Network shares: connecting a share before a run (with retries, an optional logon prompt and a
// write test), restoring lost drive-letter connections, testing write access, and remembering the
// one connection the program opened so that it can be cancelled again.
// GUI thread only; the run that connects a share keeps the connection it made (TNetShareConnection)
// and cancels it at its end.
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

// The connection to a network share that its owner (a backup run, a tool run, the removal of an
// entry's backup) made with an account of its own, remembered so that it can be cancelled again
// at the owner's end.
class TNetShareConnection
{
public:
    TNetShareConnection() = default;
    ~TNetShareConnection(); // cancels the remembered connection
    TNetShareConnection(const TNetShareConnection &) = delete;
    TNetShareConnection &operator=(const TNetShareConnection &) = delete;

    // Who is asked for the account (the logon dialog of the user interface registers itself
    // here); without one no prompt can be shown.
    void SetLogonPrompter(INetLogonPrompter *prompter) { m_prompter = prompter; }
    INetLogonPrompter *LogonPrompter() const { return m_prompter; }
    // How the pauses between connection attempts are waited (tests replace the 1-second sleep).
    void SetRetryWait(std::function<void(int ms)> wait) { m_wait = std::move(wait); }
    void WaitBeforeRetry(int ms) const;

    QString Share; // the share of the last successful connection
    QString User;  // the account it was connected with (empty: none of the owner's)

private:
    INetLogonPrompter *m_prompter = nullptr;
    std::function<void(int)> m_wait;
};

// The logon prompt is shown at most this many times in one connection attempt.
constexpr int MaxNetLogonPrompts = 5;

using TNetResource = win::NetResource;

// Network resource description of a path; 0 when a drive letter is a network connection (its
// remote name filled), else the error of asking for it; 2250 for a share path.
int BuildNetResource(const QString &path, TNetResource &resource);
void ReleaseNetResource(TNetResource &resource);

// Windows error code, 0 when the share can be used. The connection is remembered in Connection.
int ConnectNetworkShare(TNetShareConnection &connection, const QString &path, const QString &currentUser,
                        const TUserAccount &account, bool prompt, bool skipWriteTest);
int RestoreNetworkConnection(const QString &path);
bool TryRestoreNetworkConnection(const QString &path);
bool IsPathAccessible(const QString &path);
// Writes and deletes a test file "test-NNN.tmp" in the folder (creating the folder when missing and
// removing it again). Never touches a file it did not create.
bool TestWriteAccess(const QString &folder);
bool IsPathAvailable(const QString &path);
void GetConnectedShare(const TNetShareConnection &connection, QString &share);
bool GetConnectedUser(const TNetShareConnection &connection, QString &user);
void MakeUserAccount(const QString &user, const QString &password, TUserAccount &account);
// Cancels the connection remembered by ConnectNetworkShare; -1 when there was none.
int DisconnectNetworkShare(TNetShareConnection &connection, QString &share, QString &user);
void CancelNetworkConnections(TNetShareConnection &connection);

