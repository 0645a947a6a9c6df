#include "TaskSchedDlg.h"

#include "AdvancedScheduleDlg.h"
#include "ErrorActionDlg.h"
#include "SelectSchedTaskDlg.h"

#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/GetText.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "foundation/WinTask.h"
#include "foundation/WinApiUtils.h"
#include "platform/WinPath.h"
#include "ui/Anchors.h"
#include "ui/CheckComboBox.h"
#include "ui/InputTextDlg.h"
#include "ui/MemoDlg.h"
#include "ui/PasswordDlg.h"
#include "ui/ShellDirDlg.h"
#include "ui/ShowMessageDlg.h"
#include "ui/WinUtils.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimeEdit>

namespace {

enum { stDaily, stWeekly, stMonthly, stOneTime, stEvent, stUser };

QLabel *label(QWidget *parent, const QString &text, int x, int y, int w)
{
    auto *l = new QLabel(text, parent);
    SetBounds(l, x, y, w, 22);
    return l;
}

QCheckBox *check(QWidget *parent, const QString &name, const QString &text, int x, int y, int w)
{
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(name);
    SetBounds(c, x, y, w, 22);
    return c;
}

QRadioButton *radio(QWidget *parent, const QString &name, const QString &text, int x, int y, int w)
{
    auto *r = new QRadioButton(text, parent);
    r->setObjectName(name);
    SetBounds(r, x, y, w, 22);
    return r;
}

QLineEdit *edit(QWidget *parent, const QString &name, int x, int y, int w)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    SetBounds(e, x, y, w, 26);
    return e;
}

QSpinBox *number(QWidget *parent, const QString &name, int lo, int hi, int x, int y)
{
    auto *s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(lo, hi);
    SetBounds(s, x, y, 64, 26);
    return s;
}

TButton *pushButton(QWidget *parent, const QString &name, const QString &text, int x, int y, int w)
{
    auto *b = new TButton(parent, text);
    b->setObjectName(name);
    SetBounds(b, x, y, w, 28);
    return b;
}

QString fmt(QString format, const QString &arg) { return format.replace(QStringLiteral("%s"), arg); }

// The items of a comma list, quoted items dequoted.
QStringList commaItems(const QString &text)
{
    QStringList items;
    QString s = text.trimmed();
    while (!s.isEmpty()) {
        const QString item = CutNextQuotedItem(s, QLatin1Char(','), QLatin1Char('"')).trimmed();
        s = s.trimmed();
        if (!item.isEmpty())
            items << item;
    }
    return items;
}

QString actionText(TOrvAction kind)
{
    switch (kind) {
    case paBackup: return gtx("Backup");
    case paRestore: return gtx("Restore");
    case paCleanup: return gtx("Cleanup");
    case paSchedule: return gtx("Alternating schedule");
    case paVerify: return gtx("Verify");
    case paStarter: return gtx("Start backups");
    case paMailSaver: return gtx("Thunderbird mail backup");
    }
    return QString();
}

} // namespace

TTaskScheduleDialog::TTaskScheduleDialog()
{
    setObjectName(QStringLiteral("TaskScheduleDialog"));
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetClientSize(640, 470);
    label(this, gtx("Name of task:"), 12, 12, 140);
    edJobName = edit(this, QStringLiteral("edJobName"), 156, 10, 472);
    edJobName->setReadOnly(true);
    pcPages = new QStackedWidget(this);
    pcPages->setObjectName(QStringLiteral("pcPages"));
    SetBounds(pcPages, 0, 44, 640, 382);
    buildProgramPage();
    buildSchedulePage();
    btBack = pushButton(this, QStringLiteral("btBack"), gtx("< &Back"), 342, 434, 92);
    btNext = pushButton(this, QStringLiteral("btNext"), gtx("&Next >"), 440, 434, 92);
    btNext->SetDefault(true);
    btCancel = pushButton(this, QStringLiteral("btCancel"), gtx("Cancel"), 538, 434, 92);
    btCancel->SetModalResult(mrCancel);
    btCancel->SetCancel(true);
    connect(btNext, &QPushButton::clicked, this, [this] { nextClicked(); });
    connect(btBack, &QPushButton::clicked, this, [this] { backClicked(); });
    wut = DefaultWakeUpQuery();
    ChooseTaskFiles = [this](const QString &title, const QString &filter, const QString &folder) {
        const QStringList hosts = QFileDialog::getOpenFileNames(this, title, win::toHostPath(folder), filter);
        QStringList files;
        for (const QString &h : hosts)
            files << win::fromHostPath(h);
        return files;
    };
    EditQueryText = [](const QPoint &pos, const QString &title, const QString &prompt, QString &text) {
        return ShowMemoText(pos, title, prompt, text);
    };
    FProgramFile = win::fromHostPath(QApplication::applicationFilePath());
    if (FProgramFile.isEmpty())
        FProgramFile = QApplication::applicationFilePath();
}

