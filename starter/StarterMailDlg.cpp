/*
 * Builds a modal dialog that edits a TStarterMailData in place. LoadFromIni reads the server, user
 * and address histories, Execute fills the controls, shows the form and copies the values back
 * only after OK, and the destructor writes the histories to the file they came from. LoadFromIni
 * therefore belongs before Execute; without it the histories start empty and are not written.
 * CloseQuery holds back an OK until a server and a recipient are given. The password is kept in
 * m_password, because its edit field may show nothing but dots.
 */
#include "StarterMailDlg.h"

#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/GetText.h"
#include "foundation/UnicodeIniFile.h"
#include "ui/InputStringDlg.h"
#include "ui/KitConsts.h"
#include "ui/PasswordDlg.h"
#include "ui/RadioGroup.h"
#include "ui/ShowMessageDlg.h"
#include "ui/WinUtils.h"

namespace {

const int MaxHistory = 15;
const int MaxAddresses = 50;

QComboBox *HistoryCombo(QWidget *parent, const QString &name)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    c->setEditable(true);
    // Keeps typed text out of the drop-down list; the histories change only through ToTop after
    // OK.
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setMaxVisibleItems(MaxHistory);
    return c;
}

QLabel *Caption(QWidget *parent, const QString &text, QWidget *buddy, int x, int y, int w)
{
    auto *l = new QLabel(text, parent);
    l->setBuddy(buddy);
    SetBounds(l, x, y, w, 17);
    return l;
}

// Reads the keys numbered from 0 and stops at the first empty value, so a gap hides what follows:
// with History0 and History2 present, only History0 is returned.
QStringList ReadHistory(const TMemIniFile &ini, const QString &section, const QString &key, int max)
{
    QStringList out;
    for (int i = 0; i < max; ++i) {
        const QString v = ini.ReadString(section, key + QString::number(i), QString());
        if (v.isEmpty())
            break;
        out << v;
    }
    return out;
}

void WriteHistory(TMemIniFile &ini, const QString &section, const QString &key, const QStringList &list)
{
    // Erasing the section removes the higher numbers left by a longer list. It also drops any
    // other key in that section, so nothing else can be kept there.
    ini.EraseSection(section);
    for (int i = 0; i < list.size(); ++i)
        ini.WriteString(section, key + QString::number(i), list[i]);
}

// Puts a text at the front of a history and cuts the list to max entries. Blank text is ignored.
// Entries equal apart from letter case are removed first, so the latest spelling is the one that
// stays.
void ToTop(QStringList &list, const QString &text, int max)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return;
    // Runs backwards, so removing an entry does not shift the ones still to be compared.
    for (int i = list.size() - 1; i >= 0; --i)
        if (list[i].compare(t, Qt::CaseInsensitive) == 0)
            list.removeAt(i);
    list.prepend(t);
    while (list.size() > max)
        list.removeLast();
}

} // namespace

int PortForSecureMode(int secureMode) { return secureMode == 3 ? 465 : 25; }

