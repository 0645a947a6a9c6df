// Archives made by Info-ZIP zip and by 7z (with AES) are restored by the unattended restore run.
#include "ToolTestSupport.h"
#include "foundation/PasswordCipher.h"

#include "tools/RestoreTool.h"
#include "tasks/ToolTasks.h"

using namespace tt;

namespace {

// Runs archives from two outside packers through a saved restore task. Each test writes a small
// tree and keeps its map of relative paths to contents, packs the tree with the external program,
// then restores it and compares the trees. The source must exist before packing, and the packer
// must succeed before the restore is tried.
class RestorePeer : public ToolFixture
{
protected:
    QMap<QString, QByteArray> source()
    {
        write(QStringLiteral("C:\\Data\\one.txt"), QByteArray("one\n").repeated(1000), 1600000000);
        write(QStringLiteral("C:\\Data\\sub\\two.bin"), QByteArray(5000, '\x07'), 1600003600);
        return treeOf(host(QStringLiteral("C:\\Data")));
    }

    int restore(const QString &zip, const QString &dest, const QString &password)
    {
        TRestoreSettings s;
        InitRestoreSettings(s);
        s.Source = zip;
        s.DestDir = dest;
        s.RestoreMode = 2;
        s.Overwrite = 0;
        s.Password = password;
        makeDir(QStringLiteral("C:\\Tasks"));
        const QString task = QStringLiteral("C:\\Tasks\\p.rsj");
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(SaveRestoreTask(DefaultPasswordKeyText(), task, s));
        return RunRestoreTaskFile(ToolRequest(task)).ExitCode;
    }
};

} // namespace

TEST_F(RestorePeer, InfoZipArchive)
{
    const QMap<QString, QByteArray> files = source();
    makeDir(QStringLiteral("E:\\Z"));
    // Packing "." from inside the source folder keeps member names relative, such as sub/two.bin,
    // so they line up with the keys of files.
    ASSERT_TRUE(runTool(QStringLiteral("zip"), {QStringLiteral("-qr"), host(QStringLiteral("E:\\Z\\a.zip")), QStringLiteral(".")},
                        host(QStringLiteral("C:\\Data"))));
    EXPECT_EQ(restore(QStringLiteral("E:\\Z\\a.zip"), QStringLiteral("C:\\Out"), QString()), 0);
    EXPECT_EQ(treeOf(host(QStringLiteral("C:\\Out"))), files);
    // Halving compares in two-second steps, the resolution of DOS times in zip: 1600003600 and
    // 1600003601 both give 800001800.
    EXPECT_EQ(mtime(host(QStringLiteral("C:\\Out\\sub\\two.bin"))) / 2, 1600003600 / 2);
}

TEST_F(RestorePeer, SevenZipAesArchive)
{
    const QMap<QString, QByteArray> files = source();
    makeDir(QStringLiteral("E:\\Z"));
    ASSERT_TRUE(runTool(QStringLiteral("7z"),
                        {QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-mem=AES256"), QStringLiteral("-pgeheim"),
                         host(QStringLiteral("E:\\Z\\s.zip")), QStringLiteral(".")},
                        host(QStringLiteral("C:\\Data"))));
    EXPECT_EQ(restore(QStringLiteral("E:\\Z\\s.zip"), QStringLiteral("C:\\Out"), QStringLiteral("geheim")), 0);
    EXPECT_EQ(treeOf(host(QStringLiteral("C:\\Out"))), files);
    // a wrong password restores nothing and reports errors
    EXPECT_EQ(restore(QStringLiteral("E:\\Z\\s.zip"), QStringLiteral("C:\\Out2"), QStringLiteral("wrong")), 4);
    // Only the failed run uses C:\Out2, so files from the good restore cannot hide a leftover.
    EXPECT_TRUE(treeOf(host(QStringLiteral("C:\\Out2"))).isEmpty());
}
