/*
 * Carries out the renames, replacements, deletions, folder creations and attribute changes of a
 * backup destination and writes their outcomes to the log. Steps that another program or a slow
 * target may hold up are repeated with a pause of WaitMs between tries, all of them going through
 * pause. Single-try renames and replacements leave a failure unlogged and hand its code to the
 * caller. Deleting a tree goes depth first, adds to counters shared by all levels of the
 * recursion, and polls the run's display for a stop while it keeps the window alive through
 * ProcessMessages.
 */
#include "DestFileOps.h"

#include "EngineConsts.h"
#include "LogService.h"
#include "RunDisplay.h"

#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/PathUtils.h"
#include "platform/WinError.h"
#include "platform/WinFile.h"
#include "platform/WinFind.h"
#include "transfer/FileErrors.h"

#include <QCoreApplication>
#include <QThread>

#include <cmath>

using namespace EngineConsts;

namespace {

const QString kSix = QStringLiteral("      ");
const QString kArrow = QStringLiteral("     -> ");

// The attempts text of an error detail: "System error: ..." + " (n)".
QString attemptsText(quint32 error, int attempts)
{
    return SystemErrorInfo(error) + QStringLiteral(" (%1)").arg(attempts);
}

} // namespace

// Handles waiting window events, at most once per EventIntervalMs unless m_showSoon asks for it at
// once. Callers can therefore call it after each small step without slowing the work down.
void TRunDisplay::ProcessMessages()
{
    if (!m_showSoon && m_sinceEvents.isValid() && m_sinceEvents.elapsed() < EventIntervalMs)
        return;
    // Events are handled only in the application's own thread. A call from another thread, or
    // without an application object, changes nothing, so a pending m_showSoon stays set for the
    // next call that can serve it.
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread()) {
        // Cleared before the events run, so that a request made by one of their handlers survives
        // for the next call. The timer starts afterwards, so the interval counts from the end of
        // the handling.
        m_showSoon = false;
        QCoreApplication::processEvents();
        m_sinceEvents.start();
    }
}

TDestFileOps::TDestFileOps(TLogService &Log, TRunDisplay &Display) : m_log(Log), m_display(Display) {}

// Waits through the Sleep hook where one is set, else by blocking the thread. Zero and negative
// times return at once; a negative one would otherwise become a huge unsigned wait.
void TDestFileOps::pause(int ms)
{
    if (ms <= 0)
        return;
    if (Sleep)
        Sleep(ms);
    else
        QThread::msleep(ulong(ms));
}

// Renames with up to five tries and logs the outcome. The sign of the result matters to callers: 0
// is done, above 0 the rename failed with that error, below 0 the file has its new name but its
// attributes could not be set. ErrorText is emptied on success, else it holds the error and the
// number of tries.
int TDestFileOps::RenameWithLog(const QString &BaseDir, const QString &OldName, const QString &NewName,
                                QString &ErrorText, int Level, qint64 Attributes)
{
    int result = 0;
    int attempts = 0;
    for (attempts = 1; attempts <= 5; ++attempts) {
        // Negative Attributes mean a plain rename that leaves them alone.
        result = Attributes >= 0 ? RenameFileSetAttr(OldName, NewName, quint32(Attributes))
                                 : RenameFile(OldName, NewName);
        if (result == 0)
            break;
        // A reported error is not believed at once: after 200 ms the names themselves are looked
        // at, and if the old one is gone and the new one is there, the rename counts as done.
        if (result > 0) {
            pause(200);
            if (!FileExists(OldName, false) && FileExists(NewName, false)) {
                result = 0; // it happened after all
                break;
            }
            if (attempts < 5)
                pause(WaitMs());
        } else {
            // The file already has its new name here, so renaming again could only fail. Just the
            // attributes are tried once more, and the negated error keeps the "renamed, but"
            // meaning.
            pause(200);
            const int e = FileSetAttr(NewName, quint32(Attributes), false);
            result = e == 0 ? 0 : -e;
            break;
        }
    }
    // After five failed tries the loop leaves the counter at 6; the log should say 5.
    if (attempts > 5)
        attempts = 5;
    if (result == 0) {
        ErrorText.clear();
        m_log.WriteToLog(llVerbose, kSix + SafeFormat(rsWasRenamed(), rsFile(), MakeRelativePath(BaseDir, OldName),
                                                      MakeRelativePath(BaseDir, NewName)));
        return 0;
    }
    ErrorText = attemptsText(quint32(std::abs(result)), attempts);
    if (result > 0)
        m_log.WriteErrorToLog(Level, QStringLiteral("B"), SafeFormat(rsErrorRenaming(), rsFile(), OldName, NewName),
                              ErrorText);
    else
        m_log.WriteErrorToLog(Level + llExtra, QStringLiteral("B"),
                              FormatCopyError(ceSevWarning | ceAttributes, NewName,
                                              AttributeLetters(quint32(Attributes))),
                              ErrorText);
    return result;
}

