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

namespace OrvConsts {

QString rsOnNextLogon() { return gtx("On next logon"); }
QString rsTomorrowOnLogon() { return gtx("Tomorrow on logon"); }
QString rsTodayAt() { return gtx("Today at "); }
QString rsNextDayAt() { return gtx("Next %s at %s"); }
QString rsOnLogoffNotBefore() { return gtx("On logoff not before %s"); }
QString rsFirstLogonOn() { return gtx("On first logon on "); }
QString rsTodayNextLogoff() { return gtx("Today on next logoff"); }
QString rsFirstLogoffOn() { return gtx("On first logoff on "); }
QString rsByRequest() { return gtx("By request"); }
QString rsDeactivated() { return gtx("Deactivated"); }
QString rsNoSchedule() { return gtx("No schedule configured!"); }
QString rsAsInTask() { return gtx("As defined in task"); }
QString rsAsInTaskDiff() { return gtx("As in task + Differential"); }
QString rsAsInTaskIncr() { return gtx("As in task + Incremental"); }
QString rsScheduleMode() { return gtx("Mode: "); }
QString rsWeekCycle() { return gtx("Daily - %u-week cycle\r\nFull on %s"); }
QString rsEach() { return gtx("each"); }
QString rsCurrentStep() { return gtx("Current step: %s"); }
QString rsWeek() { return gtx("week"); }
QString rsDay() { return gtx("day"); }
QString rsDailyWeeklyChange() { return gtx("Daily - weekly change (%s weeks)"); }
QString rsWeeklyChange() { return gtx("Weekly change (%s weeks)"); }
QString rsDailyChange() { return gtx("Daily change (%s days)"); }
QString rsOrdNone() { return gtx("no "); }
QString rsOrd1() { return gtx("1st "); }
QString rsOrd2() { return gtx("2nd "); }
QString rsOrd3() { return gtx("3rd "); }
QString rsOrdN() { return gtx("th "); }

} // namespace OrvConsts
