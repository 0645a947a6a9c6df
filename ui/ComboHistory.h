// History lists of plain combo boxes kept in a settings file: the items are the numbered
// keys "History0", "History1", ... of a section, most recent first. The drop-down count of a
// box (its maximum of visible items) is the default maximum.
#pragma once

#include <QString>

class QComboBox;

// Reads the history into the box's items (a missing section leaves them), selects the first
// item and shows a drop-down when more than one item is there, else an edit field only.
// A negative maximum means the box's drop-down count.
void LoadComboHistory(const QString &fileName, const QString &section, QComboBox *combo, int maximum,
                      bool decodeQuotes);
// Writes the items into the settings file.
void SaveComboHistory(const QString &fileName, const QString &section, bool eraseFirst, QComboBox *combo,
                      int maximum, bool encodeQuotes);
// Puts a text at the top of the box's items (at most the drop-down count), then selects and
// sets the style as LoadComboHistory does.
void AddComboHistoryItem(QComboBox *combo, const QString &text);
// The text of the selected item, empty when none is selected.
QString SelectedComboText(const QComboBox *combo);
// Deletes the objects attached to the items (item data holding a QObject); the items stay.
void FreeListObjects(QComboBox *combo);
