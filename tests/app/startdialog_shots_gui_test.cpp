// The start dialog and the splash window: what the dialog shows of a task (mode image, note with
// "#" as a double quote, an FTP destination with its zip name, the schedule found in the default
// configuration file), its answers (the close box is a cancel), a missing file; and screenshots
// of both windows in the light and the dark style, in English and German, at the scales 1.0 and
// 1.5 (QT_SCALE_FACTOR), written into <build>/screenshots/.
#include "app/StartDlg.h"
#include "foundation/ProgramContext.h"

#include "foundation/ProgramSettings.h"
#include "foundation/GetText.h"
#include "foundation/UnicodeIniFile.h"
#include "support/ShippedLanguage.h"
#include "support/TempDrives.h"
#include "support/gui/GuiScreens.h"
#include "support/gui/ModalDriver.h"
#include "ui/StyleUtils.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include "OrvTestPaths.h"

// Checks what the start dialog shows and answers for task files on temporary drives, then saves
// pictures of it and of the splash window. The plain tests call Prepare(), FindTaskSchedule() and
// Execute() and look at the widgets or the result. The picture test runs once for each pair of
// style and language, which its fixture sets before and resets afterwards. scaleTag() and save()
// give the pictures their names and write them.
ORV_GUI_SCREENS("one-screen-1080");

