/*
 * Builds the starter's main window and links its controls to the settings, paths and run object
 * given to the constructor. One group is on show at a time: ShowGroup copies it into the controls
 * and sets TaskIndex, and StoreGroup copies the controls back. Handlers that switch groups or work
 * with the group's data therefore store first, or edits would be lost or ignored. m_filling marks
 * the times when code sets the controls itself, so that handlers which test it ignore those
 * changes. SaveSettings writes everything to the settings file, when a backup is started and on
 * the first close.
 */
#include "StarterMain.h"

#include "foundation/ProgramContext.h"
#include "AppDlg.h"
#include "GroupListDlg.h"
#include "ShortcutDlg.h"
#include "StarterConsts.h"
#include "StarterMailDlg.h"
#include "StarterShortcuts.h"

#include "app/TaskSchedDlg.h"

#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/GetText.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "foundation/TextViewUtils.h"
#include "foundation/WinShell.h"
#include "foundation/WinTask.h"
#include "ui/InputStringDlg.h"
#include "ui/NewPwdDlg.h"
#include "ui/RadioGroup.h"
#include "ui/ShellDirDlg.h"
#include "ui/ShowMemo.h"
#include "ui/ShowMessageDlg.h"
#include "ui/WinUtils.h"

#include "platform/WinPath.h"
#include "platform/WinShellLink.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>

using namespace StarterConsts;

namespace {

const TAnchors akLeftTopRight = TAnchors(TAnchorKind::akLeft) | TAnchorKind::akTop | TAnchorKind::akRight;
const TAnchors akLeftBottom = TAnchors(TAnchorKind::akLeft) | TAnchorKind::akBottom;
const TAnchors akRightTop = TAnchors(TAnchorKind::akRight) | TAnchorKind::akTop;

// The buddy gives the & shortcut in the caption its target. HintOf also uses it to find the
// caption that belongs to an edit field.
QLabel *Label(QWidget *parent, const QString &name, const QString &caption, QWidget *buddy, int x, int y, int w)
{
    auto *l = new QLabel(caption, parent);
    l->setObjectName(name);
    l->setBuddy(buddy);
    SetBounds(l, x, y, w, 17);
    return l;
}

TButton *Button(QWidget *parent, const QString &name, const QString &caption, const QString &hint, int x, int y, int w,
                int h = 26)
{
    auto *b = new TButton(parent, caption);
    b->setObjectName(name);
    SetHint(b, hint);
    SetBounds(b, x, y, w, h);
    return b;
}

QCheckBox *Check(QWidget *parent, const QString &name, const QString &caption, int x, int y, int w)
{
    auto *c = new QCheckBox(caption, parent);
    c->setObjectName(name);
    SetBounds(c, x, y, w, 20);
    return c;
}

QString Gs(const char *text) { return gtx(text); }

} // namespace

TMainForm::TMainForm(TStarterSettings &settings, const TStarterPaths &paths, TStarterRun &run, QWidget *parent)
    : TForm(parent), m_settings(settings), m_paths(paths), m_run(run)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("OrvStarter"));
    SetBorderStyle(TFormBorderStyle::bsSizeable);
    // The create methods place the controls at fixed coordinates meant for this client size. The
    // same numbers serve as the minimum, so the window cannot shrink below the layout.
    SetClientSize(620, 660);
    setMinimumSize(620, 660);
    DesktopFolder = GetDesktopFolder();

    createGroupControls();
    createAccountControls();
    createTaskListControls();
    createRunOptionControls();
    createLogAndMailControls();
    createCommandButtons();
    // The tab order and the connections use the control pointers, so both steps have to follow all
    // create methods.
    setLayoutTabOrder();
    installTaskFilePicker();
    connectControls();
}

void TMainForm::createGroupControls()
{
    cbTasks = new QComboBox(this);
    cbTasks->setObjectName(QStringLiteral("cbTasks"));
    cbTasks->setMaxVisibleItems(15);
    cbTasks->setPlaceholderText(Gs("Group name"));
    SetHint(cbTasks, Gs("Group name"));
    Label(this, QStringLiteral("laGroup"), Gs("&Group name:"), cbTasks, 10, 10, 300);
    SetBounds(cbTasks, 10, 28, 340, 24);
    SetAnchors(cbTasks, akLeftTopRight);
    bbNewGroup = Button(this, QStringLiteral("bbNewGroup"), Gs("&New group..."), rsAddNewGroup(), 360, 27, 120);
    SetAnchors(bbNewGroup, akRightTop);
    bbEditGroups = Button(this, QStringLiteral("bbEditGroups"), Gs("Edit l&ist..."), rsEditGroupList(), 490, 27, 120);
    SetAnchors(bbEditGroups, akRightTop);
}

