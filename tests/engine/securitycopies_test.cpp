// Security copies of replaced files: names and places of every folder layout, the rotating
// counter (also when its limit changes), the age limit with its minimum count, the remote
// rotation plan, and the deletion of old dated security folders.
#include "engine/DestFileOps.h"
#include "engine/LogService.h"
#include "engine/RunDisplay.h"
#include "engine/SecurityCopies.h"

#include "foundation/FileUtils.h"
#include "support/TempDrives.h"
#include "foundation/ProgramContext.h"

#include <QDateTime>
#include <QFile>

#include <gtest/gtest.h>

namespace {

FILETIME noTime()
{
    FILETIME ft;
    ClearFileTime(ft);
    return ft;
}

TSecSettings sec(TSecDirMode mode, const QString &suffix, int maxHist = 1, int minHist = 1, int age = 0)
{
    TSecSettings s;
    s.DirMode = mode;
    s.DirPrefix = QStringLiteral("~");
    s.DirSuffix = QStringLiteral("bak");
    s.FileSuffix = suffix;
    s.MaxHist = maxHist;
    s.MinHist = minHist;
    s.AgeInWeeks = age;
    return s;
}

} // namespace

TEST(SecurityCopyNames, FolderOfEveryLayout)
{
    const TDateTime day = EncodeDate(2026, 12, 14);
    const QString base = QStringLiteral("E:\\B");
    const QString root = QStringLiteral("E:\\B\\Drive_C\\Data");
    struct Case
    {
        TSecDirMode mode;
        QString ddir;
        QString expected;
    };
    const Case cases[] = {
        {TSecDirMode::None, QStringLiteral("E:\\B\\Drive_C\\Data\\x"), QStringLiteral("E:\\B\\Drive_C\\Data\\x")},
        {TSecDirMode::SubDir, QStringLiteral("E:\\B\\Drive_C\\Data\\x"), QStringLiteral("E:\\B\\Drive_C\\Data\\x\\~bak")},
        {TSecDirMode::SepDir, QStringLiteral("E:\\B\\Drive_C\\Data\\x\\y"), QStringLiteral("E:\\B\\Drive_C\\Data\\~bak\\x\\y")},
        {TSecDirMode::SepDir, QStringLiteral("E:\\B\\Drive_C\\Data"), QStringLiteral("E:\\B\\Drive_C\\Data\\~bak")},
        {TSecDirMode::RootDir, QStringLiteral("E:\\B\\Drive_C\\Data\\x"), QStringLiteral("E:\\B\\~bak\\Drive_C\\Data\\x")},
        {TSecDirMode::RootDate, QStringLiteral("E:\\B\\Drive_C\\Data\\x"),
         QStringLiteral("E:\\B\\Drive_C\\~bak-2026-12-14\\Data\\x")},
        {TSecDirMode::RootDrive, QStringLiteral("E:\\B\\Drive_C\\Data\\x"), QStringLiteral("E:\\B\\Drive_C\\~bak\\Data\\x")},
        {TSecDirMode::RootDrive, QStringLiteral("E:\\B"), QStringLiteral("E:\\B\\~bak")},
        {TSecDirMode::RootDir, QStringLiteral("E:\\B\\"), QStringLiteral("E:\\B\\~bak")},
        // never outside the destination, never relative
        {TSecDirMode::RootDir, QStringLiteral("F:\\other"), QString()},
        {TSecDirMode::SepDir, QStringLiteral("E:\\B\\Drive_D"), QString()},
        {TSecDirMode::SubDir, QString(), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SecurityFolderFor(c.mode, QStringLiteral("~bak"), c.ddir, root, base, day), c.expected)
            << int(c.mode) << " " << c.ddir.toStdString();
    // an empty folder name never means "here"
    for (TSecDirMode m : {TSecDirMode::SubDir, TSecDirMode::SepDir, TSecDirMode::RootDir, TSecDirMode::RootDate, TSecDirMode::RootDrive})
        EXPECT_EQ(SecurityFolderFor(m, QString(), root, root, base, day), QString()) << int(m);
}

TEST(SecurityCopyNames, SuffixesNumbersAndMasks)
{
    const TOrvSecCopySettings saved = ProgramContext().Settings.SecCopySettings;
    ProgramContext().Settings.SecCopySettings.BakSuffix = QStringLiteral("bak");
    EXPECT_EQ(SecurityCopyName(QStringLiteral("report.txt"), QStringLiteral(".2024-05-01"), QString()),
              QStringLiteral("report.2024-05-01.txt"));
    EXPECT_EQ(SecurityCopyName(QStringLiteral("report.txt"), QStringLiteral(".2024-05-01"), QStringLiteral(".gz")),
              QStringLiteral("report.2024-05-01.txt.gz"));
    EXPECT_EQ(SecurityCopyName(QStringLiteral("README"), QStringLiteral(".old"), QString()), QStringLiteral("README.old"));
    EXPECT_EQ(HistoryDigits(9), 1);
    EXPECT_EQ(HistoryDigits(10), 2);
    EXPECT_EQ(NumberedSuffix(QStringLiteral(".old-#"), 3, 2), QStringLiteral(".old-03"));
    EXPECT_TRUE(IsNumberedHistory(3, QStringLiteral(".old-#")));
    EXPECT_FALSE(IsNumberedHistory(3, QStringLiteral(".old")));
    EXPECT_FALSE(IsNumberedHistory(1, QStringLiteral(".old-#")));

    FILETIME ft = LocalDateTimeToFileTime(EncodeDateTime(2025, 3, 4, 5, 6, 0));
    EXPECT_EQ(LocalCopySuffix(sec(TSecDirMode::None, QStringLiteral("%fdate%")), FileTimeToLocalFileTime(ft)),
              QStringLiteral(".2025-03-04-05-06"));
    // in a folder without a suffix the copy keeps its name; in place the default suffix stands
    EXPECT_EQ(LocalCopySuffix(sec(TSecDirMode::SubDir, QString()), noTime()), QString());
    EXPECT_EQ(LocalCopySuffix(sec(TSecDirMode::None, QString()), noTime()), QStringLiteral(".bak"));
    EXPECT_EQ(RemoteCopySuffix(sec(TSecDirMode::SubDir, QString())), QString());
    EXPECT_EQ(SecurityCopyMask(sec(TSecDirMode::None, QStringLiteral("%bdate%")), QStringLiteral("report.txt"), QStringLiteral(".gz")),
              QStringLiteral("report.????-??-??.txt.gz"));
    EXPECT_EQ(SecurityCopyMask(sec(TSecDirMode::None, QString()), QStringLiteral("a.txt"), QString()), QStringLiteral("a.bak.txt"));
    EXPECT_EQ(SecurityCopyMask(sec(TSecDirMode::RootDir, QString()), QStringLiteral("a.txt"), QString()), QStringLiteral("a.txt"));

    EXPECT_EQ(WalkDestRoot(QStringLiteral("E:\\B\\x\\y"), QStringLiteral("x\\y")), QStringLiteral("E:\\B"));
    EXPECT_EQ(WalkDestRoot(QStringLiteral("E:\\y"), QStringLiteral("y")), QStringLiteral("E:\\"));
    EXPECT_EQ(DatedSecurityParent(QStringLiteral("E:\\B"), QStringLiteral("E:\\B\\Drive_C\\Data")),
              QStringLiteral("E:\\B\\Drive_C"));
    EXPECT_EQ(DatedSecurityParent(QStringLiteral("E:\\B"), QStringLiteral("E:\\B")), QStringLiteral("E:\\B"));
    EXPECT_EQ(DatedSecurityParent(QStringLiteral("E:\\B"), QStringLiteral("F:\\B")), QString());
    ProgramContext().Settings.SecCopySettings = saved;
}

TEST(SecurityCopyNames, BackupSecurityFoldersAsTheSynchronisationSeesThem)
{
    const QString base = QStringLiteral("X:\\B");
    struct Case
    {
        TSecDirMode mode;
        QString mask, rel;
    };
    const Case cases[] = {
        {TSecDirMode::SubDir, QStringLiteral("X:\\B\\C\\Users\\u\\~bak"), QString()},
        {TSecDirMode::SepDir, QStringLiteral("X:\\B\\C\\Users\\~bak"), QStringLiteral("u")},
        {TSecDirMode::RootDir, QStringLiteral("X:\\B\\~bak"), QStringLiteral("C\\Users\\u")},
        {TSecDirMode::RootDate, QStringLiteral("X:\\B\\C\\~bak-????-??-??"), QStringLiteral("Users\\u")},
        {TSecDirMode::RootDrive, QStringLiteral("X:\\B\\C\\~bak"), QStringLiteral("Users\\u")},
    };
    for (const Case &c : cases) {
        QString mask, rel;
        ASSERT_TRUE(BackupSecurityFolderMask(sec(c.mode, QString()), QStringLiteral("X:\\B\\C\\Users\\u\\"),
                                             QStringLiteral("X:\\B\\C\\Users"), QStringLiteral("u"), base, mask, rel))
            << int(c.mode);
        EXPECT_EQ(mask, c.mask) << int(c.mode);
        EXPECT_EQ(rel, c.rel) << int(c.mode);
    }
    QString mask, rel;
    EXPECT_FALSE(BackupSecurityFolderMask(sec(TSecDirMode::None, QString()), QStringLiteral("X:\\B\\C"), QString(), QString(),
                                          base, mask, rel));
}

TEST(SecurityCopyNames, RemoteRotationPlan)
{
    const TNumberedName nameOf = [](int n, int d) {
        return QStringLiteral("a.old-") + QString::number(n).rightJustified(d, u'0') + QStringLiteral(".txt");
    };
    auto plan = [&](int maxHist, const QStringList &listed) {
        QStringList out;
        for (const TSecCopyOp &op : PlanRemoteRotation(maxHist, nameOf, [&](const QString &n) {
                 return listed.contains(n, Qt::CaseInsensitive);
             }))
            out << (op.Kind == TSecCopyOp::TKind::Delete ? QStringLiteral("del ") + op.From
                                                  : QStringLiteral("ren ") + op.From + QStringLiteral(">") + op.To);
        return out;
    };
    // three kept: 3 goes, 2 -> 3, 1 -> 2
    EXPECT_EQ(plan(3, {"a.old-1.txt", "a.old-2.txt", "a.old-3.txt"}),
              QStringList({"del a.old-3.txt", "ren a.old-2.txt>a.old-3.txt", "ren a.old-1.txt>a.old-2.txt"}));
    // a gap: nothing is deleted twice or renamed onto a kept copy
    EXPECT_EQ(plan(3, {"a.old-2.txt", "a.old-3.txt"}), QStringList({"del a.old-3.txt", "ren a.old-2.txt>a.old-3.txt"}));
    // the limit lowered: numbers above it go
    EXPECT_EQ(plan(2, {"a.old-1.txt", "a.old-2.txt", "a.old-3.txt"}),
              QStringList({"del a.old-3.txt", "del a.old-2.txt", "ren a.old-1.txt>a.old-2.txt"}));
    // the limit raised above 9: one-digit copies move to two digits
    EXPECT_EQ(plan(12, {"a.old-1.txt", "a.old-2.txt"}),
              QStringList({"ren a.old-2.txt>a.old-03.txt", "ren a.old-1.txt>a.old-02.txt"}));
    EXPECT_TRUE(plan(1, {"a.old-1.txt"}).isEmpty());
}

// ---- local copies ------------------------------------------------------------------------------

class LocalSecurityCopies : public ::testing::Test
{
protected:
    orvtest::TempDrives drives{{QStringLiteral("E")}};
    TLogService log;
    TRunDisplay display;
    TDestFileOps ops{log, display};
    TSecurityCopies copies{ops, log};
    int renameErrors = 0, attrWarnings = 0;

    void SetUp() override
    {
        ops.MaxWaitTime = 0;
        copies.BaseDir = QStringLiteral("E:\\B");
    }

    void age(const QString &path, int days)
    {
        QFile f(drives.host(path));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addDays(-days), QFileDevice::FileModificationTime));
    }
    bool exists(const QString &path) { return FileExists(path, false); }

    // The stored copy is replaced by a new version with the given content.
    void replace(const QString &dir, const QString &name, const QByteArray &oldData, const QString &ext = QString())
    {
        const QString eName = dir + QLatin1Char('\\') + name + ext;
        drives.write(eName, oldData);
        ASSERT_TRUE(copies.MakeLocalCopy(dir, QStringLiteral("E:\\B\\Drive_C"), eName, ext, noTime(), renameErrors,
                                         attrWarnings));
        EXPECT_FALSE(exists(eName));
    }
};

