// Network shares against scripted shares of a private share table: retries, wrong passwords,
// a share that never answers, the bounded logon prompt, and the write test.
#include "foundation/FileUtils.h"
#include "foundation/NetShareUtils.h"
#include "platform/WinNet.h"
#include "support/TempDrives.h"

#include <QDir>
#include <QDirIterator>

#include <atomic>
#include <barrier>
#include <thread>
#include <QFile>

#include <gtest/gtest.h>

namespace {

const QString Data = QStringLiteral("\\\\server\\data");
const QString Open = QStringLiteral("\\\\server\\open");

// Answers the logon prompt from a list; counts how often it was asked.
class ScriptedPrompter : public INetLogonPrompter
{
public:
    struct Answer
    {
        bool ok;
        QString user, password;
    };
    QList<Answer> answers;
    Answer always{false, {}, {}};
    bool repeat = false;
    int asked = 0;
    QString lastRemote, presetUser;

    bool AskNetLogon(const QString &remoteName, QString &user, QString &password) override
    {
        ++asked;
        lastRemote = remoteName;
        presetUser = user;
        const Answer a = answers.isEmpty() ? always : answers.takeFirst();
        if (a.ok) {
            user = a.user;
            password = a.password;
        }
        return a.ok;
    }
};

class Shares : public ::testing::Test
{
protected:
    Shares() : drives({QStringLiteral("C"), QStringLiteral("N")})
    {
        drives.addShare(QStringLiteral("server"), QStringLiteral("data"), QStringLiteral("bob"),
                        QStringLiteral("secret"));
        drives.addShare(QStringLiteral("server"), QStringLiteral("open"));
        // N: is a network drive connected to \\server\data.
        drives.setRoot('N', drives.shareRoot(QStringLiteral("server"), QStringLiteral("data")));
        drives.setType('N', win::DriveRemote);
        win::resetNetConnections();
        shares.SetRetryWait([this](int ms) { pauses.append(ms); });
    }
    ~Shares() override
    {
        CancelNetworkConnections(shares);
        win::resetNetConnections();
    }
    TUserAccount account(const QString &user, const QString &password)
    {
        TUserAccount a;
        MakeUserAccount(user, password, a);
        return a;
    }

    orvtest::TempDrives drives;
    QList<int> pauses;
    TNetShareConnection shares; // the connection its owner made
};

} // namespace

TEST_F(Shares, ConnectsOnTheThirdAttemptAfterTwoPauses)
{
    win::scriptNetConnect(Data, {64, 64});
    EXPECT_EQ(ConnectNetworkShare(shares, Data + QStringLiteral("\\dir"), QString(), account("bob", "secret"), false,
                                  true),
              0);
    EXPECT_EQ(win::netConnectAttempts(Data), 3);
    EXPECT_EQ(pauses, (QList<int>{1000, 1000}));
    QString share, user;
    GetConnectedShare(shares, share);
    EXPECT_EQ(share, Data);
    EXPECT_TRUE(GetConnectedUser(shares, user));
    EXPECT_EQ(user, QStringLiteral("bob"));
    QString connectedUser;
    EXPECT_EQ(win::WNetGetUser(Data, &connectedUser), 0u);

    // The program's own connection is cancelled again, once.
    EXPECT_EQ(DisconnectNetworkShare(shares, share, user), 0);
    EXPECT_EQ(share, Data);
    EXPECT_EQ(user, QStringLiteral("bob"));
    EXPECT_EQ(win::WNetGetUser(Data, &connectedUser), 2250u);
    EXPECT_EQ(DisconnectNetworkShare(shares, share, user), -1);
    EXPECT_TRUE(share.isEmpty());
    EXPECT_FALSE(GetConnectedUser(shares, user));
}

// Each owner (a backup run, a tool run, a removal) remembers its own connection: cancelling one
// leaves the other's, and an owner's end cancels what it made.
TEST_F(Shares, AConnectionIsTheOwnersAndEndsWithIt)
{
    QString user;
    {
        TNetShareConnection run;
        ASSERT_EQ(ConnectNetworkShare(run, Data, QString(), account("bob", "secret"), false, true), 0);
        EXPECT_TRUE(GetConnectedUser(run, user));
        EXPECT_FALSE(GetConnectedUser(shares, user)); // not this owner's
        CancelNetworkConnections(shares);
        EXPECT_EQ(win::WNetGetUser(Data, &user), 0u);
        EXPECT_EQ(user, QStringLiteral("bob"));
    }
    EXPECT_EQ(win::WNetGetUser(Data, &user), 2250u);
}

