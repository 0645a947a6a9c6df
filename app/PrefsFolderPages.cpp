// The preferences pages "Directories" and "Other": the program's folders (task, log, temporary and
// settings folder), the default task and the folder context menu; what they load and store.
#include "PrefsDialog.h"
#include "PrefsDialogParts.h"

#include "PrefsRules.h"
#include "foundation/FileUtils.h"
#include "foundation/GetText.h"
#include "foundation/InitProg.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "tasks/ui/OptionDlgKit.h"
#include "ui/Graphics.h"
#include "foundation/ProgramContext.h"

using namespace optdlg;
using namespace prefsdlg;

// The page of the program's folders (page 7).
void TPrefsDialog::createDirectoriesPage()
{
    // Each row is 88 high with a gap of 4, so they start at 0, 92, 184 and 276; the last ends at
    // 364, within the page height of 372.
    QWidget *p = newPage(Ord(TPrefsPage::Directories), gtx("Directories"), gtx("Directories"));
    createDirRow(p, 0, gtx("Task directory"), 0);
    createDirRow(p, 1, gtx("Directory for log files"), 92);
    createDirRow(p, 2, gtx("Temporary directory"), 184);
    createDirRow(p, 3, gtx("Ini directory"), 276);
}

// Builds one row and connects its controls. The handlers capture the row number and look up
// DirRows themselves. The tables of names and hints must keep the row order task, log, temporary,
// settings folder.
void TPrefsDialog::createDirRow(QWidget *page, int row, const QString &caption, int y)
{
    static const char *const names[4] = {"TaskDir", "LogDir", "TempDir", "IniDir"};
    static const char *const hints[4] = {"Select folder for backup tasks", "Select log directory",
                                         "Select folder for temporary files", "Select folder for ini and log files"};
    TDirRow &r = DirRows[row];
    const QByteArray n(names[row]);
    // Each row has a panel of its own because radio buttons with the same parent exclude each
    // other; on a common parent, a choice in one row would clear the choice in the others.
    r.Panel = new QWidget(page);
    r.Panel->setObjectName(QLatin1String("pa" + n));
    SetBounds(r.Panel, 0, y, PageW, 88);
    QLabel *l = Label(r.Panel, ("la" + n).constData(), caption, 0, 0, PageW);
    l->setFont(boldFont(l->font()));
    r.rbDef = Radio(r.Panel, ("rbDef" + n).constData(), gtx("Default"), 0, 22, 100);
    r.rbSel = Radio(r.Panel, ("rbSel" + n).constData(), gtx("Selected"), 0, 44, 100);
    // the edits begin right of the wider radio button
    const int x = qMax(r.rbDef->sizeHint().width(), r.rbSel->sizeHint().width()) + 5;
    // The width leaves 5 pixels before the browse button: with x = 85 and PageW = 486 the edit is
    // 360 wide and ends at 445, and the button starts at 450.
    r.ed = Edit(r.Panel, ("ed" + n).constData(), x, 32, PageW - x - 36 - 5);
    r.bb = Button(r.Panel, ("bb" + n).constData(), QStringLiteral("..."), gtx(hints[row]), PageW - 36, 31, 36, 25);
    r.Title = gtx(hints[row]);
    r.note = Label(r.Panel, ("laNote" + n).constData(), QString(), x, 58, PageW - x, 30);
    r.note->setWordWrap(true);
    r.note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // clicked() comes from the user's clicks and not from setChecked(), so loading a row doesn't
    // run these handlers or open a folder dialog.
    connect(r.rbDef, &QRadioButton::clicked, this, [this, row] { dirDefaultClicked(row); });
    connect(r.rbSel, &QRadioButton::clicked, this, [this, row] { dirSelectedClicked(row); });
    connect(r.bb, &QPushButton::clicked, this, [this, row] { dirBrowseClicked(row); });
}