TEST_F(LocalSecurityCopies, RotatingCounterKeepsThreeVersions)
{
    copies.Sec = sec(TSecDirMode::None, QStringLiteral("old-#"), 3);
    const QString d = QStringLiteral("E:\\B\\Drive_C\\Data");
    for (const char *v : {"v1", "v2", "v3", "v4"})
        replace(d, QStringLiteral("a.txt"), v);
    EXPECT_EQ(drives.read(d + QStringLiteral("\\a.old-1.txt")), QByteArray("v4"));
    EXPECT_EQ(drives.read(d + QStringLiteral("\\a.old-2.txt")), QByteArray("v3"));
    EXPECT_EQ(drives.read(d + QStringLiteral("\\a.old-3.txt")), QByteArray("v2"));
    EXPECT_FALSE(exists(d + QStringLiteral("\\a.old-4.txt")));
    EXPECT_EQ(renameErrors, 0);

    // the limit raised from 3 to 12: the one-digit copies become two-digit ones
    copies.Sec.MaxHist = 12;
    replace(d, QStringLiteral("a.txt"), "v5");
    EXPECT_EQ(drives.read(d + QStringLiteral("\\a.old-01.txt")), QByteArray("v5"));
    EXPECT_EQ(drives.read(d + QStringLiteral("\\a.old-02.txt")), QByteArray("v4"));
    EXPECT_EQ(drives.read(d + QStringLiteral("\\a.old-04.txt")), QByteArray("v2"));
    EXPECT_FALSE(exists(d + QStringLiteral("\\a.old-1.txt")));
    EXPECT_FALSE(exists(d + QStringLiteral("\\a.old-3.txt")));

    // lowered to 2: numbers above it disappear at the next replacement
    copies.Sec.MaxHist = 2;
    replace(d, QStringLiteral("a.txt"), "v6");
    EXPECT_EQ(drives.read(d + QStringLiteral("\\a.old-1.txt")), QByteArray("v6"));
    EXPECT_EQ(drives.read(d + QStringLiteral("\\a.old-2.txt")), QByteArray("v5"));
    for (const char *gone : {"\\a.old-01.txt", "\\a.old-02.txt", "\\a.old-03.txt", "\\a.old-04.txt", "\\a.old-3.txt"})
        EXPECT_FALSE(exists(d + QLatin1String(gone))) << gone;
}

