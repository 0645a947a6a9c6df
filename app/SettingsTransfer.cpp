#include "SettingsTransfer.h"

#include "foundation/FileUtils.h"
#include "foundation/GetText.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtilsConsts.h"
#include "transfer/FileErrors.h"
#include "transfer/Zip.h"
#include "transfer/ZipRead.h"
#include "transfer/ZipWrite.h"


namespace {

constexpr int ImportBufferSize = 524288;

QString zipErrorText(const EZipError &e) { return e.SysErrorMsg.isEmpty() ? e.Message() : e.SysErrorMsg; }

bool isTaskExtension(const QString &name)
{
    const QString ext = GetExt(name).toLower();
    return ext == QLatin1String("buj") || ext == QLatin1String("rsj") || ext == QLatin1String("vfj")
        || ext == QLatin1String("cuj") || ext == QLatin1String("dbj");
}

// A temporary name beside a file (which may exist already).
QString stagingName(const QString &file, int n)
{
    return file + QStringLiteral(".part-%1.tmp").arg(n);
}

// A temporary file for entry n of an import in the program's temporary folder: the archive's own
// folder may be read-only (a CD, a locked stick) and is none of the import's business.
QString tempStagingName(int n)
{
    const QString folder = AddPathDelimiter(GetProgramTempFolder());
    for (int k = 0;; ++k) {
        const QString name = folder + QStringLiteral("OrvImport-%1-%2.tmp").arg(n).arg(k);
        if (!FileExists(name))
            return name;
    }
}

} // namespace

TExportResult ExportSettings(const QString &folder, const QString &iniName, const QString &taskFolder)
{
    TExportResult r;
    r.Archive = AddPathDelimiter(folder) + QLatin1String(ExportArchiveName);
    // The archive is written under a name of its own and put in place when whole: a failure (a
    // full stick) leaves an earlier export as it was.
    QString part;
    for (int n = 0; part.isEmpty() || FileExists(part); ++n)
        part = stagingName(r.Archive, n);
    try {
        TZipWrite zip(part, QString(), QString(), 0, ImportBufferSize);
        zip.AddFile(iniName, ExtractFileName(iniName), true);
        if (!taskFolder.isEmpty())
            zip.AddFiles(RemovePathDelimiter(taskFolder), QLatin1String(ExportTaskMasks), QStringLiteral("Tasks"),
                         r.Count, &r.Failed);
        zip.WriteDirectory();
    } catch (const EZipError &e) {
        r.Error = zipErrorText(e);
    } catch (const Exception &e) {
        r.Error = e.Message();
    }
    if (r.Error.isEmpty()) {
        const int e = FileExists(r.Archive) ? ReplaceFile(part, r.Archive) : RenameFile(part, r.Archive);
        if (e != 0)
            r.Error = SafeFormat(FileUtilsConsts::rsErrorWriting(), r.Archive) + QStringLiteral(": ") + SysErrorText(e);
    }
    if (!r.Error.isEmpty())
        RemoveFileIfExists(part, true);
    return r;
}

QString ImportedTaskName(const QString &entryName)
{
    QString name = entryName;
    name.replace(QLatin1Char('/'), QLatin1Char('\\'));
    const QStringList parts = name.split(QLatin1Char('\\'));
    if (parts.size() != 2 || parts[0].compare(QLatin1String("Tasks"), Qt::CaseInsensitive) != 0)
        return QString();
    const QString file = parts[1];
    if (file.isEmpty() || file == QLatin1String(".") || file == QLatin1String("..") || file.contains(QLatin1Char(':'))
        || !isTaskExtension(file))
        return QString();
    return file;
}

TImportResult ImportSettings(const QString &archive, bool withPrefs, const QString &iniName,
                             const QString &taskFolder, const std::function<QString()> &reloadConfig)
{
    TImportResult r;
    r.TaskFolder = taskFolder;
    try {
        TZipRead zip(archive, QString(), 0, ImportBufferSize);
        zip.ReadDirectory();
        const TZipDirectory &dir = zip.Directory();
        if (dir.Count() == 0) {
            r.Error = gtx("The archive is empty");
            return r;
        }
        if (withPrefs && GetExt(dir.Name(0)).compare(QLatin1String("ini"), Qt::CaseInsensitive) != 0) {
            r.PrefsMissing = true;
            return r;
        }
        // Every entry after the first must be a task file of the program: anything else is not an
        // archive of ours, and nothing is changed.
        QList<std::pair<int, QString>> tasks;
        for (int i = 1; i < dir.Count(); ++i) {
            const QString name = dir.Name(i);
            const QString file = ImportedTaskName(name);
            if (file.isEmpty()) {
                r.Error = SafeFormat(gtx("\"%s\" is not a task file"), name);
                return r;
            }
            tasks.append({i, file});
        }
        // Everything is unpacked beside its target first; a damaged entry leaves nothing behind.
        QStringList staged;
        const auto dropStaged = [&staged] {
            for (const QString &s : staged)
                RemoveFileIfExists(s, true);
        };
        QString stagedIni;
        try {
            if (withPrefs) {
                stagedIni = stagingName(iniName, 0);
                staged << stagedIni;
                zip.ExtractToFile(0, stagedIni, false);
            }
            // The task folder of the imported settings is known only after they are loaded; the
            // tasks are unpacked and checked now in the program's temporary folder.
            for (const auto &[index, file] : tasks) {
                const QString tmp = tempStagingName(index);
                staged << tmp;
                zip.ExtractToFile(index, tmp, false);
            }
        } catch (...) {
            dropStaged();
            throw;
        }
        if (withPrefs) {
            if (const int e = ReplaceFile(stagedIni, iniName); e != 0) {
                dropStaged();
                r.Error = SafeFormat(FileUtilsConsts::rsErrorWriting(), iniName) + QStringLiteral(": ") + SysErrorText(e);
                return r;
            }
            staged.removeAll(stagedIni);
            r.PrefsImported = true;
            if (reloadConfig)
                r.TaskFolder = reloadConfig();
        }
        if (!r.TaskFolder.isEmpty() && !DirectoryExists(r.TaskFolder))
            ForceDirectories(r.TaskFolder);
        const QString folder = AddPathDelimiter(r.TaskFolder);
        for (qsizetype n = 0; n < tasks.size(); ++n) {
            const QString tmp = staged.at(n);
            const QString target = folder + tasks[n].second;
            const auto place = [&target](const QString &from) {
                return FileExists(target) ? ReplaceFile(from, target) : RenameFile(from, target);
            };
            int e = place(tmp);
            if (e != 0) {
                // another volume: copied beside the target first, then put in place in one step
                const QString near = stagingName(target, 0);
                e = CopyFileBlocks(tmp, near, 65536);
                if (e == 0)
                    e = place(near);
                RemoveFileIfExists(near, true);
                if (e == 0)
                    RemoveFileIfExists(tmp, true);
                else
                    r.Error = SafeFormat(FileUtilsConsts::rsErrorWriting(), target) + QStringLiteral(": ") + SysErrorText(e);
            }
            if (e != 0)
                break;
            ++r.Count;
        }
        for (qsizetype n = r.Count; n < staged.size(); ++n)
            RemoveFileIfExists(staged.at(n), true);
    } catch (const EZipError &e) {
        r.Error = zipErrorText(e);
    } catch (const Exception &e) {
        r.Error = e.Message();
    }
    return r;
}
