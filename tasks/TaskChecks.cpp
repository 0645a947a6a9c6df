/*
 * Tests a backup task's settings and source list for combinations that cannot work or need the
 * user's consent, and reports through an ITaskCheckPrompter. CheckTask runs the whole series and
 * stops at the first failure; the checks for a new source, a replaced source and a changed method
 * share CheckSourcesForMethod with it. The checks are not read-only: CheckTaskSettings may write
 * the destination or the FTP parameters, CheckChangedMethod the storage method, and
 * SourcesOnOneDrive sets SourceType.
 */
#include "tasks/TaskChecks.h"

#include "foundation/ProgramSettings.h"
#include "foundation/Destinations.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/GetText.h"
#include "foundation/OrvConsts.h"
#include "foundation/PathUtils.h"
#include "foundation/UserPrompter.h"
#include "foundation/ProgramContext.h"
#include "tasks/OptionRules.h"

namespace TaskCheckConsts {
QString rsNoSourceDir() { return gtx("You must select at least one directory for backup!"); }
QString rsNoFtpServer() { return gtx("Please specify FTP server and username"); }
QString rsNoDestDir() { return gtx("Please select a destination directory for your backup!"); }
QString rsSelectDestDir() { return gtx("Select destination directory"); }
QString rsOverlapDirs() { return gtx("Overlapping of source and destination directories is not allowed!"); }
QString rsUniqueLastDir()
{
    return gtx("The selected method \"%s\" requires\r\nunique names of the last subdirectory of each selected path!");
}
// The four placeholders are filled in order with an archive mode and its method, first for
// separate files, then for zip archives.
QString rsOneSourceDrive()
{
    return gtx("If a task contains more than one source drive, you must use\r\neither the method \"%s\" and \"%s\"\r\n"
               "or \"%s\" and \"%s\"!");
}
// Ends with a line break because ConfirmRiskyOptions appends its Suffix directly; the same holds
// for rsBackupModeWarning.
QString rsDeleteSourceWarning()
{
    return gtx("You selected the option \"Delete source files after backup\"!\r\nAfter a successful backup, the files "
               "will be deleted at source!\r\n");
}
QString rsBackupModeWarning()
{
    return gtx("You selected one of the backup modes \"Full\", \"Differential\" or \"Incremental\"!\r\nThis will delete "
               "the destination directory before backup!\r\n");
}
QString rsIllegalDestChar() { return gtx("Illegal character in destination directory!"); }
QString rsDestIsDriveRoot()
{
    return gtx("Your destination is the root directory of the source drive!\r\nSelect another destination path or the "
               "backup method \"%s\"!");
}
QString rsOverlappingEntry()
{
    return gtx("Overlapping directories:\r\n%s\r\noverlaps existing entry %u:\r\n%s\r\n=> Add directory anyway?");
}
QString rsSaveQuestion() { return gtx("Do you really want to save this task?"); }
QString rsExecuteQuestion() { return gtx("Do you really want to execute this task?"); }
} // namespace TaskCheckConsts

using namespace TaskCheckConsts;

