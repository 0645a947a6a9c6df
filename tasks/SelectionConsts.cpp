/*
 * Wraps the message texts of the selection descriptions in functions that call gtx afresh each
 * time, so no translated text is kept here.
 */
#include "tasks/SelectionConsts.h"

#include "foundation/GetText.h"

namespace SelectionConsts {

QString rsAll() { return gtx("all"); }
QString rsFromDate() { return gtx("from %s"); }
QString rsToDate() { return gtx("to %s"); }
// The first %s takes the start and the second the end, so arguments must be passed in that order.
QString rsFromToDate() { return gtx("from %s to %s"); }
QString rsTodayFrom() { return gtx("today from %s"); }
QString rsNotOlderThan() { return gtx("not older than %s"); }
QString rsOlderThan() { return gtx("older than %s"); }
QString rsSinceUpdate() { return gtx("U"); }
QString rsCreationMark() { return gtx("[C]"); }
QString rsBothMark() { return gtx("[B]"); }
QString rsDay() { return gtx("day"); }
QString rsDays() { return gtx("days"); }
QString rsOnlyFilter() { return gtx("only %s"); }
QString rsAllExcept() { return gtx("all except %s"); }
QString rsAllFiles() { return gtx("All files"); }
QString rsNotAvailable() { return gtx("not available"); }
QString rsNoFiles() { return gtx("No files"); }
// The singular has its count written out and takes only the size.
QString rsOneFileTotal() { return gtx("1 file totaling %s"); }
QString rsFilesTotal() { return gtx("%u files totaling %s"); }

} // namespace SelectionConsts
