/*
 * Fetches two texts on process failures through gtx on each call.
 */
#include "ProcessConsts.h"

#include "GetText.h"

namespace UnitConsts {

QString rsErrorExecutingProcess() { return gtx("Error executing process"); }
QString rsStdoutPipeFailed() { return gtx("Stdout pipe creation failed"); }

} // namespace UnitConsts