TStarterMailDialog::TStarterMailDialog(QWidget *parent) : TForm(parent)
{
    setObjectName(QStringLiteral("MailDialog"));
    setWindowTitle(gtx("Mail settings"));
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetClientSize(520, 473);

    cbEnabled = new QCheckBox(this);
    cbEnabled->setObjectName(QStringLiteral("cbEnabled"));
    SetBounds(cbEnabled, 10, 10, 500, 20);

    cbSmtp = HistoryCombo(this, QStringLiteral("cbSmtp"));
    Caption(this, gtx("SMTP &server:"), cbSmtp, 10, 40, 240);
    SetBounds(cbSmtp, 10, 58, 240, 24);
    cbUser = HistoryCombo(this, QStringLiteral("cbUser"));
    Caption(this, gtx("&User name:"), cbUser, 10, 88, 240);
    SetBounds(cbUser, 10, 106, 240, 24);
    edPwd = new QLineEdit(this);
    edPwd->setObjectName(QStringLiteral("edPwd"));
    // Typing here would edit the dots, not the password. Changes go through btnPwd into
    // m_password.
    edPwd->setReadOnly(true);
    Caption(this, gtx("&Password:"), edPwd, 10, 136, 240);
    SetBounds(edPwd, 10, 154, 200, 23);
    btnPwd = new TButton(this, QStringLiteral("..."));
    btnPwd->setObjectName(QStringLiteral("btnPwd"));
    SetHint(btnPwd, gtx("Enter password"));
    SetBounds(btnPwd, 216, 153, 34, 25);
    cbShowPwd = new QCheckBox(gtx("Show password"), this);
    cbShowPwd->setObjectName(QStringLiteral("cbShowPwd"));
    SetBounds(cbShowPwd, 10, 180, 240, 20);
    cbSender = HistoryCombo(this, QStringLiteral("cbSender"));
    Caption(this, gtx("S&ender:"), cbSender, 10, 204, 240);
    SetBounds(cbSender, 10, 222, 240, 24);
    cbReplyTo = HistoryCombo(this, QStringLiteral("cbReplyTo"));
    Caption(this, gtx("Reply-&To:"), cbReplyTo, 10, 252, 240);
    SetBounds(cbReplyTo, 10, 270, 240, 24);
    edSubject = new QLineEdit(this);
    edSubject->setObjectName(QStringLiteral("edSubject"));
    Caption(this, gtx("Su&bject:"), edSubject, 10, 354, 500);
    SetBounds(edSubject, 10, 372, 500, 23);

    lbRecipients = new QListWidget(this);
    lbRecipients->setObjectName(QStringLiteral("lbRecipients"));
    Caption(this, gtx("&Recipients:"), lbRecipients, 266, 40, 244);
    SetBounds(lbRecipients, 266, 58, 244, 110);
    bbAddRcp = new TButton(this, gtx("&Add..."));
    bbAddRcp->setObjectName(QStringLiteral("bbAddRcp"));
    SetHint(bbAddRcp, gtx("Add recipient"));
    SetBounds(bbAddRcp, 266, 172, 87, 25);
    bbEditRcp = new TButton(this, gtx("E&dit..."));
    bbEditRcp->setObjectName(QStringLiteral("bbEditRcp"));
    SetHint(bbEditRcp, gtx("Edit recipient"));
    SetBounds(bbEditRcp, 356, 172, 87, 25);
    bbRemRcp = new TButton(this, gtx("Re&move"));
    bbRemRcp->setObjectName(QStringLiteral("bbRemRcp"));
    SetHint(bbRemRcp, gtx("Remove recipient"));
    SetBounds(bbRemRcp, 446, 172, 64, 25);

    sePort = new QSpinBox(this);
    sePort->setObjectName(QStringLiteral("sePort"));
    sePort->setRange(1, 32767);
    Caption(this, gtx("P&ort:"), sePort, 266, 206, 60);
    SetBounds(sePort, 330, 203, 80, 23);
    rgTls = new TRadioGroup(this, gtx("Use secure data connection"));
    rgTls->setObjectName(QStringLiteral("rgTls"));
    // The position of an item is the SecureMode value that is stored, 0 to 3. PortForSecureMode
    // depends on the implicit mode being item 3, so the order must not change.
    rgTls->SetItems({gtx("None"), gtx("If available (explicit)"), gtx("Require (explicit)"), gtx("Always (implicit)")});
    SetBounds(rgTls, 266, 232, 244, 112);

    cbWriteLog = new QCheckBox(gtx("Write communication log to file"), this);
    cbWriteLog->setObjectName(QStringLiteral("cbWriteLog"));
    SetBounds(cbWriteLog, 10, 404, 500, 20);

    OKBtn = new TButton(this, KitConsts::BtnOK());
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    SetBounds(OKBtn, 354, 438, 75, 25);
    OKBtn->SetModalResult(mrOk);
    OKBtn->SetDefault(true);
    CancelBtn = new TButton(this, KitConsts::BtnCancel());
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    SetBounds(CancelBtn, 435, 438, 75, 25);
    CancelBtn->SetModalResult(mrCancel);
    CancelBtn->SetCancel(true);

    // Adding and editing both ask through this function, so in either case the input box opens
    // below the Add button.
    AskAddress = [this](const QString &title, QString &address) {
        return InputStringAt(ControlBottomLeft(bbAddRcp), title, gtx("Address:"), address);
    };
    connect(bbAddRcp, &QPushButton::clicked, this, [this] { AddRecipient(); });
    connect(bbEditRcp, &QPushButton::clicked, this, [this] { EditRecipient(); });
    connect(lbRecipients, &QListWidget::itemDoubleClicked, this, [this] { EditRecipient(); });
    connect(bbRemRcp, &QPushButton::clicked, this, [this] { RemoveRecipient(); });
    connect(rgTls, &TRadioGroup::Clicked, this, [this](int index) {
        // Only a real change of the item sets the port. Clicking the current item again keeps a
        // port typed by hand, while going from item 1 to 2 with port 587 puts it back to 25.
        if (index != m_tls)
            sePort->setValue(PortForSecureMode(index));
        m_tls = index;
    });
    connect(btnPwd, &QPushButton::clicked, this, [this] {
        // The box works on a copy, so cancelling it leaves m_password as it was.
        QString pwd = m_password;
        if (InputPasswordStrAt(ControlBottomLeft(btnPwd), windowTitle(), gtx("Password:"), pwd)) {
            m_password = pwd;
            showPassword();
        }
    });
    connect(cbShowPwd, &QCheckBox::toggled, this, [this] { showPassword(); });
}