TTaskScheduleDialog::~TTaskScheduleDialog() = default;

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
        rbEnd[i] = radio(rgEnd, QStringLiteral("rbEnd%1").arg(i), ends[i], 10 + (i % 3) * 120, 20 + (i / 3) * 26, 116);
        connect(rbEnd[i], &QRadioButton::toggled, this, [this](bool on) {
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
        int mask = ActErr;
        if (ErrorActions(bbErrorAction->mapToGlobal(bbErrorAction->rect().bottomRight()),
                         rbEnd[end]->text().remove(QLatin1Char('&')), mask)) {
            ActErr = mask;
            updateOptions();
        }
    });
    connect(btWorkDir, &QPushButton::clicked, this, [this] {
        QString dir = edWorkDir->text().isEmpty() ? ExtractFilePath(FProgramFile) : edWorkDir->text();
        if (SelectDirectory(gtx("Select backup directory"), false, false, QString(), dir))
            edWorkDir->setText(dir);
    });
}

void TTaskScheduleDialog::pickTaskFiles()
{
    const QString ext = OrvActionExt(OrvAction);
    const QString name = OrvAction == paRestore ? gtx("Restore tasks")
                         : OrvAction == paCleanup ? gtx("Cleanup tasks")
                         : OrvAction == paVerify  ? gtx("Verify tasks")
                                                  : gtx("Backup tasks");
    const QStringList files = ChooseTaskFiles(gtx("Select tasks to be executed"),
                                              name + QStringLiteral(" (*") + ext + QLatin1Char(')'),
                                              TaskPickerFolder(edTasks->text(), FPath));
    if (!files.isEmpty())
        edTasks->setText(AppendPickedTaskFiles(edTasks->text(), files, FPath));
}

void TTaskScheduleDialog::editWakeUpQuery()
{
    QString text = WakeUpQueryForEditing(wut);
    const QPoint pos = btAdvanced[stEvent]->mapToGlobal(btAdvanced[stEvent]->rect().bottomLeft());
    if (EditQueryText(pos, laEvent->text(), gtx("Query string to select the event:"), text))
        wut = WakeUpQueryFromEditing(text);
}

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
        connect(tpStart[index], &QTimeEdit::timeChanged, this, [this, index] { syncStart(index); });
        connect(dpStart[index], &QDateEdit::dateChanged, this, [this, index] { syncStart(index); });
    }
    if (index < stUser) {
        btAdvanced[index] = pushButton(page, QStringLiteral("btAdvanced%1").arg(index), gtx("Advanced settings ..."),
                                       230, 230, 180);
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
        connect(rbCycle[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on && !m_onUser)
                showStep(i);
        });
    }
    cbEnabled = check(tsSchedule, QStringLiteral("cbEnabled"), gtx("Schedule enabled"), 12, 218, 196);
    laTrigger = label(tsSchedule, QString(), 12, 246, 196);
    laTrigger->setObjectName(QStringLiteral("laTrigger"));
    pcSteps = new QStackedWidget(tsSchedule);
    pcSteps->setObjectName(QStringLiteral("pcSteps"));
    SetBounds(pcSteps, 216, 10, 414, 270);

    tsDaily = stepPage(stDaily, QStringLiteral("tsDaily"), true);
    rbEveryDay = radio(tsDaily, QStringLiteral("rbEveryDay"), gtx("Every day"), 0, 48, 200);
    rbEveryN = radio(tsDaily, QStringLiteral("rbEveryN"), gtx("Every"), 0, 80, 80);
    edDays = number(tsDaily, QStringLiteral("edDays"), 2, 99, 84, 78);
    label(tsDaily, gtx("days"), 154, 80, 100);
    connect(rbEveryN, &QRadioButton::toggled, edDays, &QWidget::setEnabled);

    tsWeekly = stepPage(stWeekly, QStringLiteral("tsWeekly"), true);
    label(tsWeekly, gtx("Every"), 0, 50, 60);
    edWeeks = number(tsWeekly, QStringLiteral("edWeeks"), 1, 99, 64, 48);
    label(tsWeekly, gtx("weeks"), 134, 50, 100);
    const QString days[7] = {gtx("Monday"), gtx("Tuesday"), gtx("Wednesday"), gtx("Thursday"), gtx("Friday"),
                             gtx("Saturday"), gtx("Sunday")};
    for (int i = 0; i < 7; ++i) {
        cbWeekDay[i] = check(tsWeekly, QStringLiteral("cbWeekDay%1").arg(i), days[i], (i % 3) * 136, 86 + (i / 3) * 26, 132);
        connect(cbWeekDay[i], &QCheckBox::toggled, this, [this] {
            for (QCheckBox *c : cbWeekDay)
                if (c->isChecked())
                    return;
            cbWeekDay[0]->setChecked(true);
        });
    }

    tsMonthly = stepPage(stMonthly, QStringLiteral("tsMonthly"), true);
    rbMonthDays = radio(tsMonthly, QStringLiteral("rbMonthDays"), gtx("Days:"), 0, 42, 80);
    ccMonthDays = new TCheckComboBox(tsMonthly);
    ccMonthDays->setObjectName(QStringLiteral("ccMonthDays"));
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
        cbMonth[i] = check(tsMonthly, QStringLiteral("cbMonth%1").arg(i), months[i], (i % 6) * 68, 110 + (i / 6) * 26, 66);
        connect(cbMonth[i], &QCheckBox::toggled, this, [this] {
            for (QCheckBox *c : cbMonth)
                if (c->isChecked())
                    return;
            cbMonth[0]->setChecked(true);
        });
    }
    auto monthMode = [this] {
        ccMonthDays->setEnabled(rbMonthDays->isChecked());
        ccMonthStart->setEnabled(rbMonthOn->isChecked());
        ccWeekdays->setEnabled(rbMonthOn->isChecked());
    };
    connect(rbMonthDays, &QRadioButton::toggled, this, monthMode);
    connect(rbMonthOn, &QRadioButton::toggled, this, monthMode);

    const QStringList delayUnits = {gtx("hour(s)"), gtx("minute(s)"), gtx("seconds(s)")};
    tsOneTime = stepPage(stOneTime, QStringLiteral("tsOneTime"), true);
    cbRandom = check(tsOneTime, QStringLiteral("cbRandom"), gtx("Delay task for up to (random delay):"), 0, 48, 404);
    edRandom = number(tsOneTime, QStringLiteral("edRandom"), 1, 599, 20, 76);
    cbxRandomUnit = new QComboBox(tsOneTime);
    cbxRandomUnit->setObjectName(QStringLiteral("cbxRandomUnit"));
    cbxRandomUnit->addItems(delayUnits);
    SetBounds(cbxRandomUnit, 90, 76, 110, 26);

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
    connect(btEventReset, &QPushButton::clicked, this, [this] { wut = DefaultWakeUpQuery(); });
    btEventEdit = pushButton(tsEvent, QStringLiteral("btEventEdit"), gtx("Edit query ..."), 0, 194, 140);
    connect(btEventEdit, &QPushButton::clicked, this, [this] { editWakeUpQuery(); });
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
    connect(rbLoggedOn, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            edUser->setText(GetDomainUserName());
        updateEnabled();
    });
    pcPages->addWidget(tsSchedule);
}

