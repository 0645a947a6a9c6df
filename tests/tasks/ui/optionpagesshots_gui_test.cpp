// Screenshots of the option controls of the task window: "Task settings" for separate files and
// for zip archives with encryption, to an FTP server, and "Other options" with each of its fifteen
// option pages, in the light and the dark style, in English and German, at the scale this run was started with (CTest runs
// it at 1.0 and at 1.5). Each shot also checks that controls lie inside the window, captions are
// not cut off and no two controls share an accelerator.
#include "tasks/ui/BackupForm.h"
#include "tasks/ui/OptionPages.h"

#include "foundation/GetText.h"
#include "foundation/ProgramContext.h"
#include "ui/StyleUtils.h"

#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "support/gui/ModalDriver.h"
#include "support/gui/ShotChecks.h"
#include "support/gui/StyleShots.h"

#include <QApplication>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "OrvTestPaths.h"

using orvtest::shoot;

namespace {

class OptionPagesShots : public orvtest::StyleLanguageShots
{
protected:
    void SetUp() override
    {
        StyleLanguageShots::SetUp();
        drives.write(QStringLiteral("C:\\Users\\me\\Documents\\a.txt"), "some bytes");
        drives.write(QStringLiteral("C:\\Backups\\keep"), "");
    }
    orvtest::TempDrives drives{{"C"}};
};

} // namespace

TEST_P(OptionPagesShots, SettingsAndOptionPages)
{
    TProgramContext program;
    TBackupForm form(program);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.DestCombo->setEditText(QStringLiteral("C:\\Backups\\%taskname%"));
    form.Editor.AddSourceFolder(QStringLiteral("C:\\Users\\me\\Documents"), false);
    TTaskSettings &s = form.Editor.Settings();
    s.CopyPerms = s.Verify = true;
    s.SyncMode = 1;
    s.KeepBak = true;
    s.TaskLogMode = 2 | 0x80;
    s.NoCompressTypes = {QStringLiteral("7z"), QStringLiteral("gz"), QStringLiteral("jpg"), QStringLiteral("mp3"),
                   QStringLiteral("png"), QStringLiteral("zip")};
    form.FillSourceList();
    form.Pages->LoadFromTask();
    form.pcMain->setCurrentWidget(form.tsSettings);
    QApplication::processEvents();
    shoot(&form, QStringLiteral("taskoptions-settings-single-") + tag());

    s.DestMode = StorageModes::OneZip;
    s.Encrypt = s.Compress = true;
    s.MaxZipSize = 650LL << 20;
    form.Pages->LoadFromTask();
    QApplication::processEvents();
    shoot(&form, QStringLiteral("taskoptions-settings-zip-") + tag());

    s.DestMode = StorageModes::Drives;
    s.Encrypt = s.Compress = false;
    s.DestKind = TDestKind::Ftp;
    s.FtpPar.Host = QStringLiteral("ftp.example.org");
    s.FtpPar.Username = QStringLiteral("me");
    s.FtpPar.Directory = QStringLiteral("/backups");
    form.Pages->LoadFromTask();
    QApplication::processEvents();
    shoot(&form, QStringLiteral("taskoptions-settings-ftp-") + tag());
    s.DestKind = TDestKind::Local;
    s.SyncMode = 1;
    s.KeepBak = true;
    form.Pages->LoadFromTask();

    form.pcMain->setCurrentWidget(form.tsOptions);
    s.TaskNote = QStringLiteral("Documents of the office,every evening");
    s.TaskLogName = QStringLiteral("%taskname%.log");
    for (int row = 0; row < 15; ++row) {
        form.Pages->ShowOptionsPage(row);
        QApplication::processEvents();
        shoot(&form, QStringLiteral("taskoptions-options-%1-").arg(row, 2, 10, QLatin1Char('0')) + tag());
    }
    form.Editor.SetEditStatus(TEditStatus::Saved);
    form.close();
}

INSTANTIATE_TEST_SUITE_P(Styles, OptionPagesShots,
                         ::testing::Combine(::testing::Values("light", "dark"), ::testing::Values("en", "de")));