TStarterMailDialog::~TStarterMailDialog()
{
    // No file name was ever given, so there is no place to write to. Otherwise the lists are
    // written after Cancel too, but then without new entries, as only the OK path adds any.
    if (m_iniName.isEmpty())
        return;
    try {
        auto ini = TUnicodeIniFile::CreateForWrite(m_iniName, false);
        WriteHistory(*ini, QStringLiteral("SmtpServer"), QStringLiteral("History"), m_servers);
        WriteHistory(*ini, QStringLiteral("MailUser"), QStringLiteral("History"), m_users);
        WriteHistory(*ini, QStringLiteral("MailTo"), QStringLiteral("Address"), m_addresses);
        ini->Free();
    } catch (...) {
        // the histories are a convenience: a settings file that cannot be written keeps the old ones
    }
}

void TStarterMailDialog::LoadFromIni(const QString &iniName)
{
    // Only the first non-empty name counts. A later call returns at once, so it can neither
    // replace histories that Execute has changed nor redirect the destructor to another file.
    if (!m_iniName.isEmpty() || iniName.isEmpty())
        return;
    m_iniName = iniName;
    auto ini = TUnicodeIniFile::CreateForRead(iniName);
    m_servers = ReadHistory(*ini, QStringLiteral("SmtpServer"), QStringLiteral("History"), MaxHistory);
    m_users = ReadHistory(*ini, QStringLiteral("MailUser"), QStringLiteral("History"), MaxHistory);
    m_addresses = ReadHistory(*ini, QStringLiteral("MailTo"), QStringLiteral("Address"), MaxAddresses);
}

void TStarterMailDialog::showPassword()
{
    // isVisibleTo(this) tells whether the box was hidden on purpose, which also works before the
    // dialog is on screen, when Execute calls this. Hidden passwords appear as one dot per
    // character, so the length remains visible.
    edPwd->setText(cbShowPwd->isVisibleTo(this) && cbShowPwd->isChecked() ? m_password
                                                                      : QString(m_password.size(), QChar(0x25CF)));
}

