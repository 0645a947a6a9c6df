// What the shadow-copy requester expects of the Volume Shadow Copy Service: the backup
// components interface with its asynchronous calls, the writer metadata with components and file
// descriptions, the snapshot properties, and the optional system libraries that provide them.
//
// Every call returns an HRESULT (0 S_OK, 1 S_FALSE, negative a failure) so that a failure of any
// one call can be reported by name. This host has no shadow-copy service: the system binding
// finds neither "vssapi.dll" nor "ResUtils.Dll", IsVssAvailable is false and creating the
// interface fails with E_UNEXPECTED. Tests install a provider of their own (SetVssFunctions).
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

using VssHResult = qint32;

namespace vss {

constexpr VssHResult S_OK = 0;
constexpr VssHResult S_FALSE = 1;
constexpr VssHResult E_UNEXPECTED = VssHResult(0x8000FFFF);
constexpr VssHResult E_OUTOFMEMORY = VssHResult(0x8007000E);
constexpr VssHResult E_NOTIMPL = VssHResult(0x80004001);
constexpr VssHResult RPC_E_TOO_LATE = VssHResult(0x80010119);
constexpr VssHResult RPC_E_NO_GOOD_SECURITY_PACKAGES = VssHResult(0x8001011A);
constexpr VssHResult VSS_E_BAD_STATE = VssHResult(0x80042301);
constexpr VssHResult VSS_E_OBJECT_NOT_FOUND = VssHResult(0x80042308);
constexpr VssHResult VSS_S_ASYNC_PENDING = VssHResult(0x00042309);
constexpr VssHResult VSS_S_ASYNC_FINISHED = VssHResult(0x0004230A);
constexpr VssHResult VSS_S_ASYNC_CANCELLED = VssHResult(0x0004230B);
constexpr VssHResult VSS_E_WRITERERROR_TIMEOUT = VssHResult(0x800423F2);

inline bool Failed(VssHResult hr) { return hr < 0; }

// Backup type of SetBackupState.
enum : int { VSS_BT_FULL = 1, VSS_BT_COPY = 5 };
// Component types.
enum TVssComponentType : int { VSS_CT_UNDEFINED = 0, VSS_CT_DATABASE = 1, VSS_CT_FILEGROUP = 2 };
// Descriptor types.
enum TVssDescriptorType : int {
    VSS_FDT_UNDEFINED = 0,
    VSS_FDT_EXCLUDE_FILES = 1,
    VSS_FDT_FILELIST = 2,
    VSS_FDT_DATABASE = 3,
    VSS_FDT_DATABASE_LOG = 4,
};
// Restore methods and writer restore conditions.
enum TVssRestoreMethod : int {
    VSS_RME_UNDEFINED = 0,
    VSS_RME_RESTORE_IF_NOT_THERE = 1,
    VSS_RME_RESTORE_IF_CAN_REPLACE = 2,
    VSS_RME_STOP_RESTORE_START = 3,
    VSS_RME_RESTORE_TO_ALTERNATE_LOCATION = 4,
    VSS_RME_RESTORE_AT_REBOOT = 5,
    VSS_RME_RESTORE_AT_REBOOT_IF_CANNOT_REPLACE = 6,
    VSS_RME_CUSTOM = 7,
    VSS_RME_RESTORE_STOP_START = 8,
};
enum TVssWriterRestore : int { VSS_WRE_UNDEFINED = 0, VSS_WRE_NEVER = 1, VSS_WRE_IF_REPLACE_FAILS = 2, VSS_WRE_ALWAYS = 3 };
// Writer states: 1 stable ... 5 waiting for backup complete, 6 to 14 failed states.
enum TVssWriterState : int {
    VSS_WS_UNKNOWN = 0,
    VSS_WS_STABLE = 1,
    VSS_WS_FAILED_AT_IDENTIFY = 6,
    VSS_WS_FAILED_AT_PREPARE_BACKUP = 7,
    VSS_WS_FAILED_AT_POST_RESTORE = 14,
};
// What DeleteSnapshots deletes.
enum TVssObjectType : int { VSS_OBJECT_SNAPSHOT_SET = 2, VSS_OBJECT_SNAPSHOT = 3 };
// Snapshot attributes.
enum : quint32 {
    VSS_VOLSNAP_ATTR_PERSISTENT = 0x01,
    VSS_VOLSNAP_ATTR_CLIENT_ACCESSIBLE = 0x04,
    VSS_VOLSNAP_ATTR_NO_AUTO_RELEASE = 0x08,
    VSS_VOLSNAP_ATTR_NO_WRITERS = 0x10,
    VSS_VOLSNAP_ATTR_TRANSPORTABLE = 0x20,
    VSS_VOLSNAP_ATTR_HARDWARE_ASSISTED = 0x10000,
    VSS_VOLSNAP_ATTR_DIFFERENTIAL = 0x20000,
    VSS_VOLSNAP_ATTR_PLEX = 0x40000,
    VSS_VOLSNAP_ATTR_IMPORTED = 0x80000,
    VSS_VOLSNAP_ATTR_EXPOSED_LOCALLY = 0x100000,
    VSS_VOLSNAP_ATTR_EXPOSED_REMOTELY = 0x200000,
};

} // namespace vss

