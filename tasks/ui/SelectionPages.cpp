/*
 * Builds the controls of both pages and keeps them in step with the entry selected in the task
 * editor. Data goes two ways: ShowSelectionSettings and ShowTypes load the entry into the
 * controls, and the click and exit handlers write one setting back and end in entryChanged, which
 * may start a background count, marks the task as changed and informs the window. The handlers
 * fetch the entry anew through entry() and do nothing if there is none. While m_showing is set,
 * the date and size field handlers ignore signals, because those come from loading and not from
 * the user. When a count is finished, the type lists are filled again if that entry is still
 * selected.
 */
#include "SelectionPages.h"
#include "ui/NamedControls.h"
#include "TypeViews.h"
#include "FilterDlg.h"

#include "tasks/BackgroundScan.h"
#include "tasks/SelectionSettings.h"
#include "tasks/SelectionText.h"
#include "tasks/SelectionUtils.h"
#include "tasks/TypeMoves.h"

#include "foundation/ExtSysUtils.h"
#include "foundation/GetText.h"
#include "foundation/OrvUtils.h"
#include "ui/Anchors.h"
#include "ui/Form.h"
#include "ui/ShowMessageDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>

namespace {

QString Gs(const char *text) { return gtx(text); }

using named::Button;

// Item data role under which each row keeps its index in the type list. The views can be sorted,
// so the row number does not tell which type a row stands for.
constexpr int kDataRole = Qt::UserRole + 1;

// One of the two lists of file types of the types page.
QTreeWidget *makeTypeView(QWidget *t, const char *name, int x, const QString &hint)
{
    // The header calls further down address columns 1 and 2, so the column count has to be set
    // before them.
    auto *v = named::Place(new QTreeWidget(t), name, x, 24, 196, 142, hint);
    v->setColumnCount(3);
    v->setHeaderLabels({Gs("Type"), Gs("Count"), Gs("Size")});
    v->setRootIsDecorated(false);
    // Several types can be selected at once; selectedIndexes collects them for one move.
    v->setSelectionMode(QAbstractItemView::ExtendedSelection);
    SetupTypeView(v);
    v->setColumnWidth(1, 44);
    // the size column takes the rest, so that no row needs scrolling sideways
    v->header()->setStretchLastSection(false);
    v->header()->setSectionResizeMode(2, QHeaderView::Stretch);
    v->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return v;
}

} // namespace

// The object belongs to FilesPage and goes with it, while Editor is only referenced and must live
// longer. The controls and the scan have to exist before the two Show calls, which fill them.
// OnEntryChanged cannot be set yet at this point, which is one reason why it is tested before each
// call.
TSelectionPages::TSelectionPages(TTaskEditor &Editor, QWidget *FilesPage, QWidget *TypesPage, TButton *FilterBtn)
    : QObject(FilesPage), m_editor(Editor), m_files(FilesPage), m_types(TypesPage), m_filterBtn(FilterBtn)
{
    createFilesPage(FilesPage, FilterBtn);
    createTypesPage(TypesPage);
    setUpBackgroundScan();

    ShowSelectionSettings();
    ShowTypes();
}

// The files page: the filter button with its mask, then the groups of attributes, size and time.
void TSelectionPages::createFilesPage(QWidget *p, TButton *FilterBtn)
{
    // The button is handed in by the caller and only gets its place here; ShowSelectionSettings
    // changes its caption later.
    SetBounds(FilterBtn, 4, 4, 110, 25);
    paFilterMask = named::Place(new QLabel(p), "paFilterMask", 120, 4, 250, 25);
    // A mask is free text, so it must not be taken for rich text if it contains something like a
    // tag.
    paFilterMask->setTextFormat(Qt::PlainText);
    lbRegular = named::Place(new QLabel(Gs("As regular expression"), p), "lbRegular", 374, 4, 88, 25);
    lbRegular->setVisible(false);

    createAttributeGroup(p);
    createSizeGroup(p);
    createTimeSlotGroup(p);
}

