// The main window's information pane on the selected task: what it shows, its buttons, and the
// description and log settings edited from it.
#include "MainForm.h"
#include "MainFormParts.h"
#include "PrefsDialog.h"
#include "StartDlg.h"
#include "MainWindowConsts.h"
#include "AutoBackupsPage.h"
#include "TaskSchedCmds.h"
#include "SchedTasksPage.h"
#include "ToolsPage.h"
#include "PageControls.h"
#include "foundation/AutoTask.h"
#include "foundation/GetText.h"
#include "foundation/FormatSettings.h"
#include "foundation/LanguageList.h"
#include "foundation/StringUtils.h"
#include "foundation/UnicodeIniFile.h"
#include "tasks/ui/BackupForm.h"
#include "tasks/ui/LogDlg.h"
#include "ui/Application.h"
#include "ui/MemoDlg.h"
#include "ui/OrvFormUtils.h"
#include "ui/ShowMemo.h"
#include "ui/StyleUtils.h"
#include "ui/WinUtils.h"
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStyle>

using namespace MainWindowConsts;
using namespace mainform;

namespace {

using pagecontrols::button;
using pagecontrols::label;

// Starts hidden; ShowTaskInfo shows the icons that apply to the selected task. The picture of 16
// pixels sits centred in a label of 20.
QLabel *image(QWidget *parent, const QString &name, QStyle::StandardPixmap icon)
{
    auto *l = label(parent, name);
    l->setPixmap(parent->style()->standardIcon(icon).pixmap(16, 16));
    l->setAlignment(Qt::AlignCenter);
    l->hide();
    return l;
}

} // namespace

// The information pane on the selected task, from paneLeft to the right edge.
void TBuMainForm::createInfoPane(int paneLeft)
{
    paBackupInfo = new QWidget(this);
    paBackupInfo->setObjectName(QStringLiteral("paBackupInfo"));
    // Leaves a margin of 8 at the right: a default width of 800 and a left edge of 450 give a pane
    // 342 wide.
    const int pw = m_defWidth - paneLeft - 8;
    SetBounds(paBackupInfo, paneLeft, 48, pw, 454);
    SetAnchors(paBackupInfo, akAll);
    QWidget *p = paBackupInfo;
    laTaskName = label(p, QStringLiteral("laTaskName"));
    QFont nf = laTaskName->font();
    nf.setBold(true);
    scaleFont(nf, 1.2);
    laTaskName->setFont(nf);
    SetBounds(laTaskName, 0, 0, pw, 24);
    meBackupDesc = new QPlainTextEdit(p);
    meBackupDesc->setObjectName(QStringLiteral("meBackupDesc"));
    meBackupDesc->setReadOnly(true);
    SetHint(meBackupDesc, rsDescriptionForTask());
    SetBounds(meBackupDesc, 0, 26, pw, 58);
    // The text area of a QPlainTextEdit is its viewport, which receives the mouse events; a filter
    // on the edit itself would miss them.
    meBackupDesc->viewport()->installEventFilter(this);
    imgMode = image(p, QStringLiteral("imgMode"), QStyle::SP_DialogSaveButton);
    imgExec = image(p, QStringLiteral("imgExec"), QStyle::SP_MediaPlay);
    imgMail = image(p, QStringLiteral("imgMail"), QStyle::SP_MessageBoxInformation);
    imgSec = image(p, QStringLiteral("imgSec"), QStyle::SP_DialogApplyButton);
    imgUser = image(p, QStringLiteral("imgUser"), QStyle::SP_DirHomeIcon);
    SetHint(imgExec, gtx("External programs"));
    SetHint(imgMail, gtx("Send mail"));
    SetHint(imgSec, gtx("Security copies"));
    SetHint(imgUser, gtx("Other account"));
    int x = 0;
    // Each icon has its own fixed place at 0, 24, 48, 72 or 96. A hidden one leaves a gap, and the
    // others do not move up.
    for (QLabel *i : {imgMode, imgExec, imgMail, imgSec, imgUser}) {
        SetBounds(i, x, 88, 20, 20);
        x += 24;
    }
    laDest = label(p, QStringLiteral("laDest"), rsDestination() + QLatin1Char(':'));
    SetBounds(laDest, 0, 112, pw, 18);
    edBuDest = new QLineEdit(p);
    edBuDest->setObjectName(QStringLiteral("edBuDest"));
    edBuDest->setReadOnly(true);
    SetBounds(edBuDest, 0, 130, pw, 24);
    pbInfo = label(p, QStringLiteral("pbInfo"));
    SetBounds(pbInfo, 0, 156, pw, 20);
    laMethod = label(p, QStringLiteral("laMethod"));
    SetBounds(laMethod, 0, 178, pw, 20);
    laSync = label(p, QStringLiteral("laSync"));
    SetBounds(laSync, 0, 200, pw, 20);
    paTaskLog = new QPushButton(p);
    paTaskLog->setObjectName(QStringLiteral("paTaskLog"));
    // Flat and aligned left, the button looks like the text lines around it, yet it can be clicked
    // and reached with the Tab key.
    paTaskLog->setFlat(true);
    paTaskLog->setAutoDefault(false);
    paTaskLog->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding-left: 0px; }"));
    paTaskLog->setFocusPolicy(Qt::StrongFocus);
    SetBounds(paTaskLog, 0, 222, pw, 22);
    laLastBuTime = label(p, QStringLiteral("laLastBuTime"));
    SetBounds(laLastBuTime, 0, 246, pw, 20);
    lbTimeSched = new QListWidget(p);
    lbTimeSched->setObjectName(QStringLiteral("lbTimeSched"));
    lbTimeSched->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lbTimeSched->setTextElideMode(Qt::ElideRight);
    SetBounds(lbTimeSched, 0, 270, pw, 52);
    createInfoButtons(pw);
}

