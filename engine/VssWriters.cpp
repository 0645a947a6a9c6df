/*
 * Reads the metadata of shadow-copy writers into a tree of writers, components and file
 * descriptors, decides what a backup of the given volumes can include, and hands that choice to
 * the backup service. Initialization runs from the top down: a writer creates its components,
 * these create their descriptors and gather the volumes they touch, and the writer then marks the
 * top-level ones. SelectComponentsForBackup expects that finished tree; its steps pass their
 * results on through the flags IsExcluded and IsExplicitlyIncluded. For a restore,
 * InitializeComponentsForRestore has to follow TVssWriter::Initialize, whose WriterId and
 * Components it compares with the saved document.
 */
#include "engine/VssWriters.h"

#include "foundation/PathUtils.h"
#include "platform/WinSystem.h"

namespace {

// Keeps the order of first appearance and the first spelling: "C:\Data\" followed by "c:\data\"
// leaves one entry, since Windows paths are compared without regard to case here.
void appendUnique(QStringList &List, const QString &Value)
{
    for (const QString &s : List)
        if (s.compare(Value, Qt::CaseInsensitive) == 0)
            return;
    List.append(Value);
}

// An empty path would become "\", so callers for which empty means "none" test for that before
// calling.
QString withDelimiter(const QString &Path)
{
    return Path.endsWith(u'\\') ? Path : Path + u'\\';
}

} // namespace

// Copies the description the writer gave and works out the volume its files are on.
// TVssComponent::Initialize collects that volume, and the selection later compares it with the
// shadow copy set.
void TVssFileDescriptor::Initialize(IVssWMFiledesc &Desc, vss::TVssDescriptorType Type)
{
    // CheckCom gets the object and the call as one name, for example
    // "TVssFileDescriptor.Initialize:pFiledesc.GetPath".
    const QString name = QStringLiteral("TVssFileDescriptor.Initialize:pFiledesc.");
    fdType = Type;
    CheckCom(Desc.GetPath(path), name + QStringLiteral("GetPath"), fWriteLineToLog);
    CheckCom(Desc.GetFilespec(filespec), name + QStringLiteral("GetFilespec"), fWriteLineToLog);
    CheckCom(Desc.GetRecursive(isRecursive), name + QStringLiteral("GetRecursive"), fWriteLineToLog);
    CheckCom(Desc.GetAlternateLocation(alternatePath), name + QStringLiteral("GetAlternateLocation"), fWriteLineToLog);
    // With C: as the system drive, "%SystemDrive%\Data" becomes "C:\Data\". The member path keeps
    // the unexpanded text, which is what Print shows.
    ExpandedPath = path.isEmpty() ? QString() : withDelimiter(win::expandEnvironmentStrings(path));
    // The path itself stands in until a volume name is found. If every lookup below fails it
    // stays, and it then matches no entry of the shadow copy set that is a volume name.
    AffectedVolume = ExpandedPath;
    if (ExpandedPath.isEmpty())
        return;
    const TVssFunctions &f = VssFunctions();
    QString volume;
    // Cluster shared volumes are asked about first and have their own lookup. A path on one
    // returns here even when that lookup yields nothing, so the local mount point query is not
    // tried for it.
    if (ClusterIsPathOnSharedVolume(ExpandedPath)) {
        if (ClusterGetVolumePathName(ExpandedPath, volume) && !volume.isEmpty())
            AffectedVolume = volume;
        return;
    }
    QString mountPoint;
    // The volume functions are pointers that may be unset, so each is tested before its call. The
    // lookup takes two steps: the mount point holding the path, then the volume GUID name of that
    // mount point.
    if (f.GetVolumePathName && f.GetVolumePathName(ExpandedPath, mountPoint) && f.GetVolumeGuidPath) {
        volume = f.GetVolumeGuidPath(mountPoint);
        if (!volume.isEmpty())
            AffectedVolume = volume;
    }
}

