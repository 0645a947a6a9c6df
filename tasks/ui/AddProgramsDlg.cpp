/*
 * Runs a modal dialog for two external programs, one started before and one after a backup, and
 * changes the caller's records only when it is confirmed. Both groups of controls are built by the
 * same function and filled and read back by a common pair of methods. Init has to come before
 * Execute: it loads the recently used command lines from the settings file and remembers the
 * file's name. The destructor writes these lists back, so changes to them are kept even when the
 * dialog is cancelled.
 */
#include "AddProgramsDlg.h"

#include "OptionDlgKit.h"

#include "tasks/OptionDialogRules.h"

#include "foundation/ProgramSettings.h"
#include "foundation/GetText.h"
#include "foundation/MemIniFile.h"
#include "foundation/PathUtils.h"
#include "foundation/WinShell.h"
#include "platform/WinPath.h"
#include "ui/EditHistListDlg.h"
#include "ui/HistoryList.h"
#include "ui/PlaceholderDlg.h"
#include "ui/WinUtils.h"

#include <QAction>
#include <QFileDialog>

using namespace optdlg;

namespace {

const QString kPreSection = QStringLiteral("PreCommands");
const QString kPostSection = QStringLiteral("PostCommands");

// Quote coding of the histories: a quotation mark is stored as "#".
QStringList loadCommands(const TMemIniFile &ini, const QString &section)
{
    QStringList out;
    for (QString s : LoadHistoryEntries(ini, section, 15))
        out << s.replace(u'#', u'"');
    return out;
}

// The reverse of loadCommands: "C:\My Tools\a.exe" /x is stored as #C:\My Tools\a.exe# /x. The
// loop variable is a copy because replace changes the string in place.
QStringList storedCommands(const QStringList &list)
{
    QStringList out;
    for (QString s : list)
        out << s.replace(u'"', u'#');
    return out;
}

QString programFilter()
{
    return gtx("Programs") + QStringLiteral(" (*.exe);;") + gtx("Batch files") + QStringLiteral(" (*.bat *.cmd);;") +
           gtx("VB scripts") + QStringLiteral(" (*.vbs);;") + gtx("PowerShell scripts") + QStringLiteral(" (*.ps1);;") +
           gtx("Shortcuts") + QStringLiteral(" (*.lnk);;") + gtx("all") + QStringLiteral(" (*)");
}

} // namespace

TAddProgramsDialog::TAddProgramsDialog(QWidget *parent) : TForm(parent)
{
    setObjectName(QStringLiteral("AddProgramsDialog"));
    setWindowTitle(gtx("External programs"));
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetClientSize(560, 508);

    build(Pre, true, 6);
    build(Post, false, 202);
    cbEncrypt = Check(this, "cbEncrypt", gtx("E&ncrypt command lines in saved task"), 12, 440, 400);
    OkCancel(this, OKBtn, CancelBtn, 560, 474);

    // Kept as a function object, so the way a file is picked can be exchanged without changing
    // ProgramBtnClick. It takes and returns program paths, with the conversion to and from host
    // paths done inside; an empty result means that nothing was chosen.
    PickProgram = [this](const QString &title, const QString &folder, const QString &name) {
        const QString start = folder.isEmpty() ? QString() : win::toHostPath(AddPath(folder, name));
        // DontResolveSymlinks makes the dialog return a chosen shortcut itself; without it the
        // result would be the file the shortcut points to.
        const QString f = QFileDialog::getOpenFileName(this, title, start, programFilter(), nullptr,
                                                       QFileDialog::DontResolveSymlinks);
        return f.isEmpty() ? QString() : win::fromHostPath(f);
    };
}

TAddProgramsDialog::~TAddProgramsDialog()
{
    // Without a successful Init there is no file to write to.
    if (m_iniName.isEmpty())
        return;
    // Opened afresh rather than kept since Init, so the new histories are put into the file as it
    // is now, not as it was when the dialog opened.
    TMemIniFile ini(m_iniName);
    SaveHistoryEntries(ini, kPreSection, storedCommands(Pre.edCmdList->HistoryList()->Strings()), true);
    SaveHistoryEntries(ini, kPostSection, storedCommands(Post.edCmdList->HistoryList()->Strings()), true);
    // An exception that left the destructor would end the program, so everything UpdateFile throws
    // stops here.
    try {
        ini.UpdateFile();
    } catch (...) {
        // a settings file that cannot be written loses the new history entries only
    }
}

