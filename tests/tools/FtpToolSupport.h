// The FTP side of the tool tests: a pyftpdlib server (plain or with TLS required) whose root is
// the host folder of drive "F:", so that tests write the remote backup layout with the same
// helpers as local backups, and task files that point the tools at it.
#pragma once

#include "ToolTestSupport.h"

#include "support/FtpPeer.h"
#include "support/PeerCerts.h"
#include "tasks/FtpSettings.h"
#include "tools/ToolRun.h"
#include "tasks/ToolTasks.h"

#include <QDir>
#include <QFile>

namespace tt {

class FtpToolFixture : public ToolFixture
{
protected:
    void SetUp() override
    {
        ToolFixture::SetUp();
        drives.addDrive(u'F');
        QString error;
        ASSERT_TRUE(orvtest::MakeTlsFiles(certs.path(), tls, &error)) << error.toStdString();
        const QString dir = progDir.path() + QLatin1Char('/');
        ASSERT_TRUE(QFile::copy(tls.dir + QStringLiteral("/root.pem"), dir + QStringLiteral("orvaneroot.pem")));
        ASSERT_TRUE(QFile::copy(tls.dir + QStringLiteral("/client.crt"), dir + QStringLiteral("orvane.crt")));
        ASSERT_TRUE(QFile::copy(tls.dir + QStringLiteral("/client.key"), dir + QStringLiteral("orvane.key")));
        // the program's client certificates, presented by the runs of this program
        ProgramContext().ClientCerts->Folder = dir;
        ProgramContext().ClientCerts->KeyPassphrase = QString::fromLatin1(tls.clientKeyPass);
        makeDir(QStringLiteral("F:\\bak"));
        makeDir(QStringLiteral("C:\\Tasks"));
    }
    void TearDown() override
    {
        peer.Stop();
        *ProgramContext().ClientCerts = TClientCertificates{};
        ToolFixture::TearDown();
    }

    // Starts the server on drive F:; secure asks for TLS before the login.
    void startServer(bool secure, const QStringList &extra = {})
    {
        ASSERT_TRUE(peer.Start(secure ? orvtest::FtpPeer::Mode::Required : orvtest::FtpPeer::Mode::Plain,
                               drives.root(u'F'), secure ? &tls : nullptr, extra))
            << peer.Errors().toStdString();
        m_secure = secure;
    }

    TFtpParams params(const QString &directory = QStringLiteral("/bak")) const
    {
        TFtpParams p;
        InitFtpParams(p);
        p.Host = QStringLiteral("127.0.0.1");
        p.Port = peer.Port();
        p.Username = peer.User();
        p.Password = peer.Password();
        p.Directory = directory;
        p.SecureMode = m_secure ? 2 : 0;
        p.ConnTimeout = 5000;
        p.ResponseTimeOut = 10000;
        if (m_secure) {
            p.CertVerify = 2;
            p.Fingerprint = tls.serverMd5;
        }
        return p;
    }

    // A backup copy on the server (drive F:) of a source file on C:, in one stored form.
    void backup(Form f, const QString &src, const QString &remote)
    {
        ASSERT_EQ(backupFile(f, src, QStringLiteral("F:") + remote + storageExt(f)), 0u);
    }

    TToolRunOptions options(TToolLog *log, TToolUi *ui = nullptr)
    {
        TToolRunOptions o;
        o.Log = log;
        o.Ui = ui;
        o.Program = &ProgramContext(); // the program whose certificates the fixture set
        return o;
    }

    orvtest::TempDir certs, progDir;
    orvtest::TlsFiles tls;
    orvtest::FtpPeer peer;
    bool m_secure = false;
};

inline void writeHostFile(const QString &host, const QByteArray &data)
{
    QFile f(host);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// A log that keeps its lines after the run closed it.
class KeptLog : public TToolFileLog
{
public:
    QStringList kept;
    void CloseLogFile(int ResultCode) override
    {
        kept = Lines();
        TToolFileLog::CloseLogFile(ResultCode);
    }
};

inline QString joined(const KeptLog &log)
{
    return log.kept.join(u'\n') + u'\n' + log.Errors().join(u'\n');
}

} // namespace tt
