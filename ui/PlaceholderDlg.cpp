/*
 * Shows pages of radio buttons, each standing for a placeholder or a link to another page, and
 * returns the text of the chosen one. The item lists are the source of everything: a button's id
 * is its item's index, and a page's enum value is its index both in Pages and in the stacked
 * widget. Clicks go through itemChosen, which follows links by way of openPage and manages the
 * cycle field of the time page. Execute resets the choices, opens the page for the requested type
 * and, on OK, reads the result from whichever page is then open.
 */
#include "PlaceholderDlg.h"

#include "DialogConsts.h"
#include "KitConsts.h"
#include "WinUtils.h"
#include "foundation/GetText.h"

#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The caption is translated, but the placeholder is a fixed token and must stay the same in every
// language.
TPhItem ph(const char *caption, const char *placeholder)
{
    return TPhItem{gtx(caption), QString::fromLatin1(placeholder), std::nullopt};
}

// A link carries no placeholder text; the page stored in it is what marks it as a link.
TPhItem link(const char *caption, TPhPage page)
{
    return TPhItem{gtx(caption), QString(), page};
}

// Shared by the DateTime and Portable pages. The order matters, since positions become button ids.
QList<TPhItem> dateItems()
{
    return {ph("Date (e.g. 2010-12-04)", "%date%"),
            ph("Year and week (e.g. 2009-53)", "%yaw%"),
            ph("Short day of the week (e.g. Mon,Tue)", "%dow%"),
            ph("Long day of the week (e.g. Monday)", "%ldow%"),
            ph("Number of day of week (Monday = 1)", "%dnw%"),
            ph("Day of year (001 .. 365)", "%day%"),
            ph("Week of year (01 .. 53)", "%week%"),
            ph("Day of month (01 .. 31)", "%dom%"),
            ph("Week of month (1 .. 6)", "%wom%"),
            ph("Month of year (01 .. 12)", "%month%"),
            ph("Name of month (e.g. January)", "%lmonth%"),
            ph("Year (e.g. 2010)", "%year%")};
}

// The link stands at index 0 here, and both program pages start with this list, so Execute
// preselects index 1 on them. Moving the link means changing that index as well.
QList<TPhItem> preExecItems()
{
    return {link("Date and time", TPhPage::DateTime),
            ph("Filename of task", "%taskname%"),
            ph("Destination path", "%dest%"),
            ph("Name of zip archive", "%zipname%"),
            ph("System directory", "%sysdir%"),
            ph("Backup task path", "%taskdir%"),
            ph("Orvane path", "%progpath%"),
            ph("User name", "%username%"),
            ph("Password", "%password%")};
}

QList<TPhItem> otherLogItems()
{
    return {ph("Date (e.g. 2010-12-04)", "%date%"),
            ph("Time (000000 .. 235959)", "%time%"),
            ph("Year and week (e.g. 2009-53)", "%yaw%"),
            ph("Year and month (e.g. 2019-07)", "%yam%"),
            ph("Year (e.g. 2010)", "%year%"),
            ph("User name", "%username%"),
            ph("Computer name", "%computername%")};
}

// Indexed by the ordinal of TPhPage, as is kPageNames, so both must follow the order of the enum:
// index 4 is PostExec and index 5 is PreExec. The captions are kept untranslated and translated
// when the pages are built.
const char *const kPageCaptions[] = {"Date and time", "File path:", "Mail subject", "System",
                                     "External programs after backup", "External programs before backup", "Time",
                                     "Log file", "Other logs", "Portable devices"};
const char *const kPageNames[] = {"tsDateTime", "tsPath", "tsMail", "tsSystem", "tsPostExec",
                                  "tsPreExec", "tsTime", "tsBuLog", "tsOtherLog", "tsPortable"};

constexpr int kGroupWidth = 314; // design width of a page's group
constexpr int kItemSpacing = 3;

} // namespace