// Builds four rows, one for each attribute, with an "Only" and a "Not" box. Both boxes of a row
// may be clear, but AttrClick sees to it that they are not both checked.
void TSelectionPages::createAttributeGroup(QWidget *p)
{
    gbAttributes = named::Place(new QGroupBox(Gs("Attributes"), p), "gbAttributes", 2, 32, 142, 160);
    // The two column heads stand centred over their check boxes, with room between them for
    // longer translations.
    auto *laOnly = named::Place(new QLabel(Gs("Only"), gbAttributes), "laOnly", 82, 18, 30, 18);
    auto *laNot = named::Place(new QLabel(Gs("Not"), gbAttributes), "laNot", 112, 18, 30, 18);
    for (QLabel *head : {laOnly, laNot})
        head->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    // onlyBox and notBox point to the member variables, so that the loop can create the boxes and
    // store them in the right members.
    struct AttrRow
    {
        const char *caption, *only, *not_;
        QCheckBox **onlyBox, **notBox;
    };
    // QT_TRANSLATE_NOOP only marks the captions for translation; the lookup happens in the loop
    // through Gs.
    const AttrRow rows[] = {
        {QT_TRANSLATE_NOOP("", "Archive"), "cbArcInclude", "cbArcExclude", &cbArcInclude, &cbArcExclude},
        {QT_TRANSLATE_NOOP("", "Read only"), "cbRoInclude", "cbRoExclude", &cbRoInclude, &cbRoExclude},
        {QT_TRANSLATE_NOOP("", "Hidden"), "cbHidInclude", "cbHidExclude", &cbHidInclude, &cbHidExclude},
        {QT_TRANSLATE_NOOP("", "System"), "cbSysInclude", "cbSysExclude", &cbSysInclude, &cbSysExclude},
    };
    // The rows stand at 40, 66, 92 and 118, so the last one ends at 138, inside the group's height
    // of 160.
    int y = 40;
    for (const AttrRow &r : rows) {
        auto *l = new QLabel(Gs(r.caption), gbAttributes);
        SetBounds(l, 6, y, 80, 20);
        *r.onlyBox = named::Place(new QCheckBox(gbAttributes), r.only, 90, y, 20, 20,
                           SafeFormat(Gs("Only files with the attribute \"%s\""), Gs(r.caption)));
        *r.notBox = named::Place(new QCheckBox(gbAttributes), r.not_, 120, y, 20, 20,
                          SafeFormat(Gs("Only files without the attribute \"%s\""), Gs(r.caption)));
        // The handlers capture these pointers by value, since rows and r are gone by the time a
        // box is clicked. The clicked signal comes from the user and not from setChecked, so
        // loading an entry does not call AttrClick.
        QCheckBox *o = *r.onlyBox, *n = *r.notBox;
        connect(o, &QCheckBox::clicked, this, [this, o] { AttrClick(o); });
        connect(n, &QCheckBox::clicked, this, [this, n] { AttrClick(n); });
        y += 26;
    }
}

// The places of edMin, edMax and lbAnd given here are only a start: updateSizeControls moves them
// beside the radio button they belong to and hides those that the mode does not use.
void TSelectionPages::createSizeGroup(QWidget *p)
{
    gbSize = named::Place(new QGroupBox(Gs("File size"), p), "gbSize", 146, 32, 166, 160);
    rbSzAll = named::Place(new QRadioButton(Gs("All"), gbSize), "rbSzAll", 8, 22, 90, 20);
    rbSzSmaller = named::Place(new QRadioButton(Gs("Smaller than"), gbSize), "rbSzSmaller", 8, 50, 90, 20);
    rbSzLarger = named::Place(new QRadioButton(Gs("Larger than"), gbSize), "rbSzLarger", 8, 78, 90, 20);
    rbSzBetween = named::Place(new QRadioButton(Gs("Between"), gbSize), "rbSzBetween", 8, 106, 90, 20);
    edMin = named::Place(new QLineEdit(gbSize), "edMin", 100, 46, 62, 23, Gs("Minimum file size"));
    edMax = named::Place(new QLineEdit(gbSize), "edMax", 100, 74, 62, 23, Gs("Maximum file size"));
    lbAnd = named::Place(new QLabel(Gs("and"), gbSize), "lbAnd", 102, 84, 40, 18);
    lbSizeError = nullptr;
    connect(rbSzAll, &QRadioButton::clicked, this, [this] { SizeModeClick(TSizeMode::All); });
    connect(rbSzSmaller, &QRadioButton::clicked, this, [this] { SizeModeClick(TSizeMode::Smaller); });
    connect(rbSzLarger, &QRadioButton::clicked, this, [this] { SizeModeClick(TSizeMode::Larger); });
    connect(rbSzBetween, &QRadioButton::clicked, this, [this] { SizeModeClick(TSizeMode::Between); });
    // editingFinished comes with the Enter key or when the field loses the focus, so a half-typed
    // size is not read.
    connect(edMin, &QLineEdit::editingFinished, this, [this] { edMinExit(); });
    connect(edMax, &QLineEdit::editingFinished, this, [this] { edMaxExit(); });
}

