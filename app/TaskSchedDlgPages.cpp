// The controls of the scheduled-task wizard: the program page, the schedule page with one step
// per cycle and the account step, and the small helpers of their handlers.
#include "TaskSchedDlg.h"
#include "TaskSchedDlgParts.h"

#include "AdvancedScheduleDlg.h"
#include "ErrorActionDlg.h"

#include "foundation/ExtSysUtils.h"
#include "foundation/GetText.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/WinApiUtils.h"
#include "ui/CheckComboBox.h"
#include "ui/ShellDirDlg.h"
#include "ui/WinUtils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimeEdit>

using namespace taskscheddlg;

// Lays out the program page at fixed pixel positions and adds it to pcPages. The handlers bring
// the enabled states and the options up to date through updateEnabled and updateOptions; edOptions
// is read-only, so the user changes the parameters through the other controls.
void TTaskScheduleDialog::buildProgramPage()
{
    tsProgram = new QWidget;
    tsProgram->setObjectName(QStringLiteral("tsProgram"));
    QWidget *p = tsProgram;
    laTasks = label(p, QString(), 12, 8, 536);
    edTasks = edit(p, QStringLiteral("edTasks"), 12, 32, 500);
    btnTask = pushButton(p, QStringLiteral("btnTask"), QStringLiteral("..."), 516, 31, 32);
    SetHint(btnTask, gtx("Select tasks to be executed"));
    connect(btnTask, &QPushButton::clicked, this, [this] { pickTaskFiles(); });
    cbHide = check(p, QStringLiteral("cbHide"), gtx("No splash screen"), 12, 68, 260);
    cbParallel = check(p, QStringLiteral("cbParallel"), gtx("Parallel processing of tasks"), 280, 68, 268);
    label(p, gtx("Status window:"), 12, 102, 130);
    cbxPrompt = new QComboBox(p);
    cbxPrompt->setObjectName(QStringLiteral("cbxPrompt"));
    cbxPrompt->addItems({gtx("Wait for prompt"), gtx("Close automatically"), gtx("Not visible"),
                         gtx("Wait only on errors"), gtx("Not visible except on errors")});
    SetBounds(cbxPrompt, 146, 100, 220, 26);
    label(p, gtx("Close after:"), 376, 102, 90);
    reWait = number(p, QStringLiteral("reWait"), 1, 99, 466, 100);
    SetBounds(reWait, 466, 100, 50, 26);
    // No member points to this label; its object name lets findChild reach it.
    label(p, gtx("seconds"), 520, 102, 100)->setObjectName(QStringLiteral("laSeconds"));
    label(p, gtx("Process priority"), 12, 136, 130);
    cbxPriority = new QComboBox(p);
    cbxPriority->setObjectName(QStringLiteral("cbxPriority"));
    cbxPriority->addItems({gtx("Normal"), gtx("Low"), gtx("High")});
    SetBounds(cbxPriority, 146, 134, 120, 26);
    label(p, gtx("Log mode"), 280, 136, 90);
    cbLog = new QComboBox(p);
    cbLog->setObjectName(QStringLiteral("cbLog"));
    cbLog->addItems({gtx("As in task"), gtx("Short"), gtx("Long"), gtx("Verbose")});
    SetBounds(cbLog, 372, 134, 176, 26);
    rgEnd = new QGroupBox(gtx("Subsequent action"), p);
    rgEnd->setObjectName(QStringLiteral("rgEnd"));
    SetBounds(rgEnd, 12, 166, 536, 82);
    const QString ends[6] = {gtx("None"), gtx("Standby"), gtx("Hibernate"), gtx("Logoff"), gtx("Shutdown"), gtx("Restart")};
    for (int i = 0; i < 6; ++i) {
        // Three buttons to a row: for i = 4 the column is 1 and the row 1, which gives x = 130 and
        // y = 46.
        rbEnd[i] = radio(rgEnd, QStringLiteral("rbEnd%1").arg(i), ends[i], 10 + (i % 3) * 120, 20 + (i / 3) * 26, 116);
        connect(rbEnd[i], &QRadioButton::toggled, this, [this](bool on) {
            // A change of choice toggles two buttons, one off and one on; acting only on the one
            // switched on gives a single update.
            if (on) {
                updateEnabled();
                updateOptions();
            }
        });
    }
    bbErrorAction = pushButton(rgEnd, QStringLiteral("bbErrorAction"), gtx("Error handling"), 380, 32, 146);
    label(p, gtx("Ini file:"), 12, 258, 130);
    edIniFile = edit(p, QStringLiteral("edIniFile"), 146, 256, 402);
    label(p, gtx("User options:"), 12, 290, 130);
    edUserOptions = edit(p, QStringLiteral("edUserOptions"), 146, 288, 402);
    label(p, gtx("Start in (optional):"), 12, 322, 130);
    edWorkDir = edit(p, QStringLiteral("edWorkDir"), 146, 320, 366);
    btWorkDir = pushButton(p, QStringLiteral("btWorkDir"), QStringLiteral("..."), 516, 319, 32);
    label(p, gtx("Command line parameters:"), 12, 354, 180);
    edOptions = edit(p, QStringLiteral("edOptions"), 196, 352, 352);
    edOptions->setReadOnly(true);
    pcPages->addWidget(tsProgram);

    connect(cbHide, &QCheckBox::toggled, this, [this] { updateOptions(); });
    connect(cbParallel, &QCheckBox::toggled, this, [this] { updateOptions(); });
    // Connected after the items were added: the first item moves the index from -1 to 0 and emits
    // this signal, which would have run both updates while later controls of the page were still
    // null.
    connect(cbxPrompt, &QComboBox::currentIndexChanged, this, [this] {
        updateEnabled();
        updateOptions();
    });
    connect(reWait, &QSpinBox::valueChanged, this, [this] { updateOptions(); });
    connect(cbxPriority, &QComboBox::currentIndexChanged, this, [this] { updateOptions(); });
    connect(cbLog, &QComboBox::currentIndexChanged, this, [this] { updateOptions(); });
    connect(bbErrorAction, &QPushButton::clicked, this, [this] {
        int end = 0;
        for (int i = 0; i < 6; ++i)
            if (rbEnd[i]->isChecked())
                end = i;
        // The dialog edits a copy, so ActErr and the options stay as they were when it is
        // cancelled.
        int mask = ActErr;
        // The action's caption goes to the dialog without the "&" that marks its shortcut key.
        if (ErrorActions(bbErrorAction->mapToGlobal(bbErrorAction->rect().bottomRight()),
                         rbEnd[end]->text().remove(QLatin1Char('&')), mask)) {
            ActErr = mask;
            updateOptions();
        }
    });
    connect(btWorkDir, &QPushButton::clicked, this, [this] {
        // The dialog starts in the folder already entered or, if the field is empty, in the
        // program's own folder; dir carries the choice back.
        QString dir = edWorkDir->text().isEmpty() ? ExtractFilePath(FProgramFile) : edWorkDir->text();
        if (SelectDirectory(gtx("Select backup directory"), false, false, QString(), dir))
            edWorkDir->setText(dir);
    });
}

