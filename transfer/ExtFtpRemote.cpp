// Remote names, listings, time stamps and directory trees of the FTP client.
#include "transfer/ExtFtp.h"

#include "foundation/FileUtils.h"
#include "foundation/StringUtils.h"
#include "foundation/TextFilter.h"
#include "transfer/FtpConsts.h"
#include "transfer/FtpUtils.h"
#include "transfer/LocalFile.h"

#include <QCoreApplication>
#include <QThread>
#include <cmath>

namespace {

void processMessages()
{
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        QCoreApplication::processEvents();
}

// At I: a "%" with four hexadecimal digits after it, the code of one encoded character.
bool codeFollows(const QString &Name, qsizetype I)
{
    if (Name.at(I) != QLatin1Char('%') || I + 4 >= Name.size())
        return false;
    for (qsizetype k = I + 1; k <= I + 4; ++k) {
        const char16_t h = Name.at(k).unicode();
        if (!((h >= u'0' && h <= u'9') || (h >= u'a' && h <= u'f') || (h >= u'A' && h <= u'F')))
            return false;
    }
    return true;
}

bool isDotName(const QString &n)
{
    return n == QLatin1String(".") || n == QLatin1String("..");
}

} // namespace

// ---- names ---------------------------------------------------------------------------------

QString TExtFtp::ModifyName(const QString &FName) const
{
    QString out;
    out.reserve(FName.size());
    for (qsizetype i = 0; i < FName.size(); ++i) {
        const QChar c = FName.at(i);
        // A "%" that would read back as the start of a code is encoded itself.
        if (!fRepl.isEmpty() && (fRepl.contains(c) || codeFollows(FName, i)))
            out += QLatin1Char('%') + QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return ChangeCase(out, CMode); // the local destination's rule
}

QString TExtFtp::RetrieveName(const QString &FName) const
{
    if (fRepl.isEmpty())
        return FName;
    QString out;
    out.reserve(FName.size());
    for (qsizetype i = 0; i < FName.size(); ++i) {
        if (codeFollows(FName, i)) {
            out += QChar(char16_t(FName.mid(i + 1, 4).toUInt(nullptr, 16)));
            i += 4;
            continue;
        }
        out += FName.at(i);
    }
    return out;
}

QString TExtFtp::MakeQuotedPath(const QString &s) const
{
    if (fQuotes && s.contains(QLatin1Char(' ')))
        return QuoteFtpText(s);
    return s;
}

// ---- listings ------------------------------------------------------------------------------

bool TExtFtp::readListing()
{
    if (fValidDirectoryListing)
        return true;
    int repeats = 0;
    for (;;) {
        try {
            if (Connected()) {
                fListing = List();
                fValidDirectoryListing = true;
                return true;
            }
            SetIndyError(FtpConsts::rsFtpConnectionLost());
        } catch (const ENetError &e) {
            SetIndyError(e.Message);
            if (!(e.IsConnectionLoss() || e.Kind == TNetErrorKind::Timeout))
                return false;
        } catch (const std::exception &) {
            SetIndyError(FtpConsts::rsFtpUnknownError());
            return false;
        }
        if (++repeats > MaxRepeats)
            return false;
        logReconnect();
        QThread::msleep(200);
        if (!ReConnect(fCurrentDir, false, false))
            return false;
    }
}

bool TExtFtp::GetFileList(TFileList &list)
{
    if (!readListing())
        return false;
    list.Clear();
    for (const TFtpListEntry &e : fListing) {
        if (e.IsDir)
            continue;
        const QString name = RetrieveName(e.Name);
        auto info = std::make_unique<TFtpFileInfo>(name, e.Size, e.Modified, e.ModifiedGMT);
        info->FIsLink = e.IsLink;
        list.AddObject(name, std::move(info));
    }
    return true;
}

bool TExtFtp::GetFileList()
{
    return GetFileList(*FList);
}

bool TExtFtp::GetDirList(TDirectoryList &list)
{
    if (!readListing())
        return false;
    list.Clear();
    for (const TFtpListEntry &e : fListing) {
        if (!e.IsDir || isDotName(e.Name))
            continue;
        const QString name = RetrieveName(e.Name);
        auto info = std::make_unique<TFtpFileInfo>(name, e.Size, e.Modified, e.ModifiedGMT);
        info->FIsLink = e.IsLink;
        list.AddObject(name, std::move(info));
    }
    return true;
}

// The lists hold names in local form; a name is looked up by the local form of its server
// name, so that case changes and encoded characters agree.
static QString listKey(const TExtFtp &ftp, const QString &name)
{
    return ftp.RetrieveName(ftp.ModifyName(name));
}

bool TExtFtp::FtpFileExists(const QString &FName)
{
    fValidDirectoryListing = false;
    if (!GetFileList())
        return false;
    return FList->IndexOf(listKey(*this, FName)) >= 0;
}

bool TExtFtp::FtpDirExists(const QString &DName)
{
    TDirectoryList dirs;
    if (!GetDirList(dirs))
        return false;
    return dirs.IndexOf(listKey(*this, DName)) >= 0;
}

// ---- files ---------------------------------------------------------------------------------

namespace {

// Runs a command; after a lost connection the client reconnects and repeats (a bounded number of
// times). A read time-out ends the loop. doneAfterReconnect may tell that the command took
// effect before the connection broke.
template <typename Op, typename Check>
bool remoteLoop(TExtFtp &ftp, Op op, Check doneAfterReconnect, const std::function<void(const QString &)> &fail,
                const std::function<bool()> &reconnect)
{
    int repeats = 0;
    for (;;) {
        try {
            op();
            return true;
        } catch (const ENetError &e) {
            fail(e.Message);
            if (!e.IsConnectionLoss())
                return false;
        } catch (const std::exception &e) {
            fail(QString::fromLocal8Bit(e.what()));
            return false;
        }
        if (++repeats > TExtFtp::MaxRepeats || ftp.Aborted())
            return false;
        if (!reconnect())
            return false;
        if (doneAfterReconnect())
            return true;
    }
}

} // namespace

bool TExtFtp::DeleteFile(const QString &FName, bool InitListing)
{
    const QString remote = MakeQuotedPath(ModifyName(FName));
    const bool ok = remoteLoop(
        *this, [&] { Delete(remote); }, [] { return false; }, [this](const QString &t) { SetIndyError(t); },
        [this] {
            logReconnect();
            QThread::msleep(200);
            return ReConnect(fCurrentDir, false, false);
        });
    if (InitListing)
        fValidDirectoryListing = false;
    return ok;
}

int TExtFtp::DeleteExistingFile(const QString &FName)
{
    if (!GetFileList() || FList->IndexOf(listKey(*this, FName)) < 0)
        return 0;
    return DeleteFile(FName, true) ? 1 : -1;
}

int TExtFtp::DeleteSubDirFile(const QString &ADir, const QString &FName)
{
    if (!ChangeToDir(ADir))
        return 0;
    int result = 0;
    if (GetFileList()) {
        if (FList->IndexOf(listKey(*this, FName)) < 0)
            result = 2;
        else
            result = DeleteFile(FName, true) ? 1 : 0;
    }
    if (!ChangeOneDirUp())
        result = 0;
    return result;
}

int TExtFtp::DeleteMatchingFiles(const QString &AMask)
{
    TFileMask mask;
    if (!mask.Parse(AMask))
        return 0;
    const QStringList names = FList->Names();
    int n = 0;
    for (const QString &name : names) {
        if (mask.Matches(name)) {
            DeleteFile(name, true);
            ++n;
        }
    }
    return n;
}

bool TExtFtp::RenameFile(const QString &OldName, const QString &NewName, bool InitListing)
{
    const QString from = MakeQuotedPath(ModifyName(OldName));
    const QString to = MakeQuotedPath(ModifyName(NewName));
    const bool ok = remoteLoop(
        *this, [&] { Rename(from, to); },
        [&] {
            // The rename may have been carried out before the connection broke.
            fValidDirectoryListing = false;
            TFileList files;
            TDirectoryList dirs;
            const QString key = listKey(*this, ExtractLastPathPart(QStringLiteral("/"), NewName));
            if (!ExtractFtpFilePath(NewName).isEmpty())
                return false;
            return (GetFileList(files) && files.IndexOf(key) >= 0) || (GetDirList(dirs) && dirs.IndexOf(key) >= 0);
        },
        [this](const QString &t) { SetIndyError(t); },
        [this] {
            logReconnect();
            QThread::msleep(200);
            return ReConnect(fCurrentDir, false, false);
        });
    if (InitListing)
        fValidDirectoryListing = false;
    return ok;
}

bool TExtFtp::ReadCurrentDir(QString &Dir)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            Dir = RetrieveName(RetrieveCurrentDir());
            return true;
        } catch (const ENetError &e) {
            SetIndyError(e.Message);
            QThread::msleep(200);
            if (!e.IsConnectionLoss())
                return false;
        } catch (const std::exception &e) {
            SetIndyError(QString::fromLocal8Bit(e.what()));
            return false;
        }
    }
    return false;
}

