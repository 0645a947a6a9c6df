/*
 * Writes a ready-made task file for a mail profile and finds sensible start folders for the two
 * folder dialogs. WriteMailProfileTask sets down the global settings, the folder masks and two
 * source sections in one pass, and reports failure through its result and Error.
 * MailProfileStartFolder and MailProfileDestStart only look at the disk and write nothing. Paths
 * are built with backslashes, also for places below a home folder.
 */
#include "tasks/MailProfileTask.h"

#include "foundation/DriveUtils.h"
#include "foundation/Exceptions.h"
#include "foundation/FileUtils.h"
#include "foundation/Placeholders.h"
#include "foundation/PathUtils.h"
#include "foundation/UnicodeIniFile.h"
#include "tasks/TaskFile.h"
#include "tasks/TaskFileCoding.h"
#include "tasks/TaskFileConsts.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

const QString kNoCompTypes = QStringLiteral(
    "7z,ace,arc,arj,bz2,cab,docx,epub,gif,gz,gze,jpeg,jpg,lha,lzh,mp3,mp4,mpg,odg,odp,ods,odt,otp,ots,ott,pdf,png,"
    "pptx,rar,webm,webp,xlsm,xlsx,xpi,zip,zipx");
// Used twice below, split into numbered masks and as one comma text. It names calendar-data, which
// is why that folder gets a source section of its own.
const QString kDirMasks = QStringLiteral("*cache*,log*,crash*,calendar-data,backup,datareporting");
const QString kFileFilter = QStringLiteral("parent.lock,global-messages-db.sqlite");

// Takes integers although most keys are switches, since some values, such as Timespan and
// FilterMode, go beyond 0 and 1. Keys are written in the order given.
void writeBools(TUnicodeIniFile &ini, const QString &section, std::initializer_list<std::pair<const char *, int>> keys)
{
    for (const auto &k : keys)
        ini.WriteInteger(section, QString::fromLatin1(k.first), k.second);
}

} // namespace

