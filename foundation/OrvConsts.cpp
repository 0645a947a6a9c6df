#include "OrvConsts.h"

#include "GetText.h"

namespace OrvConsts {

QString rsVolumeNotFound() { return gtx("Volume %s not found!\r\nPlease insert medium!"); }
QString rsNoVolumeName() { return gtx("No volume name available for "); }
QString rsNetPasswordNeeded() { return gtx("Network connection to \"%s\" for user \"%s\" requires a password!"); }
QString rsDestNotAvailable() { return gtx("Backup destination not available"); }
QString rsDestLocalDrive() { return gtx("Backup destination on local drive"); }
QString rsDestServer() { return gtx("Backup destination on server"); }
QString rsSizeFreeOf() { return gtx(" (%s free of %s)"); }

} // namespace OrvConsts