QString TExtFtp::GetCurrentDir()
{
    QString d;
    if (ReadCurrentDir(d))
        return d;
    logReconnect();
    QThread::msleep(200);
    if (ReConnect(fCurrentDir, false, true) && ReadCurrentDir(d))
        return d;
    return QString();
}

qint64 TExtFtp::GetSize(const TFileList &list, const QString &FName) const
{
    const int i = list.IndexOf(listKey(*this, FName));
    return i < 0 ? 0 : list.Objects(i)->FSize;
}

qint64 TExtFtp::GetSize(const QString &FName) const
{
    return GetSize(*FList, FName);
}

bool TExtFtp::CheckSize(const QString &FName, qint64 ASize) const
{
    return GetSize(FName) != ASize;
}

// ---- times ---------------------------------------------------------------------------------

TDateTime TExtFtp::GetModTime(const QString &AFileName, bool AsGMT)
{
    const int code = SendCmd(QStringLiteral("MDTM ") + AFileName);
    if (code != 213)
        return 0;
    TDateTime t = 0;
    if (!ParseFtpTime(LastCmdResult().FirstLine().trimmed(), t))
        return 0;
    if (AsGMT)
        return t;
    bool utc = SupportsFeature(QStringLiteral("MFMT"));
    for (const QString &f : Capabilities()) {
        if (f.compare(QLatin1String("MDTM YYYYMMDDHHMMSS[+-TZ];filename"), Qt::CaseInsensitive) == 0
            || f.compare(QLatin1String("MDTM YYYYMMDDHHMMSS[+-TZ] filename"), Qt::CaseInsensitive) == 0)
            utc = true;
    }
    return utc ? UtcToLocal(t) : t;
}

