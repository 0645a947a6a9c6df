// The FTP dialogs against a real server (pyftpdlib: plain, explicit and implicit TLS): the
// settings dialog stores the mapped record, the folder browser lists, ascends and picks folders,
// a wrong password and a refused certificate end with the error, the certificate is judged
// before the password is sent (the server's command log shows no login), a password typed for
// one connection stays out of the task, and Cancel ends a connection that hangs.
#include "tasks/ui/ConfirmCertDlg.h"
#include "tasks/ui/FtpDirDlg.h"
#include "tasks/ui/FtpDlg.h"
#include "tasks/ui/FtpProxyDlg.h"

#include "foundation/ProgramSettings.h"
#include "foundation/ProgramContext.h"
#include "foundation/MemIniFile.h"
#include "tasks/FtpSettings.h"
#include "tasks/TaskFileCoding.h"
#include "ui/NumberEdit.h"
#include "ui/RadioGroup.h"
#include "ui/StatusWindow.h"

#include "DialogScript.h"
#include "support/FtpPeer.h"
#include "support/PeerCerts.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTcpServer>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace orvtest;

namespace {

// Drives the modal FTP dialogs from queued DialogScript steps while the test body blocks inside
// EditFtpSettings or ShowFtpDirDialog. The steps must therefore be queued before the call, and the
// results are checked after it returns. The fixture shares one connection record, params, between
// set-up, peer and dialog: SetUp fills it, startPeer adds the port of the running server, and the
// dialog writes back to it when confirmed. Tests that care about the login read the server's
// command log, so they judge what reached the server and not just what the windows showed.
class FtpDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // This tree is what the browser tests expect to see listed: the top level holds backup and
        // photos, backup holds daily and weekly, and daily holds mon. Adding a folder here changes
        // those lists and the child indexes the steps use.
        for (const char *d : {"backup/daily/mon", "backup/weekly", "photos"})
            QDir().mkpath(root.path() + QLatin1Char('/') + QLatin1String(d));
        InitFtpParams(params);
        params.Host = QStringLiteral("127.0.0.1");
        params.Username = QStringLiteral("orvuser");
        params.Password = "orv-secret-9";
        params.Directory = QStringLiteral("/backup");
    }
    void TearDown() override { closeLeftoverWindows(); }

    // Call this in the test body, after SetUp has initialised params, because it overwrites the
    // port there. The TLS files are made just once, on the first mode that needs them, and a plain
    // server gets none. False means that either the files or the server could not be made, with
    // peer.Errors() holding the server's side.
    bool startPeer(FtpPeer::Mode mode)
    {
        if (mode != FtpPeer::Mode::Plain && tls.dir.isEmpty() && !MakeTlsFiles(certs.path(), tls))
            return false;
        if (!peer.Start(mode, root.path(), mode == FtpPeer::Mode::Plain ? nullptr : &tls,
                        {QStringLiteral("--command-log"), commandLog()}))
            return false;
        params.Port = peer.Port();
        return true;
    }
    QString commandLog() const { return work.file(QStringLiteral("commands.log")); }
    // Reduces each log line to its first word in upper case, so a line such as "user orvuser"
    // becomes "USER" and tests can look for a command without knowing its arguments. Blank lines
    // are dropped.
    QStringList commands() const
    {
        QStringList out;
        for (const QString &l : QString::fromUtf8(readFile(commandLog())).split(QLatin1Char('\n')))
            if (!l.trimmed().isEmpty())
                out << l.trimmed().section(QLatin1Char(' '), 0, 0).toUpper();
        return out;
    }

    // Three separate folders: the server publishes root, so the TLS files and the logs or settings
    // files in work must lie elsewhere or they would show up in the listings. They are declared
    // before peer, so they are destroyed after it and the server object goes before its folders.
    TempDir root, certs, work;
    TlsFiles tls;
    FtpPeer peer;
    TFtpParams params;
    TProgramContext program; // the settings file and log folder the dialog is handed
};

