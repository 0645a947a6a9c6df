// The source list of the task window: its items, buttons and totals, the entry shown in the
// selection pages and the folder tree, adding (folder tree, dialogs, drag and drop), removing,
// ordering and filtering its entries; the destination typed in.
#include "BackupForm.h"
#include "BackupFormParts.h"
#include "EntryRemoval.h"
#include "FilterDlg.h"
#include "OptionPages.h"
#include "SelectFilesDlg.h"
#include "SelectionPages.h"
#include "SourceListTools.h"
#include "SubDirPage.h"

#include "tasks/BackgroundScan.h"
#include "tasks/SelectionText.h"
#include "tasks/SourceScan.h"

#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/Placeholders.h"
#include "foundation/StringObjectList.h"
#include "platform/WinPath.h"
#include "ui/SelectListItemsDlg.h"
#include "ui/ShellCtrls.h"
#include "ui/ShellDirDlg.h"
#include "foundation/ProgramContext.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QUrl>

using namespace backupform;

namespace {

// Item data that holds the index of the entry in Editor.Sources(), written when the list is
// filled. It is correct only until the order changes, so a move or removal must be followed by
// FillSourceList.
constexpr int kEntryRole = Qt::UserRole + 1;

// These texts are functions and not constants, so gtx runs when a dialog needs the text and not
// during static initialisation.
QString rsSelectSourceDir() { return gtx("Select directory to be backed up"); }
QString rsSelectFiles() { return gtx("Select files to be backed up"); }
QString rsDirsSelected() { return gtx("%u directories selected!"); }

// Host paths chosen in a Qt file dialog, as Windows paths.
QStringList toWindows(const QStringList &hostPaths)
{
    // The order of the files is kept and nothing is filtered out.
    QStringList out;
    for (const QString &p : hostPaths)
        out << win::fromHostPath(p);
    return out;
}

// An empty folder stays empty and skips the conversion; QFileDialog then opens in the current
// directory.
QString hostFolder(const QString &winFolder)
{
    return winFolder.isEmpty() ? QString() : win::toHostPath(winFolder);
}

} // namespace

// ---- the list ------------------------------------------------------------------------------

QString TBackupForm::itemText(const TExtensionList &Entry, bool Fit) const
{
    // The text is fitted to the list as it is at the moment of the call: a viewport of 466 pixels
    // leaves 466 - 24 = 442 for it. The font metrics are copied into the lambda, so it does not
    // depend on the local variable.
    TEntryDisplayContext ctx;
    ctx.NoVolCheck = Editor.Task.Settings.NoVolCheck;
    ctx.ListWidth = SelectedDirBox->viewport()->width() - 24;
    const QFontMetrics fm(SelectedDirBox->font());
    ctx.TextWidth = [fm](const QString &t) { return fm.horizontalAdvance(t); };
    return EntryDisplayText(Entry, Fit, false, ctx);
}

// Rebuilds the rows from the editor, which holds the real state; the widget is only a view of it.
// Handlers that add, remove or reorder entries change the editor first and then call this, which
// also brings the totals, the buttons and the settings pages up to date.
void TBackupForm::FillSourceList()
{
    // Clearing the list and setting the current row emit currentRowChanged. Unguarded,
    // sourceRowChanged would react to the rebuild as if the user had picked a row.
    m_filling = true;
    SelectedDirBox->clear();
    TSourceList &list = Editor.Sources();
    for (int i = 0; i < list.Count(); ++i) {
        const TExtensionList &e = list[i];
        auto *item = new QListWidgetItem(itemText(e, true));
        Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled;
        // An unavailable entry stays in the list but is left without the enabled flag, so it
        // appears grey and cannot be clicked.
        if (e.IsAvailable)
            flags |= Qt::ItemIsEnabled;
        item->setFlags(flags);
        item->setCheckState(e.Selected ? Qt::Checked : Qt::Unchecked);
        item->setData(kEntryRole, i);
        SelectedDirBox->addItem(item);
    }
    // With Selected at -1 or past the end, no row is made current.
    if (Editor.Selected >= 0 && Editor.Selected < list.Count())
        SelectedDirBox->setCurrentRow(Editor.Selected);
    m_filling = false;
    // setChecked emits toggled but not clicked, so this does not run SortBtnClick and flip the
    // order again.
    SortBtn->setChecked(Editor.SortDirs);
    updateTotals();
    updateButtons();
    Pages->UpdateSettingsView();
}

void TBackupForm::updateTotals()
{
    const TSourceTotals t = CheckedTotals(Editor.Sources());
    // An empty list shows a blank line instead of a count of zero.
    lblSum->setText(Editor.Sources().IsEmpty() ? QString() : CountsPhrase(t.Files, t.Bytes));
}

