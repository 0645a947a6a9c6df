// Translatable texts of the name filter.
#pragma once

#include <QString>

namespace UnitConsts {

QString rsIllegalRegEx(); // "Illegal regular expression!"
QString rsIllegalMask();  // "Illegal mask!"

} // namespace UnitConsts