// The buttons of the information pane, which share its width (layoutControls), and the line of
// the running task below them.
void TBuMainForm::createInfoButtons(int pw)
{
    QWidget *p = paBackupInfo;
    bbBuEdit = button(p, QStringLiteral("bbBuEdit"), gtx("&Edit"), gtx("Edit selected backup task"));
    bbBuStart = button(p, QStringLiteral("bbBuStart"), gtx("&Start"), gtx("Start selected backup tasks"));
    bbBuViewLog = button(p, QStringLiteral("bbBuViewLog"), gtx("Show &log"));
    bbBuScheduler = button(p, QStringLiteral("bbBuScheduler"), gtx("Task Sc&heduler"));
    bbBuShortcut = button(p, QStringLiteral("bbBuShortcut"), gtx("Short&cut"));
    bbBuAddSchedule = button(p, QStringLiteral("bbBuAddSchedule"), gtx("Add time schedule"));
    bbBuEditSchedule = button(p, QStringLiteral("bbBuEditSchedule"), gtx("Edit time schedule"));
    laRunning = label(p, QStringLiteral("laRunning"));
    QFont rf = laRunning->font();
    rf.setBold(true);
    laRunning->setFont(rf);
    // The last row of buttons ends at 418, so this line starts 8 below it and still fits the
    // pane's height of 454.
    SetBounds(laRunning, 0, 426, pw, 22);
    // These stretch with the pane. The buttons are left out, because layoutControls computes their
    // places from the pane's width on each resize.
    for (QWidget *w : QList<QWidget *>{laTaskName, meBackupDesc, laDest, edBuDest, pbInfo, laMethod, laSync,
                                       paTaskLog, laLastBuTime, lbTimeSched, laRunning})
        SetAnchors(w, TAnchors(TAnchorKind::akLeft) | TAnchorKind::akTop | TAnchorKind::akRight);
    bbBuStart->SetDefault(true);
    connect(bbBuStart, &QPushButton::clicked, this, [this] { StartSelectedTasks(); });
    connect(bbBuEdit, &QPushButton::clicked, this, [this] {
        // The handlers read m_info at the time of the click, so they act on the task shown then
        // and need no new connection when the selection changes.
        if (m_info.Shown && !m_info.File.isEmpty())
            EditBackupTask(m_info.File);
    });
    connect(bbBuViewLog, &QPushButton::clicked, this, [this] { ShowLogFile(m_info.LogFile, false); });
    connect(bbBuScheduler, &QPushButton::clicked, this, [this] {
        // With two or more tasks selected the new scheduled task gets them all; with one or none
        // it gets the task shown in the pane.
        QStringList files = selectedTaskFiles();
        if (files.size() <= 1)
            files = QStringList{m_info.File};
        NewScheduledTask(files);
    });
    connect(bbBuShortcut, &QPushButton::clicked, this, [this] { CreateTaskShortcut(m_info.File); });
    // A click on the log line edits the task's log settings; Enter on it shows the log (key table).
    connect(paTaskLog, &QPushButton::clicked, this, [this] { editTaskLog(); });
}

