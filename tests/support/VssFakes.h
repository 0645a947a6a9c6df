// An in-process shadow-copy provider for the tests: the service records the calls it gets,
// fails the one named in failCall, and reports writer states; writers with components, their
// file descriptors and asynchronous results that are done at once.
#pragma once

#include "engine/VssApi.h"

#include <QHash>
#include <QStringList>

#include <memory>
#include <vector>

namespace vssfake {

using namespace vss;

const QString VolC = QStringLiteral("\\\\?\\Volume{0000000c-0000-0000-0000-000000000000}\\");
const QString VolD = QStringLiteral("\\\\?\\Volume{0000000d-0000-0000-0000-000000000000}\\");
const QString Device = QStringLiteral("\\\\?\\GLOBALROOT\\Device\\HarddiskVolumeShadowCopy7");

// An operation that is finished from the start: Wait returns at once, and the outcome given to the
// constructor comes out of QueryStatus alone. Code that checks only the result of Wait does not
// notice a failure.
class FakeAsync : public IVssAsync
{
public:
    explicit FakeAsync(VssHResult s = S_OK) : status(s) {}
    VssHResult Wait() override { return S_OK; }
    VssHResult QueryStatus(VssHResult &s) override
    {
        s = status;
        return S_OK;
    }
    VssHResult status;
};

// Describes a whole tree: whatever the path, the file specification is "*", the search is
// recursive and there is no alternate location.
class FakeDesc : public IVssWMFiledesc
{
public:
    explicit FakeDesc(const QString &p) : path(p) {}
    VssHResult GetPath(QString &p) override
    {
        p = path;
        return S_OK;
    }
    VssHResult GetFilespec(QString &s) override
    {
        s = QStringLiteral("*");
        return S_OK;
    }
    VssHResult GetRecursive(bool &r) override
    {
        r = true;
        return S_OK;
    }
    VssHResult GetAlternateLocation(QString &p) override
    {
        p.clear();
        return S_OK;
    }
    QString path;
};

class FakeComponent : public IVssWMComponent
{
public:
    FakeComponent(const QString &logical, const QString &name, bool selectable, QStringList paths)
    {
        info.LogicalPath = logical;
        info.ComponentName = name;
        info.Selectable = selectable;
        info.Type = VSS_CT_FILEGROUP;
        for (const QString &p : paths)
            files.push_back(std::make_shared<FakeDesc>(p));
        // Taken after the loop, so the reported count matches the descriptors that GetFile can
        // hand out.
        info.FileCount = int(files.size());
    }
    VssHResult GetComponentInfo(TVssComponentInfo &i) override
    {
        i = info;
        return S_OK;
    }
    // The index is not checked, so n must lie between 0 and FileCount - 1.
    VssHResult GetFile(int n, IVssWMFiledescPtr &d) override
    {
        d = files[size_t(n)];
        return S_OK;
    }
    // Components here hold plain file descriptors only, so a request for a database file or its
    // log is answered with an error.
    VssHResult GetDatabaseFile(int, IVssWMFiledescPtr &) override { return E_UNEXPECTED; }
    VssHResult GetDatabaseLogFile(int, IVssWMFiledescPtr &) override { return E_UNEXPECTED; }
    TVssComponentInfo info;
    std::vector<IVssWMFiledescPtr> files;
};

// A writer as seen in its metadata. Tests fill it through add; FakeService shares the same object
// for metadata and status queries, so the name and instance agree in both.
class FakeWriter : public IVssExamineWriterMetadata
{
public:
    FakeWriter(const QString &n, const QString &inst) : name(n), instance(inst) {}
    VssHResult GetIdentity(QString &i, QString &w, QString &n) override
    {
        i = instance;
        // Derived from the name: "System" gives "{writer-System}".
        w = QStringLiteral("{writer-") + name + u'}';
        n = name;
        return S_OK;
    }
    VssHResult GetRestoreMethod(TVssRestoreMethod &m, TVssWriterRestore &c, bool &r) override
    {
        m = VSS_RME_RESTORE_IF_NOT_THERE;
        c = VSS_WRE_ALWAYS;
        r = false;
        return S_OK;
    }
    // Included and excluded files are reported as none, so a caller that keeps to these counts
    // never reaches GetExcludeFile.
    VssHResult GetFileCounts(int &inc, int &exc, int &comps) override
    {
        inc = 0;
        exc = 0;
        comps = int(components.size());
        return S_OK;
    }
    VssHResult GetExcludeFile(int, IVssWMFiledescPtr &) override { return E_UNEXPECTED; }
    VssHResult GetComponent(int n, IVssWMComponentPtr &c) override
    {
        c = components[size_t(n)];
        return S_OK;
    }
    void add(const QString &logical, const QString &comp, bool selectable, const QStringList &paths)
    {
        components.push_back(std::make_shared<FakeComponent>(logical, comp, selectable, paths));
    }
    QString name;
    QString instance;
    std::vector<IVssWMComponentPtr> components;
};

// A writer's part of a saved backup components document.
class FakeDocComponent : public IVssComponent
{
public:
    FakeDocComponent(const QString &l, const QString &n) : logical(l), name(n) {}
    VssHResult GetLogicalPath(QString &p) override
    {
        p = logical;
        return S_OK;
    }
    VssHResult GetComponentType(TVssComponentType &t) override
    {
        // Fixed to the database type, unlike FakeComponent, which reports a file group.
        t = VSS_CT_DATABASE;
        return S_OK;
    }
    VssHResult GetComponentName(QString &n) override
    {
        n = name;
        return S_OK;
    }
    QString logical, name;
};

// The components one writer has in a saved document. Setting failAt to an index makes GetComponent
// fail there, while the count still includes that entry.
class FakeWriterComponents : public IVssWriterComponentsExt
{
public:
    explicit FakeWriterComponents(const QString &w) : writer(w) {}
    VssHResult GetWriterInfo(QString &i, QString &w) override
    {
        i = QStringLiteral("{i-doc}");
        w = writer;
        return S_OK;
    }
    VssHResult GetComponentCount(int &n) override
    {
        n = int(components.size());
        return S_OK;
    }
    VssHResult GetComponent(int n, IVssComponentPtr &c) override
    {
        // The component is handed out even at the failing index, so the caller has to go by the
        // result and not by the pointer. The default of -1 matches no valid index.
        c = components[size_t(n)];
        return n == failAt ? E_UNEXPECTED : S_OK;
    }
    QString writer;
    std::vector<IVssComponentPtr> components;
    int failAt = -1;
};

// The service: records the calls, fails the one named in failCall, and reports the writer
// states of failedStates after PrepareForBackup.
class FakeService : public IVssBackupComponents
{
public:
    // Records the call before deciding its result, so a failing call appears in the list too. The
    // comparison uses the full recorded text, arguments included: to fail AddToSnapshotSet,
    // failCall must also contain the space and the volume name. failCode has to be set as well,
    // since its default is S_OK.
    VssHResult call(const QString &name)
    {
        calls << name;
        return name == failCall ? failCode : S_OK;
    }
    VssHResult InitializeForBackup(const QString &) override { return call(QStringLiteral("InitializeForBackup")); }
    VssHResult SetContext(quint32) override { return call(QStringLiteral("SetContext")); }
    VssHResult SetBackupState(bool select, bool, int type, bool) override
    {
        // Kept in fields because the recorded text carries no arguments for this call.
        backupType = type;
        selectComponents = select;
        return call(QStringLiteral("SetBackupState"));
    }
    VssHResult GatherWriterMetadata(IVssAsyncPtr &a) override
    {
        a = std::make_shared<FakeAsync>();
        return call(QStringLiteral("GatherWriterMetadata"));
    }
    // The count and the per-writer getters are not recorded, so the call list does not depend on
    // how many writers a test sets up.
    VssHResult GetWriterMetadataCount(int &n) override
    {
        n = int(writers.size());
        return S_OK;
    }
    VssHResult GetWriterMetadata(int i, QString &inst, IVssExamineWriterMetadataPtr &m) override
    {
        inst = writers[size_t(i)]->instance;
        m = writers[size_t(i)];
        return S_OK;
    }
    VssHResult StartSnapshotSet(QString &id) override
    {
        // The same set id that prop reports, so the caller can match the finished copy to the set
        // it started.
        id = QStringLiteral("{5e7-0000}");
        return call(QStringLiteral("StartSnapshotSet"));
    }
    VssHResult AddToSnapshotSet(const QString &v, const QString &, QString &id) override
    {
        id = QStringLiteral("{snap-1}");
        return call(QStringLiteral("AddToSnapshotSet ") + v);
    }
    VssHResult AddComponent(const QString &inst, const QString &, TVssComponentType, const QString &logical,
                            const QString &name) override
    {
        // With instance "{i-sys}", an empty logical path and the name "Sys" the entry reads
        // "AddComponent {i-sys} \Sys"; the backslash stays even without a logical path.
        return call(QStringLiteral("AddComponent %1 %2\\%3").arg(inst, logical, name));
    }
    VssHResult PrepareForBackup(IVssAsyncPtr &a) override
    {
        a = std::make_shared<FakeAsync>();
        // Set whether or not the call is made to fail; from here on GetWriterStatus takes
        // failedStates into account.
        prepared = true;
        return call(QStringLiteral("PrepareForBackup"));
    }
    VssHResult DoSnapshotSet(IVssAsyncPtr &a) override
    {
        // Gives a second way to fail: failCall rejects the request itself, while asyncStatus lets
        // the request succeed and reports the error through QueryStatus.
        a = std::make_shared<FakeAsync>(asyncStatus);
        return call(QStringLiteral("DoSnapshotSet"));
    }
    VssHResult GatherWriterStatus(IVssAsyncPtr &a) override
    {
        a = std::make_shared<FakeAsync>();
        return call(QStringLiteral("GatherWriterStatus"));
    }
    VssHResult GetWriterStatusCount(int &n) override
    {
        n = int(writers.size());
        return S_OK;
    }
    VssHResult GetWriterStatus(int i, TVssWriterStatus &s) override
    {
        const auto &w = writers[size_t(i)];
        s.InstanceId = w->instance;
        s.WriterId = QStringLiteral("writer-") + w->name;
        s.WriterName = w->name;
        // Looked up by writer name, and a writer without an entry is stable. Before
        // PrepareForBackup every writer is stable, so a test can tell failures that come from
        // preparing apart from earlier ones.
        s.State = prepared ? failedStates.value(w->name, VSS_WS_STABLE) : VSS_WS_STABLE;
        s.Failure = s.State == VSS_WS_STABLE ? 0 : VSS_E_WRITERERROR_TIMEOUT;
        return S_OK;
    }
    VssHResult FreeWriterStatus() override { return S_OK; }
    VssHResult Query(QList<TVssSnapshotProp> &all) override
    {
        // The list is filled even when the call is set to fail. The service's own copy comes last,
        // and it is listed whether or not DoSnapshotSet has run; withOwnCopy turns it off.
        all = others;
        if (withOwnCopy)
            all.append(prop());
        return call(QStringLiteral("Query"));
    }
    // Works on the list in others only. Deleting the set "{older-set}" removes the default entry
    // and gives a count of 1; an id that matches nothing still succeeds with a count of 0. When
    // the call is set to fail, nothing is removed and the id comes back in nonDeleted.
    VssHResult DeleteSnapshots(const QString &id, TVssObjectType type, bool force, int &deleted,
                               QString &nonDeleted) override
    {
        deleted = 0;
        const VssHResult hr = call(QStringLiteral("DeleteSnapshots %1 %2 %3").arg(id).arg(int(type)).arg(force));
        if (Failed(hr)) {
            nonDeleted = id;
            return hr;
        }
        // Runs from the end, so removing an entry does not shift those still to be visited.
        for (qsizetype i = others.size() - 1; i >= 0; --i) {
            const TVssSnapshotProp &p = others[i];
            if ((type == VSS_OBJECT_SNAPSHOT ? p.SnapshotId : p.SnapshotSetId) == id) {
                others.removeAt(i);
                ++deleted;
            }
        }
        return S_OK;
    }
    VssHResult GetSnapshotProperties(const QString &id, TVssSnapshotProp &p) override
    {
        // The id is only recorded; the answer is the service's own copy whichever id is asked for.
        p = prop();
        return call(QStringLiteral("GetSnapshotProperties ") + id);
    }
    VssHResult SaveAsXML(QString &xml) override
    {
        // Contains a character outside ASCII, so a conversion to the wrong encoding changes the
        // text.
        xml = QStringLiteral("<Doc ä/>");
        return call(QStringLiteral("SaveAsXML"));
    }
    VssHResult GetWriterComponentsCount(int &n) override
    {
        n = 1;
        return S_OK;
    }
    VssHResult SetBackupSucceeded(const QString &inst, const QString &, TVssComponentType, const QString &,
                                  const QString &name, bool ok) override
    {
        // The component type and logical path are left out of the entry, for example
        // "SetBackupSucceeded {i-sys} Sys 1".
        return call(QStringLiteral("SetBackupSucceeded %1 %2 %3").arg(inst, name).arg(ok));
    }
    VssHResult BackupComplete(IVssAsyncPtr &a) override
    {
        a = std::make_shared<FakeAsync>();
        return call(QStringLiteral("BackupComplete"));
    }