// Fills the first three rows from the record and leaves the settings folder to loadIniDirRow(). An
// empty path in the record stands for the default: with an empty LogDir, Default is checked and
// the edit shows IniDir read-only, while "D:\Logs" checks Selected and can be edited.
void TPrefsDialog::loadDirectoriesPage(const TOrvSettings &s)
{
    const TOrvDirectories &d = s.Directories;
    const QString fields[3] = {d.TaskDir, d.LogDir, d.TempDir};
    const bool use[3] = {d.UseTaskDir, d.UseLogDir, d.UseTempDir};
    const QString defaults[3] = {m_context.DefTaskDir, m_program.IniDir, m_program.ProgTempDir};
    const QString starts[4] = {m_program.TaskFolder, m_program.IniDir, m_program.TaskFolder, m_program.UserDocsDir};
    const QString homes[4] = {m_program.UserDocsDir, m_program.IniDir, m_program.ProgTempDir, m_program.IniDir};
    const QString fixedNote = gtx("The path was specified in the command line and cannot be changed");
    // Covers all four rows, as loadIniDirRow() doesn't set the start and home folders. Clearing
    // Remembered drops what an earlier load or click left there.
    for (int i = 0; i < 4; ++i) {
        TDirRow &r = DirRows[i];
        r.StartFolder = starts[i];
        r.HomeFolder = homes[i];
        r.Remembered.clear();
    }
    for (int i = 0; i < 3; ++i) {
        TDirRow &r = DirRows[i];
        r.DefaultFolder = defaults[i];
        // A use flag that is off marks a folder given on the command line. Such a row shows its
        // path and the note without any choice, and storeDirectoriesPage() leaves its field alone.
        r.Fixed = !use[i];
        r.rbDef->setVisible(!r.Fixed);
        r.rbSel->setVisible(!r.Fixed);
        r.bb->setVisible(!r.Fixed);
        r.note->setVisible(r.Fixed);
        if (r.Fixed) {
            r.ed->setReadOnly(true);
            r.ed->setText(fields[i]);
            r.note->setText(fixedNote);
            continue;
        }
        // Kept so that a change to Default and back to Selected brings the folder back without
        // asking.
        r.Remembered = fields[i];
        (fields[i].isEmpty() ? r.rbDef : r.rbSel)->setChecked(true);
        r.ed->setReadOnly(fields[i].isEmpty());
        r.ed->setText(fields[i].isEmpty() ? r.DefaultFolder : fields[i]);
    }
    loadIniDirRow(d, fixedNote);
}

// The settings folder: fixed by the command line, the one named in the registry, or the default.
void TPrefsDialog::loadIniDirRow(const TOrvDirectories &d, const QString &fixedNote)
{
    TDirRow &ini = DirRows[3];
    ini.DefaultFolder = m_program.IniDir;
    ini.Fixed = d.IniLoc == TIniLoc::Command;
    ini.rbDef->setVisible(!ini.Fixed);
    ini.rbSel->setVisible(!ini.Fixed);
    ini.bb->setVisible(!ini.Fixed);
    // This row shows its note in both cases, with a different text; the other rows show theirs
    // only when fixed.
    ini.note->setVisible(true);
    m_oldIniDir.clear();
    if (ini.Fixed) {
        ini.ed->setReadOnly(true);
        ini.ed->setText(ExtractFilePath(m_program.IniName));
        ini.note->setText(fixedNote);
    } else {
        ini.Remembered = d.IniLoc == TIniLoc::Registry ? ReadIniPathSetting() : QString();
        // A registry folder that no longer exists counts as none, so the row falls back to
        // Default. m_oldIniDir is taken after this check, and storeDirectoriesPage() compares the
        // new choice with it.
        if (!ini.Remembered.isEmpty() && !DirectoryExists(ini.Remembered))
            ini.Remembered.clear();
        m_oldIniDir = ini.Remembered;
        (ini.Remembered.isEmpty() ? ini.rbDef : ini.rbSel)->setChecked(true);
        ini.ed->setReadOnly(ini.Remembered.isEmpty());
        ini.ed->setText(ini.Remembered.isEmpty() ? m_program.IniDir : ini.Remembered);
        ini.note->setText(gtx("Note: a user selected ini directory will be stored in the Windows registry"));
    }
}

