/*
 * Edits the mail settings of a task and can send a test mail with the settings as they stand in
 * the controls. Init reads the histories and must run before Execute, which copies the record into
 * the controls, runs the form and writes the record back on OK. Passwords, the secure mode and the
 * shared address history live in members beside the controls, since no control holds them in full.
 * RunChecks guards both OK and the test, and the destructor saves the address history.
 */
#include "tasks/ui/MailDlg.h"

#include "tasks/ui/ConnectionWork.h"
#include "tasks/ui/FtpMailControls.h"
#include "tasks/ui/MailTestDlg.h"

#include "foundation/ProgramSettings.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/DateTimeUtils.h"
#include "foundation/FormatSettings.h"
#include "foundation/GetText.h"
#include "foundation/HistoryLists.h"
#include "foundation/InitProg.h"
#include "foundation/PathUtils.h"
#include "platform/WinPath.h"
#include "tasks/MailDialogRules.h"
#include "transfer/zMailer.h"
#include "ui/EditHistListDlg.h"
#include "ui/HistoryCombo.h"
#include "ui/HistoryList.h"
#include "ui/InputStringDlg.h"
#include "ui/NewPwdDlg.h"
#include "ui/NumberEdit.h"
#include "ui/PlaceholderDlg.h"
#include "ui/RadioGroup.h"
#include "ui/ShowMessageDlg.h"
#include "ui/WinUtils.h"
#include "foundation/ProgramContext.h"

#include <QComboBox>
#include <QCursor>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>

using namespace ftpmailui;

namespace {

QString Gs(const char *text) { return gtx(text); }
constexpr int MaxAddresses = 50;
// Checked whenever the user adds attachments, by the picker or by typing a path.
constexpr int MaxAttachments = 10;

// A plain combo box rather than a history box, because sender and reply address share one list,
// hl, which this dialog loads, edits and saves itself.
QComboBox *AddressBox(QWidget *parent, const char *name, int x, int y, int w)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setEditable(true);
    c->setProperty("Tag", 1);
    SetBounds(c, x, y, w, 23);
    return c;
}

// The partly checked state, drawn as a square, marks a recipient who gets mail only in case of
// errors. fromCheck is the exact inverse, so a state survives loading and saving unchanged.
Qt::CheckState toCheck(TRecipientState s)
{
    return s == TRecipientState::Greyed ? Qt::PartiallyChecked : s == TRecipientState::Unchecked ? Qt::Unchecked : Qt::Checked;
}

TRecipientState fromCheck(Qt::CheckState s)
{
    return s == Qt::PartiallyChecked ? TRecipientState::Greyed : s == Qt::Unchecked ? TRecipientState::Unchecked : TRecipientState::Checked;
}

QListWidgetItem *RecipientItem(QListWidget *list, const QString &address, Qt::CheckState state)
{
    auto *it = new QListWidgetItem(address, list);
    // Passing the list to the constructor has already appended the item, and the list owns it. The
    // tristate flag lets a click step through all three states; without it the user could not
    // reach the square. Editing in place is left out, so the text changes through EditRecClick,
    // which trims it and refuses a blank.
    it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsUserTristate);
    it->setCheckState(state);
    return it;
}

} // namespace

TMailDialog::TMailDialog(const TProgramContext &Program, QWidget *parent)
    : TForm(parent), m_program(Program)
{
    SetUpDialog(this, "MailDialog", Gs("E-Mail configuration"), 640, 560);

    lbTask = new QLabel(this);
    lbTask->setObjectName(QStringLiteral("lbTask"));
    QFont bold = lbTask->font();
    bold.setBold(true);
    lbTask->setFont(bold);
    SetBounds(lbTask, 10, 8, 620, 20);

    // The controls must exist before connectControls and addHistoryMenus run, because those use
    // the member pointers set here.
    createServerControls();
    createListControls();
    createBottomGroups();
    createButtons();
    installFilePicker();
    connectControls();
    addHistoryMenus();
}