// Creates the controls of one group in c and connects them. The flag picks object names, captions,
// accelerators and the lower part of the group, which differs between the two.
void TAddProgramsDialog::build(TProgControls &c, bool before, int y)
{
    c.gb = new TCheckGroupBox(this);
    c.gb->setObjectName(before ? QStringLiteral("gbPre") : QStringLiteral("gbPost"));
    c.gb->SetCaption(before ? gtx("Execute &before backup:") : gtx("Execute &after backup:"));
    // The second group is 40 higher for its two rows of conditions. The first reaches from 6 to
    // 196, the second from 202 to 432, just above the encryption box at 440.
    SetBounds(c.gb, 8, y, 544, before ? 190 : 230);
    QWidget *g = c.gb;
    c.edCommand = Edit(g, before ? "edPreCommand" : "edPostCommand", 10, 24, 460);
    SetHint(c.edCommand, gtx("Command line"));
    c.CommandBtn = Button(g, before ? "PreCommandBtn" : "PostCommandBtn", QStringLiteral("..."),
                          before ? gtx("Select program to be executed before backup")
                                 : gtx("Select program to be executed after backup"),
                          474, 23, 28);
    c.PhBtn = Button(g, before ? "PhPreBtn" : "PhPostBtn", QStringLiteral("%"), gtx("Insert placeholder"), 506, 23, 28);
    c.edCmdList = new THistoryCombo(g);
    c.edCmdList->setObjectName(before ? QStringLiteral("edPreCmdList") : QStringLiteral("edPostCmdList"));
    c.edCmdList->SetMaxItems(15);
    c.edCmdList->setMaxVisibleItems(15);
    c.edCmdList->SetAutoUpdate(false);
    c.edCmdList->setPlaceholderText(gtx("Recently used command lines"));
    SetHint(c.edCmdList, gtx("Recently used command lines"));
    SetBounds(c.edCmdList, 10, 52, 524, 23);
    // the two groups carry the same captions with accelerators of their own
    c.rbWp = Radio(g, before ? "rbPreWp" : "rbPostWp",
                   before ? gtx("&Wait until program terminates") : gtx("Wait until program term&inates"), 10, 84, 260);
    c.rbWt = Radio(g, before ? "rbPreWt" : "rbPostWt", before ? gtx("&Do not wait more than") : gtx("Do not wait more t&han"),
                   10, 110, 170);
    // The range starts at 1 because 0 seconds has a meaning of its own: wait until the program
    // ends.
    c.reTm = Range(g, before ? "rePreTm" : "rePostTm", 1, MaxExternalProgWait, 184, 108, 70, &c.udTm);
    Label(g, before ? "laPreS" : "laPostS", QStringLiteral("s"), 258, 111, 20);
    c.cbIgnore = Check(g, before ? "cbPreIgnore" : "cbPostIgnore", before ? gtx("Ignore &timeout") : gtx("Ignore time&out"),
                       290, 84, 244);
    c.cbAdmin = Check(g, before ? "cbPreAdmin" : "cbPostAdmin",
                      before ? gtx("Prompt to run as ad&ministrator") : gtx("Prompt to run as administrato&r"), 290, 110, 244);
    c.cbConsole = Check(g, before ? "cbPreConsole" : "cbPostConsole",
                        before ? gtx("Show &console output if available") : gtx("Show console output if a&vailable"), 290,
                        136, 244);

    // The ErrorLevel of the two records is used differently: before the backup it is a limit for
    // the returned code, after it a set of condition bits. Hence one number field here and four
    // check boxes there.
    if (before) {
        auto *l = Label(g, "laErrorLevel", gtx("Cancel backup if returned &errorcode is equal to or greater than"), 10,
                        163, 440);
        reErrorLevel = Range(g, "reErrorLevel", 1, 255, 454, 160, 70);
        // With the buddy set, the accelerator in the label moves the focus to the number field.
        l->setBuddy(reErrorLevel);
    } else {
        Label(g, "laConditions", gtx("Do not run this program if "), 10, 162, 400);
        cbCancel = Check(g, "cbCancel", gtx("backup was canceled b&y user"), 20, 182, 250);
        cbError = Check(g, "cbError", gtx("backup had error&s"), 290, 182, 244);
        cbIdle = Check(g, "cbIdle", gtx("no files had to be backed u&p"), 20, 204, 250);
        cbPostErrorLevel = Check(g, "cbPostErrorLevel", gtx("I&gnore returned errorcode"), 290, 204, 244);
    }
    c.reTm->SetValue(5);

    // The handlers keep this pointer after build has returned, so c has to live as long as the
    // dialog, as the members Pre and Post do.
    TProgControls *pc = &c;
    c.gb->SetOnCheckClick([this, pc](TCheckGroupBox *) {
        updateWait(*pc);
        // Switching the group on presets the console box from the command line; switching it off
        // leaves the box as it is.
        if (pc->gb->Checked())
            updateConsole(*pc);
    });
    // textEdited is not sent for setText, so show can fill the field without disturbing the stored
    // console flag. Methods that set a new command with setText call updateConsole themselves.
    connect(c.edCommand, &QLineEdit::textEdited, this, [this, pc] { updateConsole(*pc); });
    connect(c.rbWp, &QRadioButton::toggled, this, [this, pc] { updateWait(*pc); });
    connect(c.rbWt, &QRadioButton::toggled, this, [this, pc] { updateWait(*pc); });
    connect(c.CommandBtn, &QPushButton::clicked, this, [this, before] { ProgramBtnClick(before); });
    connect(c.PhBtn, &QPushButton::clicked, this, [this, pc, before] {
        const QString ph = ShowPlaceholderDialog(pc->PhBtn->mapToGlobal(pc->PhBtn->rect().bottomRight()),
                                                 before ? TPhType::PreEx : TPhType::PostEx);
        if (ph.isEmpty())
            return;
        // Goes in at the cursor and replaces selected text; the rest of the command line stays.
        pc->edCommand->insert(ph);
        pc->edCommand->setFocus();
    });
    // "Edit list ..." on the history: remove, change and reorder its entries
    auto *editList = new QAction(gtx("Edit list ..."), c.edCmdList);
    editList->setObjectName(before ? QStringLiteral("actEditPreList") : QStringLiteral("actEditPostList"));
    c.edCmdList->setContextMenuPolicy(Qt::ActionsContextMenu);
    c.edCmdList->addAction(editList);
    connect(editList, &QAction::triggered, this, [this, pc] {
        // The editor works on a copy, which goes back into the history only when EditHistoryList
        // returns true.
        QStringList list = pc->edCmdList->HistoryList()->Strings();
        if (EditHistoryList(pc->edCmdList->mapToGlobal(QPoint(0, pc->edCmdList->height())), windowTitle(),
                            pc->gb->Caption().remove(u'&'), list)) {
            pc->edCmdList->AssignList(list);
            pc->edCmdList->setCurrentIndex(-1);
        }
    });
    // activated is sent for a choice by the user only, so setting the index to -1 in code does not
    // lead back into HistoryPicked.
    connect(c.edCmdList, &QComboBox::activated, this,
            [this, pc, before](int index) { HistoryPicked(before, pc->edCmdList->itemText(index)); });
}

