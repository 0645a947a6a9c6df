/*
 * Finds out where the running executable lies, what it is called and which version it has, and
 * gives the user's base folders. The identity is built in two steps: ExecutableIdentity fills in
 * paths and name, then InitVersionInfo copies it, adds the version facts, derives title and build
 * date from them and puts the copy into the program context. GetProgVersion and ProgramBuildDate
 * work on the identity they are given, so the paths must be set before either is called.
 */
#include "InitProg.h"

#include "DateTimeUtils.h"
#include "FileUtils.h"
#include "FormatSettings.h"
#include "GetText.h"
#include "PathUtils.h"
#include "ProgramContext.h"
#include "WinShell.h"
#include "platform/WinPath.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>

namespace {

// The running executable as a host path: the same file for the whole process.
const QString &executableHostFile()
{
    // Worked out once, at the first call. applicationFilePath needs an application object; before
    // one exists the Linux link /proc/self/exe gives the path.
    static const QString file = [] {
        const QString exe = QCoreApplication::instance()
            ? QCoreApplication::applicationFilePath()
            : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
        return exe.isEmpty() ? QString() : QFileInfo(exe).absoluteFilePath();
    }();
    return file;
}

} // namespace

std::shared_ptr<const TProgramIdentity> ExecutableIdentity()
{
    auto identity = std::make_shared<TProgramIdentity>();
    const QString &exe = executableHostFile();
    // Without a path the identity is returned with its fields empty.
    if (exe.isEmpty())
        return identity;
    const QFileInfo fi(exe);
    identity->HostFile = exe;
    QString folder = win::fromHostPath(fi.absolutePath());
    if (folder.isEmpty())
        folder = fi.absolutePath();
    // The trailing delimiter lets File be formed below by simply appending the name.
    identity->Folder = AddPathDelimiter(folder);
    const QString name = win::hostNameToWindows(fi.fileName());
    identity->Name = DelExt(name);
    identity->File = identity->Folder + name;
    return identity;
}

QString GetUserAppDataDir() { return GetAppDataFolder(); }

QString GetUserDataDir(const TProgramIdentity &program, const QString &subDir, bool create)
{
    const QString appData = GetUserAppDataDir();
    if (appData.isEmpty())
        return program.Folder;
    // This result ends as subDir does, whereas the fallback program.Folder ends with a delimiter.
    // Without create, the folder is not checked for existence.
    const QString folder = AddPathDelimiter(appData) + subDir;
    if (create && !ForceDirectories(folder))
        return program.Folder;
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

TDateTime ProgramBuildDate(const TProgramIdentity &program)
{
    // The program file's date, through the file layer where a drive maps the program's folder;
    // otherwise from the running executable itself, by its host path.
    if (const TDateTime date = GetFileAge(program.File, true); date > 0)
        return date;
    const QDateTime t = QFileInfo(program.HostFile).lastModified();
    if (!t.isValid())
        return 0;
    const QDate d = t.date();
    const QTime h = t.time();
    TDateTime time = 0;
    TryEncodeTime(h.hour(), h.minute(), h.second(), h.msec(), time);
    // The date gives the whole days and the time the fraction, so 18:00 adds 0.75.
    return EncodeDate(d.year(), d.month(), d.day()) + time;
}

QString GetProgVersion(const TProgramIdentity &program, int parts, const QString &def)
{
    if (!program.VersionInfo.Version.isEmpty())
        return VersionText(program.VersionInfo.Version, parts);
    const QString fileVersion = GetShortFileVersion(program.File, QString());
    if (!fileVersion.isEmpty())
        return VersionText(fileVersion, parts);
    // The default is returned as it stands, without the word "Version" and without cutting it to
    // parts.
    return def;
}

void InitVersionInfo(TProgramContext &program, const QString &defName, const QString &defVersion,
                     const QString &defNotice, int parts, QString &title, QString &buildDate)
{
    // The context holds a shared pointer to a const identity, which must not be null here. Changes
    // go into a copy, so holders of the old pointer keep unchanged values.
    auto identity = std::make_shared<TProgramIdentity>(*program.Identity);
    TFileVersionInfo &info = identity->VersionInfo;
    if (ReadFileVersionInfo(identity->File, info)) {
        if (info.InternalName.isEmpty())
            info.InternalName = defName;
    } else {
        info.InternalName = defName;
        info.Version = defVersion;
        info.Copyright = defNotice;
    }
    // Has to follow the filling of info.Version, which GetProgVersion tries first.
    info.Comments = GetProgVersion(*identity, parts, QStringLiteral("0.0.0.0"));
    title = info.InternalName + QStringLiteral(" (") + info.Comments + QLatin1Char(')');
    const TDateTime date = ProgramBuildDate(*identity);
    // A date of 0 means unknown and gives an empty text instead of a formatted day zero.
    buildDate = date > 0 ? FormatDateTime(FormatSettings().ShortDateFormat, date) : QString();
    // Comes last because the move empties the local pointer, and so the context receives the
    // identity once it is complete.
    program.Identity = std::move(identity);
}