TDateTime TExtFtp::GetTimeStamp(const TFileList &list, const QString &FName, bool AsGMT)
{
    const int i = list.IndexOf(listKey(*this, FName));
    if (i < 0)
        return 0;
    const TFtpFileInfo *info = list.Objects(i);
    const TDateTime t = AsGMT ? info->FModifiedDateGMT : info->FModifiedDate;
    if (!Capabilities().isEmpty() && CanUseMLS() && t >= 1.0)
        return t;
    return GetModTime(MakeQuotedPath(ModifyName(FName)), AsGMT);
}

TDateTime TExtFtp::GetTimeStamp(const QString &FName, bool AsGMT)
{
    return GetTimeStamp(*FList, FName, AsGMT);
}

int TExtFtp::CheckTimeStamp(const QString &FName, TDateTime tm, int Delta, TDateTime &fdt, bool AsGMT)
{
    fdt = GetTimeStamp(FName, AsGMT);
    if (fdt <= 1.0)
        return 0;
    return 2 + CompareTimeDiff(DateTimeDiffMs(fdt, tm), Delta);
}

int TExtFtp::CheckTimeStamp(const QString &FName, TDateTime tm, int Delta, bool AsGMT)
{
    TDateTime fdt;
    return CheckTimeStamp(FName, tm, Delta, fdt, AsGMT);
}

FILETIME TExtFtp::GetLocalFileTime(const TFileList &list, const QString &FName)
{
    return DateTimeToFileTime(GetTimeStamp(list, FName, false));
}

FILETIME TExtFtp::GetLocalFileTime(const QString &FName)
{
    return GetLocalFileTime(*FList, FName);
}

bool TExtFtp::SetTimeStamp(const QString &FName, TDateTime ATime, bool UseGMT)
{
    const QString remote = MakeQuotedPath(ModifyName(FName));
    try {
        if (Capabilities().isEmpty() || !CanUseMLS() || !UseGMT)
            SetModTime(remote, ATime + fTimeOffset / 1440.0);
        else
            SetModTimeGMT(remote, ATime);
        return true;
    } catch (const ENetError &e) {
        SetIndyError(e.Message);
        return false;
    }
}