void TTaskScheduleDialog::showDelay(QSpinBox *e, QComboBox *unit, const TUnitNumber &n)
{
    const QSignalBlocker block(unit);
    unit->setCurrentIndex(n.Unit);
    e->setRange(1, n.Maximum);
    e->setSingleStep(n.Step);
    e->setValue(qMax(1, n.Number));
    SetHint(e, gtx("Number of ") + unit->currentText());
}

void TTaskScheduleDialog::syncStart(int from)
{
    for (int i = 0; i < 5; ++i) {
        if (i == from)
            continue;
        const QSignalBlocker b1(dpStart[i]), b2(tpStart[i]);
        dpStart[i]->setDate(dpStart[from]->date());
        tpStart[i]->setTime(tpStart[from]->time());
    }
}

void TTaskScheduleDialog::resetProgramPage()
{
    TSchedProgramPage page;
    page.OrvAction = OrvAction;
    showProgramPage(page);
    ActErr = 0;
}

void TTaskScheduleDialog::resetSchedule(TDateTime start)
{
    TSchedTriggerValues v;
    v.Start = start;
    // a new session starts from the default query, not from the one edited last
    wut = DefaultWakeUpQuery();
    showTriggerValues(v);
    AdvSet = TAdvancedSettings();
    AdvSet.EndDate = start;
    rbLoggedOn->setChecked(true);
    edUser->setText(GetDomainUserName());
    cbHighest->setChecked(false);
    edPassword->clear();
}

TSchedProgramPage TTaskScheduleDialog::programPage() const
{
    TSchedProgramPage p;
    p.OrvAction = OrvAction;
    p.Tasks = edTasks->text().trimmed();
    p.NoSplash = cbHide->isChecked();
    p.Parallel = cbParallel->isChecked();
    p.Status = qMax(0, cbxPrompt->currentIndex());
    p.WaitEnabled = p.Status == 1 || p.Status == 3;
    p.WaitSeconds = reWait->value();
    p.ErrActions = ActErr;
    p.Priority = qMax(0, cbxPriority->currentIndex());
    p.IniFile = edIniFile->text().trimmed();
    p.LogMode = qMax(0, cbLog->currentIndex());
    for (int i = 0; i < 6; ++i)
        if (rbEnd[i]->isChecked())
            p.EndAction = i;
    p.UserOptions = edUserOptions->text().trimmed();
    return p;
}

void TTaskScheduleDialog::showProgramPage(const TSchedProgramPage &p)
{
    const QSignalBlocker b1(cbxPrompt), b2(reWait);
    edTasks->setText(p.Tasks);
    cbHide->setChecked(p.NoSplash);
    cbParallel->setChecked(p.Parallel);
    cbxPrompt->setCurrentIndex(qBound(0, p.Status, 4));
    reWait->setValue(qBound(1, p.WaitSeconds, 99));
    ActErr = p.ErrActions;
    cbxPriority->setCurrentIndex(qBound(0, p.Priority, 2));
    edIniFile->setText(p.IniFile);
    cbLog->setCurrentIndex(qBound(0, p.LogMode, 3));
    rbEnd[qBound(0, p.EndAction, 5)]->setChecked(true);
    edUserOptions->setText(p.UserOptions);
    updateEnabled();
    updateOptions();
}

