/*
 * Drives the page on which the entries for automatic backups are viewed and edited, one entry at a
 * time. ShowAutoTask copies the entry m_nr from the shared list into the controls, and
 * StoreAutoTask writes the controls back through pageValues, so a handler that moves to another
 * entry has to store before it shows. Changes of start kind, time or weekdays reach the entry at
 * once through ChangeAutoMode and timeChanged, while m_showing keeps code that fills the controls
 * from being taken for the user. After an edit the schedule rows, the derived flags and the owner,
 * reached through the callbacks in m_links, are brought up to date.
 */
#include "AutoBackupsPage.h"

#include "PageControls.h"
#include "ScheduleDlg.h"

#include "foundation/AutoTask.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/FormatSettings.h"
#include "foundation/GetText.h"
#include "foundation/InitProg.h"
#include "foundation/LogNames.h"
#include "tasks/TaskSummary.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "platform/WinPath.h"
#include "ui/Form.h"
#include "ui/ShowMessageDlg.h"
#include "ui/WinUtils.h"
#include "foundation/ProgramContext.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeWidget>

#include <cmath>

namespace {

using pagecontrols::button;
using pagecontrols::label;

// The blank in front of each item is only for looks, but it is part of the item text. The page
// therefore works with item indices and does not compare texts.
QComboBox *combo(QWidget *parent, const QString &name, const QStringList &items)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    for (const QString &s : items)
        c->addItem(QLatin1Char(' ') + s);
    return c;
}

// Gives the time of day as a fraction of a day: 06:30 is 390 minutes, so 390 / 1440 = 0.2708.
// Seconds are dropped.
TDateTime fromTime(const QTime &t) { return (t.hour() * 60 + t.minute()) / 1440.0; }

QTime toTime(TDateTime value)
{
    // Subtracting the floor removes the date and leaves a fraction from 0 up to 1, for negative
    // values too.
    const double frac = value - std::floor(value);
    // A minute stored as a binary fraction can come back slightly low, such as 389.9999999 for
    // 06:30, and floor would then show 06:29; the small addition prevents this. The remainder
    // turns a value rounded up to 1440 into 00:00, since QTime has no hour 24.
    const int minutes = int(std::floor(frac * 1440 + 1e-6)) % 1440;
    return QTime(minutes / 60, minutes % 60);
}

// A day of the week: a day that is on is filled with the style's selection colour and its name
// set in bold on it, so that on and off read at a glance in the light and the dark style alike
// (a pressed-in tool button barely differs from a raised one there).
class TDayButton : public QToolButton
{
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // A day that is off is left to the style; the code below replaces the style's painting
        // entirely and so has to draw the text and the focus frame itself.
        if (!isChecked()) {
            QToolButton::paintEvent(event);
            return;
        }
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The group follows the enabled state alone, so a chosen day keeps its full colour when
        // the window loses the focus.
        const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
        const QColor fill = palette().color(group, QPalette::Highlight);
        p.setPen(fill.darker(140));
        p.setBrush(fill);
        // The inset of half a pixel puts the one pixel wide outline on pixel centres, which keeps
        // it sharp with antialiasing and inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        QFont f = font();
        f.setBold(true);
        p.setFont(f);
        p.setPen(palette().color(group, QPalette::HighlightedText));
        p.drawText(rect(), Qt::AlignCenter, text());
        if (hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = rect().adjusted(3, 3, -3, -3);
            focus.backgroundColor = fill;
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
        }
    }
};

} // namespace

// ---- weekdays ---------------------------------------------------------------------------------

