// The check on request as the main window runs it, against a real HTTPS server on 127.0.0.1:
// the offer, the location file, the save step, the download with its SHA-256 check, earlier
// downloads removed, the note where the installer was saved (it is never started), the settings
// written; and the boxes for no update, no server and a download whose digest differs.
#include "app/UpdateDlg.h"

#include "foundation/ProgramSettings.h"
#include "foundation/UnicodeIniFile.h"
#include "support/HttpsPeer.h"
#include "support/PeerCerts.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "support/gui/GuiScreens.h"
#include "support/gui/ModalDriver.h"
#include "foundation/ProgramContext.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

ORV_GUI_SCREENS("one-screen-1080");

namespace {

// 200013 bytes in all. The server's digest file is computed from this same constant, and the tests
// compare the saved file with it byte by byte.
const QByteArray Installer = QByteArray("MZ installer ") + QByteArray(200000, 'i');

// Connects a TUpdateFlow to a local HTTPS server and to temporary drives. SetUp publishes
// everything but the .ver file; each test that needs an offer or a comparison writes that one
// itself, as the version in it decides what the flow does.
class UpdateFlow : public ::testing::Test
{
protected:
    // The order matters: the certificates must exist before the server starts with them, and the
    // server must run before its address can go into the configuration. A failed ASSERT here keeps
    // the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(orvtest::MakeTlsFiles(certs.path(), tls));
        ASSERT_TRUE(peer.Start(root.path(), tls)) << peer.Errors().toStdString();
        // Makes the certificate folder drive D:, so that D:\root.pem, set below as the root for
        // the TLS check, is the file just created.
        drives.addDrive('D', certs.path());
        put("orv-setup-6340.exe", Installer);
        put("orv-setup-6340.sha256", QCryptographicHash::hash(Installer, QCryptographicHash::Sha256).toHex() + "\n");
        // The location file is named after the version's first two parts (63) and holds the name
        // of the installer to fetch (6340 for 6.3.40).
        put("orv-setup-63.loc", "orv-setup-6340.exe\r\n");
        drives.write(cfg, "[Updates]\r\nUrl=" + (peer.BaseUrl() + QStringLiteral("orvane/download/")).toUtf8() + "\r\n");
        host.CfgFile = cfg;
        host.ProgramVersion = QStringLiteral("6.3.34");
        host.DocsDir = QStringLiteral("C:\\Docs\\");
        host.Ssl.Root = QStringLiteral("D:\\root.pem");
        // Stands in for the save dialog: it records the folder and name proposed and answers with
        // saveAs. The two differ on purpose, so a test can tell whether the flow uses the answer
        // or its own proposal.
        host.SaveAs = [this](const QString &dir, const QString &name) {
            proposed = dir + name;
            return saveAs;
        };
        program.Settings.StartSettings.ProxySettings = TProxyParams();
    }
    void TearDown() override { orvtest::closeLeftoverWindows(); }
    // Stores a file below the server's root in the folder that the configured Url points to; both
    // spellings of "orvane/download/" must stay alike.
    void put(const char *name, const QByteArray &data) { root.write(QStringLiteral("orvane/download/") + QLatin1String(name), data); }
    // Reads the text of the next message box and closes it. A timer looks for it, so that the
    // download window, which is active while it runs, is never taken for the box.
    struct BoxReader {
        // Keeps a reference to text, so the string must be declared before the reader and outlive
        // it. The timer starts at once; create the reader before the check begins.
        explicit BoxReader(QString &text)
        {
            timer.setInterval(20);
            QObject::connect(&timer, &QTimer::timeout, [this, &text] {
                for (QWidget *w : QApplication::topLevelWidgets()) {
                    auto *form = qobject_cast<TForm *>(w);
                    auto *l = w->findChild<QLabel *>(QStringLiteral("stInfo"));
                    // A window counts as the box only if it is a visible TForm with this object
                    // name and has the stInfo label. The others, such as the update dialog that
                    // ModalDriver handles, are passed over.
                    if (!form || !l || !w->isVisible() || w->objectName() != QLatin1String("ShowMsgDialog"))
                        continue;
                    text = l->text();
                    // Stopping the timer is also the sign for done(), and it keeps a second box
                    // from overwriting the text.
                    timer.stop();
                    form->SetModalResult(mrOk);
                    return;
                }
            });
            timer.start();
        }
        bool done() const { return !timer.isActive(); }
        QTimer timer;
    };
    // Declared before the server, so that on destruction the server goes first and its folders
    // after it.
    orvtest::TempDir certs, root;
    orvtest::TlsFiles tls;
    orvtest::HttpsPeer peer;
    orvtest::TempDrives drives;
    const QString cfg = QStringLiteral("C:\\orvane.cfg");
    TUpdateFlow::THost host;
    TProgramContext program;
    QString proposed, saveAs = QStringLiteral("C:\\Setup\\orv-setup-6340.exe");
};

