// The mail report of a backup run started with its window, against a real SMTP server
// (aiosmtpd): while the mail goes out the status window says "Sending mail" under the run
// window's caption and the run window takes no input; a failed delivery is logged and shown in
// an error box; a quiet run shows neither. The run's exit code never changes with the mail.
#include "RunWindowFixture.h"

#include "engine/MailReport.h"
#include "support/SmtpPeer.h"
#include "transfer/zMailer.h"
#include "ui/KitConsts.h"
#include "ui/StatusWindow.h"

using namespace orvtest;

namespace {

class RunWindowMail : public RunWindowTest
{
protected:
    void SetUp() override
    {
        RunWindowTest::SetUp();
        ASSERT_TRUE(smtp.Start(mails.file(QStringLiteral("mails")), QStringLiteral("refused")));
        // What the windows look like at the moment the mail component sends.
        ProgramMailReport().Hooks.BeforeSend = [this](TzMailer &) {
            ++sends;
            TStatusWindow *s = windows.MailStatus();
            statusVisible = s->isVisible();
            statusTitle = s->windowTitle();
            statusText = s->StatusLabel->text();
            progressEnabled = windows.Progress()->isEnabled();
            progressTitle = windows.Progress()->windowTitle();
        };
    }
    void TearDown() override
    {
        ProgramMailReport().Hooks.BeforeSend = nullptr;
        RunWindowTest::TearDown();
    }
    QString mailTask(const QString &name, const QString &recipients)
    {
        writeFiles(2, 1000);
        const quint16 port = smtp.Port();
        return saveTask(name, [&](TTaskSettings &s) {
            s.MailMode = TMailMode::EveryRun;
            s.MailData.SMTP = QStringLiteral("127.0.0.1");
            s.MailData.Port = port;
            s.MailData.Sender = QStringLiteral("backup@example.org");
            s.MailData.Recipients = recipients;
        });
    }

    TempDir mails;
    SmtpPeer smtp;
    int sends = 0;
    bool statusVisible = false, progressEnabled = true;
    QString statusTitle, statusText, progressTitle;
};

TEST_F(RunWindowMail, SendingShowsTheStatusWindowAndAFailureAnErrorBox)
{
    // delivered: the status window over a disabled run window, gone afterwards; no box
    {
        const QString file = mailTask(QStringLiteral("mailok"), QStringLiteral("a@example.org"));
        EXPECT_EQ(runTask(file), 0) << logOf(QStringLiteral("mailok")).toStdString();
        EXPECT_EQ(sends, 1);
        EXPECT_TRUE(statusVisible);
        EXPECT_EQ(statusText, gtx("Sending mail"));
        EXPECT_FALSE(statusTitle.isEmpty());
        // the run window's caption (the end screen has closed by now: the window is hidden)
        EXPECT_EQ(statusTitle, progressTitle);
        EXPECT_FALSE(windows.MailStatus()->isVisible());
        EXPECT_TRUE(windows.Progress()->isEnabled());
        EXPECT_EQ(answered, 0);
        EXPECT_EQ(smtp.Count(), 1);
        EXPECT_TRUE(logOf(QStringLiteral("mailok")).contains(QStringLiteral("  ==> Mail notifications were sent to: a@example.org")));
    }
    // refused: logged, an error box with the same text; the run's code stays 0
    {
        QString shown;
        answer([&](QWidget *w) {
            shown = textsOf(w);
            // the status window is gone before the box
            EXPECT_FALSE(windows.MailStatus()->isVisible());
            // the box's one button
            for (TButton *b : w->findChildren<TButton *>())
                if (b->isVisible()) {
                    b->click();
                    return;
                }
            ADD_FAILURE() << "no button in " << w->windowTitle().toStdString();
            w->close();
        });
        const QString file = mailTask(QStringLiteral("mailbad"), QStringLiteral("refused@example.org"));
        EXPECT_EQ(runTask(file), 0);
        EXPECT_EQ(answered, 1);
        const QString error = QStringLiteral("Error during mail delivery (SMTP: 127.0.0.1:%1)").arg(smtp.Port());
        EXPECT_TRUE(shown.contains(error)) << shown.toStdString();
        EXPECT_TRUE(logOf(QStringLiteral("mailbad")).contains(QStringLiteral("  *** ") + error));
        EXPECT_TRUE(windows.Progress()->isEnabled());
    }
}

TEST_F(RunWindowMail, QuietRunShowsNoStatusWindowAndNoBox)
{
    const QString file = mailTask(QStringLiteral("quiet"), QStringLiteral("refused@example.org"));
    control.RunTaskList(file, TThreadPriority::Normal, TInteraction::Quiet);
    EXPECT_EQ(sends, 1);
    EXPECT_FALSE(statusVisible);
    EXPECT_TRUE(progressEnabled);
    EXPECT_EQ(answered, 0);
    EXPECT_TRUE(logOf(QStringLiteral("quiet")).contains(QStringLiteral("  *** Error during mail delivery")));
}

} // namespace