// An asynchronous call of the service.
class IVssAsync
{
public:
    virtual ~IVssAsync() = default;
    virtual VssHResult Wait() = 0;
    virtual VssHResult QueryStatus(VssHResult &Status) = 0;
};
using IVssAsyncPtr = std::shared_ptr<IVssAsync>;

// One file pattern of a component or exclusion.
class IVssWMFiledesc
{
public:
    virtual ~IVssWMFiledesc() = default;
    virtual VssHResult GetPath(QString &Path) = 0;
    virtual VssHResult GetFilespec(QString &Filespec) = 0;
    virtual VssHResult GetRecursive(bool &Recursive) = 0;
    virtual VssHResult GetAlternateLocation(QString &Path) = 0;
};
using IVssWMFiledescPtr = std::shared_ptr<IVssWMFiledesc>;

struct TVssComponentInfo
{
    vss::TVssComponentType Type = vss::VSS_CT_UNDEFINED;
    QString LogicalPath;
    QString ComponentName;
    QString Caption;
    bool Selectable = false;
    bool NotifyOnBackupComplete = false;
    int FileCount = 0;
    int DatabaseCount = 0;
    int LogFileCount = 0;
};

class IVssWMComponent
{
public:
    virtual ~IVssWMComponent() = default;
    virtual VssHResult GetComponentInfo(TVssComponentInfo &Info) = 0;
    virtual VssHResult GetFile(int Index, IVssWMFiledescPtr &Desc) = 0;
    virtual VssHResult GetDatabaseFile(int Index, IVssWMFiledescPtr &Desc) = 0;
    virtual VssHResult GetDatabaseLogFile(int Index, IVssWMFiledescPtr &Desc) = 0;
};
using IVssWMComponentPtr = std::shared_ptr<IVssWMComponent>;

class IVssExamineWriterMetadata
{
public:
    virtual ~IVssExamineWriterMetadata() = default;
    virtual VssHResult GetIdentity(QString &InstanceId, QString &WriterId, QString &WriterName) = 0;
    virtual VssHResult GetRestoreMethod(vss::TVssRestoreMethod &Method, vss::TVssWriterRestore &Conditions,
                                        bool &RebootRequired) = 0;
    virtual VssHResult GetFileCounts(int &IncludeFiles, int &ExcludeFiles, int &Components) = 0;
    virtual VssHResult GetExcludeFile(int Index, IVssWMFiledescPtr &Desc) = 0;
    virtual VssHResult GetComponent(int Index, IVssWMComponentPtr &Component) = 0;
};
using IVssExamineWriterMetadataPtr = std::shared_ptr<IVssExamineWriterMetadata>;

// One component of a saved backup components document (what a restore gets back).
class IVssComponent
{
public:
    virtual ~IVssComponent() = default;
    virtual VssHResult GetLogicalPath(QString &Path) = 0;
    virtual VssHResult GetComponentType(vss::TVssComponentType &Type) = 0;
    virtual VssHResult GetComponentName(QString &Name) = 0;
};
using IVssComponentPtr = std::shared_ptr<IVssComponent>;

// The components of one writer in a saved backup components document.
class IVssWriterComponentsExt
{
public:
    virtual ~IVssWriterComponentsExt() = default;
    virtual VssHResult GetWriterInfo(QString &InstanceId, QString &WriterId) = 0;
    virtual VssHResult GetComponentCount(int &Count) = 0;
    virtual VssHResult GetComponent(int Index, IVssComponentPtr &Component) = 0;
};
using IVssWriterComponentsExtPtr = std::shared_ptr<IVssWriterComponentsExt>;

// Properties of one shadow copy. Ids are GUID texts with braces.
struct TVssSnapshotProp
{
    QString SnapshotId;
    QString SnapshotSetId;
    int SnapshotsCount = 0;
    QString SnapshotDeviceObject;
    QString OriginalVolumeName;
    QString OriginatingMachine;
    QString ServiceMachine;
    QString ExposedName;
    QString ExposedPath;
    QString ProviderId;
    quint32 SnapshotAttributes = 0;
    double CreationTimestamp = 0; // local TDateTime
};

struct TVssWriterStatus
{
    QString InstanceId;
    QString WriterId;
    QString WriterName;
    int State = 0;
    VssHResult Failure = 0;
};