// Takes the direct children only, in the order the tree shows them. Comparisons with the result
// thus check the sorting as well as the names.
QStringList childTexts(QTreeWidgetItem *node)
{
    QStringList out;
    for (int i = 0; i < node->childCount(); ++i)
        out << node->child(i)->text(0);
    return out;
}

// Qt emits activated only when a user picks an item, not on setCurrentIndex. The signal is sent by
// hand so that code tied to it runs as it would after a real choice.
void selectSecure(QWidget *w, int index)
{
    auto *cb = child<QComboBox>(w, "cbSecure");
    cb->setCurrentIndex(index);
    emit cb->activated(index);
}

} // namespace

// Goes through OK twice: the first is refused because the server name is empty, and the dialog
// must stay open with its other edits intact for the second. Two further runs check the mode
// without case change and Cancel.
TEST_F(FtpDialogs, SettingsDialogStoresTheMappedRecord)
{
    params.UseTimeOffset = true;
    // Not a multiple of 60 on purpose: the field shows 330 / 60 = 5 without the remainder, and OK
    // stores 5 * 60 = 300.
    params.TimeOffset = 330;
    params.CaseMode = TTextChange::Lower;
    params.Proxy = {QStringLiteral("proxy.lan"), QStringLiteral("pu"), "pp", 8021, TIdFtpProxyType::Site};
    params.CertVerify = 2;
    params.Fingerprint = QStringLiteral("aa:bb");
    // A copy is needed because the call below writes into params; it shows which fields had to
    // pass through the dialog unchanged.
    const TFtpParams before = params;

    DialogScript s;
    s.on(QStringLiteral("FtpDialog"), [](QWidget *w) {
        EXPECT_EQ(child<TRangeEdit>(w, "edOffset")->text(), QStringLiteral("5"));
        EXPECT_TRUE(child<QCheckBox>(w, "cbLower")->isChecked());
        EXPECT_TRUE(child<QWidget>(w, "edFingerprint")->isEnabled());
        // Choosing entry 3 brings port 990, and going on to entry 1 leaves that port alone. The
        // record therefore ends with SecureMode 1 and port 990.
        selectSecure(w, 3);
        EXPECT_EQ(child<TRangeEdit>(w, "edtPort")->Value(), 990);
        selectSecure(w, 1);
        EXPECT_EQ(child<TRangeEdit>(w, "edtPort")->Value(), 990);
        child<QCheckBox>(w, "cbProxy")->click(); // unchecks
        child<QCheckBox>(w, "cbUpper")->click(); // and cbLower goes off
        EXPECT_FALSE(child<QCheckBox>(w, "cbLower")->isChecked());
        child<QComboBox>(w, "edServer")->setEditText(QString());
        child<QAbstractButton>(w, "btnOk")->click();
    });
    // This box opens inside the btnOk click of the step above, which has not returned yet. The
    // script can still serve it because its poll timer runs in the nested event loop.
    s.on(QStringLiteral("ShowMsgDialog"), [](QWidget *w) {
        EXPECT_TRUE(windowText(w).contains(QStringLiteral("Please specify an FTP server!")));
        press(w, mrCancel);
    });
    // The same dialog again, not a second one: it becomes the active modal window once the message
    // box is gone, and only then does this step match.
    s.on(QStringLiteral("FtpDialog"), [](QWidget *w) {
        child<QComboBox>(w, "edServer")->setEditText(QStringLiteral("ftp.example.org"));
        child<QAbstractButton>(w, "btnOk")->click();
    });
    ASSERT_TRUE(EditFtpSettings(program, nullptr, params, true, 0));
    EXPECT_TRUE(s.done());
    EXPECT_EQ(params.Host, QStringLiteral("ftp.example.org"));
    EXPECT_EQ(params.SecureMode, 1);
    EXPECT_EQ(params.Port, 990);
    EXPECT_EQ(params.TimeOffset, 300);
    EXPECT_EQ(params.CaseMode, TTextChange::Upper);
    // Unchecking the proxy box changes the mode alone. Server, port, user and password are kept,
    // so the proxy can be switched on again without retyping.
    EXPECT_EQ(params.Proxy.Mode, TIdFtpProxyType::Direct);
    EXPECT_EQ(params.Proxy.Server, before.Proxy.Server);
    EXPECT_EQ(params.Proxy.Port, before.Proxy.Port);
    EXPECT_EQ(params.Proxy.Username, before.Proxy.Username);
    EXPECT_EQ(params.Proxy.Password, before.Proxy.Password);
    EXPECT_EQ(params.CertVerify, 2);
    EXPECT_EQ(params.Fingerprint, QStringLiteral("aa:bb"));
    EXPECT_EQ(params.Password, before.Password);
    EXPECT_EQ(params.Directory, before.Directory);

    // A restore, verify or clean-up task never stores a case change; Cancel leaves the record.
    DialogScript s2;
    s2.on(QStringLiteral("FtpDialog"), [](QWidget *w) {
        EXPECT_FALSE(child<QCheckBox>(w, "cbUpper")->isVisible());
        child<QAbstractButton>(w, "btnOk")->click();
    });
    // The record still holds Upper from the first run. With false as the fourth argument the case
    // boxes are hidden, and OK resets the value to None instead of carrying it along.
    ASSERT_TRUE(EditFtpSettings(program, nullptr, params, false, 0));
    EXPECT_EQ(params.CaseMode, TTextChange::None);
    const TFtpParams kept = params;
    DialogScript s3;
    s3.on(QStringLiteral("FtpDialog"), [](QWidget *w) {
        child<QComboBox>(w, "edServer")->setEditText(QStringLiteral("other"));
        press(w, mrCancel);
    });
    EXPECT_FALSE(EditFtpSettings(program, nullptr, params, true, 0));
    // Compares the whole record, so an edit that leaks through Cancel in any compared field fails
    // here, not just the changed server name.
    EXPECT_TRUE(params == kept);
}

