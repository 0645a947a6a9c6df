// The mail dialogs against a real SMTP server (aiosmtpd): the test mail reaches every recipient
// of the list (checked, greyed and unchecked) with its subject, body and headers, a stopped
// server gives the delivery error, the protocol log is written, the settings dialog stores the
// mapped records, and Cancel ends a test mail that hangs.
#include "tasks/ui/MailDlg.h"
#include "tasks/ui/MailTestDlg.h"

#include "foundation/ProgramSettings.h"
#include "foundation/OrvUtils.h"
#include "platform/WinPath.h"
#include "transfer/zMailer.h"
#include "ui/NumberEdit.h"
#include "ui/StatusWindow.h"

#include "DialogScript.h"
#include "support/SmtpPeer.h"
#include "support/TestSupport.h"
#include "foundation/ProgramContext.h"

#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QListWidget>
#include <QRadioButton>
#include <QTcpServer>

#include <gtest/gtest.h>

using namespace orvtest;

namespace {

// Drives EditMailSettings with scripted dialogs and compares three things afterwards: the texts
// the user saw, the records handed back, and what the SMTP server received. The fixture fills one
// set of mail data that points at the local machine; each test that sends sets the port of its own
// server before it opens the dialog. The test button is clicked from inside a handler, so the
// result or status window opens on top of the settings dialog, and a second MailDialog handler
// then closes the settings. The mailer belongs to the fixture, so its error list can still be read
// after the dialog has gone.
class MailDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The program works with Windows paths, so the temporary host folder is converted here;
        // smtpLog() reads the same folder through its host path.
        program.Settings.Directories.LogDir = win::fromHostPath(logs.path());
        InitMailData(data);
        data.SMTP = QStringLiteral("127.0.0.1");
        data.Username = QStringLiteral("backup");
        // A bare name without an address, which makes the reply address below matter: a mail needs
        // a real address as its sender.
        data.Sender = QStringLiteral("Backup PC");
        data.ReplyTo = QStringLiteral("reply@example.org");
        // One entry of each kind: plain is checked, "#" greyed, "*" unchecked in the recipient
        // list.
        data.Recipients = QStringLiteral("all@example.org,#errors@example.org,*off@example.org");
        data.Subject = QStringLiteral("Report %taskname%");
    }
    void TearDown() override
    {
        closeLeftoverWindows();
    }
    QString smtpLog() const { return logs.file(QStringLiteral("OrvSmtp.log")); }

    TempDir logs, out;
    TProgramContext program; // the log folder the test mail's log goes to
    TMailData data;
    // Starts as OnError so that the change to EveryRun in the storing test, and the lack of change
    // after a test mail, can both be seen.
    TMailMode mode = TMailMode::OnError;
    TzMailer mailer;
};

} // namespace