// Several controls share the same area below the combo box: the dates, the number of days and the
// text of the last backup. updateTimeSlotControls shows those that belong to the chosen mode, so a
// new control here has to be added to its list as well.
void TSelectionPages::createTimeSlotGroup(QWidget *p)
{
    gbTimeSlot = named::Place(new QGroupBox(Gs("Time slot"), p), "gbTimeSlot", 314, 32, 148, 160);
    cbTimeSlot = named::Place(new QComboBox(gbTimeSlot), "cbTimeSlot", 6, 18, 136, 23, Gs("Select files by their time stamp"));
    // The order of the items matters: ShowSelectionSettings uses the number of the time mode as
    // the item index, and TimeModeOfItem turns the index back into a mode. Adding or moving an
    // item means changing both directions.
    cbTimeSlot->addItems({Gs("All"), Gs("All since"), Gs("All before"), Gs("Time period"), Gs("Today from"),
                          Gs("Not older than"), Gs("Older than"), Gs("Since last backup")});
    connect(cbTimeSlot, &QComboBox::activated, this, [this] { cbTimeSlotCloseUp(); });
    lbFrom = named::Place(new QLabel(Gs("from"), gbTimeSlot), "lbFrom", 6, 48, 34, 18);
    lbTo = named::Place(new QLabel(Gs("to"), gbTimeSlot), "lbTo", 6, 73, 34, 18);
    FromDate = named::Place(new QDateTimeEdit(gbTimeSlot), "FromDate", 42, 46, 100, 23);
    ToDate = named::Place(new QDateTimeEdit(gbTimeSlot), "ToDate", 42, 71, 100, 23);
    for (QDateTimeEdit *d : {FromDate, ToDate}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
    }
    // Unlike clicked, dateTimeChanged is also sent when the code sets a value. Code that sets
    // these editors therefore raises m_showing first.
    connect(FromDate, &QDateTimeEdit::dateTimeChanged, this, [this] { FromDateChange(); });
    connect(ToDate, &QDateTimeEdit::dateTimeChanged, this, [this] { ToDateChange(); });
    reDays = named::Place(new QSpinBox(gbTimeSlot), "reDays", 6, 46, 60, 23, Gs("Number of days"));
    // The spin box limits what it is given: a stored value of 0 is shown as 1, and the next Apply
    // writes that 1 into the entry.
    reDays->setRange(1, 9999);
    lbDays = named::Place(new QLabel(Gs("days"), gbTimeSlot), "lbDays", 70, 49, 60, 18);
    lbSince = named::Place(new QLabel(gbTimeSlot), "lbSince", 6, 46, 136, 36);
    lbSince->setWordWrap(true);
    bbApplyTimeslot = Button(gbTimeSlot, "bbApplyTimeslot", Gs("Apply"), Gs("Apply settings"), 6, 98, 66);
    CopyTimeBtn = Button(gbTimeSlot, "CopyTimeBtn", Gs("Copy"), Gs("Copy settings from previous directory entry"), 76,
                         98, 66);
    connect(bbApplyTimeslot, &QPushButton::clicked, this, [this] { bbApplyTimeslotClick(); });
    connect(CopyTimeBtn, &QPushButton::clicked, this, [this] { CopyTimeBtnClick(); });
    // The three buttons have a parent widget of their own, so that they exclude one another and
    // can be hidden together when the mode is "All".
    rgTimeSelect = named::Place(new QWidget(gbTimeSlot), "rgTimeSelect", 2, 124, 144, 36, Gs("Timestamp"));
    // "Modified" has the first row to itself: longer translations of it ran into "Created".
    rbModified = named::Place(new QRadioButton(Gs("Modified"), rgTimeSelect), "rbModified", 4, 0, 138, 18);
    rbCreated = named::Place(new QRadioButton(Gs("Created"), rgTimeSelect), "rbCreated", 4, 18, 72, 18);
    rbBoth = named::Place(new QRadioButton(Gs("Both"), rgTimeSelect), "rbBoth", 78, 18, 64, 18);
    rbModified->setChecked(true);
    for (QRadioButton *r : {rbModified, rbCreated, rbBoth})
        connect(r, &QRadioButton::clicked, this, [this] { rgTimeSelectClick(); });
}

