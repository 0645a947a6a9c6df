// Translatable texts of starting and waiting for programs.
#pragma once

#include <QString>

namespace UnitConsts {

QString rsErrorExecutingProcess(); // "Error executing process"
QString rsStdoutPipeFailed();      // "Stdout pipe creation failed"

} // namespace UnitConsts
