// The writers of the shadow-copy service as the requester sees them before a shadow copy is
// made: each writer with its components and the files they cover, and the selection that decides
// which components take part in the backup. Components whose files lie outside the shadow copy
// set drop out, with their ancestors and with writers that keep nothing selectable; the
// remaining top-most selectable components are added.
#pragma once

#include "engine/VssApi.h"
#include "engine/VssErrors.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// One file pattern of a component, or an exclusion of a writer.
class TVssFileDescriptor
{
public:
    explicit TVssFileDescriptor(const TOutputString &WriteLineToLog = {}) : fWriteLineToLog(WriteLineToLog) {}
    void Initialize(IVssWMFiledesc &Desc, vss::TVssDescriptorType Type);
    // Its lines for the listing of the writer metadata.
    void Print() const;

    QString path;
    QString filespec;
    QString alternatePath;
    bool isRecursive = false;
    TOutputString fWriteLineToLog;
    vss::TVssDescriptorType fdType = vss::VSS_FDT_UNDEFINED;
    QString ExpandedPath;   // path with environment variables expanded and a trailing "\"
    QString AffectedVolume; // volume GUID name holding ExpandedPath (or ExpandedPath itself)
};

class TVssComponent
{
public:
    explicit TVssComponent(const TOutputString &WriteLineToLog = {}) : fWriteLineToLog(WriteLineToLog) {}
    void Initialize(const QString &AWriterName, IVssWMComponent &Component);
    // From a component of a saved backup components document (a restore): name, logical path
    // and type; no file descriptions.
    void Initialize(const QString &AWriterName, IVssComponent &Component);
    void Print() const;

    vss::TVssComponentType CompType = vss::VSS_CT_UNDEFINED;
    bool IsSelectable = false;
    bool NotifyOnBackupComplete = false;
    bool IsTopLevel = false;
    bool IsExcluded = false;
    bool IsExplicitlyIncluded = false;
    QString FullPath; // "\" + logical path + "\" + name
    QString CompName;
    QString LogicalPath;
    QString WriterName;
    QString Caption;
    std::vector<std::unique_ptr<TVssFileDescriptor>> Descriptors;
    QStringList AffectedPaths;
    QStringList AffectedVolumes;
    TOutputString fWriteLineToLog;
};

class TVssWriter
{
public:
    explicit TVssWriter(const TOutputString &WriteLineToLog = {}) : fWriteLineToLog(WriteLineToLog) {}
    void Initialize(IVssExamineWriterMetadata &Metadata);
    // The components this writer had in a saved backup components document: each one found
    // among the writer's components is marked explicitly included (chosen for the restore); one
    // the writer no longer reports is added from the document. Raises EVssError when the
    // document's part belongs to another writer.
    void InitializeComponentsForRestore(IVssWriterComponentsExt &WriterComponents);
    void Print() const;

    bool IsExcluded = false;
    bool supportsRestore = false;
    bool RebootRequiredAfterRestore = false;
    vss::TVssRestoreMethod RestoreMethod = vss::VSS_RME_UNDEFINED;
    vss::TVssWriterRestore WriterRestoreConditions = vss::VSS_WRE_UNDEFINED;
    std::vector<std::unique_ptr<TVssFileDescriptor>> ExcludedFiles;
    std::vector<std::unique_ptr<TVssComponent>> Components;
    QString InstanceId;
    QString WriterId;
    QString WriterName;
    TOutputString fWriteLineToLog;
};

using TVssWriterList = std::vector<std::unique_ptr<TVssWriter>>;

// A is an ancestor of B: its full path is shorter and B's full path with a trailing "\" begins
// (case ignored) with A's full path with a trailing "\".
bool IsAncestorOf(const TVssComponent &A, const TVssComponent &B);
bool CanBeExplicitlyIncluded(const TVssComponent &C);
// The shortest mount path of a volume GUID name; false when the query fails.
bool GetDisplayNameForVolume(const QString &VolumeName, QString &DisplayName);
// The writer with that instance id that is not excluded, or none.
TVssWriter *FindIncludedWriter(const TVssWriterList &Writers, const QString &InstanceId);

// The texts of the listing: component types, restore methods, writer restore conditions and
// descriptor types ("Unknown constant: %d" for a value without one).
QString VssComponentTypeText(int Type);
QString VssRestoreMethodText(int Method);
QString VssRestoreConditionsText(int Conditions);
QString VssDescriptorTypeText(int Type);

// Checks of a list of writers and components to include (none in a backup run): a writer name,
// or a writer name, ":" and a component's full path. A writer must be there and not excluded; a
// component must be there and be one that can be explicitly included. A failed check is logged
// and raised as EVssError.
void VerifyExplicitWriter(const TVssWriterList &Writers, const QString &WriterName, const TOutputString &Log);
void VerifyExplicitComponent(const TVssWriterList &Writers, const QString &Item, const TOutputString &Log);

// The selection steps for the volumes of the shadow copy set. Report(step) shows a step's
// message; Log writes a line to the requester's log; every AddComponent goes through CheckCom.
// Include (empty in a backup run) lists writers and components checked before they are added.
void SelectComponentsForBackup(TVssWriterList &Writers, const QStringList &Volumes, IVssBackupComponents &Service,
                               const std::function<void(int)> &Report, const TOutputString &Log,
                               const QStringList &Include = {});