// The file types page: the two lists, the buttons that move types between them, the mode.
void TSelectionPages::createTypesPage(QWidget *t)
{
    laInclude = named::Place(new QLabel(Gs("Back up only these file types"), t), "laInclude", 4, 4, 196, 18);
    laExclude = named::Place(new QLabel(Gs("Never back up these file types"), t), "laExclude", 262, 4, 196, 18);
    lvInclude = makeTypeView(t, "lvInclude", 4, Gs("Back up only these file types"));
    lvExclude = makeTypeView(t, "lvExclude", 262, Gs("Never back up these file types"));
    // The arrows follow the layout: the included types are on the left, so "<" moves types from
    // the right list to the left one.
    IncludeBtn = Button(t, "IncludeBtn", QStringLiteral("<"), Gs("Include selected file types"), 208, 28, 46);
    ExcludeBtn = Button(t, "ExcludeBtn", QStringLiteral(">"), Gs("Exclude selected file types"), 208, 58, 46);
    IncludeAllBtn = Button(t, "IncludeAllBtn", QStringLiteral("<<"), Gs("Include all file types"), 208, 98, 46);
    ExcludeAllBtn = Button(t, "ExcludeAllBtn", QStringLiteral(">>"), Gs("Exclude all file types"), 208, 128, 46);
    IncludeRB = named::Place(new QRadioButton(Gs("Only these"), t), "IncludeRB", 4, 170, 120, 20);
    ExcludeRB = named::Place(new QRadioButton(Gs("All except"), t), "ExcludeRB", 262, 170, 120, 20);
    ExtFilterBtn = Button(t, "ExtFilterBtn", Gs("Filter..."), Gs("Apply a filter for file type selection"), 130,
                          168, 124);
    connect(IncludeBtn, &QPushButton::clicked, this, [this] { IncludeBtnClick(); });
    connect(ExcludeBtn, &QPushButton::clicked, this, [this] { ExcludeBtnClick(); });
    connect(IncludeAllBtn, &QPushButton::clicked, this, [this] { IncludeAllBtnClick(); });
    connect(ExcludeAllBtn, &QPushButton::clicked, this, [this] { ExcludeAllBtnClick(); });
    // Both radio buttons call the same handler, which reads the new mode from IncludeRB alone.
    connect(IncludeRB, &QRadioButton::clicked, this, [this] { IncludeRBClick(); });
    connect(ExcludeRB, &QRadioButton::clicked, this, [this] { IncludeRBClick(); });
    connect(ExtFilterBtn, &QPushButton::clicked, this, [this] { ExtFilterBtnClick(); });
    // a double click on an item moves it; on an empty area nothing is selected and nothing moves
    connect(lvExclude, &QTreeWidget::itemDoubleClicked, this, [this] { IncludeBtnClick(); });
    connect(lvInclude, &QTreeWidget::itemDoubleClicked, this, [this] { ExcludeBtnClick(); });
}

// The counts of a changed entry arrive from the background scan.
void TSelectionPages::setUpBackgroundScan()
{
    Rescan = new TBackgroundScan(this);
    // Compares addresses only and does not look into e, so the question can also be asked about an
    // entry that has been removed from the list in the meantime.
    Rescan->IsCurrent = [this](const TExtensionList *e) {
        for (int i = 0; i < m_editor.Sources().Count(); ++i)
            if (&m_editor.Sources()[i] == e)
                return true;
        return false;
    };
    // The window is informed whichever entry was counted, as its totals can change too. The type
    // lists are filled again only if the counted entry is the one on display.
    Rescan->OnDone = [this](TExtensionList &e) {
        if (OnEntryChanged)
            OnEntryChanged();
        if (&e == entry())
            ShowTypes();
    };
}

// Gives null if nothing is selected or the index is out of range. The pointer leads into the
// editor's source list, so fetch it anew in each handler instead of keeping it.
TExtensionList *TSelectionPages::entry() const
{
    const int sel = m_editor.Selected;
    return sel >= 0 && sel < m_editor.Sources().Count() ? &m_editor.Sources()[sel] : nullptr;
}

// Does nothing without a selected entry or if NeedsManualUpdate objects to its count. The entry's
// settings are changed all the same; only the new count is left out.
void TSelectionPages::autoRescan()
{
    TExtensionList *e = entry();
    if (e && !NeedsManualUpdate(e->TCount))
        Rescan->Start(*e, m_editor.Scanner);
}

void TSelectionPages::RescanSelected() { autoRescan(); }

void TSelectionPages::WaitForRescan() { Rescan->Wait(); }

// The common end of nearly every edit; call it after the entry has its new values, because the
// scan and the window read them. The parameter hides the member Rescan here, which is why the scan
// is started through autoRescan.
void TSelectionPages::entryChanged(bool Rescan)
{
    if (Rescan)
        autoRescan();
    m_editor.Changed();
    if (OnEntryChanged)
        OnEntryChanged();
}

// ---- Files page ------------------------------------------------------------------------------

