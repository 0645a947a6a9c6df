#include "engine/VssErrors.h"

#include <QHash>

namespace {

struct CodeText
{
    quint32 code;
    const char *text;
};

// The service's codes in the order of the platform's list, each with its text. The corrupt and
// the invalid XML document share one text.
const CodeText kCodes[] = {
    {0x00000000, "Operation succeeded"},
    {0x00000001, "Operation succeeded but returned \"FALSE\""},
    {0x8000FFFF, "Catastrophic failure"},
    {0x8007000E, "Ran out of memory"},
    {0x80004001, "Not implemented"},
    {0x80010119, "Security must be initialized before any interfaces are marshalled or unmarshalled. It cannot be "
                 "changed once initialized."},
    {0x8001011A, "No security packages are installed on this machine or the user is not logged on or there are no "
                 "compatible security packages between the client and server."},
    {0x80042301, "VSS: called function was in incorrect state"},
    {0x80042302, "VSS: an unexpected error was encountered"},
    {0x80042303, "VSS: provider has already been registered"},
    {0x80042304, "VSS: provider is not registered"},
    {0x80042306, "VSS: provider had an error"},
    {0x80042307, "VSS: provider is currently in use"},
    {0x80042308, "VSS: specified object was not found"},
    {0x00042309, "VSS: asynchronous operation is pending"},
    {0x0004230A, "VSS: asynchronous operation has completed"},
    {0x0004230B, "VSS: asynchronous operation has been cancelled"},
    {0x8004230C, "VSS: specified volume is not supported"},
    {0x8004230E, "VSS: provider does not support the specified volume"},
    {0x8004230D, "VSS: object already exists."},
    {0x8004230F, "VSS:  unexpected provider error"},
    {0x80042310, "VSS: XML document is invalid"},
    {0x80042311, "VSS: XML document is invalid"},
    {0x80042312, "VSS: maximum number of volumes reached"},
    {0x80042313, "VSS: provider timed out while flushing data"},
    {0x80042314, "VSS: provider timed out while holding writes"},
    {0x80042315, "VSS: problems while sending events to writers"},
    {0x80042316, "VSS: Another shadow copy creation is already in progress"},
    {0x80042317, "VSS: maximum number of shadow copies reached"},
    {0x80042318, "VSS: problem occurred while trying to contact writers"},
    {0x80042319, "VSS: writer did not respond to a GatherWriterStatus"},
    {0x8004231A, "VSS: writer has already successfully called the Subscribe function"},
    {0x8004231B, "VSS: provider does not support the specified shadow copy type"},
    {0x8004231D, "VSS: specified shadow copy storage association is in use"},
    {0x8004231E, "VSS: Maximum number of shadow copy storage associations already reached"},
    {0x8004231F, "VSS: Insufficient storage available"},
    {0x80042320, "VSS: No shadow copies were successfully imported"},
    {0x80042321, "VSS: Some shadow copies were not successfully imported"},
    {0x80042322, "VSS: maximum number of remote machines has been reached."},
    {0x80042323, "VSS: remote server is unavailable"},
    {0x80042324, "VSS: that does not support remote shadow-copy creation"},
    {0x80042325, "VSS: revert is currently in progress"},
    {0x80042326, "VSS: volume being reverted was lost during revert"},
    {0x80042327, "VSS: reboot is required after this operation"},
    {0x80042328, "VSS: timeout occurred while freezing a transaction manager"},
    {0x80042329, "VSS: Too much time elapsed between freezing and thawing"},
    {0x8004232A, "VSS: volume is not mounted on the local host"},
    {0x8004232B, "VSS: timeout occurred while preparing a cluster shared volume"},
    {0x800423F0, "VSS: shadow-copy set contains only a subset of the volumes"},
    {0x800423F1, "VSS: resource allocation failed"},
    {0x800423F2, "VSS: timeout expired between Freeze and Thaw"},
    {0x800423F3, "VSS: writer experienced a transient error"},
    {0x800423F4, "VSS: writer experienced a non-transient error"},
    {0x800423F5, "VSS: writer experienced an error while trying to recover"},
    {0x800423F6, "VSS: break operation failed, partition identities could not be reverted"},
    {0x800423F7, "VSS: version of hardware provider does not support this operation"},
    {0x800423F8, "VSS: expected disk did not arrive in the system"},
    {0x800423F9, "VSS: expected hidden volume did not arrive in the system"},
    {0x800423FA, "VSS: expected volume did not arrive in the system"},
    {0x800423FB, "VSS: autorecovery operation failed"},
    {0x800423FC, "VSS: error processing the dynamic disks"},
    {0x800423FD, "VSS: Backup Components Document is non-transportable"},
    {0x800423FE, "VSS: MBR signature or GPT ID could not be set"},
    {0x800423FF, "VSS: LUN resynchronization operation could not be started"},
    {0x80042400, "VSS: clustered disks could not be enumerated"},
    {0x80042401, "VSS: too few disks on this computer"},
    {0x80042402, "VSS: cannot create a disk on this computer needed to restore"},
    {0x80042403, "VSS: computer needs to be restarted to finish preparing a hard disk for restore"},
    {0x80042404, "VSS: backup failed due to a missing disk for a dynamic volume"},
    {0x80042405, "VSS: Automated System Recovery failed"},
    {0x80042406, "VSS: data disk is currently set as active in BIOS."},
    {0x80042407, "VSS: disk that is set as active in BIOS is too small"},
    {0x80042408, "VSS: failed to find enough suitable disks"},
    {0x80042409, "VSS: writer status is not available"},
    {0x8004232C, "VSS: operation would overwrite a volume that is not explicitly selected"},
    {0x8004232D, "VSS: shadow copy ID was not found"},
    {0x8004232E, "VSS: specified volume is nested too deeply"},
    {0x8004240A, "critical dynamic disk is a Virtual Hard Disk"},
    {0x80042410, "critical volume exists on a disk which cannot be backed up by ASR"},
    {0x80042411, "No disk that can be used for recovering the system disk found"},
    {0x80042412, "no fixed disk found that can be used to recreate volumes"},
    {0x80042413, "no disk found which it can use for recreating volumes"},
    {0x80042414, "Restore failed because a disk which was critical at backup is excluded"},
    {0x80042415, "active system partition is hidden"},
};

} // namespace

