// The zip archives of an FTP destination: each archive uploaded part by part under temporary
// names and renamed over the previous one, what a broken-off run left aside settled, an archive
// removed with its segments.
#include "FtpDest.h"

#include "CopyPipeline.h"

#include "tasks/FtpBrowser.h"
#include "BackupRun.h"
#include "EngineConsts.h"
#include "WorkerPriority.h"
#include "FtpDestConsts.h"
#include "SecurityCopies.h"
#include "StoredNames.h"
#include "ZipDest.h"

#include "foundation/AesLib.h"
#include "foundation/Destinations.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FormatSettings.h"
#include "foundation/GetText.h"
#include "foundation/FileUtils.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/Placeholders.h"
#include "foundation/StringUtils.h"
#include "foundation/UserPrompter.h"
#include "platform/WinFile.h"
#include "platform/WinError.h"
#include "platform/WinFind.h"
#include "tasks/FtpSettings.h"
#include "tasks/SecCopyNames.h"
#include "tasks/TaskFileConsts.h"
#include "transfer/FileErrors.h"
#include "transfer/FtpConsts.h"
#include "transfer/FtpThreads.h"
#include "transfer/FtpUtils.h"
#include "transfer/TempNames.h"
#include "transfer/ZipUtils.h"
#include "foundation/ProgramContext.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstring>
#include <utility>

using namespace EngineConsts;
namespace fc = FtpDestConsts;

namespace {

const QString kB = QStringLiteral("B");

} // namespace

// ---- archives ------------------------------------------------------------------------------------

namespace {

// The name of an archive without its extension, and the suffix of its segment i (".z01" on).
QString zipStem(const QString &ZipName)
{
    const QString ext = GetExt(ZipName);
    return ext.isEmpty() ? ZipName : ZipName.left(ZipName.size() - ext.size() - 1);
}

QString segmentSuffix(int i)
{
    return QStringLiteral(".z") + QString::number(i + 1).rightJustified(2, QLatin1Char('0'));
}

// Part i of an archive (-1 its main file, else its segment i), under its own name and under the
// name it waits under while a new archive takes the names.
QString zipPartOf(const QString &ZipName, int i)
{
    return i < 0 ? ZipName : zipStem(ZipName) + segmentSuffix(i);
}

QString zipAsideOf(const QString &ZipName, int i)
{
    const QString stem = zipStem(ZipName) + QStringLiteral(".old.tmp");
    if (i >= 0)
        return stem + segmentSuffix(i);
    return GetExt(ZipName).isEmpty() ? stem : stem + QLatin1Char('.') + GetExt(ZipName);
}

} // namespace

void TFtpDest::settleArchiveAside(const QString &ZipName)
{
    // What a run broken off while the previous archive stood aside left: it comes back when no
    // archive took the name, else it goes.
    if (!listed(zipAsideOf(ZipName, -1)))
        return;
    const bool back = !listed(ZipName);
    for (int i = -1; i < 99; ++i) {
        if (i >= 0 && !listed(zipAsideOf(ZipName, i)))
            break;
        if (back)
            m_ftp->RenameFile(zipAsideOf(ZipName, i), zipPartOf(ZipName, i), false);
        else
            m_ftp->DeleteExistingFile(zipAsideOf(ZipName, i));
    }
    m_ftp->SetValidDirectoryListing(false);
    m_ftp->GetFileList();
}

int TFtpDest::DeleteZipOnFtp(const QString &FtpDir, const QString &ZipName)
{
    if (!m_ftp->ReConnect(FtpDir, true, false))
        return int(ceSevError | ceFtpConnect);
    // A folder that is not on the server holds no archive.
    if (!m_ftp->ChangeToDir(FtpDir))
        return m_ftp->Connected() ? 0 : int(ceSevError | ceFtpConnect);
    m_ftp->SetValidDirectoryListing(false);
    if (!m_ftp->GetFileList()) {
        R.Log.WriteErrorToLog(llShort, kB, fc::rsErrorReadingDirList() + FtpDir, m_ftp->GetIndyError());
        return int(ceSevError | ceFtpConnect);
    }
    settleArchiveAside(ZipName);
    int code = 0;
    auto drop = [&](const QString &Name) {
        if (!listed(Name) || m_ftp->DeleteFile(Name, false))
            return true;
        code = int(ceSevError | ceDelete);
        R.Log.WriteErrorToLog(llShort, kB, FormatCopyError(quint32(code), IncludeTrailingSlash(FtpDir) + Name),
                              m_ftp->GetIndyError());
        return false;
    };
    // The main file first: its segments alone are no archive anyone could take for the folder's.
    if (drop(ZipName)) {
        const QString stem = zipStem(ZipName);
        for (int i = 0; i < 99 && listed(stem + segmentSuffix(i)); ++i)
            if (!drop(stem + segmentSuffix(i)))
                break;
    }
    m_ftp->SetValidDirectoryListing(false);
    return code;
}

