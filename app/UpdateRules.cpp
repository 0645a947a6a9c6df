/*
 * Holds the decisions of the update check as functions on plain values, plus the reading and
 * writing of its settings. A version or location file arrives as raw bytes, is cut into fields,
 * and becomes a version to compare or an address that must pass IsUpdateUrl. The weekly rule works
 * on day numbers that the caller supplies, so nothing here reads the clock. Loading swallows
 * exceptions and leaves usable values, while the save functions let them through to their callers.
 * An empty configuration file name turns loading and saving into no-ops.
 */
#include "UpdateRules.h"

#include "foundation/GetText.h"
#include "foundation/UnicodeIniFile.h"
#include "tasks/TaskFileCoding.h"

#include <QDate>
#include <QRegularExpression>
#include <QUrl>

namespace {

const QString kUpdates = QStringLiteral("Updates");
const QString kProxy = QStringLiteral("Proxy");
const QDate DayZero(1899, 12, 30);

// Base-100 number of a dotted version, padded to Parts digits.
qint32 versionNumber(QString v, int Parts)
{
    qint32 n = 0;
    int read = 0;
    while (read < Parts && !v.isEmpty()) {
        const qsizetype dot = v.indexOf(QLatin1Char('.'));
        const QString part = dot < 0 ? v : v.left(dot);
        v = dot < 0 ? QString() : v.mid(dot + 1);
        bool ok = false;
        int p = part.trimmed().toInt(&ok);
        if (!ok)
            p = 0;
        n = qint32(quint32(n) * 100u + quint32(p));
        ++read;
    }
    for (; read < Parts; ++read)
        n = qint32(quint32(n) * 100u);
    return n;
}

QStringList fields(const QByteArray &text)
{
    QString s = QString::fromUtf8(text);
    // The pair must be replaced before the single characters, or each Windows line break would
    // produce an extra empty field. The result has at least one field, which is empty for empty
    // text.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("|"));
    s.replace(QLatin1Char('\r'), QLatin1Char('|'));
    s.replace(QLatin1Char('\n'), QLatin1Char('|'));
    QStringList f = s.split(QLatin1Char('|'));
    for (QString &x : f)
        x = x.trimmed();
    return f;
}

// Name with its extension (the text after the last "." of the last path part) replaced.
QString changeExt(const QString &name, const QString &ext)
{
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot counts only after the last slash; otherwise an address whose file has no extension
    // would be cut inside its host name. Without an extension the new one is appended.
    return (dot > slash ? name.left(dot) : name) + QLatin1Char('.') + ext;
}

} // namespace

QString DefaultUpdateUrl()
{
    return QStringLiteral("https://orvane.example.org/orvane/download/");
}

QString UpdateVersionFileName()
{
    return QStringLiteral("orv-setup-63.ver");
}

bool IsNewerVersion(const QString &A, const QString &B, int Parts)
{
    // Equal versions give false, so a version is not newer than itself.
    return versionNumber(A, Parts) < versionNumber(B, Parts);
}

int UpdateWeekday(int day)
{
    // Day 1, 31 December 1899, was a Sunday: (1 + 7 + 5) % 7 + 1 = 7. Adding 7 after the first
    // remainder keeps negative day numbers in the range 1..7.
    return ((day % 7 + 7 + 5) % 7) + 1;
}

TWeeklyCheck WeeklyUpdateCheck(int today, int updateDay, int lastCheck)
{
    TWeeklyCheck r;
    const int w = UpdateWeekday(today);
    const int n = today - lastCheck;
    // On the chosen weekday seven days are enough; on other days it takes at least eight. After a
    // check on request on a Friday with Wednesday chosen, the next Wednesday is only 5 days away
    // and the next Friday is not the chosen day, so the check is due on Saturday, day 8.
    r.Due = (w == updateDay && n >= 7) || n > 7;
    // Dating the check back to the chosen weekday brings the rhythm back to it. A check on Friday
    // (5) with Wednesday (3) chosen is stored as today - 2, so the following Wednesday is exactly
    // 7 days later and due.
    r.NewLastCheck = today - ((w - updateDay + 7) % 7);
    return r;
}

QString FormatLastCheck(int day)
{
    // The date is for a human reader; ParseLastCheck uses only the number before the semicolon.
    return QStringLiteral("%1 ; %2").arg(day).arg(DayZero.addDays(day).toString(QStringLiteral("yyyy-MM-dd")));
}

int ParseLastCheck(const QString &text, int today)
{
    const qsizetype semi = text.indexOf(QLatin1Char(';'));
    bool ok = false;
    const int day = (semi < 0 ? text : text.left(semi)).trimmed().toInt(&ok);
    // Yesterday makes the distance 1 day, so unreadable text does not make a check due at once.
    return ok && day > 0 ? day : today - 1;
}