// Fills the component from the writer's live metadata. IsTopLevel is not set here, because it
// depends on the writer's other components; TVssWriter::Initialize does that afterwards.
void TVssComponent::Initialize(const QString &AWriterName, IVssWMComponent &Component)
{
    const QString name = QStringLiteral("TVssComponent.Initialize:pComponent.");
    WriterName = AWriterName;
    TVssComponentInfo info;
    CheckCom(Component.GetComponentInfo(info), name + QStringLiteral("GetComponentInfo"), fWriteLineToLog);
    CompName = info.ComponentName;
    LogicalPath = info.LogicalPath;
    Caption = info.Caption;
    CompType = info.Type;
    IsSelectable = info.Selectable;
    NotifyOnBackupComplete = info.NotifyOnBackupComplete;
    // Logical path "A\B" and name "C" give "\A\B\C"; an empty logical path gives "\C". The leading
    // backslash is added only where it is absent, so that paths from the metadata, from a saved
    // document and from an include list compare equal.
    FullPath = (LogicalPath.isEmpty() ? QString() : withDelimiter(LogicalPath)) + CompName;
    if (!FullPath.startsWith(u'\\'))
        FullPath.prepend(u'\\');

    // One loop serves the three kinds of file description, which differ in their count, their
    // getter (passed as a member pointer) and the type recorded. A description that comes back
    // null still adds an empty descriptor, so the number of Descriptors equals the sum of the
    // three counts.
    auto add = [&](int count, vss::TVssDescriptorType type, const char *call,
                   VssHResult (IVssWMComponent::*get)(int, IVssWMFiledescPtr &)) {
        for (int i = 0; i < count; ++i) {
            IVssWMFiledescPtr desc;
            CheckCom((Component.*get)(i, desc), name + QLatin1String(call), fWriteLineToLog);
            auto d = std::make_unique<TVssFileDescriptor>(fWriteLineToLog);
            if (desc)
                d->Initialize(*desc, type);
            Descriptors.push_back(std::move(d));
        }
    };
    add(info.FileCount, vss::VSS_FDT_FILELIST, "GetFile", &IVssWMComponent::GetFile);
    add(info.DatabaseCount, vss::VSS_FDT_DATABASE, "GetDatabaseFile", &IVssWMComponent::GetDatabaseFile);
    add(info.LogFileCount, vss::VSS_FDT_DATABASE_LOG, "GetDatabaseLogFile", &IVssWMComponent::GetDatabaseLogFile);
    // Several descriptors often share a folder or volume; the lists name each once, which spares
    // the selection repeated checks of the same volume.
    for (const auto &d : Descriptors) {
        appendUnique(AffectedPaths, d->ExpandedPath);
        appendUnique(AffectedVolumes, d->AffectedVolume);
    }
}

// Reads identity first, since the components are given WriterName, and relates the components to
// each other last.
void TVssWriter::Initialize(IVssExamineWriterMetadata &Metadata)
{
    const QString name = QStringLiteral("TVssWriter.Initialize:pMetadata.");
    CheckCom(Metadata.GetIdentity(InstanceId, WriterId, WriterName), name + QStringLiteral("GetIdentity"),
             fWriteLineToLog);
    CheckCom(Metadata.GetRestoreMethod(RestoreMethod, WriterRestoreConditions, RebootRequiredAfterRestore),
             name + QStringLiteral("GetRestoreMethod"), fWriteLineToLog);
    // Only the condition "never" counts as no support; an undefined condition or a value without a
    // known name leaves supportsRestore true.
    supportsRestore = WriterRestoreConditions != vss::VSS_WRE_NEVER;
    int includeFiles = 0, excludeFiles = 0, components = 0;
    CheckCom(Metadata.GetFileCounts(includeFiles, excludeFiles, components), name + QStringLiteral("GetFileCounts"),
             fWriteLineToLog);
    for (int i = 0; i < excludeFiles; ++i) {
        IVssWMFiledescPtr desc;
        CheckCom(Metadata.GetExcludeFile(i, desc), name + QStringLiteral("GetExcludeFile"), fWriteLineToLog);
        auto d = std::make_unique<TVssFileDescriptor>(fWriteLineToLog);
        if (desc)
            d->Initialize(*desc, vss::VSS_FDT_EXCLUDE_FILES);
        ExcludedFiles.push_back(std::move(d));
    }
    for (int i = 0; i < components; ++i) {
        IVssWMComponentPtr comp;
        CheckCom(Metadata.GetComponent(i, comp), name + QStringLiteral("GetComponent"), fWriteLineToLog);
        auto c = std::make_unique<TVssComponent>(fWriteLineToLog);
        if (comp)
            c->Initialize(WriterName, *comp);
        Components.push_back(std::move(c));
    }
    // This needs a second pass: an ancestor may be listed after its descendant, so no component
    // can be judged until all are loaded. With "\A\B" listed before "\A", "\A\B" still ends up as
    // not top level.
    for (const auto &c : Components) {
        c->IsTopLevel = true;
        for (const auto &other : Components)
            if (other.get() != c.get() && IsAncestorOf(*other, *c))
                c->IsTopLevel = false;
    }
}