// Left: server, account, addresses, subject.
void TMailDialog::createServerControls()
{
    edServer = NewHistory(this, "edServer", 10, 52, 220);
    NewLabel(this, Gs("SMTP ser&ver:"), 10, 33, 220, edServer);
    edPort = NewRange(this, "edPort", 240, 52, 65, 0, 65535);
    NewLabel(this, Gs("Po&rt:"), 240, 33, 65, edPort);
    edUsername = NewHistory(this, "edUsername", 10, 100, 295);
    NewLabel(this, Gs("&User name:"), 10, 81, 295, edUsername);
    // Read-only, as it shows dots in place of the password. The password itself is kept in MailPwd
    // and changed with the button beside it.
    edtSmtpPwd = NewEdit(this, "edtSmtpPwd", 10, 148, 260, true);
    NewLabel(this, Gs("Pass&word:"), 10, 129, 260, edtSmtpPwd);
    bbPassword = NewButton(this, "bbPassword", QStringLiteral("..."), 275, 147, 30, 25, Gs("Click button to enter password"));
    auto *gbSecure = new QGroupBox(Gs("Use secure data connection"), this);
    gbSecure->setObjectName(QStringLiteral("gbSecure"));
    SetBounds(gbSecure, 10, 180, 295, 56);
    cbSecure = NewSecureBox(gbSecure, 10, 22, 275);
    edSender = AddressBox(this, "edSender", 10, 262, 295);
    NewLabel(this, Gs("S&ender:"), 10, 243, 295, edSender);
    edReply = AddressBox(this, "edReply", 10, 310, 295);
    NewLabel(this, Gs("Reply-&to address:"), 10, 291, 295, edReply);
    edSubject = NewHistory(this, "edSubject", 10, 358, 260);
    NewLabel(this, Gs("Su&bject:"), 10, 339, 260, edSubject);
    btnPhSubject = NewButton(this, "btnPhSubject", QStringLiteral("%"), 275, 357, 30, 25, Gs("Insert placeholder"));
}

// Right: recipients and attachments.
void TMailDialog::createListControls()
{
    lbRecipients = new QListWidget(this);
    lbRecipients->setObjectName(QStringLiteral("lbRecipients"));
    SetBounds(lbRecipients, 320, 52, 270, 100);
    NewLabel(this, Gs("Re&cipients:"), 320, 33, 270, lbRecipients);
    btnAddRec = NewButton(this, "btnAddRec", QStringLiteral("+"), 600, 52, 30, 25, Gs("Add recipient"));
    btnRemRec = NewButton(this, "btnRemRec", QStringLiteral("-"), 600, 80, 30, 25, Gs("Remove recipient"));
    btnEditRec = NewButton(this, "btnEditRec", QStringLiteral("..."), 600, 108, 30, 25, Gs("Edit recipient"));
    auto *laNote = NewLabel(this, Gs("The recipients marked with a square will receive a mail only in case of errors"),
                            320, 155, 310, nullptr, 34);
    laNote->setWordWrap(true);
    lbAttach = new QListWidget(this);
    lbAttach->setObjectName(QStringLiteral("lbAttach"));
    lbAttach->setSelectionMode(QAbstractItemView::ExtendedSelection);
    SetBounds(lbAttach, 320, 214, 270, 167);
    NewLabel(this, Gs("Other attac&hments:"), 320, 195, 270, lbAttach);
    btnAddAtt = NewButton(this, "btnAddAtt", QStringLiteral("+"), 600, 214, 30, 25, Gs("Select files to be attached"));
    btnRemAtt = NewButton(this, "btnRemAtt", QStringLiteral("-"), 600, 242, 30, 25, Gs("Remove attachments from list"));
    btnEditAtt = NewButton(this, "btnEditAtt", QStringLiteral("..."), 600, 270, 30, 25, Gs("Edit selected attachment"));
}

