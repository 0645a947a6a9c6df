/*
 * Provides what the tool windows have in common: building rows and groups of controls, loading and
 * saving task files, tracking unsaved changes and starting the engine. A derived form creates its
 * controls, calls finishControls at the end of its constructor and supplies the virtual methods
 * that move settings to and from the form. Settings reach the form through ShowSettings, whose
 * filling flag keeps the change handlers silent, and return through formToSettings before each
 * save or start. EditStatus ties this together: it enables the Save button and decides whether
 * QuerySaveTask asks before a task is closed or replaced.
 */
#include "tools/ui/ToolForm.h"

#include "tools/ui/ToolFormKit.h"
#include "tools/ui/ToolWindows.h"
#include "ui/FileDialogs.h"

#include "foundation/ProgramSettings.h"
#include "foundation/DateTimeUtils.h"
#include "foundation/Destinations.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/GetText.h"
#include "foundation/LogNames.h"
#include "foundation/MemIniFile.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/TextFilter.h"
#include "platform/WinPath.h"
#include "tasks/FtpSettings.h"
#include "ui/AccountDlg.h"
#include "ui/ShellDirDlg.h"
#include "ui/ShowMessageDlg.h"
#include "ui/WinUtils.h"
#include "tasks/ui/FilterDlg.h"
#include "tasks/ui/LogDlg.h"
#include "foundation/ProgramContext.h"

#include <QDateEdit>
#include <QFileDialog>
#include <QStyle>

using namespace toolform;

// Engine may be a member of the derived form and not yet constructed, so it is just stored.
// Nothing virtual is called here either, since the overrides are not available yet.
TToolForm::TToolForm(TToolEngine &Engine, const QString &Title, const QString &Ext, QWidget *parent)
    : TForm(parent), m_engine(Engine), m_title(Title), m_ext(Ext)
{
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetKeyPreview(true);
    SetPosition(TPosition::poScreenCenter);
    setWindowTitle(Title);
}

TToolForm::~TToolForm() = default;

// The right-hand buttons are placed from ClientWidth, so the form needs its final size before this
// call. With a width of 700, Close starts at 612 and the info button at 572.
void TToolForm::createCommandButtons(int y)
{
    LoadBtn = Button(this, "LoadBtn", gtx("&Load"), QString(), 8, y, 90);
    SaveBtn = Button(this, "SaveBtn", gtx("&Save"), QString(), 104, y, 90);
    SaveAsBtn = Button(this, "SaveAsBtn", gtx("Save &as"), QString(), 200, y, 110);
    btnSchedTask = Button(this, "btnSchedTask", gtx("Sc&heduled tasks"), QString(), 316, y, 150);
    bbtBack = Button(this, "bbtBack", gtx("&Close"), QString(), ClientWidth() - 88, y, 80);
    bbtInfo = Button(this, "bbtInfo", QString(), gtx("Version info"), ClientWidth() - 128, y, 34);
    bbtInfo->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
    connect(bbtInfo, &QPushButton::clicked, this, [this] {
        if (ShowVersionInfo)
            ShowVersionInfo();
    });
    // Close ends the modal loop of ShowNewTask and ShowTaskFile through its modal result.
    bbtBack->SetModalResult(mrOk);
    bbtBack->SetCancel(true);
    connect(LoadBtn, &QPushButton::clicked, this, [this] { LoadTaskDialog(); });
    connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveClick(); });
    connect(SaveAsBtn, &QPushButton::clicked, this, [this] { SaveTaskAsDialog(); });
    connect(btnSchedTask, &QPushButton::clicked, this, [this] {
        if (!ScheduleTask)
            return;
        // the current settings go to a task file first, or a task file is chosen
        const bool saved = ConfirmDialog(gtx("Use current settings?"))
            ? (EditStatus != TEditStatus::Changed && !TaskFile.isEmpty()) || (TaskFile.isEmpty() ? SaveTaskAsDialog() : SaveTaskFile(TaskFile))
            : LoadTaskDialog();
        if (saved && !TaskFile.isEmpty())
            ScheduleTask(TaskFile);
    });
}