void TTaskScheduleDialog::fillProgramPage(const QString &arguments)
{
    TSchedProgramPage p = programPage();
    p.WaitSeconds = 3;
    SetArguments(p, arguments, FPath);
    p.OrvAction = OrvAction;
    showProgramPage(p);
}

void TTaskScheduleDialog::updateOptions()
{
    if (edOptions)
        edOptions->setText(GetArguments(programPage(), false).trimmed());
}

void TTaskScheduleDialog::updateEnabled()
{
    const int status = cbxPrompt->currentIndex();
    reWait->setEnabled(status == 1 || status == 3);
    int end = 0;
    for (int i = 0; i < 6; ++i)
        if (rbEnd[i]->isChecked())
            end = i;
    bbErrorAction->setEnabled(end > 0);
    SetHint(bbErrorAction, end > 0 ? fmt(gtx("Disable %s on errors"), rbEnd[end]->text().remove(QLatin1Char('&')))
                                   : QString());
    edRandom->setEnabled(cbRandom->isChecked());
    cbxRandomUnit->setEnabled(cbRandom->isChecked());
    edDelay->setEnabled(cbDelay->isChecked());
    cbxDelayUnit->setEnabled(cbDelay->isChecked());
    dpStart[stEvent]->setEnabled(cbActivate->isChecked());
    tpStart[stEvent]->setEnabled(cbActivate->isChecked());
    const bool withPassword = rbWithPassword->isChecked();
    edUser->setEnabled(withPassword);
    edPassword->setVisible(withPassword);
    if (QWidget *l = tsUser->findChild<QWidget *>(QStringLiteral("laPassword")))
        l->setVisible(withPassword);
}

TSchedTriggerValues TTaskScheduleDialog::triggerValues() const
{
    TSchedTriggerValues v;
    v.Cycle = TSchedCycle(cycle());
    v.Enabled = cbEnabled->isChecked();
    v.Start = PickedDateTime(dpStart[0]->date(), tpStart[0]->time());
    v.EveryDay = rbEveryDay->isChecked();
    v.DaysInterval = edDays->value();
    v.WeeksInterval = edWeeks->value();
    v.WeekDays = 0;
    for (int i = 0; i < 7; ++i)
        if (cbWeekDay[i]->isChecked())
            v.WeekDays |= 1 << i;
    v.MonthByDays = rbMonthDays->isChecked();
    v.MonthDays = ccMonthDays->Selected();
    v.MonthWeeks = int(ccMonthStart->Selected());
    v.MonthWeekDays = int(ccWeekdays->Selected());
    v.Months = 0;
    for (int i = 0; i < 12; ++i)
        if (cbMonth[i]->isChecked())
            v.Months |= 1 << i;
    v.UseRandomDelay = cbRandom->isChecked();
    v.RandomDelay = DelaySecondsRead(cbxRandomUnit->currentIndex(), edRandom->value());
    v.Activate = cbActivate->isChecked();
    v.UseDelay = cbDelay->isChecked();
    v.Delay = DelaySecondsRead(cbxDelayUnit->currentIndex(), edDelay->value());
    v.Subscription = wut;
    v.LogonUser = laUser->property("user").toString();
    if (v.LogonUser.isEmpty())
        v.LogonUser = edUser->text().trimmed();
    return v;
}

void TTaskScheduleDialog::showTriggerValues(const TSchedTriggerValues &v)
{
    cbEnabled->setChecked(v.Enabled);
    for (int i = 0; i < 5; ++i) {
        const QSignalBlocker b1(dpStart[i]), b2(tpStart[i]);
        dpStart[i]->setDate(PickerDate(v.Start));
        tpStart[i]->setTime(PickerTime(v.Start));
    }
    (v.EveryDay ? rbEveryDay : rbEveryN)->setChecked(true);
    edDays->setValue(qBound(2, v.DaysInterval, 99));
    edDays->setEnabled(!v.EveryDay);
    edWeeks->setValue(qBound(1, v.WeeksInterval, 99));
    for (int i = 0; i < 7; ++i) {
        const QSignalBlocker b(cbWeekDay[i]);
        cbWeekDay[i]->setChecked(v.WeekDays & (1 << i));
    }
    (v.MonthByDays ? rbMonthDays : rbMonthOn)->setChecked(true);
    ccMonthDays->SetSelected(v.MonthDays);
    ccMonthStart->SetSelected(quint32(v.MonthWeeks));
    ccWeekdays->SetSelected(quint32(v.MonthWeekDays));
    ccMonthDays->setEnabled(v.MonthByDays);
    ccMonthStart->setEnabled(!v.MonthByDays);
    ccWeekdays->setEnabled(!v.MonthByDays);
    for (int i = 0; i < 12; ++i) {
        const QSignalBlocker b(cbMonth[i]);
        cbMonth[i]->setChecked(v.Months & (1 << i));
    }
    cbRandom->setChecked(v.UseRandomDelay);
    showDelay(edRandom, cbxRandomUnit, DelaySecondsShown(v.RandomDelay));
    cbActivate->setChecked(v.Activate);
    cbDelay->setChecked(v.UseDelay);
    showDelay(edDelay, cbxDelayUnit, DelaySecondsShown(v.Delay));
    if (!v.Subscription.isEmpty())
        wut = v.Subscription;
    laUser->setProperty("user", v.LogonUser);
    const QSignalBlocker b(rgCycle);
    m_onUser = true;
    rbCycle[v.Cycle]->setChecked(true);
    m_onUser = false;
    updateEnabled();
}