void TSelectionPages::ShowSelectionSettings()
{
    // Setting the date editors below sends dateTimeChanged. Without this flag FromDateChange and
    // ToDateChange would take the loading for user input, and could write to the entry or shift
    // one of the dates.
    m_showing = true;
    const TExtensionList *e = entry();
    const bool have = e != nullptr;
    for (QWidget *w : {static_cast<QWidget *>(gbAttributes), static_cast<QWidget *>(gbSize),
                       static_cast<QWidget *>(gbTimeSlot)})
        w->setEnabled(have);
    // Without a selection the controls show the defaults of an empty entry and are disabled, so
    // the rest of the method needs no separate branch.
    static const TExtensionList kEmpty(TTimePeriod{}, TSubDirMode::Normal);
    const TExtensionList &x = have ? *e : kEmpty;

    m_filterBtn->setText(x.SubDirMode == TSubDirMode::Files ? Gs("Files...") : Gs("Settings..."));
    const TFileFilterDescription d = FileFilterDescription(x.FFilter);
    paFilterMask->setText(d.Caption);
    SetHint(paFilterMask, d.Hint);
    lbRegular->setVisible(have && d.Regular);

    CopyTimeBtn->setEnabled(CanCopyFromPrevious(m_editor.Sources(), m_editor.Selected));

    const TTimePeriod &tp = x.TmPeriod;
    // One editor serves two values: its date part holds Dat1 and its time part DayTime. The
    // display format set in updateTimeSlotControls decides which of them the user sees and edits.
    FromDate->setDateTime(QDateTime(DateOfDateTime(tp.Dat1), TimeOfDayFraction(tp.DayTime)));
    ToDate->setDateTime(QDateTime(DateOfDateTime(tp.Dat2), QTime(0, 0)));
    reDays->setValue(tp.Days);
    // A mode beyond Update has no item in the list and is shown as item 0, "All".
    cbTimeSlot->setCurrentIndex(int(tp.Mode) <= int(TTimeMode::Update) ? int(tp.Mode) : 0);
    rgTimeSelect->setVisible(tp.Mode != TTimeMode::All);
    (tp.TmRef == TTimeRef::Create ? rbCreated : tp.TmRef == TTimeRef::Both ? rbBoth : rbModified)->setChecked(true);

    edMin->setText(SizeText(x.SizeLimits.MinSize));
    edMax->setText(SizeText(x.SizeLimits.MaxSize));
    QRadioButton *const sz[] = {rbSzAll, rbSzSmaller, rbSzLarger, rbSzBetween};
    // The array has to be in the order of TSizeMode. The mask keeps the index between 0 and 3
    // whatever number is stored: 5, for instance, would give 1.
    sz[int(x.SizeLimits.Mode) & 3]->setChecked(true);
    // Both calls read the combo box and the radio buttons rather than the entry, so they have to
    // come after these are set.
    updateTimeSlotControls();
    updateSizeControls();

    const TAttributes a = x.Attributes;
    for (QCheckBox *c : gbAttributes->findChildren<QCheckBox *>())
        c->setChecked(false);
    auto mark = [](TAttrMode m, QCheckBox *only, QCheckBox *not_) {
        only->setChecked(m == TAttrMode::Include);
        not_->setChecked(m == TAttrMode::Exclude);
    };
    mark(a.Archive, cbArcInclude, cbArcExclude);
    mark(a.ReadOnly, cbRoInclude, cbRoExclude);
    mark(a.Hidden, cbHidInclude, cbHidExclude);
    mark(a.System, cbSysInclude, cbSysExclude);
    m_showing = false;
}

// Finds the pair that Box belongs to, clears its partner and stores the resulting mode. If "Only"
// is checked and the user checks "Not", "Only" is cleared and the mode is worked out from (false,
// true). Unchecking a box leaves both clear.
void TSelectionPages::AttrClick(QCheckBox *Box)
{
    TExtensionList *e = entry();
    if (!e)
        return;
    struct Pair
    {
        QCheckBox *only, *not_;
        TAttrMode *mode;
    };
    const Pair pairs[] = {{cbArcInclude, cbArcExclude, &e->Attributes.Archive},
                          {cbRoInclude, cbRoExclude, &e->Attributes.ReadOnly},
                          {cbHidInclude, cbHidExclude, &e->Attributes.Hidden},
                          {cbSysInclude, cbSysExclude, &e->Attributes.System}};
    for (const Pair &pr : pairs) {
        if (Box != pr.only && Box != pr.not_)
            continue;
        if (Box->isChecked())
            (Box == pr.only ? pr.not_ : pr.only)->setChecked(false);
        const TAttrMode m = AttrModeOf(pr.only->isChecked(), pr.not_->isChecked());
        // A new scan is started only if the mode really differs from the stored one.
        if (m != *pr.mode) {
            *pr.mode = m;
            entryChanged(true);
        }
        return;
    }
}