// The pass phrase of the client key is set on the certificate page, stored at once in the
// program's settings file, enciphered, and removed again when cleared. Nothing is built in.
TEST_F(FtpDialogs, ClientKeyPassPhraseIsSetOnTheCertificatePage)
{
    EXPECT_TRUE(program.ClientCerts->KeyPassphrase.isEmpty()); // nothing built in
    // Must be set before the dialog opens, since OK writes the pass phrase to this file at once.
    program.IniName = work.file(QStringLiteral("orvane.ini"));
    // The non-ASCII letter makes the encodings differ: the 10 characters take 11 bytes in UTF-8
    // and 20 in UTF-16. A mix-up of encodings on the way to the file or to the certificate data
    // would then show.
    const QString phrase = QStringLiteral("k3y-phr\u00e4se");
    DialogScript s;
    s.on(QStringLiteral("FtpDialog"), [&](QWidget *w) {
        auto *ed = child<QLineEdit>(w, "edKeyPwd");
        EXPECT_TRUE(ed->isVisible());
        EXPECT_TRUE(ed->text().isEmpty());
        EXPECT_EQ(ed->echoMode(), QLineEdit::Password);
        ed->setText(phrase);
        child<QAbstractButton>(w, "btnOk")->click();
    });
    ASSERT_TRUE(EditFtpSettings(program, nullptr, params, true, 2));
    EXPECT_EQ(program.ClientCerts->KeyPassphrase, phrase);
    TCertInfos certs;
    InitCertInfos(program, certs);
    EXPECT_EQ(certs.Password, phrase.toUtf8());
    const QByteArray file = readFile(program.IniName);
    EXPECT_FALSE(file.contains(phrase.toUtf8()));
    // The file is searched for the UTF-16 bytes too, as a plain phrase written in that encoding
    // would slip past the UTF-8 search.
    EXPECT_FALSE(file.contains(QByteArray(reinterpret_cast<const char *>(phrase.utf16()), phrase.size() * 2)));
    {
        TMemIniFile ini(program.IniName);
        // The counterpart of the two searches: the stored text must be readable again with the
        // default key, so the phrase was enciphered and not merely lost.
        EXPECT_EQ(PasswordFromStored(DefaultPasswordKeyText(), ini.ReadString(QStringLiteral("Config"), QStringLiteral("CertKeyPassword"), QString())), phrase);
    }

    // Cancel keeps it; clearing it removes the key from the file.
    DialogScript s2;
    s2.on(QStringLiteral("FtpDialog"), [&](QWidget *w) {
        EXPECT_EQ(child<QLineEdit>(w, "edKeyPwd")->text(), phrase);
        child<QLineEdit>(w, "edKeyPwd")->clear();
        press(w, mrCancel);
    });
    // The field was emptied before Cancel, so a phrase that survives shows that the edit is
    // applied on OK and not while typing.
    EXPECT_FALSE(EditFtpSettings(program, nullptr, params, true, 2));
    EXPECT_EQ(program.ClientCerts->KeyPassphrase, phrase);
    DialogScript s3;
    s3.on(QStringLiteral("FtpDialog"), [&](QWidget *w) {
        child<QLineEdit>(w, "edKeyPwd")->clear();
        child<QAbstractButton>(w, "btnOk")->click();
    });
    ASSERT_TRUE(EditFtpSettings(program, nullptr, params, true, 2));
    EXPECT_TRUE(program.ClientCerts->KeyPassphrase.isEmpty());
    // Opened anew after the last dialog has closed, so that it reflects what was saved. The entry
    // must be gone altogether; an empty value left behind would fail the check.
    TMemIniFile ini(program.IniName);
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("Config"), QStringLiteral("CertKeyPassword")));
    InitCertInfos(program, certs);
    EXPECT_TRUE(certs.Password.isEmpty());
}