// Writes the folders back, with an empty string for Default, which is what loadDirectoriesPage()
// expects. The path of the settings folder isn't put into the record: that holds only its kind in
// IniLoc, and the path itself goes to WriteIniPathSetting().
void TPrefsDialog::storeDirectoriesPage(TOrvSettings &s)
{
    TOrvDirectories &d = s.Directories;
    QString *fields[3] = {&d.TaskDir, &d.LogDir, &d.TempDir};
    for (int i = 0; i < 3; ++i) {
        const TDirRow &r = DirRows[i];
        if (!r.Fixed)
            *fields[i] = r.rbSel->isChecked() ? r.ed->text().trimmed() : QString();
    }
    if (d.IniLoc != TIniLoc::Command) {
        const TDirRow &r = DirRows[3];
        QString newDir;
        // Selected with a blank edit is treated like Default, so IniLoc never says Registry
        // without a path.
        if (r.rbSel->isChecked() && !r.ed->text().trimmed().isEmpty()) {
            d.IniLoc = TIniLoc::Registry;
            newDir = r.ed->text().trimmed();
        } else {
            d.IniLoc = TIniLoc::Normal;
        }
        // Windows paths ignore case, so "C:\Ini" and "c:\ini" are the same folder and cause no
        // write. A change from a selected folder to Default does differ and passes an empty path.
        if (newDir.compare(m_oldIniDir, Qt::CaseInsensitive) != 0)
            WriteIniPathSetting(m_program, newDir, m_context.UserDataDir, m_context.ProgramName);
    }
}

// The page of the remaining settings (page 8).
void TPrefsDialog::createOtherPage()
{
    const int W = PageW;
    QWidget *p = newPage(Ord(TPrefsPage::Other), gtx("Other"), gtx("Other settings"));
    Label(p, "laMinPwd", gtx("Mininum password length for encryption"), 0, 3, 330);
    reMinPwd = Range(p, "reMinPwd", 5, 64, 336, 0, 70);
    QGroupBox *g = Group(p, "gbUi", gtx("User interface"), 0, 30, W, 50);
    cbWizard = Check(g, "cbWizard", gtx("Use wizard for new tasks"), 10, 22, W - 20);
    g = Group(p, "gbOtherLogs", gtx("Other logs"), 0, 88, W, 50);
    cbSmtpLog = Check(g, "cbSmtpLog", gtx("Create SMTP log"), 10, 22, 220);
    cbVssLog = Check(g, "cbVssLog", gtx("Create VSS log"), 240, 22, W - 250);
    Label(p, "laDefaultTask", gtx("Default backup task"), 0, 148, W);
    edDefaultTask = Edit(p, "edDefaultTask", 0, 168, W - 36);
    edDefaultTask->setPlaceholderText(gtx("Not specified"));
    bbDefaultTask = Button(p, "bbDefaultTask", QStringLiteral("..."), gtx("Select default backup task"), W - 30, 167,
                           30, 25);
    connect(bbDefaultTask, &QPushButton::clicked, this, [this] {
        // The hook gets a copy of the text, and the edit is changed only after a pick.
        QString file = edDefaultTask->text();
        if (PrefsHooks().PickDefaultTask && PrefsHooks().PickDefaultTask(m_program.TaskFolder, file))
            edDefaultTask->setText(file);
    });
    cbContextMenu = Check(p, "cbContextMenu", gtx("Insert entry in folder context menu"), 0, 198, W);
    // As clicked() isn't sent by setChecked(), loadOtherPage() can set the box without opening the
    // file dialog.
    connect(cbContextMenu, &QCheckBox::clicked, this, [this] { contextMenuClicked(); });
    Label(p, "laMaxWait", gtx("Maximum retry time to repeat failed file operations"), 0, 226, 370, 34)->setWordWrap(true);
    reMaxWait = Range(p, "reMaxWait", 1, 60, 376, 228, 70);
    Label(p, "laMaxWaitUnit", gtx("s"), 452, 231, W - 452);
    Label(p, "laDriveId", gtx("Drive identifier"), 0, 273, 200);
    edDriveId = Edit(p, "edDriveId", 206, 270, 150);
    Label(p, "laDriveIdNote", gtx("Use ? as placeholder for drive letter"), 0, 300, W);
}

void TPrefsDialog::loadOtherPage(const TOrvSettings &s)
{
    const TOrvOtherSettings &os = s.OtherSettings;
    reMinPwd->SetValue(os.MinPwdLength);
    cbWizard->setChecked(os.UseWizard);
    cbSmtpLog->setChecked(os.SMTPLog);
    cbVssLog->setChecked(os.VssLog);
    edDefaultTask->setText(os.DefaultTask);
    reMaxWait->SetValue(os.MaxWaitTime);
    edDriveId->setText(os.DefDriveId);
    // The entry counts as present only if its default task also exists. storeOtherPage() compares
    // the box with this value to see whether the user changed anything.
    m_oldContextMenu = FolderVerbExists() && !os.DefaultTask.isEmpty() && FileExists(os.DefaultTask);
    // An entry registered for all users can't be changed here: the box is disabled and shown
    // unchecked, and storeOtherPage() then skips the registration.
    cbContextMenu->setEnabled(!FolderVerbExistsForAllUsers());
    cbContextMenu->setChecked(cbContextMenu->isEnabled() && m_oldContextMenu);
}

