// Translatable texts of the selection descriptions.
#pragma once

#include <QString>

namespace SelectionConsts {

QString rsAll();           // "all"
QString rsFromDate();      // "from %s"
QString rsToDate();        // "to %s"
QString rsFromToDate();    // "from %s to %s"
QString rsTodayFrom();     // "today from %s"
QString rsNotOlderThan();  // "not older than %s"
QString rsOlderThan();     // "older than %s"
QString rsSinceUpdate();   // "U"
QString rsCreationMark();  // "[C]"
QString rsBothMark();      // "[B]"
QString rsDay();           // "day"
QString rsDays();          // "days"
QString rsOnlyFilter();    // "only %s"
QString rsAllExcept();     // "all except %s"
QString rsAllFiles();      // "All files"
QString rsNotAvailable();  // "not available"
QString rsNoFiles();       // "No files"
QString rsOneFileTotal();  // "1 file totaling %s"
QString rsFilesTotal();    // "%u files totaling %s"

} // namespace SelectionConsts