bool TStarterMailDialog::Execute(const QString &prompt, bool showPwd, TStarterMailData &d)
{
    cbEnabled->setText(prompt);
    cbEnabled->setVisible(!prompt.isEmpty());
    cbShowPwd->setVisible(showPwd);
    cbShowPwd->setChecked(false);
    cbEnabled->setChecked(d.Enabled);
    // The text must be set last: adding items to an empty combo box selects the first one, which
    // would put an old history entry in place of the stored value.
    auto fill = [](QComboBox *c, const QStringList &items, const QString &text) {
        c->clear();
        c->addItems(items);
        c->setEditText(text);
    };
    fill(cbSmtp, m_servers, d.SMTP);
    fill(cbUser, m_users, d.Username);
    fill(cbSender, m_addresses, d.Sender);
    fill(cbReplyTo, m_addresses, d.ReplyTo);
    m_password = d.Password;
    showPassword();
    lbRecipients->clear();
    // The recipients are stored as one text separated by commas. Blanks and empty parts are
    // dropped, so "a, ,b" fills the list with a and b.
    for (const QString &r : d.Recipients.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!r.trimmed().isEmpty())
            lbRecipients->addItem(r.trimmed());
    edSubject->setText(d.Subject);
    // m_tls has to match the item shown, or the first click on that item would count as a change
    // and reset the port. The stored port is set after the item.
    m_tls = qBound(0, d.SecureMode, 3);
    rgTls->SetItemIndex(m_tls);
    sePort->setValue(qBound(1, d.Port, 32767));
    cbWriteLog->setChecked(d.WriteLog);
    PlaceForm(this, CenterMainFormPos);
    cbSmtp->setFocus();
    if (ShowModal() != mrOk)
        return false;
    // With an empty prompt the box is hidden and was not offered to the user, so the stored value
    // is kept.
    d.Enabled = cbEnabled->isVisibleTo(this) ? cbEnabled->isChecked() : d.Enabled;
    d.SMTP = cbSmtp->currentText().trimmed();
    d.Username = cbUser->currentText().trimmed();
    d.Password = m_password;
    d.Sender = cbSender->currentText().trimmed();
    d.ReplyTo = cbReplyTo->currentText().trimmed();
    QStringList rcpt;
    for (int i = 0; i < lbRecipients->count(); ++i)
        rcpt << lbRecipients->item(i)->text();
    d.Recipients = rcpt.join(QLatin1Char(','));
    d.Subject = edSubject->text();
    d.Port = sePort->value();
    // A negative item index, meaning no selection, is stored as 0.
    d.SecureMode = qMax(0, rgTls->ItemIndex());
    d.WriteLog = cbWriteLog->isChecked();
    ToTop(m_servers, d.SMTP, MaxHistory);
    ToTop(m_users, d.Username, MaxHistory);
    // The sender is added after the reply address and so ends up first in the address list they
    // share.
    ToTop(m_addresses, d.ReplyTo, MaxAddresses);
    ToTop(m_addresses, d.Sender, MaxAddresses);
    return true;
}

void TStarterMailDialog::AddRecipient()
{
    QString a;
    if (!AskAddress || !AskAddress(gtx("New mail recipient"), a))
        return;
    a = a.trimmed();
    if (a.isEmpty())
        return;
    // MatchFixedString ignores letter case, so an address that differs only in case is not added
    // again; the existing entry is selected instead.
    const auto found = lbRecipients->findItems(a, Qt::MatchFixedString);
    if (found.isEmpty())
        lbRecipients->addItem(a);
    lbRecipients->setCurrentRow(lbRecipients->count() - 1);
    if (!found.isEmpty())
        lbRecipients->setCurrentItem(found.first());
}

void TStarterMailDialog::EditRecipient()
{
    QListWidgetItem *item = lbRecipients->currentItem();
    if (!item)
        return;
    QString a = item->text();
    // Cancelling or entering only blanks keeps the old address.
    if (AskAddress && AskAddress(gtx("Edit mail recipient"), a) && !a.trimmed().isEmpty())
        item->setText(a.trimmed());
}

void TStarterMailDialog::RemoveRecipient()
{
    const int row = lbRecipients->currentRow();
    if (row < 0)
        return;
    if (!ConfirmDialogAt(ControlBottomLeft(bbRemRcp),
                         SafeFormat(gtx("Remove recipient:\r\n%s\r\nfrom list?"), lbRecipients->item(row)->text())))
        return;
    // takeItem only detaches the item and passes ownership to the caller, so it must be deleted
    // here.
    delete lbRecipients->takeItem(row);
    // Selects the entry that moved into the gap, or the new last one: after removing row 2 of
    // three, row 1 is selected.
    if (lbRecipients->count() > 0)
        lbRecipients->setCurrentRow(qMin(row, lbRecipients->count() - 1));
}

bool TStarterMailDialog::CloseQuery()
{
    // Only OK is checked; every other result may close the dialog with incomplete values.
    if (ModalResult() != mrOk)
        return true;
    if (cbSmtp->currentText().trimmed().isEmpty()) {
        ErrorDialog(dgtx("dialogs", "Please specify an SMTP server!"));
        cbSmtp->setFocus();
        return false;
    }
    if (lbRecipients->count() == 0) {
        ErrorDialog(dgtx("dialogs", "Please specify at least one recipient!"));
        // Offers the address box at once, but the dialog stays open even if an address is entered,
        // so the user has to press OK again.
        AddRecipient();
        return false;
    }
    return true;
}
