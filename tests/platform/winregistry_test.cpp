// The registry store: typed values that other processes read back, key rules, and changes of
// several processes at once that must not overwrite each other.
#include "platform/WinError.h"
#include "platform/WinRegistry.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

using namespace win;

namespace {

// Each parent test points the registry at a fresh folder and works on it through Registry objects
// and the reg functions. Two of them also start this program again, with a gtest filter that picks
// one RegistryChild test. Parent and child share only the hive folder, passed in ORVANE_REGISTRY.
// ORV_REGISTRY_CHILD marks the child, and each test skips itself when it runs on the wrong side.
// The child reports through its exit code, and in one test also through a value it writes to the
// store.
const QString kKey = QStringLiteral("Software\\Orvane6");

// Points this process's registry at a private folder.
struct PrivateRegistry
{
    PrivateRegistry() { setRegistryFolder(dir.path()); }
    // The body runs before dir is destroyed, so the registry has left the folder by the time the
    // folder goes.
    ~PrivateRegistry() { setRegistryFolder(QString()); }
    orvtest::TempDir dir;
};

// Runs this test program again with one child test; the child finds its hives in folder.
int runChild(const QString &folder, const QString &test, const QStringList &extraEnv = {})
{
    // Returns the child's exit code, 0 when its test passed. -1 means that it did not start or was
    // not done within 60 seconds, -2 that it crashed.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORVANE_REGISTRY"), folder);
    env.insert(QStringLiteral("ORV_REGISTRY_CHILD"), QStringLiteral("1"));
    // Splits at the first equals sign only: "A=b=c" sets A to "b=c".
    for (const QString &e : extraEnv)
        env.insert(e.section(u'=', 0, 0), e.section(u'=', 1));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    // The name must match a RegistryChild test exactly, because a gtest run whose filter matches
    // nothing also ends with exit code 0.
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=RegistryChild.") + test});
    if (!p.waitForFinished(60000))
        return -1;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
}

bool isChild()
{
    // Only the presence of the variable counts, not its value.
    return qEnvironmentVariableIsSet("ORV_REGISTRY_CHILD");
}

} // namespace

// --- parts run in a child process --------------------------------------------------------------

TEST(RegistryChild, ReadsWhatTheParentWrote)
{
    // In a plain run of the whole program no parent has filled the hives, so there is nothing to
    // check.
    if (!isChild())
        GTEST_SKIP() << "runs as a child of TypedValuesReachAnotherProcess";
    Registry reg(KeyRead);
    reg.RootKey = HkeyCurrentUser;
    ASSERT_TRUE(reg.OpenKeyReadOnly(kKey));
    EXPECT_EQ(reg.ReadString(QStringLiteral("IniPath")), QStringLiteral("D:\\Daten\\Orvane \u00e4\u20ac"));
    EXPECT_EQ(reg.GetDataType(QStringLiteral("IniPath")), RegSz);
    EXPECT_EQ(reg.GetDataType(QStringLiteral("Expand")), RegExpandSz);
    // The text comes back as it was written, with %APPDATA% not expanded.
    EXPECT_EQ(reg.ReadString(QStringLiteral("Expand")), QStringLiteral("%APPDATA%\\x"));
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("Count")), -7);
    // The top bit is set, so the value would not fit a signed 64-bit number.
    EXPECT_EQ(reg.ReadQword(QStringLiteral("Big")), 0xFEDCBA9876543210ull);
    // The length is given because the data starts with a zero byte, where a C string would end.
    EXPECT_EQ(reg.ReadBinaryData(QStringLiteral("Blob")), QByteArray("\x00\x01\xff\n", 4));
    // The empty entry in the middle must survive: it may neither be dropped nor end the list
    // early.
    EXPECT_EQ(reg.ReadMultiString(QStringLiteral("List")), (QStringList{QStringLiteral("a"), QString(), QStringLiteral("c d")}));
    EXPECT_EQ(reg.ReadString(QString()), QStringLiteral("default value"));

    Registry machine;
    machine.RootKey = HkeyLocalMachine;
    // With false a missing key is an error and is not created, so success shows that the parent's
    // key is visible here.
    ASSERT_TRUE(machine.OpenKey(kKey, false));
    EXPECT_EQ(machine.ReadString(QStringLiteral("Program")), QStringLiteral("C:\\opt\\orvane\\orvane.exe"));
    // The child answers through the store.
    ASSERT_TRUE(machine.WriteInteger(QStringLiteral("ChildSaw"), 1));
}