TWeekdayBox::TWeekdayBox(QWidget *parent) : QWidget(parent)
{
    // The order fixes the meaning of the mask: position i in both arrays is bit i, with Monday as
    // bit 0. Reordering the names would shift the days of entries already stored.
    const char *const names[] = {"Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"};
    const char *const longNames[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    for (int i = 0; i < 7; ++i) {
        auto *b = new TDayButton(this);
        b->setObjectName(QStringLiteral("ccWeekday%1").arg(i));
        b->setText(gtx(names[i]));
        SetHint(b, gtx(longNames[i]));
        b->setCheckable(true);
        b->setAutoRaise(false);
        // Uses clicked and not toggled: clicked comes from the user only, so SetMask can set the
        // buttons without emitting changed.
        connect(b, &QToolButton::clicked, this, [this] { emit changed(); });
        m_buttons << b;
    }
}

// Collects the pressed days into bits 0 to 6: Monday, Wednesday and Friday give 1 + 4 + 16 = 21,
// all seven days give 127, and no day gives 0.
quint32 TWeekdayBox::Mask() const
{
    quint32 m = 0;
    for (int i = 0; i < 7; ++i)
        if (m_buttons[i]->isChecked())
            m |= 1u << i;
    return m;
}

// Does not emit changed, so the caller has to store the mask itself if it should reach an entry.
// The hint is set here but not on a click; after a click timeChanged renews it.
void TWeekdayBox::SetMask(quint32 mask)
{
    for (int i = 0; i < 7; ++i)
        m_buttons[i]->setChecked(mask & (1u << i));
    SetHint(this, gtx("Selected days: ") + WeekdaySetText(mask));
}

// ---- the page ---------------------------------------------------------------------------------

TAutoBackupsPage::TAutoBackupsPage(QWidget *parent, TAutoTaskList &list, const TProgramContext &program,
                                   TAutoPageLinks links)
    : QWidget(parent), m_list(list), m_program(program), m_links(std::move(links))
{
    setObjectName(QStringLiteral("tsAutoBackup"));
    // EditSchedule and ChooseTaskFile are callable members that start out with the real dialogs
    // and can be replaced. The leading :: is needed because the member hides the free function of
    // the same name.
    EditSchedule = [this](TSchedule &s) { return ::EditSchedule(s, window()); };
    ChooseTaskFile = [this] {
        // Turns the translated "name|pattern" texts into Qt's filter form. "Backup tasks|*.buj"
        // becomes "Backup tasks (*.buj", then ");;" closes it and starts the second filter, whose
        // bracket is closed at the end. A translation has to keep the "|" for this to work.
        const QString filter = SafeFormat(gtx("Backup tasks|*.%s"), QStringLiteral("buj")).replace(QLatin1Char('|'), QStringLiteral(" ("))
                               + QStringLiteral(");;") + gtx("all|*.*").replace(QLatin1Char('|'), QStringLiteral(" ("))
                               + QLatin1Char(')');
        // The dialog works with host paths, the rest of the page with the program's own form,
        // hence a conversion in each direction. A cancelled dialog gives an empty string, which
        // loadAutoTask takes as "no change".
        const QString host =
            QFileDialog::getOpenFileName(this, gtx("Select backup task"), win::toHostPath(m_program.TaskFolder), filter);
        return host.isEmpty() ? QString() : win::fromHostPath(host);
    };
    // the page's design size in the main window: its anchored controls keep their distances to
    // these edges when the window is resized
    resize(692, 454);
    createControls();
    m_flags = UpdateAutoFlags(m_list);
}

void TAutoBackupsPage::createControls()
{
    gbAutoStart = new QGroupBox(this);
    gbAutoStart->setObjectName(QStringLiteral("gbAutoStart"));
    SetBounds(gbAutoStart, 0, 0, 400, 454);
    QWidget *g = gbAutoStart;
    // Two rows of eight buttons: i = 9 stands at x = 10 + 1 * 47 = 57 and y = 20 + 1 * 27 = 47.
    // Auto-exclusive buttons with the same parent release each other, so ShowAutoTask only has to
    // check the new one.
    for (int i = 0; i < 16; ++i) {
        auto *b = new QToolButton(g);
        b->setObjectName(QStringLiteral("AutoTaskBtn%1").arg(i));
        b->setText(QString::number(i + 1));
        b->setCheckable(true);
        b->setAutoExclusive(true);
        SetBounds(b, 10 + (i % 8) * 47, 20 + (i / 8) * 27, 44, 24);
        connect(b, &QToolButton::clicked, this, [this, i] { autoTaskBtnClick(i); });
        AutoTaskBtn[i] = b;
    }
    AutoTaskName = new QLineEdit(g);
    AutoTaskName->setObjectName(QStringLiteral("AutoTaskName"));
    AutoTaskName->setReadOnly(true);
    SetBounds(AutoTaskName, 10, 76, 380, 24);
    bbLoadAutoTask = button(g, QStringLiteral("bbLoadAutoTask"), gtx("Select"), gtx("Select backup task"));
    bbEditTask = button(g, QStringLiteral("bbEditTask"), gtx("Edit"), gtx("Edit backup task"));
    bbRemTask = button(g, QStringLiteral("bbRemTask"), gtx("Delete"), gtx("Delete automatic backup"));
    SetBounds(bbLoadAutoTask, 10, 104, 122, 26);
    SetBounds(bbEditTask, 139, 104, 122, 26);
    SetBounds(bbRemTask, 268, 104, 122, 26);

    // The item order has to match the values of TAutoStart, because the index is cast to the start
    // kind and back without a table.
    cbAutoStart = combo(g, QStringLiteral("cbAutoStart"),
                        {gtx("Never"), gtx("Always on logon"), gtx("Daily on logon"), gtx("Daily at selected time"),
                         gtx("Always on logoff"), gtx("On first logon"), gtx("On first logoff"), gtx("By request")});
    SetBounds(cbAutoStart, 10, 136, 380, 26);
    laAutoTime = label(g, QStringLiteral("laAutoTime"), gtx("at"));
    laAutoTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    SetBounds(laAutoTime, 10, 168, 70, 26);
    dtpAutoTime = new QTimeEdit(g);
    dtpAutoTime->setObjectName(QStringLiteral("dtpAutoTime"));
    dtpAutoTime->setDisplayFormat(QStringLiteral("HH:mm"));
    SetBounds(dtpAutoTime, 84, 168, 80, 26);
    laWeekdays = label(g, QStringLiteral("laWeekdays"), gtx("on these days of the week"));
    SetBounds(laWeekdays, 172, 168, 218, 26);
    ccWeekdays = new TWeekdayBox(g);
    ccWeekdays->setObjectName(QStringLiteral("ccWeekdays"));
    SetBounds(ccWeekdays, 10, 196, 380, 26);
    for (int i = 0; i < 7; ++i)
        SetBounds(ccWeekdays->Buttons()[i], i * 54, 0, 50, 26);
    cbRunIfMissed = new QCheckBox(gtx("Run on next logon if scheduled start was missed"), g);
    cbRunIfMissed->setObjectName(QStringLiteral("cbRunIfMissed"));
    SetBounds(cbRunIfMissed, 10, 224, 380, 22);

    gbSchedInfo = new QGroupBox(gtx("Alternating schedule"), g);
    gbSchedInfo->setObjectName(QStringLiteral("gbSchedInfo"));
    SetBounds(gbSchedInfo, 10, 248, 380, 74);
    laSchedInfo = label(gbSchedInfo, QStringLiteral("laSchedInfo"));
    laSchedInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    laSchedInfo->setWordWrap(true);
    SetBounds(laSchedInfo, 8, 18, 270, 54);
    bbAltSched = button(gbSchedInfo, QStringLiteral("bbAltSched"), gtx("Settings"), gtx("Alternating schedule"));
    SetBounds(bbAltSched, 284, 22, 88, 26);

    auto *laEnd = label(g, QStringLiteral("laAutoEnd"), gtx("Status window") + QLatin1Char(':'));
    SetBounds(laEnd, 10, 326, 185, 18);
    // Neither this box nor PriorityCB or cbRunIfMissed is connected to a handler. What the user
    // sets in them gets into the entry with the next StoreAutoTask. The item order has to agree
    // with InteractionIndex and InteractionFromIndex.
    AutoEndCbx = combo(g, QStringLiteral("AutoEndCbx"),
                       {gtx("Wait for prompt"), gtx("Close automatically"), gtx("Not visible"),
                        gtx("Wait only on errors"), gtx("Not visible except on errors")});
    SetBounds(AutoEndCbx, 10, 344, 185, 26);
    auto *laPrio = label(g, QStringLiteral("laPriority"), gtx("Backup priority") + QLatin1Char(':'));
    SetBounds(laPrio, 205, 326, 185, 18);
    // The items are not sorted by priority; PriorityIndex and PriorityFromIndex translate between
    // the index and the thread priority and have to be changed together with this list.
    PriorityCB = combo(g, QStringLiteral("PriorityCB"), {gtx("Normal"), gtx("Very low"), gtx("Low"), gtx("High")});
    SetBounds(PriorityCB, 205, 344, 185, 26);

    auto *laLast = label(g, QStringLiteral("laLastAuto"), gtx("Last backed up:"));
    SetBounds(laLast, 10, 374, 120, 20);
    LastAutoBuTime = label(g, QStringLiteral("LastAutoBuTime"));
    SetBounds(LastAutoBuTime, 130, 374, 140, 20);
    LastBackupStatus = label(g, QStringLiteral("LastBackupStatus"));
    SetBounds(LastBackupStatus, 270, 374, 120, 20);
    laAutoLog = label(g, QStringLiteral("laAutoLog"));
    SetBounds(laAutoLog, 10, 396, 270, 24);
    bbShowLog = button(g, QStringLiteral("bbShowLog"), gtx("Show log"));
    SetBounds(bbShowLog, 290, 396, 100, 24);
    btbRunAuto = button(g, QStringLiteral("btbRunAuto"), gtx("Run unscheduled backup"));
    SetBounds(btbRunAuto, 10, 424, 380, 24);

    lvSchedules = new QTreeWidget(this);
    lvSchedules->setObjectName(QStringLiteral("lvSchedules"));
    lvSchedules->setColumnCount(2);
    lvSchedules->setHeaderHidden(true);
    lvSchedules->setRootIsDecorated(false);
    lvSchedules->setIndentation(0);
    lvSchedules->header()->setStretchLastSection(true);
    lvSchedules->setColumnWidth(0, 44);
    SetBounds(lvSchedules, 410, 6, 282, 410);
    SetAnchors(lvSchedules, akAll);
    bbSchedList = button(this, QStringLiteral("bbSchedList"), gtx("Copy list"), gtx("Copy list of schedules to clipboard"));
    SetBounds(bbSchedList, 410, 424, 282, 26);
    SetAnchors(bbSchedList, TAnchors(TAnchorKind::akLeft) | TAnchorKind::akRight | TAnchorKind::akBottom);

    connect(bbLoadAutoTask, &QPushButton::clicked, this, [this] { loadAutoTask(); });
    connect(bbEditTask, &QPushButton::clicked, this, [this] { editTask(); });
    connect(bbRemTask, &QPushButton::clicked, this, [this] { removeTask(); });
    connect(btbRunAuto, &QPushButton::clicked, this, [this] { runAuto(); });
    connect(bbAltSched, &QPushButton::clicked, this, [this] { altSched(); });
    connect(bbShowLog, &QPushButton::clicked, this, [this] {
        if (m_nr >= 0 && m_links.ShowLog)
            m_links.ShowLog(TaskLogFileName(m_program, entry(m_nr).TaskPath));
    });
    connect(bbSchedList, &QPushButton::clicked, this, [this] { copyList(); });
    // The signal activated comes only from a choice by the user, so setCurrentIndex elsewhere on
    // the page does not bring up the questions of ChangeAutoMode.
    connect(cbAutoStart, &QComboBox::activated, this, [this](int i) { ChangeAutoMode(TAutoStart(i), false); });
    // Unlike activated, timeChanged is also emitted when code calls setTime with a different time;
    // this is why setTime is called only while m_showing is set.
    connect(dtpAutoTime, &QTimeEdit::timeChanged, this, [this] { timeChanged(); });
    connect(ccWeekdays, &TWeekdayBox::changed, this, [this] { timeChanged(); });
    connect(lvSchedules, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *it) { listClicked(it); });
    connect(lvSchedules, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *it) { listDoubleClicked(it); });
}