// One try without waiting. A failure is not logged, so the caller must report it or try another
// way.
int TDestFileOps::TryRenameWithLog(const QString &BaseDir, const QString &OldName, const QString &NewName)
{
    const int result = RenameFile(OldName, NewName);
    if (result == 0)
        LogRenamed(BaseDir, OldName, NewName);
    return result;
}

void TDestFileOps::LogRenamed(const QString &BaseDir, const QString &OldName, const QString &NewName)
{
    // Asks the log first, so the text is not built for a line that would be dropped.
    if (m_log.Takes(llVerbose))
        m_log.WriteToLog(llVerbose, kSix + SafeFormat(rsWasRenamed(), rsFile(), MakeRelativePath(BaseDir, OldName),
                                                      MakeRelativePath(BaseDir, NewName)));
}

// Renames a file with its present settable attributes handed along, and counts the outcome: a
// failed rename in RenameErrors, a renamed file with wrong attributes in AttrWarnings. With
// NoAttributes set, or when the attributes cannot be read, it is a plain rename.
int TDestFileOps::FileRename(const QString &BaseDir, const QString &OldName, const QString &NewName,
                             int &RenameErrors, int &AttrWarnings)
{
    qint64 attr = -1;
    if (!NoAttributes) {
        const quint32 a = FileGetAttr(OldName, false);
        if (a != faInvalid)
            attr = a & faSettable;
    }
    QString text;
    const int r = RenameWithLog(BaseDir, OldName, NewName, text, llLong, attr);
    if (r > 0)
        ++RenameErrors;
    else if (r < 0)
        ++AttrWarnings;
    return r;
}

int TDestFileOps::FileRename(const QString &OldName, const QString &NewName, int &RenameErrors, int &AttrWarnings)
{
    return FileRename(QString(), OldName, NewName, RenameErrors, AttrWarnings);
}

// Puts the temporary file in the place of the stored one. Returns 0 or the error, which is not
// logged here.
int TDestFileOps::ReplaceWithLog(const QString &BaseDir, const QString &TempName, const QString &StoredName)
{
    const quint32 attr = FileGetAttr(StoredName, false);
    const bool readOnly = attr != faInvalid && (attr & faReadOnly);
    // Windows refuses to replace a read-only file, so the flag is taken off first. If the
    // replacement then fails, the old file stays and gets its flag back.
    if (readOnly) {
        if (const int e = ChangeFileAttr(StoredName, faReadOnly, true, false); e != 0)
            return e;
    }
    const int e = ReplaceFile(TempName, StoredName);
    if (e != 0) {
        if (readOnly)
            ChangeFileAttr(StoredName, faReadOnly, false, false);
        return e;
    }
    m_log.WriteToLog(llVerbose, kSix + SafeFormat(rsFileDeleted(), StoredName));
    m_log.WriteToLog(llVerbose, kSix + SafeFormat(rsWasRenamed(), rsFile(), MakeRelativePath(BaseDir, TempName),
                                                  MakeRelativePath(BaseDir, StoredName)));
    return 0;
}

// True means the file is gone, so one that was not there to begin with counts as success, without
// a log line.
bool TDestFileOps::FileDelete(const QString &BaseDir, const QString &FileName)
{
    const int e = RemoveFile(FileName, true);
    if (e == int(win::ErrorFileNotFound))
        return true;
    if (e == 0) {
        m_log.WriteToLog(llVerbose, kSix + SafeFormat(rsFileDeleted(), FileName));
        return true;
    }
    m_log.WriteErrorToLog(llLong, QStringLiteral("B"), SafeFormat(rsErrorDeletingFile(), MakeRelativePath(BaseDir, FileName)),
                          quint32(e));
    return false;
}