TEST_F(FtpDialogs, BrowserListsAscendsAndPicksAFolder)
{
    ASSERT_TRUE(startPeer(FtpPeer::Mode::Plain)) << peer.Errors().toStdString();
    const quint16 port = peer.Port();
    DialogScript s;
    // This click does not return until the folder browser closes, so the following step runs
    // nested within it.
    s.on(QStringLiteral("FtpDialog"), [](QWidget *w) { child<QAbstractButton>(w, "btnDir")->click(); });
    s.on(QStringLiteral("FtpDirDialog"), [port](QWidget *w) {
        // The cast rests on the object name: a step runs only on a window with the name it was
        // queued for.
        auto *dlg = static_cast<TFtpDirDialog *>(w);
        EXPECT_EQ(dlg->edBaseDir->text(), QStringLiteral("ftp://127.0.0.1:%1/backup").arg(port));
        QTreeWidgetItem *top = dlg->tvSubDirs->topLevelItem(0);
        // A failed ASSERT in a step leaves just that lambda, not the test. The browser would then
        // stay open until the script's watchdog closes it, since a later step is still waiting.
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(top->text(0), QStringLiteral("/backup"));
        EXPECT_EQ(childTexts(top), (QStringList{QStringLiteral("daily"), QStringLiteral("weekly")}));
        // Expanding lists the folder's own subfolders.
        QTreeWidgetItem *daily = top->child(0);
        // The children are read in the next statement, so the listing has to be complete when
        // setExpanded returns. A listing made in the background would break this check.
        daily->setExpanded(true);
        EXPECT_EQ(childTexts(daily), QStringList{QStringLiteral("mon")});
        dlg->tvSubDirs->setCurrentItem(daily->child(0));
        EXPECT_EQ(dlg->edSubDir->text(), QStringLiteral("/backup/daily/mon"));
        // One up: the server's root.
        dlg->btnDirUp->click();
        // Fetched again because going up gives the tree another top item; top and daily from
        // before must not be used any more.
        top = dlg->tvSubDirs->topLevelItem(0);
        EXPECT_EQ(top->text(0), QStringLiteral("/"));
        EXPECT_EQ(childTexts(top), (QStringList{QStringLiteral("backup"), QStringLiteral("photos")}));
        EXPECT_EQ(dlg->edBaseDir->text(), QStringLiteral("ftp://127.0.0.1:%1/").arg(port));
        dlg->tvSubDirs->setCurrentItem(top->child(1));
        EXPECT_EQ(dlg->edSubDir->text(), QStringLiteral("/photos"));
        dlg->btnOk->click();
    });
    // Back in the settings dialog, the picked folder has replaced "/backup" in the field, and OK
    // then carries it into the record.
    s.on(QStringLiteral("FtpDialog"), [](QWidget *w) {
        EXPECT_EQ(child<QComboBox>(w, "edDir")->currentText(), QStringLiteral("/photos"));
        child<QAbstractButton>(w, "btnOk")->click();
    });
    ASSERT_TRUE(EditFtpSettings(program, nullptr, params, true, 0));
    EXPECT_TRUE(s.done());
    EXPECT_EQ(params.Directory, QStringLiteral("/photos"));
}