TEST_F(Shares, WrongPasswordAndTheBoundedPrompt)
{
    // No prompt asked for, or none can be shown: the logon failure comes back at once.
    EXPECT_EQ(ConnectNetworkShare(shares, Data, QString(), account("bob", "wrong"), false, true), 1326);
    EXPECT_EQ(ConnectNetworkShare(shares, Data, QString(), account("bob", "wrong"), true, true), 1326);
    EXPECT_TRUE(pauses.isEmpty());
    QString share;
    GetConnectedShare(shares, share);
    EXPECT_TRUE(share.isEmpty());

    ScriptedPrompter prompter;
    shares.SetLogonPrompter(&prompter);
    // The user cancels.
    EXPECT_EQ(ConnectNetworkShare(shares, Data, QString(), account("bob", "wrong"), true, true), 1223);
    EXPECT_EQ(prompter.asked, 1);
    EXPECT_EQ(prompter.lastRemote, Data);
    EXPECT_EQ(prompter.presetUser, QStringLiteral("bob"));
    // The user keeps typing a wrong password: the loop ends after a bounded number of prompts.
    prompter.asked = 0;
    prompter.always = {true, QStringLiteral("bob"), QStringLiteral("guess")};
    EXPECT_EQ(ConnectNetworkShare(shares, Data, QString(), account("bob", "wrong"), true, true), 1326);
    EXPECT_EQ(prompter.asked, MaxNetLogonPrompts);
    // Wrong once, then right: connected, and the write test runs on the share.
    prompter.asked = 0;
    prompter.answers = {{true, QStringLiteral("bob"), QStringLiteral("nope")},
                        {true, QStringLiteral("BOB"), QStringLiteral("secret")}};
    EXPECT_EQ(ConnectNetworkShare(shares, Data, QString(), account("bob", "wrong"), true, false), 0);
    EXPECT_EQ(prompter.asked, 2);
    GetConnectedShare(shares, share);
    EXPECT_EQ(share, Data);
    // ... and left nothing behind.
    EXPECT_TRUE(QDir(drives.shareRoot(QStringLiteral("server"), QStringLiteral("data")))
                    .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden)
                    .isEmpty());
}

TEST_F(Shares, AShareThatNeverAnswersEndsTheLoop)
{
    win::scriptNetConnect(Data, {64}, true);
    ScriptedPrompter prompter;
    prompter.always = {true, QStringLiteral("bob"), QStringLiteral("secret")};
    shares.SetLogonPrompter(&prompter);
    EXPECT_EQ(ConnectNetworkShare(shares, Data, QString(), account("bob", "secret"), true, false), 64);
    EXPECT_EQ(win::netConnectAttempts(Data), 3);
    EXPECT_EQ(pauses.size(), 2);
    EXPECT_EQ(prompter.asked, 0); // no account can help a server that does not answer

    // Unknown server (53) and unknown share of a known server (67): no retries, no prompt.
    pauses.clear();
    EXPECT_EQ(ConnectNetworkShare(shares, QStringLiteral("\\\\nobody\\x"), QString(), account("bob", "secret"), true,
                                  false),
              53);
    EXPECT_EQ(ConnectNetworkShare(shares, QStringLiteral("\\\\server\\nothere"), QString(), account("bob", "secret"),
                                  true, false),
              67);
    EXPECT_TRUE(pauses.isEmpty());
    EXPECT_EQ(prompter.asked, 0);
}

TEST_F(Shares, WithoutAnAccount)
{
    // The share answers to anyone and its folder exists: usable without connecting.
    EXPECT_EQ(ConnectNetworkShare(shares, Open + QStringLiteral("\\sub"), QString(), TUserAccount{}, false, true), 0);
    EXPECT_EQ(win::netConnectAttempts(Open), 0);
    QString share, user;
    GetConnectedShare(shares, share);
    EXPECT_EQ(share, Open);
    EXPECT_EQ(DisconnectNetworkShare(shares, share, user), -1); // nothing of ours to cancel

    // A share whose folder is gone: without a current user name the logon fails (1326).
    QDir(drives.shareRoot(QStringLiteral("server"), QStringLiteral("open"))).removeRecursively();
    EXPECT_EQ(ConnectNetworkShare(shares, Open, QString(), TUserAccount{}, false, true), 1326);
    // With one, the connection is tried as that user.
    EXPECT_EQ(ConnectNetworkShare(shares, Open, QStringLiteral("alice"), TUserAccount{}, false, true), 53);
    EXPECT_EQ(win::netConnectAttempts(Open), 1);
}

