// What the task model, the task file and the task checks need of the task editor (the window
// that shows and edits a task). The editor implements this interface; the model calls it and
// never includes a window header. All calls run on the GUI thread.
#pragma once

#include "foundation/ProgramSettings.h"

#include <QString>

class TExtensionList;

class TTaskEditorServices
{
public:
    virtual ~TTaskEditorServices() = default;

    // When the editor shows a changed task, asks whether to save it: 0 go on (saved or not
    // wanted for a named task), 1 the unnamed task was not saved, 2 cancel.
    virtual int AskSaveChangedTask() = 0;
    // Every task setting and option control back to its default (a new task).
    virtual void ResetTask() = 0;
    // Stores the edit status; saving is enabled unless TEditStatus::Saved.
    virtual void SetEditStatus(TEditStatus status) = 0;
    // A text in the status window while the editor is disabled / closes it again.
    virtual void ShowStatusMessage(const QString &text, int n1, int n2) = 0;
    virtual void HideStatusMessage() = 0;
    // Counts the files and bytes of one source entry; true when counted.
    virtual bool ScanSourceEntry(TExtensionList &entry, bool showStatus) = 0;
    // Makes source entry Index the current one, rescanning it when it is marked (or when
    // forceScan is given and it is selected), and shows its filters, type lists and totals.
    virtual void ShowSourceEntry(int index, bool showStatus, bool forceScan, bool rebuildTree,
                                 bool keepSelection) = 0;
    // Selects the first available entry when none is selected and shows the selected one.
    virtual void RefreshSourceEntry(bool showStatus, bool forceScan, bool rebuildTree) = 0;
    // Checks volume and folder of every entry and enables or disables its list item.
    virtual void UpdateSourceStates() = 0;
    // The totals line of the source list.
    virtual void UpdateTotalsText() = 0;
    // Shows the destination and sets the destination menu items.
    virtual void UpdateDestinationText() = 0;
    // The display text of a source list item (see EntryDisplayText).
    virtual QString SourceItemText(const TExtensionList &entry, bool fit, bool withCounts) = 0;
    // Applies the task's folder masks to the entry's subfolder list.
    virtual void ApplyDirMasks(TExtensionList &entry, bool rescan, bool flag) = 0;
};
