// What the restore, verify and clean-up tools share when the backup lies in a directory of an
// FTP server: opening and re-opening the tool's connection with the server certificate checked
// as the task says, listing times, the check of remote names before they become local paths,
// the drive folder of a remote path, the secure-connection lines of the log and the message of a
// lost connection.
#pragma once

#include "tools/ToolServices.h"
#include "tools/FtpConnect.h"
#include "transfer/ExtFtp.h"
#include "transfer/FtpFileInfo.h"
#include "transfer/FtpParams.h"

#include <QString>

#include <memory>

namespace toolftp {

// Opens the client of a tool run: connected and standing in the remote directory of the
// settings, presenting the program's client certificates. Interactive runs ask for a missing
// password through Ui; unattended runs never wait for an answer. TempDir: the client's working
// folder (empty: the program's temporary folder); LogName: its protocol log (empty: the
// program's). False (and no client) on any failure, with Reason (when given) saying why.
bool OpenConnection(const TProgramContext &Program, const TFtpParams &Params, TToolUi &Ui, bool Interactive,
                    std::unique_ptr<TExtFtp> &Ftp, const QString &TempDir, const QString &LogName = QString(),
                    QString *Reason = nullptr);
// Connects the client of the scan again for the copy or deletion phase and enters the
// settings' directory. The server certificate is checked on this connection as on the first
// one: a server that now shows another certificate is refused.
bool Reconnect(TExtFtp &Ftp, const TFtpParams &Params);
// The connection of a run is alive, or restored standing in Dir. A connection that cannot be
// restored is lost for the rest of the run: Lost is set, the progress window says so and the
// run is stopped; a lost connection is never tried again.
bool KeepAlive(TExtFtp &Ftp, const QString &Dir, bool UpdateList, bool &Lost, TToolUi &Ui);
// Closes the connection; failures are ignored.
void Disconnect(TExtFtp &Ftp);

// The time of a listed entry: the UTC time when the listing gives one, else the local time.
TDateTime ListTime(const TFtpFileInfo &Info);
qint64 ListUnixTime(const TFtpFileInfo &Info);
// The listed time as local time for the tools' lists.
TDateTime ListLocalTime(const TFtpFileInfo &Info);

// A name from a listing that names one entry of its folder: not empty, no "." or "..", no
// path separator, drive or stream part, nothing a Windows name cannot hold. Names that fail
// never become a local path.
bool IsSafeRemoteName(const QString &Name);

// The local target of a remote path that lies inside a drive folder: the first "/" component
// that matches DriveId and names a drive letter gives "X:\" + the components after it (with
// "\"). Empty when there is none.
QString DriveTargetOfPath(const QString &Dir, const QString &DriveId);
// The remote path matches "*/" + DriveId + "/*" (with a trailing "/" added).
bool PathInDriveFolder(const QString &Dir, const QString &DriveId);

// With a secure connection asked for: the log line that it is used, or the warning line in the
// log and the mail that it is not.
void LogSecureState(TToolLog &Log, const TFtpParams &Params, bool UsedTls);

// "FTP connection lost!"
QString ConnectionLostText();

} // namespace toolftp
