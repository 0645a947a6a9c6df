// Screenshots of a backup run with its window: the progress window while the run works, its end
// screen, and every question the run asks (encryption password, missing medium, missing source
// volume, full destination, copy time-out, cancel, cancel of an automatic backup, network and
// program passwords, time slot), in the light and the dark style, in English and German, at the
// scale this run was started with (CTest runs it at 1.0 and 1.5), into <build>/screenshots.
// Each shot also checks that every control lies inside its window and no caption is cut off.
#include "RunWindowFixture.h"

#include "app/TimeSlotDlg.h"
#include "engine/EngineConsts.h"
#include "foundation/GetText.h"
#include "foundation/LangUtils.h"
#include "foundation/ProgressConsts.h"
#include "support/ShippedLanguage.h"
#include "support/gui/ModalDriver.h"
#include "support/gui/ShotChecks.h"
#include "ui/KitConsts.h"
#include "ui/StyleUtils.h"

#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>
#include "OrvTestPaths.h"

using orvtest::scaleTag;
using orvtest::shoot;

using namespace EngineConsts;

namespace {

class RunWindowShots : public orvtest::RunWindowTest,
                       public ::testing::WithParamInterface<std::tuple<QString, QString>>
{
protected:
    void SetUp() override
    {
        const auto [style, lang] = GetParam();
        orvtest::useShippedLanguage(lang);
        SetDarkStyleName(DarkStyleName);
        ApplyDarkStyle(style == QLatin1String("dark"));
        tag = QStringLiteral("%1-%2").arg(style, lang);
        RunWindowTest::SetUp();
    }
    void TearDown() override
    {
        RunWindowTest::TearDown();
        ApplyDarkStyle(false);
        UseLanguage(QString());
        SetCatalogueFolder(QString());
    }
    // An answer that takes the screenshot of the box and then presses the button.
    void shootAndClick(const QString &name, const QString &caption)
    {
        answerClick(caption, [this, name](QWidget *w) { shoot(w, name + QLatin1Char('-') + tag); });
    }
    // A task over the eight files of writeFiles(8, 40 KiB) at a speed limit that lets the test act
    // while it runs, with the counts of its last scan (which the total bar measures against).
    QString slowCountedTask(const QString &name, int rate = 200)
    {
        return saveTask(
            name,
            [rate](TTaskSettings &s) {
                s.MaxRate = rate;
                s.FullSpeed = false;
            },
            [](TExtensionList &e) {
                e.ICount = 8;
                e.IBytes = 8 * 40 * 1024;
            });
    }
    QString tag;
};

TEST_P(RunWindowShots, ProgressWindowDuringTheRunAndItsEndScreen)
{
    writeFiles(8, 40 * 1024);
    const QString file = slowCountedTask(QStringLiteral("shots"));
    bool shot = false;
    during = [&] {
        TProgressWindow *w = windows.Progress();
        if (shot || !w->AutoUpdate || filesBelow(QStringLiteral("E:\\backup")) < 3)
            return;
        shot = true;
        w->UpdateView();
        QCoreApplication::processEvents();
        shoot(w, QStringLiteral("runprogress-") + tag);
        // paused
        w->PauseBtnClick();
        w->UpdateView();
        shoot(w, QStringLiteral("runprogress-paused-") + tag);
        w->PauseBtnClick();
    };
    onEndScreen = [&](TProgressWindow *w) { shoot(w, QStringLiteral("runprogress-end-") + tag); };
    EXPECT_EQ(runTask(file), 0);
    EXPECT_TRUE(shot);
}

TEST_P(RunWindowShots, QuestionsOfTheRun)
{
    TWindowRunHost host(control, windows);
    windows.Progress();
    // encryption password
    shootAndClick(QStringLiteral("runq-password"), gtx("Cancel"));
    QString pwd;
    EXPECT_FALSE(host.AskEncryptionPassword(rsFileEncryption(),
                                            QStringLiteral("Backup task: Documents\r\n") + rsUsesEncryption(), 8, pwd));
    // the destination medium
    shootAndClick(QStringLiteral("runq-medium"), KitConsts::BtnCancel());
    EXPECT_FALSE(host.AskRetry(SafeFormat(rsDriveNotReadyInsert(), QStringLiteral("E:"))));
    // a source volume
    shootAndClick(QStringLiteral("runq-volume"), VolumeQuestionButtons().at(0));
    EXPECT_EQ(host.AskVolume(rsBackupOf() + QStringLiteral("F:\\Photos\\"),
                             SafeFormat(rsVolumeNotFound(), QStringLiteral("\"PHOTOS\" (F:)"))),
              0);
    // the full destination
    shootAndClick(QStringLiteral("runq-full"), KitConsts::BtnCancel());
    EXPECT_FALSE(host.AskNewMedium(rsVolumeFullNewMedia() + QStringLiteral("Projects\\report.docx")));
    // a copy time-out
    shootAndClick(QStringLiteral("runq-timeout"), KitConsts::BtnNo());
    EXPECT_FALSE(host.Confirm(rsTimeoutCancel()));
    // the network password
    shootAndClick(QStringLiteral("runq-netpassword"), gtx("Cancel"));
    EXPECT_FALSE(host.AskNetworkPassword(
        SafeFormat(rsNetPassword(), QStringLiteral("\\\\server\\backup"), QStringLiteral("office\\backup")), pwd));
    // the password of a program before the backup
    shootAndClick(QStringLiteral("runq-progpassword"), gtx("Cancel"));
    EXPECT_FALSE(host.AskProgramPassword(gtx("External program before backup"),
                                         QStringLiteral("Executing the external program:\r\nmount.cmd <password prompt>\r\n"
                                                        "requires a password!"),
                                         pwd));
    EXPECT_EQ(answered, 7);
}

TEST_P(RunWindowShots, CancelQuestionsDuringTheRun)
{
    writeFiles(8, 40 * 1024);
    // the counts of the last scan: the end screen of a canceled run counts against them
    const QString file = slowCountedTask(QStringLiteral("cancel"));
    // The confirmed cancel must come while files are still to be copied, however late a loaded
    // machine answers the question: that run goes slower (it ends at the cancel anyway).
    const QString slowFile = slowCountedTask(QStringLiteral("cancelslow"), 50);
    enum Pass { Declined, AutomaticGoesOn, Confirmed };
    for (const Pass pass : {Declined, AutomaticGoesOn, Confirmed}) {
        QDir(drives.host(QStringLiteral("E:\\backup"))).removeRecursively();
        if (pass == AutomaticGoesOn)
            shootAndClick(QStringLiteral("runq-cancelauto"), ProgressConsts::rsContinue());
        else if (pass == Declined)
            shootAndClick(QStringLiteral("runq-cancel"), KitConsts::BtnNo());
        else
            answerClick(KitConsts::BtnYes());
        bool pressed = false;
        during = [&] {
            TProgressWindow *w = windows.Progress();
            if (pressed || !w->AutoUpdate || filesBelow(QStringLiteral("E:\\backup")) < 1)
                return;
            pressed = true;
            w->ButtonClick();
        };
        bool shot = false;
        if (pass == Confirmed)
            onEndScreen = [&](TProgressWindow *w) {
                shot = true;
                shoot(w, QStringLiteral("runprogress-canceled-") + tag);
            };
        if (pass == AutomaticGoesOn)
            service.DoBackupJob(control.NewRunRequest(file, 1, TThreadPriority::Normal, TInteraction::Prompt));
        else
            runTask(pass == Confirmed ? slowFile : file);
        during = nullptr;
        onEndScreen = nullptr;
        EXPECT_EQ(control.ResultCode(), pass == Confirmed ? 5 : 0);
        EXPECT_EQ(shot, pass == Confirmed);
    }
}

TEST_P(RunWindowShots, TimeSlotDialog)
{
    for (const TTimeMode mode : {TTimeMode::All, TTimeMode::Newer, TTimeMode::Span, TTimeMode::Today, TTimeMode::LastDays}) {
        TTimePeriod p{mode, TTimeRef::Modify, 7, 14.5 / 24, EncodeDate(2024, 5, 1), EncodeDate(2024, 5, 31)};
        const QString name = QStringLiteral("timeslot-%1").arg(int(mode));
        shootAndClick(name, gtx("OK"));
        EXPECT_TRUE(SelectTimeSlot(p));
        EXPECT_EQ(p.Mode, mode);
    }
}

INSTANTIATE_TEST_SUITE_P(StylesAndLanguages, RunWindowShots,
                         ::testing::Combine(::testing::Values(QStringLiteral("light"), QStringLiteral("dark")),
                                            ::testing::Values(QStringLiteral("en"), QStringLiteral("de"))),
                         [](const auto &info) {
                             return (std::get<0>(info.param) + QLatin1Char('_') + std::get<1>(info.param))
                                 .toStdString();
                         });

} // namespace