TEST_F(Shares, DriveLettersAlreadyConnected)
{
    EXPECT_EQ(ConnectNetworkShare(shares, QStringLiteral("N:\\backup"), QString(), account("bob", "wrong"), true, false),
              0);
    EXPECT_EQ(win::netConnectAttempts(Data), 0);
    QString share, user;
    GetConnectedShare(shares, share);
    EXPECT_EQ(share.compare(Data, Qt::CaseInsensitive), 0);
    EXPECT_FALSE(GetConnectedUser(shares, user));

    TNetResource res;
    EXPECT_EQ(BuildNetResource(QStringLiteral("N:\\x"), res), 0);
    EXPECT_EQ(res.localName, QStringLiteral("N:"));
    EXPECT_EQ(BuildNetResource(QStringLiteral("C:\\x"), res), 2250);
    EXPECT_EQ(BuildNetResource(Data + QStringLiteral("\\x\\y"), res), 2250);
    EXPECT_EQ(res.remoteName, Data);
    EXPECT_TRUE(res.localName.isEmpty());
    ReleaseNetResource(res);

    EXPECT_EQ(RestoreNetworkConnection(QStringLiteral("C:\\x")), 2250);
    EXPECT_TRUE(TryRestoreNetworkConnection(Open + QStringLiteral("\\")));
    EXPECT_TRUE(IsPathAvailable(QStringLiteral("N:\\x")));
    EXPECT_TRUE(IsPathAvailable(Data));
    EXPECT_FALSE(IsPathAvailable(QStringLiteral("Q:\\x")));
    EXPECT_TRUE(IsPathAccessible(Data));
    EXPECT_FALSE(IsPathAccessible(QStringLiteral("\\\\nobody\\x")));
}

TEST_F(Shares, WriteTestTouchesOnlyItsOwnFiles)
{
    // A missing folder on a writable share is created and removed again, parents included.
    const QString missing = Open + QStringLiteral("\\new\\deeper");
    EXPECT_TRUE(TestWriteAccess(missing));
    EXPECT_FALSE(DirectoryExists(Open + QStringLiteral("\\new"), false));

    // Every test name taken by someone else's file: the test fails, and no file is touched.
    const QString root = drives.shareRoot(QStringLiteral("server"), QStringLiteral("open"));
    for (int i = 0; i < 1000; ++i) {
        QFile f(root + QString::asprintf("/test-%.3d.tmp", i));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("mine");
    }
    EXPECT_FALSE(TestWriteAccess(Open));
    for (int i = 0; i < 1000; i += 37) {
        QFile f(root + QString::asprintf("/test-%.3d.tmp", i));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("mine"));
    }
    EXPECT_EQ(QDir(root).entryList(QDir::Files).size(), 1000);
    // A folder that already existed stays.
    QFile::remove(root + QStringLiteral("/test-500.tmp"));
    EXPECT_TRUE(QDir(root).mkdir(QStringLiteral("kept")));
    EXPECT_TRUE(TestWriteAccess(Open + QStringLiteral("\\kept")));
    EXPECT_TRUE(QDir(root + QStringLiteral("/kept")).exists());
}

// Two runs whose destinations lie in one new parent folder test it at the same time: each makes
// and removes the missing folders, and neither may fail because the other made or removed the
// shared parent a moment earlier.
TEST_F(Shares, WriteTestsOfTwoRunsInOneNewParentFolder)
{
    constexpr int Rounds = 200;
    std::barrier start(2);
    std::atomic<int> failed[2] = {0, 0};
    auto run = [&](int n) {
        const QString folder = QStringLiteral("C:\\new\\deeper\\run%1").arg(n);
        for (int i = 0; i < Rounds; ++i) {
            start.arrive_and_wait();
            if (!TestWriteAccess(folder))
                ++failed[n];
        }
    };
    std::thread a(run, 0), b(run, 1);
    a.join();
    b.join();
    EXPECT_EQ(failed[0].load(), 0);
    EXPECT_EQ(failed[1].load(), 0);
    // no test file is left behind (an empty parent that each took for the other's may be)
    QDirIterator it(drives.root('C'), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    EXPECT_FALSE(it.hasNext()) << it.next().toStdString();
}
