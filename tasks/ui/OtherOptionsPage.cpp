// The groups of the page "Other options" (synchronisation, security copies, mail, external
// programs; the option list of "Miscellaneous" is in OptionRowPages.cpp) and their handlers.
#include "OptionPages.h"
#include "OptionPagesParts.h"

#include "BackupForm.h"

#include "ui/OrvFormUtils.h"
#include "ui/ShowMessageDlg.h"
#include "ui/WinUtils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QListWidget>
#include <QRadioButton>
#include <QStackedWidget>

using namespace optionpages;

namespace {

// The text quotes the captions of KeepSyncCB and cbSyncRecycle, so a change to either caption has
// to be made here as well.
QString rsSyncWarning()
{
    return gtx("Enabling synchronization will delete files at your backup directory.\r\nTo retain a copy of these "
               "files you can check either the option\r\n\"Security backup on synchronization\" to rename these "
               "files\r\nto \"<name>.sync.<ext>\" instead of deleting them or,\r\nif the destination is on a local "
               "drive, the option \"Use Recycle Bin\".\r\n=> Enable synchronization?");
}
QString rsDeleteOff() { return gtx("Deleting of files at source will be disabled by the program - continue?"); }

} // namespace

// ---- Other options --------------------------------------------------------------------------

void TOptionPages::buildOptionsPage()
{
    TBackupForm *f = m_form;
    QWidget *page = f->tsOptions;
    QGroupBox *g = f->gbSync;
    g->setTitle(Gs("Synchronize backup directory"));
    SetBounds(g, 8, 8, 380, 106);
    cbSync = withName(new QComboBox(g), "cbSync");
    // The index of an entry is stored as SyncMode, with 0 for off. The order must therefore stay
    // as it is, or existing settings would take on another meaning.
    cbSync->addItems({Gs("Off"), Gs("All files"), Gs("Selected files - retain others"),
                      Gs("Selected files - delete others")});
    SetBounds(cbSync, 10, 24, 360, 24);
    rbSyncBefore = Radio(g, "rbSyncBefore", Gs("Before backup"), 10, 54, 170);
    rbSyncAfter = Radio(g, "rbSyncAfter", Gs("After backup"), 190, 54, 180);
    cbSyncRecycle = Check(g, "cbSyncRecycle", Gs("Use Recycle Bin"), 10, 78, 360);
    connect(cbSync, &QComboBox::activated, this, &TOptionPages::SyncComboChanged);
    // Both buttons write the same field with opposite values. clicked does not fire when code sets
    // a button, so showing the stored choice marks no change.
    connect(rbSyncBefore, &QRadioButton::clicked, this, [this] {
        settings().SyncBefore = true;
        changed();
    });
    connect(rbSyncAfter, &QRadioButton::clicked, this, [this] {
        settings().SyncBefore = false;
        changed();
    });
    bindCheck(cbSyncRecycle, &TTaskSettings::SyncRecycle);

    gbSecure = Group(page, "gbSecure", Gs("Security backup of old file versions"), 8, 120, 380, 84);
    KeepBakCB = Check(gbSecure, "KeepBakCB", Gs("During backup"), 10, 24, 230);
    BakNameBtn = Btn(gbSecure, "BakNameBtn", Gs("Settings..."), Gs("Names and retention of security copies"), 250, 21, 120);
    KeepSyncCB = Check(gbSecure, "KeepSyncCB", Gs("Security backup on synchronization"), 10, 52, 236);
    SyncNameBtn = Btn(gbSecure, "SyncNameBtn", Gs("Settings..."), Gs("Names and retention of security copies"), 250, 49, 120);
    bindCheck(KeepBakCB, &TTaskSettings::KeepBak);
    bindCheck(KeepSyncCB, &TTaskSettings::KeepSync);
    // Takes the dialog by reference to the member, so the function is looked up at the click and
    // may be assigned after the page was built. The dialog edits a copy, which replaces the
    // settings when it is accepted. The lambda is copied into both connections, so it outlives
    // this method.
    auto runDialog = [this](std::function<bool(TTaskSettings &)> &dlg) {
        TTaskSettings t = settings();
        if (dlg && dlg(t)) {
            settings() = t;
            changed();
        }
    };
    connect(BakNameBtn, &QPushButton::clicked, this, [this, runDialog] { runDialog(BakSecDialog); });
    connect(SyncNameBtn, &QPushButton::clicked, this, [this, runDialog] { runDialog(SyncSecDialog); });

    gbMail = Group(page, "gbMail", Gs("Mail notification"), 8, 210, 380, 56);
    cbMail = Check(gbMail, "cbMail", Gs("Send mail report"), 10, 24, 230);
    MailBtn = Btn(gbMail, "MailBtn", Gs("Settings..."), Gs("Mail settings"), 250, 21, 120);
    connect(cbMail, &QCheckBox::clicked, this, &TOptionPages::MailClick);
    connect(MailBtn, &QPushButton::clicked, this, &TOptionPages::MailBtnClick);

    gbExtProg = Group(page, "gbExtProg", Gs("External programs"), 8, 272, 380, 84);
    cbPreC = Check(gbExtProg, "cbPreC", Gs("Before backup"), 10, 24, 230);
    cbPostC = Check(gbExtProg, "cbPostC", Gs("After backup"), 10, 52, 230);
    ExtBtn = Btn(gbExtProg, "ExtBtn", Gs("Settings..."), Gs("External programs before and after the backup"), 250, 35, 120);
    connect(cbPreC, &QCheckBox::clicked, this, [this] { ProgramClick(false); });
    connect(cbPostC, &QCheckBox::clicked, this, [this] { ProgramClick(true); });
    connect(ExtBtn, &QPushButton::clicked, this, [this] {
        TTaskSettings t = settings();
        // The dialog can change both commands and their switches, so the two boxes are brought
        // into line before the change is reported.
        if (ExternalProgramsDialog && ExternalProgramsDialog(t)) {
            settings() = t;
            updateProgramBoxes();
            changed();
        }
    });

    gbOptions = Group(page, "gbOptions", Gs("Miscellaneous"), 396, 8, 480, 490);
    lbOptions = withName(new QListWidget(gbOptions), "lbOptions");
    SetBounds(lbOptions, 10, 24, 170, 456);
    pcOptions = withName(new QStackedWidget(gbOptions), "pcOptions");
    SetBounds(pcOptions, 188, 24, 284, 418);
    btnApply = Btn(gbOptions, "btnApply", Gs("Apply changes"), Gs("Take the changes of this page over into the task"),
                   188, 452, 160, 28);
    btnApply->setEnabled(false);
    buildOptionRows();
    // Connected after buildOptionRows, so row changes made while the list is being filled do not
    // reach ShowOptionsPage. A row of -1 means that the list has no current entry.
    connect(lbOptions, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_loading && row >= 0)
            ShowOptionsPage(row);
    });
    connect(btnApply, &QPushButton::clicked, this, &TOptionPages::ApplyClick);
}

