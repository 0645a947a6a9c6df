// Translatable texts of the starter's own code.
#pragma once

#include <QString>

namespace StarterConsts {

QString rsNotFound();            // "\"%s\" not found on this system!"
QString rsStart();               // "Start: "
QString rsEnd();                 // "End"
QString rsUnknownGroup();        // "Unknown group: "
QString rsCanceledByUser();      // "Canceled by user"
QString rsShutdown();            // "The system will be shut down!"
QString rsRestart();             // "The system will be restarted!"
QString rsLogoff();              // "The user will be logged off!"
QString rsStandby();             // "The system will enter the standby state!"
QString rsHibernate();           // "The system will enter the hibernate state!"
QString rsBackupGroup();         // "Backup group:"
QString rsUserName();            // "User name: "
QString rsBackupTask();          // "Backup task"
QString rsNoTasks();             // "No backup tasks specified!"
QString rsAskGroupPassword();    // "Enter the password for user \"%s\"\r\nto start the the backups of group \"%s\""
QString rsAskTaskPassword();     // "Enter the password for user \"%s\"\r\nto start the backup task \"%s\""
QString rsOrvaneError();         // "Error reported by Orvane: %s"
QString rsOrvaneStartError();    // "Error on starting Orvane: %s"
QString rsOrvaneExecError();     // "Error on executing Orvane: %s"
QString rsStartAsUser();         // "Start configurated backups as different user:"
QString rsOnlyBackup();          // "Only backup"
QString rsBackupStandby();       // "Backup + Standby"
QString rsBackupHibernate();     // "Backup + Hibernate"
QString rsBackupLogoff();        // "Backup + Logoff"
QString rsBackupRestart();       // "Backup + Restart"
QString rsBackupShutdown();      // "Backup + Shutdown"
QString rsTerminateAll();        // "Terminate all running programs before starting backups"
QString rsMailSubject();         // "OrvStarter error report"

} // namespace StarterConsts