TAutoFlags TAutoBackupsPage::UpdateFlags()
{
    m_flags = UpdateAutoFlags(m_list);
    return m_flags;
}

// Combines the present setting with WaitActive, so an edit can switch staying in the background on
// but not off: if it was on and no entry waits any more, it remains on. The flags are renewed
// first because the entries may just have changed.
void TAutoBackupsPage::keepRunningAfterEdit()
{
    UpdateFlags();
    if (m_links.SetKeepRunning && m_links.KeepRunning)
        m_links.SetKeepRunning(m_links.KeepRunning() || m_flags.WaitActive);
}

// A negative index means "no wish": the entry shown last is kept, and on the first opening the
// first used entry is taken, or entry 0 if all are unused.
void TAutoBackupsPage::Open(int index)
{
    if (index < 0) {
        index = m_nr >= 0 ? m_nr : 0;
        if (m_nr < 0)
            for (size_t i = 0; i < m_list.size(); ++i)
                if (!m_list[i]->TaskName.isEmpty()) {
                    index = int(i);
                    break;
                }
    }
    UpdateAutoTaskButtons();
    ShowAutoTask(index);
    UpdateSchedules(index);
}

// Changes visibility, label text and position only. The values of hidden controls stay and are
// still read by pageValues.
void TAutoBackupsPage::applyView(TAutoStart mode)
{
    const TAutoModeView v = AutoModeView(mode);
    laAutoTime->setText(v.NotBefore ? gtx("not before") : gtx("at"));
    laAutoTime->setVisible(v.TimeVisible);
    dtpAutoTime->setVisible(v.TimeVisible);
    ccWeekdays->setVisible(v.DaysVisible);
    laWeekdays->setVisible(v.DaysVisible);
    // the weekdays stand below the time, or alone in its row
    laWeekdays->move(v.TimeVisible ? 172 : 10, 168);
    laWeekdays->setVisible(v.DaysVisible);
    cbRunIfMissed->setVisible(v.RunIfMissedVisible);
}