// ---- Other options handlers ----------------------------------------------------------------

void TOptionPages::SetSyncMode(int Mode)
{
    TTaskSettings &s = settings();
    // Switching off asks nothing and also drops the security copy and Recycle Bin settings, which
    // have no use without synchronisation.
    if (Mode == 0) {
        s.SyncMode = 0;
        s.KeepSync = false;
        s.SyncRecycle = false;
        return;
    }
    // The warning appears just for the step from off to on, and just while the options page is in
    // front. Going from mode 1 to 2 asks nothing. On refusal SyncMode is still 0, so it is enough
    // to set the box back.
    if (s.SyncMode == 0 && m_form->pcMain->currentWidget() == m_form->tsOptions
        && !ConfirmDialogAt(at(cbSync, false, true), rsSyncWarning())) {
        cbSync->setCurrentIndex(0);
        return;
    }
    // A newly set mode starts the counters of all sources again from zero, provided a task is
    // selected in the editor.
    if (m_form->Editor.Selected >= 0)
        for (int i = 0; i < m_form->Editor.Sources().Count(); ++i)
            m_form->Editor.Sources()[i].SyncCount = 0;
    s.SyncMode = Mode;
}

void TOptionPages::SyncComboChanged(int Index)
{
    TTaskSettings &s = settings();
    // Synchronisation can't go with deleting the sources. Agreeing gives up the deletion; refusing
    // turns the choice into off. With SourceDelete set and entry 2 chosen, a refusal makes Index
    // 0, which equals the stored mode, so SetSyncMode is not called.
    if (s.SourceDelete && Index != 0) {
        if (ConfirmDialogAt(at(cbSync, false, true), rsDeleteAndSync() + QStringLiteral("\r\n") + rsDeleteOff()))
            s.SourceDelete = false;
        else
            Index = 0;
    }
    if (Index != s.SyncMode)
        SetSyncMode(Index);
    UpdateSettingsView();
    changed();
}