void TTaskScheduleDialog::pickTaskFiles()
{
    // The extension becomes the pattern in the dialog's filter, "name (*ext)". With an empty
    // extension the pattern is a plain "*", which shows all files. Kinds other than restore,
    // clean-up and verify get the backup name.
    const QString ext = OrvActionExt(OrvAction);
    const QString name = OrvAction == TOrvAction::Restore ? gtx("Restore tasks")
                         : OrvAction == TOrvAction::Cleanup ? gtx("Cleanup tasks")
                         : OrvAction == TOrvAction::Verify  ? gtx("Verify tasks")
                                                  : gtx("Backup tasks");
    const QStringList files = ChooseTaskFiles(gtx("Select tasks to be executed"),
                                              name + QStringLiteral(" (*") + ext + QLatin1Char(')'),
                                              TaskPickerFolder(edTasks->text(), FPath));
    // An empty list means that nothing was picked and leaves the field alone. Otherwise the
    // present text is passed along with the picked files, so that they are added to it.
    if (!files.isEmpty())
        edTasks->setText(AppendPickedTaskFiles(edTasks->text(), files, FPath));
}

void TTaskScheduleDialog::editWakeUpQuery()
{
    // The query is turned into an editing form and back. Both work on the local text, so wut
    // changes only when the dialog is confirmed.
    QString text = WakeUpQueryForEditing(wut);
    const QPoint pos = btAdvanced[stEvent]->mapToGlobal(btAdvanced[stEvent]->rect().bottomLeft());
    if (EditQueryText(pos, laEvent->text(), gtx("Query string to select the event:"), text))
        wut = WakeUpQueryFromEditing(text);
}

