// Archives made by Info-ZIP zip and by 7z (with AES) are verified against their sources.
#include "ToolTestSupport.h"
#include "foundation/PasswordCipher.h"

#include "tasks/ToolTasks.h"
#include "tools/VerifyTool.h"

using namespace tt;

namespace {

class VerifyPeer : public ToolFixture
{
protected:
    // Saves the settings as a task file and runs that file, so the password also has to survive
    // being stored and loaded. C:\Data is the reference the archive's entries are compared with,
    // and the result is the run's exit code. A failed save is reported, but the run still goes
    // ahead.
    int verify(const QString &zip, const QString &password)
    {
        TVerifySettings s;
        InitVerifySettings(s);
        s.Source = zip;
        s.VerifyMode = 2;
        s.Origin = false;
        s.DestDir = QStringLiteral("C:\\Data");
        s.Password = password;
        makeDir(QStringLiteral("C:\\Tasks"));
        const QString task = QStringLiteral("C:\\Tasks\\p.vfj");
        EXPECT_TRUE(SaveVerifyTask(DefaultPasswordKeyText(), task, s));
        return RunVerifyTaskFile(ToolRequest(task)).ExitCode;
    }
};

} // namespace

TEST_F(VerifyPeer, InfoZipAndSevenZipArchives)
{
    write(QStringLiteral("C:\\Data\\one.txt"), QByteArray("one\n").repeated(1000));
    write(QStringLiteral("C:\\Data\\sub\\two.bin"), QByteArray(5000, '\x07'));
    // The archives lie outside C:\Data, so neither tool packs its own output or the other's
    // archive.
    makeDir(QStringLiteral("E:\\Z"));
    // Packing "." from inside C:\Data makes the entry names relative to it, e.g. sub/two.bin,
    // which is how they match the reference folder.
    ASSERT_TRUE(runTool(QStringLiteral("zip"), {QStringLiteral("-qr"), host(QStringLiteral("E:\\Z\\a.zip")), QStringLiteral(".")},
                        host(QStringLiteral("C:\\Data"))));
    // Without -mem=AES256, 7z would encrypt zip entries with the older ZipCrypto.
    ASSERT_TRUE(runTool(QStringLiteral("7z"),
                        {QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-mem=AES256"), QStringLiteral("-pgeheim"),
                         host(QStringLiteral("E:\\Z\\s.zip")), QStringLiteral(".")},
                        host(QStringLiteral("C:\\Data"))));
    EXPECT_EQ(verify(QStringLiteral("E:\\Z\\a.zip"), QString()), 0);
    EXPECT_EQ(verify(QStringLiteral("E:\\Z\\s.zip"), QStringLiteral("geheim")), 0);
    // The length stays 5000 and only the byte value changes, so comparing sizes alone would not
    // show the difference; both archives still hold the old content.
    drives.write(QStringLiteral("C:\\Data\\sub\\two.bin"), QByteArray(5000, '\x08'));
    EXPECT_EQ(verify(QStringLiteral("E:\\Z\\a.zip"), QString()), 4);
    EXPECT_EQ(verify(QStringLiteral("E:\\Z\\s.zip"), QStringLiteral("geheim")), 4);
}
