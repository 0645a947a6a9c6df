/*
 * Asks a server for the newest version, finds the address of the download and fetches it with an
 * optional hash check. Each address is tested with IsUpdateUrl before the main request.
 * TUpdateThread runs the check in the background.
 */
#include "UpdateCheck.h"

#include <QThread>

bool TUpdateChecker::fetch(const QString &url, QByteArray &text)
{
    text.clear();
    THttpClient http(P.Ssl, P.Proxy);
    QString error;
    if (!http.Get(url, text, error)) {
        ErrorMsg = error.isEmpty() ? UnknownErrorText() : error;
        return false;
    }
    return true;
}

void TUpdateChecker::Check()
{
    // NoServer stands until a version can be read from the answer, so a failed fetch needs no
    // branch of its own.
    Status = TUpdateCheckResult::NoServer;
    ErrorMsg.clear();
    QByteArray text;
    if (P.Url.isEmpty() || !IsUpdateUrl(P.Url + P.VerName))
        ErrorMsg = InvalidAddressText();
    else
        fetch(P.Url + P.VerName, text);
    const QString v = VersionFromText(text);
    if (!v.isEmpty()) {
        if (IsNewerVersion(P.Version, v, P.Level)) {
            Status = TUpdateCheckResult::Available;
            FoundVersion = v;
        } else
            Status = TUpdateCheckResult::NotAvailable;
    }
    // Tested last, so a cancel overrides whatever the check found.
    if (Cancelled)
        Status = TUpdateCheckResult::Cancelled;
}

bool TUpdateChecker::GetDownloadInfo(QString &Url, QString &FileName, const QString &LocName)
{
    FileName.clear();
    Url.clear();
    if (P.Url.isEmpty()) {
        ErrorMsg = InvalidAddressText();
        return false;
    }
    QByteArray text;
    const QString loc = LocationFileUrl(P.Url, P.VerName, LocName);
    if (!IsUpdateUrl(loc)) {
        ErrorMsg = InvalidAddressText();
        return false;
    }
    // The result is not tested: success depends on what can be read from the text.
    fetch(loc, text);
    return DownloadInfoFromText(text, P.Url, Url, FileName);
}

bool DownloadUpdateFile(const QString &Url, const QString &FileName, int HashMode, const THttpSSLParams &Ssl,
                        const THttpProxyParams &Proxy, const THttpClient::TProgress &Progress, QString &ErrorText)
{
    ErrorText.clear();
    if (!IsUpdateUrl(Url)) {
        ErrorText = InvalidAddressText();
        return false;
    }
    THttpClient http(Ssl, Proxy);
    if (!http.GetToFile(Url, FileName, Progress, ErrorText)) {
        if (ErrorText.isEmpty())
            ErrorText = UnknownErrorText();
        return false;
    }
    // Below 1 no hash is asked for. Otherwise false can also come after the file was written, so
    // go by the result, not by the file.
    if (HashMode < 1)
        return true;
    QByteArray hash;
    QString ignored;
    if (!http.Get(HashFileUrl(Url, HashMode), hash, ignored) || hash.trimmed().isEmpty()) {
        ErrorText = HashNotFoundText(HashMode);
        return false;
    }
    QString digest;
    if (!FileDigest(HashMode == 1 ? 0 : 2, FileName, 33554432, digest) || !HashTextMatches(hash, digest)) {
        ErrorText = HashFailedText(HashMode);
        return false;
    }
    return true;
}

TUpdateThread::TUpdateThread(const TUpdateCheckParams &params, std::function<bool()> canFinish, QObject *parent)
    : QThread(parent), Checker(params), m_canFinish(std::move(canFinish))
{
}

void TUpdateThread::run()
{
    // Qt can set the priority only while the thread runs, hence here and not in the constructor.
    setPriority(QThread::LowPriority);
    Checker.Check();
    // Holds the thread's end back until the callback agrees or the check is cancelled; without a
    // callback it ends at once.
    while (m_canFinish && !Checker.Cancelled && !m_canFinish())
        QThread::msleep(200);
}