// The backup components interface of the service.
class IVssBackupComponents
{
public:
    virtual ~IVssBackupComponents() = default;
    virtual VssHResult InitializeForBackup(const QString &Xml) = 0;
    virtual VssHResult SetContext(quint32 Context) = 0;
    virtual VssHResult SetBackupState(bool SelectComponents, bool BootableSystemState, int BackupType,
                                      bool PartialFileSupport) = 0;
    virtual VssHResult GatherWriterMetadata(IVssAsyncPtr &Async) = 0;
    virtual VssHResult GetWriterMetadataCount(int &Count) = 0;
    virtual VssHResult GetWriterMetadata(int Index, QString &InstanceId, IVssExamineWriterMetadataPtr &Metadata) = 0;
    virtual VssHResult StartSnapshotSet(QString &SnapshotSetId) = 0;
    virtual VssHResult AddToSnapshotSet(const QString &Volume, const QString &ProviderId, QString &SnapshotId) = 0;
    virtual VssHResult AddComponent(const QString &InstanceId, const QString &WriterId, vss::TVssComponentType Type,
                                    const QString &LogicalPath, const QString &ComponentName) = 0;
    virtual VssHResult PrepareForBackup(IVssAsyncPtr &Async) = 0;
    virtual VssHResult DoSnapshotSet(IVssAsyncPtr &Async) = 0;
    virtual VssHResult GatherWriterStatus(IVssAsyncPtr &Async) = 0;
    virtual VssHResult GetWriterStatusCount(int &Count) = 0;
    virtual VssHResult GetWriterStatus(int Index, TVssWriterStatus &Status) = 0;
    virtual VssHResult FreeWriterStatus() = 0;
    // Every shadow copy of the system.
    virtual VssHResult Query(QList<TVssSnapshotProp> &Snapshots) = 0;
    virtual VssHResult GetSnapshotProperties(const QString &SnapshotId, TVssSnapshotProp &Prop) = 0;
    // Deletes one shadow copy or every copy of a set; Deleted gets the number of copies deleted,
    // NonDeleted the id of the copy that could not be deleted.
    virtual VssHResult DeleteSnapshots(const QString &SourceObjectId, vss::TVssObjectType Type, bool ForceDelete,
                                       int &Deleted, QString &NonDeleted) = 0;
    virtual VssHResult SaveAsXML(QString &Xml) = 0;
    virtual VssHResult GetWriterComponentsCount(int &Count) = 0;
    virtual VssHResult SetBackupSucceeded(const QString &InstanceId, const QString &WriterId,
                                          vss::TVssComponentType Type, const QString &LogicalPath,
                                          const QString &ComponentName, bool Succeeded) = 0;
    virtual VssHResult BackupComplete(IVssAsyncPtr &Async) = 0;
};
using IVssBackupComponentsPtr = std::shared_ptr<IVssBackupComponents>;

// The bound entry points of the system libraries and the COM and volume calls around them. An
// entry point that was not bound is empty.
struct TVssFunctions
{
    // "vssapi.dll"
    std::function<VssHResult(IVssBackupComponentsPtr &)> CreateVssBackupComponentsInternal;
    std::function<void(TVssSnapshotProp &)> VssFreeSnapshotPropertiesInternal;
    // "ResUtils.Dll"
    std::function<bool(const QString &)> ClusterIsPathOnSharedVolume;
    std::function<bool(const QString &, QString &)> ClusterGetVolumePathName;
    std::function<bool(const QString &, QString &)> ClusterGetVolumeNameForVolumeMountPoint;
    // COM of the process and the thread.
    std::function<VssHResult()> CoInitializeSecurity;
    std::function<VssHResult()> CoInitialize;
    std::function<void()> CoUninitialize;
    // Volumes: the mount point of a path, the volume GUID name of a mount point, the mount
    // paths of a volume GUID name.
    std::function<bool(const QString &, QString &)> GetVolumePathName;
    std::function<QString(const QString &)> GetVolumeGuidPath;
    std::function<bool(const QString &, QStringList &)> GetVolumePathNamesForVolumeName;
};

// The functions as the system binding found them at start-up: the libraries are looked for once;
// a library that cannot be loaded leaves its entry points empty, and nothing is reported.
TVssFunctions SystemVssFunctions();
// The functions in force (the system binding unless a test set others).
const TVssFunctions &VssFunctions();
// Installs other functions (a test's provider); an empty argument goes back to the system's.
void SetVssFunctions(const TVssFunctions *Functions);

// True when both "vssapi.dll" entry points are bound.
bool IsVssAvailable();
// The wrappers the requester calls: E_UNEXPECTED (and a cleared interface) when not bound;
// nothing / false when their entry point is missing.
VssHResult CreateVssBackupComponents(IVssBackupComponentsPtr &Components);
void VssFreeSnapshotProperties(TVssSnapshotProp &Prop);
bool ClusterIsPathOnSharedVolume(const QString &Path);
bool ClusterGetVolumePathName(const QString &Path, QString &VolumePath);
bool ClusterGetVolumeNameForVolumeMountPoint(const QString &MountPoint, QString &VolumeName);