bool TExtFtp::SetTimeStampFromFile(const QString &ASourceFile, const QString &FName, bool CheckTime)
{
    FILETIME written;
    TDateTime utc;
    if (!GetFileWriteTime(WindowsFileName(ASourceFile), written) || !TryFileTimeToDateTime(written, utc))
        return false;
    TDateTime t = UtcToLocal(utc);
    if (CheckTime && t > Now() + 1.0)
        t = Now();
    return SetTimeStamp(FName, t, false);
}

// ---- directories ---------------------------------------------------------------------------

void TExtFtp::FtpChangeDir(const QString &DName)
{
    QString s;
    if (!fDir.isEmpty() && DName.startsWith(fDir, Qt::CaseInsensitive))
        s = fDir + ModifyName(DName.mid(fDir.size()));
    else
        s = ModifyName(DName);
    fValidDirectoryListing = false;
    ChangeDir(MakeQuotedPath(s));
}

void TExtFtp::refreshCurrentDir()
{
    QString d;
    if (ReadCurrentDir(d))
        fCurrentDir = d;
}

bool TExtFtp::ChangeOneDirUp()
{
    fValidDirectoryListing = false;
    try {
        ChangeDirUp();
        FChangeDirResponse = LastCmdResult().Summary();
    } catch (const ENetError &e) {
        FChangeDirResponse = LastCmdResult().Summary();
        SetIndyError(e.Message);
        return false;
    }
    refreshCurrentDir();
    return true;
}

bool TExtFtp::ChangeToDir(const QString &DName)
{
    if (DName.isEmpty())
        return true;
    try {
        FtpChangeDir(DName);
    } catch (const ENetError &e) {
        SetIndyError(e.Message);
        if (!e.IsConnectionLoss()) {
            FChangeDirResponse = LastCmdResult().Summary();
            return false;
        }
        logReconnect();
        QThread::msleep(200);
        if (!DoConnect(1, false))
            return false;
        try {
            if (!IsAbsoluteFtpPath(DName) && !fCurrentDir.isEmpty())
                FtpChangeDir(fCurrentDir);
            FtpChangeDir(DName);
        } catch (const ENetError &e2) {
            SetIndyError(e2.Message);
            FChangeDirResponse = LastCmdResult().Summary();
            return false;
        }
    }
    const QString first = LastCmdResult().FirstLine();
    FChangeDirResponse = LastCmdResult().Summary();
    QString dir = first.contains(QLatin1Char('"')) || first.contains(QLatin1Char('/')) ? ExtractQuotedPath(first) : QString();
    if (dir.isEmpty()) {
        if (IsAbsoluteFtpPath(DName))
            dir = DName;
        else {
            try {
                dir = RetrieveCurrentDir();
            } catch (const ENetError &e) {
                SetIndyError(e.Message);
            }
        }
    }
    fCurrentDir = RetrieveName(dir);
    FChangeDirResponse = LastCmdResult().Summary();
    return true;
}

int TExtFtp::ChangeToNewDir(const QString &DName)
{
    if (ChangeToDir(DName))
        return 0;
    fIdError.clear();
    QString target = DName;
    try {
        const int code = SendCmd(QStringLiteral("MKD ") + MakeQuotedPath(ModifyName(DName)));
        FChangeDirResponse = LastCmdResult().Summary();
        if (code != 257 && code != 250 && code != 200) {
            fIdError.clear();
            SetIndyError(LastCmdResult().Summary());
        } else {
            const QString first = LastCmdResult().FirstLine();
            const QString named = ExtractLastQuoted(first);
            if (first.contains(QLatin1Char('"')) && !named.contains(QChar(0xFFFD))
                && named.startsWith(fCurrentDir, Qt::CaseInsensitive) && !named.isEmpty())
                target = RetrieveName(named);
        }
    } catch (const ENetError &e) {
        SetIndyError(e.Message);
        return -1;
    }
    return ChangeToDir(target) ? 1 : -1;
}

bool TExtFtp::ForceDir(const QString &DName)
{
    DCount = 0;
    if (DName.isEmpty())
        return true;
    const bool absolute = IsAbsoluteFtpPath(DName);
    if (ChangeToDir(DName)) {
        DCount = absolute ? 0 : int(ModifyName(DName).count(QLatin1Char('/'))) + 1;
        return true;
    }
    fIdError.clear();
    QString rest = DName;
    bool ok = true;
    if (fDir.size() > 1 && rest.startsWith(fDir, Qt::CaseInsensitive)) {
        ok = ChangeToDir(fDir);
        rest = rest.mid(fDir.size());
        if (rest.startsWith(QLatin1Char('/')))
            rest = rest.mid(1);
    } else if (absolute) {
        QStringList parts = rest.mid(1).split(QLatin1Char('/'));
        const QString first = QLatin1Char('/') + parts.takeFirst();
        ok = ChangeToNewDir(first) >= 0;
        rest = parts.join(QLatin1Char('/'));
    }
    if (ok) {
        for (const QString &part : rest.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            if (ChangeToNewDir(part) < 0) {
                ok = false;
                break;
            }
            ++DCount;
        }
    }
    if (absolute)
        DCount = 0;
    refreshCurrentDir();
    return ok;
}