// Bottom: the log, zip and when.
void TMailDialog::createBottomGroups()
{
    auto *gbLog = new QGroupBox(Gs("Attach log file"), this);
    gbLog->setObjectName(QStringLiteral("gbLog"));
    SetBounds(gbLog, 10, 396, 200, 110);
    rbLogAlways = NewRadio(gbLog, "rbLogAlways", Gs("&Always"), 10, 20, 180);
    rbLogError = NewRadio(gbLog, "rbLogError", Gs("&Only on errors"), 10, 50, 180);
    rbLogNever = NewRadio(gbLog, "rbLogNever", Gs("&Never"), 10, 80, 180);
    rgZip = new TRadioGroup(this, Gs("Pack as zip file"));
    rgZip->setObjectName(QStringLiteral("rgZip"));
    rgZip->SetItems({Gs("No"), Gs("Plain text"), Gs("Encrypted")});
    SetHint(rgZip, Gs("Compress attached log file"));
    SetBounds(rgZip, 220, 396, 170, 110);
    auto *gbSend = new QGroupBox(Gs("Send mail after action"), this);
    gbSend->setObjectName(QStringLiteral("gbSend"));
    SetBounds(gbSend, 400, 396, 230, 110);
    rbNever = NewRadio(gbSend, "rbNever", Gs("Never"), 10, 20, 210);
    rbError = NewRadio(gbSend, "rbError", Gs("Only on errors"), 10, 50, 210);
    rbAlways = NewRadio(gbSend, "rbAlways", Gs("As specified in list of recipients"), 10, 80, 210);
    // Each group has its own exclusive set.
    for (QRadioButton *r : {rbLogAlways, rbLogError, rbLogNever, rbNever, rbError, rbAlways})
        r->setAutoExclusive(true);
}

void TMailDialog::createButtons()
{
    btnTest = NewButton(this, "btnTest", Gs("Te&st"), 10, 525, 100, 25, Gs("Send mail to check settings"));
    btnOk = NewButton(this, "btnOk", Gs("OK"), 470, 525, 75);
    btnOk->SetModalResult(mrOk);
    btnOk->SetDefault(true);
    btnCancel = NewButton(this, "btnCancel", Gs("Cancel"), 555, 525, 75);
    btnCancel->SetModalResult(mrCancel);
    btnCancel->SetCancel(true);
}

void TMailDialog::installFilePicker()
{
    // A replaceable function, so the choice of files can be supplied without a window. It takes
    // and returns paths in the program's own form; the conversion to and from the host's form for
    // the Qt dialog stays inside. Cancel gives an empty list.
    PickFiles = [this](const QString &title, const QString &folder) {
        QStringList out;
        for (const QString &f : QFileDialog::getOpenFileNames(this, title, folder.isEmpty() ? QString() : win::toHostPath(folder),
                                                              Gs("All files") + QStringLiteral(" (*)")))
            out << win::fromHostPath(f);
        return out;
    };
}

void TMailDialog::connectControls()
{
    // The activated signal comes only from a choice by the user, so loading a record does not
    // touch its port. The rule for the new port needs the mode being left as well as the new one,
    // which is why fSecureMode is updated last.
    connect(cbSecure, &QComboBox::activated, this, [this](int index) {
        const auto mode = TSecTransfer(index);
        edPort->SetValue(MailPortForSecureMode(mode, fSecureMode, int(edPort->Value())));
        fSecureMode = mode;
    });
    // The zip choice applies to the attached log, so it is disabled when no log is attached.
    for (QRadioButton *r : {rbLogAlways, rbLogError, rbLogNever})
        connect(r, &QRadioButton::toggled, this, [this] { rgZip->setEnabled(!rbLogNever->isChecked()); });
    connect(rgZip, &TRadioGroup::Clicked, this, [this](int index) {
        // Asks for a password when encryption is clicked, but not while Execute is loading the
        // record, when m_showing is still false.
        if (index != Ord(TZipMode::Encrypt) || !m_showing)
            return;
        // Edits a copy, so leaving the password dialog without confirming keeps the former
        // password.
        QString pwd = CryptPwd;
        if (ShowNewPwdDialogAt(rgZip->mapToGlobal(QPoint(rgZip->width(), 0)), Gs("File encryption"), pwd, true, false,
                               m_program.Settings.OtherSettings.MinPwdLength))
            CryptPwd = pwd;
    });
    connect(bbPassword, &QPushButton::clicked, this, [this] {
        // Works on a copy like the zip password, but passes 0 where that one passes the
        // MinPwdLength setting. The dots are renewed to match the new length.
        QString pwd = MailPwd;
        if (ShowNewPwdDialogAt(bbPassword->mapToGlobal(QPoint(0, 0)), windowTitle(), pwd, true, false, 0)) {
            MailPwd = pwd;
            edtSmtpPwd->setText(PasswordDots(int(MailPwd.size())));
        }
    });
    connect(btnAddRec, &QPushButton::clicked, this, &TMailDialog::AddRecClick);
    connect(btnEditRec, &QPushButton::clicked, this, &TMailDialog::EditRecClick);
    connect(lbRecipients, &QListWidget::itemDoubleClicked, this, [this] { EditRecClick(); });
    connect(btnRemRec, &QPushButton::clicked, this, &TMailDialog::RemRecClick);
    connect(btnAddAtt, &QPushButton::clicked, this, &TMailDialog::AddAttClick);
    connect(btnRemAtt, &QPushButton::clicked, this, &TMailDialog::RemAttClick);
    connect(btnEditAtt, &QPushButton::clicked, this, &TMailDialog::EditAttClick);
    connect(btnPhSubject, &QPushButton::clicked, this, [this] {
        // Opens at the lower right corner of the button. Action, the part of the task text before
        // the colon, is handed on to the placeholder dialog.
        const QString ph = ShowPlaceholderDialog(
            btnPhSubject->mapToGlobal(QPoint(btnPhSubject->width(), btnPhSubject->height())), TPhType::Mail, Action);
        if (ph.isEmpty())
            return;
        QLineEdit *e = edSubject->lineEdit();
        e->insert(ph); // replaces the selected text
    });
    connect(btnTest, &QPushButton::clicked, this, &TMailDialog::TestClick);
}