// The positions count back from the group's width. For w = 276 the label is 80 wide, Settings
// spans 94 to 186 and Show spans 190 to 266.
QGroupBox *TToolForm::createLogGroup(int x, int y, int w)
{
    QGroupBox *g = Group(this, "gbLog", gtx("Log"), x, y, w, 52);
    lbLog = Label(g, "lbLog", QString(), 10, 22, w - 196);
    btnLog = Button(g, "btnLog", gtx("Settings"), gtx("Settings for log"), w - 182, 18, 92);
    bbtShowLog = Button(g, "bbtShowLog", gtx("Sho&w"), gtx("Show log file"), w - 86, 18, 76);
    connect(btnLog, &QPushButton::clicked, this, [this] { logSettingsClick(); });
    // The log name is worked out at the click, so it follows the task file and log settings of
    // that moment.
    connect(bbtShowLog, &QPushButton::clicked, this, [this] {
        if (ShowLog)
            ShowLog(LogFileNameOfTask(program(), taskLogName(), TaskFile));
    });
    return g;
}

QGroupBox *TToolForm::createFilterGroup(const char *Name, int y, int w)
{
    QGroupBox *g = Group(this, Name, gtx("File filter"), 8, y, w, 50);
    FilterText = Label(g, "FilterText", QString(), 10, 22, w - 110);
    SetHint(FilterText, gtx("Filename and extension filter"));
    FilterBtn = Button(g, "FilterBtn", gtx("Filter..."), gtx("Filter for filenames"), w - 96, 18, 86);
    connect(FilterBtn, &QPushButton::clicked, this, [this] { filterClick(); });
    return g;
}

// Must be the last step of a derived constructor: it needs bbtStart, the log group and the command
// buttons, and it calls the virtual settingsToForm. Filling comes before watchChanges, and the
// status is set last, so the window opens as unchanged.
void TToolForm::finishControls()
{
    connect(bbtStart, &QPushButton::clicked, this, [this] { StartClick(); });
    ShowSettings();
    watchChanges();
    SetEditStatus(TEditStatus::Saved);
}

// Puts two alternatives on the same spot: the folder box with its buttons, and the FTP address
// with its button. showLocationRow shows one of them. Params and Account are kept by reference in
// the handlers and must live as long as the form.
void TToolForm::createLocationRow(QGroupBox *Group, QComboBox *&Box, const char *BoxName, TButton *&Select,
                                  const char *SelectName, const QString &SelectHint, const QString &FtpHint, int y,
                                  int w, TFtpParams &Params, TToolAccount &Account, const QString &AccountTitle)
{
    // the volume name and account buttons share the box's width
    Box = HistoryBox(Group, BoxName, gtx("Directories"), 10, y, w - 112);
    btnVolume = Button(Group, "btnVolume", gtx("Label"), gtx("Replace drive letter by volume name"), w - 96, y - 1, 54);
    btnAccount = Button(Group, "btnAccount", gtx("User"), gtx("Connect to network resource using different credentials"),
                        w - 38, y - 1, 50);
    // Box is a reference parameter, but capturing it by value copies the pointer, so the handler
    // stays valid after this method returns. It has to be created before this line for that.
    connect(btnVolume, &QPushButton::clicked, this, [this, Box] {
        // a drive without a readable volume name reports itself and leaves the text alone
        QString label;
        if (MakeLabelPath(Box->currentText(), label) && !label.isEmpty())
            Box->setEditText(label);
        SetEditStatus(TEditStatus::Changed);
    });
    // The dialog edits copies, so a cancelled dialog leaves the account as it was.
    connect(btnAccount, &QPushButton::clicked, this, [this, Box, &Account, AccountTitle] {
        QString user = Account.UserName, pwd = Account.Password;
        if (!ShowAccountDialog(AccountTitle, gtx("User account for connection to") + QStringLiteral("\r\n") + Box->currentText(),
                               user, pwd, false, false, 0))
            return;
        Account.UserName = user;
        Account.Password = pwd;
        SetEditStatus(TEditStatus::Changed);
    });
    Select = Button(Group, SelectName, gtx("Select..."), SelectHint, 16 + w, y - 1, 76);
    // Covers the same width as the box and its two small buttons. For w = 300 both alternatives
    // begin at 10 and the select buttons at 316.
    edtFtp = Edit(Group, "edtFtp", 10, y, w, true);
    btFtp = Button(Group, "btFtp", gtx("FTP..."), FtpHint, 16 + w, y - 1, 76);
    connect(btFtp, &QPushButton::clicked, this, [this, &Params] {
        if (EditFtpSettings && EditFtpSettings(Params)) {
            edtFtp->setText(GetFtpUrl(Params));
            SetEditStatus(TEditStatus::Changed);
        }
    });
}