void TOptionPages::MailClick()
{
    TTaskSettings &s = settings();
    if (!cbMail->isChecked()) {
        s.MailMode = TMailMode::Off;
        changed();
        return;
    }
    // Mail is already on, so there is nothing to set up and the dialog stays closed.
    if (s.MailMode != TMailMode::Off)
        return;
    // the dialog works on a copy: cancelling it leaves the task, and its edit state, as they were
    TTaskSettings t = s;
    // The dialog opens with mail switched on, as the tick demands. Just the two mail fields are
    // taken over from the copy, and the box follows the mode the dialog returns, which may be off
    // again.
    t.MailMode = TMailMode::EveryRun;
    if (MailDialog && MailDialog(t)) {
        s.MailData = t.MailData;
        s.MailMode = t.MailMode;
        cbMail->setChecked(s.MailMode != TMailMode::Off);
        changed();
    } else
        cbMail->setChecked(false);
}

void TOptionPages::MailBtnClick()
{
    // With mail off, the button acts like a tick in the box. setChecked emits no clicked, so
    // MailClick has to be called directly; it opens the dialog and unticks the box on cancel.
    if (!cbMail->isChecked()) {
        cbMail->setChecked(true);
        MailClick();
        return;
    }
    TTaskSettings t = settings();
    if (MailDialog && MailDialog(t)) {
        settings().MailData = t.MailData;
        settings().MailMode = t.MailMode;
        cbMail->setChecked(t.MailMode != TMailMode::Off);
        changed();
    }
}

// Switches one external program on or off. The switch is the kProgOn bit inside Wait: or-ing sets
// it, and the mask kProgOn - 1 clears it while keeping the bits below, which hold other
// information.
void TOptionPages::ProgramClick(bool Post)
{
    TTaskSettings &s = settings();
    QCheckBox *box = Post ? cbPostC : cbPreC;
    TExternalProg &prog = Post ? s.BuPostCmd : s.BuPreCmd;
    if (box->isChecked()) {
        prog.Wait |= kProgOn;
        // A program without a command can't be run, so the dialog asks for one at once. The bit is
        // set before the copy is made, so the dialog sees the program as switched on; on cancel
        // the bit is taken back.
        if (prog.Command.isEmpty()) {
            TTaskSettings t = s;
            if (ExternalProgramsDialog && ExternalProgramsDialog(t))
                s = t;
            else
                (Post ? s.BuPostCmd : s.BuPreCmd).Wait &= kProgOn - 1;
        }
    } else
        prog.Wait &= kProgOn - 1;
    updateProgramBoxes();
    // While the form is hidden, the boxes are brought into line but the task is not marked as
    // changed.
    if (m_form->isVisible())
        changed();
}
