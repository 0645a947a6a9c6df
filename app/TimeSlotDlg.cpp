/*
 * Shows the dialog in which a time period for a backup is chosen. The constructor builds the
 * controls, Execute loads a period into them, runs the dialog and writes the choice back, and
 * ArrangeControls moves and shows the fields for the selected radio button. What each button shows
 * and how the dates are coupled is decided by the functions of TimeSlot. The handlers of the two
 * pickers change each other's control, so m_coupling blocks them while code sets a date.
 */
#include "TimeSlotDlg.h"

#include "foundation/FormatSettings.h"
#include "foundation/GetText.h"
#include "ui/RadioGroup.h"
#include "ui/WinUtils.h"

#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>

#include <cmath>

namespace {

constexpr int LineTop = 20;    // first radio button in the group
constexpr int LineStep = 26;
constexpr int FieldLeft = 150; // pickers and the days field

QDateTime toQDateTime(TDateTime t)
{
    int y, m, d, h, mi, s, ms;
    // A value that cannot be decoded gives today at midnight. Seconds are dropped, here and on the
    // way back.
    if (!DecodeDateTime(t, y, m, d, h, mi, s, ms))
        return QDateTime(QDate::currentDate(), QTime(0, 0));
    return QDateTime(QDate(y, m, d), QTime(h, mi));
}

TDateTime fromQDateTime(const QDateTime &dt)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    return EncodeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), 0);
}

} // namespace

TTimeSlotDialog::TTimeSlotDialog()
{
    setObjectName(QStringLiteral("TimeSlotDialog"));
    setWindowTitle(gtx("Select time slot for backup"));
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetClientSize(430, 318);

    gbTimeSlot = new QGroupBox(gtx("Time slot"), this);
    gbTimeSlot->setObjectName(QStringLiteral("gbTimeSlot"));
    SetBounds(gbTimeSlot, 8, 6, 414, 210);
    // The names, captions and button pointers share the order of TTimeSlotButton, which button()
    // relies on when it uses the value as an index. A new or moved button has to change in all
    // these places.
    const char *names[] = {"rbTmAll", "rbTmNewer", "rbTmOlder", "rbTmSpan", "rbTmToday", "rbTmLastDays", "rbTmPrevDays"};
    const QString captions[] = {gtx("All"),        gtx("All since"),      gtx("All before"), gtx("Time period"),
                                gtx("Today from"), gtx("Not older than"), gtx("Older than")};
    QRadioButton **buttons[] = {&rbTmAll, &rbTmNewer, &rbTmOlder, &rbTmSpan, &rbTmToday, &rbTmLastDays, &rbTmPrevDays};
    for (int i = 0; i < 7; ++i) {
        auto *rb = new QRadioButton(captions[i], gbTimeSlot);
        rb->setObjectName(QLatin1String(names[i]));
        SetBounds(rb, 12, LineTop + i * LineStep, FieldLeft - 16, 22);
        // The clicked signal comes from the user, not from setChecked, which is why Execute calls
        // ArrangeControls itself.
        connect(rb, &QRadioButton::clicked, this, [this] { ArrangeControls(); });
        *buttons[i] = rb;
    }
    lbFrom = new QLabel(gtx("from:"), gbTimeSlot);
    lbFrom->setObjectName(QStringLiteral("lbFrom"));
    lbTo = new QLabel(gtx("to:"), gbTimeSlot);
    lbTo->setObjectName(QStringLiteral("lbTo"));
    FromDate = new QDateTimeEdit(gbTimeSlot);
    FromDate->setObjectName(QStringLiteral("FromDate"));
    ToDate = new QDateTimeEdit(gbTimeSlot);
    ToDate->setObjectName(QStringLiteral("ToDate"));
    for (QDateTimeEdit *e : {FromDate, ToDate}) {
        e->setCalendarPopup(true);
        SetHint(e, gtx("Select date"));
    }
    reDays = new QSpinBox(gbTimeSlot);
    reDays->setObjectName(QStringLiteral("reDays"));
    reDays->setRange(1, 9999);
    SetHint(reDays, gtx("Number of days"));
    lbDays = new QLabel(gtx("days"), gbTimeSlot);
    lbDays->setObjectName(QStringLiteral("lbDays"));

    rgTimeSelect = new TRadioGroup(this, gtx("Timestamp"));
    rgTimeSelect->setObjectName(QStringLiteral("rgTimeSelect"));
    rgTimeSelect->SetItems({gtx("Modified"), gtx("Created"), gtx("Both")});
    rgTimeSelect->SetColumns(3);
    SetBounds(rgTimeSelect, 8, 222, 414, 48);

    OKBtn = new TButton(this, gtx("OK"));
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->SetModalResult(mrOk);
    OKBtn->SetDefault(true);
    CancelBtn = new TButton(this, gtx("Cancel"));
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->SetModalResult(mrCancel);
    CancelBtn->SetCancel(true);
    SetBounds(OKBtn, 238, 280, 88, 28);
    SetBounds(CancelBtn, 334, 280, 88, 28);

    // the two dates follow each other (whole days; only while the first shows a date)
    connect(FromDate, &QDateTimeEdit::dateTimeChanged, this, [this] {
        // In "Today from" the first picker shows a time, so its change must not move the other
        // date.
        if (m_coupling || SelectedButton() == TTimeSlotButton::Today)
            return;
        TDateTime from = fromQDateTime(FromDate->dateTime()), to = fromQDateTime(ToDate->dateTime());
        CoupleFirstDate(from, to);
        // Setting the other picker raises its own change signal; the flag makes that handler
        // return at once.
        m_coupling = true;
        ToDate->setDateTime(toQDateTime(to));
        m_coupling = false;
    });
    connect(ToDate, &QDateTimeEdit::dateTimeChanged, this, [this] {
        if (m_coupling || SelectedButton() == TTimeSlotButton::Today)
            return;
        TDateTime from = fromQDateTime(FromDate->dateTime()), to = fromQDateTime(ToDate->dateTime());
        // The mirror case: a second date before the first pulls the first back to its day.
        CoupleSecondDate(from, to);
        m_coupling = true;
        FromDate->setDateTime(toQDateTime(from));
        m_coupling = false;
    });
}

