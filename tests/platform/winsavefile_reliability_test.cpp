// Whole-file saves on a full disk: the old file stays whole and the failure is reported, for
// the shared save step and for the registry hives, shell links and scheduled tasks that save
// through it; a
// successful save keeps the old file's attribute record.
#include "platform/WinAttributes.h"
#include "platform/WinError.h"
#include "platform/WinRegistry.h"
#include "platform/WinSaveFile.h"
#include "platform/WinShellLink.h"
#include "platform/WinTaskService.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace win;

namespace {

// The permission bits that files keep (owner, group, others).
QFileDevice::Permissions modeOf(const QString &file)
{
    return QFile::permissions(file) & ~QFileDevice::Permissions(QFileDevice::ReadUser | QFileDevice::WriteUser
                                                                | QFileDevice::ExeUser);
}

// While it lives, no file of this process may grow beyond limit bytes: writes beyond fail as
// on a full disk.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = m_saved;
        small.rlim_cur = limit;
        m_ok = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }
    bool ok() const { return m_ok; }

private:
    struct rlimit m_saved;
    void (*m_handler)(int) = nullptr;
    bool m_ok = false;
};

QByteArray pattern(int size, char seed)
{
    QByteArray out(size, seed);
    for (int i = 0; i < size; ++i)
        out[i] = char(seed + i % 50);
    return out;
}

} // namespace

TEST(SaveHostFile, FullDiskKeepsTheOldFileWhole)
{
    orvtest::TempDir dir;
    const QString file = dir.write("settings.ini", pattern(11600, 'A'));
    // sizes below and above any write buffer
    for (int size : {6000, 12000, 70000}) {
        SCOPED_TRACE(size);
        QString text;
        quint32 code;
        {
            FileSizeLimit limit(4096);
            ASSERT_TRUE(limit.ok());
            code = saveHostFile(file, pattern(size, 'a'), QFileDevice::ReadOwner | QFileDevice::WriteOwner, &text);
        }
        // a full disk, or (as here) a file that may not grow any further
        EXPECT_TRUE(code == ErrorDiskFull || code == 223) << code;
        EXPECT_FALSE(text.isEmpty());
        EXPECT_EQ(orvtest::readFile(file), pattern(11600, 'A'));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"settings.ini"});
    }
    // and with room it replaces the content
    EXPECT_EQ(saveHostFile(file, pattern(6000, 'a')), 0u);
    EXPECT_EQ(orvtest::readFile(file), pattern(6000, 'a'));
    // a missing folder
    EXPECT_EQ(saveHostFile(dir.path() + "/none/x.ini", "x"), ErrorPathNotFound);
}