// The handler keeps DriveId by reference, so it must belong to settings that live as long as the
// form.
void TToolForm::createDriveIdRow(QGroupBox *Group, const QString &Hint, int y, int NoteW, QString &DriveId)
{
    bbtDriveId = Button(Group, "bbtDriveId", gtx("Settings"), Hint, 10, y + 3, 90);
    laOrigin = Label(Group, "laOrigin", gtx("Only available if the backup destination was separated by drives"), 108,
                     y, NoteW, 32);
    laOrigin->setWordWrap(true);
    connect(bbtDriveId, &QPushButton::clicked, this, [this, &DriveId] {
        // the identifier keeps a "?" for the drive letter
        QString id = DriveId;
        if (ShowDriveIdDialog(id)) {
            DriveId = id;
            showDriveId(id);
            SetEditStatus(TEditStatus::Changed);
        }
    });
}

// Creates the two name labels empty; the derived form fills them, since the wording depends on the
// tool. They are two lines high, one for directories and one for files.
void TToolForm::createSecCopyRows(QGroupBox *Group, int LabelW, int NamesW, int ButtonX, const QString &ButtonHint)
{
    Label(Group, "laFromBak", gtx("from backup:"), 10, 22, LabelW);
    laBakSec = Label(Group, "laBakSec", QString(), LabelW + 12, 22, NamesW, 34);
    Label(Group, "laFromSync", gtx("from synchronization:"), 10, 58, LabelW);
    lasyncSec = Label(Group, "lasyncSec", QString(), LabelW + 12, 58, NamesW, 34);
    for (QLabel *l : {laBakSec, lasyncSec}) {
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        l->setWordWrap(true);
    }
    // ButtonX < 0: the button goes below the two captions, and the names take the group's width
    // right of them (each kind of security copy keeps to one line there).
    if (ButtonX >= 0)
        btnBakCopies = Button(Group, "btnBakCopies", gtx("Settings"), ButtonHint, ButtonX, 20, 94);
    else
        btnBakCopies = Button(Group, "btnBakCopies", gtx("Settings"), ButtonHint, 10, 84, LabelW);
}

void TToolForm::createMailGroup(int x, int y, int w, const QString &EditHint)
{
    QGroupBox *gbMail = Group(this, "gbMail", gtx("Mail settings"), x, y, w, 78);
    cbMail = Check(gbMail, "cbMail", gtx("Send mail"), 10, 22, w - 16);
    MailBtn = Button(gbMail, "MailBtn", gtx("Edit"), EditHint, 10, 44, w - 20);
    // Uses clicked, not toggled, so setting the box from code does not open the mail settings.
    connect(cbMail, &QCheckBox::clicked, this, [this] { mailCheckClick(); });
    connect(MailBtn, &QPushButton::clicked, this, [this] {
        if (editMail()) {
            // The box is synchronised with the mode chosen in the dialog. The status is set
            // explicitly because the blocked signal no longer reaches watchChanges.
            const QSignalBlocker b(cbMail);
            cbMail->setChecked(taskParts().MailMode != TMailMode::Off);
            SetEditStatus(TEditStatus::Changed);
        }
    });
}

// Edits the filter in a temporary TTextFilter and copies regular flag, mode and text back on OK. A
// cancelled dialog leaves the task's filter untouched.
void TToolForm::filterClick()
{
    QString title, desc;
    filterDialogTexts(title, desc);
    // The members of TTaskParts are references into the task's settings, so this one stays valid
    // after the temporary is gone, and writing to it changes the task.
    TToolFilter &t = taskParts().Filter;
    TTextFilter f(true, true);
    t.ApplyTo(f);
    if (!ShowFilterDialog(title, desc, true, true, f))
        return;
    t.Regular = f.Regular();
    t.Mode = f.Mode();
    t.Text = f.Filter();
    showFilter(t);
    SetEditStatus(TEditStatus::Changed);
}

