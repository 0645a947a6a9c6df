// The mail settings of a task: server, account, TLS mode, sender and reply address, recipients
// with their three states, subject, log attachment, further attachments and when the mail is
// sent; "Test" sends a test mail with the settings as they stand (on a worker thread, with
// Cancel) and shows its delivery status.
#pragma once

#include "tasks/MailData.h"
#include "ui/Form.h"

#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class THistoryCombo;
class TRadioGroup;
class TRangeEdit;
class TzMailer;
struct TTestMail;

struct TProgramContext;

class TMailDialog : public TForm
{
    Q_OBJECT
public:
    // Program: the program's settings and folders the dialog reads; it outlives the dialog.
    explicit TMailDialog(const TProgramContext &Program, QWidget *parent = nullptr);
    ~TMailDialog() override;
    void Init(const QString &iniName);
    bool Execute(TzMailer *mailer, const QString &taskText, TMailData &data, TMailMode &mode);

    QLabel *lbTask;
    THistoryCombo *edServer, *edUsername, *edSubject;
    TRangeEdit *edPort;
    QLineEdit *edtSmtpPwd;
    TButton *bbPassword;
    QComboBox *cbSecure, *edSender, *edReply;
    QListWidget *lbRecipients, *lbAttach;
    TButton *btnAddRec, *btnRemRec, *btnEditRec, *btnPhSubject;
    QRadioButton *rbLogAlways, *rbLogError, *rbLogNever;
    TRadioGroup *rgZip;
    TButton *btnAddAtt, *btnRemAtt, *btnEditAtt;
    QRadioButton *rbNever, *rbError, *rbAlways;
    TButton *btnTest, *btnOk, *btnCancel;

    // The recipients as the list shows them.
    QString RecipientsText() const;
    // Adds an address checked (or selects it when the list holds it already).
    void AddRecipient(const QString &address);
    bool RunChecks();
    void TestClick();
    void AddRecClick();
    void EditRecClick();
    void RemRecClick();
    void AddAttClick();
    void EditAttClick();
    void RemAttClick();

    // Chooses the files to attach (a file dialog unless replaced by a test).
    std::function<QStringList(const QString &title, const QString &folder)> PickFiles;

protected:
    bool CloseQuery() override;

private:
    TTestMail testMail() const;
    // The constructor's steps: the controls from left to right and the bottom, the buttons, the
    // file picker, the handlers, the history menus.
    void createServerControls();
    void createListControls();
    void createBottomGroups();
    void createButtons();
    void installFilePicker();
    void connectControls();
    void addHistoryMenus();
    const TProgramContext &m_program;
    QString FIniName;
    QString Action;
    QString CryptPwd;
    QString MailPwd;
    QStringList hl;
    TSecTransfer fSecureMode = TSecTransfer::Plain;
    TzMailer *fMailer = nullptr;
    bool m_showing = false;
};

// Edits the mail settings of a task and its mail mode. The mailer sends the test mail (it keeps
// the settings of the last test). taskText: e.g. "Backup task: name". True on OK with both
// records updated; Cancel leaves them as they were. Program: the program's settings and folders.
bool EditMailSettings(const TProgramContext &Program, QWidget *parent, TzMailer &mailer, const QString &taskText, TMailData &data, TMailMode &mode);