void TPrefsDialog::storeOtherPage(TOrvSettings &s)
{
    TOrvOtherSettings &os = s.OtherSettings;
    // rangeValue() takes the typed number and holds it within the bounds of the field, so a length
    // of 3 is stored as 5 and one of 100 as 64.
    os.MinPwdLength = rangeValue(reMinPwd);
    os.UseWizard = cbWizard->isChecked();
    os.SMTPLog = cbSmtpLog->isChecked();
    os.VssLog = cbVssLog->isChecked();
    os.DefaultTask = edDefaultTask->text();
    os.MaxWaitTime = rangeValue(reMaxWait);
    os.DefDriveId = StoredDriveId(edDriveId->text());
    // the folder entry first, then the settings folder
    if (cbContextMenu->isEnabled() && cbContextMenu->isChecked() != m_oldContextMenu)
        RegisterFolderVerb(m_oldContextMenu, m_program.Identity->Folder + m_program.Identity->Name);
    os.ContextMenu = cbContextMenu->isChecked();
}

// Shows the default folder but first saves the user's own one for dirSelectedClicked(). A
// read-only edit already shows the default, so a second click on Default must not save that text
// over the remembered folder.
void TPrefsDialog::dirDefaultClicked(int row)
{
    TDirRow &r = DirRows[row];
    if (!r.ed->isReadOnly())
        r.Remembered = r.ed->text();
    r.ed->setReadOnly(true);
    r.ed->setText(r.DefaultFolder);
}

// Brings back the remembered folder or, if there is none, asks for one. After "D:\Tasks" was saved
// by dirDefaultClicked(), a click on Selected restores it without a dialog.
void TPrefsDialog::dirSelectedClicked(int row)
{
    TDirRow &r = DirRows[row];
    if (r.Browsing)
        return;
    r.ed->setReadOnly(false);
    if (r.Remembered.isEmpty()) {
        QString folder;
        if (!PrefsHooks().SelectFolder || !PrefsHooks().SelectFolder(r.Title, r.StartFolder, r.HomeFolder, folder)) {
            // A cancelled dialog, or a missing hook, returns the row to Default. setChecked()
            // doesn't run dirDefaultClicked(), so the edit is reset here too.
            r.rbDef->setChecked(true);
            r.ed->setReadOnly(true);
            r.ed->setText(r.DefaultFolder);
            return;
        }
        r.Remembered = folder;
    }
    r.ed->setText(r.Remembered);
}

// Picks a folder in either state of the row. Under Default the search starts at the remembered
// folder or, without one, at StartFolder; under Selected it starts at the text in the edit. A
// cancel leaves the row as it was.
void TPrefsDialog::dirBrowseClicked(int row)
{
    TDirRow &r = DirRows[row];
    QString start;
    if (r.rbDef->isChecked())
        start = r.Remembered.isEmpty() ? r.StartFolder : r.Remembered;
    else
        start = r.ed->text();
    start = GetExistingDir(start, r.HomeFolder);
    QString folder;
    if (!PrefsHooks().SelectFolder || !PrefsHooks().SelectFolder(r.Title, start, r.HomeFolder, folder))
        return;
    if (r.rbSel->isChecked())
        r.Remembered = folder;
    r.Browsing = true;
    // A picked folder implies Selected, so the button is switched here and the edit opened for
    // typing.
    r.rbSel->setChecked(true);
    r.Browsing = false;
    r.ed->setReadOnly(false);
    r.ed->setText(folder);
}

// The folder entry needs an existing default task, so checking the box asks for one if the edit is
// empty or names a missing file. Nothing is asked while the dialog isn't visible.
void TPrefsDialog::contextMenuClicked()
{
    if (!cbContextMenu->isChecked() || !isVisible())
        return;
    const QString task = edDefaultTask->text();
    if (!task.isEmpty() && FileExists(task))
        return;
    // The picker gets the present text, which lets the default hook open in the folder of that
    // task.
    QString file = task;
    if (PrefsHooks().PickDefaultTask && PrefsHooks().PickDefaultTask(m_program.TaskFolder, file))
        edDefaultTask->setText(file);
}