// "Edit list ...": the address boxes share one history, the others have their own.
void TMailDialog::addHistoryMenus()
{
    for (THistoryCombo *c : {edServer, edUsername, edSubject})
        AddHistoryMenu(this, c);
    for (QComboBox *c : {edSender, edReply})
        AddEditListMenu(this, c, [this](const QPoint &pos) {
            // The edited copy replaces the shared list only when confirmed. Both boxes are then
            // refilled, not just the one whose menu was used. Clearing an editable box also
            // empties its text, so the text is saved before and put back after.
            QStringList list = hl;
            if (!EditHistoryList(pos, windowTitle(), QString(), list))
                return;
            hl = list;
            for (QComboBox *b : {edSender, edReply}) {
                const QString t = b->currentText();
                b->clear();
                b->addItems(hl);
                b->setEditText(t);
            }
        });
}

// Saves the shared addresses however the dialog was closed, so a list edited through the menu is
// kept even after Cancel. Without Init nothing was read, and writing would replace the stored list
// with an empty one; hence the test of FIniName. Exceptions are caught here because one leaving a
// destructor ends the program.
TMailDialog::~TMailDialog()
{
    if (FIniName.isEmpty())
        return;
    try {
        WriteHistoryToFile(FIniName, QStringLiteral("MailTo"), QStringLiteral("Address"), true, hl, MaxAddresses, false);
    } catch (...) {
        // the address history is a convenience: a settings file that cannot be written keeps the old one
    }
}

void TMailDialog::Init(const QString &iniName)
{
    // Works once: a second call, or one with an empty name, changes nothing, so histories already
    // in use are not read over.
    if (!FIniName.isEmpty() || iniName.isEmpty())
        return;
    FIniName = iniName;
    edServer->LoadFromIni(iniName, QStringLiteral("SmtpServer"));
    edUsername->LoadFromIni(iniName, QStringLiteral("MailUser"));
    edSubject->LoadFromIni(iniName, QStringLiteral("Subjects"));
    try {
        ReadHistoryFromFile(iniName, QStringLiteral("MailTo"), QStringLiteral("Address"), hl, MaxAddresses, false);
    } catch (...) {
        // A failed read may have filled part of the list, so the dialog starts with an empty one.
        hl.clear();
    }
}

// Joins addresses and check states into the text form of the record, which Execute takes apart
// again with ParseRecipients.
QString TMailDialog::RecipientsText() const
{
    QList<TMailRecipient> list;
    for (int i = 0; i < lbRecipients->count(); ++i)
        list << TMailRecipient{lbRecipients->item(i)->text(), fromCheck(lbRecipients->item(i)->checkState())};
    return BuildRecipients(list);
}