// Makes the frame of one step and adds it to pcSteps, which must exist already and becomes the
// page's owner. The index is the slot in tpStart, dpStart and btAdvanced, each with five entries,
// so the account step, which comes after them, gets neither start fields nor an Advanced button.
QWidget *TTaskScheduleDialog::stepPage(int index, const QString &name, bool withStart)
{
    auto *page = new QWidget;
    page->setObjectName(name);
    if (withStart) {
        label(page, gtx("Start time:"), 0, 6, 100);
        tpStart[index] = new QTimeEdit(page);
        tpStart[index]->setObjectName(QStringLiteral("tpStart%1").arg(index));
        tpStart[index]->setDisplayFormat(QStringLiteral("HH:mm"));
        SetBounds(tpStart[index], 104, 4, 80, 26);
        label(page, gtx("Start date:"), 196, 6, 90);
        dpStart[index] = new QDateEdit(page);
        dpStart[index]->setObjectName(QStringLiteral("dpStart%1").arg(index));
        dpStart[index]->setCalendarPopup(true);
        SetBounds(dpStart[index], 290, 4, 120, 26);
        // The step's index is captured by value, so each pair of fields names itself as the source
        // of the copy. syncStart writes to all five pairs, so no start value may change until
        // buildDelaySteps has made the last one.
        connect(tpStart[index], &QTimeEdit::timeChanged, this, [this, index] { syncStart(index); });
        connect(dpStart[index], &QDateEdit::dateChanged, this, [this, index] { syncStart(index); });
    }
    if (index < stUser) {
        btAdvanced[index] = pushButton(page, QStringLiteral("btAdvanced%1").arg(index), gtx("Advanced settings ..."),
                                       230, 230, 180);
        // Every step's button edits the same AdvSet, so the advanced settings stay the same when
        // another cycle is chosen.
        connect(btAdvanced[index], &QPushButton::clicked, this, [this] { AdvancedSchedule(AdvSet); });
    }
    pcSteps->addWidget(page);
    return page;
}

void TTaskScheduleDialog::buildSchedulePage()
{
    tsSchedule = new QWidget;
    tsSchedule->setObjectName(QStringLiteral("tsSchedule"));
    rgCycle = new QGroupBox(gtx("Perform this task:"), tsSchedule);
    rgCycle->setObjectName(QStringLiteral("rgCycle"));
    SetBounds(rgCycle, 12, 4, 196, 206);
    const QString cycles[6] = {gtx("Daily"), gtx("Weekly"), gtx("Monthly"), gtx("One time only"), gtx("On logon"),
                               gtx("On waking up the computer")};
    for (int i = 0; i < 6; ++i) {
        rbCycle[i] = radio(rgCycle, QStringLiteral("rbCycle%1").arg(i), cycles[i], 8, 22 + i * 30, 184);
        rbCycle[i]->setToolTip(cycles[i]);
        // Checking a cycle shows its step at once. In the account step the group is disabled, but
        // code can still check a button there; the test of m_onUser keeps that from throwing the
        // user out of the step.
        connect(rbCycle[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on && !m_onUser)
                showStep(i);
        });
    }
    cbEnabled = check(tsSchedule, QStringLiteral("cbEnabled"), gtx("Schedule enabled"), 12, 218, 196);
    laTrigger = label(tsSchedule, QString(), 12, 246, 196);
    laTrigger->setObjectName(QStringLiteral("laTrigger"));
    // Made before the four builders below, since stepPage adds each page to it. showStep picks
    // pages by pointer, so their order in the stack does not matter.
    pcSteps = new QStackedWidget(tsSchedule);
    pcSteps->setObjectName(QStringLiteral("pcSteps"));
    SetBounds(pcSteps, 216, 10, 414, 270);
    buildDayWeekSteps();
    buildMonthStep();
    buildDelaySteps();
    buildUserStep();
    pcPages->addWidget(tsSchedule);
}

