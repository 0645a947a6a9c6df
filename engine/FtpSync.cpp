// The synchronisation of an entry's remote folder with its source: remote files and folders
// whose source is gone (or, in mode 3, that are no longer selected) are deleted or kept as
// synchronisation security copies.
#include "FtpDest.h"

#include "BackupRun.h"
#include "EngineConsts.h"
#include "FtpDestConsts.h"
#include "LocalSync.h"

#include "foundation/ExtSysUtils.h"
#include "foundation/LongPathUtils.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "tasks/SecCopyNames.h"
#include "tasks/SelectionUtils.h"
#include "transfer/FtpUtils.h"
#include "foundation/ProgramContext.h"

#include <cmath>

using namespace EngineConsts;
namespace fc = FtpDestConsts;

namespace {

const QString kS = QStringLiteral("S");
const QString kB = QStringLiteral("B");
const QString kSix = QStringLiteral("      ");

bool hasPrefix(const QString &Name, const QString &Prefix)
{
    return !Prefix.isEmpty() && Name.startsWith(Prefix, Qt::CaseInsensitive);
}

QString lastPart(const QString &SubPath)
{
    const int p = SubPath.lastIndexOf(QLatin1Char('\\'));
    return p >= 0 ? SubPath.mid(p + 1) : SubPath;
}

// Whether a source item is there. Only "not found" answers count as missing: an item that cannot
// be checked (access denied, a busy volume) is taken as existing, so its backup never looks like
// an orphan.
bool sourceFolderThere(const QString &Folder)
{
    const quint32 a = XlFileGetAttr(Folder, true);
    return a == faInvalid ? !XlFileIsMissing(Folder) : (a & faDirectory) != 0;
}

bool sourceFileThere(const QString &File)
{
    if (XlFileExists(File, false))
        return true;
    return XlFileGetAttr(File, false) == faInvalid && !XlFileIsMissing(File);
}

QString deletedText(qint64 n)
{
    return CountText(rsNoFilesDeleted(), rsOneFileDeleted(), rsFilesDeleted(), n, true);
}

} // namespace

QString TFtpDest::relPath(const QString &SubPath, const QString &Name) const
{
    const QString sub = DosPathToFtpPath(SubPath);
    return sub.isEmpty() ? Name : sub + QLatin1Char('/') + Name;
}

bool TFtpDest::RunFtpSync(TExtensionList &Entry, const QString &Source, const QString &SubPath, const QString &FtpDir)
{
    TLogService &log = R.m_log;
    // Without its source nothing at the destination can be judged: nothing is deleted.
    const QString shown = SubPath.isEmpty() ? R.BaseDir : IncludeTrailingSlash(R.BaseDir) + DosPathToFtpPath(SubPath);
    if (!R.maySynchronise(Source, QString(FtpDir).replace(QLatin1Char('/'), QLatin1Char('\\')), shown))
        return false;
    const QString line = QStringLiteral("  ->  ") + rsSynchronize() + QStringLiteral(": ") + SubPath;
    R.mail(line);
    log.WriteToLog(line);
    R.m_display.UpdatePrompt(fc::rsBeingSynchronized(), SubPath, 0);
    R.m_display.SetStepProgress(0);
    R.m_display.SetPauseEnabled(false);
    R.m_display.ProcessMessages();
    R.m_display.SetSpeed(QString());
    int deleted = R.FilesDeletedSync, count = 0;
    const bool ok = SyncFtpDirectory(Source, R.BaseDir, QString(), FtpDir, false, deleted, count, Entry);
    Entry.SyncCount = quint32(count);
    const QString status = QStringLiteral("    => ") + rsStatus() + deletedText(deleted - R.FilesDeletedSync);
    R.FilesDeletedSync = deleted;
    R.mail(status);
    log.WriteToLog(status);
    if (!ok) {
        R.mail(QStringLiteral("  *** ") + rsSyncWarning());
        log.WriteToLog(QStringLiteral("  *** ") + rsSyncWarning());
    }
    R.m_display.SetStepProgress(0);
    R.m_display.SetPauseEnabled(true);
    R.m_display.ProcessMessages();
    m_ftp->ChangeToDir(FtpDir);
    return ok;
}

