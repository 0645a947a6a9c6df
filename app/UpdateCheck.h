// The update check and the download of an installer, without widgets: the version file is
// fetched and compared on a thread of its own; the location file, the download and its digest
// check run where they are called.
#pragma once

#include "app/UpdateRules.h"
#include "transfer/HttpClient.h"

#include <QThread>
#include <atomic>
#include <functional>

struct TUpdateCheckParams {
    QString Url;         // update folder, ending in "/"
    QString VerName;     // version file name
    QString Version;     // version to compare against
    int Level = 4;
    bool ShowFault = false;
    THttpSSLParams Ssl;
    THttpProxyParams Proxy;
};

class TUpdateChecker
{
public:
    explicit TUpdateChecker(const TUpdateCheckParams &params) : P(params) {}

    // Fetches the version file and compares; sets Status, FoundVersion, ErrorMsg.
    void Check();
    // The location file: the installer's address and file name; false (ErrorMsg) when there is none.
    bool GetDownloadInfo(QString &Url, QString &FileName, const QString &LocName = {});

    TUpdateCheckParams P;
    std::atomic<bool> Cancelled{false};
    TUpdateCheckResult Status = TUpdateCheckResult::NoServer;
    QString FoundVersion;
    QString ErrorMsg;

private:
    bool fetch(const QString &url, QByteArray &text);
};

// Downloads Url into FileName and, with HashMode 1 (MD5) or 2 (SHA-256), checks its digest
// against the hash file beside it. False with the message in ErrorText; a partly written or
// refused file stays where it is.
bool DownloadUpdateFile(const QString &Url, const QString &FileName, int HashMode, const THttpSSLParams &Ssl,
                        const THttpProxyParams &Proxy, const THttpClient::TProgress &Progress, QString &ErrorText);

// The check on a thread: runs TUpdateChecker::Check, then waits in steps of 200 ms until
// CanFinish (called on this thread; none counts as yes) allows it to end, so that a weekly
// check's result waits while a backup shows its windows. finished() reaches the GUI thread.
class TUpdateThread : public QThread
{
    Q_OBJECT
public:
    TUpdateThread(const TUpdateCheckParams &params, std::function<bool()> canFinish, QObject *parent = nullptr);
    TUpdateChecker Checker;
    void Cancel() { Checker.Cancelled = true; }

protected:
    void run() override;

private:
    std::function<bool()> m_canFinish;
};