// The position of an item in the returned list is the id of its radio button and the index
// Selected uses to find it again. A value outside the enum gives an empty list.
QList<TPhItem> PlaceholderItems(TPhPage page)
{
    QList<TPhItem> items;
    switch (page) {
    case TPhPage::DateTime:
        items = dateItems();
        // DateTime and Time link to each other, so the user can go back and forth between them.
        items << link("Other", TPhPage::Time);
        break;
    case TPhPage::Path:
        items = {ph("My Documents", "%orvapath%"), ph("Application data", "%apppath%"),
                 ph("User profile", "%profile%"), ph("Desktop", "%desktop%"), ph("Favorites", "%favorites%"),
                 ph("Program files", "%progfiles%"), ph("Orvane path", "%progpath%"), ph("User name", "%username%"),
                 ph("Computer name", "%computername%"), link("Other environment variables", TPhPage::System)};
        break;
    case TPhPage::Mail:
        items = {ph("Task name", "%taskname%"), ph("User name", "%username%"),
                 ph("Computer name", "%computername%"), ph("Start time of action", "%start%"),
                 ph("End time of action", "%end%"), ph("Duration of action", "%duration%"),
                 ph("Status of action", "%status%")};
        break;
    case TPhPage::System:
        items = {ph("User application data", "%appdata%"),
                 ph("User local application data", "%localappdata%"),
                 ph("All users profile", "%allusersprofile%"),
                 ph("Public files", "%public%"),
                 ph("Program files", "%programfiles%"),
                 ph("Common program files", "%commonprogramfiles%"),
                 ph("Program files (x86)", "%programfiles(x86)%"),
                 ph("Common program files (x86)", "%commonprogramfiles(x86)%"),
                 ph("Program data", "%programdata%")};
        break;
    case TPhPage::PostExec:
        items = preExecItems();
        items << ph("Log file", "%logfile%") << ph("Backup status", "%status%");
        break;
    case TPhPage::PreExec:
        items = preExecItems();
        break;
    case TPhPage::Time:
        // In the alternating items the "#" marks a placeholder with a cycle and the "?" is where
        // the number goes. CycleMaximum compares these strings exactly, so a change here must be
        // made there too.
        items = {ph("Time (000000 .. 235959)", "%time%"), ph("Hour (00 .. 23)", "%hour%"),
                 ph("Minute (00 .. 59)", "%minute%"), ph("Alternating days:", "%d#?%"),
                 ph("Alternating weeks:", "%w#?%"), ph("Alternating months:", "%m#?%"),
                 ph("Alternating versions:", "%v#?%"), ph("User name", "%username%"),
                 ph("Computer name", "%computername%"), ph("Volume name of source", "%volume%"),
                 ph("Backup mode", "%mode%"), link("Other", TPhPage::DateTime)};
        break;
    case TPhPage::BuLog:
        items = otherLogItems();
        items << ph("Destination path", "%dest%") << ph("Drive of destinatiom", "%drive%")
              << ph("Volume name of destination", "%volume%");
        break;
    case TPhPage::OtherLog:
        items = otherLogItems();
        break;
    case TPhPage::Portable:
        items = {ph("Device name", "%device%")};
        // Only the plain date items are added, without the link to the Time page that the DateTime
        // page has.
        items << dateItems();
        break;
    }
    return items;
}

// TPhType::Time opens the DateTime page, not the Time page. No type leads directly to the Time or
// System page; those are opened by links.
TPhPage PlaceholderPageOf(TPhType pt)
{
    switch (pt) {
    case TPhType::Time: return TPhPage::DateTime;
    case TPhType::Path: return TPhPage::Path;
    case TPhType::Mail: return TPhPage::Mail;
    case TPhType::PreEx: return TPhPage::PreExec;
    case TPhType::PostEx: return TPhPage::PostExec;
    case TPhType::BuLog: return TPhPage::BuLog;
    case TPhType::OtherLog: return TPhPage::OtherLog;
    case TPhType::Portable: return TPhPage::Portable;
    }
    return TPhPage::DateTime;
}

QString PlaceholderText(const TPhItem &item, int cycle)
{
    // With a cycle of 7, "%d#?%" becomes "%d#7%". Text without "#" is returned unchanged.
    QString s = item.Placeholder;
    if (s.contains(QLatin1Char('#')))
        s.replace(QLatin1Char('?'), QString::number(cycle));
    return s;
}

// The result also decides whether the cycle field is shown: an alternating placeholder not listed
// here gives 0, and the field stays hidden for it.
int CycleMaximum(const QString &placeholder)
{
    if (placeholder == QLatin1String("%d#?%"))
        return 366;
    if (placeholder == QLatin1String("%w#?%"))
        return 53;
    if (placeholder == QLatin1String("%m#?%"))
        return 12;
    if (placeholder == QLatin1String("%v#?%"))
        return 99;
    return 0;
}

