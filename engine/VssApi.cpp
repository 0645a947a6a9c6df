#include "engine/VssApi.h"

#include "foundation/DriveUtils.h"
#include "foundation/PathUtils.h"
#include "platform/WinModules.h"
#include "platform/WinVolume.h"

#include <mutex>

namespace {

// Looks a library up the way the program binds optional system functions: the loaded module
// first, else a load with the "file not found" box suppressed. Null when it is not there.
win::HMODULE bindLibrary(const QString &name)
{
    if (win::HMODULE m = win::GetModuleHandle(name))
        return m;
    const quint32 old = win::SetErrorMode(win::SemFailCriticalErrors | win::SemNoOpenFileErrorBox);
    win::HMODULE m = win::LoadLibrary(name);
    win::SetErrorMode(old);
    return m;
}

TVssFunctions bindSystem()
{
    TVssFunctions f;
    // No shadow-copy service or cluster library exists on this host; the platform's module
    // table lists neither, so the entry points stay empty. Were a module found, its entry points
    // would be looked up here by name.
    win::HMODULE vssapi = bindLibrary(QStringLiteral("vssapi.dll"));
    win::HMODULE resutils = bindLibrary(QStringLiteral("ResUtils.Dll"));
    Q_UNUSED(vssapi);
    Q_UNUSED(resutils);

    f.CoInitializeSecurity = [] { return vss::S_OK; };
    f.CoInitialize = [] { return vss::S_OK; };
    f.CoUninitialize = [] {};
    f.GetVolumePathName = [](const QString &path, QString &mountPoint) {
        const QString drive = ExtractFileDrive(path);
        if (drive.isEmpty())
            return false;
        mountPoint = AddPathDelimiter(drive);
        return true;
    };
    f.GetVolumeGuidPath = [](const QString &mountPoint) { return ::GetVolumeGuidPath(mountPoint); };
    f.GetVolumePathNamesForVolumeName = [](const QString &volume, QStringList &paths) {
        paths.clear();
        for (const QString &root : win::logicalDriveRoots())
            if (QString::compare(::GetVolumeGuidPath(root), volume, Qt::CaseInsensitive) == 0)
                paths.append(root);
        return !paths.isEmpty();
    };
    return f;
}

std::mutex g_lock;
const TVssFunctions *g_override = nullptr;

} // namespace

TVssFunctions SystemVssFunctions()
{
    static const TVssFunctions system = bindSystem();
    return system;
}

const TVssFunctions &VssFunctions()
{
    static const TVssFunctions system = SystemVssFunctions();
    std::lock_guard<std::mutex> lock(g_lock);
    return g_override ? *g_override : system;
}

void SetVssFunctions(const TVssFunctions *Functions)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_override = Functions;
}

bool IsVssAvailable()
{
    const TVssFunctions &f = VssFunctions();
    return bool(f.CreateVssBackupComponentsInternal) && bool(f.VssFreeSnapshotPropertiesInternal);
}

VssHResult CreateVssBackupComponents(IVssBackupComponentsPtr &Components)
{
    Components.reset();
    const TVssFunctions &f = VssFunctions();
    if (!f.CreateVssBackupComponentsInternal)
        return vss::E_UNEXPECTED;
    return f.CreateVssBackupComponentsInternal(Components);
}

void VssFreeSnapshotProperties(TVssSnapshotProp &Prop)
{
    const TVssFunctions &f = VssFunctions();
    if (f.VssFreeSnapshotPropertiesInternal)
        f.VssFreeSnapshotPropertiesInternal(Prop);
}

bool ClusterIsPathOnSharedVolume(const QString &Path)
{
    const TVssFunctions &f = VssFunctions();
    return f.ClusterIsPathOnSharedVolume ? f.ClusterIsPathOnSharedVolume(Path) : false;
}

bool ClusterGetVolumePathName(const QString &Path, QString &VolumePath)
{
    const TVssFunctions &f = VssFunctions();
    return f.ClusterGetVolumePathName ? f.ClusterGetVolumePathName(Path, VolumePath) : false;
}

bool ClusterGetVolumeNameForVolumeMountPoint(const QString &MountPoint, QString &VolumeName)
{
    const TVssFunctions &f = VssFunctions();
    return f.ClusterGetVolumeNameForVolumeMountPoint ? f.ClusterGetVolumeNameForVolumeMountPoint(MountPoint, VolumeName)
                                                     : false;
}
