// How the program ends the session or suspends the machine: the end actions after a run and at
// the end of the program, the held-back end of the session with its backups, and the checks
// that decide whether an end action may happen. Every action goes through the power layer.
#pragma once

#include "foundation/ProgramSettings.h"
#include "platform/PowerActions.h"

#include <QString>

// The power-layer action and its force flag for a way of ending the session.
win::TPowerAction PowerActionFor(TDownMode mode, bool &force);
// The word of the event log entry of a held-back end of session ("shutdown", "restart", "logoff").
QString SessionWord(TDownMode mode);
// The way the session ends after held-back backups: log-off when the query was a log-off, else
// the settings' mode (hybrid shutdown with locking becomes a plain shutdown).
TDownMode SessionEndMode(bool logoffQuery, TDownMode settingsMode, bool lockComputer);