TEST_F(LocalSecurityCopies, AgeLimitSparesTheMinimumCount)
{
    copies.Sec = sec(TSecDirMode::SubDir, QStringLiteral("#"), 5, 3, 2);
    const QString d = QStringLiteral("E:\\B\\Drive_C\\Data");
    const QString f = d + QStringLiteral("\\~bak\\");
    for (int i = 1; i <= 4; ++i) {
        drives.write(f + QStringLiteral("r.%1.txt").arg(i), QByteArray::number(i));
        age(f + QStringLiteral("r.%1.txt").arg(i), 30);
    }
    // up to date: copies 3 and 4 are too old and go, 1 and 2 stay however old
    drives.write(d + QStringLiteral("\\r.txt"), "now");
    copies.AgeOutLocal(d, QStringLiteral("E:\\B\\Drive_C"), d + QStringLiteral("\\r.txt"), QString());
    EXPECT_TRUE(exists(f + QStringLiteral("r.1.txt")));
    EXPECT_TRUE(exists(f + QStringLiteral("r.2.txt")));
    EXPECT_FALSE(exists(f + QStringLiteral("r.3.txt")));
    EXPECT_FALSE(exists(f + QStringLiteral("r.4.txt")));

    // replaced: the old copies move up; an old copy that would move above 3 goes instead
    drives.write(f + QStringLiteral("r.3.txt"), "3");
    age(f + QStringLiteral("r.3.txt"), 30);
    replace(d, QStringLiteral("r.txt"), "new");
    EXPECT_EQ(drives.read(f + QStringLiteral("r.1.txt")), QByteArray("new"));
    EXPECT_EQ(drives.read(f + QStringLiteral("r.2.txt")), QByteArray("1"));
    EXPECT_EQ(drives.read(f + QStringLiteral("r.3.txt")), QByteArray("2"));
    EXPECT_FALSE(exists(f + QStringLiteral("r.4.txt")));

    // one copy per suffix value: older dated copies of the file go, younger and other files stay
    copies.Sec = sec(TSecDirMode::None, QStringLiteral("%bdate%"), 1, 1, 2);
    drives.write(d + QStringLiteral("\\s.2020-01-01.txt"), "old");
    age(d + QStringLiteral("\\s.2020-01-01.txt"), 20);
    drives.write(d + QStringLiteral("\\s.2020-01-02.txt"), "young");
    drives.write(d + QStringLiteral("\\t.2020-01-01.txt"), "other");
    age(d + QStringLiteral("\\t.2020-01-01.txt"), 20);
    replace(d, QStringLiteral("s.txt"), "prev");
    EXPECT_FALSE(exists(d + QStringLiteral("\\s.2020-01-01.txt")));
    EXPECT_TRUE(exists(d + QStringLiteral("\\s.2020-01-02.txt")));
    EXPECT_TRUE(exists(d + QStringLiteral("\\t.2020-01-01.txt")));
    EXPECT_EQ(drives.read(d + QStringLiteral("\\s.") + QDate::currentDate().toString(u"yyyy-MM-dd") + QStringLiteral(".txt")),
              QByteArray("prev"));
}

