// Translatable texts of the progress window (the program's default text domain) and of the
// status windows (text domain "dialogs").
#pragma once

#include "foundation/GetText.h"

namespace ProgressConsts {

// Progress window
inline QString rsDestination() { return gtx("Destination"); }
// The texts are functions rather than constants, so gtx runs at each call and not once while
// static objects are being set up.
inline QString rsTotal() { return gtx("Total:"); }
inline QString rsStatus() { return gtx("Status:"); }
inline QString rsCancel() { return gtx("Cancel"); }
// CountdownCaption appends the seconds to this text, as in "Done (10 s)", so it must also read
// well with a suffix.
inline QString rsDone() { return gtx("Done"); }
inline QString rsLog() { return gtx("Log"); }
inline QString rsRepeat() { return gtx("Repeat"); }
inline QString rsSubsequentAction() { return gtx("Subsequent action"); }
inline QString rsActionNone() { return gtx("None"); }
inline QString rsActionShutdown() { return gtx("Shutdown"); }
inline QString rsActionLogoff() { return gtx("Logoff"); }
inline QString rsActionStandby() { return gtx("Standby"); }
inline QString rsActionHibernate() { return gtx("Hibernate"); }
inline QString rsPause() { return gtx("Pause"); }
inline QString rsContinue() { return gtx("Continue"); }
inline QString rsMinimize() { return gtx("Minimize"); }
// The blanks on both sides belong to the text: FilePercentText and TotalPercentText join the
// percentage and the amount with nothing else between them. A translation without them would run
// the parts together.
inline QString rsOf() { return gtx(" of "); }
// Carries no colon, unlike rsTotal, because ProgressInfoText adds ": " itself.
inline QString rsTotalProgress() { return gtx("Total progress"); }
inline QString rsBackupCompleted() { return gtx("Backup completed"); }
inline QString rsConfirmCancel() { return gtx("Do you really want to cancel the action?"); }
inline QString rsAutoCancel() { return gtx("An automatic backup is running!\r\nDo you really want to cancel?"); }
inline QString rsOnlyCurrent() { return gtx("Only current"); }
inline QString rsCancelAll() { return gtx("Cancel all"); }

// Source kinds
inline QString rsSrcFile() { return gtx("File"); }
// The source kinds hold no trailing blank; SourceTypeText adds it.
inline QString rsSrcDirectory() { return gtx("Directory"); }
inline QString rsSrcZip() { return gtx("Zip archive"); }
inline QString rsSrcTempZip() { return gtx("Temporary zip archive"); }

// What happens to the current file
inline QString rsIsCopied() { return gtx("is being copied"); }
inline QString rsIsCompressed() { return gtx("is being compressed"); }
inline QString rsIsDecompressed() { return gtx("is being decompressed"); }
inline QString rsIsEncrypted() { return gtx("is being encrypted"); }
inline QString rsIsDecrypted() { return gtx("is being decrypted"); }
// Serves both TFileAction::Verify and TFileAction::ZipVerify.
inline QString rsIsVerified() { return gtx("is being verified"); }
// A suffix, not a text of its own: ActionText appends it to the current action, giving for example
// "is being copied and verified". The leading blank is the only separator.
inline QString rsAndVerified() { return gtx(" and verified"); }
inline QString rsIsFtpWritten() { return gtx("is being written via FTP"); }
inline QString rsIsFtpRead() { return gtx("is being read via FTP"); }
inline QString rsIsScanned() { return gtx("is being scanned"); }
inline QString rsIsZipAdded() { return gtx("is being added to zip archive"); }
inline QString rsIsPrepared() { return gtx("is being prepared"); }

// File counts
inline QString rsNoFiles() { return gtx("No files"); }
inline QString rsOneFile() { return gtx("1 file"); }
// Goes to CountText together with the forms for none and one. The %u marks the place of the
// number, so a translation has to keep it.
inline QString rsFiles() { return gtx("%u files"); }

// Status windows
inline QString rsStatCancel() { return dgtx("dialogs", "Cancel"); }
// Looked up in another domain than the progress window texts. rsCancel and rsStatCancel share the
// English word but may be translated differently, so one should not replace the other.
inline QString rsListClose() { return dgtx("dialogs", "Close"); }
inline QString rsShowOK() { return dgtx("dialogs", "OK"); }
inline QString rsShowText() { return dgtx("dialogs", "Show text"); }

} // namespace ProgressConsts
