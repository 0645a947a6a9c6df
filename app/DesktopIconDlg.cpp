/*
 * Builds the desktop shortcut dialog, fills and reads it, and writes the resulting link file to
 * the desktop. CreateBackupShortcut and CreateMultiShortcut prepare default texts and call
 * Execute, which loads the controls, waits for the user and hands the choices back through its
 * reference parameters. The argument text travels as a TDesktopIconOptions: parsed, shown by
 * setOptions, collected by options and turned into text again. The callers then build the full
 * command line and pass it to writeLink, which reports its own errors. The number of tasks and the
 * chosen automatic task decide which controls are visible.
 */
#include "app/DesktopIconDlg.h"
#include "app/ErrorActionDlg.h"
#include "ui/NamedControls.h"

#include "foundation/ExtSysUtils.h"
#include "foundation/GetText.h"
#include "foundation/PathUtils.h"
#include "foundation/WinShell.h"
#include "app/ToolsPageModel.h"
#include "ui/OrvFormUtils.h"
#include "ui/ShowMessageDlg.h"
#include "ui/WinUtils.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QToolButton>

namespace {

const QString CrLf = QStringLiteral("\r\n");

QLineEdit *edit(QWidget *parent, const QString &name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

// The buddy must already exist, so the constructor creates the edit fields before their captions.
// A mnemonic in the caption moves the focus to the buddy.
QLabel *caption(QWidget *parent, const QString &text, QWidget *buddy)
{
    auto *l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
}

} // namespace

// Creates all controls once with fixed positions; what depends on the tasks is set later by
// Execute. Parents own the controls, so nothing is deleted by hand.
TDesktopIconDialog::TDesktopIconDialog(QWidget *parent) : TForm(parent)
{
    setObjectName(QStringLiteral("DesktopIconDialog"));
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetF11Hints(true);
    SetClientSize(520, 436);
    edShortcut = edit(this, QStringLiteral("edShortcut"));
    edDescription = edit(this, QStringLiteral("edDescription"));
    edTasks = edit(this, QStringLiteral("edTasks"));
    edTasks->setReadOnly(true);
    SetBounds(caption(this, gtx("Name of desktop shortcut:"), edShortcut), 12, 8, 496, 20);
    SetBounds(edShortcut, 12, 28, 496, 26);
    SetBounds(caption(this, gtx("Description:"), edDescription), 12, 58, 496, 20);
    SetBounds(edDescription, 12, 78, 496, 26);
    SetBounds(caption(this, gtx("Tasks to be executed:"), edTasks), 12, 108, 496, 20);
    SetBounds(edTasks, 12, 128, 496, 26);
    btAutoTask = new QToolButton(this);
    btAutoTask->setObjectName(QStringLiteral("btAutoTask"));
    btAutoTask->setText(QStringLiteral("..."));
    SetHint(btAutoTask, gtx("Select automatic task"));
    SetBounds(btAutoTask, 480, 128, 28, 26);
    cbAutoTask = new QListWidget(this);
    cbAutoTask->setObjectName(QStringLiteral("cbAutoTask"));
    cbAutoTask->hide();
    connect(btAutoTask, &QToolButton::clicked, this, [this] {
        // the whole list at once below the tasks field, right-aligned with it, no item selected
        cbAutoTask->clearSelection();
        cbAutoTask->setCurrentRow(-1);
        int w = 0;
        for (int i = 0; i < cbAutoTask->count(); ++i)
            w = qMax(w, cbAutoTask->fontMetrics().horizontalAdvance(cbAutoTask->item(i)->text()));
        // The text part is capped at 201 pixels, the frame is added on top. With a frame of 1 and
        // a widest item of 120 the list is 132 wide, with 300 it is 203.
        w = qMin(w + 10 + 2 * cbAutoTask->frameWidth(), 201 + 2 * cbAutoTask->frameWidth());
        const int h = cbAutoTask->sizeHintForRow(0) * cbAutoTask->count() + 2 * cbAutoTask->frameWidth();
        // QRect::right() is the last column inside the field, hence the + 1 to make both right
        // edges meet: a field ending at column 474 and a width of 203 give columns 272 to 474.
        cbAutoTask->setGeometry(edTasks->geometry().right() - w + 1, edTasks->geometry().bottom() + 1, w, h);
        cbAutoTask->show();
        // The group boxes are created after the list and so lie above it; without raising, they
        // would cover the part that reaches down over them.
        cbAutoTask->raise();
        cbAutoTask->setFocus();
    });
    connect(cbAutoTask, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        cbAutoTask->hide();
        ChooseAutoTask(cbAutoTask->row(item));
    });

