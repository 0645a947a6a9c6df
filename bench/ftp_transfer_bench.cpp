// FTP transfer speed of TExtFtp against curl on the same local server (pyftpdlib on 127.0.0.1):
// upload and download of one file, in clear and with explicit TLS (protected data channel).
// Each transfer is timed from the connection to the logout on both sides (curl logs in for every
// transfer, so ours does too), ORV_BENCH_ROUNDS times (at least 3); medians; ratio = project time /
// peer time. The server is the same for both, so the ratio shows what the client costs. A curl
// that fails (or a server that does not start) ends the program with exit code 2; the copies
// are compared with the source outside the timing.
#include "BenchSupport.h"
#include "transfer/ExtFtp.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <sys/prctl.h>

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
        // the server ends with the benchmark, however that ends
        proc.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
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

bool sameFile(const QString &a, const QString &b)
{
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    while (!fa.atEnd())
        if (fa.read(1 << 20) != fb.read(1 << 20))
            return false;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir(bench::WorkBase() + QStringLiteral("/ftp-bench-XXXXXX"));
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
    const int cores = bench::PinToCores();
    std::printf("FTP transfer of %lld MiB to pyftpdlib on 127.0.0.1, login to logout; medians of %d rounds; "
                "ratio = project time / peer time\n", Size >> 20, bench::Rounds());
    bench::PrintConditions(cores);
    const double mib = double(Size) / (1 << 20);
    // A failing peer ends the benchmark through the end of its server and work folder.
    bench::PeerFailuresThrow() = true;
    try {
        for (const bool tls : {false, true}) {
            Server server;
            if (!server.start(script, root, tls, dir.path()))
                bench::PeerFailed(QStringLiteral("the FTP server did not start"));
            TFtpParams p;
            p.Host = QStringLiteral("127.0.0.1");
            p.Port = server.port;
            p.Username = QString::fromLatin1(User);
            p.SecureMode = tls ? 2 : 0;
            // One session of ours: connect and log in, run the transfer, log out; seconds or -1.
            auto session = [&](const std::function<quint32(TExtFtp &)> &transfer) {
                QElapsedTimer t;
                t.start();
                TExtFtp ftp(nullptr, dir.path(), QStringLiteral("root.pem"), QStringLiteral("client.crt"), QStringLiteral("client.key"), {});
                ftp.SetParams(p);
                ftp.Password = QString::fromLatin1(Pass);
                if (!ftp.DoConnect(1, false)) {
                    std::fprintf(stderr, "connect failed: %s\n", qPrintable(ftp.IndyError()));
                    return -1.0;
                }
                const quint32 code = transfer(ftp);
                ftp.Disconnect();
                if (code) {
                    std::fprintf(stderr, "transfer failed: %08x %s\n", code, qPrintable(ftp.IndyError()));
                    return -1.0;
                }
                return t.nsecsElapsed() / 1e9;
            };
            const QString back = dir.path() + QStringLiteral("/back.bin");
            const double oursUp = bench::MedianOf(
                [&](int) { return session([&](TExtFtp &ftp) { return ftp.CopyFile(local, QStringLiteral("ours.bin")); }); },
                QStringLiteral("upload"), false);
            if (!sameFile(local, root + QStringLiteral("/ours.bin")))
                bench::ProjectFailed(QStringLiteral("the uploaded file differs"));
            const double oursDown = bench::MedianOf(
                [&](int) {
                    return session([&](TExtFtp &ftp) {
                        QFile sink(back);
                        sink.open(QIODevice::ReadWrite | QIODevice::Truncate);
                        return ftp.Fill(QStringLiteral("ours.bin"), &sink);
                    });
                },
                QStringLiteral("download"), false);
            if (!sameFile(local, back))
                bench::ProjectFailed(QStringLiteral("the downloaded file differs"));

            const QString url = QStringLiteral("ftp://127.0.0.1:%1/").arg(server.port);
            QStringList common{QStringLiteral("-sS"), QStringLiteral("-u"), QString::fromLatin1(User) + QLatin1Char(':') + QString::fromLatin1(Pass)};
            if (tls)
                common << QStringLiteral("--ssl-reqd") << QStringLiteral("-k") << QStringLiteral("--cert") << dir.path() + QStringLiteral("/client.crt") << QStringLiteral("--key")
                       << dir.path() + QStringLiteral("/client.key");
            const double curlUp = bench::MedianOf(
                [&](int) { return bench::RunPeer(QStringLiteral("curl"), common + QStringList{QStringLiteral("-T"), local, url + QStringLiteral("curl.bin")}); },
                QStringLiteral("curl upload"), true);
            const QString curlBack = dir.path() + QStringLiteral("/curl-back.bin");
            const double curlDown = bench::MedianOf(
                [&](int) { return bench::RunPeer(QStringLiteral("curl"), common + QStringList{QStringLiteral("-o"), curlBack, url + QStringLiteral("curl.bin")}); },
                QStringLiteral("curl download"), true);
            if (!sameFile(local, root + QStringLiteral("/curl.bin")) || !sameFile(local, curlBack))
                bench::PeerFailed(QStringLiteral("curl's copies differ"));
            std::printf("%s: ours up %.0f MiB/s, down %.0f MiB/s; curl up %.0f MiB/s, down %.0f MiB/s\n", tls ? "TLS" : "clear",
                        mib / oursUp, mib / oursDown, mib / curlUp, mib / curlDown);
            bench::PrintRatio(tls ? "TLS upload" : "clear upload", oursUp, curlUp, "curl");
            bench::PrintRatio(tls ? "TLS download" : "clear download", oursDown, curlDown, "curl");
        }
    } catch (const bench::PeerFailure &) {
        return 2;
    }
    return 0;
}