bool TDestFileOps::FileDelete(const QString &FileName)
{
    return FileDelete(QString(), FileName);
}

// Makes sure a folder exists and returns whether it does. Missing is the caller's word that the
// folder was not there: it saves the look beforehand on targets that are not remote, and a wrong
// word does no harm because an existing folder is accepted.
bool TDestFileOps::CreateDirWithLog(const QString &Folder, const QString &Kind, bool SubDir, bool *Made, bool Missing)
{
    if (Made)
        *Made = false;
    const QString path = ChangeCase(Folder, FnMode);
    auto logMade = [&] {
        if (SubDir)
            m_log.WriteToLog(llVerbose, kSix + SafeFormat(rsCreatingSubdir(), Folder));
        else
            m_log.WriteToLog(llLong, QStringLiteral("  ") + SafeFormat(rsCreatingDir(), Folder));
    };
    if (Missing && TargetType != TFileSystem::Remote) {
        // This creates one level only. When the parent is missing too, it fails and the loop below
        // makes the whole path.
        if (win::createDirectory(LongPath(RemovePathDelimiter(path)))) {
            logMade();
            if (Made)
                *Made = true;
            return true;
        }
        // The name may also be taken by a file, so the error alone does not prove that the folder
        // is there.
        if (win::lastError() == win::ErrorAlreadyExists && DirectoryExists(Folder, true))
            return true;
    } else if (DirectoryExists(Folder, true)) {
        return true;
    }
    // A remote target gets a second look after 100 ms before its folder is taken as missing.
    if (TargetType == TFileSystem::Remote) {
        pause(100);
        if (DirectoryExists(Folder, true))
            return true;
    }
    quint32 error = 0;
    // Six tries with five pauses between them. The error is read before the pause, which could
    // overwrite it, and the last one goes to the log.
    for (int attempt = 1; attempt <= 6; ++attempt) {
        // (missing a moment ago: made at once where its parent is there)
        if (ForceNewDirectories(path)) {
            logMade();
            return true;
        }
        error = win::lastError();
        if (attempt < 6)
            pause(WaitMs());
    }
    m_log.WriteErrorToLog(llShort, Kind, SafeFormat(rsCouldNotCreateDir(), Folder), error);
    return false;
}

// Brings the settable attributes of a path to the wanted ones; 0 or the error. Without Force, a
// path that already has them is neither written nor logged. Current may hold attributes the caller
// has just read, which saves a lookup; faInvalid makes the method read them itself.
int TDestFileOps::SetAttributesWithLog(const QString &Path, quint32 Attributes, bool Force, const QString &Kind,
                                       quint32 Current)
{
    quint32 wanted = Attributes & faSettable;
    if (!Force) {
        const quint32 current = Current != faInvalid ? Current : FileGetAttr(Path, false);
        if (current == faInvalid)
            return int(win::ErrorFileNotFound);
        // A folder that is read-only keeps the flag: with hidden wanted on such a folder, wanted
        // becomes hidden plus read-only. This must come before the comparison, or the folder would
        // look different on each run.
        if ((current & faDirectory) && (current & faReadOnly))
            wanted |= faReadOnly;
        if ((current & faSettable) == wanted)
            return 0;
    }
    int error = 0;
    int attempts = 0;
    for (attempts = 1; attempts <= 6; ++attempts) {
        error = FileSetAttr(Path, wanted, false);
        if (error == 0)
            break;
        // Waiting does not help against a denied access, so the tries end here.
        if (error == int(win::ErrorAccessDenied)) {
            attempts = 6;
            break;
        }
        if (attempts < 6)
            pause(WaitMs());
    }
    if (attempts > 6)
        attempts = 6;
    if (error != 0) {
        m_log.WriteErrorToLog(llWarning, Kind, FormatCopyError(ceSevWarning | ceAttributes, Path, AttributeLetters(wanted)),
                              attemptsText(quint32(error), attempts));
        return error;
    }
    const QString text = SafeFormat(rsAttributesChanged(), Path, AttributeLetters(wanted));
    if (m_log.CurrentLogMode() == 3)
        m_log.WriteToLog(llShort, kArrow + text);
    else if (!Force)
        m_log.WriteToLog(llLong, kSix + text);
    return 0;
}

