#include "InitProg.h"

#include "FileUtils.h"
#include "GetText.h"
#include "PathUtils.h"
#include "Placeholders.h"
#include "platform/WinPath.h"

#include <QCoreApplication>
#include <QFileInfo>

QString ProgPath;
QString ProgName;
QString CfgFileName;

namespace {

// A folder of the sources as a Windows path (they may give host paths).
QString windowsFolder(const QString &folder)
{
    if (folder.startsWith(u'/')) {
        const QString w = win::fromHostPath(folder);
        return w.isEmpty() ? folder : w;
    }
    return folder;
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
    QString folder = win::fromHostPath(fi.absolutePath());
    if (folder.isEmpty())
        folder = fi.absolutePath();
    ProgPath = AddPathDelimiter(folder);
    ProgName = DelExt(win::hostNameToWindows(fi.fileName()));
}

QString GetUserAppDataDir()
{
    const TPlaceholderSources &src = PlaceholderSources();
    return src.Folder ? windowsFolder(src.Folder(pfAppData)) : QString();
}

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

QString GetUserDocumentsDir()
{
    const TPlaceholderSources &src = PlaceholderSources();
    return src.Folder ? windowsFolder(src.Folder(pfDocuments)) : QString();
}

QString GetProgramFilesDir()
{
    const TPlaceholderSources &src = PlaceholderSources();
    return src.ProgramFilesFolder ? windowsFolder(src.ProgramFilesFolder(0)) : QString();
}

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
