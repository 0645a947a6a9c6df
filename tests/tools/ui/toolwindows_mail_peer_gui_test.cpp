// The mail report of a tool task set up in its window: "Send mail" opens the task window's mail
// dialog, the settings confirmed there go into the task file (the password enciphered), and the
// real program's unattended run of that file reports to a real SMTP server (aiosmtpd) that asks
// for a login. With a wrong password the log says that the mail failed and why, and neither
// password appears in the log or the task file.
#include "tools/ui/CleanupDlg.h"
#include "foundation/PasswordCipher.h"
#include "tools/ui/RestoreDlg.h"
#include "tools/ui/ToolWindows.h"
#include "tools/ui/VerifyDlg.h"

#include "tools/ToolTestSupport.h"

#include "foundation/GetText.h"
#include "tasks/ui/MailDlg.h"
#include "ui/HistoryCombo.h"
#include "ui/NewPwdDlg.h"
#include "ui/NumberEdit.h"

#include "support/ProgramRun.h"
#include "support/SmtpPeer.h"
#include "support/gui/ModalDriver.h"

#include "ToolWindowTestSupport.h"

#include <QApplication>
#include <QLineEdit>

using namespace tt;
using orvtest::ModalDriver;

namespace {

class ToolWindowsMail : public ToolFixture
{
protected:
    void SetUp() override
    {
        ToolFixture::SetUp();
        makeDir(QStringLiteral("C:\\Tasks"));
        write(QStringLiteral("E:\\Bak\\a.txt"), "alpha");
        write(QStringLiteral("C:\\Data\\a.txt"), "alpha");
    }
    void TearDown() override
    {
        FreeToolWindows();
        orvtest::closeLeftoverWindows();
        ToolFixture::TearDown();
    }

    int orvane(const QString &action, const QString &task)
    {
        const QString ini = dir.file(QStringLiteral("cfg/orvane.ini"));
        const QStringList args = QStringList{u'/' + action} + orvtest::headlessOptions(ini) + QStringList{task};
        return orvtest::ProgramRun().args(args).drives(drives).workDir(dir.path()).run().exitCode;
    }

    // The task file as text (stored as UTF-16 with a byte-order mark).
    QString taskText(const QString &task)
    {
        const QByteArray raw = drives.read(task);
        return QString::fromUtf16(reinterpret_cast<const char16_t *>(raw.constData()), raw.size() / 2);
    }

    orvtest::TempDir dir;
};

// Fills the mail dialog: server, login and password (through its password dialog), sender,
// one recipient, mail always; then OK.
void fillMailDialog(ModalDriver &d, quint16 port, const QString &caption)
{
    d.stepNew([port, caption](QWidget *w) {
         auto *m = qobject_cast<TMailDialog *>(w);
         ASSERT_NE(m, nullptr) << w->metaObject()->className();
         EXPECT_TRUE(m->lbTask->text().contains(caption)) << m->lbTask->text().toStdString();
         m->edServer->setEditText(QStringLiteral("127.0.0.1"));
         m->edPort->SetValue(port);
         m->edUsername->setEditText(QStringLiteral("mailer"));
         m->edSender->setEditText(QStringLiteral("tools@example.org"));
         m->AddRecipient(QStringLiteral("admin@example.org"));
         m->rbAlways->setChecked(true);
         m->bbPassword->click();
     })
        .stepNew([](QWidget *w) {
            auto *p = qobject_cast<TNewPwdDialog *>(w);
            ASSERT_NE(p, nullptr) << w->metaObject()->className();
            p->edtPwd->setText(QStringLiteral("Mail-Secret-91"));
            p->edtRepPwd->setText(QStringLiteral("Mail-Secret-91"));
            p->OKBtn->click();
        })
        .stepNew([](QWidget *w) {
            auto *m = qobject_cast<TMailDialog *>(w);
            ASSERT_NE(m, nullptr) << w->metaObject()->className();
            m->btnOk->click();
        });
}

} // namespace

