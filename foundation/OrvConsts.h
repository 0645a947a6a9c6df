// Translatable texts of the program services, destinations, log names and automatic tasks.
#pragma once

#include <QString>

namespace OrvConsts {

// Destinations and volume-label paths
QString rsVolumeNotFound();       // "Volume %s not found!\r\nPlease insert medium!"
QString rsNoVolumeName();         // "No volume name available for "
QString rsNetPasswordNeeded();    // "Network connection to "%s" for user "%s" requires a password!"
QString rsDestNotAvailable();     // "Backup destination not available"
QString rsDestLocalDrive();       // "Backup destination on local drive"
QString rsDestServer();           // "Backup destination on server"
QString rsSizeFreeOf();           // " (%s free of %s)"

} // namespace OrvConsts
