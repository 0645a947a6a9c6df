/*
 * Edits a TDateSelection through two ways of giving a date, each on its own page of a stack: page
 * 0 holds a calendar date, page 1 a count and a unit. The radio buttons turn the pages, and the
 * visible page decides on OK which way is stored. Mode carries the choice in and out: 0 is the
 * fixed date, 1 to 4 are the combo box entries 0 to 3 plus one. Execute fills the controls, runs
 * the form and writes back after OK alone, while updateRelative previews the date that count and
 * unit lead to.
 */
#include "SelectDateDlg.h"
#include "ui/NamedControls.h"

#include "MainWindowModel.h"

#include "foundation/FormatSettings.h"
#include "foundation/GetText.h"
#include "ui/WinUtils.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>

namespace {

QDate toDate(TDateTime t)
{
    int y, m, d, h, mi, s, ms;
    // A value that cannot be decoded shows as today instead of an invalid date.
    if (!DecodeDateTime(t, y, m, d, h, mi, s, ms))
        return QDate::currentDate();
    return QDate(y, m, d);
}

} // namespace

TDateTime RelativeDate(int unit, int count, TDateTime now)
{
    TDateSelection s;
    // Mode 0 is taken by the fixed date, so the units move up by one: unit 2 (months) becomes Mode
    // 3.
    s.Mode = unit + 1;
    s.Count = count;
    return LogDeleteDate(s, now);
}

TSelectDateDialog::TSelectDateDialog()
{
    setObjectName(QStringLiteral("SelectDateDialog"));
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetClientSize(330, 150);
    rbFixed = new QRadioButton(gtx("Fixed date"), this);
    rbFixed->setObjectName(QStringLiteral("rbFixed"));
    rbRelative = new QRadioButton(gtx("Relative date"), this);
    rbRelative->setObjectName(QStringLiteral("rbRelative"));
    SetBounds(rbFixed, 12, 10, 150, 22);
    SetBounds(rbRelative, 168, 10, 150, 22);
    pgDate = new QStackedWidget(this);
    SetBounds(pgDate, 12, 40, 306, 60);
    auto *fixed = new QWidget;
    auto *laSelect = new QLabel(gtx("Select date:"), fixed);
    SetBounds(laSelect, 0, 4, 120, 22);
    dpDate = new QDateEdit(fixed);
    dpDate->setObjectName(QStringLiteral("dpDate"));
    dpDate->setCalendarPopup(true);
    SetHint(dpDate, gtx("Select date"));
    SetBounds(dpDate, 124, 2, 140, 26);
    auto *relative = new QWidget;
    edCount = new QSpinBox(relative);
    edCount->setObjectName(QStringLiteral("edCount"));
    edCount->setRange(1, 999);
    SetBounds(edCount, 0, 2, 70, 26);
    cbUnit = new QComboBox(relative);
    cbUnit->setObjectName(QStringLiteral("cbUnit"));
    cbUnit->addItems({gtx("day(s)"), gtx("week(s)"), gtx("month(s)"), gtx("year(s)")});
    SetBounds(cbUnit, 76, 2, 110, 26);
    laRelDate = new QLabel(relative);
    laRelDate->setObjectName(QStringLiteral("laRelDate"));
    SetBounds(laRelDate, 192, 4, 114, 22);
    // The order fixes the page numbers that the radio buttons and Execute use: 0 fixed, 1
    // relative.
    pgDate->addWidget(fixed);
    pgDate->addWidget(relative);
    named::OkCancel(this, btOk, btCancel, QRect(132, 112, 88, 28), QRect(230, 112, 88, 28));
    connect(rbFixed, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            pgDate->setCurrentIndex(0);
    });
    connect(rbRelative, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            pgDate->setCurrentIndex(1);
    });
    // Connected last, because addItems already moves the combo index from -1 to 0 and
    // updateRelative writes to laRelDate, which does not exist at that point.
    connect(edCount, &QSpinBox::valueChanged, this, [this] { updateRelative(); });
    connect(cbUnit, &QComboBox::currentIndexChanged, this, [this] { updateRelative(); });
}

void TSelectDateDialog::updateRelative()
{
    const int unit = qMax(0, cbUnit->currentIndex());
    SetHint(edCount, gtx("Number of ") + cbUnit->currentText());
    laRelDate->setText(QStringLiteral("< ") + DateToStr(RelativeDate(unit, edCount->value(), Now())));
}

bool TSelectDateDialog::Execute(const QPoint &pos, const QString &caption, TDateSelection &selection)
{
    setWindowTitle(caption);
    if (selection.Mode == 0) {
        rbFixed->setChecked(true);
        pgDate->setCurrentIndex(0);
    } else {
        rbRelative->setChecked(true);
        pgDate->setCurrentIndex(1);
        // Mode 3 selects entry 2; a Mode beyond 4 ends at the last entry and a negative one at the
        // first.
        cbUnit->setCurrentIndex(qBound(0, selection.Mode - 1, 3));
    }
    edCount->setValue(qBound(1, selection.Count, 999));
    dpDate->setDate(toDate(selection.Date));
    // Called directly, since the controls send no signal when the values set equal those they
    // already hold.
    updateRelative();
    PlaceForm(this, pos);
    if (ShowModal() != mrOk)
        return false;
    // Count and date are both stored whichever page is visible; the date loses its time of day.
    selection.Mode = pgDate->currentIndex() == 0 ? 0 : cbUnit->currentIndex() + 1;
    selection.Count = edCount->value();
    const QDate d = dpDate->date();
    selection.Date = EncodeDate(d.year(), d.month(), d.day());
    return true;
}

bool SelectLogDeleteDate(const QPoint &pos, const QString &caption, TDateSelection &selection)
{
    TSelectDateDialog dlg;
    return dlg.Execute(pos, caption, selection);
}