// Overwrites all controls without storing them, so unsaved input is lost unless the caller has
// stored it. An index outside the list leaves the page as it was.
void TAutoBackupsPage::ShowAutoTask(int index)
{
    if (index < 0 || size_t(index) >= m_list.size())
        return;
    // Has to be set before the controls are filled. m_nr already names the new entry, and setTime
    // would otherwise run timeChanged, which would write to that entry the weekdays still shown
    // for the previous one.
    m_showing = true;
    m_nr = index;
    TAutoTask &t = entry(index);
    AutoTaskBtn[index]->setChecked(true);
    gbAutoStart->setTitle(OrdinalText(index + 1) + QLatin1Char(' ') + gtx("Backup schedule"));
    AutoTaskName->setText(t.TaskName);
    SetHint(AutoTaskName, t.TaskPath);
    // An entry without a task cannot have a start kind. This corrects the entry in the list, not
    // just the display.
    if (t.TaskName.isEmpty())
        t.BuProcess = TAutoStart::None;
    bbEditTask->setEnabled(!t.TaskName.isEmpty());
    bbRemTask->setEnabled(!t.TaskName.isEmpty());
    btbRunAuto->setEnabled(!t.TaskName.isEmpty());
    bbShowLog->setEnabled(!t.TaskName.isEmpty());
    LastAutoBuTime->setText(t.LastTime <= 0 ? gtx("Not yet run")
                                            : FormatDateTime(FormatSettings().ShortDateFormat, t.LastTime)
                                                  + QLatin1Char(' ')
                                                  + FormatDateTime(FormatSettings().LongTimeFormat, t.LastTime));
    LastBackupStatus->setText(t.ErrStatus == 0 ? QString() : BackupResultText(t.ErrStatus));
    laAutoLog->setText(gtx("Log: ") + LogModeText(ReadTaskLogMode(m_program, t.TaskPath)));
    // m_mode holds the accepted start kind apart from the combo box, which already shows the new
    // choice when ChangeAutoMode has to compare it with the old one.
    m_mode = t.BuProcess;
    cbAutoStart->setCurrentIndex(int(m_mode));
    // Only the time of day of the next start is shown; toTime drops the date, which PickerNextTime
    // works out again after a change.
    dtpAutoTime->setTime(toTime(t.NextTime));
    ccWeekdays->SetMask(t.WeekDay);
    applyView(m_mode);
    cbRunIfMissed->setChecked(t.RunIfMissed);
    laSchedInfo->setText(t.GetScheduleInfo());
    PriorityCB->setCurrentIndex(PriorityIndex(t.ThPr));
    AutoEndCbx->setCurrentIndex(InteractionIndex(t.AutoEnd));
    m_showing = false;
}

