// A destination volume that fills up during a backup run with its window: the question "Insert
// new media" is asked in its box; Cancel stops the run with code 5 and the log line of a full
// volume, Yes with a fresh medium goes on and stores every file.
#include "RunWindowFixture.h"

#include "engine/EngineConsts.h"
#include "ui/KitConsts.h"

#include <QSet>

#include <gtest/gtest.h>

#include <sys/mount.h>

using namespace EngineConsts;

namespace {

class FullDestination : public orvtest::RunWindowTest
{
protected:
    void SetUp() override
    {
        RunWindowTest::SetUp();
        mountDir = drives.root(QLatin1Char('E')) + QStringLiteral("/small");
        QDir().mkpath(mountDir);
        if (::mount("tmpfs", mountDir.toLocal8Bit().constData(), "tmpfs", 0, "size=256k") != 0)
            GTEST_SKIP() << "no tmpfs mount here";
        mounted = true;
        drives.setRoot(QLatin1Char('E'), mountDir);
        writeFiles(kFiles, 16 * 1024); // 640 KiB onto 256 KiB
    }
    void TearDown() override
    {
        if (mounted)
            ::umount2(mountDir.toLocal8Bit().constData(), MNT_DETACH);
        RunWindowTest::TearDown();
    }
    QString storedFolder() const { return mountDir + QStringLiteral("/backup"); }

    static constexpr int kFiles = 40;
    QString mountDir;
    bool mounted = false;
};

TEST_F(FullDestination, CancelStopsTheRunWithCodeFive)
{
    const QString file = saveTask(QStringLiteral("full"));
    QString question;
    answerClick(KitConsts::BtnCancel(), [&](QWidget *w) { question = textsOf(w); });
    EXPECT_EQ(runTask(file), 5);
    EXPECT_EQ(answered, 1);
    EXPECT_TRUE(question.contains(QStringLiteral("The destination volume is full!"))) << question.toStdString();
    const QString log = logOf(QStringLiteral("full"));
    EXPECT_TRUE(log.contains(QStringLiteral("*** ") + rsCanceledFull())) << log.toStdString();
    const int stored = int(QDir(storedFolder()).entryList(QDir::Files).size());
    EXPECT_GT(stored, 0);
    EXPECT_LT(stored, kFiles);
    EXPECT_EQ(endScreens.size(), 1);
}

TEST_F(FullDestination, NewMediumTakesTheRestOfTheFiles)
{
    const QString file = saveTask(QStringLiteral("media"));
    // each new medium is the emptied volume; what was stored on it is kept aside
    QSet<QString> stored;
    // as many answers as media are needed (at most one question per medium)
    for (int i = 0; i < 8; ++i)
        answerClick(KitConsts::BtnYes(), [&](QWidget *) {
            for (const QString &name : QDir(storedFolder()).entryList(QDir::Files)) {
                stored.insert(name);
                QFile::remove(storedFolder() + QLatin1Char('/') + name);
            }
        });
    EXPECT_EQ(runTask(file), 0) << logOf(QStringLiteral("media")).toStdString();
    for (const QString &name : QDir(storedFolder()).entryList(QDir::Files))
        stored.insert(name);
    EXPECT_EQ(stored.size(), kFiles);
    EXPECT_GE(answered, 2);
    EXPECT_TRUE(logOf(QStringLiteral("media")).contains(rsMediumChanged()));
}

} // namespace