TEST_F(LocalSecurityCopies, FolderLayoutsAndStorageSuffix)
{
    const QString d = QStringLiteral("E:\\B\\Drive_C\\Data\\sub");
    const QString today = QDate::currentDate().toString(u"yyyy-MM-dd");
    struct Case
    {
        TSecDirMode mode;
        QString copy;
    };
    const Case cases[] = {
        {TSecDirMode::None, QStringLiteral("E:\\B\\Drive_C\\Data\\sub\\f.old.txt.gz")},
        {TSecDirMode::SubDir, QStringLiteral("E:\\B\\Drive_C\\Data\\sub\\~bak\\f.old.txt.gz")},
        {TSecDirMode::SepDir, QStringLiteral("E:\\B\\Drive_C\\~bak\\Data\\sub\\f.old.txt.gz")},
        {TSecDirMode::RootDir, QStringLiteral("E:\\B\\~bak\\Drive_C\\Data\\sub\\f.old.txt.gz")},
        {TSecDirMode::RootDate, QStringLiteral("E:\\B\\Drive_C\\~bak-") + today + QStringLiteral("\\Data\\sub\\f.old.txt.gz")},
        {TSecDirMode::RootDrive, QStringLiteral("E:\\B\\Drive_C\\~bak\\Data\\sub\\f.old.txt.gz")},
    };
    for (const Case &c : cases) {
        copies.Sec = sec(c.mode, QStringLiteral("old"));
        replace(d, QStringLiteral("f.txt"), QByteArray("m") + QByteArray::number(int(c.mode)), QStringLiteral(".gz"));
        EXPECT_EQ(drives.read(c.copy), QByteArray("m") + QByteArray::number(int(c.mode))) << c.copy.toStdString();
    }
    // a folder without a suffix: the copy keeps the name, the previous one of that name is replaced
    copies.Sec = sec(TSecDirMode::SubDir, QString());
    replace(d, QStringLiteral("g.txt"), "first");
    replace(d, QStringLiteral("g.txt"), "second");
    EXPECT_EQ(drives.read(d + QStringLiteral("\\~bak\\g.txt")), QByteArray("second"));
}