// Follows the whole path of an accepted offer: ModalDriver presses OK in the offer, the SaveAs
// hook gives the target, the download is checked, and BoxReader closes the final note.
TEST_F(UpdateFlow, OfferDownloadAndSavedNote)
{
    put("orv-setup-63.ver", "6.3.40\r\n");
    // A download of an earlier version in the target folder, to be removed after the new one is
    // saved. keep.exe lies beside it to show that other programs are left alone.
    drives.write(QStringLiteral("C:\\Setup\\orv-setup-6334.exe"), "old installer");
    drives.write(QStringLiteral("C:\\Setup\\keep.exe"), "other");
    TUpdateFlow flow(nullptr, host, program.Settings.StartSettings);
    QString note;
    orvtest::ModalDriver d(60000);
    d.step([](QWidget *w) {
         auto *dlg = qobject_cast<TUpdateDialog *>(w);
         ASSERT_NE(dlg, nullptr);
         EXPECT_FALSE(dlg->btnNo->isVisible());   // no "No" for a check on request
         dlg->btnOk->click();
     });
    BoxReader box(note);
    flow.CheckForUpdate();
    // The work may go on after CheckForUpdate returns, so the event loop is run until the flow
    // reports that it has ended. If it doesn't, the test stops before looking at files that may be
    // half written.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !flow.IsUpdating(); }, 30000));
    EXPECT_TRUE(d.done());
    EXPECT_TRUE(box.done());
    EXPECT_EQ(proposed, QStringLiteral("C:\\Docs\\orvane\\Setup\\orv-setup-6340.exe"));
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Setup\\orv-setup-6340.exe")), Installer);
    EXPECT_TRUE(note.startsWith(QStringLiteral("Download was successful!"))) << note.toStdString();
    EXPECT_TRUE(note.contains(QStringLiteral("\"C:\\Setup\\orv-setup-6340.exe\""))) << note.toStdString();
    EXPECT_FALSE(QFile::exists(drives.host(QStringLiteral("C:\\Setup\\orv-setup-6334.exe"))));   // earlier download gone
    EXPECT_TRUE(QFile::exists(drives.host(QStringLiteral("C:\\Setup\\keep.exe"))));
    EXPECT_FALSE(flow.IsUpdating());
    TUnicodeIniFile ini(cfg, TUnicodeIniFile::TOpenMode::Read);
    // The version is stored without the line break that the served .ver file has at its end.
    EXPECT_EQ(ini.ReadString(QStringLiteral("Updates"), QStringLiteral("LastCheckedVersion"), QString()), QStringLiteral("6.3.40"));
    // The folder of the file really chosen, with its closing backslash, and not the proposed one
    // below C:\Docs.
    EXPECT_EQ(ini.ReadString(QStringLiteral("Updates"), QStringLiteral("DownloadDir"), QString()), QStringLiteral("C:\\Setup\\"));
    EXPECT_TRUE(ini.ReadString(QStringLiteral("Updates"), QStringLiteral("LastCheck"), QString()).contains(QStringLiteral(" ; ")));
}

// No offer appears in either case, so no ModalDriver is needed. In the first row the server names
// the version that the program already has.
TEST_F(UpdateFlow, BoxesOfTheCheckOnRequest)
{
    struct Case {
        const char *version;       // nullptr: the server is stopped
        const char *boxStart;
    } cases[] = {
        {"6.3.34", "There is no new update available!"},
        {nullptr, "Update server is not available!\n"},
    };
    // The row that stops the server must stay last, because nothing starts it again.
    for (const Case &c : cases) {
        if (c.version)
            put("orv-setup-63.ver", c.version);
        else
            peer.Stop();
        TUpdateFlow flow(nullptr, host, program.Settings.StartSettings);
        QString text;
        BoxReader box(text);
        flow.CheckForUpdate();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !flow.IsUpdating(); }, 30000));
        EXPECT_TRUE(box.done());
        EXPECT_TRUE(text.startsWith(QString::fromLatin1(c.boxStart))) << text.toStdString();
    }
}

