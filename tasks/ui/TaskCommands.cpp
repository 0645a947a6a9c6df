// The task window's commands for the open task: the Task Scheduler menu, the check of its last
// backup, the previews of the files it selects and the jumps to two pages of the option list.
// What needs the main window goes through MainWindowLinks(); the header's schedule and shortcut
// buttons are in tasks/ui/ScheduleButtons.h.
#include "foundation/ProgramContext.h"
#include "BackupForm.h"
#include "OptionPages.h"
#include "PreviewDlg.h"
#include "ScheduleButtons.h"
#include "SourceListTools.h"

#include "tasks/OptionDialogRules.h"
#include "tasks/SelectionPreview.h"
#include "tasks/VerifyTarget.h"

#include "foundation/ProgramSettings.h"
#include "foundation/DateTimeUtils.h"
#include "foundation/DriveUtils.h"
#include "foundation/GetText.h"
#include "foundation/PathUtils.h"
#include "ui/OrvFormUtils.h"

#include <QAction>

namespace {

QString Gs(const char *text) { return gtx(text); }

TButton *commandButton(QWidget *parent, const char *name, const QString &caption, const QString &hint, int x, int y,
                       int w, int h)
{
    auto *b = new TButton(parent, caption);
    b->setObjectName(QLatin1String(name));
    SetHint(b, hint);
    SetBounds(b, x, y, w, h);
    return b;
}

// Returns its argument, so an action can be named in the same expression that creates it.
QAction *named(QAction *a, const char *name)
{
    a->setObjectName(QLatin1String(name));
    return a;
}

} // namespace

// Creates the preview button and adds the task commands to the main menu and the source list's
// menu. Both menus, the help item and SourceTools must exist beforehand, as they are used here
// without a check.
void TBackupForm::buildTaskCommands()
{
    PreviewBtn = commandButton(this, "PreviewBtn", Gs("Preview"), Gs("Show selected files"), 519, 584, 120, 30);
    SetAnchors(PreviewBtn, TAnchors(TAnchorKind::akLeft) | TAnchorKind::akBottom);

    // main menu: before the help items
    QAction *before = nullptr;
    const QList<QAction *> items = pmMain->actions();
    const qsizetype help = items.indexOf(itmHelpOverview);
    // indexOf gives -1 when the help item is absent, and at 0 nothing precedes it. In both cases
    // before stays null and Qt appends the new entries at the end. With help at index 5, the
    // entries go in front of index 4.
    if (help > 0)
        before = items[help - 1]; // the separator above the help items
    // Each call inserts directly in front of the same action, so the menu shows the entries in the
    // order of the calls. before is captured by value and must be settled by this point.
    auto add = [this, before](const QString &text, auto slot, const char *name) {
        auto *a = new QAction(text, pmMain);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, slot);
        pmMain->insertAction(before, a);
        return a;
    };
    itmVerifyBackup = add(Gs("Verify backup ..."), &TBackupForm::itmVerifyBackupClick, "itmVerifyBackup");
    // pmMain is the parent and deletes the submenu with itself. The submenu appears in the main
    // menu only through insertMenu below, whose position places it after the verify command.
    pmScheduler = new QMenu(Gs("Task Scheduler"), pmMain);
    pmScheduler->setObjectName(QStringLiteral("pmScheduler"));
    itmAddSched = named(pmScheduler->addAction(Gs("Add current backup task"), this, [this] { TaskSchedulerClick(*this); }),
                        "itmAddSched");
    itmEditSched = named(pmScheduler->addAction(Gs("Edit scheduled task"), this, &TBackupForm::itmEditSchedClick),
                         "itmEditSched");
    pmMain->insertMenu(before, pmScheduler);
    pmMain->insertSeparator(before);
    itmPreview2 = add(Gs("Show all selected files ..."), &TBackupForm::PreviewBtnClick, "itmPreview2");
    itmExcludePreview2 = add(Gs("Show all excluded files ..."), &TBackupForm::pmiExludePreviewClick,
                             "itmExcludePreview2");
    pmiBackupInfo = add(Gs("Show all files to be backed up ..."), &TBackupForm::pmiBackupInfoClick, "pmiBackupInfo");
    pmMain->insertSeparator(before);
    pmiTaskDesc = add(Gs("Task description"), &TBackupForm::pmiTaskDescClick, "pmiTaskDesc");
    pmiLogfileItem = add(Gs("Log settings"), &TBackupForm::pmiLogfileItemClick, "pmiLogfileItem");

    // the source list's menu: the selected entry
    QMenu *src = SourceTools->pmSources;
    // These actions share their slots with main menu entries where the command is the same, so
    // both menus give the same preview for the selected source.
    src->addSeparator();
    pmiPreview = named(src->addAction(Gs("Show all selected files ..."), this, &TBackupForm::PreviewBtnClick),
                       "pmiPreview");
    pmiExludePreview = named(src->addAction(Gs("Show all excluded files ..."), this,
                                            &TBackupForm::pmiExludePreviewClick),
                             "pmiExludePreview");
    pmiBackupPreview = named(src->addAction(Gs("Show all files to be backed up ..."), this,
                                            &TBackupForm::pmiBackupPreviewClick),
                             "pmiBackupPreview");
    pmiNoBackupPreview = named(src->addAction(Gs("Show all files not to be backed up ..."), this,
                                              &TBackupForm::pmiNoBackupPreviewClick),
                               "pmiNoBackupPreview");
    connect(PreviewBtn, &QPushButton::clicked, this, &TBackupForm::PreviewBtnClick);
}

