// Translatable texts of the message boxes and of the standard buttons (text domain "dialogs").
#pragma once

#include "foundation/GetText.h"

namespace KitConsts {

// Each function asks dgtx for its text when called, so nothing is looked up during static
// initialization and no translated string is stored here.
inline QString Information() { return dgtx("dialogs", "Information"); }
inline QString Warning() { return dgtx("dialogs", "Warning"); }
inline QString Error() { return dgtx("dialogs", "Error"); }
inline QString Confirm() { return dgtx("dialogs", "Confirm"); }

// In button texts Qt reads "&" as the mark of the Alt shortcut letter. "N&o to All" uses the o
// because "&No" already has the N.
inline QString BtnClose() { return dgtx("dialogs", "&Close"); }
inline QString BtnYes() { return dgtx("dialogs", "&Yes"); }
inline QString BtnNo() { return dgtx("dialogs", "&No"); }
inline QString BtnCancel() { return dgtx("dialogs", "Cancel"); }
inline QString BtnRetry() { return dgtx("dialogs", "&Retry"); }
inline QString BtnOK() { return dgtx("dialogs", "OK"); }
inline QString BtnAbort() { return dgtx("dialogs", "&Abort"); }
inline QString BtnIgnore() { return dgtx("dialogs", "&Ignore"); }
inline QString BtnAll() { return dgtx("dialogs", "&All"); }
inline QString BtnNoToAll() { return dgtx("dialogs", "N&o to All"); }
inline QString BtnYesToAll() { return dgtx("dialogs", "Yes to &All"); }
inline QString BtnHelp() { return dgtx("dialogs", "&Help"); }

} // namespace KitConsts