void TMainForm::createAccountControls()
{
    leUser = new QLineEdit(this);
    leUser->setObjectName(QStringLiteral("leUser"));
    Label(this, QStringLiteral("laUser"), Gs("&User account:"), leUser, 10, 66, 230);
    SetBounds(leUser, 10, 84, 230, 23);
    SetHint(leUser, Gs("User account: a user name, optionally preceded by a domain and \"\\\""));
    gbPwd = new QGroupBox(Gs("Password"), this);
    gbPwd->setObjectName(QStringLiteral("gbPwd"));
    SetBounds(gbPwd, 250, 60, 360, 74);
    SetAnchors(gbPwd, akLeftTopRight);
    // Both radio buttons are children of gbPwd. Sharing a parent makes Qt treat them as
    // alternatives, so checking one unchecks the other, and HintOf reads the group box title
    // through that parent.
    rbPwdPrompt = new QRadioButton(Gs("&Prompt for password"), gbPwd);
    rbPwdPrompt->setObjectName(QStringLiteral("rbPwdPrompt"));
    SetBounds(rbPwdPrompt, 10, 22, 190, 20);
    rbPwdFixed = new QRadioButton(Gs("Use &fixed password"), gbPwd);
    rbPwdFixed->setObjectName(QStringLiteral("rbPwdFixed"));
    SetBounds(rbPwdFixed, 10, 46, 190, 20);
    btnUserPwd = Button(gbPwd, QStringLiteral("btnUserPwd"), Gs("Pass&word..."), rsEnterFixedPwd(), 210, 32, 140);
}

void TMainForm::createTaskListControls()
{
    lbTasks = new QListWidget(this);
    lbTasks->setObjectName(QStringLiteral("lbTasks"));
    SetHint(lbTasks, Gs("Selected backup tasks"));
    Label(this, QStringLiteral("laTasks"), Gs("&Backup tasks:"), lbTasks, 10, 144, 300);
    SetBounds(lbTasks, 10, 162, 460, 150);
    // The task list takes up the extra space when the window grows; the controls below it are
    // anchored to the bottom edge.
    SetAnchors(lbTasks, akAll);
    bbAddTask = Button(this, QStringLiteral("bbAddTask"), Gs("&Add..."), Gs("Add backup task to list"), 480, 162, 130);
    bbRemTask = Button(this, QStringLiteral("bbRemTask"), Gs("&Remove"), Gs("Remove backup task from list"), 480, 192, 130);
    UpBtn = Button(this, QStringLiteral("UpBtn"), Gs("Mo&ve up"), Gs("Move backup task one up"), 480, 222, 130);
    DownBtn = Button(this, QStringLiteral("DownBtn"), Gs("Move &down"), Gs("Move backup task one down"), 480, 252, 130);
    bbEditTask = Button(this, QStringLiteral("bbEditTask"), Gs("&Edit task"), Gs("Edit backup task"), 480, 286, 130);
    for (QWidget *w : {static_cast<QWidget *>(bbAddTask), static_cast<QWidget *>(bbRemTask),
                       static_cast<QWidget *>(UpBtn), static_cast<QWidget *>(DownBtn),
                       static_cast<QWidget *>(bbEditTask)})
        SetAnchors(w, akRightTop);
}

// The status window, the delays and the run switches.
void TMainForm::createRunOptionControls()
{
    rgStatus = new TRadioGroup(this, Gs("Status window"));
    rgStatus->setObjectName(QStringLiteral("rgStatus"));
    // The position of an item is the status number stored in the group. DisplayTimeShown relies on
    // 1 and 3, and ShowGroupView limits the value to 0 to 4, so new items need changes there too.
    rgStatus->SetItems({Gs("None"), Gs("Close automatically"), Gs("Always wait for prompt"),
                        Gs("Wait for prompt only on errors"), Gs("Show only on errors")});
    SetBounds(rgStatus, 10, 322, 290, 132);
    SetAnchors(rgStatus, akLeftBottom);
    // A panel of its own lets the caption and the number be shown or hidden together.
    pnDelay = new QWidget(this);
    pnDelay->setObjectName(QStringLiteral("pnDelay"));
    SetBounds(pnDelay, 10, 458, 290, 26);
    SetAnchors(pnDelay, akLeftBottom);
    seDelay = new QSpinBox(pnDelay);
    seDelay->setObjectName(QStringLiteral("seDelay"));
    seDelay->setRange(1, 99);
    seDelay->setValue(2);
    seDelay->setSuffix(QStringLiteral(" s"));
    Label(pnDelay, QStringLiteral("laDelay"), Gs("Status displa&y time:"), seDelay, 4, 4, 200);
    SetBounds(seDelay, 210, 1, 70, 23);

    cbNoSplash = Check(this, QStringLiteral("cbNoSplash"), Gs("No &splash screen"), 312, 330, 290);
    cbSound = Check(this, QStringLiteral("cbSound"), Gs("Play s&ound"), 312, 354, 290);
    cbParallel = Check(this, QStringLiteral("cbParallel"), Gs("Parallel pro&cessing of tasks"), 312, 378, 290);
    cbRunAs = Check(this, QStringLiteral("cbRunAs"), Gs("Run as ad&ministrator"), 312, 402, 290);
    cbDelay = Check(this, QStringLiteral("cbDelay"), Gs("De&lay between tasks"), 330, 428, 190);
    seStartDelay = new QSpinBox(this);
    seStartDelay->setObjectName(QStringLiteral("seStartDelay"));
    // 0 stands for no delay; UpdateDelayControls checks cbDelay exactly when the number is above
    // 0.
    seStartDelay->setRange(0, 3600);
    seStartDelay->setSingleStep(5);
    seStartDelay->setSuffix(QStringLiteral(" s"));
    SetBounds(seStartDelay, 522, 426, 88, 23);
    for (QWidget *w : {static_cast<QWidget *>(cbNoSplash), static_cast<QWidget *>(cbSound),
                       static_cast<QWidget *>(cbParallel), static_cast<QWidget *>(cbRunAs),
                       static_cast<QWidget *>(cbDelay), static_cast<QWidget *>(seStartDelay)})
        SetAnchors(w, akLeftBottom);
}