// The steps "Daily" and "Weekly".
void TTaskScheduleDialog::buildDayWeekSteps()
{
    tsDaily = stepPage(stDaily, QStringLiteral("tsDaily"), true);
    rbEveryDay = radio(tsDaily, QStringLiteral("rbEveryDay"), gtx("Every day"), 0, 48, 200);
    rbEveryN = radio(tsDaily, QStringLiteral("rbEveryN"), gtx("Every"), 0, 80, 80);
    // The count starts at 2 because an interval of one day is what "Every day" stands for.
    edDays = number(tsDaily, QStringLiteral("edDays"), 2, 99, 84, 78);
    label(tsDaily, gtx("days"), 154, 80, 100);
    // toggled comes only with a change, so this link does not set the field's first state.
    connect(rbEveryN, &QRadioButton::toggled, edDays, &QWidget::setEnabled);

    tsWeekly = stepPage(stWeekly, QStringLiteral("tsWeekly"), true);
    label(tsWeekly, gtx("Every"), 0, 50, 60);
    edWeeks = number(tsWeekly, QStringLiteral("edWeeks"), 1, 99, 64, 48);
    label(tsWeekly, gtx("weeks"), 134, 50, 100);
    const QString days[7] = {gtx("Monday"), gtx("Tuesday"), gtx("Wednesday"), gtx("Thursday"), gtx("Friday"),
                             gtx("Saturday"), gtx("Sunday")};
    for (int i = 0; i < 7; ++i) {
        // Three boxes to a row: Sunday, i = 6, lands in column 0 and row 2, at x = 0 and y = 138.
        cbWeekDay[i] = check(tsWeekly, QStringLiteral("cbWeekDay%1").arg(i), days[i], (i % 3) * 136, 86 + (i / 3) * 26, 132);
        // Keeps at least one weekday checked: when the last one is cleared, Monday is set, even if
        // Monday was the one just cleared. setChecked emits toggled again, but that inner call
        // finds Monday checked and returns. Clearing all boxes from code has the same effect
        // unless their signals are blocked.
        connect(cbWeekDay[i], &QCheckBox::toggled, this, [this] {
            for (QCheckBox *c : cbWeekDay)
                if (c->isChecked())
                    return;
            cbWeekDay[0]->setChecked(true);
        });
    }
}

// The step "Monthly": days or weekdays of the months chosen.
void TTaskScheduleDialog::buildMonthStep()
{
    tsMonthly = stepPage(stMonthly, QStringLiteral("tsMonthly"), true);
    rbMonthDays = radio(tsMonthly, QStringLiteral("rbMonthDays"), gtx("Days:"), 0, 42, 80);
    ccMonthDays = new TCheckComboBox(tsMonthly);
    ccMonthDays->setObjectName(QStringLiteral("ccMonthDays"));
    // Day d becomes the item with index d - 1, so day 31 has index 30 and "Last", added after the
    // loop, has index 31.
    for (int d = 1; d <= 31; ++d)
        ccMonthDays->AddChecked(QString::number(d), false);
    ccMonthDays->AddChecked(gtx("Last"), false);
    SetBounds(ccMonthDays, 84, 40, 320, 26);
    rbMonthOn = radio(tsMonthly, QStringLiteral("rbMonthOn"), gtx("On:"), 0, 74, 80);
    ccMonthStart = new TCheckComboBox(tsMonthly);
    ccMonthStart->setObjectName(QStringLiteral("ccMonthStart"));
    for (const QString &w : {gtx("First|1st"), gtx("Second|2nd"), gtx("Third|3rd"), gtx("Fourth|4th"), gtx("Last")})
        ccMonthStart->AddChecked(w, false);
    SetBounds(ccMonthStart, 84, 72, 150, 26);
    ccWeekdays = new TCheckComboBox(tsMonthly);
    ccWeekdays->setObjectName(QStringLiteral("ccWeekdays"));
    for (const QString &w : {gtx("Monday|Mo"), gtx("Tuesday|Tu"), gtx("Wednesday|We"), gtx("Thursday|Th"),
                             gtx("Friday|Fr"), gtx("Saturday|Sa"), gtx("Sunday|Su")})
        ccWeekdays->AddChecked(w, false);
    SetBounds(ccWeekdays, 240, 72, 164, 26);
    const QString months[12] = {gtx("Jan"), gtx("Feb"), gtx("Mar"), gtx("Apr"), gtx("May"), gtx("Jun"),
                                gtx("Jul"), gtx("Aug"), gtx("Sep"), gtx("Oct"), gtx("Nov"), gtx("Dec")};
    for (int i = 0; i < 12; ++i) {
        // Six boxes to a row: August, i = 7, lands in column 1 and row 1, at x = 68 and y = 136.
        cbMonth[i] = check(tsMonthly, QStringLiteral("cbMonth%1").arg(i), months[i], (i % 6) * 68, 110 + (i / 6) * 26, 66);
        // The same rule as for the weekdays: a task needs at least one month, so clearing the last
        // one sets January.
        connect(cbMonth[i], &QCheckBox::toggled, this, [this] {
            for (QCheckBox *c : cbMonth)
                if (c->isChecked())
                    return;
            cbMonth[0]->setChecked(true);
        });
    }
    // Reads both buttons instead of the signal's argument, so it gives the right result whichever
    // of the two fired. Each connect stores its own copy of the lambda, which therefore outlives
    // this method.
    auto monthMode = [this] {
        ccMonthDays->setEnabled(rbMonthDays->isChecked());
        ccMonthStart->setEnabled(rbMonthOn->isChecked());
        ccWeekdays->setEnabled(rbMonthOn->isChecked());
    };
    connect(rbMonthDays, &QRadioButton::toggled, this, monthMode);
    connect(rbMonthOn, &QRadioButton::toggled, this, monthMode);
}

