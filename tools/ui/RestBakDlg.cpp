/*
 * Edits the directory prefix, filename suffix and ignore/include choices of two sets of settings,
 * one for backup and one for synchronization. Execute loads both sets into the controls, runs the
 * dialog modally and writes them back only on OK. In between, the small buttons append
 * placeholders to a suffix, and the import button replaces the four texts with those of a backup
 * task. Program and the optional AskBackupTask have to be set before Execute, because the import
 * handler reads them when clicked.
 */
#include "tools/ui/RestBakDlg.h"

#include "tools/ui/ToolForm.h"
#include "tools/ui/ToolFormKit.h"

#include "foundation/ExtSysUtils.h"
#include "foundation/GetText.h"
#include "foundation/PathUtils.h"
#include "foundation/ProgramContext.h"
#include "tasks/ToolTasks.h"
#include "ui/WinUtils.h"

#include <QButtonGroup>

using namespace toolform;

namespace {

// One "Ignore"/"Include" pair in a frame of its own.
void IgnoreInclude(QWidget *parent, const char *name, const QString &caption, int y, QRadioButton *&ignore,
                   QRadioButton *&include, const char *ignoreName, const char *includeName)
{
    // The frame's name matters beyond the layout: Execute finds the four frames by name to hide
    // them, so a name changed at the call must change there too.
    QGroupBox *g = Group(parent, name, caption, 10, y, 268, 46);
    ignore = Radio(g, ignoreName, gtx("Ignore"), 10, 20, 120);
    include = Radio(g, includeName, gtx("Include"), 135, 20, 125);
    // The button group makes the two choices exclude each other and is owned by the frame, so it
    // goes when the frame does.
    auto *bg = new QButtonGroup(g);
    bg->addButton(ignore);
    bg->addButton(include);
}

// Adds at the end wherever the cursor was: "_old" becomes "_old%bdate%". The focus goes back from
// the clicked button to the field, so typing can continue behind the placeholder.
void appendTo(QLineEdit *e, const QString &text)
{
    e->setText(e->text() + text);
    e->setCursorPosition(int(e->text().size()));
    e->setFocus();
}

} // namespace

