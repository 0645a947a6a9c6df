// The preferences pages "Copy" and "Security copies": their controls, the list of file types not
// to be compressed, what they load from the settings and store back.
#include "PrefsDialog.h"
#include "PrefsDialogParts.h"

#include "PrefsRules.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/GetText.h"
#include "foundation/OrvUtils.h"
#include "tasks/ui/OptionDlgKit.h"
#include "ui/Graphics.h"
#include "ui/InputTextDlg.h"
#include "ui/ShowMessageDlg.h"
#include "ui/WinUtils.h"
#include <QListWidget>

using namespace optdlg;
using namespace prefsdlg;

// The page of the copy settings (page 3).
void TPrefsDialog::createCopyPage()
{
    const int W = PageW;
    QWidget *p = newPage(Ord(TPrefsPage::Copy), gtx("Copy"), gtx("Copy settings"));
    Label(p, "laNoComp", gtx("File types not to be compressed"), 0, 0, W);
    lbNoCompList = new QListWidget(p);
    lbNoCompList->setObjectName(QStringLiteral("lbNoCompList"));
    lbNoCompList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lbNoCompList->setFlow(QListView::TopToBottom);
    lbNoCompList->setWrapping(true);
    lbNoCompList->setResizeMode(QListView::Adjust);
    // The list is W - 120 wide, so eight columns of (W - 130) / 8 leave 10 pixels over; at 18
    // pixels a row, the height of 176 holds at most nine whole rows before the entries wrap into
    // the next column.
    lbNoCompList->setGridSize(QSize((W - 130) / 8, 18));
    // Rows follow the sorted text, not the order of insertion, so the code below holds on to item
    // pointers where an entry may move.
    lbNoCompList->setSortingEnabled(true);
    SetBounds(lbNoCompList, 0, 20, W - 120, 176);
    bbInsert = Button(p, "bbInsert", gtx("Add"), QString(), W - 110, 20, 110);
    bbDelete = Button(p, "bbDelete", gtx("Remove"), QString(), W - 110, 52, 110);
    bbEdit = Button(p, "bbEdit", gtx("Change"), QString(), W - 110, 84, 110);
    bbDefault = Button(p, "bbDefault", gtx("Default"), QString(), W - 110, 116, 110);
    connect(bbInsert, &QPushButton::clicked, this, [this] { addFileType(); });
    connect(bbDelete, &QPushButton::clicked, this, [this] { removeFileTypes(); });
    connect(bbEdit, &QPushButton::clicked, this, [this] { editFileType(); });
    connect(bbDefault, &QPushButton::clicked, this, [this] { defaultFileTypes(); });
    QGroupBox *g = Group(p, "gbBuffers", gtx("Size of copy buffers:"), 0, 206, W, 56);
    Label(g, "laBufSize", gtx("Windows:"), 10, 25, 90);
    reBufSize = Range(g, "reBufSize", 64, 16384, 104, 22, 90);
    Label(g, "laBufUnit", gtx("KiB"), 198, 25, 40);
    Label(g, "laFtpBufSize", gtx("FTP transfer:"), 244, 25, 110);
    reFtpBufSize = Range(g, "reFtpBufSize", 64, 16384, 358, 22, 76);
    Label(g, "laFtpBufUnit", gtx("KiB"), 438, 25, W - 448);
    g = Group(p, "gbCompMode", gtx("Default setting for new tasks"), 0, 270, W, 52);
    // The three buttons share the group box as parent and so exclude each other; storeCopyPage
    // therefore needs to test only two of them.
    rbNoComp = Radio(g, "rbNoComp", gtx("No compression"), 10, 22, 150);
    rbZipComp = Radio(g, "rbZipComp", gtx("Compress as zip"), 166, 22, 150);
    rbGzComp = Radio(g, "rbGzComp", gtx("Compress as gz"), 322, 22, W - 332);
}

void TPrefsDialog::loadCopyPage(const TOrvSettings &s)
{
    // addItems appends, so without the clear a second load would show each entry twice.
    lbNoCompList->clear();
    lbNoCompList->addItems(NoCompressEntries(s.CopySettings.NoCompress));
    // Both fields show KiB; storeCopyPage converts back with BufferBytes, so the two helpers must
    // stay inverse to each other.
    reBufSize->SetValue(BufferKiB(s.CopySettings.BufferSize));
    reFtpBufSize->SetValue(BufferKiB(s.CopySettings.FTPBufferSize));
    // 0 selects no compression and 2 gz; any other result falls to zip. storeCopyPage writes the
    // same numbers, with 1 for zip.
    const int comp = CompChoiceOf(s.CopySettings.CompMode);
    (comp == 0 ? rbNoComp : comp == 2 ? rbGzComp : rbZipComp)->setChecked(true);
}

void TPrefsDialog::storeCopyPage(TOrvSettings &s)
{
    // The entries are collected in the sorted order of the list, so the order in which they were
    // added is not kept.
    QStringList types;
    for (int i = 0; i < lbNoCompList->count(); ++i)
        types << lbNoCompList->item(i)->text();
    s.CopySettings.NoCompress = NoCompressText(types);
    s.CopySettings.BufferSize = BufferBytes(rangeValue(reBufSize));
    s.CopySettings.FTPBufferSize = BufferBytes(rangeValue(reFtpBufSize));
    s.CopySettings.CompMode = rbNoComp->isChecked() ? 0 : rbGzComp->isChecked() ? 2 : 1;
}