// Adds a trimmed address as checked and selects it. A blank is ignored, and one that differs from
// a listed address only in case selects the existing row, whose check state stays as it is.
void TMailDialog::AddRecipient(const QString &address)
{
    const QString a = address.trimmed();
    if (a.isEmpty())
        return;
    for (int i = 0; i < lbRecipients->count(); ++i) {
        if (lbRecipients->item(i)->text().compare(a, Qt::CaseInsensitive) == 0) {
            lbRecipients->setCurrentRow(i);
            return;
        }
    }
    QListWidgetItem *it = RecipientItem(lbRecipients, a, Qt::Checked);
    lbRecipients->setCurrentItem(it);
}

void TMailDialog::AddRecClick()
{
    QString a;
    if (InputStringAt(QCursor::pos(), Gs("New mail recipient"), Gs("Address:"), a))
        AddRecipient(a);
}

// Changes the address alone; the check state of the row is kept. A blank entry leaves the old
// address, so a row is never emptied here.
void TMailDialog::EditRecClick()
{
    QListWidgetItem *it = lbRecipients->currentItem();
    if (!it)
        return;
    QString a = it->text();
    if (InputStringAt(QCursor::pos(), Gs("Edit mail recipient"), Gs("Address:"), a) && !a.trimmed().isEmpty())
        it->setText(a.trimmed());
}

void TMailDialog::RemRecClick()
{
    const int row = lbRecipients->currentRow();
    if (row < 0)
        return;
    if (!ConfirmDialog(SafeFormat(Gs("Remove recipient:\r\n%s\r\nfrom list?"), lbRecipients->item(row)->text())))
        return;
    // takeItem hands the item over to the caller, who has to delete it.
    delete lbRecipients->takeItem(row);
    // Selects the row that moved up, or the new last one: after removing row 4 of five rows, four
    // are left and row 3 is selected.
    if (lbRecipients->count() > 0)
        lbRecipients->setCurrentRow(qMin(row, lbRecipients->count() - 1));
}

// Adds files from the picker up to the limit. With 8 files listed and 5 picked, the first two are
// added and the other three are left out without a message; the message comes only when the list
// is full from the start.
void TMailDialog::AddAttClick()
{
    if (lbAttach->count() >= MaxAttachments) {
        ErrorDialogAt(QCursor::pos(), SafeFormat(Gs("The maximum number of attachments is %u!"), MaxAttachments));
        return;
    }
    QString folder;
    // The current item can be one that is no longer selected, so both are tested. The picker then
    // opens in the folder of that attachment, otherwise in the task folder.
    if (QListWidgetItem *it = lbAttach->currentItem(); it && it->isSelected())
        folder = ExtractFilePath(it->text());
    else
        folder = m_program.TaskFolder;
    const QStringList files = PickFiles ? PickFiles(Gs("Select files to be attached"), folder) : QStringList();
    for (const QString &f : files) {
        if (lbAttach->count() >= MaxAttachments)
            break;
        lbAttach->addItem(f);
    }
}

// With nothing selected the button works as an add by typing, under the same limit as the picker.
// With several rows selected only the first one of the selection is edited.
void TMailDialog::EditAttClick()
{
    const QList<QListWidgetItem *> sel = lbAttach->selectedItems();
    if (sel.isEmpty()) {
        if (lbAttach->count() >= MaxAttachments) {
            ErrorDialogAt(QCursor::pos(), SafeFormat(Gs("The maximum number of attachments is %u!"), MaxAttachments));
            return;
        }
        QString f;
        if (InputStringAt(QCursor::pos(), Gs("Add attachment"), Gs("File path:"), f) && !f.trimmed().isEmpty())
            lbAttach->addItem(f.trimmed());
        return;
    }
    QString f = sel.first()->text();
    if (InputStringAt(QCursor::pos(), Gs("Edit attachment"), Gs("File path:"), f) && !f.trimmed().isEmpty())
        sel.first()->setText(f.trimmed());
}

void TMailDialog::RemAttClick()
{
    const QList<QListWidgetItem *> sel = lbAttach->selectedItems();
    if (sel.isEmpty())
        return;
    if (!ConfirmDialogAt(QCursor::pos(), Gs("Remove selected attachments?")))
        return;
    // Deleting a list item also takes it out of its widget. The selection was copied into sel
    // before, so the loop does not depend on the list as it shrinks.
    qDeleteAll(sel);
}