// Lays out the fields by the checked radio button, not by the entry. For "Smaller than" the
// maximum stands beside its button, for "Larger than" the minimum; with "All" both stay hidden.
// For "Between", whose own button is at 106, the minimum goes to 46, the word "and" to 78 and the
// maximum to 102.
void TSelectionPages::updateSizeControls()
{
    lbAnd->hide();
    const auto place = [](QWidget *w, QRadioButton *beside) {
        const QRect r = w->geometry();
        // The field is taller than the radio button, 23 against 20, and starts 4 higher to line up
        // with it.
        SetBounds(w, r.x(), beside->geometry().y() - 4, r.width(), r.height());
        w->show();
    };
    edMin->hide();
    edMax->hide();
    if (rbSzSmaller->isChecked()) {
        place(edMax, rbSzSmaller);
    } else if (rbSzLarger->isChecked()) {
        place(edMin, rbSzLarger);
    } else if (rbSzBetween->isChecked()) {
        place(edMin, rbSzSmaller);
        place(edMax, rbSzBetween);
        const QRect r = lbAnd->geometry();
        SetBounds(lbAnd, r.x(), rbSzLarger->geometry().y(), r.width(), r.height());
        lbAnd->show();
    }
}

// Which names the limits to read: 1 the minimum, 2 the maximum, 3 both. Returns true only if they
// were stored in the entry. It does not report the change itself; that is left to the caller.
bool TSelectionPages::readSize(int Which)
{
    TExtensionList *e = entry();
    if (!e)
        return false;
    QString minText = edMin->text(), maxText = edMax->text();
    const int r = ReadSizeLimits(e->SizeLimits, Which, minText, maxText);
    if (r == slStored) {
        // ReadSizeLimits may have changed the texts, so the fields show them as it left them.
        edMin->setText(minText);
        edMax->setText(maxText);
        return true;
    }
    // Any failure other than an invalid maximum is put down to the minimum field.
    QLineEdit *bad = r == slMaxInvalid ? edMax : edMin;
    ErrorDialogAt(gbSize->mapToGlobal(QPoint(gbSize->width(), 0)), Gs("Invalid size value!"));
    if (bad->isVisible())
        bad->setFocus();
    return false;
}

// Stores the mode first and then reads the fields this mode uses, as they may hold text that was
// not read while they were hidden. For "Smaller than" and "Larger than" the change is reported
// whatever the reading gives; for "Between" only if both limits could be stored, otherwise just
// the fields are arranged.
void TSelectionPages::SizeModeClick(TSizeMode Mode)
{
    TExtensionList *e = entry();
    if (!e || e->SizeLimits.Mode == Mode)
        return;
    e->SizeLimits.Mode = Mode;
    bool follow = true;
    if (Mode == TSizeMode::Smaller)
        readSize(2);
    else if (Mode == TSizeMode::Larger)
        readSize(1);
    else if (Mode == TSizeMode::Between)
        follow = readSize(3);
    if (follow)
        sizeModeChanged();
    else
        updateSizeControls();
}

void TSelectionPages::sizeModeChanged()
{
    updateSizeControls();
    entryChanged(true);
}

// The field can also lose the focus because it is being hidden by a change of mode. The visibility
// test keeps that from being read as input.
void TSelectionPages::edMinExit()
{
    if (!m_showing && entry() && edMin->isVisible() && readSize(1))
        entryChanged(true);
}

void TSelectionPages::edMaxExit()
{
    if (!m_showing && entry() && edMax->isVisible() && readSize(2))
        entryChanged(true);
}

// Hides all controls that depend on the mode, then shows those TimeSlotView names for the item in
// the combo box. It can run while an entry is being loaded as well as after an edit.
void TSelectionPages::updateTimeSlotControls()
{
    for (QWidget *w : {static_cast<QWidget *>(bbApplyTimeslot), static_cast<QWidget *>(lbDays),
                       static_cast<QWidget *>(lbFrom), static_cast<QWidget *>(lbTo), static_cast<QWidget *>(lbSince),
                       static_cast<QWidget *>(FromDate), static_cast<QWidget *>(ToDate),
                       static_cast<QWidget *>(reDays)})
        w->hide();
    const TTimeSlotView v = TimeSlotView(TimeModeOfItem(cbTimeSlot->currentIndex()));
    // The old state is put back instead of false: ShowSelectionSettings calls this with the flag
    // already set and still needs it afterwards. Changing the format can send dateTimeChanged,
    // hence the flag here.
    const bool was = m_showing;
    m_showing = true;
    FromDate->setDisplayFormat(v.FromIsTime ? QStringLiteral("HH:mm") : QStringLiteral("yyyy-MM-dd"));
    FromDate->setCalendarPopup(!v.FromIsTime);
    m_showing = was;
    // With the "from" and "to" labels the editors move right to 42 and stand at heights 46 and 71.
    // Without them just one line is needed, and either editor takes the place at 6, 46.
    const int x = v.FromToLabels ? 42 : 6;
    SetBounds(FromDate, x, 46, v.FromIsTime ? 70 : 100, 23);
    SetBounds(ToDate, x, v.FromToLabels ? 71 : 46, 100, 23);
    lbFrom->setVisible(v.FromToLabels);
    lbTo->setVisible(v.FromToLabels);
    FromDate->setVisible(v.FromDate);
    ToDate->setVisible(v.ToDate);
    reDays->setVisible(v.Days);
    lbDays->setVisible(v.Days);
    bbApplyTimeslot->setVisible(v.Apply);
    if (v.Since) {
        const TDateTime t = m_editor.Task.Settings.LastBackupTime;
        lbSince->setText(t > 0 ? QLocale().toString(QDateTime(DateOfDateTime(t), TimeOfDayFraction(t)),
                                                    QLocale::ShortFormat)
                               : Gs("never"));
        lbSince->show();
    }
}