void TAddProgramsDialog::Init(const QString &IniFile)
{
    // Only the first call with a file name has an effect; a later one would replace lists that may
    // have been changed since.
    if (IniFile.isEmpty() || !m_iniName.isEmpty())
        return;
    m_iniName = IniFile;
    TMemIniFile ini(m_iniName);
    Pre.edCmdList->AssignList(loadCommands(ini, kPreSection));
    Post.edCmdList->AssignList(loadCommands(ini, kPostSection));
    // No entry is current at the start, so the combo boxes show their placeholder text.
    Pre.edCmdList->setCurrentIndex(-1);
    Post.edCmdList->setCurrentIndex(-1);
}

// Called from the group's check mark, both radio buttons and show, so the time field follows
// whichever of them changes.
void TAddProgramsDialog::updateWait(TProgControls &c)
{
    const bool on = c.gb->Checked() && c.rbWt->isChecked();
    c.reTm->setEnabled(on);
    c.udTm->setEnabled(on);
}

// Sets the box from the program named in the command line, which also overrides a tick set by
// hand. When no program can be taken from the line, the box is cleared.
void TAddProgramsDialog::updateConsole(TProgControls &c)
{
    const QString prog = CommandProgram(c.edCommand->text());
    c.cbConsole->setChecked(!prog.isEmpty() && IsConsoleProgram(prog));
}

void TAddProgramsDialog::show(TProgControls &c, const TExternalProg &p)
{
    c.edCommand->setText(p.Command);
    c.gb->SetChecked(p.Enabled());
    c.cbIgnore->setChecked(p.Wait & epIgnoreTimeout);
    c.cbAdmin->setChecked(p.Wait & epRunAsAdmin);
    // Placed after SetChecked, so the stored flag wins even if the group's handler has just
    // recomputed the box.
    c.cbConsole->setChecked(p.Wait & epShowConsole);
    const int secs = p.WaitSeconds();
    c.rbWp->setChecked(secs == 0);
    c.rbWt->setChecked(secs != 0);
    // A stored 0 selects the first option and leaves 5 as a proposal in the disabled field; a
    // stored 30 selects the limit and shows 30.
    c.reTm->SetValue(secs == 0 ? 5 : secs);
    updateWait(c);
}

