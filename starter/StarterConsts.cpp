#include "StarterConsts.h"

#include "foundation/GetText.h"

namespace StarterConsts {

QString rsNotFound() { return gtx("\"%s\" not found on this system!"); }
QString rsStart() { return gtx("Start: "); }
QString rsEnd() { return gtx("End"); }
QString rsUnknownGroup() { return gtx("Unknown group: "); }
QString rsCanceledByUser() { return gtx("Canceled by user"); }
QString rsShutdown() { return gtx("The system will be shut down!"); }
QString rsRestart() { return gtx("The system will be restarted!"); }
QString rsLogoff() { return gtx("The user will be logged off!"); }
QString rsStandby() { return gtx("The system will enter the standby state!"); }
QString rsHibernate() { return gtx("The system will enter the hibernate state!"); }
QString rsBackupGroup() { return gtx("Backup group:"); }
QString rsUserName() { return gtx("User name: "); }
QString rsBackupTask() { return gtx("Backup task"); }
QString rsNoTasks() { return gtx("No backup tasks specified!"); }
QString rsAskGroupPassword()
{
    return gtx("Enter the password for user \"%s\"\r\nto start the the backups of group \"%s\"");
}
QString rsAskTaskPassword() { return gtx("Enter the password for user \"%s\"\r\nto start the backup task \"%s\""); }
QString rsOrvaneError() { return gtx("Error reported by Orvane: %s"); }
QString rsOrvaneStartError() { return gtx("Error on starting Orvane: %s"); }
QString rsOrvaneExecError() { return gtx("Error on executing Orvane: %s"); }
QString rsStartAsUser() { return gtx("Start configurated backups as different user:"); }
QString rsOnlyBackup() { return gtx("Only backup"); }
QString rsBackupStandby() { return gtx("Backup + Standby"); }
QString rsBackupHibernate() { return gtx("Backup + Hibernate"); }
QString rsBackupLogoff() { return gtx("Backup + Logoff"); }
QString rsBackupRestart() { return gtx("Backup + Restart"); }
QString rsBackupShutdown() { return gtx("Backup + Shutdown"); }
QString rsTerminateAll() { return gtx("Terminate all running programs before starting backups"); }
QString rsMailSubject() { return gtx("OrvStarter error report"); }

} // namespace StarterConsts
