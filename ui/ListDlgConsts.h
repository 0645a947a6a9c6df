// Translatable texts of the list dialogs (text domain "dialogs").
#pragma once

#include "foundation/GetText.h"

namespace ListDlgConsts {

// Supplies captions, hints, button texts and questions for list dialogs, each fetched through dgtx
// at the moment of the call. The English string is the lookup key, so changing its wording here
// also detaches it from its existing translation.
inline QString SelectFromListCaption() { return dgtx("dialogs", "Select item from list"); }
inline QString EditItems() { return dgtx("dialogs", "Edit items"); }
inline QString Add() { return dgtx("dialogs", "Add"); }
inline QString AddHint() { return dgtx("dialogs", "Add item"); }
inline QString Remove() { return dgtx("dialogs", "Remove"); }
inline QString RemoveHint() { return dgtx("dialogs", "Remove selected items"); }
inline QString Change() { return dgtx("dialogs", "Change"); }
inline QString EditItem() { return dgtx("dialogs", "Edit item"); }
inline QString Default() { return dgtx("dialogs", "Default"); }
// DefaultHint and ResetQuery look up the same string, so one translation serves both; different
// wording for one of them needs a key of its own.
inline QString DefaultHint() { return dgtx("dialogs", "Reset to default values"); }
inline QString RemoveAll() { return dgtx("dialogs", "Remove all"); }
inline QString RemoveAllHint() { return dgtx("dialogs", "Remove all items"); }
inline QString MoveItem() { return dgtx("dialogs", "Move item"); }
inline QString MoveUpHint() { return dgtx("dialogs", "Move item up"); }
inline QString MoveDownHint() { return dgtx("dialogs", "Move item down"); }
inline QString Prompt() { return dgtx("dialogs", "Prompt"); }
// OK and Cancel use the same domain and strings as BtnOK and BtnCancel in KitConsts, so both sets
// show the same words.
inline QString OK() { return dgtx("dialogs", "OK"); }
inline QString Cancel() { return dgtx("dialogs", "Cancel"); }
// The %s comes back unfilled, and translations have to keep it. QString::arg does not recognise
// %s, so the entry has to go in by replacement or printf-style formatting.
inline QString InvalidEntry() { return dgtx("dialogs", "Invalid entry: \"%s\""); }
inline QString RemoveItemQuery() { return dgtx("dialogs", "Remove item: \"%s\""); }
inline QString RemoveSelectedQuery() { return dgtx("dialogs", "Remove all selected items"); }
inline QString ClearListQuery() { return dgtx("dialogs", "Clear whole list"); }
inline QString ResetQuery() { return dgtx("dialogs", "Reset to default values"); }

inline QString SelectItemsCaption() { return dgtx("dialogs", "Select items"); }
inline QString SelectNone() { return dgtx("dialogs", "Select none"); }
inline QString SelectAll() { return dgtx("dialogs", "Select all"); }
inline QString SelectNoneHint() { return dgtx("dialogs", "Unselect all items"); }
inline QString SelectAllHint() { return dgtx("dialogs", "Select all items"); }

inline QString EditHistCaption() { return dgtx("dialogs", "Edit list entries"); }
inline QString RemoveItemHint() { return dgtx("dialogs", "Remove item"); }
inline QString Edit() { return dgtx("dialogs", "Edit"); }
// The "entry" texts are separate keys from the "item" ones above and are translated separately.
inline QString MoveEntry() { return dgtx("dialogs", "Move entry"); }
inline QString MoveEntryUpHint() { return dgtx("dialogs", "Move entry up"); }
inline QString MoveEntryDownHint() { return dgtx("dialogs", "Move entry down"); }
inline QString ItemExists() { return dgtx("dialogs", "Item \"%s\" already exists!"); }

} // namespace ListDlgConsts