void TBackupForm::updateButtons()
{
    // With n = 3, entry 0 can only move down, entry 1 both ways and entry 2 only up, since 2 < 3 -
    // 1 fails. With Selected at -1 the remove, move and filter buttons are all off.
    const int n = Editor.Sources().Count();
    const int sel = Editor.Selected;
    RemBtn->setEnabled(sel >= 0 && sel < n);
    UpBtn->setEnabled(n > 1 && sel > 0);
    DownBtn->setEnabled(n > 1 && sel >= 0 && sel < n - 1);
    SortBtn->setEnabled(n > 0);
    ExportItem->setEnabled(n > 0);
    StartBtn->setEnabled(n > 0 && bool(MainWindowLinks().StartBackup));
    // SourceTools, like SubDirs and Selection below, is tested first, so this function can run
    // before these helpers are made.
    if (SourceTools)
        SourceTools->UpdateSourceMenu();
    const bool files = sel >= 0 && sel < n && Editor.Sources()[sel].SubDirMode == TSubDirMode::Files;
    FilterBtn->setEnabled(sel >= 0 && sel < n);
    // An entry made of single files has no types page. If that page is in front when it is hidden,
    // Qt switches to another tab, and pcSelectionChange runs from within this call.
    pcSelection->setTabVisible(pcSelection->indexOf(tsTypes), !files);
    if (SubDirs)
        SubDirs->ShowEntry();
    if (Selection) {
        Selection->ShowSelectionSettings();
        Selection->ShowTypes();
    }
}

void TBackupForm::pcSelectionChange()
{
    const int sel = Editor.Selected;
    if (pcSelection->currentWidget() == tsTypes && SubDirs && SubDirs->MarksChanged() && sel >= 0 &&
        sel < Editor.Sources().Count()) {
        // marks changed since the tree was built: the types of the entry are counted anew
        SubDirs->Tree.ExDirChanged = false;
        // The scan works on the entry in place, so the row text and the totals are stale
        // afterwards; the two calls below refresh them before the page is seen.
        Editor.Scanner.ScanSourceEntry(Editor.Sources()[sel], true);
        selectionChanged();
        Selection->ShowTypes();
    }
    // The tools on the right follow the page on the left: type lists beside the file types, the
    // folder tree beside the other two.
    pcTools->setCurrentWidget(pcSelection->currentWidget() == tsTypes ? tsFTypes : tsDirs);
}

void TBackupForm::selectionChanged()
{
    const int sel = Editor.Selected;
    // item() returns null for an index outside the list, -1 included, so the entry is looked up
    // only with a valid index.
    if (QListWidgetItem *item = SelectedDirBox->item(sel); item && sel < Editor.Sources().Count()) {
        // Changing the text emits itemChanged, which sourceItemChanged would otherwise take for a
        // click on the check box.
        m_filling = true;
        item->setText(itemText(Editor.Sources()[sel], true));
        m_filling = false;
    }
    updateTotals();
}

void TBackupForm::sourceRowChanged(int Row)
{
    if (m_filling || Row < 0)
        return;
    TExtensionList &e = Editor.Sources()[Row];
    // Whether the folder exists is checked again at each selection, as a drive may have come or
    // gone since the list was filled. The row is redrawn only if the answer differs from the
    // stored one.
    const bool exists = DirectoryExists(e.SPath, true);
    if (exists != e.IsAvailable) {
        e.IsAvailable = exists;
        m_filling = true;
        QListWidgetItem *item = SelectedDirBox->item(Row);
        item->setText(itemText(e, true));
        // Only the enabled bit is set or cleared; the flags for selecting, checking and dragging
        // stay as FillSourceList gave them.
        item->setFlags(exists ? item->flags() | Qt::ItemIsEnabled : item->flags() & ~Qt::ItemIsEnabled);
        m_filling = false;
    }
    if (!e.IsAvailable) {
        // an unavailable entry cannot be shown: back to the entry shown before
        m_filling = true;
        SelectedDirBox->setCurrentRow(Editor.Selected);
        m_filling = false;
        return;
    }
    // Stored only after the entry has proved available. Until here Editor.Selected still names the
    // previous entry, which the step back above depends on.
    Editor.Selected = Row;
    // The tree follows only while its page is in front, and is left alone if it already shows this
    // folder; Windows paths are compared without regard to case.
    if (pcTools->currentWidget() == tsDirs && !e.SPath.isEmpty() && ShellTreeView->Path().compare(e.SPath, Qt::CaseInsensitive) != 0)
        ShellTreeView->SetPath(e.SPath);
    updateButtons();
}

