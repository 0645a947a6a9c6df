// What a local backup stores can be read by the common tools: gzip copies by gzip, one-entry
// zip copies by unzip, encrypted one-entry zip copies by 7z with the password.
#include "EngineFixture.h"

#include <QProcess>

using namespace orvtest;

namespace {

using LocalCopyPeerTest = EngineTest;

QByteArray runTool(const QString &program, const QStringList &args, int *exitCode)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return p.readAllStandardOutput();
}

TEST_F(LocalCopyPeerTest, PeersReadTheStoredForms)
{
    QByteArray data;
    for (int i = 0; i < 20000; ++i)
        data += QByteArray::number(i * 7919) + ' ';
    drives.write(QStringLiteral("C:\\data\\doc.txt"), data);
    addSource(QStringLiteral("C:\\data"));
    const QString stored = QStringLiteral("E:\\backup\\Drive_C\\data\\doc.txt");
    int rc = 0;

    task.Settings.Compress = true;
    run();
    const QString gz = drives.host(stored + QStringLiteral(".gz"));
    runTool(QStringLiteral("gzip"), {QStringLiteral("-t"), gz}, &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(runTool(QStringLiteral("gzip"), {QStringLiteral("-dc"), gz}, &rc), data);

    task.Settings.ZipCompress = true;
    run();
    const QString zip = drives.host(stored + QStringLiteral(".zip"));
    EXPECT_FALSE(FileExists(stored + QStringLiteral(".gz"), false)); // one stored form per file
    runTool(QStringLiteral("unzip"), {QStringLiteral("-t"), zip}, &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(runTool(QStringLiteral("unzip"), {QStringLiteral("-p"), zip}, &rc), data);

    task.Settings.Encrypt = true;
    task.Settings.FixPwd = true;
    task.Settings.CryptPwd = QStringLiteral("peer-secret-4321");
    task.Settings.EncChg = true; // the encryption changed: the unchanged file is written again
    run();
    EXPECT_EQ(copied, 1);
    runTool(QStringLiteral("7z"), {QStringLiteral("t"), QStringLiteral("-ppeer-secret-4321"), zip}, &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(runTool(QStringLiteral("7z"), {QStringLiteral("x"), QStringLiteral("-so"), QStringLiteral("-ppeer-secret-4321"), zip},
                      &rc),
              data);
}

} // namespace