TEST_F(LocalSecurityCopies, NoFolderNoMove)
{
    // An empty folder name: the replaced version stays where it is.
    copies.Sec = sec(TSecDirMode::SubDir, QStringLiteral("old"));
    copies.Sec.DirPrefix.clear();
    copies.Sec.DirSuffix.clear();
    const QString e = QStringLiteral("E:\\B\\Drive_C\\x.txt");
    drives.write(e, "keep");
    EXPECT_FALSE(copies.MakeLocalCopy(QStringLiteral("E:\\B\\Drive_C"), QStringLiteral("E:\\B\\Drive_C"), e, QString(),
                                      noTime(), renameErrors, attrWarnings));
    EXPECT_EQ(drives.read(e), QByteArray("keep"));
}

TEST_F(LocalSecurityCopies, OldDatedFoldersGo)
{
    const QString root = QStringLiteral("E:\\B\\Drive_C");
    const QString old = root + QStringLiteral("\\~bak-") + QDate::currentDate().addDays(-30).toString(u"yyyy-MM-dd");
    const QString young = root + QStringLiteral("\\~bak-") + QDate::currentDate().addDays(-3).toString(u"yyyy-MM-dd");
    drives.write(old + QStringLiteral("\\Data\\a.txt"), "a");
    drives.write(old + QStringLiteral("\\Data\\ro.txt"), "r");
    FileSetAttr(old + QStringLiteral("\\Data\\ro.txt"), faReadOnly, false);
    drives.write(young + QStringLiteral("\\Data\\a.txt"), "a");
    drives.write(root + QStringLiteral("\\~bak-2020-13-45\\a.txt"), "not a date");
    drives.write(root + QStringLiteral("\\~bak-2020-01-01"), "a file");
    drives.write(root + QStringLiteral("\\Data\\~bak-2020-01-01\\a.txt"), "deeper");

    copies.Sec = sec(TSecDirMode::RootDrive, QString(), 1, 1, 2);
    copies.DeleteOldSecurityDirs(root); // not dated folders: nothing is searched
    EXPECT_TRUE(DirectoryExists(old, false));

    copies.Sec = sec(TSecDirMode::RootDate, QString(), 1, 1, 2);
    copies.DeleteOldSecurityDirs(QString()); // never the current folder
    copies.DeleteOldSecurityDirs(QStringLiteral("B"));
    EXPECT_TRUE(DirectoryExists(old, false));

    copies.DeleteOldSecurityDirs(root);
    EXPECT_FALSE(DirectoryExists(old, false));
    EXPECT_TRUE(DirectoryExists(young, false));
    EXPECT_TRUE(DirectoryExists(root + QStringLiteral("\\~bak-2020-13-45"), false));
    EXPECT_TRUE(exists(root + QStringLiteral("\\~bak-2020-01-01")));
    EXPECT_TRUE(exists(root + QStringLiteral("\\Data\\~bak-2020-01-01\\a.txt")));
}