// Choosing the same item again changes nothing. A new mode takes effect at once with the values
// now in the controls, without a click on "Apply".
void TSelectionPages::cbTimeSlotCloseUp()
{
    TExtensionList *e = entry();
    if (!e)
        return;
    const TTimeMode m = TimeModeOfItem(cbTimeSlot->currentIndex());
    if (m == e->TmPeriod.Mode)
        return;
    e->TmPeriod.Mode = m;
    rgTimeSelect->setVisible(m != TTimeMode::All);
    bbApplyTimeslotClick();
}

// Copies all time controls into the entry, including those the mode keeps hidden, so their values
// are still there when the user returns to another mode.
void TSelectionPages::bbApplyTimeslotClick()
{
    TExtensionList *e = entry();
    if (!e)
        return;
    TTimePeriod &tp = e->TmPeriod;
    tp.TmRef = rbCreated->isChecked() ? TTimeRef::Create : rbBoth->isChecked() ? TTimeRef::Both : TTimeRef::Modify;
    tp.Dat1 = DateTimeOfDate(FromDate->date());
    tp.Dat2 = DateTimeOfDate(ToDate->date());
    tp.DayTime = DayFractionOfTime(FromDate->time());
    tp.Days = reDays->value();
    timeSlotChanged();
}

void TSelectionPages::rgTimeSelectClick()
{
    TExtensionList *e = entry();
    if (!e)
        return;
    e->TmPeriod.TmRef = rbCreated->isChecked() ? TTimeRef::Create : rbBoth->isChecked() ? TTimeRef::Both : TTimeRef::Modify;
    timeSlotChanged();
}

// A time of day is stored at once. A date is not: it only keeps the period in order and waits for
// "Apply". If "from" is set to the 10th while "to" is on the 3rd, "to" moves to the 10th.
void TSelectionPages::FromDateChange()
{
    TExtensionList *e = entry();
    if (m_showing || !e)
        return;
    if (TimeSlotView(TimeModeOfItem(cbTimeSlot->currentIndex())).FromIsTime) {
        e->TmPeriod.DayTime = DayFractionOfTime(FromDate->time());
        entryChanged(true);
    } else if (ToDate->date() < FromDate->date()) {
        // Setting the other editor sends its own change signal; the flag stops ToDateChange from
        // answering it.
        m_showing = true;
        ToDate->setDate(FromDate->date());
        m_showing = false;
    }
}

void TSelectionPages::ToDateChange()
{
    if (m_showing || !entry())
        return;
    if (ToDate->date() < FromDate->date()) {
        m_showing = true;
        FromDate->setDate(ToDate->date());
        m_showing = false;
    }
}

void TSelectionPages::timeSlotChanged()
{
    updateTimeSlotControls();
    entryChanged(true);
}

// The entry already has the copied period when timeSlotChanged reports it, but the controls still
// show the old one. ShowSelectionSettings then loads them from the entry.
void TSelectionPages::CopyTimeBtnClick()
{
    if (!CopyTimePeriodFromPrevious(m_editor.Sources(), m_editor.Selected))
        return;
    timeSlotChanged();
    ShowSelectionSettings();
}

// ---- File types page -------------------------------------------------------------------------

void TSelectionPages::fillTypeView(QTreeWidget *View, const TTypeList &List, int Item)
{
    View->clear();
    QList<int> indexes;
    for (int i = 0; i < List.Count(); ++i) {
        const TExtListData *d = List.Data(i);
        const QString name = List.Name(i) == NoExtType ? Gs("<none>") : List.Name(i);
        auto *it = new TTypeViewItem(View, name, d ? d->FileCount : 0, d ? d->SizeCount : 0);
        // A type without data gets its position in the list as index and zero for count and size.
        it->setData(0, kDataRole, d ? d->Index : i);
        indexes << (d ? d->Index : i);
    }
    // The position counts rows in the order they were added, so the current row has to be set
    // before the view is sorted.
    const int pos = TypeSelectionPosition(indexes, Item);
    if (pos >= 0 && pos < View->topLevelItemCount())
        View->setCurrentItem(View->topLevelItem(pos));
    // the rows in the order the user chose; the current row stays current
    SortTypeView(View);
}