// Reports the problem found and leads the user to the place to correct it. For a missing recipient
// it opens the entry dialog at once, yet still returns false: even with an address added, the user
// has to press OK or Test again.
bool TMailDialog::RunChecks()
{
    const TMailCheck c = CheckMailSettings(edServer->Text(), edUsername->Text(), lbRecipients->count(),
                                           edSender->currentText(), edReply->currentText());
    if (c == TMailCheck::Ok)
        return true;
    ErrorDialog(MailCheckText(c));
    switch (c) {
    case TMailCheck::NoServer:
        edServer->setFocus();
        break;
    case TMailCheck::NoUser:
        edUsername->setFocus();
        break;
    case TMailCheck::NoRecipient:
        AddRecClick();
        break;
    default:
        edReply->setFocus();
        break;
    }
    return false;
}

bool TMailDialog::CloseQuery()
{
    // The checks run for OK alone, so Cancel always closes the form, however incomplete the
    // settings are.
    return ModalResult() != mrOk || RunChecks();
}

// Collects the values from the controls and members and not from the record, so settings can be
// tried before OK. All listed recipients are included, whatever their check state.
TTestMail TMailDialog::testMail() const
{
    TTestMail m;
    m.Server = edServer->Text().trimmed();
    m.Port = int(edPort->Value());
    m.Username = edUsername->Text().trimmed();
    m.Password = MailPwd;
    m.SecureMode = fSecureMode;
    m.Sender = edSender->currentText().trimmed();
    m.ReplyTo = edReply->currentText().trimmed();
    for (int i = 0; i < lbRecipients->count(); ++i)
        m.Recipients << lbRecipients->item(i)->text();
    m.LogName = MailTestLogName(m_program);
    m.Version = GetProgVersion(*m_program.Identity, 4, QStringLiteral("1.0"));
    return m;
}

// Sends the test mail with the mailer given to Execute, after the same checks as for OK. Without a
// mailer nothing is sent.
void TMailDialog::TestClick()
{
    if (!RunChecks() || !fMailer)
        return;
    const TTestMail m = testMail();
    TzMailer *mailer = fMailer;
    PrepareTestMail(*mailer, m, DateTimeToStr(Now()));
    // The mailer's own event handlers may touch windows: they stay off while it sends on the
    // worker thread.
    auto onConnected = std::exchange(mailer->OnConnected, nullptr);
    // exchange takes the handler out and leaves an empty one in a single step, so the originals
    // can be put back below.
    auto onDisconnected = std::exchange(mailer->OnDisconnected, nullptr);
    auto onSending = std::exchange(mailer->OnSending, nullptr);
    auto onBeginSend = std::exchange(mailer->OnBeginSend, nullptr);
    auto onEndSend = std::exchange(mailer->OnEndSend, nullptr);
    bool cancelled = false;
    const bool ok = RunConnectionWork({Gs("Sending mail"), Gs("Checking mail settings"),
                                       [mailer] { return mailer->Send(); }, [mailer] { mailer->Abort(); },
                                       CenterMainFormPos},
                                      &cancelled);
    // Put back before the test for cancelling, so a cancelled test also returns the mailer to its
    // owner with its handlers.
    mailer->OnConnected = onConnected;
    mailer->OnDisconnected = onDisconnected;
    mailer->OnSending = onSending;
    mailer->OnBeginSend = onBeginSend;
    mailer->OnEndSend = onEndSend;
    mailer->SetWriteLogFile(false);
    if (cancelled)
        return;
    // The last argument is 2 only when the mail was sent and the error list is empty; a mail that
    // went out with errors gives 1, as a failed one does.
    ShowMailTestDialog(m_program.Settings.PrinterSettings, TestMailResultText(ok, *mailer, m), m.LogName, ok && mailer->ErrorList().isEmpty() ? 2 : 1);
}