TPlaceHolderDialog::TPlaceHolderDialog(QWidget *parent)
    : TForm(parent)
{
    setObjectName(QStringLiteral("PlaceHolderDialog"));
    SetBorderStyle(TFormBorderStyle::bsDialog);
    setWindowTitle(gtx("Insert placeholder"));
    SetF11Hints(false);
    SetClientSize(330, 300);

    pnBottom = new QWidget(this);
    pnBottom->setObjectName(QStringLiteral("pnBottom"));
    SetBounds(pnBottom, 0, 260, 330, 40);
    SetAlign(pnBottom, TAlign::alBottom);
    OKBtn = new TButton(pnBottom, gtx("OK"));
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    SetBounds(OKBtn, 164, 8, 75, 25);
    SetAnchors(OKBtn, TAnchors(TAnchorKind::akRight) | TAnchorKind::akTop);
    OKBtn->SetModalResult(mrOk);
    OKBtn->SetDefault(true);
    CancelBtn = new TButton(pnBottom, gtx("Cancel"));
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    SetBounds(CancelBtn, 245, 8, 75, 25);
    SetAnchors(CancelBtn, TAnchors(TAnchorKind::akRight) | TAnchorKind::akTop);
    CancelBtn->SetModalResult(mrCancel);
    CancelBtn->SetCancel(true);

    pcPlaceholder = new QStackedWidget(this);
    pcPlaceholder->setObjectName(QStringLiteral("pcPlaceholder"));
    SetBounds(pcPlaceholder, 0, 0, 330, 260);
    SetAlign(pcPlaceholder, TAlign::alClient);
    // Each item is as wide as its text; the items stand in a column below the group's
    // caption, and the group is as wide as its widest item (at least its design width).
    int groupWidth = kGroupWidth;
    // Pages are built in enum order because Page and CurrentPage convert between enum value and
    // index without a lookup. A page added after Portable would need this bound moved.
    for (int n = Ord(TPhPage::DateTime); n <= Ord(TPhPage::Portable); ++n) {
        const auto p = static_cast<TPhPage>(n);
        TPage page;
        page.Items = PlaceholderItems(p);
        page.Sheet = new QWidget(pcPlaceholder); // the dialog's font from the start
        page.Sheet->setObjectName(QString::fromLatin1(kPageNames[n]));
        page.Sheet->setWindowTitle(gtx(kPageCaptions[n]));
        page.Group = new QGroupBox(gtx("Placeholder for"), page.Sheet);
        auto *column = new QVBoxLayout(page.Group);
        column->setContentsMargins(10, 4, 10, 6);
        column->setSpacing(kItemSpacing);
        page.Buttons = new QButtonGroup(page.Sheet);
        for (int i = 0; i < page.Items.size(); ++i) {
            auto *rb = new QRadioButton(page.Items.at(i).Caption, page.Group);
            rb->setObjectName(QStringLiteral("item%1").arg(i));
            column->addWidget(rb, 0, Qt::AlignLeft);
            // The id is the item index, which itemChosen and Selected use to get from a button
            // back to its item.
            page.Buttons->addButton(rb, i);
        }
        groupWidth = qMax(groupWidth, page.Group->sizeHint().width());
        // idClicked reports clicks but not setChecked, so code that checks a button itself has to
        // call itemChosen where its effects are wanted.
        connect(page.Buttons, &QButtonGroup::idClicked, this, [this, p](int id) { itemChosen(p, id); });
        pcPlaceholder->addWidget(page.Sheet);
        Pages.append(page);
    }
    // The field is a child of the time page's group but not part of its layout. It is therefore
    // placed by hand, in the group's coordinates, and is visible only while that page is open.
    reCycle = new QSpinBox(Page(TPhPage::Time).Group);
    reCycle->setObjectName(QStringLiteral("reCycle"));
    reCycle->setRange(2, 99);
    reCycle->setValue(2);
    reCycle->resize(60, 21);
    reCycle->hide();
    // The cycle field stands right of the widest alternating item of the time page.
    int cycleLeft = 0;
    // The 10 is the layout's left margin and the 8 a gap: if the widest alternating item takes 150
    // pixels, the field starts at 168 and, being 60 wide, needs a group of at least 238.
    for (int i = 0; i < Page(TPhPage::Time).Items.size(); ++i)
        if (CycleMaximum(Page(TPhPage::Time).Items.at(i).Placeholder) > 0)
            cycleLeft = qMax(cycleLeft, 10 + Page(TPhPage::Time).Buttons->button(i)->sizeHint().width() + 8);
    groupWidth = qMax(groupWidth, cycleLeft + reCycle->width() + 10);
    // Groups are sized only now, when every page has been measured, so that all get the same width
    // and the dialog does not change width between pages.
    for (TPage &page : Pages)
        SetBounds(page.Group, 8, 4, groupWidth, page.Group->sizeHint().height());
    reCycle->move(cycleLeft, 0);
    // 8 pixels on each side of the group; the minimum group width of 314 gives the initial 330.
    SetClientWidth(groupWidth + 16);
}