    rgStatus = new QGroupBox(gtx("Status window"), this);
    rgStatus->setObjectName(QStringLiteral("rgStatus"));
    SetBounds(rgStatus, 12, 162, 240, 160);
    // The position of an entry is the Status value that options() returns and setOptions()
    // expects, so the order must not change.
    const QString statusItems[] = {gtx("Not visible"), gtx("Close automatically"), gtx("Always wait for prompt"),
                                   gtx("Wait for prompt only on errors"), gtx("Show only on errors")};
    for (int i = 0; i < 5; ++i) {
        rbStatus[i] = new QRadioButton(statusItems[i], rgStatus);
        rbStatus[i]->setObjectName(QStringLiteral("rgStatus%1").arg(i));
        SetBounds(rbStatus[i], 10, 22 + i * 26, 224, 24);
    }
    cbSplash = new QCheckBox(gtx("No splash screen"), this);
    cbSplash->setObjectName(QStringLiteral("cbSplash"));
    SetBounds(cbSplash, 12, 328, 240, 22);
    cbRunAs = new QCheckBox(gtx("Run as administrator"), this);
    cbRunAs->setObjectName(QStringLiteral("cbRunAs"));
    SetBounds(cbRunAs, 12, 352, 240, 22);
    cbParallel = new QCheckBox(gtx("Parallel processing of tasks"), this);
    cbParallel->setObjectName(QStringLiteral("cbParallel"));
    SetBounds(cbParallel, 12, 376, 240, 22);

    gbAction = new QGroupBox(gtx("Action after backup"), this);
    gbAction->setObjectName(QStringLiteral("gbAction"));
    SetBounds(gbAction, 264, 162, 244, 236);
    // The position is cast to TIconAction in options(), so the order must follow that enumeration.
    const QString actions[] = {gtx("None"),     gtx("Standby"),           gtx("Hibernate"),      gtx("Logoff"),
                               gtx("Restart"),  gtx("Shutdown"),          gtx("Lock and shutdown"), gtx("Hybrid shutdown")};
    for (int i = 0; i < 8; ++i) {
        rbAction[i] = new QRadioButton(actions[i], gbAction);
        rbAction[i]->setObjectName(QStringLiteral("rbAction%1").arg(i));
        SetBounds(rbAction[i], 10, 20 + i * 20, 226, 20);
        // The clicked signal comes from the user only, not from setChecked(); that is why
        // setOptions() calls actionClicked() itself.
        connect(rbAction[i], &QRadioButton::clicked, this, [this, i] { actionClicked(i); });
    }
    cbAction = new QCheckBox(gtx("Action changeable by user"), gbAction);
    cbAction->setObjectName(QStringLiteral("cbAction"));
    SetBounds(cbAction, 10, 182, 226, 20);
    bbErrorAction = new TButton(gbAction, gtx("Action handling on errors"));
    bbErrorAction->setObjectName(QStringLiteral("bbErrorAction"));
    SetBounds(bbErrorAction, 10, 204, 226, 26);
    // the program's own error action dialog; a test may put another in its place
    EditErrorActions = [](const QPoint &pos, const QString &action, int &actErr) {
        return ErrorActions(pos, action, actErr);
    };
    // Works on a copy, so ActErr keeps its value when the error action dialog returns false.
    connect(bbErrorAction, &QPushButton::clicked, this, [this] {
        int v = ActErr;
        if (EditErrorActions && EditErrorActions(ControlBottomRight(bbErrorAction), FAct, v))
            ActErr = v;
    });
    // "Action changeable by user" is offered only without parallel processing and without an
    // automatic task; ChooseAutoTask() keeps the same rule from its side.
    connect(cbParallel, &QCheckBox::toggled, this, [this](bool on) { cbAction->setVisible(!on && AutoTaskNr < 0); });

    named::OkCancel(this, btOk, btCancel, QRect(320, 404, 90, 28), QRect(418, 404, 90, 28));
}