// The steps of a delay: "One time only" and the events (logon, waking up).
void TTaskScheduleDialog::buildDelaySteps()
{
    // The position in this list is the unit number that the handlers below pass to DelayUnitReset:
    // 0 hours, 1 minutes, 2 seconds. Reordering the captions would change the meaning of the
    // units.
    const QStringList delayUnits = {gtx("hour(s)"), gtx("minute(s)"), gtx("seconds(s)")};
    tsOneTime = stepPage(stOneTime, QStringLiteral("tsOneTime"), true);
    cbRandom = check(tsOneTime, QStringLiteral("cbRandom"), gtx("Delay task for up to (random delay):"), 0, 48, 404);
    edRandom = number(tsOneTime, QStringLiteral("edRandom"), 1, 599, 20, 76);
    cbxRandomUnit = new QComboBox(tsOneTime);
    cbxRandomUnit->setObjectName(QStringLiteral("cbxRandomUnit"));
    cbxRandomUnit->addItems(delayUnits);
    SetBounds(cbxRandomUnit, 90, 76, 110, 26);

    // Built without the standard start fields, because here they stand beside the "Activate:" box.
    // They must still fill the stEvent slots of tpStart and dpStart and connect to syncStart,
    // which reads and writes all five slots without a null check.
    tsEvent = stepPage(stEvent, QStringLiteral("tsEvent"), false);
    laEvent = label(tsEvent, QString(), 0, 6, 404);
    laEvent->setObjectName(QStringLiteral("laEvent"));
    laUser = label(tsEvent, QString(), 0, 30, 404);
    laUser->setObjectName(QStringLiteral("laUser"));
    cbActivate = check(tsEvent, QStringLiteral("cbActivate"), gtx("Activate:"), 0, 62, 100);
    tpStart[stEvent] = new QTimeEdit(tsEvent);
    tpStart[stEvent]->setObjectName(QStringLiteral("tpStart4"));
    tpStart[stEvent]->setDisplayFormat(QStringLiteral("HH:mm"));
    SetBounds(tpStart[stEvent], 104, 60, 80, 26);
    dpStart[stEvent] = new QDateEdit(tsEvent);
    dpStart[stEvent]->setObjectName(QStringLiteral("dpStart4"));
    dpStart[stEvent]->setCalendarPopup(true);
    SetBounds(dpStart[stEvent], 190, 60, 120, 26);
    connect(tpStart[stEvent], &QTimeEdit::timeChanged, this, [this] { syncStart(stEvent); });
    connect(dpStart[stEvent], &QDateEdit::dateChanged, this, [this] { syncStart(stEvent); });
    cbDelay = check(tsEvent, QStringLiteral("cbDelay"), gtx("Delay task for:"), 0, 98, 160);
    edDelay = number(tsEvent, QStringLiteral("edDelay"), 1, 599, 164, 96);
    cbxDelayUnit = new QComboBox(tsEvent);
    cbxDelayUnit->setObjectName(QStringLiteral("cbxDelayUnit"));
    cbxDelayUnit->addItems(delayUnits);
    SetBounds(cbxDelayUnit, 234, 96, 110, 26);
    btEventReset = pushButton(tsEvent, QStringLiteral("btEventReset"), gtx("Reset query"), 0, 230, 140);
    // Puts the default query back at once, without a question; the edited text is lost.
    connect(btEventReset, &QPushButton::clicked, this, [this] { wut = DefaultWakeUpQuery(); });
    btEventEdit = pushButton(tsEvent, QStringLiteral("btEventEdit"), gtx("Edit query ..."), 0, 194, 140);
    connect(btEventEdit, &QPushButton::clicked, this, [this] { editWakeUpQuery(); });
    // The index is -1 when the box has no selection, which is no unit. Choosing another unit does
    // not convert the number: DelayUnitReset knows only the unit, so the number, its maximum and
    // its step start afresh.
    connect(cbxRandomUnit, &QComboBox::currentIndexChanged, this, [this](int u) {
        if (u >= 0)
            showDelay(edRandom, cbxRandomUnit, DelayUnitReset(u));
    });
    connect(cbxDelayUnit, &QComboBox::currentIndexChanged, this, [this](int u) {
        if (u >= 0)
            showDelay(edDelay, cbxDelayUnit, DelayUnitReset(u));
    });
    connect(cbRandom, &QCheckBox::toggled, this, [this] { updateEnabled(); });
    connect(cbDelay, &QCheckBox::toggled, this, [this] { updateEnabled(); });
    connect(cbActivate, &QCheckBox::toggled, this, [this] { updateEnabled(); });
}