int TTaskScheduleDialog::cycle() const
{
    for (int i = 0; i < 6; ++i)
        if (rbCycle[i]->isChecked())
            return i;
    return 0;
}

void TTaskScheduleDialog::showStep(int c)
{
    m_onUser = false;
    btNext->setText(gtx("&Next >"));
    btBack->setEnabled(ShowProgPage);
    pcPages->setCurrentWidget(tsSchedule);
    rgCycle->setEnabled(true);
    switch (c) {
    case scDaily: pcSteps->setCurrentWidget(tsDaily); break;
    case scWeekly: pcSteps->setCurrentWidget(tsWeekly); break;
    case scMonthly: pcSteps->setCurrentWidget(tsMonthly); break;
    case scOneTime: pcSteps->setCurrentWidget(tsOneTime); break;
    default: {
        pcSteps->setCurrentWidget(tsEvent);
        const bool logon = c == scLogon;
        laEvent->setText(logon ? gtx("On logon of:") : gtx("On waking up the computer:"));
        QString user = laUser->property("user").toString();
        if (user.isEmpty())
            user = edUser->text();
        laUser->setText(user);
        laUser->setVisible(logon);
        btEventReset->setVisible(!logon);
        btEventEdit->setVisible(!logon);
        break;
    }
    }
}

bool TTaskScheduleDialog::checkTasks()
{
    const QString text = edTasks->text().trimmed();
    if (text.isEmpty()) {
        ErrorDialog(gtx("No tasks specified!"));
        return false;
    }
    if (OrvActionExt(OrvAction).isEmpty())
        return true;
    for (const QString &item : commaItems(text)) {
        const QString file = MakeFileName(FPath, item, OrvActionExt(OrvAction));
        if (!FileExists(file)) {
            ErrorDialog(gtx("File not found:") + QLatin1Char('\n') + file);
            return false;
        }
    }
    return true;
}

void TTaskScheduleDialog::nextClicked()
{
    if (pcPages->currentWidget() == tsProgram) {
        if (!checkTasks())
            return;
        showStep(cycle());
        return;
    }
    if (!m_onUser) {
        m_onUser = true;
        pcSteps->setCurrentWidget(tsUser);
        rgCycle->setEnabled(false);
        btBack->setEnabled(true);
        btNext->setText(gtx("&Done"));
        if (edPassword->isVisible())
            edPassword->setFocus();
        return;
    }
    laUser->setText(edUser->text());
    SetModalResult(mrOk);
}

void TTaskScheduleDialog::backClicked()
{
    if (m_onUser) {
        showStep(cycle());
        return;
    }
    if (ShowProgPage) {
        pcPages->setCurrentWidget(tsProgram);
        btBack->setEnabled(false);
        btNext->setText(gtx("&Next >"));
    }
}

int TTaskScheduleDialog::Execute(int aIndex, TOrvAction kind, const QString &aPath, const QString &aTask,
                                 const QString &aOptions, int &aTaskNr, int &aTrgNr, bool retry)
{
    return Execute(aIndex, 0, kind, aPath, aTask, aOptions, aTaskNr, aTrgNr, retry);
}

int TTaskScheduleDialog::Execute(int aIndex, TOrvAction kind, const QString &aPath, const QString &aTask,
                                 const QString &aOptions)
{
    int taskNr = 0, trgNr = 0;
    return Execute(aIndex, 0, kind, aPath, aTask, aOptions, taskNr, trgNr, false);
}