// ---- schedules ------------------------------------------------------------------

void TBackupForm::itmEditSchedClick()
{
    // Does nothing for a task without a name, or when the main window has not supplied the link.
    if (Editor.Task.ActTaskName.isEmpty() || !MainWindowLinks().EditScheduledTask)
        return;
    MainWindowLinks().EditScheduledTask(Editor.Task.ActTaskName);
}

// Opens the menu at the button's lower right corner, converted from widget to screen coordinates.
void TBackupForm::sbMenuClick() { pmMain->popup(sbMenu->mapToGlobal(QPoint(sbMenu->width(), sbMenu->height()))); }

// ---- verify ----------------------------------------------------------------------------------

void TBackupForm::itmVerifyBackupClick()
{
    const TTaskSettings &s = Editor.Settings();
    TVerifyTargetInput in;
    in.DestMode = s.DestMode;
    // An empty source list has no element 0, so FirstFolder then keeps its initial value.
    if (!Editor.Sources().IsEmpty())
        in.FirstFolder = Editor.Sources()[0].SPath;
    // Destination, zip name and, further down, the compression flag are read from the controls, so
    // the check follows what the window shows at the moment.
    in.Destination = DestCombo->currentText();
    in.ZipName = Pages->ZipNameEdit->text();
    in.FirstVolume = FirstSourceVolume(Editor.Sources());
    in.BackupCount = s.BackupCount;
    in.DriveId = s.DriveId;
    in.DocsDir = Program.UserDocsDir;
    const TVerifyTarget t = VerifyTargetOf(in);
    const TMainWindowLinks &links = MainWindowLinks();
    // The FTP check takes its destination from FtpPar and uses only the source root of the
    // computed target. If the link for the chosen branch is not set, the command has no effect.
    if (s.BuFtp()) {
        if (links.VerifyForFtp)
            links.VerifyForFtp(s.FtpPar, Editor.Task.ActTaskName, t.SourceRoot, s.DriveId);
    } else if (links.VerifyForDir)
        links.VerifyForDir(Editor.Task.ActTaskName, t.BackupPath, t.DestFolder, t.SourceRoot, s.DriveId, s.DestMode,
                           Pages->cbCompress->isChecked());
}

// ---- option pages ----------------------------------------------------------------------------