TEST(RegistryChild, WritesItsShare)
{
    if (!isChild())
        GTEST_SKIP() << "runs as a child of ConcurrentWritersLoseNothing";
    // The parent gives each writer its own prefix, so writer 2 stores w2_0 to w2_24 and no two
    // writers use the same name.
    const QString prefix = qEnvironmentVariable("ORV_WRITER");
    Registry reg;
    ASSERT_TRUE(reg.OpenKey(kKey + QStringLiteral("\\Shared"), true));
    for (int i = 0; i < 25; ++i)
        ASSERT_TRUE(reg.WriteInteger(prefix + QString::number(i), i));
    // The leading backslash leaves the open key and starts at the root. Each writer thus adds a
    // key next to Orvane6, which puts key creation under the same contention as the values.
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Own ") + prefix, true));
}

// --- the parent side ---------------------------------------------------------------------------

TEST(Registry, TypedValuesReachAnotherProcess)
{
    if (isChild())
        GTEST_SKIP();
    PrivateRegistry r;
    Registry reg;
    reg.RootKey = HkeyCurrentUser;
    ASSERT_TRUE(reg.OpenKey(kKey, true));
    ASSERT_TRUE(reg.WriteString(QStringLiteral("IniPath"), QStringLiteral("D:\\Daten\\Orvane \u00e4\u20ac")));
    ASSERT_TRUE(reg.WriteExpandString(QStringLiteral("Expand"), QStringLiteral("%APPDATA%\\x")));
    ASSERT_TRUE(reg.WriteInteger(QStringLiteral("Count"), -7));
    ASSERT_TRUE(reg.WriteQword(QStringLiteral("Big"), 0xFEDCBA9876543210ull));
    ASSERT_TRUE(reg.WriteBinaryData(QStringLiteral("Blob"), QByteArray("\x00\x01\xff\n", 4)));
    ASSERT_TRUE(reg.WriteMultiString(QStringLiteral("List"), {QStringLiteral("a"), QString(), QStringLiteral("c d")}));
    ASSERT_TRUE(reg.WriteString(QString(), QStringLiteral("default value")));
    Registry machine;
    machine.RootKey = HkeyLocalMachine;
    ASSERT_TRUE(machine.OpenKey(kKey, true));
    ASSERT_TRUE(machine.WriteString(QStringLiteral("Program"), QStringLiteral("C:\\opt\\orvane\\orvane.exe")));

    ASSERT_EQ(runChild(r.dir.path(), QStringLiteral("ReadsWhatTheParentWrote")), 0);
    // A skipped child would also exit with 0; this value proves that it reached its last line. It
    // also shows that a key opened before the child ran sees what the child wrote later.
    EXPECT_EQ(machine.ReadInteger(QStringLiteral("ChildSaw")), 1);
    // The two hives are separate files.
    EXPECT_NE(hiveFileName(HkeyCurrentUser), hiveFileName(HkeyLocalMachine));
    EXPECT_TRUE(hiveFileName(HkeyCurrentUser).startsWith(r.dir.path()));
}

TEST(Registry, ConcurrentWritersLoseNothing)
{
    if (isChild())
        GTEST_SKIP();
    PrivateRegistry r;
    QList<QProcess *> children;
    // All four are started before the first wait so that their writes can overlap; runChild would
    // wait for each in turn.
    for (int w = 0; w < 4; ++w) {
        auto *p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORVANE_REGISTRY"), r.dir.path());
        env.insert(QStringLiteral("ORV_REGISTRY_CHILD"), QStringLiteral("1"));
        env.insert(QStringLiteral("ORV_WRITER"), QStringLiteral("w%1_").arg(w));
        p->setProcessEnvironment(env);
        p->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=RegistryChild.WritesItsShare")});
        children << p;
    }
    for (QProcess *p : children) {
        EXPECT_TRUE(p->waitForFinished(60000));
        // The output is not forwarded here, so a failed child's gtest messages are shown with the
        // failure.
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardOutput().constData();
        delete p;
    }
    Registry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(kKey + QStringLiteral("\\Shared")));
    // 4 writers with 25 values each; a save based on an outdated copy of the hive would drop some
    // of them.
    EXPECT_EQ(reg.GetValueNames().size(), 100);
    // The capital W also checks that names written as w0_24 are found in any case.
    for (int w = 0; w < 4; ++w)
        EXPECT_EQ(reg.ReadInteger(QStringLiteral("W%1_24").arg(w)), 24);
    ASSERT_TRUE(reg.OpenKeyReadOnly(QStringLiteral("\\Software")));
    EXPECT_EQ(reg.GetKeyNames().size(), 5);  // Orvane6 and one key per writer
}

