// Screenshots of the FTP and mail dialogs (settings pages, proxy, folder browser, certificate,
// mail settings, delivery status) in the light and the dark style, at the scale this run was
// started with (CTest runs it at 1.0 and at 1.5), into <build>/screenshots. Each shot also checks
// that every control lies inside its window, that no caption is cut off and that no two controls
// share an accelerator.
#include "tasks/ui/ConfirmCertDlg.h"
#include "tasks/ui/FtpDirDlg.h"
#include "tasks/ui/FtpDlg.h"
#include "tasks/ui/FtpProxyDlg.h"
#include "tasks/ui/MailDlg.h"
#include "tasks/ui/MailTestDlg.h"

#include "foundation/DateTimeUtils.h"
#include "foundation/ProgramContext.h"
#include "tasks/FtpSettings.h"
#include "transfer/zMailer.h"
#include "ui/StyleUtils.h"

#include "DialogScript.h"
#include "support/gui/ShotChecks.h"

#include <QLineEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace orvtest;

namespace {

// Runs each dialog once per style and photographs it on the way. A test fills a settings record,
// queues handlers in a DialogScript under the object names of the windows it expects, and only
// then calls the entry function, which blocks while the handlers take the shots and close the
// dialogs. The false results show that the cancelled dialogs report no change, and done() shows
// that the queued handlers were used up. The folder browser is the exception: it is built
// directly, filled by hand and shown without a script.
class FtpMailShots : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        // The dark style's name has to be known before ApplyDarkStyle can switch to it. Every test
        // sets the style explicitly, so the outcome does not depend on the test that ran before.
        SetDarkStyleName(DarkStyleName);
        ApplyDarkStyle(tag() == QLatin1String("dark"));
    }
    void TearDown() override
    {
        // Windows that a failed step left open are closed before the style changes, and the light
        // style is put back for whatever test follows in the same process.
        closeLeftoverWindows();
        ApplyDarkStyle(false);
    }
    QString tag() const { return QLatin1String(GetParam()); }

    TProgramContext program; // the settings the dialogs are handed
};

} // namespace

TEST_P(FtpMailShots, FtpDialogs)
{
    TFtpParams p;
    InitFtpParams(p);
    p.Host = QStringLiteral("ftp.example.org");
    p.Username = QStringLiteral("backup");
    p.Password = "secret";
    p.Directory = QStringLiteral("/backups/%date%");
    p.SecureMode = 2;
    p.CertVerify = 2;
    p.Fingerprint = QStringLiteral("3f:12:aa:07:9c:41:de:55:0b:77:c2:19:e8:4a:60:d1");
    p.Proxy = {QStringLiteral("proxy.lan"), QStringLiteral("pu"), "pp", 8021, TIdFtpProxyType::Site};
    const QString t = tag();
    DialogScript s;
    // FtpDialog has two handlers, because the script meets this window twice: first to take the
    // shots and open the proxy dialog, then again, once the proxy dialog is gone, to be cancelled.
    s.on(QStringLiteral("FtpDialog"), [t](QWidget *w) {
        auto *dlg = static_cast<TFtpDialog *>(w);
        // The first settings page holds an inner set of three pages; their index goes into the
        // file name, for example ftpdialog-general0-light.
        for (int i = 0; i < 3; ++i) {
            dlg->pcOptions->setCurrentIndex(i);
            shoot(w, QStringLiteral("ftpdialog-general%1-").arg(i) + t);
        }
        dlg->pcSettings->setCurrentIndex(1);
        shoot(w, QStringLiteral("ftpdialog-advanced-") + t);
        dlg->pcSettings->setCurrentIndex(2);
        shoot(w, QStringLiteral("ftpdialog-certificate-") + t);
        // This click opens the proxy dialog from inside the handler, so the proxy handler runs
        // next and the Cancel handler of FtpDialog comes last.
        dlg->btProxy->click();
    });
    s.on(QStringLiteral("FtpProxyDialog"), [t](QWidget *w) {
        shoot(w, QStringLiteral("ftpproxy-") + t);
        press(w, mrCancel);
    });
    s.on(QStringLiteral("FtpDialog"), [](QWidget *w) { press(w, mrCancel); });
    EXPECT_FALSE(EditFtpSettings(program, nullptr, p, true, 0));
    EXPECT_TRUE(s.done());

    // Built and filled here instead of through an entry function, so the picture needs no FTP
    // server.
    TFtpDirDialog dir;
    dir.edBaseDir->setText(QStringLiteral("ftps://ftp.example.org:21/backups"));
    auto *root = new QTreeWidgetItem(dir.tvSubDirs, {QStringLiteral("/backups")});
    for (const char *n : {"daily", "monthly", "weekly"})
        new QTreeWidgetItem(root, {QLatin1String(n)});
    root->setExpanded(true);
    // Index 2 is "weekly", the third name added above; the edit field below gets the path of the
    // same folder so that tree and field agree in the picture.
    dir.tvSubDirs->setCurrentItem(root->child(2));
    dir.edSubDir->setText(QStringLiteral("/backups/weekly"));
    dir.show();
    // The shot is taken only after the window system has exposed the window; without that there
    // would be nothing reliable to photograph, so the test stops here.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dir));
    shoot(&dir, QStringLiteral("ftpdir-") + t);
    dir.hide();

    TCerticateInfo info;
    info.Server = QStringLiteral("ftps://ftp.example.org:21");
    info.Version = 3;
    info.SerialNumber = 4711;
    info.Issuer = QStringLiteral("/C=DE/O=Example Backup Services/CN=ftp.example.org");
    info.Fingerprint = p.Fingerprint;
    info.ValidUntil = Now() - 1; // expired: the lamp lights
    DialogScript s2;
    s2.on(QStringLiteral("ConfirmCertDialog"), [t](QWidget *w) {
        shoot(w, QStringLiteral("confirmcert-") + t);
        press(w, mrCancel);
    });
    EXPECT_FALSE(ShowConfirmCertDialog(info));
    EXPECT_TRUE(s2.done());
}