TAutoPageValues TAutoBackupsPage::pageValues() const
{
    TAutoPageValues v;
    v.TaskName = AutoTaskName->text();
    v.Mode = m_mode;
    v.PickerTime = fromTime(dtpAutoTime->time());
    v.Days = ccWeekdays->Mask();
    v.RunIfMissed = cbRunIfMissed->isChecked();
    v.Interaction = AutoEndCbx->currentIndex();
    v.Priority = PriorityCB->currentIndex();
    return v;
}

// The controls belong to entry m_nr, so that is the index to pass. Before an entry has been shown
// m_nr is negative and the call does nothing, which lets callers leave out the check.
void TAutoBackupsPage::StoreAutoTask(int index)
{
    if (index < 0 || size_t(index) >= m_list.size())
        return;
    ::StoreAutoTask(entry(index), pageValues(), Now());
    if (m_links.Changed)
        m_links.Changed();
}

// Sets the start kind of the shown entry together with the defaults for that kind. With confirmed
// true no question is asked; removeTask uses this because it has already asked.
void TAutoBackupsPage::ChangeAutoMode(TAutoStart newMode, bool confirmed)
{
    if (m_showing || m_nr < 0)
        return;
    // Switching off always asks, and so does replacing one active kind with another. Going from
    // None to an active kind does not, as no existing schedule is lost.
    if (!confirmed && newMode != m_mode) {
        const QString name = entry(m_nr).TaskName;
        bool ok = true;
        if (newMode == TAutoStart::None)
            ok = ConfirmDialogAt(ControlBottomLeft(cbAutoStart),
                                 SafeFormat(gtx("Do you really want to disable this automatic backup (%s)?"), name));
        else if (m_mode != TAutoStart::None)
            ok = ConfirmDialogAt(ControlBottomLeft(cbAutoStart),
                                 SafeFormat(gtx("Do you really want to change this automatic backup (%s)?"), name));
        if (!ok) {
            // The combo box already shows the declined kind; loading the entry again puts back the
            // stored one.
            ShowAutoTask(m_nr);
            return;
        }
    }
    m_mode = newMode;
    const TAutoModeDefaults d = AutoModeDefaults(newMode, Now());
    // Holds back timeChanged while the defaults are filled in, so that it does not run on a
    // half-filled page. It is called once below, when all values are in place.
    m_showing = true;
    cbAutoStart->setCurrentIndex(int(newMode));
    applyView(newMode);
    if (AutoModeView(newMode).TimeVisible) {
        dtpAutoTime->setTime(toTime(d.PickerTime));
        dtpAutoTime->setFocus();
    }
    ccWeekdays->SetMask(d.Days);
    // isVisibleTo asks whether the box would be visible if the page were, so the result is also
    // right while the page itself is hidden.
    if (cbRunIfMissed->isVisibleTo(this))
        cbRunIfMissed->setChecked(true);
    AutoEndCbx->setCurrentIndex(d.Interaction);
    m_showing = false;
    // The order matters: the store puts the new kind into the entry, timeChanged then sets the
    // next start and rebuilds the rows, and the flags are derived last from the finished entry.
    // m_showing has to be false by now, or timeChanged would return at once.
    StoreAutoTask(m_nr);
    timeChanged();
    keepRunningAfterEdit();
}

