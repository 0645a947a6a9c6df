/*
 * Manages named lists of file types on one page: a combo box picks a list, and the box below shows
 * its types. The buttons create or update a list from the entry selected in the editor, apply a
 * list to that entry, or exchange it with a file. The combo box rows stand in the order of
 * m_lists, so a row number is also an index into it. After a change to the set of lists, FillLists
 * must therefore rebuild the combo box, with the index that the list function returned.
 */
#include "TypeListPage.h"

#include "ui/NamedControls.h"
#include "foundation/ProgramContext.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/ProgramSettings.h"
#include "foundation/GetText.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "platform/WinPath.h"
#include "ui/Anchors.h"
#include "ui/Form.h"
#include "ui/InputStringDlg.h"
#include "ui/ShowMessageDlg.h"
#include "ui/DialogPaths.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>

namespace {

QString Gs(const char *text) { return gtx(text); }

using named::Button;

constexpr TAnchors akLeftTopRight = TAnchors(TAnchorKind::akLeft) | TAnchorKind::akTop | TAnchorKind::akRight;
constexpr TAnchors akRightTop = TAnchors(TAnchorKind::akRight) | TAnchorKind::akTop;

// The screen point at the lower left corner of a widget, where the questions and messages of its
// button open.
QPoint below(QWidget *w) { return w->mapToGlobal(QPoint(0, w->height())); }

} // namespace

// m_lists is a reference, to the caller's lists or else to m_own. Changes thus reach the caller's
// lists at once, and those must outlive this object, which belongs to Page and is deleted with it.
TTypeListPage::TTypeListPage(TTaskEditor &Editor, QWidget *Page, TNamedTypeLists *Lists)
    : QObject(Page), m_editor(Editor), m_page(Page), m_lists(Lists ? *Lists : m_own)
{
    auto *la = named::Place(new QLabel(Gs("Preconfigured file type lists:"), Page), "laFilterListBox", 8, 8, 260, 18);
    FilterListBox = named::Place(new QComboBox(Page), "FilterListBox", 8, 28, 272, 24, Gs("Preconfigured file type lists:"));
    la->setBuddy(FilterListBox);
    SetAnchors(FilterListBox, akLeftTopRight);
    FilterTyp = named::Place(new QLabel(Page), "FilterTyp", 8, 58, 272, 18);
    SetAnchors(FilterTyp, akLeftTopRight);
    TypesList = named::Place(new QListWidget(Page), "TypesList", 8, 78, 272, 300);
    SetAnchors(TypesList, akAll);
    const int bx = 288, bw = 92;
    NewFilterBtn = Button(Page, "NewFilterBtn", Gs("New"), Gs("Create new file type list"), bx, 28, bw);
    UpdateFilterBtn = Button(Page, "UpdateFilterBtn", Gs("Update"), Gs("Update file type list"), bx, 58, bw);
    DelFilterBtn = Button(Page, "DelFilterBtn", Gs("Remove"), Gs("Delete file type list"), bx, 88, bw);
    UseFilterBtn = Button(Page, "UseFilterBtn", Gs("Apply"), Gs("Apply file type list to selected directory"), bx,
                          128, bw);
    LoadFilterBtn = Button(Page, "LoadFilterBtn", Gs("Load"), Gs("Load type list from file"), bx, 168, bw);
    SaveFilterBtn = Button(Page, "SaveFilterBtn", Gs("Save"), Gs("Save type list to file"), bx, 198, bw);
    for (TButton *b : {NewFilterBtn, UpdateFilterBtn, DelFilterBtn, UseFilterBtn, LoadFilterBtn, SaveFilterBtn})
        SetAnchors(b, akRightTop);
    connect(FilterListBox, &QComboBox::currentIndexChanged, this, [this] { FilterListBoxChange(); });
    connect(NewFilterBtn, &QPushButton::clicked, this, [this] { NewFilterBtnClick(); });
    connect(UpdateFilterBtn, &QPushButton::clicked, this, [this] { UpdateFilterBtnClick(); });
    connect(DelFilterBtn, &QPushButton::clicked, this, [this] { DelFilterClick(); });
    connect(UseFilterBtn, &QPushButton::clicked, this, [this] { UseFilterClick(); });
    connect(LoadFilterBtn, &QPushButton::clicked, this, [this] { LoadFilterBtnClick(); });
    connect(SaveFilterBtn, &QPushButton::clicked, this, [this] { SaveFilterBtnClick(); });
    // The first list is shown at the start; -1 selects nothing when there is none.
    FillLists(m_lists.empty() ? -1 : 0);
}

// Looked up afresh on each call, so it follows the selection in the editor. Null when no source is
// selected or the index is past the end.
TExtensionList *TTypeListPage::entry() const
{
    const int sel = m_editor.Selected;
    return sel >= 0 && sel < m_editor.Sources().Count() ? &m_editor.Sources()[sel] : nullptr;
}

// Gives -1 for no selection and also for a row without a list behind it, so callers test just for
// a negative value before they index m_lists.
int TTypeListPage::Current() const
{
    const int i = FilterListBox->currentIndex();
    return i >= 0 && i < int(m_lists.size()) ? i : -1;
}

QString TTypeListPage::typeFilter() const
{
    return SafeFormat(Gs("Type lists|*.%s|all|*.*"), TypeListFileExt);
}

void TTypeListPage::FillLists(int Current)
{
    // Clearing and refilling would otherwise fire the change signal while the combo box is half
    // filled; Qt, for one, selects the first item added to an empty box. The view is refreshed
    // once at the end instead.
    const QSignalBlocker block(FilterListBox);
    FilterListBox->clear();
    for (const TNamedTypeList &l : m_lists)
        FilterListBox->addItem(l.Name);
    FilterListBox->setCurrentIndex(Current);
    FilterListBoxChange();
}

