/*
 * Makes the key pairs and certificates by running openssl once per step. MakeTlsFiles fills in the
 * paths, creates the server and client pairs, copies the server certificate as the root and reads
 * its fingerprint back. The first step that fails ends the call with false.
 */
#include "PeerCerts.h"

#include <QFile>
#include <QProcess>

namespace orvtest {

namespace {

bool run(const QStringList &args, QString *error, QByteArray *out = nullptr)
{
    QProcess p;
    p.start(QStringLiteral("openssl"), args);
    // A program that cannot be started also ends up here, because waitForFinished then returns
    // false.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("openssl %1 failed: %2").arg(args.join(QLatin1Char(' ')),
                                                                  QString::fromLocal8Bit(p.readAllStandardError()));
        return false;
    }
    if (out)
        *out = p.readAllStandardOutput();
    return true;
}

} // namespace

bool MakeTlsFiles(const QString &dir, TlsFiles &f, QString *error)
{
    // The names are set before openssl runs, so they are filled in even when the call returns
    // false.
    f.dir = dir;
    f.serverCert = dir + QStringLiteral("/server.crt");
    f.serverKey = dir + QStringLiteral("/server.key");
    f.rootCert = dir + QStringLiteral("/root.pem");
    f.clientCert = dir + QStringLiteral("/client.crt");
    f.clientKey = dir + QStringLiteral("/client.key");
    f.clientKeyPass = "client-key-pass";
    const QStringList ec = {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                            QStringLiteral("ec_paramgen_curve:prime256v1")};
    // With -nodes the key stays unencrypted, so a server can load it without a pass phrase. The
    // address is also given as an IP subjectAltName, since TLS clients match an IP address against
    // that entry.
    if (!run(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec
                 + QStringList{QStringLiteral("-nodes"), QStringLiteral("-keyout"), f.serverKey, QStringLiteral("-out"),
                               f.serverCert, QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                               QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                               QStringLiteral("subjectAltName=IP:127.0.0.1")},
             error))
        return false;
    // Without -nodes openssl encrypts the key, using the pass phrase from -passout.
    if (!run(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec
                 + QStringList{QStringLiteral("-keyout"), f.clientKey, QStringLiteral("-passout"),
                               QStringLiteral("pass:") + QString::fromLatin1(f.clientKeyPass), QStringLiteral("-out"),
                               f.clientCert, QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                               QStringLiteral("/CN=orvane-client")},
             error))
        return false;
    // QFile::copy does not overwrite, so a root left by an earlier call in the same folder has to
    // go first.
    QFile::remove(f.rootCert);
    if (!QFile::copy(f.serverCert, f.rootCert)) {
        if (error)
            *error = QStringLiteral("cannot copy the root certificate");
        return false;
    }
    QByteArray out;
    if (!run({QStringLiteral("x509"), QStringLiteral("-noout"), QStringLiteral("-fingerprint"), QStringLiteral("-md5"),
              QStringLiteral("-in"), f.serverCert},
             error, &out))
        return false;
    // openssl prints a label, '=' and the digest: "...=AA:BB" becomes "aa:bb".
    const qsizetype eq = out.indexOf('=');
    f.serverMd5 = QString::fromLatin1(out.mid(eq + 1).trimmed()).toLower();
    return true;
}

} // namespace orvtest
