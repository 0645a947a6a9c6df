// Translatable texts of backups to FTP servers: connecting, the remote folders of the entries,
// uploads, remote security copies, archive uploads and the synchronisation of remote folders.
#pragma once

#include "foundation/GetText.h"

namespace FtpDestConsts {

// ---- connecting ------------------------------------------------------------------------------
inline QString rsUsingTls() { return gtx("Using secure connection (TLS)"); }
// Both placeholders are filled in order. The first stands directly between "available" and "on",
// so the text put there has to bring its own spacing or line break.
inline QString rsTlsNotAvailable() { return gtx("Requested secure connection is not available%son connection with \"%s\"!"); }
inline QString rsTryingToConnect() { return gtx("Trying to connect to FTP server"); }
inline QString rsConnectFailed() { return gtx("Connection to FTP server failed"); }
inline QString rsConnectEstablished() { return gtx("Connection to FTP server established"); }
// Ends in a blank because the value is appended to it, not formatted in.
inline QString rsUserName() { return gtx("User name: "); }
inline QString rsDirectoryWord() { return gtx("Directory"); }
inline QString rsInvalidFtpDir() { return gtx("Invalid FTP destination directory: "); }
inline QString rsFtpServer() { return gtx("FTP server: %s"); }
inline QString rsFtpConnection() { return gtx("FTP connection"); }

// ---- folders and files ---------------------------------------------------------------------------
inline QString rsCurrentFtpDir() { return gtx("Current FTP directory: \"%s\""); }
// The synchronisation appends the full remote path that could not be entered.
inline QString rsErrorChangingDir() { return gtx("Error changing to subdirectory on FTP server: "); }
inline QString rsDirUpError() { return gtx("\"DirUp\" error on FTP server"); }
// ProcessFile fills in the remote folder, its trailing slash and the stored name, and writes the
// line only in the detailed log.
inline QString rsExaminedAtFtp() { return gtx("File at FTP destination is being examined: \"%s\""); }
// uploadFile logs this after a two-second wait, with the current time in brackets, just before it
// tries to reconnect and repeats the upload once.
inline QString rsConnectionBroken() { return gtx("FTP connection broken - try to reconnect"); }
// uploadFile appends a colon and the quoted temporary name, since the upload does not yet have its
// stored name.
inline QString rsVerifying() { return gtx("Verifying"); }
inline QString rsDeletingEmptyDirs() { return gtx("Deleting empty directories"); }
// The count of deleted folders has three texts, for none, one and several. Only the last has a
// placeholder, so the caller has to choose by the number.
inline QString rsNoDirDeleted() { return gtx("No directory deleted"); }
inline QString rsOneDirDeleted() { return gtx("1 directory deleted"); }
inline QString rsDirsDeleted() { return gtx("%u directories deleted"); }
// Takes the stored name. uploadFile logs it when the old copy could not step aside, and then
// removes the temporary upload.
inline QString rsOldVersionKept() { return gtx("The previous version could not be moved away; the new upload was discarded: \"%s\""); }

// ---- archives ------------------------------------------------------------------------------------
inline QString rsErrorWritingFtp() { return gtx("Error writing to FTP server: "); }
inline QString rsZipCopiedToFtp() { return gtx("Zip archive \"%s\" was copied to FTP server"); }
// A bare lower-case word without a placeholder, as is the synchronisation text further down: the
// line around it comes from the caller.
inline QString rsSegments() { return gtx("segments"); }

// ---- synchronisation -----------------------------------------------------------------------------
inline QString rsScanningFtpDir() { return gtx("Scanning FTP subdirectory: \"%s\""); }
inline QString rsErrorReadingDirList() { return gtx("Error reading directory list from FTP server - directory: "); }
inline QString rsExistingSource() { return gtx("Existing source file: \"%s\""); }
inline QString rsKeptSecurityDir() { return gtx("Directory \"%s\" contains security copies and was not deleted"); }
inline QString rsDirWasDeleted() { return gtx("Directory was deleted: \"%s\""); }
inline QString rsBeingSynchronized() { return gtx("is being synchronized"); }
// Used by the synchronisation when the client has no error text of its own; the server's last
// response is appended.
inline QString rsLastFtpResponse() { return gtx("Last FTP response: "); }

} // namespace FtpDestConsts
