// Rules of the update check without widgets: version numbers, the weekly check day, the texts
// of the update folder (version, location and hash files), the settings kept in the language
// configuration file, and the messages of the check and the download.
#pragma once

#include "foundation/ProgramSettings.h"

#include <QByteArray>
#include <QString>

// What a check of the update folder found.
enum class TUpdateCheckResult { NotAvailable, Available, Cancelled, NoServer };

// The update folder on the server (the "Url" setting replaces it) and the file names below it.
QString DefaultUpdateUrl();
QString UpdateVersionFileName();   // "orv-setup-63.ver"

// True when version A is older than version B, both read as Parts base-100 digits.
bool IsNewerVersion(const QString &A, const QString &B, int Parts);

// Day numbers count days since 30 December 1899. Weekday 1 Monday .. 7 Sunday.
int UpdateWeekday(int day);

// The weekly check: due on the chosen weekday once a week and on any day when more than a week
// has passed. NewLastCheck is the latest chosen weekday on or before today.
struct TWeeklyCheck {
    bool Due = false;
    int NewLastCheck = 0;
};
TWeeklyCheck WeeklyUpdateCheck(int today, int updateDay, int lastCheck);

// "LastCheck": "<day> ; yyyy-mm-dd"; reading takes the number in front of the first ";", and a
// missing or non-positive number reads as yesterday.
QString FormatLastCheck(int day);
int ParseLastCheck(const QString &text, int today);

// The version the weekly check compares with: the program's own, or the last declined or
// downloaded one when that is not older.
QString WeeklyCompareVersion(const QString &programVersion, const QString &lastCheckedVersion);

// First field of the version file (line breaks read as "|").
QString VersionFromText(const QByteArray &text);
// Location file: one field (the installer's name below the update folder) or two (a base address
// and the name). False with an empty name.
bool DownloadInfoFromText(const QByteArray &text, const QString &updateUrl, QString &url, QString &fileName);
// Location file address: the version file's name (or LocName) with the extension "loc".
QString LocationFileUrl(const QString &updateUrl, const QString &verName, const QString &locName = {});
// The hash file of an installer: its extension replaced by "md5" (mode 1) or "sha256" (mode 2).
QString HashFileUrl(const QString &url, int hashMode);
QString HashName(int hashMode);   // "MD5", "SHA256"
// The published digest matches: blanks and line breaks around it ignored, letter case too.
bool HashTextMatches(const QByteArray &hashText, const QString &digest);
// An address the update check may use: http or https with a host.
bool IsUpdateUrl(const QString &url);

// Settings of the update check in the language configuration file.
struct TUpdateSettings {
    QString Url;                 // update folder, ending in "/"
    QString DownloadDir;
    QString LastCheckedVersion;
    bool CleanUpDl = true;
    int CheckHash = 2;           // 0 none, 1 MD5, 2 SHA-256
    int UpdateDay = 0;           // 1..7, 0 not chosen yet
    int LastUpdateCheck = 0;     // day number
};
// Reads "Updates" and "Proxy" (read errors are swallowed; fields keep what they had). The proxy
// password is enciphered under passwordKey (the program's TProgramContext::PasswordKey).
void LoadUpdateSettings(const QString &cfgFile, const QString &passwordKey, int today, TUpdateSettings &us,
                        TOrvStartSettings &ss);
void SaveDownloadSettings(const QString &cfgFile, const TUpdateSettings &us, const QString &version);
void SaveUpdateDay(const QString &cfgFile, int updateDay);
void SaveLastCheck(const QString &cfgFile, int day);
void SaveUpdateSettings(const QString &cfgFile, const QString &passwordKey, const TOrvStartSettings &ss);

// Messages.
QString UpdateAvailableText(const QString &version);
QString NoUpdateText();
QString NoServerText(const QString &error);
QString InvalidAddressText();
QString UnknownErrorText();
QString HashNotFoundText(int hashMode);
QString HashFailedText(int hashMode);
QString DownloadErrorText(const QString &error, const QString &url, const QString &fileName);
QString DownloadTitle(const QString &version);
QString DownloadDoneText(const QString &savedAs);