bool TExtFtp::ForceDirUp()
{
    bool ok = true;
    for (int i = 0; i < DCount && ok; ++i)
        ok = ChangeOneDirUp();
    DCount = 0;
    refreshCurrentDir();
    return ok;
}

bool TExtFtp::SetRemoteDir(const QString &Dir)
{
    const bool ok = ForceDir(Dir);
    fValidDirectoryListing = false;
    return ok;
}

bool TExtFtp::DeleteDir(const QString &DName)
{
    try {
        RemoveDir(MakeQuotedPath(ModifyName(DName)));
        fValidDirectoryListing = false;
        return true;
    } catch (const ENetError &e) {
        SetIndyError(e.Message);
        return false;
    }
}

bool TExtFtp::DeleteTree(const QString &DName, bool DelRoot, int &FCount)
{
    const QString old = fCurrentDir;
    if (!DName.isEmpty() && !ChangeToDir(DName)) {
        ChangeToDir(old);
        return false;
    }
    fValidDirectoryListing = false;
    bool ok = readListing();
    QStringList subdirs;
    if (ok) {
        const QList<TFtpListEntry> entries = fListing;
        for (const TFtpListEntry &e : entries) {
            if (e.IsDir) {
                if (!isDotName(e.Name))
                    subdirs.append(RetrieveName(e.Name));
                continue;
            }
            try {
                Delete(MakeQuotedPath(e.Name));
                ++FCount;
            } catch (const ENetError &err) {
                SetIndyError(err.Message);
            }
            processMessages();
        }
        fValidDirectoryListing = false;
    }
    for (const QString &sub : subdirs) {
        if (!ok)
            break;
        ok = DeleteTree(sub, true, FCount);
    }
    if (!DName.isEmpty()) {
        ChangeOneDirUp();
        if (ok && DelRoot)
            ok = DeleteDir(DName);
    }
    return ok;
}

bool TExtFtp::DeleteEmptyDirs(const QString &DName, bool DelRoot, int &DCountOut, const std::function<bool()> &WasCanceled)
{
    fValidDirectoryListing = false;
    if (!DName.isEmpty() && !ChangeToDir(DName))
        return false;
    bool ok = readListing();
    QStringList subdirs;
    if (ok)
        for (const TFtpListEntry &e : fListing)
            if (e.IsDir && !isDotName(e.Name))
                subdirs.append(RetrieveName(e.Name));
    for (const QString &sub : subdirs) {
        if (!ok)
            break;
        ok = DeleteEmptyDirs(sub, true, DCountOut, WasCanceled);
    }
    if (WasCanceled && WasCanceled())
        ok = false;
    if (!DName.isEmpty()) {
        int n = 0;
        if (ok) {
            fValidDirectoryListing = false;
            if (readListing()) {
                for (const TFtpListEntry &e : fListing)
                    if (!isDotName(e.Name))
                        ++n;
            } else {
                ok = false;
            }
        }
        if (!ChangeOneDirUp())
            ok = false;
        if (ok && n == 0 && DelRoot && DeleteDir(DName))
            ++DCountOut;
    }
    fValidDirectoryListing = false;
    GetFileList();
    return ok;
}

int TExtFtp::DirFiles(const QString &DName)
{
    if (!DName.isEmpty() && !ChangeToDir(DName))
        return 0;
    int n = 0;
    fValidDirectoryListing = false;
    QStringList subdirs;
    if (readListing()) {
        for (const TFtpListEntry &e : fListing) {
            if (!e.IsDir)
                ++n;
            else if (!isDotName(e.Name))
                subdirs.append(RetrieveName(e.Name));
        }
    }
    for (const QString &sub : subdirs)
        n += DirFiles(sub);
    if (!DName.isEmpty())
        ChangeOneDirUp();
    return n;
}
