/*
 * Each function passes its English text to gtx anew on every call, so no text is looked up at
 * static initialisation or cached here.
 */
#include "foundation/FileUtilsConsts.h"

#include "foundation/GetText.h"

namespace FileUtilsConsts {

// Has two placeholders, as does the next text; a caller must fill both.
QString rsCannotCreateFile() { return gtx("Cannot create file \"%s\". %s"); }
QString rsCannotOpenFile() { return gtx("Cannot open file \"%s\". %s"); }
QString rsFileNotFound() { return gtx("File not found: \"%s\""); }
QString rsErrorOpening() { return gtx("Error opening \"%s\""); }
QString rsErrorCreating() { return gtx("Error creating \"%s\""); }
QString rsErrorReading() { return gtx("Error reading from \"%s\""); }
QString rsErrorWriting() { return gtx("Error writing to \"%s\""); }
QString rsErrorSettingTimes() { return gtx("Error setting timestamps of \"%s\""); }
QString rsErrorSettingAttr() { return gtx("Error setting attributes of \"%s\""); }
// Has no placeholder, unlike the texts above, so there is nothing to fill in.
QString rsNotAvailable() { return gtx("not available"); }

} // namespace FileUtilsConsts