TRestBakDialog::TRestBakDialog(QWidget *parent) : TForm(parent)
{
    setObjectName(QStringLiteral("RestBakDialog"));
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetPosition(TPosition::poScreenCenter);
    SetClientSize(600, 330);

    QGroupBox *gBak = Group(this, "gbBackup", gtx("Security copies at backup"), 8, 8, 288, 250);
    IgnoreInclude(gBak, "gbBakDirs", gtx("Directories with matching prefix"), 20, rbBakDirsIgnore, rbBakDirsInclude,
                  "rbBakDirsIgnore", "rbBakDirsInclude");
    Label(gBak, "laBakPrefix", gtx("Directory prefix"), 10, 70, 268);
    edBakPrefix = Edit(gBak, "edBakPrefix", 10, 88, 268);
    IgnoreInclude(gBak, "gbBakFiles", gtx("Files with matching suffix"), 116, rbBakFilesIgnore, rbBakFilesInclude,
                  "rbBakFilesIgnore", "rbBakFilesInclude");
    Label(gBak, "laBakSuffix", gtx("Filename suffix"), 10, 166, 268);
    edBakSuffix = Edit(gBak, "edBakSuffix", 10, 184, 268);
    btnFileDate = Button(gBak, "btnFileDate", gtx("File date"), QString(), 10, 214, 76);
    btnBuDate = Button(gBak, "btnBuDate", gtx("Date"), QString(), 90, 214, 58);
    btnBuTime = Button(gBak, "btnBuTime", gtx("Time"), QString(), 152, 214, 58);
    btnBuHist = Button(gBak, "btnBuHist", gtx("Number"), QString(), 214, 214, 64);

    QGroupBox *gSync = Group(this, "gbSync", gtx("Security copies at synchronization"), 304, 8, 288, 250);
    // Mirrors the backup column with the same offsets inside its group; moving a control in one
    // column means moving its counterpart too.
    IgnoreInclude(gSync, "gbSyncDirs", gtx("Directories with matching prefix"), 20, rbSyncDirsIgnore,
                  rbSyncDirsInclude, "rbSyncDirsIgnore", "rbSyncDirsInclude");
    Label(gSync, "laSyncPrefix", gtx("Directory prefix"), 10, 70, 268);
    edSyncPrefix = Edit(gSync, "edSyncPrefix", 10, 88, 268);
    IgnoreInclude(gSync, "gbSyncFiles", gtx("Files with matching suffix"), 116, rbSyncFilesIgnore,
                  rbSyncFilesInclude, "rbSyncFilesIgnore", "rbSyncFilesInclude");
    Label(gSync, "laSyncSuffix", gtx("Filename suffix"), 10, 166, 268);
    edSyncSuffix = Edit(gSync, "edSyncSuffix", 10, 184, 268);
    btnSyncFileDate = Button(gSync, "btnSyncFileDate", gtx("File date"), QString(), 10, 214, 86);
    btnSyncBuDate = Button(gSync, "btnSyncBuDate", gtx("Date"), QString(), 102, 214, 84);
    btnSyncBuTime = Button(gSync, "btnSyncBuTime", gtx("Time"), QString(), 192, 214, 86);

    laHint = Label(this, "laHint", QString(), 8, 266, 584, 20);
    btnImport = Button(this, "btnImport", gtx("&Import..."), gtx("Import settings from backup task"), 8, 296, 110);
    btOk = Button(this, "btOk", gtx("OK"), QString(), 432, 296, 75);
    // The modal result is what ShowModal returns, and Execute compares it with mrOk before it
    // writes anything.
    btOk->SetModalResult(mrOk);
    btOk->SetDefault(true);
    btCancel = Button(this, "btCancel", gtx("Cancel"), QString(), 517, 296, 75);
    btCancel->SetModalResult(mrCancel);
    btCancel->SetCancel(true);

    // Handlers look up the edit field through this when clicked, not when connected. The text goes
    // in as a literal placeholder; nothing is replaced by a real date or time here.
    connect(btnFileDate, &QPushButton::clicked, this, [this] { appendTo(edBakSuffix, QStringLiteral("%fdate%")); });
    connect(btnBuDate, &QPushButton::clicked, this, [this] { appendTo(edBakSuffix, QStringLiteral("%bdate%")); });
    connect(btnBuTime, &QPushButton::clicked, this, [this] { appendTo(edBakSuffix, QStringLiteral("%btime%")); });
    connect(btnBuHist, &QPushButton::clicked, this, [this] { appendTo(edBakSuffix, QStringLiteral("-#")); });
    connect(btnSyncFileDate, &QPushButton::clicked, this,
            [this] { appendTo(edSyncSuffix, QStringLiteral("%fdate%")); });
    connect(btnSyncBuDate, &QPushButton::clicked, this, [this] { appendTo(edSyncSuffix, QStringLiteral("%bdate%")); });
    connect(btnSyncBuTime, &QPushButton::clicked, this, [this] { appendTo(edSyncSuffix, QStringLiteral("%btime%")); });
    connect(btnImport, &QPushButton::clicked, this, [this] {
        // Read at the click because Execute sets m_taskFile only after the constructor has
        // connected this handler.
        const QString start = m_taskFile;
        // AskBackupTask, when set, takes the place of the file dialog. Either way an empty name
        // means that nothing was chosen, and the fields stay as they are.
        const QString file = AskBackupTask
            ? AskBackupTask(start)
            : AskToolTaskFile(this, false, start, ProgramTaskFolder(Program), gtx("Import settings from backup task"),
                              SafeFormat(gtx("Backup tasks|*.%s"), QStringLiteral("buj")) + u'|' + gtx("all|*.*"),
                              QStringLiteral("buj"));
        if (!file.isEmpty())
            ImportFrom(file);
    });
}