// Mode and name are edited as copies and written back together on OK. For a task without a file,
// the mode dialog never gets the name, so the old name is written back unchanged.
void TToolForm::logSettingsClick()
{
    // a task from a file may name its own log file; a new one sets the log mode only
    const TLogKind kind = m_ext == QLatin1String("vfj") ? TLogKind::Verify : m_ext == QLatin1String("cuj") ? TLogKind::Cleanup : TLogKind::Restore;
    const TProgramContext &program = this->program();
    const QPoint at = LoadBtn->mapToGlobal(QPoint(0, 0));
    const TTaskParts task = taskParts();
    int mode = task.LogMode;
    QString name = task.LogName;
    if (!(TaskFile.isEmpty() ? ShowLogModeDialog(program, at, kind, mode) : ShowLogDialog(program, at, kind, mode, name)))
        return;
    task.LogMode = mode;
    task.LogName = name;
    updateLogLabel();
    SetEditStatus(TEditStatus::Changed);
}

// Returns true when the settings were confirmed and stored. With no handler set, or after a
// cancel, it returns false and the task keeps its mail data and mode.
bool TToolForm::editMail()
{
    if (!EditMailSettings)
        return false;
    const TTaskParts task = taskParts();
    TMailData data = task.MailData;
    TMailMode mode = task.MailMode;
    const QString caption = m_engine.Texts().TaskTitle + QStringLiteral(": ") + ExtractFileName(TaskFile);
    if (!EditMailSettings(data, mode, caption))
        return false;
    task.MailData = data;
    task.MailMode = mode;
    return true;
}

void TToolForm::mailCheckClick()
{
    // Checking the box asks for the mail settings: it stays checked only when they are
    // confirmed with a mail mode. Unchecking sends no mail.
    TMailMode &mode = taskParts().MailMode;
    if (cbMail->isChecked()) {
        // The dialog should open with sending switched on. If it is cancelled, the mode runs from
        // Off to EveryRun and back to Off, and the box is unchecked again.
        if (mode == TMailMode::Off)
            mode = TMailMode::EveryRun;
        const bool ok = editMail();
        const QSignalBlocker b(cbMail);
        // mode refers to the same setting editMail writes to, so this test sees the mode chosen in
        // the dialog. Confirming with Off counts as unchecking.
        if (!ok || mode == TMailMode::Off) {
            mode = TMailMode::Off;
            cbMail->setChecked(false);
        }
    } else
        mode = TMailMode::Off;
    SetEditStatus(TEditStatus::Changed);
}

// Switches between the two alternatives createLocationRow stacked on each other; showing both
// would make them overlap.
void TToolForm::showLocationRow(QWidget *Box, QWidget *Select, bool Ftp)
{
    Box->setVisible(!Ftp);
    Select->setVisible(!Ftp);
    btnVolume->setVisible(!Ftp);
    btnAccount->setVisible(!Ftp);
    edtFtp->setVisible(Ftp);
    btFtp->setVisible(Ftp);
    btFtp->setEnabled(bool(EditFtpSettings));
}

// The box and its history change only when a folder was chosen.
void TToolForm::pickFolder(QComboBox *Box, const QString &Title)
{
    QString dir = Box->currentText();
    if (SelectDirectory(Title, false, false, QString(), dir)) {
        Box->setEditText(dir);
        AddTextToHistory(Box);
    }
}

// The identifier has no field of its own; the hint of the settings button is where the user can
// read it.
void TToolForm::showDriveId(const QString &DriveId)
{
    SetHint(bbtDriveId, SafeFormat(gtx("Drive identifier = %s"), DriveId));
}

// Converts the stored filter to a TTextFilter built with the same arguments as in filterClick, so
// the description matches what the dialog edits.
void TToolForm::showFilter(const TToolFilter &Filter)
{
    TTextFilter f(true, true);
    Filter.ApplyTo(f);
    FilterText->setText(FilterDescription(f));
}

void TToolForm::showSecCopyNames(const TSecSettings &BakSec, const TSecSettings &SyncSec)
{
    laBakSec->setText(SecCopyInfoText(BakSec));
    lasyncSec->setText(SecCopyInfoText(SyncSec));
}

// Without an edit handler nobody can be asked, so stored parameters are accepted if they at least
// name a host.
bool TToolForm::takeFtpSettings(TFtpParams &Params)
{
    return EditFtpSettings ? EditFtpSettings(Params) : !Params.Host.isEmpty();
}