void TBackupForm::showOptionRow(int Row)
{
    pcMain->setCurrentWidget(tsOptions);
    Pages->ShowOptionsPage(Row);
}

// This number and the 0 below are positions in the option list, so reordering its pages means
// adjusting them.
void TBackupForm::pmiLogfileItemClick() { showOptionRow(3); }

void TBackupForm::pmiTaskDescClick() { showOptionRow(0); }

// ---- previews --------------------------------------------------------------------------------

TPreviewContext TBackupForm::previewContext() const
{
    const TTaskSettings &s = Editor.Task.Settings;
    TPreviewContext ctx;
    ctx.Times = Editor.Scanner.Times;
    // The scanner's copy of the day's start may date from an earlier day if the window has stayed
    // open, so it is replaced before each preview.
    ctx.Times.TodayStart = Today();
    ctx.UseJunctions = s.UseJunctions;
    ctx.UseArchive = s.UseArchive;
    ctx.ArchiveOnly = s.ArchiveOnly;
    ctx.ClearDest = s.ClearDest;
    ctx.DestMode = s.DestMode;
    return ctx;
}

// False in one case only: a zip destination with the archive box unticked. A destination that is
// not a zip gives true whatever the box says.
bool TBackupForm::previewArchiveMode() const
{
    // the zip methods go by the archive bit only when it is to be used
    return !(Editor.Task.Settings.DestMode.IsZip() && !Pages->UseArchiveCB->isChecked());
}

// Common path of the four previews for the selected source. Inverse lists the files the selection
// leaves out, and ArchiveMode brings the archive bit into the decision.
void TBackupForm::previewSelected(const QString &Title, bool Inverse, bool ArchiveMode, bool NotEmpty)
{
    const int sel = Editor.Selected;
    // Selected can be negative when nothing is chosen, or lie past the end of a shortened list.
    // With 3 sources, only 0 to 2 pass.
    if (sel < 0 || sel >= Editor.Sources().Count())
        return;
    PreviewSelection(Program.IniName, Title, Editor.Sources()[sel], previewContext(), Inverse, ArchiveMode, NotEmpty);
}

// Shows the plain selection, without the archive bit, whereas the backup previews below take it
// into account.
void TBackupForm::PreviewBtnClick() { previewSelected(Gs("Preview of backup selection"), false, false, false); }

void TBackupForm::pmiExludePreviewClick() { previewSelected(Gs("Preview of excluded files"), true, false, false); }

void TBackupForm::pmiBackupPreviewClick()
{
    previewSelected(Gs("Preview of files to be backed up"), false, previewArchiveMode(), true);
}

// The complement of pmiBackupPreviewClick: the same archive mode, with Inverse set.
void TBackupForm::pmiNoBackupPreviewClick()
{
    previewSelected(Gs("Preview of files not to be backed up"), true, previewArchiveMode(), true);
}

// Previews all ticked sources together, unlike the commands above, which look at the selected one.
void TBackupForm::pmiBackupInfoClick()
{
    const TSourceList &list = Editor.Sources();
    if (list.IsEmpty())
        return;
    // Holds pointers into the task's own list, not copies, so that list must not change until the
    // scan has finished.
    QList<const TExtensionList *> entries;
    for (int i = 0; i < list.Count(); ++i)
        if (list[i].Selected)
            entries << &list[i];
    TPreviewList files;
    int count = 0;
    qint64 bytes = 0;
    // The scan fills files, count and bytes. If it returns false, no preview is opened and the
    // partial results are dropped.
    if (!ScanSelections(entries, previewContext(), false, true, previewArchiveMode(), files, count, bytes))
        return;
    ShowFilePreview(Program.IniName, Gs("Preview of files to be backed up"), Gs("All selected directories"),
                    PreviewSummaryText(count, bytes), TPreviewOptions{TPreviewOption::NotEmpty, TPreviewOption::NoDirChoice}, files);
}