TEST_P(FtpMailShots, MailDialogs)
{
    TMailData d;
    InitMailData(d);
    d.SMTP = QStringLiteral("smtp.example.org");
    d.Username = QStringLiteral("backup@example.org");
    d.Password = QStringLiteral("secret");
    d.Sender = QStringLiteral("backup@example.org");
    d.ReplyTo = QStringLiteral("admin@example.org");
    // The three forms of an entry are all present: a plain address is shown checked, one with "#"
    // greyed and one with "*" unchecked.
    d.Recipients = QStringLiteral("admin@example.org,#oncall@example.org,*archive@example.org");
    d.Subject = QStringLiteral("Backup %taskname%: %result%");
    d.LogMode = TMailMode::OnError;
    d.ZipMode = TZipMode::Yes;
    d.Attachments = QStringLiteral("C:\\Reports\\summary.txt");
    TMailMode mode = TMailMode::EveryRun;
    TzMailer mailer;
    const QString t = tag();
    DialogScript s;
    s.on(QStringLiteral("MailDialog"), [t](QWidget *w) {
        shoot(w, QStringLiteral("maildialog-") + t);
        press(w, mrCancel);
    });
    EXPECT_FALSE(EditMailSettings(program, nullptr, mailer, QStringLiteral("Backup task: Daily documents"), d, mode));
    DialogScript s2;
    // Two handlers for the same window name are used in the order they were added, so they must
    // stand in the order of the two calls below, or the success and error pictures would swap
    // names.
    s2.on(QStringLiteral("MailTestDialog"), [t](QWidget *w) {
        shoot(w, QStringLiteral("mailtest-ok-") + t);
        press(w, mrOk);
    });
    s2.on(QStringLiteral("MailTestDialog"), [t](QWidget *w) {
        shoot(w, QStringLiteral("mailtest-error-") + t);
        press(w, mrOk);
    });
    ShowMailTestDialog(program.Settings.PrinterSettings, QStringLiteral("Mail notifications were sent to:\r\nadmin@example.org, oncall@example.org"),
                       QString(), 2);
    ShowMailTestDialog(program.Settings.PrinterSettings, QStringLiteral("Error during mail delivery (SMTP: smtp.example.org:25)\r\n - Could not deliver "
                                      "mail to archive@example.org!"),
                       QString(), 1);
    EXPECT_TRUE(s.done());
    EXPECT_TRUE(s2.done());
}

// The string does double duty: SetUp picks the style by comparing it with "dark", and it ends
// every file name, so the two runs of a test do not overwrite each other's pictures.
INSTANTIATE_TEST_SUITE_P(Styles, FtpMailShots, ::testing::Values("light", "dark"));
