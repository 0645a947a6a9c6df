// Translatable texts of the task files and their settings.
#pragma once

#include <QString>

namespace TaskFileConsts {

QString rsSaveTaskError();      // "Error saving task "%s"!"
QString rsUpdateTaskError();    // "Could not update task file: "%s""
QString rsNoTaskFile();         // ""%s" is not a valid task file!"
QString rsDamagedTaskFile();    // "Task file "%s" is incomplete or damaged!"
QString rsRootDirectory();      // "<root directory>"
QString rsBackupTask();         // "Backup task"
QString rsApplyDirFilters();    // "Applying directory filters"
QString rsFtpConnection();      // "FTP connection"
QString rsFtpPasswordNeeded();  // "Connection to FTP server: %s:%u\r\nfor user: %s\r\nrequires a password!"
QString rsProxyPasswordNeeded(); // "Connection to FTP proxy server: %s:%u\r\nfor user: %s\r\nrequires a password!"
QString rsMailProfileNote();    // "Thunderbird mail backup"
QString rsNoTls();              // "No"
QString rsInvalidSize();        // "Invalid size value!"

} // namespace TaskFileConsts