namespace {

// Puts the scale into the picture name, so that runs at different scales do not overwrite each
// other. An unset, empty or plain "1" factor gives "1.0"; other values are used as written, such
// as "1.5".
QString scaleTag()
{
    const QString f = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"));
    return f == QLatin1String("1") || f.isEmpty() ? QStringLiteral("1.0") : f;
}

// Renders the widget itself, so windows lying over it do not get into the picture. A picture that
// cannot be written fails the test but does not end it.
void save(QWidget *w, const QString &name)
{
    const QString path = orvtest::ModalDriver::screenshotDir() + QLatin1Char('/') + name + QStringLiteral(".png");
    EXPECT_TRUE(w->grab().save(path)) << path.toStdString();
}

// Used by the content, answer and picture tests alike, so a change here reaches all three. The
// comma in the note has to come through unchanged, while the "#" signs become double quotes.
const QByteArray LocalTask = "[Global]\r\nNote=Daily copy of #Documents#,before work\r\nCompress=1\r\nDestMode=0\r\n"
                             "Destination=C:\\Backup\\\r\nSendMail=1\r\nSyncFiles=1\r\nLastBackup=14.12.2026 18:00:00\r\n"
                             "[Mail]\r\nSMTP=mail.example.org\r\nRecipients=a@example.org\r\n";
// The zip name has no extension here; the dialog is expected to add it, turning "week" into
// "/week.zip".
const QByteArray FtpZipTask = "[Global]\r\nFtpBackup=1\r\nDestMode=4\r\nZipName=week\r\n[FTP]\r\nHost=ftp.example.org\r\n";

TEST(StartDialog, WhatItShowsOfATask)
{
    orvtest::TempDrives drives;
    drives.write(QStringLiteral("C:\\Tasks\\daily.buj"), LocalTask);
    drives.write(QStringLiteral("C:\\Tasks\\plain.buj"), "[Global]\r\nDestination=C:\\B\\\r\n");
    drives.write(QStringLiteral("C:\\Tasks\\ftp.buj"), FtpZipTask);
    TProgramContext program;
    TStartDialog dlg(program);
    ASSERT_TRUE(dlg.Prepare(QStringLiteral("Orvane 6.3"), QStringLiteral("C:\\Tasks\\daily.buj")));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Orvane 6.3"));
    EXPECT_EQ(dlg.memNote->toPlainText(), QStringLiteral("Daily copy of \"Documents\",before work"));
    // The dialog is never shown in this test, so isVisible() would be false for every widget.
    // isHidden() tells whether the widget itself was hidden.
    EXPECT_FALSE(dlg.imgMode->isHidden());
    EXPECT_FALSE(dlg.imgMail->isHidden());
    EXPECT_FALSE(dlg.imgSec->isHidden());
    EXPECT_TRUE(dlg.imgAuto->isHidden());
    EXPECT_EQ(dlg.edBuDest->text(), QStringLiteral("C:\\Backup\\"));
    EXPECT_TRUE(dlg.laLastBuTime->text().contains(QStringLiteral("14.12.2026"))) << qPrintable(dlg.laLastBuTime->text());
    const int withNote = dlg.height();

    // neither compression nor encryption: no mode image; no note: the memo goes, the form shrinks
    ASSERT_TRUE(dlg.Prepare(QStringLiteral("Orvane"), QStringLiteral("C:\\Tasks\\plain.buj")));
    EXPECT_TRUE(dlg.imgMode->isHidden());
    EXPECT_TRUE(dlg.memNote->isHidden());
    EXPECT_LT(dlg.height(), withNote);
    // The same dialog showed daily.buj before, so this also proves that Prepare() clears what the
    // previous task left behind.
    EXPECT_TRUE(dlg.laLastBuTime->text().isEmpty());

    ASSERT_TRUE(dlg.Prepare(QStringLiteral("Orvane"), QStringLiteral("C:\\Tasks\\ftp.buj")));
    EXPECT_TRUE(dlg.edBuDest->text().endsWith(QStringLiteral("/week.zip"))) << qPrintable(dlg.edBuDest->text());
    EXPECT_TRUE(dlg.edBuDest->text().contains(QStringLiteral("ftp.example.org"))) << qPrintable(dlg.edBuDest->text());

    // Prepare() only reports the missing file by its result; the message for it is built
    // separately.
    EXPECT_FALSE(dlg.Prepare(QStringLiteral("Orvane"), QStringLiteral("C:\\Tasks\\none.buj")));
    EXPECT_EQ(StartTaskMissingText(QStringLiteral("C:\\Tasks\\none.buj")),
              QStringLiteral("Orvane\r\nFile\r\n\"C:\\Tasks\\none.buj\"\r\nnot found!"));
}

TEST(StartDialog, ScheduleOfTheDefaultConfigurationFile)
{
    orvtest::TempDrives drives;
    const QString ini = QStringLiteral("C:\\Cfg\\orvane.ini");
    // A count of 3 covers AutoTask0 to AutoTask2. AutoTask1 is absent and the match sits in
    // AutoTask2, so a gap must not end the search, while AutoTask5 lies beyond the count. The
    // stored name differs from the one searched for in case only.
    drives.write(ini, "[Config]\r\nTaskCount=3\r\n[AutoTask0]\r\nName=C:\\Tasks\\other.buj\r\nMode=3\r\n"
                      "[AutoTask2]\r\nName=C:\\TASKS\\Daily.buj\r\nMode=3\r\nBackupTime=0.5\r\n"
                      "[AutoTask5]\r\nName=C:\\Tasks\\late.buj\r\nMode=3\r\n");
    bool active = false;
    QString description;
    EXPECT_TRUE(FindTaskSchedule(ini, QStringLiteral("C:\\Tasks\\daily.buj"), active, description));
    EXPECT_TRUE(active);
    EXPECT_FALSE(description.isEmpty());
    // beyond "TaskCount", or no such file: nothing
    EXPECT_FALSE(FindTaskSchedule(ini, QStringLiteral("C:\\Tasks\\late.buj"), active, description));
    EXPECT_FALSE(FindTaskSchedule(QStringLiteral("C:\\Cfg\\none.ini"), QStringLiteral("C:\\Tasks\\daily.buj"), active,
                                  description));
}

TEST(StartDialog, AnswersAndTheCloseBox)
{
    orvtest::TempDrives drives;
    drives.write(QStringLiteral("C:\\Tasks\\daily.buj"), LocalTask);
    // An empty button name stands for the close box, which must give the same answer as btCancel.
    const struct
    {
        const char *button;
        int answer;
    } cases[] = {{"btStart", sdStart}, {"btEdit", sdEdit}, {"btControl", sdControlPanel}, {"btCancel", sdCancel}, {"", sdCancel}};
    for (const auto &c : cases) {
        TProgramContext program;
        TStartDialog dlg(program);
        // Execute() returns only once the dialog is answered, so the click is queued beforehand
        // and runs inside the dialog's own event loop.
        QTimer::singleShot(0, &dlg, [&] {
            QTest::qWaitForWindowExposed(&dlg);
            // The buttons are found by object name, so renaming one breaks this test when it runs,
            // not when it is compiled.
            if (*c.button)
                dlg.findChild<QPushButton *>(QLatin1String(c.button))->click();
            else
                dlg.close(); // the close box
        });
        EXPECT_EQ(dlg.Execute(QStringLiteral("Orvane"), QStringLiteral("C:\\Tasks\\daily.buj")), c.answer) << c.button;
    }
}

class StartWindowShots : public ::testing::TestWithParam<std::tuple<QString, QString>>
{
protected:
    void SetUp() override
    {
        const auto [style, lang] = GetParam();
        orvtest::useShippedLanguage(lang);
        SetDarkStyleName(DarkStyleName);
        ApplyDarkStyle(style == QLatin1String("dark"));
        // For example "dark-de-1.5".
        tag = QStringLiteral("%1-%2-%3").arg(style, lang, scaleTag());
    }
    void TearDown() override
    {
        orvtest::closeLeftoverWindows();
        ApplyDarkStyle(false);
        UseLanguage(QString());
        SetCatalogueFolder(QString());
    }
    QString tag;
};

TEST_P(StartWindowShots, StartDialogAndSplash)
{
    orvtest::TempDrives drives;
    drives.write(QStringLiteral("C:\\Tasks\\Daily documents of the office.buj"), LocalTask);
    TProgramContext program;
    TStartDialog dlg(program);
    ASSERT_TRUE(dlg.Prepare(QStringLiteral("Orvane 6.3"), QStringLiteral("C:\\Tasks\\Daily documents of the office.buj")));
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    save(&dlg, QStringLiteral("startdialog-") + tag);
    dlg.close();

    TStartScreen splash;
    splash.ShowMsg(QStringLiteral("Orvane (6.3.34)"), QStringLiteral("\u00A9 2026 Orvane Software"), gtx("Starting Orvane"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&splash));
    // The real timer is stopped so that it cannot fire as well, and its signal is then raised by
    // hand to bring up the hint panel without waiting. The call goes by name because timeout is a
    // private signal that code outside QTimer cannot emit directly.
    splash.Timer->stop();
    QMetaObject::invokeMethod(splash.Timer, "timeout");
    EXPECT_TRUE(splash.paHint->isVisible());
    save(&splash, QStringLiteral("splash-") + tag);
}

INSTANTIATE_TEST_SUITE_P(StylesAndLanguages, StartWindowShots,
                         ::testing::Combine(::testing::Values(QStringLiteral("light"), QStringLiteral("dark")),
                                            ::testing::Values(QStringLiteral("en"), QStringLiteral("de"))),
                         [](const auto &info) {
                             return (std::get<0>(info.param) + QLatin1Char('_') + std::get<1>(info.param))
                                 .toStdString();
                         });

} // namespace