TEST_F(UpdateFlow, DigestThatDiffersIsReported)
{
    put("orv-setup-63.ver", "6.3.40");
    // Replaces the right digest from SetUp. It has the length of a SHA-256 digest in hex, so what
    // fails is the comparison and not the form of the file.
    put("orv-setup-6340.sha256", QByteArray(64, 'a'));
    drives.write(QStringLiteral("C:\\Setup\\readme.txt"), "x");
    TUpdateFlow flow(nullptr, host, program.Settings.StartSettings);
    QString text;
    orvtest::ModalDriver d(60000);
    d.step([](QWidget *w) { qobject_cast<TUpdateDialog *>(w)->btnOk->click(); });
    BoxReader box(text);
    flow.CheckForUpdate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !flow.IsUpdating(); }, 30000));
    EXPECT_TRUE(d.done());
    EXPECT_TRUE(box.done());
    // BaseUrl ends with a slash, so it is put directly before the path. The whole text is
    // compared, source address and target path included.
    EXPECT_EQ(text, QStringLiteral("Error on downloading update (SHA256 verification failed!)\nfrom \"%1orvane/download/orv-setup-6340.exe\"\n"
                                   "to \"C:\\Setup\\orv-setup-6340.exe\"")
                        .arg(peer.BaseUrl()))
        << text.toStdString();
    // the refused file stays where it was saved
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Setup\\orv-setup-6340.exe")), Installer);
}

// In the weekly check the offer has a "No" button. Pressing it must still store the version and
// the time of the check, or the same question would be due again at the next start.
TEST_F(UpdateFlow, WeeklyCheckNoIsRemembered)
{
    put("orv-setup-63.ver", "6.3.40");
    program.Settings.StartSettings.CheckUpdates = true;
    // last check long ago: the weekly check is due on any day
    drives.write(cfg, "[Updates]\r\nUrl=" + (peer.BaseUrl() + QStringLiteral("orvane/download/")).toUtf8()
                          + "\r\nWeekDay=1\r\nLastCheck=40000 ; 2009-07-06\r\n");
    {
        // The inner block ends the life of the flow before the configuration is read back and a
        // second flow is made.
        TUpdateFlow flow(nullptr, host, program.Settings.StartSettings);
        orvtest::ModalDriver d(60000);
        d.step([](QWidget *w) {
            auto *dlg = qobject_cast<TUpdateDialog *>(w);
            ASSERT_NE(dlg, nullptr);
            EXPECT_TRUE(dlg->btnNo->isVisible());
            dlg->btnNo->click();
        });
        flow.AutoCheckForUpdate(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !flow.IsUpdating(); }, 30000));
        EXPECT_TRUE(d.done());
    }
    TUnicodeIniFile ini(cfg, TUnicodeIniFile::TOpenMode::Read);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Updates"), QStringLiteral("LastCheckedVersion"), QString()), QStringLiteral("6.3.40"));
    // LastCheck begins with a day number of five digits, so the first five characters show whether
    // the old 40000 was replaced.
    EXPECT_NE(ini.ReadString(QStringLiteral("Updates"), QStringLiteral("LastCheck"), QString()).left(5), QStringLiteral("40000"));
    // the next weekly check is not due; with "noupdate" nothing starts either
    TUpdateFlow again(nullptr, host, program.Settings.StartSettings);
    // A new flow knows of the earlier check only through the configuration file, so this also
    // shows that the stored values are read back.
    again.AutoCheckForUpdate(true);
    EXPECT_FALSE(again.IsUpdating());
}

// Covers a configuration file that does not exist yet and no file name at all. In both cases the
// flow settles on a weekday from 1 to 7 and starts no check.
TEST_F(UpdateFlow, FirstWeeklyCheckOnlyChoosesADay)
{
    put("orv-setup-63.ver", "6.3.40");
    program.Settings.StartSettings.CheckUpdates = true;
    for (const QString &file : {QStringLiteral("C:\\new.cfg"), QString()}) {
        host.CfgFile = file;
        TUpdateFlow flow(nullptr, host, program.Settings.StartSettings);
        flow.AutoCheckForUpdate(true);
        EXPECT_FALSE(flow.IsUpdating());   // nothing stored: the last check was yesterday
        EXPECT_GE(flow.Settings.UpdateDay, 1);
        EXPECT_LE(flow.Settings.UpdateDay, 7);
        if (!file.isEmpty()) {
            TUnicodeIniFile ini(file, TUnicodeIniFile::TOpenMode::Read);
            // The chosen day must be in the file straight away, although no check ran; otherwise
            // the next start would find nothing stored and choose again.
            EXPECT_EQ(ini.ReadInteger(QStringLiteral("Updates"), QStringLiteral("WeekDay"), 0), flow.Settings.UpdateDay);
        }
    }
}

} // namespace