void TTypeListPage::FilterListBoxChange()
{
    TypesList->clear();
    const int i = Current();
    // Without a list both fields are emptied, or the types of a deleted list would stay on show.
    if (i < 0) {
        FilterTyp->clear();
        return;
    }
    const TExtensionList &l = *m_lists[size_t(i)].List;
    TypesList->addItems(l.ActiveList().Names());
    FilterTyp->setText(l.InclMode == TIncludeMode::Include ? Gs("only these file types") : Gs("all except these file types"));
}

void TTypeListPage::NewFilterBtnClick()
{
    // A new list is a copy of the selected entry's types, so without an entry the name is not even
    // asked for.
    const TExtensionList *e = entry();
    if (!e)
        return;
    QString name;
    if (AskName) {
        name = AskName(below(NewFilterBtn));
    } else {
        QString text;
        if (InputStringAt(below(NewFilterBtn), m_page->window()->windowTitle(), Gs("Name of type list:"), text))
            name = text;
    }
    // Blanks around the name are dropped, and a name of blanks alone counts as cancelled: " Photos
    // " becomes "Photos".
    name = name.trimmed();
    if (name.isEmpty())
        return;
    FillLists(NewNamedTypeList(m_lists, name, *e, m_editor.Task.NewPeriod));
}

void TTypeListPage::UpdateFilterBtnClick()
{
    const int i = Current();
    // With no list to update, the button acts like "New".
    if (i < 0) {
        NewFilterBtnClick();
        return;
    }
    if (const TExtensionList *e = entry()) {
        UpdateNamedTypeList(m_lists, i, *e);
        // The names and their order are unchanged here, so showing the types again is enough and
        // the combo box need not be refilled.
        FilterListBoxChange();
    }
}

void TTypeListPage::DelFilterClick()
{
    const int i = Current();
    if (i < 0)
        return;
    // The index returned by the deletion selects the list to show next. After a refusal the
    // current one is just shown again.
    if (ConfirmDialogAt(below(DelFilterBtn),
                        SafeFormat(Gs("Delete file type list:\r\n\"%s\"?"), m_lists[size_t(i)].Name), TMsgDlgBtn::Yes))
        FillLists(DeleteNamedTypeList(m_lists, i));
    else
        FilterListBoxChange();
}

void TTypeListPage::UseFilterClick()
{
    const int i = Current();
    TExtensionList *e = entry();
    if (e && i >= 0)
        ApplyNamedTypeList(m_lists[size_t(i)], *e);
    m_editor.Changed();
    // The scan has to follow the applied list, since the entry's totals depend on its types.
    // Entries for which NeedsManualUpdate is true, judged by TCount, are not scanned here.
    if (e && !NeedsManualUpdate(e->TCount))
        m_editor.Scanner.ScanSourceEntry(*e, true);
    // Called last, so the receiver finds the new types and, where a scan ran, its results.
    if (OnEntryChanged)
        OnEntryChanged();
}

void TTypeListPage::SaveFilterBtnClick()
{
    const int i = Current();
    if (i < 0)
        return;
    const TNamedTypeList &l = m_lists[size_t(i)];
    const QString title = Gs("Save type list to file");
    QString file;
    // PickSaveFile, when set, replaces the dialog and gets folder and name apart. The dialog gets
    // them joined with the extension as one suggested path.
    if (PickSaveFile)
        file = PickSaveFile(title, m_editor.Task.Program().TaskFolder, l.Name);
    else
        file = DialogResultPath(QFileDialog::getSaveFileName(
            m_page, title, win::toHostPath(AddPathDelimiter(m_editor.Task.Program().TaskFolder) + l.Name + u'.' + TypeListFileExt),
            QStringLiteral("*.") + TypeListFileExt, nullptr, QFileDialog::DontUseNativeDialog));
    if (file.isEmpty())
        return;
    // A name typed without an extension gets the one for type lists; another extension is kept.
    if (GetExt(file).isEmpty())
        file += u'.' + TypeListFileExt;
    QString error;
    if (!SaveTypeListFile(file, l.Name, *l.List, error))
        ErrorDialogAt(below(SaveFilterBtn), error);
}

void TTypeListPage::LoadFilterBtnClick()
{
    const QString title = Gs("Load type list from file");
    QString file;
    if (PickOpenFile)
        file = PickOpenFile(title, m_editor.Task.Program().TaskFolder);
    else
        file = win::fromHostPath(QFileDialog::getOpenFileName(m_page, title, win::toHostPath(m_editor.Task.Program().TaskFolder),
                                                              QStringLiteral("*.") + TypeListFileExt, nullptr,
                                                              QFileDialog::DontUseNativeDialog));
    if (file.isEmpty())
        return;
    TTypeListFileData data;
    QString error;
    // The file is read into data first, so one that cannot be loaded leaves the lists unchanged.
    if (!LoadTypeListFile(file, data, error)) {
        ErrorDialogAt(below(LoadFilterBtn), error);
        return;
    }
    // The lambda is handed over as the question to ask before an existing list is replaced. The
    // result is the index to show, and the page is refilled whatever the answer was.
    const int current = TakeTypeListFile(m_lists, Current(), data, m_editor.Task.NewPeriod, [this] {
        return ConfirmDialogAt(below(LoadFilterBtn), Gs("Overwrite existing type list?"), TMsgDlgBtn::Yes);
    });
    FillLists(current);
}