// Merges the saved document into the components read from the live writer, matching them by full
// path.
void TVssWriter::InitializeComponentsForRestore(IVssWriterComponentsExt &WriterComponents)
{
    const QString name = QStringLiteral("TVssWriter.InitializeComponentsForRestore:pWriterComponents.");
    QString instance, writer;
    CheckCom(WriterComponents.GetWriterInfo(instance, writer), name + QStringLiteral("GetWriterInfo"), fWriteLineToLog);
    // The check uses the writer id and not the instance id read beside it. It comes before any
    // component is touched, so a document of another writer leaves this object unchanged.
    if (writer.compare(WriterId, Qt::CaseInsensitive) != 0) {
        const QString text = QStringLiteral("ERROR : The components document holds writer {%1}, not writer \"%2\" {%3}")
                                 .arg(writer, WriterName, WriterId);
        if (fWriteLineToLog)
            fWriteLineToLog(text);
        throw EVssError(text);
    }
    int count = 0;
    CheckCom(WriterComponents.GetComponentCount(count), name + QStringLiteral("GetComponentCount"), fWriteLineToLog);
    for (int i = 0; i < count; ++i) {
        IVssComponentPtr comp;
        CheckCom(WriterComponents.GetComponent(i, comp), name + QStringLiteral("GetComponent"), fWriteLineToLog);
        if (!comp)
            continue;
        auto restored = std::make_unique<TVssComponent>(fWriteLineToLog);
        // The document's component is built as a full object even if it is only needed for its
        // FullPath, because it joins the list when no match is found.
        restored->Initialize(WriterName, *comp);
        TVssComponent *known = nullptr;
        for (const auto &c : Components)
            if (c->FullPath.compare(restored->FullPath, Qt::CaseInsensitive) == 0)
                known = c.get();
        if (!known) {
            // The plain pointer has to be taken before the move, which leaves restored empty. It
            // stays valid afterwards, even if the vector grows, because the component itself does
            // not move in memory.
            known = restored.get();
            Components.push_back(std::move(restored));
        }
        // Being in the saved document overrides an exclusion set earlier.
        known->IsExcluded = false;
        known->IsExplicitlyIncluded = true;
    }
    // Components added from the document can change the relations, so the marks are worked out
    // afresh: adding "\A" takes the top-level mark from an existing "\A\B".
    for (const auto &c : Components) {
        c->IsTopLevel = true;
        for (const auto &other : Components)
            if (other.get() != c.get() && IsAncestorOf(*other, *c))
                c->IsTopLevel = false;
    }
}

// What the saved document does not supply keeps its default: IsSelectable stays false, and
// Caption, Descriptors and the affected paths and volumes stay empty.
void TVssComponent::Initialize(const QString &AWriterName, IVssComponent &Component)
{
    const QString name = QStringLiteral("TVssComponent.Initialize:pComponent.");
    WriterName = AWriterName;
    CheckCom(Component.GetLogicalPath(LogicalPath), name + QStringLiteral("GetLogicalPath"), fWriteLineToLog);
    CheckCom(Component.GetComponentType(CompType), name + QStringLiteral("GetComponentType"), fWriteLineToLog);
    CheckCom(Component.GetComponentName(CompName), name + QStringLiteral("GetComponentName"), fWriteLineToLog);
    // Must build the path exactly as the metadata overload does, or InitializeComponentsForRestore
    // would not recognise the component and would add it a second time.
    FullPath = (LogicalPath.isEmpty() ? QString() : withDelimiter(LogicalPath)) + CompName;
    if (!FullPath.startsWith(u'\\'))
        FullPath.prepend(u'\\');
}

// ---- the listing of the writer metadata ----------------------------------------------------------