int TTaskScheduleDialog::Execute(int aIndex, int aTrgIndex, TOrvAction kind, const QString &aPath,
                                 const QString &aTask, const QString &aOptions, int &aTaskNr, int &aTrgNr, bool retry)
{
    SetPosition(TPosition::poOwnerFormCenter);
    aTaskNr = 0;
    if (!IsAvailable()) {
        ErrorDialog(gtx("Scheduled tasks are not available on this computer!"));
        return 2;
    }
    FPath = aPath.isEmpty() || aPath.endsWith(QLatin1Char('\\')) ? aPath : aPath + QLatin1Char('\\');
    FTask = aTask;
    OrvAction = kind;
    ShowProgPage = kind != paStarter && kind != paMailSaver;
    const QString word = actionText(kind);
    setWindowTitle(gtx("Windows Scheduled Task Wizard") + QStringLiteral(" (") + word + QLatin1Char(')'));
    const bool taskFiles = kind == paBackup || kind == paRestore || kind == paCleanup || kind == paVerify;
    laTasks->setText(kind == paSchedule  ? gtx("Name of alternating schedule:")
                     : kind == paMailSaver ? gtx("Thunderbird mail profile:")
                     : kind == paStarter   ? QString()
                                           : fmt(gtx("Tasks (%s):"), word));
    btnTask->setVisible(taskFiles);
    edTasks->setReadOnly(!taskFiles);
    bbErrorAction->setVisible(kind == paBackup);

    TWinTaskFolder *folder = TaskSchedule->TaskFolder();
    std::unique_ptr<TWinTask> created;
    TWinTask *task = nullptr;
    QString taskName;
    int trigger = -1;
    bool existing = false;
    if (aIndex >= 1) {
        TaskSchedule->Refresh();
        folder = TaskSchedule->TaskFolder();
        if (!folder || aIndex > folder->TaskCount())
            return 2;
        task = folder->Tasks(aIndex - 1)->Definition();
        taskName = folder->Tasks(aIndex - 1)->TaskName();
        // a negative trigger index asks for a new trigger
        trigger = task->TriggerCount() > 0 && aTrgIndex >= 0 ? qMin(aTrgIndex, task->TriggerCount() - 1) : -1;
        existing = true;
    }
    bool asNew = aIndex < 0;
    if (aIndex == 0) {
        int pickedTrigger = 0, pickedTask = -1;
        const int picked = SelectScheduledTask(word, TaskSchedule, ExtractFileName(FProgramFile), pickedTrigger,
                                               pickedTask);
        if (picked == mrOk && pickedTask >= 0) {
            TaskSchedule->TaskFolder()->Refresh();
            folder = TaskSchedule->TaskFolder();
            if (!folder || pickedTask >= folder->TaskCount())
                return 2;
            task = folder->Tasks(pickedTask)->Definition();
            taskName = folder->Tasks(pickedTask)->TaskName();
            trigger = task->TriggerCount() > 0 ? qBound(0, pickedTrigger, task->TriggerCount() - 1) : -1;
            existing = true;
            const int action = task->IndexOfNextExecAction(0);
            if (kind == paStarter && action >= 0) {
                // the starter's groups and options of the task are edited in the starter's own dialog first
                QString arguments = task->Actions(action)->Arguments();
                if (EditStarterTask && !EditStarterTask(taskName, arguments, aOptions)) {
                    folder->Refresh();
                    aTaskNr = pickedTask + 1;
                    aTrgNr = 0;
                    return 2;
                }
                task->Actions(action)->SetArguments(arguments.trimmed());
                // the task keeps the starter name its definition data holds
                const QString prefix = OrvUserData(paStarter, QString());
                if (FTask.isEmpty() && task->UserData().startsWith(prefix, Qt::CaseInsensitive))
                    FTask = task->UserData().mid(prefix.size());
            }
        } else if (picked == mrNo) {
            if (kind == paStarter) {
                ErrorDialog(fmt(gtx("No scheduled tasks using %s found!"), QStringLiteral("OrvStarter")));
                return 7;
            }
            const QString program = kind == paSchedule    ? QStringLiteral("OrvAgenda")
                                    : kind == paMailSaver ? QStringLiteral("MailSaver")
                                                          : QStringLiteral("Orvane");
            if (!ConfirmDialog(fmt(gtx("No scheduled tasks using %s found!\r\nCreate new task?"), program)))
                return 2;
            asNew = true;
        } else if (picked == mrYes) {
            return 6;
        } else {
            aTaskNr = pickedTask + 1;
            aTrgNr = 0;
            return 2;
        }
    }
    if (asNew) {
        QString firstArgs;
        if (aIndex == -2)
            taskName = ExtractFileName(aTask).section(QLatin1Char('.'), 0, -2);
        else
            NewTaskNameAndArguments(kind, aTask, aOptions, FPath, taskName, firstArgs);
        TaskSchedule->Refresh();
        folder = TaskSchedule->TaskFolder();
        const int found = folder ? folder->IndexOfTask(taskName) : -1;
        if (found >= 0) {
            if (!ConfirmDialog(fmt(gtx("Task \"%s\" already exists - edit?"), taskName)))
                return 2;
            task = folder->Tasks(found)->Definition();
            trigger = task->TriggerCount() > 0 ? 0 : -1;
            existing = true;
        } else {
            if (kind != paStarter && kind != paSchedule) {
                for (;;) {
                    if (!InputText(CenterScreenPos, word, gtx("Name of new scheduled task:"), false, taskName))
                        return 2;
                    if (ValidScheduledTaskName(taskName))
                        break;
                    ErrorDialog(gtx("Task Scheduler") + QLatin1Char('\n')
                                + fmt(fmt(gtx("\"%s\" contains invalid characters (%s)!"), taskName), InvalidTaskNameChars()));
                }
            }
            try {
                created = NewScheduledTaskDefinition(*TaskSchedule, FProgramFile, firstArgs.trimmed());
            } catch (const std::exception &e) {
                ErrorDialog(gtx("Error creating new scheduled task!") + QStringLiteral("\n- ") + QString::fromUtf8(e.what()));
                return 2;
            }
            if (aIndex == -2) {
                QString xml;
                try {
                    if (!ReadTaskXmlFile(aTask, xml))
                        throw EOleSysError(SystemErrorText(2), 0x80070002u);
                    created->SetXmlText(xml);
                } catch (const EOleSysError &e) {
                    ErrorDialog(gtx("Error creating new scheduled task!") + QStringLiteral("\n- ") + e.Message());
                    return 2;
                }
                trigger = created->TriggerCount() > 0 ? 0 : -1;
            }
            task = created.get();
        }
    }

    // Fill the controls.
    const TDateTime now = Now();
    if (!(retry && existing)) {
        resetProgramPage();
        resetSchedule(std::round(now * 1440) / 1440);
        leDesc->setText(task->Description());
        (task->LogonType() == ltToken ? rbLoggedOn : rbWithPassword)->setChecked(true);
        cbHighest->setChecked(task->HighestRunLevel());
        if (!task->UserId().isEmpty())
            edUser->setText(task->UserId());
    }
    edJobName->setText(taskName);
    const int actionIndex = task->IndexOfNextExecAction(0);
    const QString arguments = actionIndex >= 0 ? task->Actions(actionIndex)->Arguments() : QString();
    edWorkDir->setText(actionIndex >= 0 ? task->Actions(actionIndex)->WorkingDirectory().remove(QLatin1Char('"'))
                                        : QString());
    FKeptArguments = arguments;
    if (ShowProgPage && !(retry && existing))
        fillProgramPage(arguments);
    TWinTaskSettings *s = task->Settings();
    AdvSet.ReRun = s->RunIfMissed();
    AdvSet.PowerOnly = s->DisallowOnBatteries();
    AdvSet.StopBattery = s->StopOnBatteries();
    AdvSet.WakeUp = s->WakeToRun();
    AdvSet.NetworkOnly = s->RunOnlyIfNetwork();
    if (s->Compatibility() < tcVista)
        s->SetCompatibility(GetTaskCompatibility());

    if (trigger < 0) {
        laTrigger->setText(gtx("New schedule"));
    } else {
        TWinTaskTrigger *t = task->Triggers(trigger);
        TSchedTriggerValues v;
        v.Start = now;
        if (!ReadTriggerValues(*t, task->Date(), now, v, AdvSet)) {
            ErrorDialog(fmt(gtx("The trigger mode \"%s\" is not supported by Orvane.\r\nPlease use the Windows Task "
                                "Scheduler for editing!"),
                            t->TriggerTypeAsString()));
            if (!existing)
                folder->Refresh();
            return 2;
        }
        if (v.LogonUser.isEmpty())
            v.LogonUser = edUser->text();
        showTriggerValues(v);
        laTrigger->setText(OrdinalText(trigger + 1) + QLatin1Char(' ') + gtx("Schedule"));
    }
    m_trigger = trigger;
    aTrgNr = trigger;

    // The session.
    m_onUser = false;
    btBack->setEnabled(false);
    btNext->setText(gtx("&Next >"));
    if (ShowProgPage) {
        pcPages->setCurrentWidget(tsProgram);
    } else {
        showStep(cycle());
        btBack->setEnabled(false);
    }
    const int result = ShowModal();
    if (result != mrOk) {
        edPassword->clear();
        if (existing)
            folder->Refresh();
        return 2;
    }
    const int saved = save(*task, taskName, aTaskNr, aTrgNr);
    edPassword->clear();
    return saved;
}