void TBackupForm::sourceItemChanged(QListWidgetItem *Item)
{
    if (m_filling)
        return;
    // The signal delivers the item, and its row serves as the index of the entry.
    const int row = SelectedDirBox->row(Item);
    Editor.SetEntrySelected(row, Item->checkState() == Qt::Checked);
    updateTotals();
}

void TBackupForm::treeFolderChanged()
{
    const QList<QTreeWidgetItem *> sel = ShellTreeView->selectedItems();
    if (sel.size() > 1) {
        // With several nodes selected the field holds a message such as "3 directories selected!"
        // and not a path. AddBtnClick therefore reads the tree itself in that case.
        edFolder->setText(SafeFormat(rsDirsSelected(), int(sel.size())));
        return;
    }
    TShellFolder f;
    if (!ShellTreeView->SelectedFolder(f))
        return;
    // a node without a folder of its own (the computer, the network, a server) has none to add
    AddBtn->setEnabled(f.IsFileSystem);
    if (f.IsFileSystem)
        edFolder->setText(f.Path);
}

void TBackupForm::destChanged()
{
    if (m_filling)
        return;
    // The text is stored exactly as it stands in the box, with placeholders unreplaced.
    Editor.Settings().Destination = DestCombo->currentText();
    Editor.Changed();
}

// ---- adding and ordering sources -----------------------------------------------------------

void TBackupForm::AddBtnClick()
{
    const QList<QTreeWidgetItem *> sel = ShellTreeView->selectedItems();
    if (sel.size() > 1) {
        QStringList paths;
        for (QTreeWidgetItem *it : sel) {
            const QString p = it->data(0, Qt::UserRole).toString();
            // Nodes without a path of their own give an empty string here and are passed over.
            if (!p.isEmpty())
                paths << p;
        }
        TStringObjectList list;
        // Bit 0 of the attached number is the tick of the row, so all folders start ticked. After
        // the dialog the loop tests the same bit: a value of 1 adds the folder, 0 leaves it out.
        for (const QString &p : paths)
            list.append(TStringObject{p, qint64(1)});
        if (ShowSelectListItemsDialog(AddBtn->mapToGlobal(QPoint(AddBtn->width() + 20, AddBtn->height() + 10)),
                                      Gs("Add selected directories to task"),
                                      Gs("All selected items will be added to the list of the directories to be backed-up"),
                                      rsDirectories(), list))
            for (const TStringObject &o : list)
                if (o.Object.toLongLong() & 1)
                    Editor.AddSourceFolder(o.Text, false);
        ShellTreeView->clearSelection();
    } else if (!edFolder->text().trimmed().isEmpty())
        Editor.AddSourceFolder(edFolder->text().trimmed(), false);
    FillSourceList();
    pcSelection->setCurrentWidget(tsSubDir);
    ShellTreeView->setFocus();
}

void TBackupForm::AddDirBtnClick()
{
    const QString start = GetExistingDir(ReplacePathPlaceholders(edFolder->text()), Program.UserDocsDir);
    QString dir;
    // PickFolder, if set, takes the place of the dialog. Both ways report a cancelled choice as an
    // empty folder.
    if (PickFolder)
        dir = PickFolder(rsSelectSourceDir(), start);
    else if (!SelectDirectory(rsSelectSourceDir(), false, false, start, dir))
        dir.clear();
    if (dir.isEmpty())
        return;
    // A trailing backslash is cut, except from a drive root: "C:\Data\" becomes "C:\Data", but
    // "C:\" has only 3 characters and is kept, since "C:" alone means the current folder of that
    // drive.
    if (dir.size() > 3 && dir.endsWith(QLatin1Char('\\')))
        dir.chop(1);
    // A negative result means that no entry came of it; the field and the visible page then stay
    // as they were.
    if (Editor.AddSourceFolder(dir, false) >= 0) {
        edFolder->setText(dir);
        showSourcePages();
    }
    FillSourceList();
}

void TBackupForm::btAddFileClick()
{
    const QString start = ReplacePathPlaceholders(edFolder->text());
    QStringList files;
    // What PickFiles returns is used as it is, so it must supply Windows paths. Only the Qt dialog
    // delivers host paths that need converting.
    if (PickFiles)
        files = PickFiles(rsSelectFiles(), start);
    else
        files = toWindows(QFileDialog::getOpenFileNames(this, rsSelectFiles(), hostFolder(start),
                                                        QStringLiteral("*.*"), nullptr,
                                                        QFileDialog::DontUseNativeDialog));
    if (files.isEmpty())
        return;
    // files of several folders (a search result, say) become one entry per folder
    for (const QStringList &group : GroupFilesByFolder(files))
        Editor.AddSourceFiles(group);
    FillSourceList();
}