namespace {

QString boolText(bool Value)
{
    return Value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

QString unknownConstant(int Value)
{
    // A value of 42 gives "Unknown constant: 42", so the listing still shows what the writer
    // reported.
    return QStringLiteral("Unknown constant: %1").arg(Value);
}

} // namespace

// Takes an int, as do the three functions below, so that a number outside the known constants can
// be passed and ends in the default branch.
QString VssComponentTypeText(int Type)
{
    switch (Type) {
    case vss::VSS_CT_UNDEFINED: return QStringLiteral("Undefined");
    case vss::VSS_CT_DATABASE: return QStringLiteral("Database");
    case vss::VSS_CT_FILEGROUP: return QStringLiteral("FileGroup");
    default: return unknownConstant(Type);
    }
}

QString VssRestoreMethodText(int Method)
{
    switch (Method) {
    case vss::VSS_RME_UNDEFINED: return QStringLiteral("Undefined");
    case vss::VSS_RME_RESTORE_IF_NOT_THERE: return QStringLiteral("Restore if not there");
    case vss::VSS_RME_RESTORE_IF_CAN_REPLACE: return QStringLiteral("Restore if can replace");
    case vss::VSS_RME_STOP_RESTORE_START: return QStringLiteral("Stop, restore, start");
    case vss::VSS_RME_RESTORE_TO_ALTERNATE_LOCATION: return QStringLiteral("Restore to alternate location");
    case vss::VSS_RME_RESTORE_AT_REBOOT: return QStringLiteral("Restore at reboot");
    case vss::VSS_RME_RESTORE_AT_REBOOT_IF_CANNOT_REPLACE: return QStringLiteral("Restore at reboot if cannot replace");
    case vss::VSS_RME_CUSTOM: return QStringLiteral("Custom");
    case vss::VSS_RME_RESTORE_STOP_START: return QStringLiteral("Restore, stop, start");
    default: return unknownConstant(Method);
    }
}

QString VssRestoreConditionsText(int Conditions)
{
    switch (Conditions) {
    case vss::VSS_WRE_UNDEFINED: return QStringLiteral("Undefined");
    case vss::VSS_WRE_NEVER: return QStringLiteral("Never");
    case vss::VSS_WRE_IF_REPLACE_FAILS: return QStringLiteral("If replace fails");
    case vss::VSS_WRE_ALWAYS: return QStringLiteral("Always");
    default: return unknownConstant(Conditions);
    }
}

QString VssDescriptorTypeText(int Type)
{
    switch (Type) {
    case vss::VSS_FDT_UNDEFINED: return QStringLiteral("Undefined");
    case vss::VSS_FDT_EXCLUDE_FILES: return QStringLiteral("Exclude");
    case vss::VSS_FDT_FILELIST: return QStringLiteral("File List");
    case vss::VSS_FDT_DATABASE: return QStringLiteral("Database");
    case vss::VSS_FDT_DATABASE_LOG: return QStringLiteral("Database Log");
    default: return unknownConstant(Type);
    }
}

void TVssFileDescriptor::Print() const
{
    if (!fWriteLineToLog)
        return;
    // All values go into one arg call, which replaces the markers in a single pass. With chained
    // calls, a path that contains text such as "%1" would itself be taken for a marker.
    fWriteLineToLog(QStringLiteral("       - %1: Path = %2, Filespec = %3, Recursive = %4")
                        .arg(VssDescriptorTypeText(fdType), path, filespec, boolText(isRecursive)));
    if (!alternatePath.isEmpty())
        fWriteLineToLog(QStringLiteral("         Alternate location = %1").arg(alternatePath));
}

// Shows the state at the time of the call: IsTopLevel is meaningful once the writer has been
// initialized, and AffectedVolumes may hold names the selection has replaced.
void TVssComponent::Print() const
{
    if (!fWriteLineToLog)
        return;
    const TOutputString &log = fWriteLineToLog;
    log(QStringLiteral("    - Component \"%1\"").arg(FullPath));
    log(QStringLiteral("       - Name: %1").arg(CompName));
    log(QStringLiteral("       - Logical Path: %1").arg(LogicalPath));
    log(QStringLiteral("       - Caption: %1").arg(Caption));
    log(QStringLiteral("       - Type: %1").arg(VssComponentTypeText(CompType)));
    log(QStringLiteral("       - Is Selectable: %1").arg(boolText(IsSelectable)));
    log(QStringLiteral("       - Is top level: %1").arg(boolText(IsTopLevel)));
    log(QStringLiteral("       - Notify on backup complete: %1").arg(boolText(NotifyOnBackupComplete)));
    if (!Descriptors.empty()) {
        log(QStringLiteral("       - Components:"));
        for (const auto &d : Descriptors)
            d->Print();
    }
    log(QStringLiteral("       - Affected paths by this component:"));
    for (const QString &p : AffectedPaths)
        log(QStringLiteral("         - %1").arg(p));
    log(QStringLiteral("       - Affected volumes by this component:"));
    for (const QString &v : AffectedVolumes) {
        QString display;
        // Covers two cases: the query failed, or it succeeded for a volume that has no mount path.
        if (!GetDisplayNameForVolume(v, display) || display.isEmpty())
            display = QStringLiteral("Not valid for local machine");
        log(QStringLiteral("         - %1 [%2]").arg(v, display));
    }
}

void TVssWriter::Print() const
{
    if (!fWriteLineToLog)
        return;
    const TOutputString &log = fWriteLineToLog;
    log(QStringLiteral("* WRITER \"%1\"").arg(WriterName));
    log(QStringLiteral("    - WriterId   = %1").arg(WriterId));
    log(QStringLiteral("    - InstanceId = %1").arg(InstanceId));
    log(QStringLiteral("    - Supports restore events = %1").arg(boolText(supportsRestore)));
    log(QStringLiteral("    - Writer restore conditions = %1").arg(VssRestoreConditionsText(WriterRestoreConditions)));
    log(QStringLiteral("    - Restore method = %1").arg(VssRestoreMethodText(RestoreMethod)));
    log(QStringLiteral("    - Requires reboot after restore = %1").arg(boolText(RebootRequiredAfterRestore)));
    log(QStringLiteral("    - Excluded files:"));
    for (const auto &d : ExcludedFiles)
        d->Print();
    for (const auto &c : Components)
        c->Print();
    log(QString());
}

// ---- explicitly named writers and components -----------------------------------------------------

namespace {

// The log line gets the "ERROR : " prefix, the exception the bare text. Because the function never
// returns, callers can use a pointer straight after their null check without an else branch.
[[noreturn]] void verifyFailed(const QString &Text, const TOutputString &Log)
{
    if (Log)
        Log(QStringLiteral("ERROR : ") + Text);
    throw EVssError(Text);
}

// When several writers share a name, the first in the list is returned.
TVssWriter *writerNamed(const TVssWriterList &Writers, const QString &Name)
{
    for (const auto &w : Writers)
        if (w->WriterName.compare(Name, Qt::CaseInsensitive) == 0)
            return w.get();
    return nullptr;
}

} // namespace

void VerifyExplicitWriter(const TVssWriterList &Writers, const QString &WriterName, const TOutputString &Log)
{
    TVssWriter *w = writerNamed(Writers, WriterName);
    if (!w)
        verifyFailed(QStringLiteral("Writer \"%1\" was not found").arg(WriterName), Log);
    // IsExcluded is final only after the exclusion steps, so this check belongs after them.
    if (w->IsExcluded)
        verifyFailed(QStringLiteral("Writer \"%1\" is excluded from the backup").arg(WriterName), Log);
}

// Expects an item with a colon; SelectComponentsForBackup sends names without one to
// VerifyExplicitWriter.
void VerifyExplicitComponent(const TVssWriterList &Writers, const QString &Item, const TOutputString &Log)
{
    // The split is at the first colon, so later ones stay in the component path. "W:A\B" and
    // "W:\A\B" both give writer "W" and path "\A\B".
    const qsizetype colon = Item.indexOf(QLatin1Char(':'));
    const QString writerName = Item.left(colon);
    QString path = Item.mid(colon + 1);
    if (!path.startsWith(u'\\'))
        path.prepend(u'\\');
    TVssWriter *w = writerNamed(Writers, writerName);
    if (!w)
        verifyFailed(QStringLiteral("Writer \"%1\" was not found").arg(writerName), Log);
    for (const auto &c : w->Components) {
        if (c->FullPath.compare(path, Qt::CaseInsensitive) != 0)
            continue;
        if (!CanBeExplicitlyIncluded(*c))
            verifyFailed(QStringLiteral("Component \"%1\" from writer \"%2\" cannot be explicitly included")
                             .arg(c->FullPath, w->WriterName),
                         Log);
        return;
    }
    verifyFailed(QStringLiteral("Component \"%1\" from writer \"%2\" was not found").arg(path, w->WriterName), Log);
}

bool IsAncestorOf(const TVssComponent &A, const TVssComponent &B)
{
    // The added delimiters keep the match to whole path parts: "\Data" is an ancestor of
    // "\Data\Logs" but not of "\Database", as "\Database\" does not begin with "\Data\". The
    // strict length test keeps components with equal paths from being ancestors of each other.
    return A.FullPath.size() < B.FullPath.size()
        && withDelimiter(B.FullPath).startsWith(withDelimiter(A.FullPath), Qt::CaseInsensitive);
}

// A component that is neither selectable nor top level can come into the backup only through an
// ancestor. The answer changes as the selection sets IsExcluded, so it must not be kept from one
// step to the next.
bool CanBeExplicitlyIncluded(const TVssComponent &C)
{
    return !C.IsExcluded && (C.IsSelectable || C.IsTopLevel);
}

bool GetDisplayNameForVolume(const QString &VolumeName, QString &DisplayName)
{
    // Cleared first, so a failed query leaves no old name behind. True with an empty name is
    // possible when the volume has no mount path; callers test both.
    DisplayName.clear();
    const TVssFunctions &f = VssFunctions();
    QStringList paths;
    if (!f.GetVolumePathNamesForVolumeName || !f.GetVolumePathNamesForVolumeName(VolumeName, paths))
        return false;
    // From "C:\Mount\Data\" and "D:\" this picks "D:\"; of two equally short paths the first is
    // kept.
    for (const QString &p : paths)
        if (DisplayName.isEmpty() || p.size() < DisplayName.size())
            DisplayName = p;
    return true;
}

// Depends on IsExcluded, so after SelectComponentsForBackup it finds a writer only if the
// selection kept it.
TVssWriter *FindIncludedWriter(const TVssWriterList &Writers, const QString &InstanceId)
{
    for (const auto &w : Writers)
        if (!w->IsExcluded && w->InstanceId.compare(InstanceId, Qt::CaseInsensitive) == 0)
            return w.get();
    return nullptr;
}

// The order of the steps matters: volumes exclude components, these exclude their ancestors, and
// only then can writers be judged and the top-most components be chosen. Report is called without
// a test and must be set; Log may be empty.
void SelectComponentsForBackup(TVssWriterList &Writers, const QStringList &Volumes, IVssBackupComponents &Service,
                               const std::function<void(int)> &Report, const TOutputString &Log,
                               const QStringList &Include)
{
    auto log = [&](const QString &line) {
        if (Log)
            Log(line);
    };
    // Compares the names as text, so Volumes must hold them in the form used by AffectedVolumes,
    // including the trailing backslash.
    auto isSetVolume = [&](const QString &v) {
        for (const QString &s : Volumes)
            if (s.compare(v, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };

    // Writers without components.
    Report(5);
    for (auto &w : Writers) {
        if (w->Components.empty()) {
            w->IsExcluded = true;
            log(QStringLiteral("- Excluding writer \"%1\" since it has no selected components for restore.").arg(w->WriterName));
        }
    }

    // Components with files outside the shadow copy set.
    Report(6);
    for (auto &w : Writers) {
        log(QStringLiteral(" * Writer: \"%1\":").arg(w->WriterName));
        if (w->IsExcluded) {
            log(QStringLiteral("  - Excluded"));
            continue;
        }
        for (auto &c : w->Components) {
            log(QStringLiteral("  * Component: \"%1\":").arg(c->FullPath));
            if (c->IsExcluded) {
                log(QStringLiteral("  - Excluded"));
                continue;
            }
            // Taken by reference: a shared volume's name is replaced in the component itself, so
            // the comparison and later readers of AffectedVolumes see the cluster's name for it.
            for (QString &volume : c->AffectedVolumes) {
                QString clusterName;
                if (ClusterIsPathOnSharedVolume(volume) && ClusterGetVolumeNameForVolumeMountPoint(volume, clusterName)
                    && !clusterName.isEmpty())
                    volume = clusterName;
                if (isSetVolume(volume))
                    continue;
                c->IsExcluded = true;
                QString display;
                if (GetDisplayNameForVolume(volume, display) && !display.isEmpty())
                    log(QStringLiteral("    Component \"%1\" from writer \"%2\" is excluded from backup (it requires \"%3\" "
                                       "in the shadow set)")
                            .arg(c->FullPath, w->WriterName, display));
                else
                    log(QStringLiteral("    Component \"%1\" from writer \"%2\" is excluded from backup")
                            .arg(c->FullPath, w->WriterName));
                // One volume outside the set is enough to exclude the component, so the rest are
                // neither checked nor replaced.
                break;
            }
        }
    }

    // Components with an excluded descendant.
    Report(7);
    // Including a component brings in everything below it, so an ancestor of an excluded component
    // cannot be added whole. One pass is enough in any order, because ancestors at every level are
    // tested directly: if "\A\B\C" is excluded, both "\A" and "\A\B" find it.
    for (auto &w : Writers) {
        if (w->IsExcluded)
            continue;
        for (auto &c : w->Components) {
            for (auto &d : w->Components) {
                if (d.get() != c.get() && IsAncestorOf(*c, *d) && d->IsExcluded) {
                    c->IsExcluded = true;
                    log(QStringLiteral("- Component \"%1\" from writer \"%2\" is excluded from backup (it has an excluded "
                                       "descendent: %3)")
                            .arg(c->FullPath, w->WriterName, d->CompName));
                    break;
                }
            }
        }
    }

    // Writers left with nothing to include.
    Report(8);
    for (auto &w : Writers) {
        if (w->IsExcluded)
            continue;
        bool any = false;
        for (auto &c : w->Components)
            any = any || CanBeExplicitlyIncluded(*c);
        if (!any) {
            w->IsExcluded = true;
            log(QStringLiteral("- The writer \"%1\" is now entirely excluded from the backup:").arg(w->WriterName));
            log(QStringLiteral("  (it does not contain any components that can be potentially included in the backup)"));
            continue;
        }
        // A top-level component that is not selectable cannot be left out on its own, so losing it
        // costs the whole writer. With such a "\A" excluded and a selectable "\B" still
        // includable, the test above passes but the writer is dropped here.
        for (auto &c : w->Components) {
            if (c->IsTopLevel && !c->IsSelectable && c->IsExcluded) {
                w->IsExcluded = true;
                log(QStringLiteral("- The writer \"%1\" is now entirely excluded from the backup:").arg(w->WriterName));
                log(QStringLiteral("  (the top-level non-selectable component \"%1\" is an excluded component)")
                        .arg(c->FullPath));
                break;
            }
        }
    }

    // The top-most components that can be included.
    Report(9);
    for (auto &w : Writers) {
        if (w->IsExcluded)
            continue;
        // Only the highest includable component of a branch is marked, as its descendants come
        // with it. If "\A" is out because "\A\C" is excluded, a selectable "\A\B" has no
        // includable ancestor left and is marked itself.
        for (auto &c : w->Components) {
            if (!CanBeExplicitlyIncluded(*c))
                continue;
            bool underIncludable = false;
            for (auto &a : w->Components)
                if (a.get() != c.get() && CanBeExplicitlyIncluded(*a) && IsAncestorOf(*a, *c))
                    underIncludable = true;
            if (!underIncludable)
                c->IsExplicitlyIncluded = true;
        }
    }

    log(QStringLiteral("Verifying explicitly specified writers/components ..."));
    // The checks read the flags set above, so they must follow the exclusions. They run before the
    // first AddComponent, so a failed check raises its error while the service has received
    // nothing from this call. They change no flag themselves.
    for (const QString &item : Include) {
        if (item.contains(QLatin1Char(':')))
            VerifyExplicitComponent(Writers, item, Log);
        else
            VerifyExplicitWriter(Writers, item, Log);
    }

    Report(10);
    for (auto &w : Writers) {
        if (w->IsExcluded)
            continue;
        log(QStringLiteral(" * Writer \"%1\":").arg(w->WriterName));
        for (auto &c : w->Components) {
            if (!c->IsExplicitlyIncluded)
                continue;
            log(QStringLiteral("  - Add component %1").arg(c->FullPath));
            // The service identifies a component by logical path and name separately; FullPath
            // serves only for comparisons and log lines here.
            CheckCom(Service.AddComponent(w->InstanceId, w->WriterId, c->CompType, c->LogicalPath, c->CompName),
                     QStringLiteral("TVolumeShadowCopy.SelectComponentsForBackup:VssBackupComponents.AddComponent"), Log);
        }
    }
}