int TTaskScheduleDialog::save(TWinTask &task, const QString &taskName, int &taskNr, int &trgNr)
{
    TSchedSaveValues sv;
    sv.Kind = OrvAction;
    sv.TaskText = FTask;
    sv.Description = leDesc->text();
    sv.LoggedOnUser = rbLoggedOn->isChecked();
    sv.HighestPrivileges = cbHighest->isChecked();
    sv.UserName = edUser->text().trimmed();
    sv.WorkDir = edWorkDir->text().trimmed();
    sv.ProgramFile = FProgramFile;
    if (ShowProgPage)
        ApplyDefinitionValues(task, sv, programPage(), FKeptArguments, FPath, AdvSet);
    else {
        TSchedProgramPage keep;
        keep.OrvAction = OrvAction;
        ApplyDefinitionValues(task, sv, keep, FKeptArguments, FPath, AdvSet);
    }

    const TSchedTriggerValues v = triggerValues();
    const auto type = TWinTaskTriggerType(TriggerTypeOfCycle(v));
    TWinTaskTrigger *t = m_trigger >= 0 ? task.Triggers(m_trigger) : nullptr;
    TDateTime oldStart = 0, oldEnd = 0;
    if (t) {
        oldStart = t->StartTime();
        oldEnd = t->EndTime();
        if (t->TriggerType() != type) {
            if (!task.DeleteTrigger(m_trigger)) {
                ErrorDialog(gtx("Could not delete trigger (%u)\r\nTask: ").replace(QStringLiteral("%u"),
                                                                                   QString::number(m_trigger))
                            + taskName);
            } else {
                t = task.NewTrigger(type);
                m_trigger = task.TriggerCount() - 1;
            }
        }
    } else {
        t = task.NewTrigger(type);
        m_trigger = task.TriggerCount() - 1;
    }
    trgNr = m_trigger;
    ApplyTriggerValues(*t, v, AdvSet, oldStart, oldEnd);

    QString error;
    const int result = RegisterScheduledTask(*TaskSchedule->TaskFolder(), taskName, task, sv.UserName,
                                             edPassword->text(), taskNr, error);
    if (result != 1)
        ErrorDialog(error);
    return result;
}