TEST_F(ToolWindowsMail, SendMailSetInTheWindowReachesTheServerWithItsLogin)
{
    orvtest::SmtpPeer smtp;
    smtp.RequireLogin(QStringLiteral("mailer"), QStringLiteral("Mail-Secret-91"));
    ASSERT_TRUE(smtp.Start(dir.file(QStringLiteral("mails"))));

    struct Case
    {
        const char *kind, *action, *task;
        QString caption;
    } cases[] = {
        {"restore", "restore", "C:\\Tasks\\mail.rsj", gtx("Restore task")},
        {"verify", "verify", "C:\\Tasks\\mail.vfj", gtx("Verify task")},
        {"cleanup", "clean", "C:\\Tasks\\mail.cuj", gtx("Cleanup task")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        const QString task = QLatin1String(c.task);
        const QString kind = QLatin1String(c.kind);
        TToolForm *form = kind == QLatin1String("restore") ? static_cast<TToolForm *>(RestoreWindow())
            : kind == QLatin1String("verify")              ? static_cast<TToolForm *>(VerifyWindow())
                                                           : static_cast<TToolForm *>(CleanupWindow());
        // the location of each tool (the clean-up deletes nothing: no file is old enough)
        for (QComboBox *b : form->findChildren<QComboBox *>())
            if (b->objectName() == QLatin1String("cbSource") || b->objectName() == QLatin1String("cbDir"))
                b->setEditText(QStringLiteral("E:\\Bak"));
            else if (b->objectName() == QLatin1String("cbDest"))
                b->setEditText(kind == QLatin1String("verify") ? QStringLiteral("C:\\Data") : QStringLiteral("C:\\Out"));
        if (auto *v = qobject_cast<TVerifyDialog *>(form))
            v->rbtSelect->setChecked(true);
        if (auto *r = qobject_cast<TRestoreDialog *>(form))
            r->rbtSelect->setChecked(true);
        if (auto *cl = qobject_cast<TCleanUpDialog *>(form)) {
            cl->Age.Before->setChecked(true);
            cl->Age.Date->setDate(QDate(2001, 1, 1));
        }
        form->AskTaskFile = [task](bool, const QString &) { return task; };

        ModalDriver d;
        d.step([](QWidget *w) {
            auto *f = qobject_cast<TToolForm *>(w);
            ASSERT_NE(f, nullptr);
            ASSERT_TRUE(f->MailBtn->isEnabled());
            f->cbMail->click();
        });
        fillMailDialog(d, smtp.Port(), c.caption);
        d.step([](QWidget *w) {
            auto *f = qobject_cast<TToolForm *>(w);
            ASSERT_NE(f, nullptr);
            EXPECT_TRUE(f->cbMail->isChecked());
            EXPECT_EQ(f->EditStatus, TEditStatus::Changed);
            f->SaveAsBtn->click();
            f->bbtBack->click();
        });
        form->ShowModal();
        ASSERT_TRUE(d.done());
        ASSERT_EQ(form->TaskFile, task);

        // the task file holds the mail settings, the password enciphered
        const QString text = taskText(task);
        EXPECT_TRUE(text.contains(QStringLiteral("127.0.0.1"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Mail-Secret-91"))) << text.toStdString();

        // the real program's run of the file sends the report with the login
        const int before = smtp.Count();
        EXPECT_EQ(orvane(QLatin1String(c.action), task), 0);
        ASSERT_EQ(smtp.Count(), before + 1);
        EXPECT_TRUE(smtp.Message(before + 1).value(QStringLiteral("authenticated")).toBool());
    }

    // a wrong password: the run's log says that the mail failed and why; the password is in
    // neither the log nor the task file
    smtp.Stop();
    smtp.RequireLogin(QStringLiteral("mailer"), QStringLiteral("Other-Secret-55"));
    ASSERT_TRUE(smtp.Start(dir.file(QStringLiteral("mails2"))));
    TRestoreSettings r;
    InitRestoreSettings(r);
    ASSERT_TRUE(LoadRestoreTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\mail.rsj"), r));
    EXPECT_EQ(r.MailData.Password, QStringLiteral("Mail-Secret-91"));
    r.MailData.Port = smtp.Port();
    r.LogMode = 3;
    r.LogName = QStringLiteral("C:\\Logs\\mail.log");
    ASSERT_TRUE(SaveRestoreTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\mail.rsj"), r));
    EXPECT_EQ(orvane(QStringLiteral("restore"), QStringLiteral("C:\\Tasks\\mail.rsj")), 0);
    EXPECT_EQ(smtp.Count(), 0);
    const QString log = QString::fromUtf8(drives.read(QStringLiteral("C:\\Logs\\mail.log")));
    EXPECT_TRUE(log.contains(QStringLiteral("  *** Error during mail delivery (SMTP: 127.0.0.1:%1)").arg(smtp.Port())))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("      - Authentication"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("Mail-Secret-91")));
    EXPECT_FALSE(taskText(QStringLiteral("C:\\Tasks\\mail.rsj")).contains(QStringLiteral("Mail-Secret-91")));
}