// An entry with mode Files has no type lists to show: the views are emptied and everything is
// disabled. While an extension filter is on, the lists stay visible and usable for looking, but
// the move buttons and the mode are locked.
void TSelectionPages::ShowTypes()
{
    const TExtensionList *e = entry();
    const bool have = e && e->SubDirMode != TSubDirMode::Files;
    if (!have) {
        lvInclude->clear();
        lvExclude->clear();
    } else {
        fillTypeView(lvInclude, e->Include, IncludeItem);
        fillTypeView(lvExclude, e->Exclude, ExcludeItem);
        (e->InclMode == TIncludeMode::Include ? IncludeRB : ExcludeRB)->setChecked(true);
    }
    const bool moves = have && e->EFilter.Mode() == TFilterMode::Off;
    for (QWidget *w : {static_cast<QWidget *>(IncludeBtn), static_cast<QWidget *>(ExcludeBtn),
                       static_cast<QWidget *>(IncludeAllBtn), static_cast<QWidget *>(ExcludeAllBtn),
                       static_cast<QWidget *>(IncludeRB), static_cast<QWidget *>(ExcludeRB)})
        w->setEnabled(moves);
    ExtFilterBtn->setEnabled(have);
    lvInclude->setEnabled(have);
    lvExclude->setEnabled(have);
}

// The items to select are stored before ShowTypes, which passes them to fillTypeView. The lists
// are shown at once with the known counts, and again when the scan delivers new ones.
void TSelectionPages::typesMoved(const TTypeSelection &Sel)
{
    IncludeItem = Sel.IncludeItem;
    ExcludeItem = Sel.ExcludeItem;
    entryChanged(true);
    ShowTypes();
}

// Returns the list indexes of the selected rows, while First and Last are row numbers in the view,
// or -1 if nothing is selected. With rows 1 and 3 selected, First is 1 and Last is 3, but the
// indexes may be 7 and 2 in a sorted view.
static QList<int> selectedIndexes(QTreeWidget *View, int &First, int &Last)
{
    QList<int> out;
    First = Last = -1;
    for (int i = 0; i < View->topLevelItemCount(); ++i) {
        QTreeWidgetItem *it = View->topLevelItem(i);
        if (!it->isSelected())
            continue;
        out << it->data(0, kDataRole).toInt();
        if (First < 0)
            First = i;
        Last = i;
    }
    return out;
}

void TSelectionPages::IncludeBtnClick()
{
    TExtensionList *e = entry();
    int first, last;
    const QList<int> sel = selectedIndexes(lvExclude, first, last);
    // A double click in the list also leads here, even while the button is disabled by an active
    // filter, so the button's state has to be tested.
    if (!IncludeBtn->isEnabled() || !e || sel.isEmpty())
        return;
    typesMoved(IncludeSelectedTypes(*e, sel, first));
}

void TSelectionPages::ExcludeBtnClick()
{
    TExtensionList *e = entry();
    int first, last;
    const QList<int> sel = selectedIndexes(lvInclude, first, last);
    if (!ExcludeBtn->isEnabled() || !e || sel.isEmpty())
        return;
    typesMoved(ExcludeSelectedTypes(*e, sel, last));
}

void TSelectionPages::IncludeAllBtnClick()
{
    if (TExtensionList *e = entry())
        typesMoved(IncludeAllTypes(*e));
}

void TSelectionPages::ExcludeAllBtnClick()
{
    if (TExtensionList *e = entry())
        typesMoved(ExcludeAllTypes(*e));
}

// Clicking the mode that is already set changes nothing. A new mode is reported without starting a
// scan.
void TSelectionPages::IncludeRBClick()
{
    TExtensionList *e = entry();
    if (!e)
        return;
    const TIncludeMode m = IncludeRB->isChecked() ? TIncludeMode::Include : TIncludeMode::Exclude;
    if (m == e->InclMode)
        return;
    e->InclMode = m;
    entryChanged(false);
}

void TSelectionPages::ExtFilterBtnClick()
{
    TExtensionList *e = entry();
    if (!e)
        return;
    if (ShowFilterDialog(Gs("Filter for file extensions"), Gs("Backup files"), true, true, e->EFilter)) {
        // The remembered items belong to the lists as they were before the new filter, so they are
        // dropped before the lists are shown again.
        IncludeItem = ExcludeItem = -1;
        // This count runs directly through the scanner and not through Rescan, so ShowTypes below
        // can already use its result.
        m_editor.Scanner.ScanSourceEntry(*e, true);
        m_editor.Changed();
    }
    if (OnEntryChanged)
        OnEntryChanged();
    ShowTypes();
}