TEST(SaveHostFile, NewFileGetsItsPermissionsOldFileKeepsItsOwn)
{
    orvtest::TempDir dir;
    const QString fresh = dir.path() + "/fresh.ini";
    ASSERT_EQ(saveHostFile(fresh, "a", QFileDevice::ReadOwner | QFileDevice::WriteOwner), 0u);
    EXPECT_EQ(modeOf(fresh), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString shared = dir.write("shared.ini", "old");
    ASSERT_TRUE(QFile::setPermissions(shared, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    ASSERT_EQ(saveHostFile(shared, "new", QFileDevice::ReadOwner | QFileDevice::WriteOwner), 0u);
    EXPECT_EQ(modeOf(shared), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    EXPECT_EQ(orvtest::readFile(shared), "new");
}

TEST(SaveHostFile, AttributesAndCreationTimeSurviveASave)
{
    orvtest::TempDrives drives;
    const QString name = "C:\\keep.ini";
    const QString host = drives.write(name, "old");
    const quint64 created = 130000000000000000ULL;    // 2012
    ASSERT_TRUE(setFileTimes(name, &created, nullptr, nullptr));
    ASSERT_TRUE(setFileAttributes(name, FileAttributeHidden | FileAttributeSystem));
    ASSERT_EQ(saveHostFile(host, "new content"), 0u);
    EXPECT_EQ(drives.read(name), "new content");
    EXPECT_EQ(getFileAttributes(name), FileAttributeHidden | FileAttributeSystem | FileAttributeArchive);
    quint64 creation = 0;
    ASSERT_TRUE(getFileTimes(name, &creation, nullptr, nullptr));
    EXPECT_EQ(creation, created);
}

TEST(SaveHostFile, RegistryHiveStaysReadableOnAFullDisk)
{
    orvtest::TempDir dir;
    setRegistryFolder(dir.path());
    Registry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Orvane6", true));
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(reg.WriteString(QString("Value%1").arg(i), QString(30, QChar(u'a' + i % 26))));
    // a hive smaller than any write buffer: the failure shows only when the buffer is written
    qint64 hiveSize = 0;
    for (const QFileInfo &f : QDir(dir.path()).entryInfoList(QDir::Files))
        hiveSize = qMax(hiveSize, f.size());
    ASSERT_GT(hiveSize, 4096);
    ASSERT_LT(hiveSize, 16384);
    {
        FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.ok());
        EXPECT_FALSE(reg.WriteString("One", "more"));
        EXPECT_TRUE(reg.LastError() == ErrorDiskFull || reg.LastError() == 223) << reg.LastError();
    }
    Registry back;
    ASSERT_TRUE(back.OpenKeyReadOnly("Software\\Orvane6"));
    EXPECT_EQ(back.GetValueNames().size(), 50);
    EXPECT_EQ(back.ReadString("Value49"), QString(30, QChar(u'a' + 49 % 26)));
    setRegistryFolder(QString());
}

TEST(SaveHostFile, ShellLinkKeepsTheOldLinkOnAFullDisk)
{
    orvtest::TempDrives drives;
    const QString link = "C:\\start.desktop";
    ShellLinkData data;
    data.Target = "C:\\Program Files\\Orvane\\orvane.exe";
    data.Arguments = "/force";
    ASSERT_EQ(saveShellLink(link, data), 0u);
    const QByteArray before = drives.read(link);
    data.Arguments = QString(3000, u'x');
    {
        FileSizeLimit limit(2048);
        ASSERT_TRUE(limit.ok());
        EXPECT_NE(saveShellLink(link, data), 0u);
    }
    EXPECT_EQ(drives.read(link), before);
}

TEST(SaveHostFile, ScheduledTaskKeepsTheOldDefinitionOnAFullDisk)
{
    orvtest::TempDir dir;
    setTaskStoreFolder(dir.path() + "/tasks");
    TaskDefinition def;
    def.Description = "first";
    TaskAction run;
    run.Path = "/bin/true";
    def.Actions.append(run);
    ASSERT_EQ(registerTask("\\", "Backup", def, TaskCreateOrUpdate, QString(), QString(), TaskLogonInteractiveToken), SOk);
    // a definition larger than any write buffer, and one that fits in the first buffer
    for (int size : {20000, 3000}) {
        SCOPED_TRACE(size);
        def.Description = QString(size, u'd');
        quint32 hr;
        {
            FileSizeLimit limit(4096);
            ASSERT_TRUE(limit.ok());
            hr = registerTask("\\", "Backup", def, TaskCreateOrUpdate, QString(), QString(), TaskLogonInteractiveToken);
        }
        EXPECT_TRUE(hr == hresultFromWin32(ErrorDiskFull) || hr == hresultFromWin32(223)) << std::hex << hr;
        RegisteredTaskInfo back;
        ASSERT_EQ(getRegisteredTask("\\", "Backup", back), SOk);
        EXPECT_EQ(back.Definition.Description, "first");
        ASSERT_EQ(back.Definition.Actions.size(), 1);
        EXPECT_EQ(back.Definition.Actions[0].Path, "/bin/true");
    }
    // the same for switching it off
    {
        FileSizeLimit limit(1024);
        ASSERT_TRUE(limit.ok());
        EXPECT_NE(setTaskEnabled("\\", "Backup", false), SOk);
    }
    RegisteredTaskInfo back;
    ASSERT_EQ(getRegisteredTask("\\", "Backup", back), SOk);
    EXPECT_TRUE(back.Definition.Settings.Enabled);
    EXPECT_EQ(back.Definition.Description, "first");
    setTaskStoreFolder(QString());
}
