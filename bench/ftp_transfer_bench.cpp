// FTP transfer speed of TExtFtp against curl on the same local server (pyftpdlib on 127.0.0.1):
// upload and download of one file, in clear and with explicit TLS (protected data channel).
// Prints MB/s of both clients and the ratio; the server is the same for both, so the ratio shows
// what the client costs.
#include "transfer/ExtFtp.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr qint64 Size = 256LL << 20;
const char *User = "bench";
const char *Pass = "bench-pass";

struct Server {
    QProcess proc;
    quint16 port = 0;
    bool start(const QString &script, const QString &root, bool tls, const QString &dir)
    {
        QStringList args{script, QStringLiteral("--root"), root, QStringLiteral("--user"), QString::fromLatin1(User),
                         QStringLiteral("--password"), QString::fromLatin1(Pass)};
        if (tls)
            args << QStringLiteral("--mode") << QStringLiteral("explicit") << QStringLiteral("--cert")
                 << dir + QStringLiteral("/server.crt") << QStringLiteral("--key") << dir + QStringLiteral("/server.key");
        proc.start(QStringLiteral("/usr/bin/python3"), args);
        QByteArray out;
        for (int i = 0; i < 100 && !out.contains('\n'); ++i) {
            proc.waitForReadyRead(100);
            out += proc.readAllStandardOutput();
        }
        port = quint16(out.mid(5).trimmed().toUInt());
        return port != 0;
    }
    ~Server()
    {
        proc.terminate();
        proc.waitForFinished(3000);
    }
};

double mbps(qint64 bytes, qint64 ms)
{
    return ms > 0 ? double(bytes) / 1048576.0 / (double(ms) / 1000.0) : 0;
}

double curlRun(const QStringList &args)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(QStringLiteral("curl"), args);
    p.waitForFinished(600000);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::printf("curl failed (%d): %s\n", p.exitCode(), p.readAllStandardError().constData());
        return 0;
    }
    return mbps(Size, t.elapsed());
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/root");
    QDir().mkpath(root);
    // The server script: first argument, else $ORV_SOURCE_DIR, else the checkout above build/bench.
    QString script;
    if (argc > 1)
        script = QString::fromLocal8Bit(argv[1]);
    else if (!qEnvironmentVariableIsEmpty("ORV_SOURCE_DIR"))
        script = qEnvironmentVariable("ORV_SOURCE_DIR") + QStringLiteral("/tests/peers/ftp_server.py");
    else
        script = QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath() + QStringLiteral("/../../tests/peers/ftp_server.py");
    // Throw-away certificates: the server's, and a client certificate for the client's TLS.
    for (const char *name : {"server", "client"}) {
        QProcess gen;
        gen.setStandardOutputFile(QProcess::nullDevice());
        gen.setStandardErrorFile(QProcess::nullDevice());
        gen.start(QStringLiteral("openssl"),
                          {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                           QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                           QStringLiteral("-keyout"), dir.path() + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".key"),
                           QStringLiteral("-out"), dir.path() + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".crt"),
                           QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")});
        gen.waitForFinished(30000);
    }
    QFile::copy(dir.path() + QStringLiteral("/server.crt"), dir.path() + QStringLiteral("/root.pem"));
    const QString local = dir.path() + QStringLiteral("/data.bin");
    {
        QFile f(local);
        f.open(QIODevice::WriteOnly);
        QByteArray block(1 << 20, Qt::Uninitialized);
        quint32 x = 7;
        for (char &c : block)
            c = char((x = x * 1103515245u + 12345u) >> 24);
        for (qint64 i = 0; i < Size; i += block.size())
            f.write(block);
    }
    std::printf("FTP transfer of %lld MiB to pyftpdlib on 127.0.0.1 (MB/s, ours / curl)\n", Size >> 20);
    for (const bool tls : {false, true}) {
        Server server;
        if (!server.start(script, root, tls, dir.path())) {
            std::printf("server did not start\n");
            return 1;
        }
        TExtFtp ftp(nullptr, dir.path(), QStringLiteral("root.pem"), QStringLiteral("client.crt"), QStringLiteral("client.key"), {});
        TFtpParams p;
        p.Host = QStringLiteral("127.0.0.1");
        p.Port = server.port;
        p.Username = QString::fromLatin1(User);
        p.SecureMode = tls ? 2 : 0;
        ftp.SetParams(p);
        ftp.Password = QString::fromLatin1(Pass);
        if (!ftp.DoConnect(1, false)) {
            std::printf("connect failed: %s\n", qPrintable(ftp.IndyError()));
            return 1;
        }
        QElapsedTimer t;
        t.start();
        const quint32 up = ftp.CopyFile(local, QStringLiteral("ours.bin"));
        const double oursUp = mbps(Size, t.elapsed());
        QFile sink(dir.path() + QStringLiteral("/back.bin"));
        sink.open(QIODevice::ReadWrite | QIODevice::Truncate);
        t.restart();
        const quint32 down = ftp.Fill(QStringLiteral("ours.bin"), &sink);
        const double oursDown = mbps(Size, t.elapsed());
        sink.close();
        ftp.Disconnect();

        const QString url = QStringLiteral("ftp://127.0.0.1:%1/").arg(server.port);
        QStringList common{QStringLiteral("-sS"), QStringLiteral("-u"), QString::fromLatin1(User) + QLatin1Char(':') + QString::fromLatin1(Pass)};
        if (tls)
            common << QStringLiteral("--ssl-reqd") << QStringLiteral("-k") << QStringLiteral("--tls-max") << QStringLiteral("1.2");
        const double curlUp = curlRun(common + QStringList{QStringLiteral("-T"), local, url + QStringLiteral("curl.bin")});
        const double curlDown = curlRun(common + QStringList{QStringLiteral("-o"), dir.path() + QStringLiteral("/curl-back.bin"),
                                                              url + QStringLiteral("curl.bin")});
        std::printf("%-9s upload   %8.1f / %8.1f  ratio %.2f%s\n", tls ? "TLS" : "clear", oursUp, curlUp,
                    curlUp > 0 ? oursUp / curlUp : 0.0, up ? "  (upload failed)" : "");
        std::printf("%-9s download %8.1f / %8.1f  ratio %.2f%s\n", tls ? "TLS" : "clear", oursDown, curlDown,
                    curlDown > 0 ? oursDown / curlDown : 0.0, down ? "  (download failed)" : "");
    }
    return 0;
}