bool TFtpDest::SyncFtpDirectory(const QString &SrcDir, const QString &FtpRoot, const QString &SubPath,
                                const QString &ParentFtpDir, bool ParentSelected, int &Deleted, int &Count,
                                TExtensionList &Entry)
{
    TTaskSettings &S = R.S;
    TLogService &log = R.m_log;
    TRunDisplay &display = R.m_display;
    const QString name = lastPart(SubPath);
    const bool root = SubPath.isEmpty();
    const QString curSrc = AddPathDelimiter(root ? SrcDir : AddPath(SrcDir, SubPath));

    // 1. The source root must still be there (and be the volume it was); alive and in the
    // parent's folder.
    if (SyncSourceRootError(SrcDir) != 0)
        return false;
    if (!m_ftp->ReConnect(ParentFtpDir, true, true) || !m_ftp->ChangeToDir(ParentFtpDir)) {
        log.WriteErrorToLog(llShort, kS, rsFtpLost(), m_ftp->GetIndyError());
        display.SetStopped(true);
        return false;
    }
    // 2. Into the folder; a folder that cannot be entered is never touched.
    const QString remembered = m_ftp->CurrentDir();
    if (!root && !m_ftp->ChangeToDir(name)) {
        log.WriteErrorToLog(llShort, kS, fc::rsErrorChangingDir() + IncludeTrailingSlash(remembered) + name,
                            m_ftp->GetIndyError());
        return false;
    }
    const QString here = m_ftp->CurrentDir();
    bool result = true;
    // 3. Subfolders.
    TDirectoryList dirs;
    m_ftp->SetValidDirectoryListing(false);
    if (!m_ftp->GetDirList(dirs)) {
        log.WriteErrorToLog(llShort, kS, fc::rsErrorReadingDirList() + here, m_ftp->GetIndyError());
        result = false;
    }
    const bool noSubDirs = result && dirs.Count() == 0;
    const int mode = S.SyncMode;
    const QStringList subNames = dirs.Names();
    for (const QString &sub : subNames) {
        if (!result && display.Stopped())
            break;
        if (display.Stopped()) {
            result = false;
            break;
        }
        const QString srcFolder = curSrc + sub + QLatin1Char('\\');
        const bool exists = sourceFolderThere(srcFolder.chopped(1));
        const bool isListed = Entry.SubDirList.IndexOf(srcFolder) >= 0 || Entry.SubDirList.IndexOf(srcFolder.chopped(1)) >= 0;
        const QString subPath = root ? sub : SubPath + QLatin1Char('\\') + sub;
        auto recurse = [&](bool sel) {
            return SyncFtpDirectory(SrcDir, FtpRoot, subPath, here, sel, Deleted, Count, Entry);
        };
        auto remove = [&] {
            if (!m_ftp->ChangeToDir(here))
                return false; // never removes anything from another folder
            bool r = true;
            removeOrphanFtpDirectory(SubPath, sub, r, Deleted, Count);
            return r;
        };
        bool r = true;
        if (mode == 1) {
            r = exists ? recurse(true) : remove();
        } else if (Entry.IncludeDirs) {
            const bool sel = ParentSelected || isListed;
            if (sel) {
                r = exists ? recurse(true) : remove();
            } else if (!exists) {
                if (mode == 3)
                    r = remove();
            } else {
                // A folder that is not tagged may hold tagged folders: it is walked like the
                // local rule, and in mode 3 removed only when no folder is left in it.
                r = recurse(false);
                if (r && mode == 3 && m_ftp->ChangeToDir(here)) {
                    bool empty = false;
                    if (m_ftp->ChangeToDir(sub)) {
                        TDirectoryList inner;
                        m_ftp->SetValidDirectoryListing(false);
                        empty = m_ftp->GetDirList(inner) && inner.Count() == 0;
                        if (!m_ftp->ChangeToDir(here))
                            empty = false, r = false;
                    }
                    if (empty)
                        r = remove();
                }
            }
        } else if (!isListed) {
            r = exists ? recurse(true) : remove();
        } else if (mode == 3) {
            r = remove();
        }
        result = result && r;
        if (!r)
            m_ftp->ChangeToDir(here);
    }

    // 5. Files: only in folders that are selected, and only while nothing below failed.
    int examined = 0, removed = 0;
    if (result && !display.Stopped() && (root || ParentSelected)) {
        log.WriteToLog(llVerbose, kSix + SafeFormat(fc::rsScanningFtpDir(), here));
        display.UpdatePrompt(QString(), IncludeTrailingSlash(FtpRoot) + DosPathToFtpPath(SubPath), 0);
        TFileList files;
        m_ftp->SetValidDirectoryListing(false);
        if (!m_ftp->ChangeToDir(here) || !m_ftp->GetFileList(files)) {
            log.WriteErrorToLog(llShort, kB, rsFtpLost(), m_ftp->GetIndyError());
            display.SetStopped(true);
            result = false;
        } else {
            for (int i = 0; i < files.Count(); ++i) {
                const QString f = files.Strings(i);
                log.WriteToLog(llVerbose, kSix + SafeFormat(fc::rsExaminedAtFtp(), f));
                if ((root && (f.compare(TimeStampFileName, Qt::CaseInsensitive) == 0
                              || f.compare(QLatin1String("VssBackupDoc.xml"), Qt::CaseInsensitive) == 0))
                    || GetExt(f).compare(QLatin1String("orvlink"), Qt::CaseInsensitive) == 0)
                    continue;
                if (Entry.SyncCount > 0)
                    display.SetStepProgress(int(std::nearbyint(100.0 / double(Entry.SyncCount) * double(Count))));
                ++examined;
                ++Count;
                bool zip = false, gz = false, enc = false, orphan = false;
                QString srcName = f;
                if (mode == 3 && Entry.IncludeDirs && root) {
                    orphan = true;
                } else {
                    QString base = f;
                    if (f.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive)) {
                        if (S.ZipCompress)
                            base = f.chopped(4), zip = true;
                    } else if (f.endsWith(QLatin1String(".gz"), Qt::CaseInsensitive)) {
                        if (S.Compress)
                            base = f.chopped(3), gz = true;
                    } else if (f.endsWith(QLatin1String(".gze"), Qt::CaseInsensitive)) {
                        if (S.Compress)
                            base = f.chopped(4), gz = true, enc = true;
                    } else if (f.endsWith(QLatin1String(".enc"), Qt::CaseInsensitive)) {
                        enc = true;
                        if (R.Encrypt)
                            base = f.chopped(4);
                    }
                    srcName = base;
                    if (S.KeepBak && ContainsBakSuffix(base, S.BakSec.FileSuffix, true))
                        srcName = RemoveBakSuffix(base, S.BakSec.FileSuffix);
                    const QString srcPath = curSrc + srcName;
                    const bool srcExists = sourceFileThere(srcPath);
                    if (zip) {
                        orphan = !srcExists;
                    } else if (gz) {
                        orphan = !srcExists
                                 && (!S.AktNoComp.contains(GetExt(f), Qt::CaseInsensitive) || !sourceFileThere(curSrc + f));
                    } else if (S.Compress && !S.AktNoComp.contains(GetExt(srcName), Qt::CaseInsensitive)) {
                        orphan = true;
                    } else if (R.Encrypt && !enc) {
                        orphan = true;
                    } else {
                        orphan = !srcExists;
                    }
                    if (mode == 2 || mode == 3) {
                        QString ext;
                        bool selected = false;
                        if (srcExists && MatchesExtension(srcName, Entry, ext)) {
                            TFileInfo info;
                            // A source file whose facts cannot be read keeps its selection.
                            selected = !XlGetFileInfoRec(srcPath, info) || IsFileSelected(info, Entry, R.m_selTimes);
                        }
                        orphan = mode == 2 ? orphan && selected : orphan || !selected;
                    }
                }
                if (!orphan) {
                    log.WriteToLog(llVerbose, QStringLiteral("        ") + SafeFormat(fc::rsExistingSource(), curSrc + srcName));
                } else {
                    const QString indent = log.CurrentLogMode() == 3 ? QStringLiteral("     -> ") : kSix;
                    const QString relOld = relPath(SubPath, f);
                    if (S.KeepSync) {
                        QString newName;
                        bool ok = true, skip = false;
                        if (S.SyncSec.DirMode == sdNone) {
                            if (!IsNotSyncCopy(f, S.SyncSec.FileSuffix, zip, gz, enc)) {
                                skip = true;
                            } else {
                                const TFtpFileInfo *fi = files.Objects(i);
                                newName = MakeSyncCopyName(f, S.SyncSec.FileSuffix, DateTimeToFileTime(fi->FModifiedDate));
                                if (files.IndexOf(newName) >= 0)
                                    m_ftp->DeleteFile(newName, true);
                            }
                        } else {
                            const QString folder = S.SyncSec.DirPrefix + ProgramContext().Settings.SecCopySettings.SyncSuffix;
                            const int made = m_ftp->ChangeToNewDir(folder);
                            if (made < 0) {
                                ok = false;
                            } else {
                                m_ftp->SetValidDirectoryListing(false);
                                if (m_ftp->GetFileList() && m_ftp->FileList().IndexOf(f) >= 0 && !m_ftp->DeleteFile(f, true))
                                    ok = false;
                                if (!m_ftp->ChangeToDir(here))
                                    ok = false;
                            }
                            newName = folder + QLatin1Char('/') + f;
                        }
                        if (!skip) {
                            const QString relNew = relPath(SubPath, newName);
                            if (ok && m_ftp->RenameFile(f, newName, true)) {
                                ++removed;
                                ++Deleted;
                                display.WriteStatus(2, deletedText(Deleted));
                                log.WriteToLog(llLong, indent + SafeFormat(rsWasRenamed(), rsFile(), relOld, relNew));
                            } else {
                                log.WriteErrorToLog(llShort, kS, SafeFormat(rsErrorRenaming(), rsFile(), relOld, relNew),
                                                    m_ftp->GetIndyError());
                                ++R.ErrorCount;
                            }
                        }
                    } else if (m_ftp->DeleteFile(f, true)) {
                        ++removed;
                        ++Deleted;
                        display.WriteStatus(2, deletedText(Deleted));
                        log.WriteToLog(llLong, indent + SafeFormat(rsFileDeleted(), f));
                    } else {
                        log.WriteErrorToLog(llShort, kS, SafeFormat(rsErrorDeletingFile(), relOld), m_ftp->GetIndyError());
                        ++R.ErrorCount;
                    }
                }
                if (display.Stopped())
                    break;
                display.ProcessMessages();
            }
        }
    }

    // 7. Back up, then 8. the folder goes when nothing is left in it.
    if (result && !root) {
        if (!m_ftp->ChangeToDir(remembered)) {
            log.WriteErrorToLog(llShort, kS, fc::rsErrorChangingDir() + remembered,
                                fc::rsLastFtpResponse() + m_ftp->ChangeDirResponse());
            result = false;
        } else if (noSubDirs && examined == removed && ParentSelected) {
            if (m_ftp->DeleteDir(name))
                log.WriteToLog(llVerbose, kSix + SafeFormat(rsEmptyDirDeleted(), name));
        }
    }
    return result;
}