// Marks the task as changed on any input. It connects the controls that exist now, including
// hidden ones; a control created later has to call SetEditStatus itself. The flag is tested when a
// signal arrives, so one connection serves both loading and editing.
void TToolForm::watchChanges()
{
    auto changed = [this] {
        if (!m_filling)
            SetEditStatus(TEditStatus::Changed);
    };
    for (QCheckBox *c : findChildren<QCheckBox *>())
        connect(c, &QCheckBox::toggled, this, changed);
    for (QRadioButton *r : findChildren<QRadioButton *>())
        connect(r, &QRadioButton::toggled, this, changed);
    for (QComboBox *c : findChildren<QComboBox *>()) {
        connect(c, &QComboBox::currentIndexChanged, this, changed);
        // An editable box also reports text set by code, so a folder picked in a dialog counts as
        // a change.
        if (c->isEditable())
            connect(c, &QComboBox::editTextChanged, this, changed);
    }
    for (QSpinBox *s : findChildren<QSpinBox *>())
        connect(s, &QSpinBox::valueChanged, this, changed);
    for (QDateEdit *d : findChildren<QDateEdit *>())
        connect(d, &QDateEdit::dateChanged, this, changed);
    // Edits inside combo and spin boxes are covered by the connections above. For the others
    // textEdited reports typing but not setText, so showing an FTP address does not mark the task.
    for (QLineEdit *e : findChildren<QLineEdit *>())
        if (!qobject_cast<QComboBox *>(e->parentWidget()) && !qobject_cast<QAbstractSpinBox *>(e->parentWidget()))
            connect(e, &QLineEdit::textEdited, this, changed);
}

// Save is enabled for Changed alone: a new task that nobody touched, like a saved one, has nothing
// to save. SaveBtn must exist, so createCommandButtons comes before the first call.
void TToolForm::SetEditStatus(TEditStatus Status)
{
    EditStatus = Status;
    SaveBtn->setEnabled(Status == TEditStatus::Changed);
}

// The flag covers settingsToForm and every signal it causes. It is simply cleared at the end, so
// calls must not be nested, or the outer one would finish unprotected.
void TToolForm::ShowSettings()
{
    m_filling = true;
    settingsToForm();
    updateLogLabel();
    m_filling = false;
}

// The first call with a name wins; later ones return at once, as does an empty name. SaveToIni
// clears the name, after which the form can be initialised again.
void TToolForm::Init(const QString &IniName)
{
    if (!m_iniName.isEmpty() || IniName.isEmpty())
        return;
    m_iniName = IniName;
    TMemIniFile ini(IniName);
    readConfig(ini);
    // Reading the configuration changes controls and may have marked the form; stored values are
    // not unsaved work.
    SetEditStatus(TEditStatus::Saved);
}

// Writes once per Init, because the name is cleared at the end. It calls virtual methods, so a
// derived destructor has to call it while its own members still exist.
void TToolForm::SaveToIni()
{
    if (m_iniName.isEmpty())
        return;
    formToSettings();
    TMemIniFile ini(m_iniName);
    writeConfig(ini);
    ini.UpdateFile();
    m_iniName.clear();
}

// The caller has prepared the settings before this. Name comes back empty when the task was not
// saved, otherwise it holds the file it was saved to or loaded from last.
void TToolForm::ShowNewTask(QString &Name, const QString &FromBackupTask)
{
    TaskFile.clear();
    BackupTaskFile = FromBackupTask;
    ShowSettings();
    updateCaption();
    // New must follow ShowSettings and differs from Changed: closing an untouched new task asks
    // nothing, while the first edit or a start turns it into Changed.
    SetEditStatus(TEditStatus::New);
    ShowModal();
    Name = TaskFile;
}

// Name can differ from File afterwards, as the user may load another task or save under a new name
// while the window is open.
void TToolForm::ShowTaskFile(const QString &File, QString &Name)
{
    LoadTaskFile(File);
    ShowModal();
    Name = TaskFile;
}

// Works on a copy so that RunOptions keeps its empty Ui. A user interface set from outside, for
// instance by a test, takes precedence over the window's own.
TToolRunOptions TToolForm::WindowRunOptions()
{
    TToolRunOptions o = RunOptions;
    if (!o.Ui)
        o.Ui = &Ui;
    return o;
}