// Reads the task anew into m_info, the state on which the pane's buttons, paintInfo, updateButtons
// and the two editors below work, then fills the pane from it. Returns whether a task is shown.
bool TBuMainForm::ShowTaskInfo(const QString &entry)
{
    m_info = ReadTaskInfo(m_program->Context, entry);
    TMainConfig &c = m_program->Config;
    // Three cases: a shown task becomes the current one, an entry that is no task clears it, and a
    // task that could not be read leaves the earlier value in the configuration.
    if (m_info.Shown)
        c.CurrentTask = m_info.File;
    else if (!m_info.ReadError)
        c.CurrentTask.clear();
    // All are hidden first because the mode icon is only ever turned on below; without this it
    // would stay from the task shown before.
    for (QLabel *i : {imgMode, imgExec, imgMail, imgSec, imgUser})
        i->hide();
    laTaskName->setText(m_info.Name);
    SetHint(paBackupInfo, m_info.File);
    SetHint(laTaskName, m_info.File);
    meBackupDesc->setPlainText(m_info.Shown ? m_info.Description.join(QLatin1Char('\n')) : QString());
    // The scroll bar depends on the number of lines: three are shown without it, four with it.
    // Long lines that wrap do not count as more.
    meBackupDesc->setVerticalScrollBarPolicy(m_info.Description.size() >= 4 ? Qt::ScrollBarAlwaysOn
                                                                            : Qt::ScrollBarAlwaysOff);
    if (m_info.ModeImage >= 0) {
        SetHint(imgMode, m_info.ModeHint);
        imgMode->show();
    }
    imgExec->setVisible(m_info.HasExec);
    imgMail->setVisible(m_info.HasMail);
    imgSec->setVisible(m_info.HasSec);
    imgUser->setVisible(m_info.HasUser);
    edBuDest->setText(m_info.Destination);
    // setText leaves the cursor at the end, which would scroll a long path to its tail; at 0 its
    // beginning is visible.
    edBuDest->setCursorPosition(0);
    SetHint(edBuDest, m_info.DestHint);
    SetHint(laMethod, m_info.DestHint);
    setElided(laMethod, m_info.MethodText);
    setElided(laSync, m_info.SyncText);
    paTaskLog->setText(m_info.LogText);
    SetHint(bbBuViewLog, m_info.LogHint);
    setElided(laLastBuTime, m_info.LastBackupText);
    paintInfo();
    lbTimeSched->clear();
    if (m_info.Shown) {
        const QStringList lines = ScheduleLines(c.AutoTasks, m_info.File);
        // The line for no schedule is only a notice. The disabled list tells updateButtons that
        // there is nothing to edit, while real lines get their first row selected so that the edit
        // button has an entry.
        if (lines.isEmpty()) {
            lbTimeSched->addItem(rsNoSchedule());
            lbTimeSched->setEnabled(false);
        } else {
            lbTimeSched->addItems(lines);
            lbTimeSched->setCurrentRow(0);
            lbTimeSched->setEnabled(true);
        }
    } else {
        lbTimeSched->setEnabled(false);
    }
    // Must follow the filling of the schedule list, whose enabled state and current row decide on
    // the edit button.
    updateButtons();
    return m_info.Shown;
}

void TBuMainForm::paintInfo()
{
    // Without a shown task the colour is that of status 0, whatever DestStatus holds.
    const QColor c = qcolor(m_info.Shown ? DestStatusColor(m_info.DestStatus, StyleIsActive())
                                         : DestStatusColor(0, StyleIsActive()));
    QPalette pal = pbInfo->palette();
    pal.setColor(QPalette::WindowText, c);
    pbInfo->setPalette(pal);
    // The text is set here too, shortened to the label, so colour and text of the status line
    // change together.
    setElided(pbInfo, m_info.StatusText);
}

