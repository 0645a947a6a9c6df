/*
 * Supplies the message texts of the task files, each passed through gtx again on every call, so no
 * translated text is kept here. The placeholders %s and %u stay in the returned text for the
 * caller to fill.
 */
#include "tasks/TaskFileConsts.h"

#include "foundation/GetText.h"

namespace TaskFileConsts {

QString rsSaveTaskError() { return gtx("Error saving task \"%s\"!"); }
QString rsUpdateTaskError() { return gtx("Could not update task file: \"%s\""); }
QString rsNoTaskFile() { return gtx("\"%s\" is not a valid task file!"); }
QString rsDamagedTaskFile() { return gtx("Task file \"%s\" is incomplete or damaged!"); }
QString rsRootDirectory() { return gtx("<root directory>"); }
QString rsBackupTask() { return gtx("Backup task"); }
QString rsApplyDirFilters() { return gtx("Applying directory filters"); }
QString rsFtpConnection() { return gtx("FTP connection"); }
// The caller's arguments must follow the order server, port, user; the proxy text below takes the
// same three.
QString rsFtpPasswordNeeded() { return gtx("Connection to FTP server: %s:%u\r\nfor user: %s\r\nrequires a password!"); }
QString rsProxyPasswordNeeded()
{
    return gtx("Connection to FTP proxy server: %s:%u\r\nfor user: %s\r\nrequires a password!");
}
QString rsMailProfileNote() { return gtx("Thunderbird mail backup"); }
QString rsNoTls() { return gtx("No"); }
QString rsInvalidSize() { return gtx("Invalid size value!"); }

} // namespace TaskFileConsts