void TAutoBackupsPage::timeChanged()
{
    if (m_showing || m_nr < 0)
        return;
    TAutoTask &t = entry(m_nr);
    const quint32 days = ccWeekdays->Mask();
    // When the start kind has no weekdays the row is hidden, and its mask must not replace the
    // days held in the entry.
    if (AutoModeView(m_mode).DaysVisible)
        t.WeekDay = days;
    t.NextTime = PickerNextTime(m_mode, fromTime(dtpAutoTime->time()), days, Now());
    SetHint(ccWeekdays, gtx("Selected days: ") + WeekdaySetText(days));
    if (m_links.Changed)
        m_links.Changed();
    UpdateSchedules(m_nr);
}

// Rebuilds all rows, which deletes the old items; pointers to them must not be used afterwards.
// The head row of the selected entry becomes current, and if that entry has no row nothing is
// selected.
void TAutoBackupsPage::UpdateSchedules(int selected)
{
    lvSchedules->clear();
    // The lightness of the window colour stands for the style, so that the red of failed entries
    // stays readable on either background.
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    QTreeWidgetItem *current = nullptr;
    for (const TScheduleRow &r : ScheduleRows(m_list)) {
        auto *it = new QTreeWidgetItem(lvSchedules);
        it->setText(0, r.Caption);
        it->setText(1, r.Text + r.Extra);
        it->setData(0, Qt::UserRole, r.Data);
        if (r.Head) {
            QFont f = it->font(1);
            f.setBold(true);
            it->setFont(0, f);
            it->setFont(1, f);
            if (ScheduleRowIndex(r.Data) == selected)
                current = it;
        } else if (r.Data > 0) {
            // The data carries number and state together: entry 3, active and with a failed last
            // run, has 3 + 128 + 256 = 387, from which ScheduleRowIndex gets index 2. A failure is
            // tested first, so an inactive entry that failed is shown in red and not in grey.
            if (r.Data & SchedErrorBit) {
                it->setIcon(0, style()->standardIcon(QStyle::SP_MessageBoxWarning));
                it->setForeground(1, dark ? QColor(255, 120, 120) : QColor(192, 0, 0));
            } else if (!(r.Data & SchedActiveBit)) {
                it->setForeground(1, palette().color(QPalette::Disabled, QPalette::Text));
            }
        }
    }
    if (current) {
        // Making an item current by code does not emit itemClicked, so this does not lead back
        // into listClicked.
        lvSchedules->setCurrentItem(current);
        lvSchedules->scrollToItem(current);
    }
}