void TDesktopIconDialog::KeyDown(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1) {
        ShowHelpTopic(QStringLiteral("orv-dlink.html"));
        event->accept();
    }
}

// Adapts the dialog to FTask. Two or more tasks show the parallel box and a hint with one task per
// line; fewer show the button for automatic tasks, provided Execute received a list of them.
void TDesktopIconDialog::showTaskList()
{
    const QStringList tasks = ShortcutTaskList(FTask);
    edTasks->setText(ShortcutTasksField(FTask));
    SetHint(edTasks, tasks.size() >= 2 ? tasks.join(QStringLiteral("\n")) : QString());
    btAutoTask->setVisible(tasks.size() < 2 && m_autoList);
    cbParallel->setVisible(tasks.size() >= 2);
    const QRect b = btAutoTask->geometry();
    // The field ends 5 pixels before the button or, when that is hidden, takes over its space:
    // width 463 or 496 with the constructor's positions. isVisibleTo() is needed because the
    // dialog itself is not yet shown here, so isVisible() would be false.
    edTasks->setGeometry(edTasks->x(), edTasks->y(),
                         (btAutoTask->isVisibleTo(this) ? b.left() - 5 : b.right() + 1) - edTasks->x(), edTasks->height());
}

// Takes a row of m_autoItems. A negative number from AutoTaskNumber() returns to the plain task
// and restores the description given to Execute; otherwise the item's text replaces both task
// field and description, including anything typed there.
void TDesktopIconDialog::ChooseAutoTask(int index)
{
    const int n = AutoTaskNumber(m_autoItems, index);
    if (n < 0) {
        AutoTaskNr = -1;
        edTasks->setText(ShortcutTasksField(FTask));
        edDescription->setText(FDesc);
        cbAction->setVisible(!cbParallel->isChecked());
        return;
    }
    AutoTaskNr = n;
    edTasks->setText(AutoTaskFieldText(m_autoItems, index));
    edDescription->setText(edTasks->text());
    cbAction->hide();
}

// Keeps FAct, the translated name of the action, for the error action dialog and the hint. Index 0
// ("None") has nothing to disable on errors, so the button is off.
void TDesktopIconDialog::actionClicked(int index)
{
    bbErrorAction->setEnabled(index != 0 && bool(EditErrorActions));
    FAct = rbAction[index]->text();
    SetHint(bbErrorAction, index != 0 ? SafeFormat(gtx("Disable %s on errors"), FAct) : QString());
}

TDesktopIconOptions TDesktopIconDialog::options() const
{
    TDesktopIconOptions o;
    for (int i = 0; i < 5; ++i)
        if (rbStatus[i]->isChecked())
            o.Status = i;
    o.NoSplash = cbSplash->isChecked();
    // A hidden parallel box counts as not set. This runs after the dialog has closed, so
    // visibility is asked relative to the dialog.
    o.Parallel = cbParallel->isVisibleTo(this) && cbParallel->isChecked();
    o.ActionChangeable = cbAction->isChecked();
    for (int i = 0; i < 8; ++i)
        if (rbAction[i]->isChecked())
            o.Action = TIconAction(i);
    o.ActErr = ActErr;
    o.Opt = FOpt;
    return o;
}

void TDesktopIconDialog::setOptions(const TDesktopIconOptions &o)
{
    // An out-of-range status is clamped (7 becomes 4, -1 becomes 0). The action is used as an
    // index without a check and must lie in 0 to 7.
    rbStatus[qBound(0, o.Status, 4)]->setChecked(true);
    cbSplash->setChecked(o.NoSplash);
    rbAction[int(o.Action)]->setChecked(true);
    actionClicked(int(o.Action));
    // No control shows Opt; it is kept here so that options() can return it unchanged.
    FOpt = o.Opt;
}