// Error is set only on failure, so a caller must look at the result and not at the text. The whole
// sequence stands in one try block, and an Exception from any step ends the writing there.
bool WriteMailProfileTask(const QString &TaskFile, const QString &ProfileFolder, const QString &DestFolder,
                          const QString &DriveId, QString &Error, const QString &LogBaseName)
{
    // The fallback is the executable's file name without its last extension; ".log" is added where
    // the key is written.
    const QString logBase = !LogBaseName.isEmpty()
        ? LogBaseName
        : QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    const QString g = QStringLiteral("Global");
    try {
        auto ini = TUnicodeIniFile::CreateForWrite(TaskFile, true);
        WriteProgramHeader(*ini);
        ini->WriteInteger(g, QStringLiteral("FtpBackup"), 0);
        ini->WriteString(g, QStringLiteral("Destination"), DestFolder);
        ini->WriteString(g, QStringLiteral("Note"), EncodeQuotes(QLatin1Char('"') + TaskFileConsts::rsMailProfileNote() + QLatin1Char('"')));
        ini->WriteString(g, QStringLiteral("DriveId"), DriveId);
        writeBools(*ini, g, {{"SendMail", 0}, {"DeleteFile", 0}, {"DeleteDirs", 0}, {"Verify", 0}, {"UseVss", 0},
                             {"Compress", 1}, {"CompressAsZip", 1}});
        ini->WriteString(g, QStringLiteral("NoCompTypes"), kNoCompTypes);
        writeBools(*ini, g, {{"Encrypt", 0}, {"FixPassword", 0}, {"LogFile", 1}});
        ini->WriteString(g, QStringLiteral("LogName"), logBase + QStringLiteral(".log"));
        writeBools(*ini, g,
                   {{"Timespan", 2}, {"IgnoreDst", 1}, {"AllowJunctions", 0}, {"FollowJunctions", 0},
                    {"ScanDirectories", 0}, {"NoWriteCache", 0}, {"TimestampFile", 0}, {"SkipUnavailDir", 0},
                    {"DestMode", 0}, {"SyncMode", 0}, {"UseRecycler", 0}, {"CopySummary", 0},
                    {"CopyPermissions", 0}, {"CreationTime", 1}, {"EmptyDirs", 1}, {"ClearDest", 0},
                    {"ArchBit", 0}, {"UseArch", 0}, {"OnlyArch", 0}});
        // The masks become one key each, numbered from 0, and Count is taken from the split list,
        // so a mask added to the constant needs no change here.
        const QStringList masks = kDirMasks.split(QLatin1Char(','));
        for (int i = 0; i < masks.size(); ++i)
            ini->WriteString(QStringLiteral("DirFilter"), Numbered3(QStringLiteral("Mask"), i), masks[i]);
        ini->WriteInteger(QStringLiteral("DirFilter"), QStringLiteral("Count"), int(masks.size()));
        // Must match the number of source sections written below, Dir 0 and Dir 1.
        ini->WriteInteger(g, QStringLiteral("DirCount"), 2);

        const QString d0 = Numbered3(QStringLiteral("Dir"), 0);
        ini->WriteInteger(d0, QStringLiteral("Enabled"), 1);
        // The first source is the profile folder itself, stored without a trailing delimiter.
        ini->WriteString(d0, QStringLiteral("Source"), RemovePathDelimiter(ProfileFolder));
        ini->WriteString(d0, QStringLiteral("Volume"), QString());
        writeBools(*ini, d0, {{"Regular", 0}, {"FilterMode", 2}});
        // The constant is separated by commas but this key by "|", giving
        // "parent.lock|global-messages-db.sqlite". The copy is needed because replace changes the
        // string it is called on.
        ini->WriteString(d0, QStringLiteral("Filter"), QString(kFileFilter).replace(QLatin1Char(','), QLatin1Char('|')));
        writeBools(*ini, d0, {{"ExtRegular", 0}, {"ExtFilterMode", 0}});
        ini->WriteString(d0, QStringLiteral("ExtFilter"), QStringLiteral("*"));
        writeBools(*ini, d0, {{"Attributes", 0}, {"SyncCount", 0}, {"BackupMode", 1}});
        ini->WriteString(d0, QStringLiteral("Exclude"), QStringLiteral("SQLITE-SHM,SQLITE-WAL,LZ4,BAK,LOCK"));
        ini->WriteString(d0, QStringLiteral("DirFilter"), kDirMasks);
        writeBools(*ini, d0, {{"IncludeDirs", 0}, {"SubCount", 0}});

        const QString d1 = Numbered3(QStringLiteral("Dir"), 1);
        ini->WriteInteger(d1, QStringLiteral("Enabled"), 1);
        // The second source brings back the calendar-data folder that the masks of the first one
        // name. It has its own, narrower folder filter, "backup", and no list of excluded types.
        ini->WriteString(d1, QStringLiteral("Source"), AddPathDelimiter(ProfileFolder) + QStringLiteral("calendar-data"));
        ini->WriteString(d1, QStringLiteral("Volume"), QString());
        writeBools(*ini, d1, {{"Regular", 0}, {"FilterMode", 0}, {"ExtRegular", 0}, {"ExtFilterMode", 0}});
        ini->WriteString(d1, QStringLiteral("ExtFilter"), QStringLiteral("*"));
        writeBools(*ini, d1, {{"Attributes", 0}, {"SyncCount", 0}, {"BackupMode", 1}});
        ini->WriteString(d1, QStringLiteral("Exclude"), QString());
        ini->WriteString(d1, QStringLiteral("DirFilter"), QStringLiteral("backup"));
        writeBools(*ini, d1, {{"IncludeDirs", 0}, {"SubCount", 0}});
        ini->Free();
    } catch (const Exception &e) {
        Error = e.Message();
        return false;
    }
    return true;
}

