// Backup runs with a shadow copy into local zip archives: the entries hold the files as the
// snapshot froze them, and the one archive of the run carries the components document (as listed
// by unzip), while the archives of each entry leave it beside them.
#include "EngineFixture.h"
#include "support/VssFakes.h"

#include "engine/VssApi.h"
#include "foundation/FileUtils.h"
#include "support/ProgramRun.h"
#include "support/TestSupport.h"

using namespace orvtest;
using namespace vssfake;

namespace {

// Entry names in the archives hold backslashes, which unzip's name patterns take doubled.
ProgramResult unzip(const QStringList &args)
{
    return ProgramRun(QStringLiteral("/usr/bin/unzip")).args(args).run();
}

const QByteArray DocBytes("<\0D\0o\0c\0 \0\xe4\0/\0>\0", 16);

class RunVssZipTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        task.Settings.UseVss = true;
        task.Settings.ZipName = QStringLiteral("Nightly");
        drives.addDrive(QChar(u'F'));
        drives.write(QStringLiteral("C:\\src\\a.txt"), "live a, changed after the snapshot");
        drives.write(QStringLiteral("C:\\src\\new.txt"), "made after the snapshot");
        drives.write(QStringLiteral("F:\\src\\a.txt"), "frozen a");
        addSource(QStringLiteral("C:\\src"));
        InstallRunProvider(fns, service, QStringLiteral("F:"));
    }
    void TearDown() override
    {
        SetVssFunctions(nullptr);
        EngineTest::TearDown();
    }

    std::shared_ptr<FakeService> service = std::make_shared<FakeService>();
    TVssFunctions fns;
};

TEST_F(RunVssZipTest, ArchivesHoldTheSnapshotAndTheRunArchiveTheDocument)
{
    struct Case
    {
        TStorageMode mode;
        QString archive;     // where the run's archive lands
        bool docInside;      // the document is an entry of it
        QString entry;       // unzip's pattern for the entry of a.txt
    };
    const Case cases[] = {
        {StorageModes::OneZip, QStringLiteral("E:\\backup\\Nightly.zip"), true, QStringLiteral("src/a.txt")},
        {StorageModes::ZipRoot, QStringLiteral("E:\\backup\\src.zip"), false, QStringLiteral("a.txt")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(DestModeNumber(c.mode));
        task.Settings.DestMode = c.mode;
        clearLog();
        run();
        EXPECT_EQ(host.Exit, 0) << logText().toStdString();
        EXPECT_EQ(errors, 0) << logText().toStdString();
        const QString archive = drives.host(c.archive);
        ASSERT_TRUE(QFileInfo::exists(archive)) << logText().toStdString();
        const ProgramResult list = unzip({QStringLiteral("-l"), archive});
        ASSERT_EQ(list.exitCode, 0) << list.out.toStdString();
        const QString names = QString::fromUtf8(list.out);
        EXPECT_EQ(names.contains(QStringLiteral(" VssBackupDoc.xml\n")), c.docInside) << names.toStdString();
        EXPECT_FALSE(names.contains(QStringLiteral("new.txt"))) << names.toStdString();
        EXPECT_EQ(unzip({QStringLiteral("-p"), archive, c.entry}).out, QByteArray("frozen a")) << names.toStdString();
        if (c.docInside) {
            EXPECT_EQ(unzip({QStringLiteral("-p"), archive, QStringLiteral("VssBackupDoc.xml")}).out, DocBytes);
            EXPECT_FALSE(FileExists(QStringLiteral("E:\\backup\\VssBackupDoc.xml"), false));
        } else {
            EXPECT_EQ(drives.read(QStringLiteral("E:\\backup\\VssBackupDoc.xml")), DocBytes);
        }
        EXPECT_TRUE(logText().contains(QStringLiteral("  ### Deleting Volume Shadow Copy for drive C:")));
        QFile::remove(drives.host(QStringLiteral("E:\\backup\\VssBackupDoc.xml")));
    }
}

TEST_F(RunVssZipTest, DocumentThatCannotBeAddedLeavesTheArchiveWithoutIt)
{
    task.Settings.DestMode = StorageModes::OneZip;
    // the saved document disappears before the archive is finished
    Prepare = [&](TBackupRun &r) {
        display.Hook = [&r] {
            if (!r.VssDocument.isEmpty())
                RemoveFileIfExists(r.VssDocument, false);
        };
    };
    run();
    const QString text = logText();
    // an error entry for the document; the run and its archive go on
    EXPECT_TRUE(text.contains(QStringLiteral("  *** Error - File not found: \"VssBackupDoc.xml\""))) << text.toStdString();
    EXPECT_EQ(host.Exit, 0) << text.toStdString();
    const QString archive = drives.host(QStringLiteral("E:\\backup\\Nightly.zip"));
    ASSERT_TRUE(QFileInfo::exists(archive)) << text.toStdString();
    const ProgramResult test = unzip({QStringLiteral("-t"), archive});
    EXPECT_EQ(test.exitCode, 0) << test.out.toStdString();
    const QString names = QString::fromUtf8(unzip({QStringLiteral("-l"), archive}).out);
    EXPECT_FALSE(names.contains(QStringLiteral("VssBackupDoc.xml"))) << names.toStdString();
    EXPECT_EQ(unzip({QStringLiteral("-p"), archive, QStringLiteral("src/a.txt")}).out, QByteArray("frozen a"));
}

} // namespace