// Runs a task file without touching the controls, TaskFile or the edit status.
TBuResult TToolForm::RunTaskFile(const QString &File, int WaitTime, int Action, TInteraction Interaction,
                                 const TToolRunOptions &Options)
{
    TRunRequest r;
    r.TaskFile = File;
    r.WaitTime = WaitTime;
    r.PendingAction = Action;
    r.Interaction = Interaction;
    // The run loads the task file into the engine's settings, which are the window's: the
    // window keeps its own (what it shows is what it saves and starts).
    const std::function<void()> restore = keepSettings();
    const TBuResult result = m_engine.RunTaskFile(r, Options).Result;
    restore();
    return result;
}

void TToolForm::updateCaption()
{
    setWindowTitle(FormCaption(m_title, TaskFile));
}

// Uses lbLog and bbtShowLog, so createLogGroup must have run before ShowSettings is first called.
void TToolForm::updateLogLabel()
{
    lbLog->setText(LogModeText(taskLogMode()));
    bbtShowLog->setEnabled(bool(ShowLog));
}

// The handlers may be assigned after construction, so which buttons can work is decided when the
// window is shown.
void TToolForm::FormShow()
{
    FitControlToWorkArea(this);
    btnSchedTask->setEnabled(bool(ScheduleTask));
    bbtInfo->setEnabled(bool(ShowVersionInfo));
    btFtp->setEnabled(bool(EditFtpSettings));
    MailBtn->setEnabled(bool(EditMailSettings));
    updateLogLabel();
    SaveBtn->setEnabled(EditStatus == TEditStatus::Changed);
}

// On success the form shows the file's settings and the status is Saved. On failure the file name,
// the caption and the status remain those of the previous task.
bool TToolForm::LoadTaskFile(const QString &File)
{
    if (!readTask(File)) {
        ErrorDialog(SafeFormat(gtx("File\r\n\"%s\"\r\nnot found!"), File));
        return false;
    }
    TaskFile = File;
    // A task read from a file no longer counts as made from a backup task.
    BackupTaskFile.clear();
    ShowSettings();
    updateCaption();
    SetEditStatus(TEditStatus::Saved);
    return true;
}

// The controls are read first, so the file gets what the window shows. If writing fails, the
// status is left alone, which keeps Save available and lets QuerySaveTask hold the window open.
bool TToolForm::SaveTaskFile(const QString &File)
{
    formToSettings();
    QString error;
    if (!writeTask(File, error)) {
        ErrorDialog(error.isEmpty() ? SafeFormat(gtx("Could not save file: \"%s\""), File) : error);
        return false;
    }
    TaskFile = File;
    updateCaption();
    SetEditStatus(TEditStatus::Saved);
    return true;
}

// One line for each selected kind: two lines if both directories and files are selected, "none" if
// neither is.
QString SecCopyInfoText(const TSecSettings &S)
{
    QStringList lines;
    if (S.Selection.contains(TSecSelection::Dirs))
        lines << SafeFormat(gtx("Directories with prefix \"%s\""), S.DirPrefix);
    if (S.Selection.contains(TSecSelection::Files))
        lines << SafeFormat(gtx("Files with suffix \"%s\""), S.FileSuffix);
    return lines.isEmpty() ? gtx("none") : lines.join(u'\n');
}

// Lets callers use the result without a null test: a form with no program gets the context of
// NoProgramContext.
const TProgramContext &TToolForm::program() const { return Program ? *Program : NoProgramContext(); }

// The form, its user interface and its run options each hold the pointer. Setting them together
// keeps a run from working for another program than the window.
void TToolForm::SetProgram(const TProgramContext *NewProgram)
{
    Program = NewProgram;
    Ui.Program = NewProgram;
    RunOptions.Program = NewProgram;
}

QString ProgramTaskFolder(const TProgramContext *Program)
{
    return Program ? Program->TaskFolder : QString();
}

QString AskToolTaskFile(QWidget *Parent, bool Save, const QString &Current, const QString &TaskFolder,
                        const QString &Title, const QString &Filter, const QString &Ext)
{
    // the filter of the task files: "Restore tasks|*.rsj|all|*.*"
    return AskFileName(Parent, Save, Title, Current.isEmpty() ? TaskFolder : Current, Filter, Ext);
}

// Unsaved work is dealt with first; a result of 2 or more means the user cancelled or the save
// failed, and the current task stays. AskTaskFile, when set, replaces the file dialog.
bool TToolForm::LoadTaskDialog()
{
    if (QuerySaveTask() >= 2)
        return false;
    const QString file = AskTaskFile ? AskTaskFile(false, TaskFile)
                                     : AskToolTaskFile(this, false, TaskFile, ProgramTaskFolder(Program), loadTitle(),
                                                       filterText(), m_ext);
    if (file.isEmpty())
        return false;
    return LoadTaskFile(file);
}

