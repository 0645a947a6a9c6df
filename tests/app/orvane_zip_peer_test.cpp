// The real orvane backs a folder up into one split zip archive from a task file; zip joins the
// parts and unzip accepts the result, also after a second run has replaced the archive.
#include "support/TempDrives.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

class OrvaneZip : public ::testing::Test
{
protected:
    orvtest::TempDrives drives{{QStringLiteral("C")}};
    orvtest::TempDir dir;

    int run(const QString &program, const QStringList &args, const QProcessEnvironment &env = {})
    {
        QProcess p;
        if (!env.isEmpty())
            p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir.path());
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, args);
        if (!p.waitForStarted(10000) || !p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished(5000);
            return -1;
        }
        output = p.readAll();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    }

    int orvane(const QString &task)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ORVANE_DRIVES"), drives.environmentValue());
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return run(QStringLiteral(ORV_BINARY_DIR "/bin/orvane"),
                   {QStringLiteral("/force"), QStringLiteral("/hide"), QStringLiteral("/prompt:quiet"),
                    QStringLiteral("/ini:") + dir.file(QStringLiteral("cfg/orvane.ini")), task},
                   env);
    }

    // The sample task with its method changed to one zip archive in parts of 64 KiB.
    QString zipTask()
    {
        QFile sample(QStringLiteral(ORV_SOURCE_DIR "/examples/backup-folder.buj"));
        EXPECT_TRUE(sample.open(QIODevice::ReadOnly));
        const QByteArray raw = sample.readAll();
        QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(raw.constData() + 2), (raw.size() - 2) / 2);
        text.replace(QStringLiteral("DestMode=1"),
                     QStringLiteral("DestMode=4\r\nZipName=Nightly\r\nZipSize=65536"));
        QByteArray out("\xFF\xFE", 2);
        out.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        drives.write(QStringLiteral("C:\\Tasks\\zip.buj"), out);
        return QStringLiteral("C:\\Tasks\\zip.buj");
    }

    QByteArray output;
};

} // namespace

TEST_F(OrvaneZip, SplitArchiveOfAFolderIsReadByZipAndUnzip)
{
    // two parts: zip joins parts only while no entry spans more than two of them
    for (const quint32 seed : {1u, 2u}) {
        QRandomGenerator g(seed);
        QByteArray noise(40000, Qt::Uninitialized);
        for (char &c : noise)
            c = char(g.bounded(256));
        drives.write(QStringLiteral("C:\\tmp\\orvane-example\\data\\noise%1.bin").arg(seed), noise);
    }
    const QString task = zipTask();
    const QString archive = drives.host(QStringLiteral("C:\\tmp\\orvane-example\\backup\\Nightly.zip"));
    for (int pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE(pass);
        drives.write(QStringLiteral("C:\\tmp\\orvane-example\\data\\docs\\note.txt"), "note " + QByteArray::number(pass));
        ASSERT_EQ(orvane(task), 0);
        ASSERT_TRUE(QFile::exists(archive));
        EXPECT_TRUE(QFile::exists(drives.host(QStringLiteral("C:\\tmp\\orvane-example\\backup\\Nightly.z01"))));
        QDirIterator it(drives.host(QStringLiteral("C:\\tmp\\orvane-example\\backup")), QDir::Files);
        while (it.hasNext())
            EXPECT_FALSE(it.next().contains(QStringLiteral(".tmp")));
        const QString joined = dir.file(QStringLiteral("joined%1.zip").arg(pass));
        ASSERT_EQ(run(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-s"), QStringLiteral("0"), archive,
                                             QStringLiteral("--out"), joined}),
                  0)
            << output.toStdString();
        EXPECT_EQ(run(QStringLiteral("unzip"), {QStringLiteral("-t"), joined}), 0) << output.toStdString();
        // entry names are written with backslashes, which unzip's patterns take quoted
        ASSERT_EQ(run(QStringLiteral("unzip"), {QStringLiteral("-p"), joined, QStringLiteral("tmp\\\\orvane-example\\\\data\\\\docs\\\\note.txt")}), 0);
        EXPECT_EQ(output, "note " + QByteArray::number(pass));
    }
}