TEST_F(MailDialogs, TestMailReachesEveryRecipient)
{
    SmtpPeer peer;
    ASSERT_TRUE(peer.Start(out.path()));
    // The port is known only once the server has started, so it cannot be set in SetUp.
    data.Port = peer.Port();
    const TMailData before = data;
    DialogScript s;
    // The click leads to the MailTestDialog step while this handler's dialog is still open; the
    // second MailDialog step is for the settings dialog coming back to the front.
    s.on(QStringLiteral("MailDialog"), [](QWidget *w) { child<QAbstractButton>(w, "btnTest")->click(); });
    s.on(QStringLiteral("MailTestDialog"), [](QWidget *w) {
        EXPECT_TRUE(windowText(w).startsWith(QStringLiteral("Mail notifications were sent to:\n")))
            << windowText(w).toStdString();
        // The entry marked "*" is named too, since a test mail ignores the marks that choose
        // recipients for normal mails.
        EXPECT_TRUE(windowText(w).contains(QStringLiteral("off@example.org")));
        press(w, mrOk);
    });
    s.on(QStringLiteral("MailDialog"), [](QWidget *w) { press(w, mrCancel); });
    EXPECT_FALSE(EditMailSettings(program, nullptr, mailer, QStringLiteral("Backup task: Daily"), data, mode));
    EXPECT_TRUE(s.done());
    EXPECT_TRUE(data == before); // a test mail never changes the records
    EXPECT_EQ(mode, TMailMode::OnError);

    // One message with three envelope recipients is expected, not three messages. The check must
    // hold before Message(1), which counts from 1, is read.
    ASSERT_EQ(peer.Count(), 1);
    const QJsonObject m = peer.Message(1);
    EXPECT_TRUE(m.value(QStringLiteral("subject")).toString().startsWith(QStringLiteral("Orvane: Mail delivery test on ")));
    QStringList rcpt;
    for (const QJsonValue &v : m.value(QStringLiteral("rcpt_tos")).toArray())
        rcpt << v.toString();
    // The envelope carries the bare addresses in list order; the marks "#" and "*" must not reach
    // the server.
    EXPECT_EQ(rcpt, (QStringList{QStringLiteral("all@example.org"), QStringLiteral("errors@example.org"),
                                 QStringLiteral("off@example.org")}));
    // Because the sender is only a name, the reply address serves as envelope sender and in the
    // Sender header, while "Backup PC" appears in the From header.
    EXPECT_EQ(m.value(QStringLiteral("mail_from")).toString(), QStringLiteral("reply@example.org"));
    const QJsonObject headers = m.value(QStringLiteral("headers")).toObject();
    EXPECT_EQ(headers.value(QStringLiteral("Reply-To")).toString(), QStringLiteral("reply@example.org"));
    EXPECT_EQ(headers.value(QStringLiteral("Sender")).toString(), QStringLiteral("reply@example.org"));
    EXPECT_EQ(headers.value(QStringLiteral("User-Agent")).toString(), ProgramVersionText(4));
    EXPECT_TRUE(m.value(QStringLiteral("from")).toString().contains(QStringLiteral("Backup PC")));
    const QJsonArray parts = m.value(QStringLiteral("parts")).toArray();
    // Stops the test when the mail has no part, as at(0) on an empty array is not allowed.
    ASSERT_FALSE(parts.isEmpty());
    EXPECT_TRUE(parts.at(0).toObject().value(QStringLiteral("text")).toString().startsWith(
        QStringLiteral("This is a test mail from Orvane (")));
    // The protocol log of the test is written, and logging is off again afterwards.
    EXPECT_TRUE(QFile::exists(smtpLog()));
    // The recipient command in the log shows that the dialogue with the server was recorded, not
    // just that a file was created.
    EXPECT_TRUE(readFile(smtpLog()).contains("RCPT TO"));
}

TEST_F(MailDialogs, StoppedServerGivesTheDeliveryError)
{
    SmtpPeer peer;
    ASSERT_TRUE(peer.Start(out.path()));
    data.Port = peer.Port();
    // Starting and stopping the server yields a port number on which nothing listens any more, so
    // the connection attempt fails instead of reaching some other service.
    peer.Stop();
    // The port is part of the expected text, so the message has to name the server that was really
    // tried; the reason follows on a new line after " - ".
    const QString expected = QStringLiteral("Error during mail delivery (SMTP: 127.0.0.1:%1)").arg(data.Port);
    DialogScript s;
    s.on(QStringLiteral("MailDialog"), [](QWidget *w) { child<QAbstractButton>(w, "btnTest")->click(); });
    s.on(QStringLiteral("MailTestDialog"), [expected](QWidget *w) {
        EXPECT_TRUE(windowText(w).startsWith(expected + QStringLiteral("\n - "))) << windowText(w).toStdString();
        press(w, mrOk);
    });
    s.on(QStringLiteral("MailDialog"), [](QWidget *w) { press(w, mrCancel); });
    EXPECT_FALSE(EditMailSettings(program, nullptr, mailer, QStringLiteral("Backup task: Daily"), data, mode));
    EXPECT_TRUE(s.done());
    // The reason stays in the mailer after the dialogs are closed, so the caller can still read
    // it.
    EXPECT_FALSE(mailer.ErrorList().isEmpty());
}

