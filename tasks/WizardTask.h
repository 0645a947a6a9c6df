// The new-task wizard without widgets: the record the wizard fills, the checks of its steps, and
// the new task made from the record through the task editor (the same task file code the task
// window saves with).
#pragma once

#include "foundation/EnumSet.h"
#include "foundation/ProgramSettings.h"
#include "foundation/DateTimeUtils.h"
#include "transfer/FtpParams.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class TTaskEditor;

// The wizard's choices of how files are stored (bit i = option i).
enum class TBackupOption : quint8 { GzipCompress, ZipCompress, Encrypt, Verify };
using TBackupOptions = TEnumSet<TBackupOption>;

// What the wizard is given and what it gives back (out fields only when it returns 6).
struct TBackupTask
{
    QString NewTaskName;    // the task file name chosen at the end
    QString TargetDir;      // the proposed / chosen local destination
    bool FtpTarget = false; // the destination is an FTP server
    TFtpParams FtpSettings;
    QString DirList;        // the source folders as comma text
    int TargetMode = 0;     // the task's "DestMode" number, 0..7
    QString ZipName;
    QByteArray EncPwd;
    TBackupOptions Options;
    int AutoNr = -1;        // the free automatic-backup entry reserved, -1 for none
    TAutoStart AutoMode = TAutoStart::None;
    TDateTime AutoTime = 0; // time of day (fraction of a day)
    quint32 AutoDays = 0x7F; // bit 0 Monday .. bit 6 Sunday
    bool Resume = false;
};

// The comma text of the source folders (an item with a blank, a comma or a quote enclosed in
// double quotes) and back.
QString WizardDirListText(const QStringList &Dirs);
QStringList WizardDirListItems(const QString &Text);

// The destination counts as a drive root (FTP: the server folder is empty).
bool WizardDestIsRoot(const QString &Dest, bool Ftp, const QString &FtpDirectory);
// A source is the destination or one of the folders above it (folder by folder, case ignored).
bool WizardSourceOverlapsDest(const QString &Dest, const QString &Source);
// The chosen folder for the destination edit: a drive root gets "Backup" appended.
QString WizardPickedTargetDir(const QString &Picked);

// The check of the method for several sources.
enum class TWizardMethodCheck { Ok, NamesNotUnique, SeveralDrives };
TWizardMethodCheck CheckWizardMethod(const QStringList &Sources, int TargetMode);
// The destination is the root of a source drive or a folder directly in it, for a method that
// keeps no drive folder.
bool WizardDestOnSourceDriveRoot(const QString &Dest, const QStringList &Sources, int TargetMode);
// The method needs a zip name.
bool WizardNeedsZipName(int TargetMode);

// The new task of a record: the editor's task is cleared and filled from the record (destination,
// method, processing, password, sources), then saved under NewTaskName. False when it could not be
// saved.
bool ApplyWizardTask(TTaskEditor &Editor, const TBackupTask &Task);