namespace {

// Answers no to every question, so a check that needs the user's consent fails when nobody can
// give it. Errors go to the program's prompter when there is one and are dropped otherwise.
class TUnattendedCheckPrompter : public ITaskCheckPrompter
{
public:
    void ErrorBox(const QString &Text) override
    {
        if (IUserPrompter *p = UserPrompter())
            p->ShowError(Text);
    }
    bool ErrorConfirm(const QString &) override { return false; }
    bool Confirm(const QString &) override { return false; }
    bool EditFtpSettings(TFtpParams &) override { return false; }
    bool SelectFolder(const QString &, const QString &, QString &) override { return false; }
};

// Ignores case, as Windows does for paths and drive letters.
bool sameText(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString drivePart(const QString &Path)
{
    return ExtractFileDrive(Path);
}

QString lastComponent(const QString &Path)
{
    return GetLastDirName(Path);
}

} // namespace

ITaskCheckPrompter &UnattendedTaskCheckPrompter()
{
    static TUnattendedCheckPrompter p;
    return p;
}

// Cuts trailing spaces from the path's components, which Windows would drop anyway, and names
// empty components "NewDir". "D:\Data \\X\" splits into "D:", "Data ", an empty part and "X", and
// comes back as "D:\Data\NewDir\X".
QString NormalizeDestPath(const QString &Path)
{
    if (Path.isEmpty())
        return Path;
    QString head;
    QString rest = Path;
    // The two leading backslashes of a share are set aside, or the split would turn them into
    // empty components and so into "NewDir".
    if (rest.startsWith(QLatin1String("\\\\"))) {
        head = QStringLiteral("\\\\");
        rest = rest.mid(2);
    }
    // Without this cut the split would end in an empty part, and "D:\Data" with a closing
    // backslash would become "D:\Data\NewDir". The delimiter is put back only for a bare drive.
    const bool trailing = rest.endsWith(u'\\');
    if (trailing)
        rest.chop(1);
    QStringList parts = rest.split(u'\\');
    int first = 0;
    if (head.isEmpty())
        first = 1; // the first component stays as it is
    for (int i = first; i < parts.size(); ++i) {
        QString p = parts[i];
        while (p.endsWith(u' '))
            p.chop(1);
        parts[i] = p.isEmpty() ? QStringLiteral("NewDir") : p;
    }
    QString result = head + parts.join(u'\\');
    // A bare drive keeps (or gets) its delimiter.
    if (result.size() == 2 && result.at(1) == u':')
        result += u'\\';
    return result;
}

TTaskChecks::TTaskChecks(const TProgramContext &Program, TTaskSettings &Settings, TSourceList &Sources,
                         ITaskCheckPrompter *Prompter)
    : m_program(Program), m_settings(Settings), m_sources(Sources), m_prompter(Prompter)
{
}

ITaskCheckPrompter &TTaskChecks::Prompter() const
{
    return m_prompter ? *m_prompter : UnattendedTaskCheckPrompter();
}

bool TTaskChecks::CheckTaskSettings()
{
    if (m_sources.IsEmpty()) {
        Prompter().ErrorBox(rsNoSourceDir());
        return false;
    }
    // An FTP task is settled in this block; the local destination and its overlap with the sources
    // are not looked at.
    if (m_settings.BuFtp()) {
        if (!m_settings.FtpPar.Host.isEmpty() && !m_settings.FtpPar.Username.isEmpty())
            return true;
        if (!Prompter().Confirm(rsNoFtpServer()))
            return false;
        if (!Prompter().EditFtpSettings(m_settings.FtpPar))
            return false;
        if (OnChanged)
            OnChanged();
        return true;
    }
    // The normalized path is stored in the settings at once, so it stays changed even when a later
    // test fails.
    if (!m_settings.Destination.isEmpty())
        m_settings.Destination = NormalizeDestPath(m_settings.Destination);
    if (m_settings.Destination.isEmpty()) {
        if (!Prompter().ErrorConfirm(rsNoDestDir()))
            return false;
        QString base = m_settings.Destination;
        const int ph = int(base.indexOf(u'%'));
        if (ph >= 0)
            base = base.left(ph);
        const QString start = GetExistingDir(base, m_program.UserDocsDir);
        QString folder;
        // A cancelled dialog and an empty choice both count as a refusal, and the destination
        // stays empty.
        if (!Prompter().SelectFolder(rsSelectDestDir(), start, folder) || folder.isEmpty())
            return false;
        m_settings.Destination = folder;
        if (OnDestinationChosen)
            OnDestinationChosen(folder);
        if (OnChanged)
            OnChanged();
        return true;
    }
    // The source paths are compared with the resolved destination, not with the label form the
    // setting may hold.
    const QString d = ResolveLabelPath(m_settings.Destination, false);
    for (int i = 0; i < m_sources.Count(); ++i) {
        const TExtensionList &e = m_sources[i];
        // A source D:\Bak\X under the destination D:\Bak is refused, except with the methods
        // Drives and OneZip.
        const bool sourceInDest = m_settings.DestMode != StorageModes::Drives && m_settings.DestMode != StorageModes::OneZip
            && IsInPath(d, e.SPath);
        // A destination inside a source would be read as part of the backup: D:\A\Bak is refused
        // for the source D:\A. Entries in Files mode are exempt, as they do not reach into
        // subfolders.
        const bool destInSource = e.SubDirMode != TSubDirMode::Files && IsInPath(e.SPath, d);
        if (sourceInDest || destInSource) {
            Prompter().ErrorBox(rsOverlapDirs());
            return false;
        }
    }
    return true;
}

// The RootFolder layout names each target after the last folder of the source, so C:\A\Docs and
// D:\docs would share one target. Each entry is compared with the later ones only, which covers
// every pair once.
bool TTaskChecks::HasDuplicateLastDirNames() const
{
    const TStorageMode m = m_settings.DestMode;
    if (m.Layout != TDestLayout::RootFolder || (m.IsZip() && m_sources.Count() < 2))
        return false;
    for (int i = 0; i < m_sources.Count(); ++i) {
        const QString a = lastComponent(m_sources[i].SPath);
        // An entry without a last folder name has nothing to clash with.
        if (a.isEmpty())
            continue;
        for (int j = i + 1; j < m_sources.Count(); ++j)
            if (sameText(a, lastComponent(m_sources[j].SPath)))
                return true;
    }
    return false;
}

// With a NewPath, that path is tested against the list before it is added or put in place of entry
// SkipIndex (-1 for none). With an empty NewPath the list is tested against itself. The user has
// already seen the error when this returns false.
bool TTaskChecks::CheckSourcesForMethod(const QString &NewPath, const QString &NewVolume, int SkipIndex)
{
    if (m_sources.IsEmpty())
        return true;
    const TStorageMode m = m_settings.DestMode;
    // Here only the last folder names matter, so sources on several drives pass.
    if (m.Layout == TDestLayout::RootFolder) {
        bool ok = true;
        if (!NewPath.isEmpty()) {
            const QString n = lastComponent(NewPath);
            if (!n.isEmpty()) {
                for (int i = 0; i < m_sources.Count() && ok; ++i)
                    if (i != SkipIndex && sameText(n, lastComponent(m_sources[i].SPath)))
                        ok = false;
            }
        } else {
            ok = !HasDuplicateLastDirNames();
        }
        if (!ok)
            Prompter().ErrorBox(SafeFormat(rsUniqueLastDir(), OrvConsts::rsDirMode(DestModeNumber(StorageModes::Root))));
        return ok;
    }
    if (m.Layout == TDestLayout::Drives)
        return true;
    // The remaining layouts, Origin and OneFolder, drop the drive from the target: under Origin,
    // C:\Data and D:\Data would both go to Data. So all sources must share one drive.
    QString path = NewPath;
    QString volume = NewVolume;
    int start = 0;
    // Without a new path the first entry sets the drive and volume, and the comparison starts at
    // the second.
    if (path.isEmpty()) {
        path = m_sources[0].SPath;
        volume = m_sources[0].VName;
        start = 1;
    }
    const QString drive = drivePart(path);
    for (int i = start; i < m_sources.Count(); ++i) {
        if (i == SkipIndex)
            continue;
        const TExtensionList &e = m_sources[i];
        if (sameText(drivePart(e.SPath), drive))
            continue;
        // The same volume under another drive name also counts as the same drive. The test for an
        // empty name matters: two entries without a volume name would otherwise match.
        if (!volume.isEmpty() && sameText(e.VName, volume))
            continue;
        Prompter().ErrorBox(SafeFormat(rsOneSourceDrive(), OrvConsts::rsSeparateFiles(), OrvConsts::rsDirMode(DestModeNumber(StorageModes::Drives)),
                                       OrvConsts::rsZipArchives(), OrvConsts::rsDirMode(DestModeNumber(StorageModes::ZipDir))));
        return false;
    }
    return true;
}

// Compares like CheckSourcesForMethod but shows no message and ignores the method. As a side
// effect SourceType is set from the first entry; an empty list returns true and leaves it as it
// was.
bool TTaskChecks::SourcesOnOneDrive()
{
    if (m_sources.IsEmpty())
        return true;
    SourceType = TFileSystem(GetFileSystemKind(m_sources[0].SPath));
    const QString drive = drivePart(m_sources[0].SPath);
    const QString volume = m_sources[0].VName;
    for (int i = 1; i < m_sources.Count(); ++i) {
        const TExtensionList &e = m_sources[i];
        if (sameText(drivePart(e.SPath), drive))
            continue;
        if (!volume.isEmpty() && sameText(e.VName, volume))
            continue;
        return false;
    }
    return true;
}

// Without a folder per drive, a backup into the root of a source drive would mix with the
// originals, so this finds such a destination. FTP tasks and the Drives layout are exempt.
bool TTaskChecks::DestIsSourceDriveRoot() const
{
    if (m_settings.BuFtp() || m_settings.DestMode.Layout == TDestLayout::Drives)
        return false;
    const QString d = RemovePathDelimiter(ResolveLabelPath(m_settings.Destination, false));
    // The drive equals the whole path only when nothing follows it: "D:\" gives "D:" on both
    // sides, while "D:\Bak" differs from "D:".
    if (d.isEmpty() || !sameText(drivePart(m_settings.Destination), d) || !SourceItemSelected)
        return false;
    for (int i = 0; i < m_sources.Count(); ++i)
        if (sameText(drivePart(m_sources[i].SPath), d))
            return true;
    return false;
}

// Up to two questions are asked, and the first refusal ends the check. A question appears only
// when its option is in force; zip methods and the Update mode skip the second one.
bool TTaskChecks::ConfirmRiskyOptions(const QString &Suffix)
{
    if (m_settings.SourceDelete && !Prompter().Confirm(rsDeleteSourceWarning() + Suffix))
        return false;
    if (!m_settings.DestMode.IsZip() && BackupModeOf(m_settings, m_sources.Count()) != TBackupMode::Update
        && !Prompter().Confirm(rsBackupModeWarning() + Suffix))
        return false;
    return true;
}

// Looks first for an entry that contains Path, then, with BothWays, for one that lies inside it. A
// containing entry wins even if it stands later: with D:\A\B\C and D:\A in the list, D:\A\B gives
// index 1. Returns -1 when nothing overlaps.
int TTaskChecks::FindOverlappingSource(const QString &Path, bool BothWays, int SkipIndex) const
{
    // Only entries in Normal mode reach into their subfolders, so the others cannot cover Path
    // from above.
    for (int i = 0; i < m_sources.Count(); ++i)
        if (i != SkipIndex && m_sources[i].SubDirMode == TSubDirMode::Normal && IsInPath(m_sources[i].SPath, Path))
            return i;
    if (BothWays) {
        for (int i = 0; i < m_sources.Count(); ++i)
            if (i != SkipIndex && IsInPath(Path, m_sources[i].SPath))
                return i;
    }
    return -1;
}

bool TTaskChecks::CheckTask(const QString &Suffix)
{
    if (!m_settings.BuFtp() && !IsValidDestinationPath(m_settings.Destination)) {
        Prompter().ErrorBox(rsIllegalDestChar());
        return false;
    }
    if (DestIsSourceDriveRoot()) {
        Prompter().ErrorBox(SafeFormat(rsDestIsDriveRoot(), OrvConsts::rsDirMode(DestModeNumber(StorageModes::Drives))));
        return false;
    }
    // The order matters: ConfirmRiskyOptions comes last, so its warnings appear only for a task
    // that passed everything else. The empty path makes the first check test the list as it
    // stands.
    return CheckSourcesForMethod(QString(), QString(), -1) && CheckTaskSettings() && ConfirmRiskyOptions(Suffix);
}

bool TTaskChecks::confirmOverlap(const QString &Path, int Found)
{
    if (Found < 0)
        return true;
    // The message counts entries from 1, so index 0 is shown as entry 1.
    return Prompter().Confirm(SafeFormat(rsOverlappingEntry(), Path, Found + 1, m_sources[Found].SPath));
}

bool TTaskChecks::CheckNewSource(const QString &Path, const QString &Volume, bool IsFolder)
{
    if (!CheckSourcesForMethod(Path, Volume, -1))
        return false;
    // IsFolder decides whether existing entries inside Path are looked for too; a path that is not
    // a folder cannot contain any.
    return confirmOverlap(Path, FindOverlappingSource(Path, IsFolder, -1));
}

bool TTaskChecks::CheckReplacedSource(const QString &Path, const QString &Volume, int Index)
{
    // Index is left out of the comparison, or a replacement with the same last folder name would
    // clash with the entry it replaces.
    if (!CheckSourcesForMethod(Path, Volume, Index))
        return false;
    return confirmOverlap(Path, FindOverlappingSourceBoth(Path, Index));
}

TStorageMode TTaskChecks::CheckChangedMethod()
{
    // The fallback is the per-drive method of the same archive mode, because the Drives layout
    // accepts any mix of sources. With sources on C: and D:, ZipOrg becomes ZipDir and Origin
    // becomes Drives. The returned method is the one now in force, which may differ from the
    // user's choice.
    if (!CheckSourcesForMethod(QString(), QString(), -1))
        m_settings.DestMode = m_settings.DestMode.IsZip() ? StorageModes::ZipDir : StorageModes::Drives;
    return m_settings.DestMode;
}