// Deletes the files in Folder itself that match Mask and are older than CutOff; one dated exactly
// CutOff stays. Keep, where given, can spare a file by its name. Subfolders are left alone.
void TDestFileOps::DeleteOldFiles(const QString &Folder, const QString &Mask, TDateTime CutOff,
                                  const std::function<bool(const QString &Name)> &Keep)
{
    const QString dir = AddPathDelimiter(Folder);
    // The names are gathered first and deleted after the search is closed, so the deletions cannot
    // disturb the listing.
    QStringList victims;
    TSearchRec sr;
    if (FindFirst(dir + Mask, 0xA7, sr) == 0) {
        do {
            if (sr.Attr & faDirectory)
                continue;
            TFileInfo info;
            SearchRecToFileInfo(sr.FindData, info);
            if (info.DateTime < CutOff && !(Keep && Keep(sr.Name)))
                victims.append(sr.Name);
        } while (FindNext(sr) == 0);
        FindClose(sr);
    }
    for (const QString &name : std::as_const(victims)) {
        const QString path = dir + name;
        const int e = RemoveFile(path, true);
        if (e == 0)
            m_log.WriteToLog(llVerbose, kSix + SafeFormat(rsFileDeleted(), path));
        else
            m_log.WriteErrorToLog(llLong, QStringLiteral("B"), SafeFormat(rsErrorDeletingFile(), path), quint32(e));
    }
}

namespace {

// Removes a link itself (to a file or to a folder); 0 or the Windows error.
int removeLink(const QString &path)
{
    // The read-only flag would block the removal. Links to files go with deleteFile, links to
    // folders need removeDirectory, so the second is tried when the first fails. The error
    // returned is that of the first call, saved before the second can replace it.
    ChangeFileAttr(path, faReadOnly, true, false);
    if (win::deleteFile(LongPath(path)))
        return 0;
    const quint32 e = win::lastError();
    if (win::removeDirectory(LongPath(path)))
        return 0;
    return int(e);
}

} // namespace