// Looks through the places in order and settles on the first that exists; later ones are not
// tried, even when this one has no usable default profile. An empty AppDataDir or HomeDir adds no
// places, so no path is built from a bare delimiter.
QString MailProfileStartFolder(const QString &AppDataDir, const QString &HomeDir)
{
    QStringList places;
    if (!AppDataDir.isEmpty())
        places << AddPathDelimiter(AppDataDir) + QStringLiteral("Thunderbird");
    if (!HomeDir.isEmpty()) {
        const QString home = AddPathDelimiter(HomeDir);
        places << home + QStringLiteral(".thunderbird") << home + QStringLiteral(".mozilla-thunderbird")
               << home + QStringLiteral("snap\\thunderbird\\common\\.thunderbird")
               << home + QStringLiteral(".var\\app\\org.mozilla.Thunderbird\\.thunderbird");
    }
    for (const QString &place : places) {
        if (!DirectoryExists(place))
            continue;
        const QString ini = AddPathDelimiter(place) + QStringLiteral("profiles.ini");
        if (FileExists(ini)) {
            try {
                auto profiles = TUnicodeIniFile::CreateForRead(ini);
                QStringList sections;
                profiles->ReadSections(sections);
                for (const QString &sec : sections) {
                    // Only a section whose name starts with "Profile" and that has Default=1
                    // counts; a missing Default reads as 0.
                    if (!sec.startsWith(QStringLiteral("Profile"), Qt::CaseInsensitive)
                        || profiles->ReadInteger(sec, QStringLiteral("Default"), 0) != 1)
                        continue;
                    QString path = profiles->ReadString(sec, QStringLiteral("Path"), QString());
                    // The file may hold forward slashes, as in "Profiles/abc.default", while the
                    // paths here use backslashes.
                    path.replace(QLatin1Char('/'), QLatin1Char('\\'));
                    // A path with ".." could lead out of the place, so it is not followed. Leaving
                    // the loop falls back to the place itself.
                    if (path.isEmpty() || path.contains(QStringLiteral("..")))
                        break;
                    // A missing IsRelative counts as relative: "Profiles\abc.default" is then
                    // appended to the place, while 0 takes the path as complete.
                    const QString folder = profiles->ReadInteger(sec, QStringLiteral("IsRelative"), 1) != 0
                        ? AddPathDelimiter(place) + path
                        : path;
                    if (DirectoryExists(folder))
                        return AddPathDelimiter(folder);
                    // The first section marked as default decides; when its folder is gone,
                    // further sections are not searched.
                    break;
                }
            } catch (const Exception &) {
                // an unreadable profiles.ini: the folder itself
            }
        }
        // Reached when there is no profiles.ini, no default section, an unusable path or a read
        // error.
        return AddPathDelimiter(place);
    }
    return QString();
}

// Example: ":Backup:\a\b" has its second colon at 7, so the label is the 6 characters "Backup". If
// that volume is on E:, the path becomes E:\a\b before the nearest existing folder is sought.
QString MailProfileDestStart(const QString &DestText, const QString &DocsDir)
{
    QString dest = PathBeforePlaceholder(DestText.trimmed());
    if (dest.startsWith(QLatin1Char(':'))) {
        const int end = dest.indexOf(QLatin1Char(':'), 1);
        // A label without its closing colon cannot be looked up.
        if (end < 0)
            return DocsDir;
        const QString root = FindDriveByVolumeName(dest.mid(1, end - 1), 2);
        if (root.isEmpty())
            return DocsDir;
        QString rest = dest.mid(end + 1);
        // AddPathDelimiter supplies the delimiter after the root, so the leading ones of the rest
        // go first to avoid doubling it.
        while (rest.startsWith(QLatin1Char('\\')))
            rest.remove(0, 1);
        dest = AddPathDelimiter(root) + rest;
    }
    return GetExistingDir(dest, DocsDir);
}