QString VssErrorText(VssHResult Code)
{
    static const QHash<quint32, QString> table = [] {
        QHash<quint32, QString> t;
        for (const CodeText &c : kCodes)
            t.insert(c.code, QString::fromLatin1(c.text));
        return t;
    }();
    return table.value(quint32(Code), QStringLiteral("<Unknown error code>"));
}

QString VssWriterStateText(int State)
{
    static const char *texts[] = {
        "Writer state : stable",
        "Writer state : waiting for freeze",
        "Writer state : waiting for thaw",
        "Writer state : waiting for post snapshot",
        "Writer state : waiting for backup complete",
        "Writer state : failed at identy",
        "Writer state : failed at prepare backup",
        "Writer state : failed at prepare snapshot",
        "Writer state : failed at freeze",
        "Writer state : failed at thaw",
        "Writer state : failed at post snapshot",
        "Writer state : failed at backup complete",
        "Writer state : failed at restore",
        "Writer state : failed at post restore",
    };
    if (State >= 1 && State <= 14)
        return QString::fromLatin1(texts[State - 1]);
    return QStringLiteral("Unknown constant: %1").arg(State);
}

void CheckCom(VssHResult Result, const QString &CallName, const TOutputString &Log)
{
    if (!vss::Failed(Result))
        return;
    const QString name = CallName.isEmpty() ? QStringLiteral("<unknown>") : CallName;
    const QString text = VssErrorText(Result);
    if (Log) {
        Log(QStringLiteral("ERROR : COM call \"%1\" failed.").arg(name));
        Log(QStringLiteral("- Returned HRESULT = $%1").arg(QString::number(quint32(Result), 16).toUpper().rightJustified(8, u'0')));
        Log(QStringLiteral("- Error text: %1").arg(text));
    }
    throw EOleError(CallName + QStringLiteral(" (") + text + u')', Result);
}
