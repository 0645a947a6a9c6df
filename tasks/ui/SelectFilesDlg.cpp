/*
 * Lets the user pick single files of a folder and stores them as a filter text. Execute fills the
 * right list from the folder and the left one from the parts of the filter joined by "|", then
 * joins the left list again after OK. AddClick and RemoveClick change the left list alone, so the
 * list widget itself is the working state and the caller's filter is untouched until the end.
 * Execute adds to the lists without clearing them, so a dialog object is meant for one call.
 */
#include "SelectFilesDlg.h"

#include "OptionDlgKit.h"

#include "tasks/FolderListing.h"
#include "tasks/OptionDialogRules.h"

#include "foundation/GetText.h"
#include "ui/WinUtils.h"

#include <QResizeEvent>

using namespace optdlg;

TSelectFilesDialog::TSelectFilesDialog(QWidget *parent) : TForm(parent)
{
    setObjectName(QStringLiteral("SelectFilesDialog"));
    setWindowTitle(gtx("Files to be backed up"));
    SetBorderStyle(TFormBorderStyle::bsSizeable);
    SetClientSize(560, 400);
    setMinimumSize(420, 260);

    laPath = Label(this, "laPath", gtx("&Directory:"), 8, 11, 80);
    lePath = Edit(this, "lePath", 90, 8, 462);
    lePath->setReadOnly(true);
    laPath->setBuddy(lePath);
    laSelected = Label(this, "laSelected", gtx("&Selected files:"), 8, 40, 200);
    lbFiles = new QListWidget(this);
    lbFiles->setObjectName(QStringLiteral("lbFiles"));
    lbFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    laSelected->setBuddy(lbFiles);
    laExisting = Label(this, "laExisting", gtx("&Existing files:"), 300, 40, 200);
    FileListBox = new QListWidget(this);
    FileListBox->setObjectName(QStringLiteral("FileListBox"));
    FileListBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The folder's files are sorted, while the chosen files keep the order in which they were
    // added, which is also their order in the filter text.
    FileListBox->setSortingEnabled(true);
    laExisting->setBuddy(FileListBox);
    btnAdd = Button(this, "btnAdd", QStringLiteral("<"), gtx("Add selected files"), 0, 0, 32);
    btnRemove = Button(this, "btnRemove", QStringLiteral(">"), gtx("Remove selected files"), 0, 0, 32);
    cbInvert = Check(this, "cbInvert", gtx("&Backup all files except the selected"), 8, 336, 400);
    OkCancel(this, OKBtn, CancelBtn, 560, 366);
    for (TButton *b : {OKBtn, CancelBtn})
        SetAnchors(b, TAnchors(TAnchorKind::akRight) | TAnchorKind::akBottom);
    SetAnchors(cbInvert, TAnchors(TAnchorKind::akLeft) | TAnchorKind::akBottom);
    SetAnchors(lePath, TAnchors(TAnchorKind::akLeft) | TAnchorKind::akTop | TAnchorKind::akRight);

    connect(btnAdd, &QPushButton::clicked, this, [this] { AddClick(); });
    connect(btnRemove, &QPushButton::clicked, this, [this] { RemoveClick(); });
    // A double click runs the same handler as the button, so it acts on the whole selection of
    // that list.
    connect(FileListBox, &QListWidget::itemDoubleClicked, this, [this] { AddClick(); });
    connect(lbFiles, &QListWidget::itemDoubleClicked, this, [this] { RemoveClick(); });
}

void TSelectFilesDialog::resizeEvent(QResizeEvent *event)
{
    TForm::resizeEvent(event);
    // Splits the width around the two buttons. At 560 wide h is 269: the left list spans 8 to 262,
    // the buttons 264 to 296 and the right list 299 to 552.
    const int h = (width() - 21) / 2;
    // The 72 below the lists is kept for the check box and the OK and Cancel row.
    const int top = 58, bottom = height() - 72;
    lbFiles->setGeometry(8, top, h - 15, bottom - top);
    btnAdd->move(h - 5, top + 40);
    btnRemove->move(h - 5, top + 76);
    FileListBox->setGeometry(h + 30, top, width() - h - 38, bottom - top);
    laExisting->move(h + 30, laExisting->y());
}

QStringList TSelectFilesDialog::SelectedNames() const
{
    QStringList out;
    for (int i = 0; i < lbFiles->count(); ++i)
        out << lbFiles->item(i)->text();
    return out;
}

void TSelectFilesDialog::AddClick()
{
    QStringList names = SelectedNames();
    QStringList chosen;
    for (QListWidgetItem *it : FileListBox->selectedItems())
        chosen << it->text();
    // Relies on AddSelectedFileNames appending to the end. With two names present and one new,
    // only index 2 is added to the widget, and the existing items keep their selection.
    const int before = int(names.size());
    AddSelectedFileNames(names, chosen);
    for (int i = before; i < names.size(); ++i)
        lbFiles->addItem(names[i]);
}

// Deleting a QListWidgetItem also takes it out of its list. selectedItems returns a list of its
// own, so the loop is not disturbed by the removals.
void TSelectFilesDialog::RemoveClick() { qDeleteAll(lbFiles->selectedItems()); }

bool TSelectFilesDialog::Execute(const QPoint &Pos, const QString &Dir, TTextFilter &Filter)
{
    if (Pos.x() >= 0 && Pos.y() >= 0)
        PlaceForm(this, Pos);
    else
        PlaceForm(this, CenterScreenPos);
    lePath->setText(Dir);
    TFolderListing listing;
    ListFolder(Dir, listing);
    for (const TFileInfo &f : listing.Files)
        FileListBox->addItem(f.Name);
    // The check box mirrors the filter mode: checked means the listed files are left out and the
    // rest is backed up.
    cbInvert->setChecked(Filter.Mode() == TFilterMode::Exclude);
    // the match-all text of an empty filter names no file
    for (const QString &part : Filter.Filter().split(u'|'))
        if (!part.isEmpty() && part != QLatin1String("*") && part != QLatin1String("*.*"))
            lbFiles->addItem(part);
    if (ShowModal() != mrOk)
        return false;
    // The changes go into a copy, which replaces the caller's filter once the text was accepted. A
    // refused text or a cancelled dialog thus cannot leave a half-changed filter.
    TTextFilter f = Filter;
    try {
        f.SetFilter(SelectedNames().join(u'|'));
    } catch (const EFilterError &) {
        // names of existing files; a name the filter refuses leaves the filter as it was
        return false;
    }
    f.SetMode(cbInvert->isChecked() ? TFilterMode::Exclude : TFilterMode::Include);
    Filter = f;
    return true;
}

bool ShowSelectFilesDialogAt(const QPoint &Pos, const QString &Dir, TTextFilter &Filter)
{
    // A fresh dialog per call, so no names from an earlier folder remain in the lists.
    TSelectFilesDialog dlg;
    return dlg.Execute(Pos, Dir, Filter);
}

bool ShowSelectFilesDialog(const QString &Dir, TTextFilter &Filter)
{
    return ShowSelectFilesDialogAt(CenterMainFormPos, Dir, Filter);
}