TEST_F(FtpDialogs, WrongPasswordEndsWithTheError)
{
    ASSERT_TRUE(startPeer(FtpPeer::Mode::Plain)) << peer.Errors().toStdString();
    params.Password = "wrong";
    DialogScript s;
    s.on(QStringLiteral("ShowMsgDialog"), [](QWidget *w) {
        EXPECT_TRUE(windowText(w).contains(QStringLiteral("Connection to FTP server failed")));
        press(w, mrCancel);
    });
    QString selected;
    EXPECT_FALSE(ShowFtpDirDialog(program, nullptr, params, QString(), selected));
    EXPECT_TRUE(s.done());
    // seen() records modal windows that no step was queued for as well, so this proves that the
    // browser never came up, however briefly the script would have met it.
    EXPECT_FALSE(s.seen().contains(QStringLiteral("FtpDirDialog")));
}

TEST_F(FtpDialogs, PasswordTypedForBrowsingStaysOutOfTheTask)
{
    ASSERT_TRUE(startPeer(FtpPeer::Mode::Plain)) << peer.Errors().toStdString();
    params.Password.clear();
    DialogScript s;
    s.on(QStringLiteral("FtpDialog"), [](QWidget *w) { child<QAbstractButton>(w, "btnDir")->click(); });
    s.on(QStringLiteral("PasswordDialog"), [](QWidget *w) {
        EXPECT_TRUE(windowText(w).contains(QStringLiteral("requires a password!")));
        child<QLineEdit>(w, "edtPwd")->setText(QStringLiteral("orv-secret-9"));
        press(w, mrOk);
    });
    s.on(QStringLiteral("FtpDirDialog"), [](QWidget *w) {
        auto *dlg = static_cast<TFtpDirDialog *>(w);
        // Child 1 of "/backup" is weekly, as daily sorts before it.
        dlg->tvSubDirs->setCurrentItem(dlg->tvSubDirs->topLevelItem(0)->child(1));
        dlg->btnOk->click();
    });
    s.on(QStringLiteral("FtpDialog"), [](QWidget *w) {
        // Checked while the dialog is open again: the typed password must not appear in its field,
        // or OK would store it in the task.
        EXPECT_TRUE(child<QLineEdit>(w, "edtFtpPwd")->text().isEmpty());
        child<QAbstractButton>(w, "btnOk")->click();
    });
    ASSERT_TRUE(EditFtpSettings(program, nullptr, params, true, 0));
    EXPECT_TRUE(s.done());
    EXPECT_EQ(params.Directory, QStringLiteral("/backup/weekly"));
    EXPECT_TRUE(params.Password.isEmpty());
}