// Loads everything before the window opens and writes d and mode only after OK, so on Cancel both
// are as they were. The mailer is merely kept for the test button and must outlive the call.
bool TMailDialog::Execute(TzMailer *mailer, const QString &taskText, TMailData &d, TMailMode &mode)
{
    lbTask->setText(taskText);
    fMailer = mailer;
    // The text before the first colon: "Backup: Documents" gives "Backup", and a text without a
    // colon is taken whole.
    Action = taskText.section(QLatin1Char(':'), 0, 0);
    rbAlways->setChecked(mode == TMailMode::EveryRun);
    rbError->setChecked(mode == TMailMode::OnError);
    rbNever->setChecked(mode != TMailMode::EveryRun && mode != TMailMode::OnError);
    edServer->SetText(d.SMTP);
    edUsername->SetText(d.Username);
    MailPwd = d.Password;
    edtSmtpPwd->setText(PasswordDots(int(MailPwd.size())));
    for (QComboBox *b : {edSender, edReply}) {
        b->clear();
        // Filled before the addresses are set below, since clearing and filling a box changes its
        // text.
        b->addItems(hl);
    }
    edSender->setEditText(d.Sender);
    edReply->setEditText(d.ReplyTo);
    lbRecipients->clear();
    for (const TMailRecipient &r : ParseRecipients(d.Recipients))
        RecipientItem(lbRecipients, r.Address, toCheck(r.State));
    // The member and the box are set together, because the port rule compares a later choice with
    // this mode.
    fSecureMode = d.SecureMode;
    cbSecure->setCurrentIndex(int(d.SecureMode));
    edPort->SetValue(d.Port);
    rbLogAlways->setChecked(d.LogMode == TMailMode::EveryRun);
    rbLogError->setChecked(d.LogMode == TMailMode::OnError);
    rbLogNever->setChecked(d.LogMode != TMailMode::EveryRun && d.LogMode != TMailMode::OnError);
    rgZip->SetItemIndex(int(d.ZipMode));
    // Set directly as well, since the toggled handlers run only when a button changes its state.
    rgZip->setEnabled(d.LogMode != TMailMode::Off);
    CryptPwd = d.CryptKey;
    edSubject->SetText(d.Subject);
    lbAttach->clear();
    for (const QString &a : d.Attachments.split(QLatin1Char(','), Qt::SkipEmptyParts))
        lbAttach->addItem(a.trimmed());

    m_showing = true;
    // m_showing is true exactly while the window is up, which lets a click on encryption ask for
    // its password.
    const bool ok = ShowModal() == mrOk;
    m_showing = false;
    if (!ok)
        return false;
    mode = rbError->isChecked() ? TMailMode::OnError : rbAlways->isChecked() ? TMailMode::EveryRun : TMailMode::Off;
    d.SMTP = edServer->Text().trimmed();
    d.Port = int(edPort->Value());
    d.Username = edUsername->Text().trimmed();
    d.Password = MailPwd;
    d.Sender = edSender->currentText().trimmed();
    d.ReplyTo = edReply->currentText().trimmed();
    // The used addresses join the shared list only after OK; the destructor writes it to the
    // settings file.
    AddToHistory(hl, d.Sender, MaxAddresses);
    AddToHistory(hl, d.ReplyTo, MaxAddresses);
    d.Recipients = RecipientsText();
    d.SecureMode = fSecureMode;
    d.LogMode = rbLogError->isChecked() ? TMailMode::OnError : rbLogAlways->isChecked() ? TMailMode::EveryRun : TMailMode::Off;
    // Without a selected button the index is -1, which is stored as the first choice.
    d.ZipMode = TZipMode(qMax(0, rgZip->ItemIndex()));
    // The key is dropped unless encryption is chosen, so a password entered earlier does not stay
    // in the record unused.
    d.CryptKey = d.ZipMode == TZipMode::Encrypt ? CryptPwd : QString();
    d.Subject = edSubject->Text();
    QStringList att;
    for (int i = 0; i < lbAttach->count(); ++i)
        att << lbAttach->item(i)->text();
    d.Attachments = att.join(QLatin1Char(','));
    edServer->AddItem(d.SMTP);
    edUsername->AddItem(d.Username);
    // An empty subject is allowed but gets no entry in the history.
    if (!d.Subject.isEmpty())
        edSubject->AddItem(d.Subject);
    return true;
}

bool EditMailSettings(const TProgramContext &Program, QWidget *parent, TzMailer &mailer, const QString &taskText,
                      TMailData &data, TMailMode &mode)
{
    TMailDialog dlg(Program, parent);
    // Init has to come first, because Execute fills the address boxes from the list it reads. The
    // address history is saved when dlg goes out of scope, after the result is known.
    dlg.Init(Program.IniName);
    return dlg.Execute(&mailer, taskText, data, mode);
}
