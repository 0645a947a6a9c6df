// Translatable texts of the file utilities, drives and network shares.
#pragma once

#include <QString>

namespace FileUtilsConsts {

QString rsCannotCreateFile();     // "Cannot create file "%s". %s"
QString rsCannotOpenFile();       // "Cannot open file "%s". %s"
QString rsFileNotFound();         // "File not found: "%s""
QString rsErrorOpening();         // "Error opening "%s""
QString rsErrorCreating();        // "Error creating "%s""
QString rsErrorReading();         // "Error reading from "%s""
QString rsErrorWriting();         // "Error writing to "%s""
QString rsErrorSettingTimes();    // "Error setting timestamps of "%s""
QString rsErrorSettingAttr();     // "Error setting attributes of "%s""
QString rsNotAvailable();         // "not available"

} // namespace FileUtilsConsts
