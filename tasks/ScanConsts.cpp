/*
 * Supplies the scan's display texts, calling gtx anew each time instead of storing a translated
 * string.
 */
#include "tasks/ScanConsts.h"

#include "foundation/GetText.h"

namespace ScanConsts {

QString rsProgramTitle() { return gtx("Orvane - "); }
QString rsScanningDirectories() { return gtx("Scanning directories"); }
QString rsFound() { return gtx("Found: "); }
QString rsApplyingDirFilters() { return gtx("Applying directory filters"); }

} // namespace ScanConsts
