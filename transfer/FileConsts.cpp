#include "transfer/FileConsts.h"

#include "foundation/GetText.h"

namespace FileConsts {

QString rsErrorPrefix() { return gtx("Error - "); }
QString rsWarningPrefix() { return gtx("Warning - "); }
QString rsError2Prefix() { return gtx("Error(2) - "); }

QString rsOpCopy() { return gtx("Copy"); }
QString rsOpGzip() { return gtx("gzip"); }
QString rsOpGunzip() { return gtx("gunzip"); }
QString rsOpZip() { return gtx("Zip"); }
QString rsOpUnzip() { return gtx("Unzip"); }
QString rsOpEncrypt() { return gtx("Encrypt"); }
QString rsOpDecrypt() { return gtx("Decrypt"); }

QString rsErrorNumberText(unsigned number)
{
    switch (number) {
    case 1: return gtx("Could not create file");
    case 2: return gtx("Could not open file");
    case 3: return gtx("Could not close file");
    case 4: return gtx("Could not read from file");
    case 5: return gtx("Could not write to file");
    case 6: return gtx("Attributes could not be set");
    case 7: return gtx("Low disk space");
    case 8: return gtx("Illegal file header");
    case 9: return gtx("Corrupt file");
    case 10: return gtx("Encryption failed");
    case 11: return gtx("Decryption failed");
    case 12: return gtx("Verification failed");
    case 13: return gtx("Path too long");
    case 14: return gtx("File not found");
    case 15: return gtx("Timestamp could not be set");
    case 16: return gtx("Error copying document summary");
    case 17: return gtx("Timeout error on copying file");
    case 18: return gtx("Undefined stream");
    case 19: return gtx("Permissions could not be copied");
    case 20: return gtx("File already exists");
    case 21: return gtx("Size mismatch");
    case 22: return gtx("Could not open destination file for verification");
    case 23: return gtx("Could not create directory");
    case 24: return gtx("Could not read from FTP");
    case 25: return gtx("Could not write to FTP");
    case 26: return gtx("Could not connect to FTP server");
    case 27: return gtx("FTP connection was closed by server");
    case 28: return gtx("Could not open FTP data connection");
    case 29: return gtx("Timeout error on copying file via FTP");
    case 30: return gtx("Different content");
    case 31: return gtx("Error creating new zip segment");
    case 32: return gtx("Illegal zip signature");
    case 33: return gtx("Could not extract file");
    case 34: return gtx("Unsupported file format");
    case 35: return gtx("Could not rename temporary file");
    case 36: return gtx("Error reading next zip segment");
    case 37: return gtx("Error copying alternate data streams");
    case 38: return gtx("Error deleting file");
    case 40: return gtx("Invalid zip format");
    case 128: return gtx("Terminated by user");
    default: return {};
    }
}

QString rsUnknownErrorCode() { return gtx("Unknown error code ($%.8x)"); }
QString rsSystemError() { return gtx("System error: %s"); }

QString rsErrorOpening() { return gtx("Error opening \"%s\""); }
QString rsErrorCreating() { return gtx("Error creating \"%s\""); }
QString rsErrorReading() { return gtx("Error reading from \"%s\""); }
QString rsFolderBitOnFile() { return gtx("The entry holds data but is marked as a folder"); }
QString rsLocalNameDiffers() { return gtx("The local header names another file: \"%s\""); }
QString rsHeadersDisagree() { return gtx("The local and the central header of \"%s\" disagree"); }
QString rsErrorExtracting() { return gtx("Error extracting from \"%s\""); }
QString rsErrorWriting() { return gtx("Error writing to \"%s\""); }
QString rsErrorVerifying() { return gtx("Error verifying \"%s\""); }
QString rsErrorSettingAttr() { return gtx("Error setting attributes of \"%s\""); }
QString rsErrorSettingTimes() { return gtx("Error setting timestamps of \"%s\""); }
QString rsErrorSettingPerms() { return gtx("Error setting permissions of \"%s\""); }
QString rsErrorWritingDirEntry() { return gtx("Error writing directory entry: \"%s\""); }
QString rsErrorAddingDir() { return gtx("Error adding directory to \"%s\""); }
QString rsErrorAddingFile() { return gtx("Error adding file to \"%s\""); }
QString rsErrorAddingStream() { return gtx("Error adding stream to \"%s\""); }
QString rsErrorComparing() { return gtx("Error comparing file from \"%s\" to \"%s\""); }
QString rsErrorRenaming() { return gtx("Error renaming file"); }
QString rsErrorWritingEndRecord() { return gtx("Error writing end record"); }
QString rsFileNotFound() { return gtx("File not found: \"%s\""); }

} // namespace FileConsts