// The account step: description, the user the task runs as, privileges.
void TTaskScheduleDialog::buildUserStep()
{
    // stUser lies past the slots of the start fields and Advanced buttons, so the page starts out
    // empty and everything on it is made here.
    tsUser = stepPage(stUser, QStringLiteral("tsUser"), false);
    label(tsUser, gtx("Description:"), 0, 6, 404);
    leDesc = edit(tsUser, QStringLiteral("leDesc"), 0, 30, 404);
    auto *gbStart = new QGroupBox(gtx("Start this task:"), tsUser);
    SetBounds(gbStart, 0, 66, 404, 78);
    rbLoggedOn = radio(gbStart, QStringLiteral("rbLoggedOn"), gtx("As logged-on user"), 10, 22, 384);
    rbWithPassword = radio(gbStart, QStringLiteral("rbWithPassword"), gtx("As any user with password"), 10, 48, 384);
    label(tsUser, gtx("User name:"), 0, 156, 110);
    edUser = edit(tsUser, QStringLiteral("edUser"), 114, 154, 290);
    label(tsUser, gtx("Password:"), 0, 190, 110)->setObjectName(QStringLiteral("laPassword"));
    edPassword = edit(tsUser, QStringLiteral("edPassword"), 114, 188, 290);
    edPassword->setEchoMode(QLineEdit::Password);
    cbHighest = check(tsUser, QStringLiteral("cbHighest"), gtx("Run with highest privileges"), 0, 226, 404);
    // Choosing the logged-on user overwrites the name field with the current account, so a name
    // typed before is lost; switching to the password choice keeps the name for editing.
    // updateEnabled runs in both directions, so connecting this one button covers a switch either
    // way.
    connect(rbLoggedOn, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            edUser->setText(GetDomainUserName());
        updateEnabled();
    });
}

void TTaskScheduleDialog::showDelay(QSpinBox *e, QComboBox *unit, const TUnitNumber &n)
{
    // Without the blocker, setCurrentIndex would run the unit's handler, which calls this method
    // again with the reset values for that unit. The signals stay blocked until the method
    // returns.
    const QSignalBlocker block(unit);
    unit->setCurrentIndex(n.Unit);
    // The range is set before the value, because a spin box cuts a value to its present range:
    // with an old maximum of 23, a new value of 90 would end up as 23.
    e->setRange(1, n.Maximum);
    e->setSingleStep(n.Step);
    // A delay of 0 is shown as 1, the lower end of the range.
    e->setValue(qMax(1, n.Number));
    // Read after the index was set, so the hint names the new unit.
    SetHint(e, gtx("Number of ") + unit->currentText());
}

// Copies the date and time of one step to the other four, so the start stays the same when the
// user switches between cycles.
void TTaskScheduleDialog::syncStart(int from)
{
    for (int i = 0; i < 5; ++i) {
        if (i == from)
            continue;
        // The blockers keep the copies silent. Otherwise each write would call syncStart for the
        // step just written, at a moment when it may hold the new date with the old time, and that
        // pair would be copied back over the source.
        const QSignalBlocker b1(dpStart[i]), b2(tpStart[i]);
        dpStart[i]->setDate(dpStart[from]->date());
        tpStart[i]->setTime(tpStart[from]->time());
    }
}