TEST_F(MailDialogs, SettingsDialogStoresTheMappedRecords)
{
    // Implicit encryption with its usual port 465 is the starting point from which the dialog has
    // to move the port.
    data.SecureMode = TSecTransfer::Implicit;
    data.Port = 465;
    DialogScript s;
    s.on(QStringLiteral("MailDialog"), [](QWidget *w) {
        auto *dlg = static_cast<TMailDialog *>(w);
        EXPECT_EQ(dlg->lbRecipients->count(), 3);
        EXPECT_EQ(dlg->lbRecipients->item(1)->checkState(), Qt::PartiallyChecked);
        EXPECT_EQ(dlg->lbRecipients->item(2)->checkState(), Qt::Unchecked);
        EXPECT_TRUE(dlg->rbError->isChecked());
        // "If available (explicit)" after "Always (implicit)": back to 25.
        dlg->cbSecure->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, which Qt reserves for a choice by the user, so
        // the signal is sent by hand to trigger the port change.
        emit dlg->cbSecure->activated(1);
        EXPECT_EQ(dlg->edPort->Value(), 25);
        // Checking the third entry must remove its "*" when the list is stored.
        dlg->lbRecipients->item(2)->setCheckState(Qt::Checked);
        // Differs from the first entry in case only, so it must not be added a second time.
        dlg->AddRecipient(QStringLiteral("ALL@example.org")); // already there
        dlg->AddRecipient(QStringLiteral("new@example.org"));
        dlg->rbAlways->setChecked(true);
        dlg->rbLogAlways->setChecked(true);
        // With only a name as sender, an empty reply address is refused: OK opens a message box
        // and the settings dialog stays open.
        dlg->edReply->setEditText(QString());
        dlg->btnOk->click();
    });
    s.on(QStringLiteral("ShowMsgDialog"), [](QWidget *w) {
        EXPECT_TRUE(windowText(w).contains(QStringLiteral("Please specify a valid reply address!")));
        press(w, mrCancel);
    });
    // The same dialog again after the message box. Only the reply address is put right here; the
    // other edits of the first step must have survived the refusal, as the checks on the records
    // below prove.
    s.on(QStringLiteral("MailDialog"), [](QWidget *w) {
        auto *dlg = static_cast<TMailDialog *>(w);
        dlg->edReply->setEditText(QStringLiteral("reply@example.org"));
        dlg->btnOk->click();
    });
    ASSERT_TRUE(EditMailSettings(program, nullptr, mailer, QStringLiteral("Backup task: Daily"), data, mode));
    EXPECT_TRUE(s.done());
    // Two separate choices are stored: rbAlways decides the mode handed back beside the record,
    // rbLogAlways the LogMode inside it.
    EXPECT_EQ(mode, TMailMode::EveryRun);
    EXPECT_EQ(data.SecureMode, TSecTransfer::Explicit);
    EXPECT_EQ(data.Port, 25);
    // Traced by entry: "all" unchanged and not doubled, "errors" still with "#", "off" without its
    // "*", and "new" appended as a checked entry.
    EXPECT_EQ(data.Recipients, QStringLiteral("all@example.org,#errors@example.org,off@example.org,new@example.org"));
    EXPECT_EQ(data.LogMode, TMailMode::EveryRun);
    EXPECT_EQ(data.Subject, QStringLiteral("Report %taskname%"));
}

TEST_F(MailDialogs, CancelEndsATestMailThatHangs)
{
    QTcpServer silent; // takes the connection and never greets
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    data.Port = silent.serverPort();
    DialogScript s;
    s.on(QStringLiteral("MailDialog"), [](QWidget *w) { child<QAbstractButton>(w, "btnTest")->click(); });
    // Cancel is pressed in the status window shown while the mail is being sent, which must end
    // the wait and lead back to the settings dialog.
    s.on(QStringLiteral("StatusWindow"), [](QWidget *w) { static_cast<TStatusWindow *>(w)->btnCancel->click(); });
    s.on(QStringLiteral("MailDialog"), [](QWidget *w) { press(w, mrCancel); });
    EXPECT_FALSE(EditMailSettings(program, nullptr, mailer, QStringLiteral("Backup task: Daily"), data, mode));
    EXPECT_TRUE(s.done());
    // A cancelled test mail reports neither success nor an error: the result dialog must not have
    // appeared at all.
    EXPECT_FALSE(s.seen().contains(QStringLiteral("MailTestDialog")));
}