// Returns true only when the user confirms; after a cancel the reference parameters are unchanged.
// A negative runAs hides the administrator box and stays as it is, any other value comes back as 0
// or 1. The shortcut name is trimmed and may be empty, which the callers must check.
bool TDesktopIconDialog::Execute(const QString &caption, const QString &tasks, int &autoTaskNr, int &runAs,
                                 QString &arguments, QString &description, QString &shortcutName,
                                 const QString &autoBackups)
{
    setWindowTitle(caption);
    edShortcut->setText(shortcutName);
    edDescription->setText(description);
    FTask = tasks;
    FDesc = description;
    m_autoList = !autoBackups.isEmpty();
    m_autoItems = AutoTaskItems(autoBackups);
    cbAutoTask->clear();
    cbAutoTask->addItems(m_autoItems);
    // Needs FTask and m_autoList, so both are set before.
    showTaskList();
    AutoTaskNr = -1;
    ActErr = 0;
    FAct.clear();
    cbAction->setChecked(true);
    // Shown explicitly because the toggled signal of cbParallel, which would also do it, is not
    // sent when the box was already unchecked.
    cbAction->show();
    cbParallel->setChecked(false);
    cbRunAs->setVisible(runAs >= 0);
    cbRunAs->setChecked(false);
    TDesktopIconOptions o;
    ParseShortcutArgs(arguments, o);
    setOptions(o);
    if (ShowModal() != mrOk)
        return false;
    arguments = ShortcutArgsText(options());
    shortcutName = edShortcut->text().trimmed();
    description = edDescription->text();
    autoTaskNr = AutoTaskNr;
    if (runAs >= 0)
        runAs = cbRunAs->isChecked() ? 1 : 0;
    return true;
}

// ---- writing the shortcuts ----------------------------------------------------------------------

namespace {

// Returns false when the folder cannot be prepared, the user declines to replace an existing link,
// or the link cannot be created. Only the two failures show an error message.
bool writeLink(const QString &name, const QString &arguments, const QString &description, bool runAs,
               const TShortcutTarget &target)
{
    const QString missing = PrepareShortcutFolder(target.DesktopFolder);
    if (!missing.isEmpty()) {
        ErrorDialog(gtx("Error creating desktop shortcut!") + CrLf + missing);
        return false;
    }
    const QString link = AddPathDelimiter(target.DesktopFolder) + name + QStringLiteral(".lnk");
    if (ToolShortcutExists(link) && !ConfirmDialog(SafeFormat(gtx("Replace existing desktop shortcut \"%s\"?"), name)))
        return false;
    const HRESULT hr = CreateShellLink(link, target.ProgramFile, arguments, target.TaskFolder, description,
                                       target.ProgramFile, 0, runAs);
    if (hr != 0) {
        // The low 16 bits of an HRESULT made from a Windows error hold the error code: 0x80070005
        // gives 5, access denied.
        ErrorDialog(gtx("Error creating desktop shortcut!") + CrLf + SystemErrorText(quint32(hr) & 0xFFFF));
        return false;
    }
    NotifyShellChanged();
    return true;
}

} // namespace

// The defaults come from the file name: a task file "Daily" with any extension proposes
// "Orv-Bu-Daily". The path goes to the dialog in quotes as a one-item task list, while the
// arguments are built from the bare path and the automatic task number, -1 when none was chosen.
bool CreateBackupShortcut(const QString &taskFile, const QString &autoBackups, const TShortcutTarget &target)
{
    const QString taskName = DelExt(ExtractFileName(taskFile));
    QString name = QStringLiteral("Orv-Bu-") + taskName;
    QString desc = gtx("Backup: ") + taskName;
    QString args;
    int autoNr = -1, runAs = 0;
    TDesktopIconDialog dlg;
    if (!dlg.Execute(gtx("Create Desktop shortcut to start backups"), QLatin1Char('"') + taskFile + QLatin1Char('"'),
                     autoNr, runAs, args, desc, name, autoBackups)
        || name.isEmpty())
        return false;
    return writeLink(name, BackupShortcutArgs(taskFile, autoNr, args), desc, runAs == 1, target);
}

// The empty automatic list keeps the button for automatic tasks hidden, so autoNr stays -1 and is
// not used.
bool CreateMultiShortcut(const QString &shortcutName, const QString &description, const QString &tasks,
                         const TShortcutTarget &target)
{
    QString name = shortcutName, desc = description, args;
    int autoNr = -1, runAs = 0;
    TDesktopIconDialog dlg;
    if (!dlg.Execute(gtx("Create Desktop shortcut to start backups"), tasks, autoNr, runAs, args, desc, name, QString())
        || name.isEmpty())
        return false;
    // The task list is put on the command line exactly as received, so the caller must already
    // have quoted items that need it.
    return writeLink(name, tasks + QStringLiteral(" /f ") + args, desc, runAs == 1, target);
}