void TFtpDest::removeOrphanFtpDirectory(const QString &SubPath, const QString &Name, bool &Result, int &Deleted,
                                        int &Count)
{
    TTaskSettings &S = R.S;
    TLogService &log = R.m_log;
    const QString here = m_ftp->CurrentDir();
    const QString path = relPath(SubPath, Name);
    const int n = m_ftp->DirFiles(Name);
    m_ftp->ChangeToDir(here);
    Count += n;
    const QString indent = log.CurrentLogMode() == 3 ? QStringLiteral("     -> ") : kSix;
    const QString files = QStringLiteral(" (") + CountText(rsNoFiles(), rsOneFile(), rsNFiles(), n, true) + QLatin1Char(')');
    const bool bakFolder = S.KeepBak && hasPrefix(Name, S.BakSec.DirPrefix);
    if (S.KeepSync) {
        if (hasPrefix(Name, S.SyncSec.DirPrefix) || bakFolder) {
            log.WriteToLog(llVerbose, kSix + SafeFormat(fc::rsKeptSecurityDir(), path));
            return;
        }
        const QString newName = S.SyncSec.DirPrefix + Name + ExpandSyncSuffix(S.SyncSec.DirSuffix);
        TDirectoryList dirs;
        m_ftp->SetValidDirectoryListing(false);
        if (m_ftp->GetDirList(dirs) && dirs.IndexOf(newName) >= 0) {
            int cnt = 0;
            m_ftp->DeleteTree(newName, true, cnt);
            m_ftp->ChangeToDir(here);
        }
        const QString newPath = relPath(SubPath, newName);
        if (m_ftp->RenameFile(Name, newName, true)) {
            log.WriteToLog(llLong, indent + SafeFormat(rsWasRenamed(), fc::rsDirectoryWord(), path, newPath) + files);
            Deleted += n;
        } else {
            log.WriteErrorToLog(llShort, kS, SafeFormat(rsErrorRenaming(), fc::rsDirectoryWord(), path, newPath),
                                m_ftp->GetIndyError());
            ++R.ErrorCount;
            Result = false;
        }
        return;
    }
    if (bakFolder) {
        log.WriteToLog(llVerbose, kSix + SafeFormat(fc::rsKeptSecurityDir(), path));
        return;
    }
    int cnt = 0;
    const bool ok = m_ftp->DeleteTree(Name, true, cnt);
    m_ftp->ChangeToDir(here);
    Deleted += cnt;
    if (ok) {
        log.WriteToLog(llLong, indent + SafeFormat(fc::rsDirWasDeleted(), path) + files);
    } else {
        // A folder that is still there is reported, never announced as deleted.
        log.WriteErrorToLog(llShort, kS, SafeFormat(rsErrorDeletingDir(), path), m_ftp->GetIndyError());
        ++R.ErrorCount;
        Result = false;
    }
}
