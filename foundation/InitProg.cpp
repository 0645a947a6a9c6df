#include "InitProg.h"

#include "DateTimeUtils.h"
#include "FileUtils.h"
#include "FormatSettings.h"
#include "GetText.h"
#include "PathUtils.h"
#include "WinShell.h"
#include "platform/WinPath.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>

QString ProgPath;
QString ProgName;
TFileVersionInfo ProgVersionInfo;

namespace {

QString &progFile()
{
    static QString name;
    return name;
}

QString &progHostFile()
{
    static QString name;
    return name;
}

void initAtStart() { InitProgPaths(); }

} // namespace

Q_COREAPP_STARTUP_FUNCTION(initAtStart)

void InitProgPaths()
{
    const QString exe = QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                                     : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (exe.isEmpty())
        return;
    const QFileInfo fi(exe);
    progHostFile() = fi.absoluteFilePath();
    QString folder = win::fromHostPath(fi.absolutePath());
    if (folder.isEmpty())
        folder = fi.absolutePath();
    ProgPath = AddPathDelimiter(folder);
    const QString name = win::hostNameToWindows(fi.fileName());
    ProgName = DelExt(name);
    progFile() = ProgPath + name;
}

QString GetUserAppDataDir() { return GetAppDataFolder(); }

QString GetUserDataDir(const QString &subDir, bool create)
{
    const QString appData = GetUserAppDataDir();
    if (appData.isEmpty())
        return ProgPath;
    const QString folder = AddPathDelimiter(appData) + subDir;
    if (create && !ForceDirectories(folder))
        return ProgPath;
    return folder;
}

QString GetUserDocumentsDir() { return GetDocumentsFolder(); }

QString GetProgramFilesDir() { return GetProgramFilesFolder(0); }

QString VersionText(const QString &version, int parts)
{
    QString v = version;
    if (parts > 0) {
        qsizetype pos = -1;
        for (int i = 0; i < parts; ++i) {
            pos = v.indexOf(u'.', pos + 1);
            if (pos < 0)
                break;
        }
        if (pos >= 0)
            v.truncate(pos);
    }
    return gtx("Version") + QLatin1Char(' ') + v;
}

QString BuildVersion()
{
#ifdef ORV_VERSION
    QStringList parts = QStringLiteral(ORV_VERSION).split(u'.');
#else
    QStringList parts;
#endif
    while (parts.size() < 4)
        parts.append(QStringLiteral("0"));
    return parts.mid(0, 4).join(u'.');
}

TDateTime ProgramBuildDate()
{
    // The program file's date, through the file layer where a drive maps the program's folder;
    // otherwise from the running executable itself, whose host path the start read above.
    if (const TDateTime date = GetFileAge(ProgFileName(), true); date > 0)
        return date;
    const QDateTime t = QFileInfo(progHostFile()).lastModified();
    if (!t.isValid())
        return 0;
    const QDate d = t.date();
    const QTime h = t.time();
    TDateTime time = 0;
    TryEncodeTime(h.hour(), h.minute(), h.second(), h.msec(), time);
    return EncodeDate(d.year(), d.month(), d.day()) + time;
}

QString ProgFileName() { return progFile(); }

QString ProgHostFileName() { return progHostFile(); }

QString GetProgVersion(int parts, const QString &def)
{
    if (!ProgVersionInfo.Version.isEmpty())
        return VersionText(ProgVersionInfo.Version, parts);
    const QString fileVersion = GetShortFileVersion(ProgFileName(), QString());
    if (!fileVersion.isEmpty())
        return VersionText(fileVersion, parts);
    return def;
}

void InitVersionInfo(const QString &defName, const QString &defVersion, const QString &defNotice, int parts,
                     QString &title, QString &buildDate)
{
    if (ReadFileVersionInfo(ProgFileName(), ProgVersionInfo)) {
        if (ProgVersionInfo.InternalName.isEmpty())
            ProgVersionInfo.InternalName = defName;
    } else {
        ProgVersionInfo.InternalName = defName;
        ProgVersionInfo.Version = defVersion;
        ProgVersionInfo.Copyright = defNotice;
    }
    ProgVersionInfo.Comments = GetProgVersion(parts, QStringLiteral("0.0.0.0"));
    title = ProgVersionInfo.InternalName + QStringLiteral(" (") + ProgVersionInfo.Comments + QLatin1Char(')');
    const TDateTime date = ProgramBuildDate();
    buildDate = date > 0 ? FormatDateTime(FormatSettings().ShortDateFormat, date) : QString();
}