void TMainForm::createLogAndMailControls()
{
    leLogDir = new QLineEdit(this);
    leLogDir->setObjectName(QStringLiteral("leLogDir"));
    SetAnchors(Label(this, QStringLiteral("laLogDir"), Gs("Direc&tory for log files:"), leLogDir, 10, 492, 300), akLeftBottom);
    SetBounds(leLogDir, 10, 510, 560, 23);
    SetAnchors(leLogDir, TAnchors(TAnchorKind::akLeft) | TAnchorKind::akRight | TAnchorKind::akBottom);
    bbLogDir = Button(this, QStringLiteral("bbLogDir"), QStringLiteral("..."), rsSelectLogDir(), 576, 508, 34);
    SetAnchors(bbLogDir, akRightBottom);

    cbMail = Check(this, QStringLiteral("cbMail"), Gs("Send mail on errors"), 10, 546, 250);
    SetAnchors(cbMail, akLeftBottom);
    bbMail = Button(this, QStringLiteral("bbMail"), Gs("Mail settings..."),
                    Gs("Settings for automatic E-Mail delivery after backup"), 270, 543, 150);
    SetAnchors(bbMail, akLeftBottom);
    bbStartApp = Button(this, QStringLiteral("bbStartApp"), Gs("Start application..."), rsStartApp(), 430, 543, 180);
    SetAnchors(bbStartApp, akLeftBottom);
}

// The command buttons at the bottom, and the version in the top right corner.
void TMainForm::createCommandButtons()
{
    bbStart = Button(this, QStringLiteral("bbStart"), Gs("Start bac&kup"), Gs("Start backup"), 10, 584, 145, 30);
    bbShowOrvLog = Button(this, QStringLiteral("bbShowOrvLog"), Gs("Backup log"), Gs("Show backup log file"), 161, 584, 145, 30);
    bbShowLog = Button(this, QStringLiteral("bbShowLog"), Gs("Starter log"), Gs("Show OrvStarter log file"), 312, 584, 145, 30);
    bbDesktop = Button(this, QStringLiteral("bbDesktop"), Gs("Desktop shortcut..."),
                       Gs("Create Desktop shortcut to start backups"), 463, 584, 147, 30);
    bbNewWinTask = Button(this, QStringLiteral("bbNewWinTask"), Gs("Sc&heduled task..."), rsCreateWinTask(), 10, 620, 145, 30);
    bbEditWinTask = Button(this, QStringLiteral("bbEditWinTask"), Gs("Edit scheduled task..."),
                           Gs("Edit Windows scheduled task"), 161, 620, 145, 30);
    bbInfo = Button(this, QStringLiteral("bbInfo"), Gs("Info"), Gs("Info about the program"), 312, 620, 145, 30);
    bbQuit = Button(this, QStringLiteral("bbQuit"), Gs("&Quit"), Gs("Quit program and save settings"), 463, 620, 147, 30);
    bbQuit->SetCancel(true);
    for (TButton *b : {bbStart, bbShowOrvLog, bbShowLog, bbDesktop, bbNewWinTask, bbEditWinTask, bbInfo, bbQuit})
        SetAnchors(b, akLeftBottom);
    laVersion = new QLabel(this);
    laVersion->setObjectName(QStringLiteral("laVersion"));
    // A label takes no input, so disabling it only greys the text.
    laVersion->setEnabled(false);
    SetBounds(laVersion, 250, 10, 360, 17);
    laVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    SetAnchors(laVersion, akRightTop);
}