QString WeeklyCompareVersion(const QString &programVersion, const QString &lastCheckedVersion)
{
    // With program 6.3.1 and a remembered 6.3.2 the result is 6.3.2, so 6.3.2 is not offered again
    // but 6.3.3 is. Once the program itself is newer than the remembered version, its own version
    // counts.
    if (!lastCheckedVersion.isEmpty() && !IsNewerVersion(lastCheckedVersion, programVersion, 4))
        return lastCheckedVersion;
    return programVersion;
}

QString VersionFromText(const QByteArray &text)
{
    return fields(text).value(0);
}

bool DownloadInfoFromText(const QByteArray &text, const QString &updateUrl, QString &url, QString &fileName)
{
    fileName.clear();
    url.clear();
    QString base = updateUrl;
    if (!text.isEmpty()) {
        const QStringList f = fields(text);
        fileName = f.value(0);
        // A line break at the end of a one-field file yields an empty second field, which must not
        // turn the name into a base address.
        if (f.size() > 1 && !f.at(1).isEmpty()) {
            base = f.at(0);
            fileName = f.at(1);
        }
    }
    // The parts are joined without a separator, so a base address from the file has to bring its
    // own trailing slash. The address is built before the folders are removed from the name:
    // "sub/setup.exe" is fetched from "sub" but saved as "setup.exe".
    url = base + fileName;
    // the name is where the installer is saved: no folders in it
    if (fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\')))
        fileName = fileName.section(QRegularExpression(QStringLiteral("[/\\\\]")), -1);
    // The outputs are filled even when this is false, so a caller has to look at the result first.
    // A name that ends in a slash has become empty by now and is refused.
    return !fileName.isEmpty() && IsUpdateUrl(url);
}

QString LocationFileUrl(const QString &updateUrl, const QString &verName, const QString &locName)
{
    // The update folder is put in front only of the version file's name; a given locName keeps
    // whatever address it has and just changes its extension.
    return locName.isEmpty() ? updateUrl + changeExt(verName, QStringLiteral("loc")) : changeExt(locName, QStringLiteral("loc"));
}

QString HashFileUrl(const QString &url, int hashMode)
{
    return changeExt(url, hashMode == 1 ? QStringLiteral("md5") : QStringLiteral("sha256"));
}

QString HashName(int hashMode)
{
    return hashMode == 1 ? QStringLiteral("MD5") : QStringLiteral("SHA256");
}

bool HashTextMatches(const QByteArray &hashText, const QString &digest)
{
    const QString t = QString::fromLatin1(hashText).trimmed();
    // The whole trimmed text must be the digest, so a file that also lists the installer's name
    // does not match. Empty text or an empty digest is a mismatch, even if both are empty.
    return !t.isEmpty() && !digest.isEmpty() && t.compare(digest, Qt::CaseInsensitive) == 0;
}

bool IsUpdateUrl(const QString &url)
{
    const QUrl u(url, QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    return u.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http")) && !u.host().isEmpty();
}

void LoadUpdateSettings(const QString &cfgFile, const QString &passwordKey, int today, TUpdateSettings &us,
                        TOrvStartSettings &ss)
{
    if (cfgFile.isEmpty())
        return;
    try {
        TUnicodeIniFile ini(cfgFile, TUnicodeIniFile::TOpenMode::Read);
        QString url = ini.ReadString(kUpdates, QStringLiteral("Url"), QString()).trimmed();
        // An unusable address leaves the caller's value in place. The trailing slash is ensured
        // because file names are appended directly to the folder.
        if (!url.isEmpty() && IsUpdateUrl(url))
            us.Url = url.endsWith(QLatin1Char('/')) ? url : url + QLatin1Char('/');
        us.DownloadDir = ini.ReadString(kUpdates, QStringLiteral("DownloadDir"), QString());
        us.LastCheckedVersion = ini.ReadString(kUpdates, QStringLiteral("LastCheckedVersion"), QString());
        us.CleanUpDl = ini.ReadBool(kUpdates, QStringLiteral("DeleteOlderVersion"), true);
        // -1 stands for "not stored": only then is the second key consulted, with SHA-256 as its
        // default. The final value is held within 0..2.
        int hash = ini.ReadInteger(kUpdates, QStringLiteral("UseHashCheck"), -1);
        if (hash < 0)
            hash = ini.ReadInteger(kUpdates, QStringLiteral("UseMd5Checksum"), 2);
        us.CheckHash = qBound(0, hash, 2);
        int day = ini.ReadInteger(kUpdates, QStringLiteral("WeekDay"), 0);
        // A day out of range becomes 0, which makes AutoCheckForUpdate draw a new one.
        us.UpdateDay = day > 7 || day < 0 ? 0 : day;
        us.LastUpdateCheck = ParseLastCheck(ini.ReadString(kUpdates, QStringLiteral("LastCheck"), QString()), today);
        ss.CheckUpdates = ini.ReadBool(kUpdates, QStringLiteral("AutoUpdate"), ss.CheckUpdates);
        TProxyParams &p = ss.ProxySettings;
        // Each proxy field uses its present value as the default, so a missing entry keeps what
        // the start settings already held.
        p.UseProxy = ini.ReadBool(kProxy, QStringLiteral("UseProxy"), p.UseProxy);
        p.Server = ini.ReadString(kProxy, QStringLiteral("Server"), p.Server);
        p.Port = ini.ReadInteger(kProxy, QStringLiteral("Port"), p.Port);
        p.Username = ini.ReadString(kProxy, QStringLiteral("Username"), p.Username);
        p.Password = ReadPassword(passwordKey, ini, kProxy, QStringLiteral("Password"));
    } catch (const std::exception &) {
    }
}

void SaveDownloadSettings(const QString &cfgFile, const TUpdateSettings &us, const QString &version)
{
    if (cfgFile.isEmpty())
        return;
    TUnicodeIniFile ini(cfgFile, TUnicodeIniFile::TOpenMode::Write);
    ini.WriteString(kUpdates, QStringLiteral("DownloadDir"), us.DownloadDir);
    ini.WriteBool(kUpdates, QStringLiteral("DeleteOlderVersion"), us.CleanUpDl);
    ini.WriteInteger(kUpdates, QStringLiteral("UseHashCheck"), us.CheckHash);
    // Takes the offered version from the parameter, not from us.LastCheckedVersion, which may
    // still hold an earlier one.
    ini.WriteString(kUpdates, QStringLiteral("LastCheckedVersion"), version);
    ini.Free();
}

void SaveUpdateDay(const QString &cfgFile, int updateDay)
{
    if (cfgFile.isEmpty())
        return;
    TUnicodeIniFile ini(cfgFile, TUnicodeIniFile::TOpenMode::Write);
    ini.WriteInteger(kUpdates, QStringLiteral("WeekDay"), updateDay);
    ini.Free();
}

void SaveLastCheck(const QString &cfgFile, int day)
{
    if (cfgFile.isEmpty())
        return;
    TUnicodeIniFile ini(cfgFile, TUnicodeIniFile::TOpenMode::Write);
    ini.WriteString(kUpdates, QStringLiteral("LastCheck"), FormatLastCheck(day));
    ini.Free();
}

void SaveUpdateSettings(const QString &cfgFile, const QString &passwordKey, const TOrvStartSettings &ss)
{
    if (cfgFile.isEmpty())
        return;
    TUnicodeIniFile ini(cfgFile, TUnicodeIniFile::TOpenMode::Write);
    ini.WriteBool(kUpdates, QStringLiteral("AutoUpdate"), ss.CheckUpdates);
    const TProxyParams &p = ss.ProxySettings;
    ini.WriteBool(kProxy, QStringLiteral("UseProxy"), p.UseProxy);
    ini.WriteString(kProxy, QStringLiteral("Server"), p.Server);
    ini.WriteInteger(kProxy, QStringLiteral("Port"), p.Port);
    ini.WriteString(kProxy, QStringLiteral("Username"), p.Username);
    // Must use the same key as LoadUpdateSettings, or the password can't be read back.
    WritePassword(passwordKey, ini, kProxy, QStringLiteral("Password"), p.Password);
    ini.Free();
}

QString UpdateAvailableText(const QString &version)
{
    return gtx("There is an update available to") + QLatin1Char('\n') + gtx("Orvane Version %s").replace(QStringLiteral("%s"), version);
}

QString NoUpdateText()
{
    return gtx("There is no new update available!");
}

QString NoServerText(const QString &error)
{
    return gtx("Update server is not available!") + QLatin1Char('\n') + error;
}

QString InvalidAddressText()
{
    return gtx("Invalid IP Address");
}

QString UnknownErrorText()
{
    return gtx("Unknown error");
}

QString HashNotFoundText(int hashMode)
{
    return gtx("%s hash file not found!").replace(QStringLiteral("%s"), HashName(hashMode));
}

QString HashFailedText(int hashMode)
{
    return gtx("%s verification failed!").replace(QStringLiteral("%s"), HashName(hashMode));
}

QString DownloadErrorText(const QString &error, const QString &url, const QString &fileName)
{
    // Each phrase gets its value before the three are joined, so a "%s" inside an error text or an
    // address is not replaced by the next value.
    return gtx("Error on downloading update (%s)").replace(QStringLiteral("%s"), error) + QLatin1Char('\n')
        + gtx("from \"%s\"").replace(QStringLiteral("%s"), url) + QLatin1Char('\n')
        + gtx("to \"%s\"").replace(QStringLiteral("%s"), fileName);
}

QString DownloadTitle(const QString &version)
{
    return gtx("Download Orvane Version %s").replace(QStringLiteral("%s"), version);
}

QString DownloadDoneText(const QString &savedAs)
{
    return gtx("Download was successful!") + QLatin1Char('\n') + gtx("The installer was saved as:") + QStringLiteral("\n\"")
        + savedAs + QStringLiteral("\"\n") + gtx("Close Orvane before you start it.");
}