// A bold number marks a used entry. The loop is limited by the 16 buttons as well as by the length
// of the list.
void TAutoBackupsPage::UpdateAutoTaskButtons()
{
    for (int i = 0; i < 16 && size_t(i) < m_list.size(); ++i) {
        SetHint(AutoTaskBtn[i], m_list[i]->TaskName);
        QFont f = AutoTaskBtn[i]->font();
        f.setBold(!m_list[i]->TaskName.isEmpty());
        AutoTaskBtn[i]->setFont(f);
    }
}

void TAutoBackupsPage::autoTaskBtnClick(int index)
{
    // m_nr still names the entry being left, so its input is stored before ShowAutoTask replaces
    // both m_nr and the controls.
    StoreAutoTask(m_nr);
    keepRunningAfterEdit();
    ShowAutoTask(index);
    UpdateSchedules(index);
}

// The rows are not rebuilt here as they are after a click on a number button, because
// UpdateSchedules would delete the item that was clicked.
void TAutoBackupsPage::listClicked(QTreeWidgetItem *item)
{
    if (!item)
        return;
    const int index = ScheduleRowIndex(item->data(0, Qt::UserRole).toInt());
    // The row shown when no entry is used has no data and gives -1.
    if (index < 0)
        return;
    // a detail row stands for its head row
    const int row = lvSchedules->indexOfTopLevelItem(item);
    if (row > 0 && item->text(0).isEmpty())
        lvSchedules->setCurrentItem(lvSchedules->topLevelItem(row - 1));
    if (index != m_nr) {
        StoreAutoTask(m_nr);
        UpdateFlags();
        if (m_links.SetKeepRunning)
            m_links.SetKeepRunning(m_flags.WaitActive);
    }
    ShowAutoTask(index);
}

void TAutoBackupsPage::listDoubleClicked(QTreeWidgetItem *item)
{
    const int index = item ? ScheduleRowIndex(item->data(0, Qt::UserRole).toInt()) : -1;
    if (index < 0)
        return;
    const QString file = entry(index).TaskPath;
    if (FileExists(file) && m_links.OpenBackupPage)
        m_links.OpenBackupPage(file);
}