bool TToolForm::SaveTaskAsDialog()
{
    const QString file = AskTaskFile ? AskTaskFile(true, TaskFile)
                                     : AskToolTaskFile(this, true, TaskFile, ProgramTaskFolder(Program), saveTitle(),
                                                       filterText(), m_ext);
    if (file.isEmpty())
        return false;
    // A name typed without an extension gets the tool's own, so "weekly" becomes "weekly.rsj" in
    // the restore window. A name that has one is kept as typed.
    return SaveTaskFile(GetExt(file).isEmpty() ? file + u'.' + m_ext : file);
}

void TToolForm::SaveClick()
{
    if (TaskFile.isEmpty())
        SaveTaskAsDialog();
    else
        SaveTaskFile(TaskFile);
}

// Returns 0 when the caller may go on with nothing left to save, 1 when a task without a file was
// deliberately dropped, and 2 when the caller must stop, because of a cancel or a failed save.
// Callers treat values below 2 as permission.
int TToolForm::QuerySaveTask()
{
    if (EditStatus != TEditStatus::Changed)
        return 0;
    const QString text = TaskFile.isEmpty()
        ? saveQuestion() + u'?'
        : SafeFormat(gtx("Save changed task to \"%s\"?"), ExtractFileName(TaskFile));
    const TModalResult r = YesNoCancelDialogAt(CenterScreenPos, text);
    if (r == mrYes) {
        if (TaskFile.isEmpty())
            return SaveTaskAsDialog() ? 0 : 2;
        return SaveTaskFile(TaskFile) ? 0 : 2;
    }
    if (r == mrNo) {
        if (TaskFile.isEmpty())
            return 1;
        // The changes were declined, so the status is reset and a following query does not ask
        // again. A dropped task without a file keeps its status and reports 1 instead.
        SetEditStatus(TEditStatus::Saved);
        return 0;
    }
    return 2;
}

bool TToolForm::CloseQuery()
{
    return QuerySaveTask() < 2;
}

// Runs the task as shown, saved or not. RunTookPlace is reset first, so after a failed check it
// tells that LastRun does not belong to this click.
void TToolForm::StartClick()
{
    RunTookPlace = false;
    // A new task that was started is worth keeping, so from here on closing the window offers to
    // save it.
    if (EditStatus == TEditStatus::New)
        SetEditStatus(TEditStatus::Changed);
    formToSettings();
    if (!checkStart())
        return;
    // The form is disabled during the run, so neither settings nor a second start can interfere.
    // It is enabled again before it is activated.
    setEnabled(false);
    LastRun = m_engine.RunInteractive(TaskFile, 0, WindowRunOptions());
    setEnabled(true);
    RunTookPlace = true;
    activateWindow();
}

// ---- age controls ---------------------------------------------------------------------------

void TToolForm::createAgeGroup(TAgeControls &A, int x, int y, int w, bool Cleanup)
{
    // Remembered because the conversion between age modes and buttons differs for clean-up;
    // setAgeMode and ageMode pass it on.
    m_cleanupAges = Cleanup;
    A.Group = Group(this, "gbTimeSlot", gtx("Age of files"), x, y, w, Cleanup ? 124 : 148);
    // Two equal columns: for w = 276 half is 128, so the second column starts at 138.
    const int half = (w - 20) / 2;
    A.All = Radio(A.Group, "rbAll", gtx("All"), 10, 20, half);
    A.Older = Radio(A.Group, "rbOlder", gtx("All older than"), 10, 42, half);
    // Clean-up has no "newer" and no "only this date" button. Their pointers stay as they were and
    // must be null, because the code below tests them to see whether the buttons exist.
    if (!Cleanup)
        A.Newer = Radio(A.Group, "rbNewer", gtx("All newer than"), 10, 64, half);
    A.Before = Radio(A.Group, "rbBefore", gtx("All before"), 10 + half, 20, half);
    A.Since = Radio(A.Group, "rbSince", gtx("All since"), 10 + half, 42, half);
    if (!Cleanup)
        A.OnDate = Radio(A.Group, "rbDate", gtx("Only this date"), 10 + half, 64, half);
    const int y2 = Cleanup ? 70 : 92;
    A.Count = Count(A.Group, "reCount", 10, y2, 70, 1, 999);
    A.Units = new QComboBox(A.Group);
    A.Units->setObjectName(QStringLiteral("cbTimeUnits"));
    A.Units->addItems({gtx("days"), gtx("weeks"), gtx("months"), gtx("years")});
    SetBounds(A.Units, 86, y2, 110, 23);
    A.Date = new QDateEdit(A.Group);
    A.Date->setObjectName(QStringLiteral("dpDate"));
    A.Date->setCalendarPopup(true);
    A.Date->setMaximumDate(QDate::currentDate().addDays(365));
    A.Date->setDate(QDate::currentDate());
    SetHint(A.Date, gtx("Select date"));
    SetBounds(A.Date, 10 + half, y2, 130, 23);
    // The handlers keep A by reference, so the structure has to live as long as the form. Reacting
    // to the button going on updates the fields once per switch.
    for (QRadioButton *r : {A.All, A.Older, A.Newer, A.Before, A.Since, A.OnDate})
        if (r)
            connect(r, &QRadioButton::toggled, this, [this, &A](bool on) {
                if (on)
                    updateAgePages(A);
            });
    connect(A.Units, &QComboBox::currentIndexChanged, this, [&A] {
        A.Count->setToolTip(gtx("Enter number of ") + A.Units->currentText());
    });
}