void TAddProgramsDialog::take(TProgControls &c, TExternalProg &p)
{
    p.Command = c.edCommand->text();
    // A blank command line takes the check mark off the group before PackExternalWait reads it, so
    // the program comes back switched off. Other command lines are added to the history first.
    if (!p.Command.trimmed().isEmpty())
        c.edCmdList->HistoryList()->AddString(CommandHistoryEntry(p.Command));
    else
        c.gb->SetChecked(false);
    // The time counts only when the limit is selected; otherwise 0 is packed, which show turns
    // back into the first option.
    p.Wait = PackExternalWait(c.gb->Checked(), c.rbWt->isChecked() ? int(c.reTm->Value()) : 0,
                              c.cbIgnore->isChecked(), c.cbAdmin->isChecked(), c.cbConsole->isChecked());
}

// Cancelling gets through even with a wrong number in a field. OK closes the dialog only when
// CheckRanges accepts the three number fields.
bool TAddProgramsDialog::CloseQuery()
{
    if (ModalResult() != mrOk)
        return true;
    return CheckRanges({Pre.reTm, Post.reTm, reErrorLevel});
}

// Fills the controls, runs the form and reads them back. When the result is false, Before, After
// and EncSwitch are unchanged.
bool TAddProgramsDialog::Execute(const QString &StartFolder, TExternalProg &Before, TExternalProg &After,
                                 int &EncSwitch)
{
    PlaceForm(this, CenterScreenPos);
    m_path = StartFolder;
    show(Pre, Before);
    show(Post, After);
    reErrorLevel->SetValue(Before.ErrorLevel);
    cbCancel->setChecked(After.ErrorLevel & epcCanceled);
    cbError->setChecked(After.ErrorLevel & epcErrors);
    cbIdle->setChecked(After.ErrorLevel & epcIdle);
    cbPostErrorLevel->setChecked(After.ErrorLevel & epcIgnoreExitCode);
    // EncSwitch has three states: 1 ticks the box, 0 leaves it empty, and a negative value hides
    // it and is handed back as it came.
    cbEncrypt->setChecked(EncSwitch == 1);
    cbEncrypt->setVisible(EncSwitch >= 0);
    if (ShowModal() != mrOk)
        return false;

    // Working on copies keeps the fields that have no control here.
    TExternalProg before = Before, after = After;
    take(Pre, before);
    take(Post, after);
    before.ErrorLevel = int(reErrorLevel->Value());
    after.ErrorLevel = (cbCancel->isChecked() ? epcCanceled : 0) | (cbError->isChecked() ? epcErrors : 0) |
                       (cbIdle->isChecked() ? epcIdle : 0) | (cbPostErrorLevel->isChecked() ? epcIgnoreExitCode : 0);
    Before = before;
    After = after;
    if (EncSwitch >= 0)
        EncSwitch = cbEncrypt->isChecked() ? 1 : 0;
    return true;
}

void TAddProgramsDialog::ProgramBtnClick(bool Before)
{
    TProgControls &c = Before ? Pre : Post;
    const QString prog = CommandProgram(c.edCommand->text());
    QString folder, name;
    if (!prog.isEmpty()) {
        folder = ExtractFilePath(prog);
        name = ExtractFileName(prog);
    } else {
        folder = m_path;
        const QString preProg = CommandProgram(Pre.edCommand->text());
        // If the second group has no program yet, the folder of the first group's program is
        // proposed, and the start folder only when that is missing too.
        if (!Before && !preProg.isEmpty())
            folder = ExtractFilePath(preProg);
    }
    // The button's hint names the group's purpose and serves as the title of the file dialog.
    const QString chosen = PickProgram(Hint(c.CommandBtn), folder, name);
    if (chosen.isEmpty())
        return;
    // The whole line is replaced, including arguments typed after the previous program.
    c.edCommand->setText(QuotedProgramPath(chosen));
    updateConsole(c);
}

void TAddProgramsDialog::HistoryPicked(bool Before, const QString &Entry)
{
    TProgControls &c = Before ? Pre : Post;
    c.edCommand->setText(PickedHistoryCommand(Entry, Before));
    updateConsole(c);
    // The list serves for picking only, so its choice is cleared once the command has been taken
    // over.
    c.edCmdList->setCurrentIndex(-1);
}

// The dialog lives only for this call; its destructor writes the histories on return, whatever the
// result.
bool ShowAddProgramsDialog(const QString &IniName, const QString &StartFolder, TExternalProg &Before, TExternalProg &After, int &EncSwitch)
{
    TAddProgramsDialog dlg;
    dlg.Init(IniName);
    return dlg.Execute(StartFolder, Before, After, EncSwitch);
}