TEST_F(FtpDialogs, CertificateIsConfirmedBeforeTheLogin)
{
    ASSERT_TRUE(startPeer(FtpPeer::Mode::Explicit)) << peer.Errors().toStdString();
    params.SecureMode = 2;
    // With 1 the user is asked about the certificate; with 2, as in the next test, it is compared
    // with the stored fingerprint and no question appears.
    params.CertVerify = 1;
    const QString expected = tls.serverMd5;

    // Refused: the server never sees the user name or the password.
    DialogScript s;
    s.on(QStringLiteral("ConfirmCertDialog"), [expected](QWidget *w) {
        auto *dlg = static_cast<TConfirmCertDialog *>(w);
        EXPECT_EQ(dlg->leFingerprint->text().toLower(), expected); // as openssl x509 -fingerprint -md5 shows it
        EXPECT_TRUE(dlg->leServer->text().startsWith(QStringLiteral("ftps://127.0.0.1:")));
        press(w, mrCancel);
    });
    s.on(QStringLiteral("ShowMsgDialog"), [](QWidget *w) {
        EXPECT_TRUE(windowText(w).contains(QStringLiteral("Connection to FTP server failed")));
        press(w, mrCancel);
    });
    QString selected;
    EXPECT_FALSE(ShowFtpDirDialog(program, nullptr, params, QString(), selected));
    EXPECT_TRUE(s.done());
    // AUTH shows that the log works and that the TLS negotiation began. Without it, the missing
    // USER and PASS could also mean that no connection was made.
    EXPECT_TRUE(commands().contains(QStringLiteral("AUTH")));
    EXPECT_FALSE(commands().contains(QStringLiteral("USER")));
    EXPECT_FALSE(commands().contains(QStringLiteral("PASS")));

    // Accepted: the login follows and the folders are listed.
    DialogScript s2;
    s2.on(QStringLiteral("ConfirmCertDialog"), [](QWidget *w) { press(w, mrOk); });
    s2.on(QStringLiteral("FtpDirDialog"), [](QWidget *w) {
        auto *dlg = static_cast<TFtpDirDialog *>(w);
        EXPECT_EQ(childTexts(dlg->tvSubDirs->topLevelItem(0)),
                  (QStringList{QStringLiteral("daily"), QStringLiteral("weekly")}));
        press(w, mrCancel);
    });
    // False because the browser is cancelled, not because the connection failed; the listed
    // folders and the PASS command show that the login went through.
    EXPECT_FALSE(ShowFtpDirDialog(program, nullptr, params, QString(), selected));
    EXPECT_TRUE(s2.done());
    EXPECT_TRUE(commands().contains(QStringLiteral("PASS")));
}

TEST_F(FtpDialogs, FingerprintIsComparedBeforeTheLogin)
{
    ASSERT_TRUE(startPeer(FtpPeer::Mode::Implicit)) << peer.Errors().toStdString();
    params.SecureMode = 3;
    params.CertVerify = 2;
    // Well formed, with the 16 bytes of an MD5 value, so it is refused for not matching and not
    // for its form.
    params.Fingerprint = QStringLiteral("00:11:22:33:44:55:66:77:88:99:aa:bb:cc:dd:ee:ff");
    DialogScript s;
    s.on(QStringLiteral("ShowMsgDialog"), [](QWidget *w) { press(w, mrCancel); });
    QString selected;
    EXPECT_FALSE(ShowFtpDirDialog(program, nullptr, params, QString(), selected));
    EXPECT_TRUE(s.done());
    EXPECT_FALSE(commands().contains(QStringLiteral("USER")));
    EXPECT_FALSE(commands().contains(QStringLiteral("PASS")));

    // The right fingerprint (implicit TLS): no question, the folders are listed, and the
    // protocol log is written when asked for.
    params.Fingerprint = tls.serverMd5.toUpper();
    const QString log = work.file(QStringLiteral("OrvFtp.log"));
    DialogScript s2;
    s2.on(QStringLiteral("FtpDirDialog"), [](QWidget *w) {
        auto *dlg = static_cast<TFtpDirDialog *>(w);
        dlg->tvSubDirs->setCurrentItem(dlg->tvSubDirs->topLevelItem(0)->child(0));
        dlg->btnOk->click();
    });
    // The fourth argument names the protocol log. The login takes place in this run, so the log
    // has had the chance to pick up the password that must not be in it.
    EXPECT_TRUE(ShowFtpDirDialog(program, nullptr, params, log, selected));
    EXPECT_TRUE(s2.done());
    // s2 was created after the refused run, so its list covers this connection alone.
    EXPECT_FALSE(s2.seen().contains(QStringLiteral("ConfirmCertDialog")));
    EXPECT_EQ(selected, QStringLiteral("/backup/daily"));
    EXPECT_TRUE(QFile::exists(log));
    EXPECT_FALSE(readFile(log).contains("orv-secret-9"));
}