int TTaskScheduleDialog::DeleteTrigger(int aIndex, int aTrgIndex)
{
    if (!TaskSchedule)
        return 2;
    TWinTaskFolder *folder = TaskSchedule->TaskFolder();
    if (!folder || aIndex < 1 || aIndex > folder->TaskCount())
        return 2;
    const QString name = folder->Tasks(aIndex - 1)->TaskName();
    TWinTask *task = folder->Tasks(aIndex - 1)->Definition();
    if (!task->DeleteTrigger(aTrgIndex)) {
        ErrorDialog(gtx("Error deleting schedule %u").replace(QStringLiteral("%u"), QString::number(aTrgIndex + 1)));
        return 2;
    }
    QString password;
    if (task->LogonType() != ltToken) {
        if (!InputPasswordStrAt(CenterScreenPos, name, gtx("To change this scheduled task requires a password!"), password)) {
            folder->Refresh();
            return 2;
        }
    }
    const QString user = task->UserId();
    if (folder->RegisterTask(name, task, user, password) >= 0)
        return 1;
    const quint32 code = folder->ErrorCode();
    const QString message = folder->ErrorMessage();
    const quint32 low = code & 0xFFFFu;
    folder->Refresh();
    if (low >= 1326 && low <= 1332) {
        ErrorDialog(SystemErrorText(code) + QLatin1Char('\n') + gtx("Could not create or modify scheduled task!"));
        return 4;
    }
    ErrorDialog(SystemErrorText(code) + QStringLiteral(" - \"") + message + QLatin1Char('"'));
    return 2;
}

int TTaskScheduleDialog::GetUserTask(TOrvAction kind, const QString &name)
{
    if (!TaskSchedule || !TaskSchedule->TaskFolder())
        return 0;
    const QString data = OrvActionWord(kind) + QLatin1Char('-') + name;
    TWinTaskFolder *folder = TaskSchedule->TaskFolder();
    for (int i = 0; i < folder->TaskCount(); ++i)
        if (folder->Tasks(i)->Definition()->UserData().compare(data, Qt::CaseInsensitive) == 0)
            return i + 1;
    return 0;
}

QString TTaskScheduleDialog::GetStatus(int aIndex)
{
    TWinTaskFolder *folder = TaskSchedule ? TaskSchedule->TaskFolder() : nullptr;
    if (!folder || aIndex < 1 || aIndex > folder->TaskCount())
        return QString();
    TWinRegisteredTask *t = folder->Tasks(aIndex - 1);
    try {
        return gtx("Status") + QStringLiteral(": ") + t->StatusAsString() + QLatin1Char('\n') + gtx("Last run time")
               + QStringLiteral(": ") + t->LastRunTimeAsString() + QLatin1Char('\n') + gtx("Next run time")
               + QStringLiteral(": ") + t->NextRunTimeAsString();
    } catch (const EOleSysError &) {
        return QString();
    }
}

void TTaskScheduleDialog::RunTask(int aIndex)
{
    TWinTaskFolder *folder = TaskSchedule ? TaskSchedule->TaskFolder() : nullptr;
    if (!folder || aIndex < 1 || aIndex > folder->TaskCount())
        return;
    try {
        folder->Tasks(aIndex - 1)->Run();
    } catch (const EOleSysError &e) {
        ErrorDialog(e.Message());
    }
}

void TTaskScheduleDialog::DeleteTask(int aIndex)
{
    TWinTaskFolder *folder = TaskSchedule ? TaskSchedule->TaskFolder() : nullptr;
    if (!folder || aIndex < 1 || aIndex > folder->TaskCount())
        return;
    if (!folder->DeleteTask(folder->Tasks(aIndex - 1)->TaskName()))
        ErrorDialog(folder->ErrorMessage());
}

TTaskScheduleDialog *TaskScheduleDialog()
{
    static TTaskScheduleDialog *dialog = nullptr;
    if (!dialog)
        dialog = new TTaskScheduleDialog;
    return dialog;
}