QRadioButton *TTimeSlotDialog::button(TTimeSlotButton b) const
{
    QRadioButton *const all[] = {rbTmAll, rbTmNewer, rbTmOlder, rbTmSpan, rbTmToday, rbTmLastDays, rbTmPrevDays};
    return all[int(b)];
}

TTimeSlotButton TTimeSlotDialog::SelectedButton() const
{
    for (int i = 0; i < 7; ++i)
        if (button(TTimeSlotButton(i))->isChecked())
            return TTimeSlotButton(i);
    // With no button checked the dialog behaves as for "All".
    return TTimeSlotButton::All;
}

void TTimeSlotDialog::ArrangeControls()
{
    const TFormatSettings &f = FormatSettings();
    const TTimeSlotView v = TimeSlotView(SelectedButton());
    const int top = LineTop + int(v.Line) * LineStep - 2;
    // The same picker serves as date or time field, so its format is set again at each change of
    // button.
    FromDate->setDisplayFormat(PickerFormat(v.FromAsTime ? f.ShortTimeFormat : f.ShortDateFormat, f.DateSeparator,
                                            f.TimeSeparator));
    ToDate->setDisplayFormat(PickerFormat(f.ShortDateFormat, f.DateSeparator, f.TimeSeparator));
    // A span needs two rows, with the second picker one line step below the first.
    if (v.SpanLabels) {
        SetBounds(lbFrom, FieldLeft, top + 4, 40, 20);
        SetBounds(FromDate, FieldLeft + 40, top, 120, 26);
        SetBounds(lbTo, FieldLeft, top + LineStep + 4, 40, 20);
        SetBounds(ToDate, FieldLeft + 40, top + LineStep, 120, 26);
    } else {
        // Both pickers may take the same place, as outside the span at most one of them is
        // visible.
        SetBounds(FromDate, FieldLeft, top, 120, 26);
        SetBounds(ToDate, FieldLeft, top, 120, 26);
    }
    SetBounds(reDays, FieldLeft, top, 80, 26);
    SetBounds(lbDays, FieldLeft + 88, top + 4, 80, 20);
    FromDate->setVisible(v.FromDate);
    ToDate->setVisible(v.ToDate);
    lbFrom->setVisible(v.SpanLabels);
    lbTo->setVisible(v.SpanLabels);
    reDays->setVisible(v.Days);
    lbDays->setVisible(v.Days);
}

bool TTimeSlotDialog::Execute(TTimePeriod &Period)
{
    // Loading must not couple the dates: the first picker would be compared with the old content
    // of the second, and the stored second date could be changed before it is shown.
    m_coupling = true;
    // The day comes from Dat1 and the time of day from DayTime, the two parts ApplyTimeSlot stores
    // separately.
    FromDate->setDateTime(toQDateTime(std::floor(Period.Dat1) + (Period.DayTime - std::floor(Period.DayTime))));
    ToDate->setDateTime(toQDateTime(Period.Dat2));
    m_coupling = false;
    reDays->setValue(qBound(1, Period.Days, 9999));
    // The button has to be checked before ArrangeControls runs, because that reads the selection.
    button(TimeSlotButtonOf(Period.Mode))->setChecked(true);
    rgTimeSelect->SetItemIndex(int(Period.TmRef));
    ArrangeControls();
    PlaceForm(this, CenterMainFormPos);
    // Anything but OK counts as cancel: the mode is switched off and the dates and days of the
    // period stay.
    if (ShowModal() != mrOk) {
        CancelTimeSlot(Period);
        return false;
    }
    // The index of the timestamp group is bounded before the cast, so with nothing selected (-1)
    // the first entry is taken.
    ApplyTimeSlot(Period, SelectedButton(), fromQDateTime(FromDate->dateTime()), fromQDateTime(ToDate->dateTime()),
                  reDays->value(), TTimeRef(qBound(0, rgTimeSelect->ItemIndex(), 2)));
    return true;
}

// Returns false on cancel, and the mode of the period has then changed to Off; a caller that wants
// the old mode back has to keep a copy.
bool SelectTimeSlot(TTimePeriod &Period)
{
    TTimeSlotDialog dlg;
    return dlg.Execute(Period);
}