    // Built anew at each call, so a change to device shows in the next answer. The ids must stay
    // equal to those given by StartSnapshotSet and AddToSnapshotSet.
    TVssSnapshotProp prop() const
    {
        TVssSnapshotProp p;
        p.SnapshotId = QStringLiteral("{snap-1}");
        p.SnapshotSetId = QStringLiteral("{5e7-0000}");
        p.SnapshotsCount = 1;
        p.SnapshotDeviceObject = device;
        p.OriginalVolumeName = VolC;
        p.SnapshotAttributes = VSS_VOLSNAP_ATTR_PERSISTENT | VSS_VOLSNAP_ATTR_CLIENT_ACCESSIBLE;
        return p;
    }

    // Builds entries for others. Fields without a parameter, such as the device name and the
    // attributes, keep the defaults of the type.
    static TVssSnapshotProp snapshot(const QString &id, const QString &set, const QString &volume, double created)
    {
        TVssSnapshotProp p;
        p.SnapshotId = id;
        p.SnapshotSetId = set;
        p.OriginalVolumeName = volume;
        p.CreationTimestamp = created;
        return p;
    }

    std::vector<std::shared_ptr<FakeWriter>> writers;
    // The other shadow copies of the system; Query lists them before the one this service made.
    QList<TVssSnapshotProp> others{snapshot(QStringLiteral("{old}"), QStringLiteral("{older-set}"), QString(), 0)};
    bool withOwnCopy = true;
    QString device = Device; // the device name of the copy it makes
    QStringList calls;
    QString failCall;
    VssHResult failCode = S_OK;
    VssHResult asyncStatus = S_OK;
    QHash<QString, int> failedStates;
    bool prepared = false;
    int backupType = 0;
    bool selectComponents = false;
};

// The provider of the run tests that see the writers: a System writer of "C:\Windows", the
// service's copy appearing as the device DeviceName (a drive letter whose files are the frozen
// ones), C: the one volume with a volume name, the process security set up before the run
// (RPC_E_TOO_LATE). The test installs fns with SetVssFunctions where it wants the provider.
inline void SetUpSystemWriterProvider(TVssFunctions &fns, const std::shared_ptr<FakeService> &service,
                                      const QString &DeviceName)
{
    auto system = std::make_shared<FakeWriter>(QStringLiteral("System"), QStringLiteral("{i-sys}"));
    system->add(QString(), QStringLiteral("Sys"), true, {QStringLiteral("C:\\Windows")});
    service->writers = {system};
    service->device = DeviceName;
    // The captured pointer keeps the service alive as long as the function table holds this
    // lambda. Each creation returns the same object, so calls from several creations gather in one
    // list.
    fns.CreateVssBackupComponentsInternal = [service](IVssBackupComponentsPtr &c) {
        c = service;
        return S_OK;
    };
    // Nothing to release, since the strings in the structure free themselves.
    fns.VssFreeSnapshotPropertiesInternal = [](TVssSnapshotProp &) {};
    fns.CoInitializeSecurity = [] { return RPC_E_TOO_LATE; };
    fns.CoInitialize = [] { return S_OK; };
    fns.CoUninitialize = [] {};
    fns.GetVolumePathName = [](const QString &p, QString &m) {
        // Keeps the drive root: "C:\Windows\x" becomes "C:\".
        m = p.left(3);
        return true;
    };
    // Other drives get an empty name, so a test can see how a volume without one is handled.
    fns.GetVolumeGuidPath = [](const QString &m) { return m.startsWith(u'C', Qt::CaseInsensitive) ? VolC : QString(); };
    fns.GetVolumePathNamesForVolumeName = [](const QString &v, QStringList &paths) {
        if (v != VolC)
            return false;
        paths = {QStringLiteral("C:\\")};
        return true;
    };
}

// A provider for whole backup runs: one volume (C:), the service's copy appearing as the device
// DeviceName (in the runs: a drive letter whose files are the frozen ones).
inline void InstallRunProvider(TVssFunctions &fns, const std::shared_ptr<FakeService> &service, const QString &DeviceName)
{
    // The writers are left alone here, so those the test has put into the service stay in use.
    service->device = DeviceName;
    fns.CreateVssBackupComponentsInternal = [service](IVssBackupComponentsPtr &c) {
        c = service;
        return S_OK;
    };
    fns.VssFreeSnapshotPropertiesInternal = [](TVssSnapshotProp &) {};
    fns.CoInitializeSecurity = [] { return S_OK; };
    fns.CoInitialize = [] { return S_OK; };
    fns.CoUninitialize = [] {};
    fns.GetVolumePathName = [](const QString &p, QString &m) {
        m = p.left(3);
        return true;
    };
    // Every path counts as being on this one volume, whereas the System writer provider tells
    // drives apart.
    fns.GetVolumeGuidPath = [](const QString &) { return VolC; };
    fns.GetVolumePathNamesForVolumeName = [](const QString &, QStringList &paths) {
        paths = {QStringLiteral("C:\\")};
        return true;
    };
    // Installed last, when all the entries above are filled.
    SetVssFunctions(&fns);
}

} // namespace vssfake
