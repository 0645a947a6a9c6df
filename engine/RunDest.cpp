#include "RunDest.h"

#include "DestRun.h"
#include "FtpDest.h"
#include "LocalDest.h"
#include "ZipDest.h"

#include "foundation/OrvUtils.h"
#include "foundation/Placeholders.h"

TRunDestination::TRunDestination() = default;
TRunDestination::TRunDestination(TRunDestination &&) noexcept = default;
TRunDestination &TRunDestination::operator=(TRunDestination &&) noexcept = default;
TRunDestination::~TRunDestination()
{
    // the archives go before the folders they are built into
    Zip.reset();
}

TRunDestination MakeRunDestination(TStorageMode Mode, TDestKind Kind, TDestRun &Run, const QString &ZipName)
{
    TRunDestination d;
    d.MethodText = DirModeText(DestModeNumber(Mode), Run.Settings.MaxZipSize);
    // The archives of the run or of each entry lie in the destination folder itself; those of
    // single folders go into the folders of the destination, which keep their security folders.
    const bool entryArchives = Mode.IsZip() && ZipScopeOf(Mode) != TZipScope::Folder;
    TWalkDest *folders;
    if (Kind == TDestKind::Ftp) {
        d.Ftp = std::make_unique<TFtpDest>(Run);
        folders = d.Ftp.get();
    } else {
        // (the entry's old security folders are cleaned up after it, not in a folder that holds
        // the archives of the run or of its entries)
        d.Local = std::make_unique<TLocalDest>(Run, !entryArchives);
        folders = d.Local.get();
    }
    d.Top = folders;
    if (!Mode.IsZip())
        return d;

    d.Zip = std::make_unique<TZipDest>(Run, ZipScopeOf(Mode), *folders, entryArchives ? d.Local.get() : folders,
                                       entryArchives ? nullptr : d.Local.get());
    d.Zip->ZipName = ZipName;
    if (TFtpDest *ftp = d.Ftp.get()) {
        d.Zip->FtpRoot = [ftp] { return ftp->RemoteRoot; };
        d.Zip->UploadZipToFtp = [ftp](const QString &LocalZip, const QString &FtpDir, const QString &Name, int &NumSeg,
                                      qint64 &Size, bool DeleteLocal) {
            return ftp->UploadZipToFtp(LocalZip, FtpDir, Name, NumSeg, Size, DeleteLocal);
        };
        d.Zip->DeleteZipOnFtp = [ftp](const QString &FtpDir, const QString &Name) {
            return ftp->DeleteZipOnFtp(FtpDir, Name);
        };
    }
    d.Top = d.Zip.get();
    return d;
}

QString LocalDestinationFolder(const TTaskSettings &Settings, const QString &Volume)
{
    if (DestKindFromFlag(Settings.BuFtp()) != TDestKind::Local)
        return {};
    return ExpandNamePlaceholders(Settings.Destination, Volume, Settings.BackupCount);
}
