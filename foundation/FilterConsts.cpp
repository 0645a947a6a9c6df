/*
 * Holds the name filter's two error texts, fetched through gtx.
 */
#include "FilterConsts.h"

#include "GetText.h"

namespace UnitConsts {

QString rsIllegalRegEx() { return gtx("Illegal regular expression!"); }
QString rsIllegalMask() { return gtx("Illegal mask!"); }

} // namespace UnitConsts