// Fills a complete set of verify settings but takes only the two prefixes and two suffixes from
// it. The ignore/include choices stay as the user left them, and the caller's settings do not
// change before OK.
void TRestBakDialog::ImportFrom(const QString &BackupTaskFile)
{
    // the names as a new tool task takes them over from the backup task
    TVerifySettings v;
    // Has to come before the prefill, so that whatever the prefill does not set holds an initial
    // value.
    InitVerifySettings(v);
    // Program may be null; the prefill takes a reference, so an empty context stands in for it.
    PrefillVerifyFromBackupTask(Program ? *Program : NoProgramContext(), BackupTaskFile, v);
    edBakPrefix->setText(v.BakSec.DirPrefix);
    edBakSuffix->setText(v.BakSec.FileSuffix);
    edSyncPrefix->setText(v.SyncSec.DirPrefix);
    edSyncSuffix->setText(v.SyncSec.FileSuffix);
}

// Mode 0 is restore, 1 is verify and any other value is clean-up. Bak and Sync serve as input and
// output and stay untouched when the dialog is cancelled, even after an import.
bool TRestBakDialog::Execute(int Mode, const QString &Caption, TSecSettings &Bak, const QString &TaskFile,
                             TSecSettings &Sync)
{
    setWindowTitle(Caption);
    // Kept for the import button, which offers this file as its starting point.
    m_taskFile = TaskFile;
    laHint->setText(Mode == 0   ? gtx("Specify the same settings used for the backup to be restored.")
                    : Mode == 1 ? gtx("Specify the same settings used for the backup to be verified.")
                                : gtx("Specify the same settings used for the backup to be cleaned up."));
    // the verify tool always excludes both kinds: no choice to offer
    for (const char *name : {"gbBakDirs", "gbBakFiles", "gbSyncDirs", "gbSyncFiles"})
        if (QWidget *g = findChild<QWidget *>(QLatin1String(name)))
            g->setVisible(Mode != 1);
    (Bak.Selection.contains(TSecSelection::Dirs) ? rbBakDirsInclude : rbBakDirsIgnore)->setChecked(true);
    (Bak.Selection.contains(TSecSelection::Files) ? rbBakFilesInclude : rbBakFilesIgnore)->setChecked(true);
    (Sync.Selection.contains(TSecSelection::Dirs) ? rbSyncDirsInclude : rbSyncDirsIgnore)->setChecked(true);
    (Sync.Selection.contains(TSecSelection::Files) ? rbSyncFilesInclude : rbSyncFilesIgnore)->setChecked(true);
    // Overwrites all four fields, so an import can only take effect while the dialog is open.
    edBakPrefix->setText(Bak.DirPrefix);
    edBakSuffix->setText(Bak.FileSuffix);
    edSyncPrefix->setText(Sync.DirPrefix);
    edSyncSuffix->setText(Sync.FileSuffix);
    if (ShowModal() != mrOk)
        return false;
    // With verify the choices were hidden, so the caller's Selection values are kept instead of
    // being rebuilt from buttons the user could not see.
    if (Mode != 1) {
        // Starts from empty sets because the steps below only add. With directories on "Include"
        // and files on "Ignore", the result holds just Dirs, whatever was in it before.
        Bak.Selection = {};
        Sync.Selection = {};
        if (rbBakDirsInclude->isChecked())
            Bak.Selection |= TSecSelections(TSecSelection::Dirs);
        if (rbBakFilesInclude->isChecked())
            Bak.Selection |= TSecSelections(TSecSelection::Files);
        if (rbSyncDirsInclude->isChecked())
            Sync.Selection |= TSecSelections(TSecSelection::Dirs);
        if (rbSyncFilesInclude->isChecked())
            Sync.Selection |= TSecSelections(TSecSelection::Files);
    }
    // Taken exactly as typed, without trimming, so a leading or trailing blank becomes part of the
    // prefix or suffix.
    Bak.DirPrefix = edBakPrefix->text();
    Bak.FileSuffix = edBakSuffix->text();
    Sync.DirPrefix = edSyncPrefix->text();
    Sync.FileSuffix = edSyncSuffix->text();
    return true;
}

// Program is stored as a bare pointer and has to stay valid until the dialog closes. It may be
// null.
bool ShowRestBakDialog(int Mode, const QString &Caption, TSecSettings &Bak, const QString &TaskFile,
                       TSecSettings &Sync, const TProgramContext *Program)
{
    TRestBakDialog dlg;
    dlg.Program = Program;
    return dlg.Execute(Mode, Caption, Bak, TaskFile, Sync);
}
