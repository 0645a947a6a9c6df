#include "EndActions.h"

#include "foundation/GetText.h"

win::TPowerAction PowerActionFor(TDownMode mode, bool &force)
{
    force = true;
    switch (mode) {
    case dmPowerOff: return win::TPowerAction::paPowerOff;
    case dmShutdown:
    case dmIdleOff:
    case dmHybrid: return win::TPowerAction::paShutdown;
    case dmRestart: return win::TPowerAction::paReboot;
    case dmNone:
    case dmLogOff:
    default: return win::TPowerAction::paLogOff;
    }
}

QString SessionWord(TDownMode mode)
{
    switch (mode) {
    case dmPowerOff:
    case dmShutdown:
    case dmHybrid: return gtx("shutdown");
    case dmRestart: return gtx("restart");
    default: return gtx("logoff");
    }
}

TDownMode SessionEndMode(bool logoffQuery, TDownMode settingsMode, bool lockComputer)
{
    if (logoffQuery)
        return dmLogOff;
    if (settingsMode == dmHybrid && lockComputer)
        return dmShutdown;
    return settingsMode;
}
