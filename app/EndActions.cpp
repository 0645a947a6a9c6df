/*
 * Maps the ways of ending a session to power-layer actions, to log words and to the mode finally
 * used. The functions keep no state.
 */
#include "EndActions.h"

#include "foundation/GetText.h"

win::TPowerAction PowerActionFor(TDownMode mode, bool &force)
{
    force = true;
    switch (mode) {
    case TDownMode::PowerOff: return win::TPowerAction::paPowerOff;
    case TDownMode::Shutdown:
    case TDownMode::IdleOff:
    case TDownMode::Hybrid: return win::TPowerAction::paShutdown;
    case TDownMode::Restart: return win::TPowerAction::paReboot;
    // None is not "do nothing" here: it logs off like an unknown mode, so callers must sort it out
    // beforehand.
    case TDownMode::None:
    case TDownMode::LogOff:
    default: return win::TPowerAction::paLogOff;
    }
}

QString SessionWord(TDownMode mode)
{
    switch (mode) {
    case TDownMode::PowerOff:
    case TDownMode::Shutdown:
    case TDownMode::Hybrid: return gtx("shutdown");
    case TDownMode::Restart: return gtx("restart");
    default: return gtx("logoff");
    }
}

TDownMode SessionEndMode(bool logoffQuery, TDownMode settingsMode, bool lockComputer)
{
    if (logoffQuery)
        return TDownMode::LogOff;
    // A log-off query has already won above; with locking, only Hybrid is changed.
    if (settingsMode == TDownMode::Hybrid && lockComputer)
        return TDownMode::Shutdown;
    return settingsMode;
}
