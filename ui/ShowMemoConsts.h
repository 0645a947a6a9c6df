// Translatable texts of the text and log viewer (text domain "dialogs").
#pragma once

#include "foundation/GetText.h"

namespace ShowMemoConsts {

// Each text is a function, not a constant, so dgtx runs at every call and not once during static
// initialization. The English text is also the lookup key: changing it here detaches its
// translations. An & marks the letter that follows as the keyboard shortcut.
inline QString Open() { return dgtx("dialogs", "&Open"); }
inline QString UpdateHint() { return dgtx("dialogs", "Update"); }
inline QString FontHint() { return dgtx("dialogs", "Select font"); }
inline QString CodePageHint() { return dgtx("dialogs", "Select codepage"); }
inline QString Print() { return dgtx("dialogs", "&Print"); }
inline QString Delete() { return dgtx("dialogs", "&Delete"); }
inline QString Search() { return dgtx("dialogs", "&Search"); }
inline QString Close() { return dgtx("dialogs", "Close"); }
inline QString PrevSection() { return dgtx("dialogs", "Go to previous section"); }
inline QString NextSection() { return dgtx("dialogs", "Go to next section"); }
inline QString PrevError() { return dgtx("dialogs", "Go to previous error"); }
inline QString NextError() { return dgtx("dialogs", "Go to next error"); }
inline QString Automatic() { return dgtx("dialogs", "Automatic"); }
inline QString FileLabel() { return dgtx("dialogs", "File: "); }
// The %s stands for a value filled in by the caller, so a translation has to keep it, as in the
// other texts with %s or %u.
inline QString NotFound() { return dgtx("dialogs", "\"%s\" not found!"); }
// Two numbers go in, the line first and the total second, for example " Line: 5 of 120".
inline QString LinePos() { return dgtx("dialogs", " Line: %u of %u"); }
inline QString ErrorLoading() { return dgtx("dialogs", "Error loading file: \"%s\""); }
inline QString NoFurtherSections() { return dgtx("dialogs", "No further sections!"); }
inline QString NoFurtherErrors() { return dgtx("dialogs", "No further errors!"); }
inline QString DeleteSelection() { return dgtx("dialogs", "Delete selected text?"); }
inline QString DeleteFileQuery() { return dgtx("dialogs", "Delete file \"%s\"?"); }
inline QString PrintSelection() { return dgtx("dialogs", "Print selected lines?"); }
inline QString Page() { return dgtx("dialogs", "Page: %u"); }

// The find dialog.
inline QString Find() { return dgtx("dialogs", "Find"); }
// The shortcut letters of the find dialog are N, F, W, C, U and D. They have to differ within one
// window, so a new text here needs a letter of its own.
inline QString FindWhat() { return dgtx("dialogs", "Fi&nd what:"); }
inline QString FindNext() { return dgtx("dialogs", "&Find Next"); }
inline QString WholeWord() { return dgtx("dialogs", "Match &whole word only"); }
inline QString MatchCase() { return dgtx("dialogs", "Match &case"); }
inline QString Direction() { return dgtx("dialogs", "Direction"); }
inline QString Up() { return dgtx("dialogs", "&Up"); }
inline QString Down() { return dgtx("dialogs", "&Down"); }
inline QString Cancel() { return dgtx("dialogs", "Cancel"); }

} // namespace ShowMemoConsts