TEST_F(FtpDialogs, CancelEndsAConnectionThatHangs)
{
    // A server that takes the connection and never greets.
    QTcpServer silent;
    // No port is given, so Qt picks a free one, and serverPort() is valid only after this call.
    // The system completes the connection by itself, which leaves the client waiting for a
    // greeting.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    params.Port = silent.serverPort();
    DialogScript s;
    s.on(QStringLiteral("StatusWindow"), [](QWidget *w) {
        auto *status = static_cast<TStatusWindow *>(w);
        EXPECT_TRUE(status->btnCancel->isVisible());
        status->btnCancel->click();
    });
    QString selected;
    EXPECT_FALSE(ShowFtpDirDialog(program, nullptr, params, QString(), selected));
    EXPECT_TRUE(s.done());
    EXPECT_FALSE(s.seen().contains(QStringLiteral("ShowMsgDialog"))); // cancelled, not failed
}

TEST_F(FtpDialogs, ProxySettingsCheckThePortAndCheckTheBox)
{
    // Cleared so that the box starts unchecked; the click below then checks it, which is what
    // opens the proxy settings.
    params.Proxy = TFtpProxyParams();
    DialogScript s;
    s.on(QStringLiteral("FtpDialog"), [](QWidget *w) {
        auto *dlg = static_cast<TFtpDialog *>(w);
        EXPECT_FALSE(dlg->cbProxy->isChecked());
        EXPECT_FALSE(dlg->btProxy->isEnabled());
        dlg->cbProxy->click(); // checking the box opens the proxy settings
    });
    s.on(QStringLiteral("FtpProxyDialog"), [](QWidget *w) {
        child<QLineEdit>(w, "edProxy")->setText(QStringLiteral("proxy.lan"));
        // Above 65535, the highest port number, so OK must be refused with a message and the proxy
        // dialog must stay open.
        child<QLineEdit>(w, "edtPort")->setText(QStringLiteral("70000"));
        child<QLineEdit>(w, "edUser")->setText(QStringLiteral("pu"));
        child<QLineEdit>(w, "edProxyPwd")->setText(QStringLiteral("proxy-pw"));
        EXPECT_FALSE(child<QWidget>(w, "cbShowPwd")->isVisible());
        press(w, mrOk);
    });
    s.on(QStringLiteral("ShowMsgDialog"), [](QWidget *w) {
        EXPECT_TRUE(windowText(w).contains(QStringLiteral("Invalid port number (70000)")));
        press(w, mrCancel);
    });
    s.on(QStringLiteral("FtpProxyDialog"), [](QWidget *w) {
        // Only the port is corrected here. Server, user and password are expected in the record at
        // the end, so the refused OK must not have cleared them.
        child<QLineEdit>(w, "edtPort")->setText(QStringLiteral("8021"));
        static_cast<TFtpProxyDialog *>(w)->rgMethod->SetItemIndex(2); // "Send command OPEN"
        press(w, mrOk);
    });
    s.on(QStringLiteral("FtpDialog"), [](QWidget *w) {
        auto *dlg = static_cast<TFtpDialog *>(w);
        EXPECT_TRUE(dlg->cbProxy->isChecked());
        // The settings dialog shows server and port joined by a colon, while the record keeps them
        // as two fields.
        EXPECT_EQ(dlg->edProxy->text(), QStringLiteral("proxy.lan:8021"));
        press(w, mrOk);
    });
    ASSERT_TRUE(EditFtpSettings(program, nullptr, params, true, 1));
    EXPECT_TRUE(s.done());
    EXPECT_EQ(params.Proxy.Mode, TIdFtpProxyType::Open);
    EXPECT_EQ(params.Proxy.Server, QStringLiteral("proxy.lan"));
    EXPECT_EQ(params.Proxy.Port, 8021);
    EXPECT_EQ(params.Proxy.Username, QStringLiteral("pu"));
    EXPECT_EQ(params.Proxy.Password, QByteArray("proxy-pw"));
}