// Derives the state of the buttons from m_info, the run and the list. Whatever changes one of
// these has to call it. During a run, starting, editing and changing the list are barred, while
// the log, the shortcut and the schedules stay available.
void TBuMainForm::updateButtons()
{
    const bool shown = m_info.Shown;
    bbBuStart->setEnabled(shown && !m_runActive);
    bbBuViewLog->setEnabled(shown);
    paTaskLog->setEnabled(shown);
    // The action is looked up by name and may be absent: createControls calls this method before
    // createMenus has made the menus.
    if (QAction *a = findChild<QAction *>(QStringLiteral("pmiStartTasks")))
        a->setEnabled(shown && !m_runActive);
    bbBuEdit->setEnabled(shown && !m_runActive);
    // windows of later versions: schedules, Task Scheduler
    bbBuShortcut->setEnabled(shown && !m_info.File.isEmpty());
    bbBuAddSchedule->setEnabled(shown && !m_info.File.isEmpty());
    // All three tests count: a task without schedules has a notice line in a disabled list, and a
    // list without a current row gives no entry to open.
    bbBuEditSchedule->setEnabled(shown && lbTimeSched->isEnabled() && lbTimeSched->currentRow() >= 0);
    bbBuScheduler->setEnabled(shown && !m_info.File.isEmpty() && m_program->Context.TaskSchedulerReady);
    // Sorting, moving and removing depend on the list having entries, not on a task being shown,
    // so an entry whose task cannot be read can still be removed.
    const bool any = lbMyBackups->count() > 0;
    bbBuSort->setEnabled(any && !m_runActive);
    bbBuRemAll->setEnabled(any && !m_runActive);
    bbBuRemove->setEnabled(any && !m_runActive);
    bbBuUp->setEnabled(any && !m_runActive);
    bbBuDown->setEnabled(any && !m_runActive);
}

QPoint TBuMainForm::infoPaneBottomLeft() const { return ControlBottomLeft(paBackupInfo); }

// Lets the user edit the note of the shown task and writes it to the task file. Cancelling the
// dialog leaves the file untouched.
void TBuMainForm::editDescription()
{
    if (!m_info.Shown)
        return;
    QString text = m_info.Description.join(CrLf);
    if (!ShowMemoDialog(ControlBottomLeft(paBackupInfo), rsBackupTask() + QStringLiteral(": ") + m_info.Name,
                        rsDescriptionForTask(), text))
        return;
    // The lines go in joined by CrLf, but the dialog's text may come back with either line end, so
    // both are accepted: "a\r\nb\nc" gives three lines.
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r?\n")));
    TUnicodeIniFile ini(m_info.File, TUnicodeIniFile::TOpenMode::Write);
    // The note is a single value of the ini file, so the lines are packed into one string first.
    ini.WriteString(QStringLiteral("Global"), QStringLiteral("Note"), LinesToNote(lines));
    ini.UpdateFile();
    // Reading the file again shows in the pane what was actually stored, including the scroll bar
    // for the new number of lines.
    ShowTaskInfo(m_info.File);
}

void TBuMainForm::editTaskLog()
{
    // A negative log mode means that there are no log settings to edit, even though the task is
    // shown.
    if (!m_info.Shown || m_info.LogMode < 0)
        return;
    int mode = m_info.LogMode;
    QString name;
    {
        // The block ends the reader's life before the dialog opens, so it is gone when the same
        // file is opened for writing below.
        TUnicodeIniFile task(m_info.File, TUnicodeIniFile::TOpenMode::Read);
        name = task.ReadString(QStringLiteral("Global"), QStringLiteral("LogName"), QString());
    }
    if (!ShowLogDialog(m_program->Context, ControlBottomLeft(paTaskLog), m_info.Ftp ? TLogKind::FtpBackup : TLogKind::Backup, mode,
                       name))
        return;
    // the list of errors during the run is no setting of this dialog: its bit stays as it was
    mode |= m_info.LogMode & lmShowErrors;
    // Opened only once the dialog was confirmed. Mode and name are written together, as the dialog
    // returns both.
    TUnicodeIniFile ini(m_info.File, TUnicodeIniFile::TOpenMode::Write);
    ini.WriteInteger(QStringLiteral("Global"), QStringLiteral("LogFile"), mode);
    ini.WriteString(QStringLiteral("Global"), QStringLiteral("LogName"), name);
    ini.UpdateFile();
    // The pane's log line and m_info.LogMode come from the file, so they are read again; the next
    // edit then starts from the new mode.
    ShowTaskInfo(m_info.File);
}
