// Translatable texts of the file transfer engine.
// Each function returns the text in the current language; the English text is the message id.
// Texts with "%s" are format strings for SafeFormatError (FileErrors.h) or the foundation's SafeFormat.
#pragma once

#include <QString>

namespace FileConsts {

// Severity prefixes of copy error codes (bits 8-11).
QString rsErrorPrefix();        // "Error - "
QString rsWarningPrefix();      // "Warning - "
QString rsError2Prefix();       // "Error(2) - "

// Operation names of copy error codes (bits 12-15).
QString rsOpCopy();             // "Copy"
QString rsOpGzip();             // "gzip"
QString rsOpGunzip();           // "gunzip"
QString rsOpZip();              // "Zip"
QString rsOpUnzip();            // "Unzip"
QString rsOpEncrypt();          // "Encrypt"
QString rsOpDecrypt();          // "Decrypt"

// Text of an error number (bits 0-7); empty for numbers without a text of their own
// (0 and the unassigned numbers).
QString rsErrorNumberText(unsigned number);
QString rsUnknownErrorCode();   // "Unknown error code ($%.8x)"

QString rsSystemError();        // "System error: %s"

// Messages of the file copy, the zip reader and writer and the tools.
QString rsErrorOpening();       // "Error opening "%s""
QString rsErrorCreating();      // "Error creating "%s""
QString rsErrorReading();   // "Error reading from "%s""
QString rsFolderBitOnFile(); // "The entry holds data but is marked as a folder"
QString rsLocalNameDiffers(); // "The local header names another file: "%s""
QString rsHeadersDisagree(); // "The local and the central header of "%s" disagree"
QString rsErrorExtracting(); // "Error extracting from "%s""
QString rsErrorWriting();     // "Error writing to "%s""
QString rsErrorVerifying();     // "Error verifying "%s""
QString rsErrorSettingAttr(); // "Error setting attributes of "%s""
QString rsErrorSettingTimes(); // "Error setting timestamps of "%s""
QString rsErrorSettingPerms(); // "Error setting permissions of "%s""
QString rsErrorWritingDirEntry(); // "Error writing directory entry: "%s""
QString rsErrorAddingDir(); // "Error adding directory to "%s""
QString rsErrorAddingFile();    // "Error adding file to "%s""
QString rsErrorAddingStream();  // "Error adding stream to "%s""
QString rsErrorComparing();     // "Error comparing file from "%s" to "%s""
QString rsErrorRenaming();      // "Error renaming file"
QString rsErrorWritingEndRecord(); // "Error writing end record"
QString rsFileNotFound();       // "File not found: "%s""

} // namespace FileConsts
