// Translatable texts of the source scan, the preview walk and the folder patterns.
#pragma once

#include <QString>

namespace ScanConsts {

QString rsProgramTitle();          // "Orvane - "
QString rsScanningDirectories();   // "Scanning directories"
QString rsFound();                 // "Found: "
QString rsApplyingDirFilters();    // "Applying directory filters"

} // namespace ScanConsts