int TFtpDest::UploadZipToFtp(const QString &LocalZip, const QString &FtpDir, const QString &ZipName, int &NumSeg,
                             qint64 &Size, bool DeleteLocal)
{
    TLogService &log = R.Log;
    int last = 0;
    try {
        last = GetLastSegmentNumber(LocalZip);
    } catch (...) {
        last = 0;
    }
    Size = GetZipTotalSize(LocalZip);
    NumSeg = last + 1;
    const QString zipExt = QLatin1Char('.') + GetExt(ZipName);
    const QString stem = zipStem(ZipName);
    const QString tmpName = stem + QStringLiteral(".tmp") + (GetExt(ZipName).isEmpty() ? QString() : zipExt);
    auto segExt = segmentSuffix;
    auto remoteTmpOf = [&](int i) { return i == last ? tmpName : stem + QStringLiteral(".tmp") + segExt(i); };
    auto remoteOf = [&](int i) { return i == last ? ZipName : stem + segExt(i); };

    // Every part goes up under its temporary name first; only when all of them arrived (and
    // compare equal when asked) do they replace the previous archive. So a failure leaves the
    // previous archive whole, never a mix of old and new parts.
    int code = 0;
    int uploaded = 0;
    for (int i = 0; i <= last; ++i) {
        const QString local = i == last ? LocalZip : GetSegmentName(LocalZip, i);
        const QString remoteTmp = remoteTmpOf(i);
        if (code == 0) {
            R.Display.UpdatePrompt(QString(), remoteOf(i), 0);
            // The folder of an archive per folder may not exist yet; a connection that went
            // idle while the archive was built is renewed once.
            bool there = m_ftp->ReConnect(FtpDir, true, true) && m_ftp->ForceDir(FtpDir);
            if (!there && i == 0)
                there = m_ftp->ReConnect(RemoteRoot, false, true) && m_ftp->ForceDir(FtpDir);
            if (!there) {
                code = int(ceSevError | ceFtpConnect);
                log.WriteErrorToLog(llShort, kB, fc::rsErrorChangingDir() + FtpDir, m_ftp->GetIndyError());
            } else if (listed(remoteTmp) && !m_ftp->DeleteFile(remoteTmp, true)) {
                code = int(ceSevError | ceDelete);
                log.WriteErrorToLog(llShort, kB, FormatCopyError(quint32(code), remoteTmp), m_ftp->GetIndyError());
            } else {
                QString err;
                const TCopyOptions flags = R.Settings.Verify ? TCopyOptions(TCopyOption::Verify) : TCopyOptions();
                code = int(runUpload(local, FtpDir, remoteTmp, flags, err, false));
                if (code == 0) {
                    ++uploaded;
                } else {
                    log.WriteErrorToLog(llShort, kB, FormatCopyError(quint32(code), remoteTmp),
                                        err.isEmpty() ? m_ftp->GetIndyError() : err);
                    m_ftp->SetValidDirectoryListing(false);
                    // A part broken off with the connection goes too, once it is renewed.
                    if ((m_ftp->Connected() || m_ftp->ReConnect(FtpDir, false, false)) && m_ftp->ChangeToDir(FtpDir))
                        m_ftp->DeleteExistingFile(remoteTmp);
                }
            }
        }
        if (DeleteLocal && FileExists(local, false))
            RemoveFile(local, true);
    }
    if (code != 0) {
        // The parts that did arrive go again: the previous archive stays as it was.
        m_ftp->SetValidDirectoryListing(false);
        if (m_ftp->Connected() && m_ftp->ChangeToDir(FtpDir))
            for (int i = 0; i < uploaded; ++i)
                m_ftp->DeleteExistingFile(remoteTmpOf(i));
        return code;
    }
    // The previous archive steps aside (its main file first, so that no main file meets the
    // segments of another archive), the new parts take their names (the main file last), and
    // only then does the previous archive go. A part that cannot take its name brings the
    // previous archive back: a server refusing the renames never loses it.
    m_ftp->SetValidDirectoryListing(false);
    m_ftp->GetFileList();
    const auto asideOf = [&](int i) { return zipAsideOf(ZipName, i); };
    const auto finalOf = [&](int i) { return zipPartOf(ZipName, i); };
    settleArchiveAside(ZipName);
    QList<int> previous; // parts of the previous archive: -1 the main file, then its segments
    if (listed(ZipName))
        previous << -1;
    for (int i = 0; i < 99 && listed(finalOf(i)); ++i)
        previous << i;
    QList<int> movedAside;
    QList<int> placed;
    const auto giveUp = [&] {
        m_ftp->SetValidDirectoryListing(false); // (the renames left the listing as it was)
        for (const int i : std::as_const(placed))
            m_ftp->DeleteExistingFile(remoteOf(i));
        for (int i = 0; i <= last; ++i)
            m_ftp->DeleteExistingFile(remoteTmpOf(i));
        for (const int i : std::as_const(movedAside)) {
            if (!m_ftp->RenameFile(asideOf(i), finalOf(i), false))
                log.WriteErrorToLog(llShort, kB, SafeFormat(rsErrorRenaming(), rsFile(), asideOf(i), finalOf(i)),
                                    m_ftp->GetIndyError());
        }
        m_ftp->SetValidDirectoryListing(false);
        m_ftp->GetFileList();
    };
    for (const int i : std::as_const(previous)) {
        m_ftp->DeleteExistingFile(asideOf(i));
        if (!m_ftp->RenameFile(finalOf(i), asideOf(i), false)) {
            code = int(ceSevError | ceRename);
            log.WriteErrorToLog(llShort, kB, SafeFormat(rsErrorRenaming(), rsFile(), finalOf(i), asideOf(i)),
                                m_ftp->GetIndyError());
            giveUp();
            return code;
        }
        movedAside << i;
    }
    for (int i = 0; i <= last; ++i) {
        if (!m_ftp->RenameFile(remoteTmpOf(i), remoteOf(i), false)) {
            code = int(ceSevError | ceRename);
            log.WriteErrorToLog(llShort, kB, FormatCopyError(quint32(code), remoteTmpOf(i)), m_ftp->GetIndyError());
            giveUp();
            return code;
        }
        placed << i;
    }
    // The previous archive, all its parts (also those of a longer one), goes now.
    m_ftp->SetValidDirectoryListing(false);
    for (const int i : std::as_const(movedAside))
        m_ftp->DeleteExistingFile(asideOf(i));
    // The listing the caller reads next is the folder's as it is now.
    m_ftp->SetValidDirectoryListing(false);
    m_ftp->GetFileList();
    return code;
}
