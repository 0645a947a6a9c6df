#include "engine/VssThread.h"

#include "foundation/DriveUtils.h"

TVssThread::TVssThread(const QString &Drive)
    : FVolumeShadowCopy(std::make_unique<TVolumeShadowCopy>()), FDrive(Drive)
{
}

TVssThread::~TVssThread()
{
    wait();
    FVolumeShadowCopy.reset();
}

void TVssThread::run()
{
    try {
        FVolumeShadowCopy->WriteLineToLog(QStringLiteral("Starting snapshot creation for \"%1\"").arg(FDrive));
        FVolumeShadowCopy->Initialize(0);
        const TVssFunctions &f = VssFunctions();
        const QString volume = f.GetVolumeGuidPath ? f.GetVolumeGuidPath(FDrive) : QString();
        FVolumeShadowCopy->CreateSnapshotSet(volume);
        FShadowDeviceName = FVolumeShadowCopy->GetLastShadowDeviceName();
        FSuccess = true;
    } catch (const Exception &e) {
        FVolumeShadowCopy->WriteLineToLog(QStringLiteral("ERROR : ") + e.Message());
    } catch (const std::exception &e) {
        FVolumeShadowCopy->WriteLineToLog(QStringLiteral("ERROR : ") + QString::fromLocal8Bit(e.what()));
    }
    FTerminated.store(true);
}

std::unique_ptr<TVssThread> CreateVssThread(const QString &Drive, bool AcceptTooLate)
{
    const TVssFunctions &f = VssFunctions();
    const VssHResult hr = f.CoInitializeSecurity ? f.CoInitializeSecurity() : vss::S_OK;
    if (!vss::Failed(hr) || (AcceptTooLate && hr == vss::RPC_E_TOO_LATE))
        return std::make_unique<TVssThread>(Drive);
    throw EOleError(QStringLiteral("ERROR : COM call \"%1\" failed.").arg(QStringLiteral("CoInitializeSecurity"))
                        + QStringLiteral(" (") + VssErrorText(hr) + u')',
                    hr);
}