// The page of the security copy settings (page 4).
void TPrefsDialog::createSecCopiesPage()
{
    const int W = PageW;
    QWidget *p = newPage(Ord(TPrefsPage::SecCopies), gtx("Security copies"), gtx("Settings for security copies"));
    QGroupBox *g = Group(p, "gbBakSec", gtx("Security copies during backups"), 0, 0, W, 88);
    Label(g, "laBakPrefix", gtx("Default directory prefix:"), 10, 27, 250);
    edBakPrefix = Edit(g, "edBakPrefix", 266, 24, 140);
    Label(g, "laBakSuffix", gtx("Default filename suffix:"), 10, 57, 250);
    edBakSuffix = Edit(g, "edBakSuffix", 266, 54, 140);
    g = Group(p, "gbSyncSec", gtx("Security copies during synchronization"), 0, 96, W, 88);
    Label(g, "laSyncPrefix", gtx("Default directory prefix:"), 10, 27, 250);
    edSyncPrefix = Edit(g, "edSyncPrefix", 266, 24, 140);
    Label(g, "laSyncSuffix", gtx("Default filename suffix:"), 10, 57, 250);
    edSyncSuffix = Edit(g, "edSyncSuffix", 266, 54, 140);
}

// Shows the stored texts as they are; the defaults come in only when storeSecCopiesPage writes
// them.
void TPrefsDialog::loadSecCopiesPage(const TOrvSettings &s)
{
    edBakPrefix->setText(s.SecCopySettings.BakPrefix);
    edBakSuffix->setText(s.SecCopySettings.BakSuffix);
    edSyncPrefix->setText(s.SecCopySettings.SyncPrefix);
    edSyncSuffix->setText(s.SecCopySettings.SyncSuffix);
}

void TPrefsDialog::storeSecCopiesPage(TOrvSettings &s)
{
    // Each field has its own fallback, and those for backups (~, bak) differ from those for
    // synchronization (_, sync). The edit itself is not changed here, so a replaced text becomes
    // visible only at the next load.
    s.SecCopySettings.BakPrefix = TextOrDefault(edBakPrefix->text(), QStringLiteral("~"));
    s.SecCopySettings.BakSuffix = TextOrDefault(edBakSuffix->text(), QStringLiteral("bak"));
    s.SecCopySettings.SyncPrefix = TextOrDefault(edSyncPrefix->text(), QStringLiteral("_"));
    s.SecCopySettings.SyncSuffix = TextOrDefault(edSyncSuffix->text(), QStringLiteral("sync"));
}

void TPrefsDialog::addFileType()
{
    QString text;
    if (!InputText(ControlBottomRight(bbInsert), gtx("File types not to be compressed"), gtx("Add file type"), false,
                   text))
        return;
    const QString entry = AddedFileType(text);
    // The list takes ownership of the item and sorts it in; the pointer still finds it for
    // setCurrentItem, whatever row it landed on.
    auto *item = new QListWidgetItem(entry);
    lbNoCompList->addItem(item);
    // With extended selection, earlier selected rows could stay selected beside the new one, and a
    // following Remove would take them too.
    lbNoCompList->clearSelection();
    lbNoCompList->setCurrentItem(item);
}

void TPrefsDialog::editFileType()
{
    // Works on the current item alone, even when several are selected.
    QListWidgetItem *item = lbNoCompList->currentItem();
    if (!item)
        return;
    QString text = item->text();
    if (!InputText(ControlBottomRight(bbEdit), gtx("File types not to be compressed"), gtx("Edit file type"), false,
                   text))
        return;
    // The new text can move the entry to another row, so it is made current again by pointer after
    // sorting.
    item->setText(text);
    lbNoCompList->sortItems();
    lbNoCompList->setCurrentItem(item);
}

void TPrefsDialog::removeFileTypes()
{
    // This is a copy of the selection, so it stays valid to walk through while the items are
    // deleted below.
    const QList<QListWidgetItem *> selected = lbNoCompList->selectedItems();
    if (selected.isEmpty())
        return;
    const QString caption = gtx("File types not to be compressed");
    if (selected.size() != 1) {
        if (!ConfirmDialogAt(ControlBottomRight(bbDelete),
                             caption + QStringLiteral("\r\n") + gtx("Remove all selected file types from list?")))
            return;
        // Deleting a QListWidgetItem also takes it out of its list, so count() is already reduced
        // in the next line and is 0 when all were selected.
        qDeleteAll(selected);
        if (lbNoCompList->count() > 0)
            lbNoCompList->setCurrentRow(0);
        return;
    }
    QListWidgetItem *item = selected.first();
    if (!ConfirmDialogAt(ControlBottomRight(bbDelete),
                         SafeFormat(gtx("Remove file type \"%s\" from list?"), item->text())))
        return;
    // The row must be read before the delete, while the count is taken after it: removing the last
    // of five entries passes row 4 and count 4, a row that no longer exists. A negative result
    // means there is nothing to select.
    const int row = lbNoCompList->row(item);
    delete item;
    const int next = RowAfterRemoval(row, lbNoCompList->count());
    if (next >= 0)
        lbNoCompList->setCurrentRow(next);
}

// Replaces only what the list shows; the settings keep their old types until storeCopyPage runs.
void TPrefsDialog::defaultFileTypes()
{
    if (!ConfirmDialogAt(ControlBottomRight(bbDefault),
                         gtx("File types not to be compressed") + QStringLiteral("\r\n") + gtx("Reset to default values?")))
        return;
    lbNoCompList->clear();
    lbNoCompList->addItems(NoCompressEntries(DefaultNoCompress));
    lbNoCompList->setCurrentRow(0);
}