// Tab order follows the layout.
void TMainForm::setLayoutTabOrder()
{
    QWidget *order[] = {cbTasks, bbNewGroup, bbEditGroups, leUser, rbPwdPrompt, rbPwdFixed, btnUserPwd, lbTasks,
                        bbAddTask, bbRemTask, UpBtn, DownBtn, bbEditTask, rgStatus, seDelay, cbNoSplash, cbSound,
                        cbParallel, cbRunAs, cbDelay, seStartDelay, leLogDir, bbLogDir, cbMail, bbMail, bbStartApp, bbStart,
                        bbShowOrvLog, bbShowLog, bbDesktop, bbNewWinTask, bbEditWinTask, bbInfo, bbQuit};
    // setTabOrder links two widgets at a time, so the chain has to be built from front to back. A
    // new control needs an entry at its place in the array.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void TMainForm::installTaskFilePicker()
{
    // Works with Windows paths on the outside: the start folder is converted to a host path for
    // Qt's dialog and the chosen files are converted back. A file for which the conversion gives
    // an empty path is left out. Cancelling yields an empty list.
    PickTaskFiles = [this](const QString &title, const QString &filter, const QString &folder) {
        QStringList out;
        const QString qtFilter = QString(filter).replace(QLatin1Char('|'), QStringLiteral(";;"));
        QStringList names = QFileDialog::getOpenFileNames(this, title, win::toHostPath(folder), QString(),
                                                          nullptr, QFileDialog::DontUseNativeDialog);
        Q_UNUSED(qtFilter);
        for (const QString &h : names) {
            const QString w = win::fromHostPath(h);
            if (!w.isEmpty())
                out << w;
        }
        return out;
    };
}

void TMainForm::connectControls()
{
    // activated is emitted only for a choice made by the user, so setCurrentIndex in ShowGroup
    // does not start another group change.
    connect(cbTasks, qOverload<int>(&QComboBox::activated), this, [this](int i) { cbTasksCloseUp(i); });
    connect(bbNewGroup, &QPushButton::clicked, this, [this] { bbNewGroupClick(); });
    connect(bbEditGroups, &QPushButton::clicked, this, [this] { bbEditGroupsClick(); });
    connect(btnUserPwd, &QPushButton::clicked, this, [this] { btnUserPwdClick(); });
    // clicked, unlike toggled, is not emitted by setChecked. With toggled, filling the form for a
    // group with a fixed password would run the password handlers.
    connect(rbPwdFixed, &QRadioButton::clicked, this, [this] { rbPwdFixedClick(); });
    connect(rbPwdPrompt, &QRadioButton::clicked, this, [this] { rbPwdPromptClick(); });
    connect(bbAddTask, &QPushButton::clicked, this, [this] { bbAddTaskClick(); });
    connect(bbRemTask, &QPushButton::clicked, this, [this] { bbRemTaskClick(); });
    connect(UpBtn, &QPushButton::clicked, this, [this] { UpBtnClick(); });
    connect(DownBtn, &QPushButton::clicked, this, [this] { DownBtnClick(); });
    connect(bbEditTask, &QPushButton::clicked, this, [this] { lbTasksDblClick(); });
    connect(lbTasks, &QListWidget::itemDoubleClicked, this, [this] { lbTasksDblClick(); });
    connect(rgStatus, &TRadioGroup::Clicked, this, [this] { rgStatusClick(); });
    connect(cbParallel, &QCheckBox::clicked, this, [this] { UpdateDelayControls(); });
    connect(cbDelay, &QCheckBox::clicked, this, [this] { cbDelayClick(); });
    // valueChanged is emitted for setValue as well, so changes made by code have to be filtered
    // out through m_filling.
    connect(seStartDelay, qOverload<int>(&QSpinBox::valueChanged), this, [this] {
        if (!m_filling)
            UpdateDelayControls();
    });
    connect(bbLogDir, &QPushButton::clicked, this, [this] { bbLogDirClick(); });
    connect(cbMail, &QCheckBox::clicked, this, [this] { cbMailClick(); });
    connect(bbMail, &QPushButton::clicked, this, [this] { MailBtnClick(); });
    connect(bbStart, &QPushButton::clicked, this, [this] { bbStartClick(); });
    connect(bbShowOrvLog, &QPushButton::clicked, this, [this] { bbShowOrvLogClick(); });
    connect(bbShowLog, &QPushButton::clicked, this, [this] { bbShowLogClick(); });
    connect(bbDesktop, &QPushButton::clicked, this, [this] { bbDesktopClick(); });
    connect(bbNewWinTask, &QPushButton::clicked, this, [this] { bbNewWinTaskClick(); });
    connect(bbEditWinTask, &QPushButton::clicked, this, [this] { bbEditWinTaskClick(); });
    connect(bbInfo, &QPushButton::clicked, this, [this] { bbInfoClick(); });
    connect(bbStartApp, &QPushButton::clicked, this, [this] { bbStartAppClick(); });
    // close() leads to closeEvent, where the settings are saved, so this button needs no saving of
    // its own.
    connect(bbQuit, &QPushButton::clicked, this, [this] { close(); });
}

TMainForm::~TMainForm() = default;

// Returns null when TaskIndex is outside the list, for example while it is -1 in
// bbEditGroupsClick. The group stays owned by the settings, so the pointer must not be kept across
// a change of the group list.
TTaskProperties *TMainForm::shown() const
{
    return TaskIndex >= 0 && TaskIndex < int(m_settings.Groups.size()) ? m_settings.Groups[TaskIndex].get() : nullptr;
}

QStringList TMainForm::groupNames() const
{
    QStringList names;
    for (const auto &g : m_settings.Groups)
        names << g->Desc;
    return names;
}

void TMainForm::fillGroupBox()
{
    m_filling = true;
    cbTasks->clear();
    // The blank in front is only for display. Names must be taken from Desc, not from the text of
    // the box.
    for (const auto &g : m_settings.Groups)
        cbTasks->addItem(QLatin1Char(' ') + g->Desc);
    // The flag is cleared, not restored to its former value, so a caller that is still filling has
    // to set it again.
    m_filling = false;
}

void TMainForm::FormShow()
{
    laVersion->setText(ProgramVersionText(3));
    // From here on at least one group exists, which makes index 0 valid as the last resort below.
    if (EnsureOneGroup(m_settings))
        TaskIndex = 0;
    // An index that is still valid is kept. Otherwise the group named in LastTask is shown, and
    // the first one if that name is no longer found.
    if (TaskIndex < 0 || TaskIndex >= int(m_settings.Groups.size())) {
        const int i = m_settings.IndexOfGroup(m_settings.LastTask);
        TaskIndex = i >= 0 ? i : 0;
    }
    fillGroupBox();
    cbMail->setChecked(m_settings.Mail.Enabled);
    ShowGroup(TaskIndex);
}

// Fills the controls from a group and makes it the shown one; an index out of range changes
// nothing. The previous group's edits are not saved here, so callers that switch groups run
// StoreGroup first.
void TMainForm::ShowGroup(int index)
{
    if (index < 0 || index >= int(m_settings.Groups.size()))
        return;
    m_filling = true;
    TaskIndex = index;
    const TTaskProperties &g = *m_settings.Groups[index];
    m_settings.LastTask = g.Desc;
    // A different count shows that groups were added or removed. Renaming or reordering keeps the
    // count, so bbEditGroupsClick refills the box itself.
    if (cbTasks->count() != int(m_settings.Groups.size()))
        fillGroupBox();
    // Needed a second time because fillGroupBox switches the flag off at its end.
    m_filling = true;
    cbTasks->setCurrentIndex(index);
    const TGroupView v = ShowGroupView(g);
    leLogDir->setText(v.AltLogDir);
    bbShowOrvLog->setEnabled(!v.AltLogDir.isEmpty() && DirectoryExists(v.AltLogDir));
    leUser->setText(v.User);
    // No control holds the password; UserPwd carries it from here to StoreGroup.
    UserPwd = v.Pwd;
    rbPwdPrompt->setChecked(v.PwdPrompt);
    rbPwdFixed->setChecked(!v.PwdPrompt);
    rgStatus->SetItemIndex(v.Status);
    cbNoSplash->setChecked(v.NoSplash);
    cbSound->setChecked(v.PlaySound);
    cbParallel->setChecked(v.ParProc);
    cbRunAs->setChecked(v.RunAs);
    seStartDelay->setValue(v.StartDelay);
    // Limits the value to the range of the spin box, so a stored 0 appears as 1 and is stored as 1
    // the next time.
    seDelay->setValue(qBound(1, v.Delay, 99));
    lbTasks->clear();
    for (int i = 0; i < v.Files.size(); ++i) {
        // Passing the list to the constructor already appends the item. The flag lets the user
        // toggle the check box.
        auto *item = new QListWidgetItem(v.Files[i], lbTasks);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(v.Checked[i] ? Qt::Checked : Qt::Unchecked);
    }
    if (lbTasks->count() > 0)
        lbTasks->setCurrentRow(0);
    pnDelay->setVisible(DisplayTimeShown(v.Status));
    m_filling = false;
    // The state of cbDelay is not part of the group; it is worked out here from the values just
    // filled in.
    UpdateDelayControls();
}

// Collects the controls into a fresh view and leaves the rules, such as prompting when the
// password is empty, to StoreGroupView. Without a shown group it does nothing.
void TMainForm::StoreGroup()
{
    TTaskProperties *g = shown();
    if (!g)
        return;
    m_settings.LastTask = g->Desc;
    TGroupView v;
    v.AltLogDir = leLogDir->text().trimmed();
    v.User = leUser->text().trimmed();
    v.Pwd = UserPwd;
    v.PwdPrompt = rbPwdPrompt->isChecked();
    // A negative item index, meaning no selection, is stored as 0, "None".
    v.Status = qMax(0, rgStatus->ItemIndex());
    v.NoSplash = cbNoSplash->isChecked();
    v.PlaySound = cbSound->isChecked();
    v.ParProc = cbParallel->isChecked();
    v.RunAs = cbRunAs->isChecked();
    v.StartDelay = seStartDelay->value();
    v.Delay = seDelay->value();
    for (int i = 0; i < lbTasks->count(); ++i) {
        v.Files << lbTasks->item(i)->text();
        v.Checked << (lbTasks->item(i)->checkState() == Qt::Checked);
    }
    StoreGroupView(v, *g);
}

void TMainForm::UpdateDelayControls()
{
    const bool on = DelayControlsEnabled(cbParallel->isChecked());
    cbDelay->setEnabled(on);
    seStartDelay->setEnabled(on);
    // The box mirrors the number: 0 clears it, and 1 or more checks it, even while both controls
    // are disabled.
    cbDelay->setChecked(seStartDelay->value() > 0);
}

void TMainForm::cbDelayClick()
{
    // Checking the box at 0 enters 20, while a number such as 45 stays. m_filling stops the
    // resulting valueChanged from running UpdateDelayControls.
    const int v = DelayAfterCheck(seStartDelay->value(), cbDelay->isChecked());
    m_filling = true;
    seStartDelay->setValue(v);
    m_filling = false;
    // Unchecking changes nothing else: the number stays and is stored as it is.
}

void TMainForm::rgStatusClick() { pnDelay->setVisible(DisplayTimeShown(rgStatus->ItemIndex())); }

void TMainForm::cbTasksCloseUp(int index)
{
    if (m_filling || index == TaskIndex)
        return;
    // Must come before ShowGroup, which overwrites every value the user has edited in the
    // controls.
    StoreGroup();
    ShowGroup(index);
}

void TMainForm::bbNewGroupClick()
{
    // Runs before the name is asked for, so the edits are kept in the group even if the user then
    // cancels.
    StoreGroup();
    QString name;
    if (!InputStringAt(ControlBottomLeft(bbNewGroup), rsAddNewGroup(), rsGroupName(), name))
        return;
    name = name.trimmed();
    if (name.isEmpty())
        return;
    bool exists = false;
    const int index = AddGroup(m_settings, name, exists);
    if (exists) {
        // Names are compared without regard to letter case, so the question shows the stored
        // spelling: entering "daily" asks about "Daily". Declining leaves the current group on
        // show.
        if (ConfirmDialogAt(ControlBottomLeft(bbNewGroup), SafeFormat(rsGroupExists(), m_settings.Groups[index]->Desc)))
            ShowGroup(index);
        return;
    }
    fillGroupBox();
    ShowGroup(index);
}

void TMainForm::bbEditGroupsClick()
{
    StoreGroup();
    // names, order and selected are passed in and hold the result afterwards: the new names, the
    // old index of each remaining group, and the row selected in the editor.
    QStringList names = groupNames();
    QList<int> order;
    int selected = TaskIndex;
    if (!EditGroupList(ControlBottomLeft(bbEditGroups), rsEditGroupList(), rsBackupGroups(), names, order, selected))
        return;
    int index = TaskIndex;
    // index follows the group that was on show. A valid row selected in the editor then takes
    // precedence, counted in the new order.
    ApplyGroupList(m_settings, order, names, index);
    if (selected >= 0 && selected < int(m_settings.Groups.size()))
        index = selected;
    fillGroupBox();
    // The old index refers to the former order. With -1, shown() returns null until ShowGroup sets
    // the new position.
    TaskIndex = -1;
    ShowGroup(index);
}

void TMainForm::btnUserPwdClick()
{
    QString pwd;
    // Cancelling keeps the password and the radio buttons as they are. Accepting an empty password
    // switches to prompting.
    if (!ShowNewPwdDialogAt(ControlBottomLeft(btnUserPwd), rsUserName() + leUser->text().trimmed(), pwd, true, false, 2))
        return;
    UserPwd = pwd;
    rbPwdFixed->setChecked(!UserPwd.isEmpty());
    rbPwdPrompt->setChecked(UserPwd.isEmpty());
}

void TMainForm::rbPwdFixedClick()
{
    // A fixed password that already exists needs no question.
    if (!UserPwd.isEmpty())
        return;
    btnUserPwdClick();
    // Without a password "fixed" cannot stand, so the choice falls back to the prompt when the
    // dialog is cancelled or left empty.
    if (UserPwd.isEmpty())
        rbPwdPrompt->setChecked(true);
}

// The password is dropped at once, so choosing "fixed" again asks for a new one.
void TMainForm::rbPwdPromptClick() { UserPwd.clear(); }

void TMainForm::bbAddTaskClick()
{
    // Starts in the folder of the last file added, or in JobDir if none is remembered yet.
    const QString folder = m_settings.LastDir.isEmpty() ? m_paths.JobDir : m_settings.LastDir;
    const QStringList files = PickTaskFiles ? PickTaskFiles(rsSelectTask(), SafeFormat(rsTaskFilter(), QStringLiteral("buj")), folder)
                                            : QStringList();
    for (const QString &f : files) {
        auto *item = new QListWidgetItem(f, lbTasks);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        // Each added file becomes the current one, so after adding several the last is selected,
        // and its folder is the one remembered.
        lbTasks->setCurrentItem(item);
        m_settings.LastDir = ExtractFilePath(f);
    }
}

void TMainForm::bbRemTaskClick()
{
    const int row = lbTasks->currentRow();
    if (row < 0)
        return;
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete lbTasks->takeItem(row);
    // The count is taken after the removal. Removing the only entry gives count 0 and result -1,
    // and no row is selected.
    const int next = SelectionAfterRemove(row, lbTasks->count());
    if (next >= 0)
        lbTasks->setCurrentRow(next);
}

// Moves the selected task by step, keeping its check state because the item itself is moved. At
// either end, or without a selection, nothing happens: row 0 moved up would give -1.
void TMainForm::moveTask(int step)
{
    const int row = lbTasks->currentRow();
    const int to = row + step;
    if (row < 0 || to < 0 || to >= lbTasks->count())
        return;
    QListWidgetItem *item = lbTasks->takeItem(row);
    // The target index still fits after the item was taken out: with A, B, C and row 0 moved down,
    // B and C remain, and inserting at 1 gives B, A, C.
    lbTasks->insertItem(to, item);
    lbTasks->setCurrentRow(to);
}

void TMainForm::UpBtnClick() { moveTask(-1); }
void TMainForm::DownBtnClick() { moveTask(1); }

void TMainForm::bbLogDirClick()
{
    QString dir = leLogDir->text().trimmed();
    // A relative entry is resolved against the settings folder, so the picker opens at the
    // directory that is meant. An empty one starts in the settings folder itself.
    if (!dir.isEmpty())
        dir = ExpandRelativePath(m_paths.SettingsFolder, dir);
    if (SelectDirectory(rsSelectLogDir(), false, false, dir.isEmpty() ? m_paths.SettingsFolder : dir, dir))
        leLogDir->setText(dir);
}

void TMainForm::MailBtnClick()
{
    TStarterMailDialog dlg(this);
    dlg.LoadFromIni(m_paths.OrvSettingsFile);
    // Execute changes the mail settings only after OK. They reach the settings file later, through
    // SaveSettings.
    if (dlg.Execute(Gs("Send mail on errors"), false, m_settings.Mail))
        cbMail->setChecked(m_settings.Mail.Enabled);
}

void TMainForm::cbMailClick()
{
    // Mail can be switched on only by way of the dialog, which insists on a server and a
    // recipient. Cancelling takes the check mark back, and clearing the enable box in the dialog
    // does so too. setChecked does not emit clicked, so this handler is not entered again.
    if (cbMail->isChecked() && !m_settings.Mail.Enabled) {
        TStarterMailDialog dlg(this);
        dlg.LoadFromIni(m_paths.OrvSettingsFile);
        if (dlg.Execute(Gs("Send mail on errors"), false, m_settings.Mail))
            cbMail->setChecked(m_settings.Mail.Enabled);
        else
            cbMail->setChecked(false);
        return;
    }
    // Reached when mail is switched off, which needs no dialog; the other mail settings are kept
    // for the next time.
    m_settings.Mail.Enabled = cbMail->isChecked();
}

void TMainForm::SaveSettings()
{
    // The shown group exists only in the controls until this call, so it has to come before
    // writing the file.
    StoreGroup();
    m_settings.Top = y();
    m_settings.Left = x();
    m_settings.Width = width();
    m_settings.Height = height();
    // An Exception is reported and then dropped, so closing the window or starting the backup goes
    // on even if the settings could not be written.
    try {
        SaveStarterSettings((m_run.Program ? *m_run.Program : NoProgramContext()).PasswordKey, m_paths.IniName,
                            m_settings);
    } catch (const Exception &e) {
        ErrorDialog(e.Message());
    }
}

void TMainForm::bbStartClick()
{
    // Also stores the controls into the group, so the run below uses what is on screen.
    SaveSettings();
    if (TTaskProperties *g = shown())
        m_run.RunGroup(*g, true);
}

void TMainForm::lbTasksDblClick()
{
    StoreGroup();
    TTaskProperties *g = shown();
    if (!g)
        return;
    // Without a selection the first task is taken. An empty list leaves the row at -1, and that
    // value is passed on.
    if (lbTasks->count() > 0 && lbTasks->currentRow() < 0)
        lbTasks->setCurrentRow(0);
    m_run.EditTaskAsUser(*g, lbTasks->currentRow());
}

void TMainForm::bbShowOrvLogClick()
{
    // The list row is used as an index into the group's tasks below, and the log directory is read
    // from the group. Both match the screen only after storing.
    StoreGroup();
    TTaskProperties *g = shown();
    const int row = lbTasks->currentRow();
    if (!g || row < 0) {
        ErrorDialogAt(ControlBottomLeft(bbShowOrvLog), rsLogNotAvailable());
        return;
    }
    QString log = FindTaskLog(m_run.Program ? *m_run.Program : NoProgramContext(), g->TaskFile(row), m_run.OrvPath, g->AltLogDir, m_paths.SettingsFolder);
    if (log.isEmpty()) {
        ErrorDialogAt(ControlBottomLeft(bbShowOrvLog), rsLogNotAvailable());
        return;
    }
    // The name found may belong to a file that does not exist. The user can then pick a log,
    // starting in its folder if there is one, else in the program folder.
    if (!FileExists(log)) {
        const QString folder = DirectoryExists(ExtractFilePath(log)) ? ExtractFilePath(log) : m_paths.AppPath;
        const QString host = QFileDialog::getOpenFileName(this, Gs("Select log file"), win::toHostPath(folder),
                                                          QString(), nullptr, QFileDialog::DontUseNativeDialog);
        if (host.isEmpty())
            return;
        log = win::fromHostPath(host);
    }
    // The two marker texts go with the section and error captions in front of them and have to
    // match the marks written in the log.
    ShowTextFile(ProgramVersionText(3), log, Gs("Previous section"), Gs("Next section"), QStringLiteral("  ==> "),
                 Gs("Previous error"), Gs("Next error"), QStringLiteral("  *** "), QString(), CenterMainFormPos, -1, TShowDlgType::Show,
                 TShowDlgButtons{TShowDlgBtn::Open, TShowDlgBtn::Print, TShowDlgBtn::Search, TShowDlgBtn::Section, TShowDlgBtn::Error, TShowDlgBtn::Font}, DefaultPrinterSettings(), 0);
}

void TMainForm::bbShowLogClick()
{
    if (!FileExists(m_run.LogName)) {
        ErrorDialog(rsLogNotFound() + m_run.LogName);
        return;
    }
    ShowTextFile(windowTitle(), m_run.LogName, Gs("Previous section"), Gs("Next section"), QStringLiteral("  ==> "),
                 Gs("Previous error"), Gs("Next error"), QStringLiteral("  *** "), QString(), CenterMainFormPos, -1, TShowDlgType::Show,
                 TShowDlgButtons{TShowDlgBtn::Open, TShowDlgBtn::Print, TShowDlgBtn::Search, TShowDlgBtn::Section, TShowDlgBtn::Error, TShowDlgBtn::Font}, DefaultPrinterSettings(), 0);
}

QString TMainForm::groupCommandLine() const
{
    // The command line a new shortcut or task starts from: the settings folder, a log file,
    // the shown group.
    QString s;
    // With AIniPath D:\cfg and the group Daily the result is /ini:D:\cfg /logmode:1 Daily. The
    // option is quoted as a whole, switch included, so a blank in the path does not split it.
    if (!m_paths.AIniPath.isEmpty())
        s = QuoteIfContains(QStringLiteral("/ini:") + m_paths.AIniPath, QStringLiteral(" ")) + QLatin1Char(' ');
    s += QStringLiteral("/logmode:1");
    if (const TTaskProperties *g = shown())
        s += QLatin1Char(' ') + QuoteIfContains(g->Desc, QStringLiteral(" "));
    return s;
}

void TMainForm::bbDesktopClick()
{
    StoreGroup();
    QString name, cmdLine = groupCommandLine();
    TShortcutDialog dlg(this);
    dlg.SettingsFolder = m_paths.SettingsFolder;
    if (!dlg.Execute(rsCreateShortcut(), rsShortcutName(), true, groupNames(), name, cmdLine, QString()))
        return;
    const QString link = AddPathDelimiter(DesktopFolder) + name + QStringLiteral(".lnk");
    // An empty host path means the link has no place on the host, so there is nothing to ask
    // about. Otherwise an existing shortcut is replaced only after the user agrees.
    if (!win::shellLinkHostPath(link).isEmpty() && QFileInfo::exists(win::shellLinkHostPath(link))
        && !ConfirmDialog(SafeFormat(rsReplaceShortcut(), name)))
        return;
    const qint32 hr = CreateGroupShortcut(DesktopFolder, name, StarterExe, cmdLine);
    // 0 means success. The low 16 bits of a Windows result hold the system error code: 0x80070005
    // gives 5, access denied.
    if (hr != 0)
        ErrorDialog(rsShortcutError() + QLatin1Char('\n') + SystemErrorText(quint32(hr) & 0xFFFF));
    else
        NotifyShellChanged();
}

// Creates the task wizard on first use and keeps it for later calls. The window still owns it, so
// callers must not delete the pointer.
TTaskScheduleDialog *TMainForm::Wizard()
{
    if (!m_wizard) {
        m_wizard = std::make_unique<TTaskScheduleDialog>();
        m_wizard->SetProgramFile(StarterExe);
        // a picked task's groups and options are edited in the shortcut dialog first; the task
        // keeps its name (it is shown, not edited)
        m_wizard->EditStarterTask = [this](const QString &taskName, QString &arguments, const QString &groups) {
            TShortcutDialog dlg(this);
            dlg.SettingsFolder = m_paths.SettingsFolder;
            dlg.edName->setReadOnly(true);
            QString name = taskName;
            return dlg.Execute(rsEditWinTask(), rsWinTaskName(), false, groups.split(QLatin1Char(','), Qt::SkipEmptyParts),
                               name, arguments, rsNext());
        };
    }
    // Stands outside the creation block, so the wizard receives the current TaskScheduler on each
    // call, not just the first.
    m_wizard->InitTaskScheduler(TaskScheduler);
    return m_wizard.get();
}

void TMainForm::bbNewWinTaskClick()
{
    // Checked before anything is asked, so the user does not fill in the dialog for a scheduler
    // that cannot be used.
    if (!Wizard()->IsAvailable()) {
        QString text;
        GetTaskSchedulerErrorText(TaskSchedStatus, text);
        ErrorDialog(text);
        return;
    }
    StoreGroup();
    QString name, cmdLine = groupCommandLine();
    TShortcutDialog dlg(this);
    dlg.SettingsFolder = m_paths.SettingsFolder;
    if (!dlg.Execute(rsCreateWinTask(), rsWinTaskName(), false, groupNames(), name, cmdLine, rsNext()))
        return;
    // a logon or parameter failure lets the user try again with the values entered
    int taskNr = 0, trgNr = 0;
    // False only on the first pass. The numbers are declared outside the loop as well, so they are
    // not reset between attempts.
    bool retry = false;
    while (Wizard()->Execute(-1, TOrvAction::Starter, m_paths.JobDir, name, cmdLine, taskNr, trgNr, retry) == mrRetry)
        retry = true;
}

void TMainForm::bbEditWinTaskClick()
{
    if (!Wizard()->IsAvailable()) {
        QString text;
        GetTaskSchedulerErrorText(TaskSchedStatus, text);
        ErrorDialog(text);
        return;
    }
    StoreGroup();
    int taskNr = 0, trgNr = 0;
    // The group names go along as one text joined with commas, the form that EditStarterTask
    // splits again for the shortcut dialog.
    const int r = Wizard()->Execute(0, TOrvAction::Starter, m_paths.JobDir, QString(), groupNames().join(QLatin1Char(',')),
                                    taskNr, trgNr, false);
    // mrNo leads to the offer to create a task, which continues in the same way as the button for
    // a new one.
    if (r == mrNo && ConfirmDialog(SafeFormat(rsNoWinTasks(), QStringLiteral("OrvStarter"))))
        bbNewWinTaskClick();
}

void TMainForm::bbInfoClick()
{
    InfoDialogAt(ControlBottomLeft(bbInfo), GetAboutText(m_run.OrvPath, BuildDate, 3));
}

void TMainForm::bbStartAppClick()
{
    StoreGroup();
    const TTaskProperties *g = shown();
    // These are copies, so another account or password entered in the dialog is used for this
    // start only and does not change the group. Without a group they are empty.
    QString user = g ? g->User : QString(), pwd = g ? g->Pwd : QString(), app;
    TAppDialog dlg(this);
    dlg.LoadFromIni(m_paths.IniName, QStringLiteral("Applications"));
    // The hook runs after the history is loaded and before the dialog is shown, so it can still
    // adjust the dialog.
    if (OnAppDialog)
        OnAppDialog(dlg);
    if (dlg.Execute(user, pwd, app))
        m_run.StartAppAsUser(user, pwd, app);
}

// Finds the text that describes a control. A radio button takes the title of the group box around
// it, and an edit field without a hint takes the caption of the label that has it as buddy. The &
// that marks the shortcut key is removed from both. Everything else gets its own hint, which may
// be empty, and null gives an empty text.
QString TMainForm::HintOf(QWidget *control) const
{
    if (!control)
        return QString();
    if (qobject_cast<QRadioButton *>(control)) {
        if (auto *group = qobject_cast<QGroupBox *>(control->parentWidget()))
            return group->title().remove(QLatin1Char('&'));
    }
    if (qobject_cast<QLineEdit *>(control) && Hint(control).isEmpty()) {
        for (QLabel *l : findChildren<QLabel *>())
            if (l->buddy() == control)
                return l->text().remove(QLatin1Char('&'));
    }
    return Hint(control);
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // The flag is set before saving and never cleared, so repeated close events save only once.
    // Saving comes before the base class handles the event, while the controls can still be read.
    if (!m_closed) {
        m_closed = true;
        SaveSettings();
    }
    TForm::closeEvent(event);
}