// Shows the fields the chosen rule needs: number and unit for a period, the calendar for a date,
// neither for "All". The two groups share one row and are never visible together.
void TToolForm::updateAgePages(const TAgeControls &A)
{
    const bool period = A.Older->isChecked() || (A.Newer && A.Newer->isChecked());
    const bool date = A.Before->isChecked() || A.Since->isChecked() || (A.OnDate && A.OnDate->isChecked());
    A.Count->setVisible(period);
    A.Units->setVisible(period);
    A.Date->setVisible(date);
    A.Count->setToolTip(gtx("Enter number of ") + A.Units->currentText());
}

// Turns a stored mode into button and unit. A negative unit means the mode has none, so the box
// keeps its current one. A choice without a button in this window falls back to "All".
void TToolForm::setAgeMode(const TAgeControls &A, int Mode, int Count, TDateTime Date)
{
    const TAgeShown shown = AgeShownOf(m_cleanupAges, Mode);
    QRadioButton *r = ageButton(A, shown.Choice);
    const int unit = shown.Unit >= 0 ? shown.Unit : A.Units->currentIndex();
    (r ? r : A.All)->setChecked(true);
    A.Units->setCurrentIndex(std::clamp(unit, 0, 3));
    // Keeps to the range of the field: a stored 0 becomes 1 and 1500 becomes 999.
    A.Count->setValue(std::clamp(Count, 1, 999));
    // A date of zero or less, or one that cannot be decoded, leaves the calendar as it is.
    if (Date > 0) {
        int y = 0, m = 0, d = 0, h = 0, mi = 0, se = 0, ms = 0;
        if (DecodeDateTime(Date, y, m, d, h, mi, se, ms))
            A.Date->setDate(QDate(y, m, d));
    }
    // Called directly because no toggled signal comes when the right button was already checked.
    updateAgePages(A);
}

// May return null for Newer and OnDate, which a clean-up window lacks, so callers have to test the
// result.
QRadioButton *TToolForm::ageButton(const TAgeControls &A, TAgeChoice Choice)
{
    switch (Choice) {
    case TAgeChoice::Older: return A.Older;
    case TAgeChoice::Newer: return A.Newer;
    case TAgeChoice::Before: return A.Before;
    case TAgeChoice::Since: return A.Since;
    case TAgeChoice::OnDate: return A.OnDate;
    default: return A.All;
    }
}

// The counterpart of setAgeMode: combines the checked button with the unit into one number. "All"
// is not searched for but is the 0 left over when no other button is checked. A unit box without a
// selection has index -1 and counts as the first unit.
int TToolForm::ageMode(const TAgeControls &A) const
{
    for (const TAgeChoice c : {TAgeChoice::Older, TAgeChoice::Newer, TAgeChoice::Before, TAgeChoice::Since,
                               TAgeChoice::OnDate})
        if (QRadioButton *r = ageButton(A, c); r && r->isChecked())
            return AgeModeOf(m_cleanupAges, c, std::max(0, A.Units->currentIndex()));
    return 0;
}