TEST(Registry, KeysAndValuesFollowTheWindowsRules)
{
    if (isChild())
        GTEST_SKIP();
    PrivateRegistry r;
    // Missing keys and values.
    EXPECT_FALSE(regKeyExists(HkeyCurrentUser, kKey));
    RegValue v;
    EXPECT_EQ(regQueryValue(HkeyCurrentUser, kKey, QStringLiteral("IniPath"), &v), ErrorFileNotFound);
    Registry reg;
    EXPECT_FALSE(reg.OpenKey(kKey, false));
    EXPECT_EQ(reg.LastError(), ErrorFileNotFound);

    // Creating a key creates its parents; names keep their spelling and match in any case.
    ASSERT_EQ(regCreateKey(HkeyCurrentUser, QStringLiteral("Software\\Classes\\Folder\\shell\\Orvane")), 0u);
    EXPECT_TRUE(regKeyExists(HkeyCurrentUser, QStringLiteral("SOFTWARE\\classes\\folder")));
    // HkeyClassesRoot shows Software\Classes, so the key created under the current user is found
    // here without that prefix.
    EXPECT_TRUE(regKeyExists(HkeyClassesRoot, QStringLiteral("folder\\SHELL\\orvane")));
    QStringList names;
    ASSERT_EQ(regEnumKeys(HkeyClassesRoot, QStringLiteral("Folder\\shell"), &names), 0u);
    EXPECT_EQ(names, QStringList{QStringLiteral("Orvane")});

    ASSERT_TRUE(reg.OpenKey(QStringLiteral("software\\orvane6"), true));
    ASSERT_TRUE(reg.WriteString(QStringLiteral("IniPath"), QStringLiteral("one")));
    ASSERT_TRUE(reg.WriteString(QStringLiteral("INIPATH"), QStringLiteral("two")));
    // The second write replaced the data of the existing value but kept the spelling of the first.
    EXPECT_EQ(reg.GetValueNames(), QStringList{QStringLiteral("IniPath")});
    EXPECT_EQ(reg.ReadString(QStringLiteral("inipath")), QStringLiteral("two"));
    // Reading a value as another type gives the empty value.
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("IniPath")), 0);
    // The error code tells this 0 apart from a stored 0.
    EXPECT_EQ(reg.LastError(), ErrorInvalidData);
    // Relative paths go below the open key, "\" starts at the root.
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("Sub"), true));
    EXPECT_EQ(reg.CurrentPath(), QStringLiteral("software\\orvane6\\Sub"));
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Orvane6"), false));

    // A key opened for reading takes no writes.
    Registry ro;
    ASSERT_TRUE(ro.OpenKeyReadOnly(kKey));
    EXPECT_FALSE(ro.WriteString(QStringLiteral("IniPath"), QStringLiteral("x")));
    EXPECT_EQ(ro.LastError(), ErrorAccessDenied);
    // Read access bars deleting as well as writing.
    EXPECT_FALSE(ro.DeleteKey(QStringLiteral("\\Software\\Orvane6")));

    // A key with subkeys goes only as a tree; DeleteKey removes the tree.
    EXPECT_EQ(regDeleteKey(HkeyCurrentUser, kKey), ErrorAccessDenied);
    ASSERT_TRUE(reg.DeleteKey(QStringLiteral("\\Software\\Orvane6")));
    // The deleted key was the one reg had open, so reg is left without a current key.
    EXPECT_FALSE(reg.HasCurrentKey());
    EXPECT_FALSE(regKeyExists(HkeyCurrentUser, kKey + QStringLiteral("\\Sub")));
    EXPECT_TRUE(regKeyExists(HkeyCurrentUser, QStringLiteral("Software\\Classes")));
    // Software still exists because Classes lies below it, so the error concerns the value and not
    // the key.
    EXPECT_EQ(regDeleteValue(HkeyCurrentUser, QStringLiteral("Software"), QStringLiteral("none")), ErrorFileNotFound);
}

TEST(Registry, SystemVersionKeyIsReadOnlyAndSaysWindows10)
{
    if (isChild())
        GTEST_SKIP();
    PrivateRegistry r;
    Registry reg(KeyRead);
    reg.RootKey = HkeyLocalMachine;
    // No test code creates this key in the private folder; the store itself provides it.
    ASSERT_TRUE(reg.OpenKeyReadOnly(QStringLiteral("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion")));
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("CurrentMajorVersionNumber")), 10);
    EXPECT_EQ(reg.ReadString(QStringLiteral("CurrentBuildNumber")), QStringLiteral("19045"));
    EXPECT_FALSE(reg.ReadString(QStringLiteral("DisplayVersion")).isEmpty());
    // Goes past reg, which was opened for reading and would refuse in any case, so the refusal
    // comes from the key.
    EXPECT_EQ(regSetValue(HkeyLocalMachine, QStringLiteral("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"),
                          QStringLiteral("CurrentBuildNumber"), RegValue::string(QStringLiteral("1"))),
              ErrorAccessDenied);
}