// Deletes the content of Root\SubPath, subfolders first, then the folder itself unless it is the
// root and DelRoot is false. Deleted and Errors are added to, never reset. False means something
// could not be removed. After a stop the result so far is returned, so true does not prove that
// the tree is gone.
bool TDestFileOps::DeleteDirTree(const QString &Root, const QString &SubPath, const QString &Kind, bool DelRoot,
                                 bool Log, int Total, int Offset, int &Deleted, int &Errors)
{
    // A trailing backslash is cut off, but not from a drive root: "D:\Old\" becomes "D:\Old",
    // while "D:\" with its three characters stays.
    const QString root = Root.endsWith(QLatin1Char('\\')) && Root.size() > 3 ? Root.chopped(1) : Root;
    const QString folder = SubPath.isEmpty() ? root : AddPathDelimiter(root) + SubPath;
    const bool removeThis = DelRoot || !SubPath.isEmpty();
    const quint32 folderAttr = FileGetAttr(folder, false);
    // What does not exist needs no deleting and counts as success.
    if (folderAttr == faInvalid)
        return true;
    if (folderAttr & faReparsePoint) {
        if (removeThis) {
            // A link in place of a folder is removed as a link; its target is never walked.
            const int e = removeLink(folder);
            if (e != 0) {
                if (Log)
                    m_log.WriteErrorToLog(llShort, Kind, SafeFormat(rsErrorDeletingDir(), folder), quint32(e));
                return false;
            }
            if (Log)
                m_log.WriteToLog(llVerbose, kArrow + SafeFormat(rsEmptyDirDeleted(), folder));
            return true;
        }
        // The starting folder itself may be a link the user chose as destination: its content
        // is what is to go.
    }
    if (!DirectoryExists(folder, true))
        return true;

    // One listing: folders to descend into, files and links to remove.
    QStringList folders, files;
    bool result = true;
    bool listed = true;
    {
        // The whole listing is read and its handle closed before anything is deleted or entered,
        // so deep trees do not pile up open searches.
        win::FindData fd;
        win::FindHandle h = win::findFirstFile(LongPath(AddPathDelimiter(folder) + QLatin1Char('*')), &fd);
        if (h == win::InvalidFindHandle) {
            // A search that finds no entry at all is an empty folder, not a failed listing.
            listed = win::lastError() == win::ErrorFileNotFound;
        } else {
            do {
                if (fd.name == QLatin1String(".") || fd.name == QLatin1String(".."))
                    continue;
                if (fd.error != 0) {
                    // A name clashing by case with another: never touched, so the folder stays.
                    ++Errors;
                    result = false;
                    if (Log)
                        m_log.WriteErrorToLog(llShort, Kind,
                                              SafeFormat(rsErrorDeletingFile(), AddPathDelimiter(folder) + fd.name),
                                              fd.error);
                    continue;
                }
                // Links to folders go with the files, so the recursion never enters them.
                if ((fd.attributes & faDirectory) && !(fd.attributes & faReparsePoint))
                    folders.append(fd.name);
                else
                    files.append(fd.name);
            } while (win::findNextFile(h, &fd));
            // The end of a complete listing is reported as ErrorNoMoreFiles; anything else means
            // that names may be lacking. It is asked before findClose, which could change the last
            // error.
            if (win::lastError() != win::ErrorNoMoreFiles)
                listed = false;
            win::findClose(h);
        }
    }

    for (const QString &name : std::as_const(folders)) {
        if (!result || m_display.Stopped())
            break;
        // DelRoot is false for the subfolders, yet they are removed, because their SubPath is not
        // empty. The first one that fails ends the loop over its siblings.
        result = DeleteDirTree(root, SubPath.isEmpty() ? name : SubPath + QLatin1Char('\\') + name, Kind, false, Log,
                               Total, Offset, Deleted, Errors);
    }
    if (m_display.Stopped())
        return result;
    if (!listed)
        return false; // a folder that cannot be listed stays with its files

    const QString base = AddPathDelimiter(root);
    int present = 0, gone = 0;
    for (const QString &name : std::as_const(files)) {
        ++present;
        const QString path = AddPathDelimiter(folder) + name;
        // The attributes are read again just before the deletion, so that a link is removed as a
        // link.
        const quint32 attr = FileGetAttr(path, false);
        const int e = (attr != faInvalid && (attr & faReparsePoint)) ? removeLink(path) : RemoveFile(path, true);
        if (e == 0) {
            ++Deleted;
            ++gone;
            m_display.WriteStatus(2, CountText(rsNoFilesDeleted(), rsOneFileDeleted(), rsFilesDeleted(),
                                               Deleted + Offset, true));
            // Offset counts only in the status text. The step progress uses Deleted alone: 50 of a
            // Total of 200 gives 100.0 / 200 * 50 = 25. A Total of 0 shows no progress and avoids
            // the division.
            if (Total > 0)
                m_display.SetStepProgress(int(std::lround(100.0 / Total * Deleted)));
            if (Log)
                m_log.WriteToLog(llVerbose, kArrow + SafeFormat(rsFileDeleted(), MakeRelativePath(base, path)));
        } else {
            ++Errors;
            result = false;
            if (Log)
                m_log.WriteErrorToLog(llShort, Kind, SafeFormat(rsErrorDeletingFile(), path), quint32(e));
        }
        if (m_display.Stopped())
            return result;
        m_display.ProcessMessages();
    }

    // Only tried when each listed file is gone; a folder without files qualifies with 0 of 0. Its
    // read-only flag has to go first, as Windows does not remove a read-only folder.
    if (gone == present && removeThis) {
        int e = ChangeFileAttr(folder, faReadOnly, true, false);
        if (e == 0)
            e = RemoveEmptyDirectory(folder);
        if (e == 0) {
            if (Log)
                m_log.WriteToLog(llVerbose, kArrow + SafeFormat(rsEmptyDirDeleted(), folder));
        } else {
            if (Log)
                m_log.WriteErrorToLog(llShort, Kind, SafeFormat(rsErrorDeletingDir(), folder), quint32(e));
            result = false;
        }
    }
    return result;
}

// Deletes a whole tree without step progress (Total 0). The number of errors is dropped; the
// caller learns of them only through the result and, with Log, the log lines.
bool TDestFileOps::DeleteDestDir(const QString &Root, const QString &Kind, bool DelRoot, bool Log, int &Deleted)
{
    int errors = 0;
    return DeleteDirTree(Root, QString(), Kind, DelRoot, Log, 0, 0, Deleted, errors);
}