int TPlaceHolderDialog::ItemIndex(TPhPage page) const
{
    // Qt returns -1 when no button of the group is checked; callers test for a negative index.
    return Page(page).Buttons->checkedId();
}

// A negative index keeps the item already checked on the page. Links pass 0, which on each page
// they lead to is an ordinary placeholder, so OK gives a result at once.
void TPlaceHolderDialog::openPage(TPhPage page, int index)
{
    pcPlaceholder->setCurrentIndex(Ord(page));
    if (index >= 0)
        if (QAbstractButton *b = Page(page).Buttons->button(index))
            b->setChecked(true);
    const int groupHeight = Page(page).Group->height();
    // The dialog takes the height of the open page: a group of 200 and a panel of 40 give 210 + 8
    // + 40 = 258.
    SetClientHeight(MulDiv(groupHeight, 105, 100) + 8 + pnBottom->height());
    // Checking a button in code sends no idClicked, so the cycle field is brought in line with the
    // checked item here.
    if (page == TPhPage::Time)
        itemChosen(TPhPage::Time, ItemIndex(TPhPage::Time));
}

void TPlaceHolderDialog::itemChosen(TPhPage page, int index)
{
    // The index can be -1, because openPage passes on whatever ItemIndex returns.
    if (index < 0 || index >= Page(page).Items.size())
        return;
    const TPhItem &item = Page(page).Items.at(index);
    // A link takes effect as soon as it is chosen, without OK.
    if (item.Link) {
        openPage(*item.Link, 0);
        return;
    }
    if (page != TPhPage::Time)
        return;
    const int maximum = CycleMaximum(item.Placeholder);
    if (maximum == 0) {
        reCycle->hide();
        return;
    }
    // Beside the chosen item, centred on its line.
    Page(page).Group->layout()->activate();
    const QWidget *rb = Page(page).Buttons->button(index);
    // The button's y is valid only after the layout has been activated above. For a button at 80
    // with height 17 and a field of height 21, the field goes to 78.
    reCycle->move(reCycle->x(), rb->y() + (rb->height() - reCycle->height()) / 2);
    // Lowering the maximum also lowers a larger value: 40 chosen for weeks becomes 12 on switching
    // to months. The minimum stays 2.
    reCycle->setMaximum(maximum);
    reCycle->show();
}

// An index without a button is ignored. The method does not open the given page itself; only a
// link changes the open page.
void TPlaceHolderDialog::SelectItem(TPhPage page, int index)
{
    if (QAbstractButton *b = Page(page).Buttons->button(index)) {
        b->setChecked(true);
        itemChosen(page, index);
    }
}

QString TPlaceHolderDialog::Selected() const
{
    const TPhPage page = CurrentPage();
    const int index = ItemIndex(page);
    if (index < 0)
        return QString();
    const TPhItem &item = Page(page).Items.at(index);
    if (item.Link)
        return QString();
    // Only the time page has alternating items, so the cycle value is applied there alone; a value
    // of 4 turns "%w#?%" into "%w#4%".
    return page == TPhPage::Time ? PlaceholderText(item, reCycle->value()) : item.Placeholder;
}

QString TPlaceHolderDialog::Execute(const QPoint &pos, TPhType pt, const QString &action)
{
    const TPhPage page = PlaceholderPageOf(pt);
    if (pt == TPhType::Mail)
        Page(TPhPage::Mail).Group->setTitle(DialogConsts::PlaceholderFor() + QLatin1Char(' ') + action);
    // Every page gets a fresh choice, including those reached only by links. On the program pages
    // index 0 is a link, for which Selected would return an empty text, so index 1 is checked
    // instead.
    for (int n = 0; n < Pages.size(); ++n) {
        const auto p = static_cast<TPhPage>(n);
        if (QAbstractButton *b = Page(p).Buttons->button(p == TPhPage::PostExec || p == TPhPage::PreExec ? 1 : 0))
            b->setChecked(true);
    }
    // Hidden first because openPage updates the field only for the Time page, and an earlier call
    // may have left it showing.
    reCycle->hide();
    openPage(page, -1);
    // A negative x or y centres the dialog.
    if (pos.x() >= 0 && pos.y() >= 0)
        PlaceForm(this, pos);
    else
        PlaceForm(this, CenterScreenPos);
    if (ShowModal() != mrOk)
        return QString();
    return Selected();
}

QString ShowPlaceholderDialog(const QPoint &pos, TPhType pt, const QString &action)
{
    // A new dialog for each call, so no cycle value or mail title carries over from an earlier
    // one.
    TPlaceHolderDialog dlg;
    return dlg.Execute(pos, pt, action);
}