void TBackupForm::DropPaths(const QStringList &Paths)
{
    Editor.AddDroppedPaths(Paths);
    FillSourceList();
}

QStringList TBackupForm::DroppedPaths(const QMimeData *Data)
{
    // Links that are not local files, a web address for example, are dropped, so the result can be
    // empty.
    QStringList paths;
    for (const QUrl &u : Data->urls())
        if (u.isLocalFile())
            paths << win::fromHostPath(u.toLocalFile());
    return paths;
}

void TBackupForm::dragEnterEvent(QDragEnterEvent *event)
{
    // Accepts as soon as there are URLs of any kind; the selection of usable ones waits until the
    // drop.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TBackupForm::dropEvent(QDropEvent *event)
{
    const QStringList paths = DroppedPaths(event->mimeData());
    event->acceptProposedAction();
    activateWindow();
    DropPaths(paths);
}

void TBackupForm::RemBtnClick()
{
    const int i = Editor.Selected;
    if (i < 0 || i >= Editor.Sources().Count())
        return;
    if (!ConfirmEntryRemoval(Editor, i, RemBtn, windowTitle()))
        return;
    // Stopped before the removal, because the entries behind it move up one index and a rescan in
    // progress belongs to the old list. It comes after the question, so a declined removal does
    // not interrupt it.
    Selection->Rescan->Cancel();
    Editor.RemoveSource(i);
    // the entry at the same place (or the new last one); an unavailable one gives way to the
    // first available entry
    TSourceList &list = Editor.Sources();
    if (Editor.Selected >= 0 && Editor.Selected < list.Count() && !list[Editor.Selected].IsAvailable)
        for (int k = 0; k < list.Count(); ++k)
            if (list[k].IsAvailable) {
                // For example, with A removed from A, B, C and B unavailable, the selection at
                // index 0 moves on to C. If no entry is available, Selected is left unchanged.
                Editor.Selected = k;
                break;
            }
    FillSourceList();
}

void TBackupForm::UpBtnClick()
{
    // The editor moves the entry; the refill then takes both the order and the current row from
    // it.
    Editor.MoveSelected(-1);
    FillSourceList();
}

void TBackupForm::DownBtnClick()
{
    Editor.MoveSelected(1);
    FillSourceList();
}

void TBackupForm::SortBtnClick()
{
    if (Editor.Sources().IsEmpty())
        return;
    Editor.SetSortDirs(!Editor.SortDirs);
    Editor.Changed();
    FillSourceList();
}

void TBackupForm::UpdateSourceStates()
{
    // The list is rebuilt only when the editor reports a change, which otherwise keeps the rows
    // and the selection pages as they are.
    if (Editor.UpdateSourceStates())
        FillSourceList();
}

void TBackupForm::btnDirClick()
{
    pcMain->setCurrentWidget(tsSettings);
    rbWin->setChecked(true);
    const QString start = GetExistingDir(ReplacePathPlaceholders(DestCombo->currentText()), Program.UserDocsDir);
    QString dir;
    // SelectFolder is asked first. If it gives nothing, a set PickFolder ends the matter without a
    // dialog, and only without one does the folder dialog open; cancelling that also leaves the
    // destination unchanged.
    if (!SelectFolder(Gs("Select destination directory"), start, dir)
        && (PickFolder || !SelectDirectory(Gs("Select destination directory"), false, false, start, dir)))
        return;
    if (dir.isEmpty())
        return;
    // No direct write to the settings is needed: the new text emits editTextChanged, and
    // destChanged stores it and marks the task as changed.
    DestCombo->setEditText(dir);
}

void TBackupForm::FilterBtnClick()
{
    const int sel = Editor.Selected;
    if (sel < 0 || sel >= Editor.Sources().Count())
        return;
    TExtensionList &e = Editor.Sources()[sel];
    // An entry of single files gets the file selection, any other entry the filename filter. Both
    // dialogs work on the same FFilter of the entry.
    const bool ok = e.SubDirMode == TSubDirMode::Files
                        ? ShowSelectFilesDialog(e.SPath, e.FFilter)
                        : ShowFilterDialog(Gs("Filter for filenames"), Gs("Backup files"), true, true, e.FFilter);
    if (!ok)
        return;
    // The counts of the entry belong to the old filter, so it is scanned again before the row text
    // and the totals are made from it.
    Editor.Scanner.ScanSourceEntry(e, true);
    if (QListWidgetItem *item = SelectedDirBox->currentItem())
        item->setText(itemText(e, true));
    Editor.Changed();
    updateTotals();
    if (Selection)
        Selection->ShowSelectionSettings();
}

void TBackupForm::BackupPreviewClick() { pmiBackupPreviewClick(); }