void TAutoBackupsPage::loadAutoTask()
{
    if (m_nr < 0)
        return;
    if (!entry(m_nr).TaskName.isEmpty()
        && !ConfirmDialogAt(ControlBottomLeft(bbLoadAutoTask), SafeFormat(gtx("Replace automatic task no. %u?"), m_nr + 1)))
        return;
    const QString file = ChooseTaskFile ? ChooseTaskFile() : QString();
    if (file.isEmpty())
        return;
    // The old state is stored before the new path and name are set, since the name field still
    // holds the old name and a later store would pass it on. ShowAutoTask then brings the new name
    // into the field.
    StoreAutoTask(m_nr);
    entry(m_nr).TaskPath = file;
    entry(m_nr).TaskName = DelExt(ExtractFileName(file));
    ShowAutoTask(m_nr);
    UpdateSchedules(m_nr);
    UpdateAutoTaskButtons();
    keepRunningAfterEdit();
    if (m_links.Changed)
        m_links.Changed();
}

// The page is stored before the task is handed over and loaded again afterwards, because the edit
// may have changed what is shown, for instance the log mode read from the task file.
void TAutoBackupsPage::editTask()
{
    if (m_nr < 0 || entry(m_nr).TaskName.isEmpty() || !m_links.EditTask)
        return;
    StoreAutoTask(m_nr);
    m_links.EditTask(entry(m_nr).TaskPath);
    ShowAutoTask(m_nr);
    UpdateSchedules(m_nr);
    UpdateAutoTaskButtons();
}

void TAutoBackupsPage::removeTask()
{
    if (m_nr < 0)
        return;
    if (ConfirmDialogAt(ControlBottomLeft(bbRemTask),
                        SafeFormat(gtx("Do you really want to remove this automatic backup (%s)?"), entry(m_nr).TaskName))) {
        TAutoTask &t = entry(m_nr);
        t.TaskPath.clear();
        t.TaskName.clear();
        t.Reset();
        // ChangeAutoMode stores the page, and pageValues takes the name from this field. Without
        // clearing it first, the removed name would be passed back to the emptied entry.
        AutoTaskName->clear();
        cbAutoStart->setCurrentIndex(0);
        ChangeAutoMode(TAutoStart::None, true);
        ShowAutoTask(m_nr);
        UpdateAutoTaskButtons();
    }
    UpdateSchedules(m_nr);
    UpdateFlags();
    // Sets the value of WaitActive directly, unlike keepRunningAfterEdit, so removing the last
    // waiting entry can also switch staying in the background off.
    if (m_links.SetKeepRunning)
        m_links.SetKeepRunning(m_flags.WaitActive);
    if (m_links.Changed)
        m_links.Changed();
}

void TAutoBackupsPage::runAuto()
{
    if (m_nr < 0 || entry(m_nr).TaskName.isEmpty())
        return;
    if (!ConfirmDialogAt(ControlBottomLeft(bbRemTask), gtx("Run unscheduled backup")))
        return;
    // Stores first so that the run uses the settings now on the page. RunEntry takes the number
    // counted from 1, hence m_nr + 1.
    StoreAutoTask(m_nr);
    if (m_links.RunEntry)
        m_links.RunEntry(m_nr + 1);
    // Loads the entry again to show what the call has changed in it, such as the time and result
    // of the last backup.
    ShowAutoTask(m_nr);
    UpdateSchedules(m_nr);
}

void TAutoBackupsPage::altSched()
{
    if (m_nr < 0)
        return;
    StoreAutoTask(m_nr);
    // The dialog works on a copy, so cancelling it leaves the entry's schedule untouched.
    TSchedule s = entry(m_nr).SchedProps;
    if (!EditSchedule || !EditSchedule(s))
        return;
    entry(m_nr).SchedProps = s;
    laSchedInfo->setText(entry(m_nr).GetScheduleInfo());
    UpdateSchedules(m_nr);
    if (m_links.Changed)
        m_links.Changed();
}

// The shown entry is stored first because the text is made from the list and not from the
// controls.
void TAutoBackupsPage::copyList()
{
    StoreAutoTask(m_nr);
    QApplication::clipboard()->setText(ScheduleListText(m_list, ProgramVersionText(3)));
}
