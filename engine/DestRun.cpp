// The run as its destinations see it (TDestRun): the errors of the entry's folders and the
// source files' archive bits.
#include "BackupRun.h"

#include "EngineConsts.h"
#include "ExternalProgs.h"
#include "FtpDest.h"
#include "SecurityCopies.h"
#include "VssThread.h"
#include "RunDest.h"
#include "ZipDest.h"

#include "foundation/AesLib.h"
#include "foundation/Destinations.h"
#include "foundation/DriveUtils.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FormatSettings.h"
#include "foundation/LogNames.h"
#include "foundation/FileUtils.h"
#include "foundation/NetShareUtils.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/Placeholders.h"
#include "foundation/WinApiUtils.h"
#include "platform/WinError.h"
#include "platform/WinFile.h"
#include "platform/WinFind.h"
#include "platform/WinKeptNames.h"
#include "platform/WinPath.h"
#include "platform/WinExecState.h"
#include "tasks/SelectionText.h"
#include "tasks/TaskChecks.h"
#include "transfer/FileErrors.h"
#include "transfer/WinCopyThread.h"
#include "transfer/WorkerQueue.h"
#include "foundation/ProgramContext.h"

#include <cstring>

using namespace EngineConsts;

// ---- the run -------------------------------------------------------------------------------------

TDestRun::TDestRun(TBackupContext &Context)
    : Settings(Context.Task.Settings), Log(Context.Log), Display(Context.Display), Host(Context.Host),
      Options(Context.Options), Program(Context.Program), Sources(Context.Task.Sources),
      RateLimit(TRateLimit::ForRun(Context.Task.Settings.MaxRate, Context.Program.Settings.LogSettings.DecimalSizes)),
      m_ops(Context.Log, Context.Display)
{
    // The derived run is not constructed yet at this point, so the pipeline's constructor must not
    // call the run's pure virtual steps through this reference.
    m_copies = std::make_unique<TCopyPipeline>(*this);
}

// Defined here because the header only forward-declares TCopyPipeline and TEncryption, and a
// unique_ptr can delete only a complete type.
TDestRun::~TDestRun() = default;

void TDestRun::CountFolderError(const QString &SubPath, bool Tree)
{
    // Errors grows with each call, while the sets hold a folder once: two failures in "Docs" add 2
    // to Errors but leave the single key "docs". Look-ups must fold the path with toLower() as
    // well.
    ++ErrorCount;
    ++EntryErrorFolders.Errors;
    (Tree ? EntryErrorFolders.Trees : EntryErrorFolders.Files).insert(SubPath.toLower());
}

// "Docs\a.txt" gives "Docs"; "a.txt" has no backslash and gives an empty string, which stands for
// the entry's root.
QString TDestRun::FolderOfRel(const QString &Rel)
{
    const qsizetype i = Rel.lastIndexOf(QLatin1Char('\\'));
    return i < 0 ? QString() : Rel.left(i);
}

int TDestRun::ClearSourceArchiveBit(const QString &Name, const TFileInfo &Listed, quint32 &Attr)
{
    // a link to a file was listed with the file it points to: that file's bit goes
    const bool link = (Listed.Attr & faReparsePoint) != 0;
    win::FileAttributeData now;
    if (!win::getFileAttributesEx(LongPath(Name), &now, link)) {
        Attr = faInvalid;
        return int(win::lastError());
    }
    Attr = now.attributes;
    // The times must be equal to the last unit, so an older write time counts as a change too.
    // Attr is already filled when -1 is returned.
    if (!(now.attributes & faArchive) || now.size != Listed.Size || now.lastWriteTime != FileTimeToU64(Listed.FileTime))
        return -1;
    // Starts from the attributes just read, not the listed ones, so that other settable attributes
    // changed since the walk are kept.
    return FileSetAttr(Name, now.attributes & ~quint32(faArchive) & faSettable, link);
}

// A file whose attributes cannot be read counts as changed. Attributes are not compared, so a
// cleared archive bit alone does not make a file count as changed.
bool TDestRun::SourceUnchanged(const QString &Name, const TFileInfo &Listed) const
{
    win::FileAttributeData now;
    return win::getFileAttributesEx(LongPath(Name), &now, (Listed.Attr & faReparsePoint) != 0)
        && now.size == Listed.Size && now.lastWriteTime == FileTimeToU64(Listed.FileTime);
}
