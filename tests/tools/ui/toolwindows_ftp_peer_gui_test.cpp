// The tool windows over a real FTP server (pyftpdlib): a server certificate that needs the user's
// word is asked about in the window with its fingerprint (Yes goes on, No connects nothing), the
// confirmation window of a restore and a clean-up decides exactly what is restored or deleted,
// and a verification over FTP compares what the server holds.
#include "tools/ui/CleanupDlg.h"
#include "foundation/PasswordCipher.h"
#include "tools/ui/ConfirmFilesDlg.h"
#include "tools/ui/RestoreDlg.h"
#include "tools/ui/ToolWindows.h"
#include "tools/ui/VerifyDlg.h"

#include "tools/FtpToolSupport.h"

#include "foundation/GetText.h"
#include "support/gui/ModalDriver.h"

#include "ToolWindowTestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

using namespace tt;
using orvtest::ModalDriver;
using namespace twt;

namespace {

class ToolWindowsFtp : public FtpToolFixture
{
protected:
    void SetUp() override
    {
        FtpToolFixture::SetUp();
        endScreens().clear();
        // the windows work for the program whose certificates the fixture set
        RestoreWindow()->SetProgram(&ProgramContext());
        VerifyWindow()->SetProgram(&ProgramContext());
        CleanupWindow()->SetProgram(&ProgramContext());
    }
    void TearDown() override
    {
        FreeToolWindows();
        orvtest::closeLeftoverWindows();
        FtpToolFixture::TearDown();
    }
    void makeRemote()
    {
        for (const char *f : {"a.txt", "b.txt", "sub\\c.txt"}) {
            write(QStringLiteral("F:\\bak\\") + QLatin1String(f), QByteArray("remote ") + f);
            write(QStringLiteral("C:\\Data\\") + QLatin1String(f), QByteArray("remote ") + f);
        }
    }
    QStringList filesBelow(const QString &w) { return treeOf(host(w)).keys(); }
};

// Deselects the entry named Name in the first directory that shows it, then confirms.
void deselectAndConfirm(QWidget *w, const QString &Name)
{
    auto *c = qobject_cast<TConfirmFiles *>(w);
    ASSERT_NE(c, nullptr) << w->windowTitle().toStdString();
    for (int n = 0; n < c->Model.NodeCount(); ++n) {
        c->ShowNode(n);
        for (int r = 0; r < c->Rows().size(); ++r)
            if (c->Model.List()->Strings(c->Rows().at(r)) == Name) {
                c->ToggleRowAt(r);
                c->btYes->click();
                return;
            }
    }
    ADD_FAILURE() << "no row " << Name.toStdString();
}

} // namespace

TEST_F(ToolWindowsFtp, RestoreAsksAboutTheCertificateAndRestoresTheConfirmedFiles)
{
    startServer(true);
    makeRemote();
    TRestoreSettings s;
    InitRestoreSettings(s);
    s.FtpBackup = true;
    s.FtpParams = params();
    s.FtpParams.CertVerify = 1; // the user confirms an unknown certificate
    s.FtpParams.Fingerprint.clear();
    s.DestDir = QStringLiteral("C:\\Out");
    s.Overwrite = 0;
    const QString task = QStringLiteral("C:\\Tasks\\ftp.rsj");
    ASSERT_TRUE(SaveRestoreTask(DefaultPasswordKeyText(), task, s));

    for (bool accept : {false, true}) {
        QString question;
        ModalDriver d(30000);
        d.step([accept](QWidget *w) {
             afterRun(RestoreWindow(), closeForm);
             qobject_cast<TToolForm *>(w)->bbtStart->click();
         })
            .stepNew([&question, accept](QWidget *w) {
                question = textOf(w);
                if (accept)
                    onConfirmWindow(RestoreWindow(), [](QWidget *c) { deselectAndConfirm(c, QStringLiteral("b.txt")); });
                press(w, accept ? mrYes : mrNo);
            });
        if (!accept)
            d.stepNew([](QWidget *w) {
                // the connection failed: the window says so
                EXPECT_TRUE(textOf(w).contains(gtx("Connection to FTP server failed")));
                QTest::keyClick(w, Qt::Key_Return);
            });
        QString name;
        EditRestoreTask(task, name);
        EXPECT_TRUE(d.done()) << accept;
        EXPECT_TRUE(question.contains(tls.serverMd5, Qt::CaseInsensitive))
            << question.toStdString() << " / " << tls.serverMd5.toStdString();
        if (!accept) {
            EXPECT_FALSE(QFileInfo::exists(host(QStringLiteral("C:\\Out"))));
        }
    }
    EXPECT_EQ(filesBelow(QStringLiteral("C:\\Out")), (QStringList{QStringLiteral("a.txt"), QStringLiteral("sub/c.txt")}));
    // the copy phase reached the progress window: its end screen counts the files
    EXPECT_TRUE(endScreens().contains(QStringLiteral("2 files restored"))) << endScreens().join(u'|').toStdString();
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\sub\\c.txt")), QByteArray("remote sub\\c.txt"));
}

TEST_F(ToolWindowsFtp, CleanupDeletesTheConfirmedFilesAndVerifyCompares)
{
    startServer(false);
    makeRemote();
    TCleanupSettings c;
    InitCleanupSettings(c);
    c.FtpBackup = true;
    c.FtpParams = params();
    c.AgeMode = 0;
    ASSERT_TRUE(SaveCleanupTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\ftp.cuj"), c));
    TVerifySettings v;
    InitVerifySettings(v);
    v.FtpBackup = true;
    v.FtpParams = params();
    v.Origin = false;
    v.DestDir = QStringLiteral("C:\\Data");
    ASSERT_TRUE(SaveVerifyTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\ftp.vfj"), v));

    // verify first: the server holds what C:\Data holds
    {
        ModalDriver d(30000);
        d.step([](QWidget *w) {
            auto *f = qobject_cast<TToolForm *>(w);
            afterRun(f, [](TToolForm *f) {
                EXPECT_EQ(f->LastRun.ExitCode, 0);
                EXPECT_EQ(qobject_cast<TVerifyDialog *>(f)->Tool.Examined(), 3);
                closeForm(f);
            });
            f->bbtStart->click();
        });
        QString name;
        EditVerifyTask(QStringLiteral("C:\\Tasks\\ftp.vfj"), name);
        EXPECT_TRUE(d.done());
    }
    {
        ModalDriver d(30000);
        d.step([](QWidget *w) {
             afterRun(qobject_cast<TToolForm *>(w), closeForm);
             qobject_cast<TToolForm *>(w)->bbtStart->click();
         }).stepNew([](QWidget *w) { deselectAndConfirm(w, QStringLiteral("a.txt")); });
        QString name;
        EditCleanupTask(QStringLiteral("C:\\Tasks\\ftp.cuj"), name);
        EXPECT_TRUE(d.done());
    }
    EXPECT_EQ(filesBelow(QStringLiteral("F:\\bak")), QStringList{QStringLiteral("a.txt")});
}
