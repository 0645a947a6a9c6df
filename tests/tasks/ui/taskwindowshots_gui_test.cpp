// Screenshots of the task window (empty, with entries, with a grey entry of a drive that is not
// there, the source list's menu and tooltip) in the light and the dark style, in English and German, at the scale this run was started with (CTest runs it
// at 1.0 and at 1.5), into <build>/screenshots. Each shot also checks that every control lies
// inside the window, that no caption is cut off and that no two controls share an accelerator.
#include "tasks/ui/BackupForm.h"
#include "tasks/ui/SourceListTools.h"

#include "foundation/GetText.h"
#include "foundation/ProgramContext.h"
#include "platform/WinDrives.h"
#include "ui/StyleUtils.h"
#include "ui/Timer.h"

#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "support/gui/ModalDriver.h"
#include "support/gui/ShotChecks.h"
#include "support/gui/StyleShots.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>
#include "OrvTestPaths.h"

using orvtest::ModalDriver;
using orvtest::scaleTag;
using orvtest::shoot;

namespace {


class TaskWindowShots : public orvtest::StyleLanguageShots
{
protected:
    void SetUp() override
    {
        StyleLanguageShots::SetUp();
        drives.setType('E', win::DriveRemovable);
        drives.setLabel('E', QStringLiteral("STICK"));
        for (const char *f : {"C:\\Users\\me\\Documents\\Letters\\a.txt", "C:\\Users\\me\\Pictures\\p.jpg",
                              "C:\\Users\\me\\Pictures\\q.jpg", "E:\\Projects\\src\\main.cpp"})
            drives.write(QLatin1String(f), "some bytes");
    }
    orvtest::TempDrives drives{{"C", "E"}};
};

} // namespace

TEST_P(TaskWindowShots, EmptyWithEntriesAndGrey)
{
    TProgramContext program;
    TBackupForm form(program);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    shoot(&form, QStringLiteral("taskwindow-empty-") + tag());

    form.DestCombo->setEditText(QStringLiteral("D:\\Backups\\%taskname%"));
    form.Editor.AddSourceFolder(QStringLiteral("C:\\Users\\me\\Documents"), false);
    form.Editor.AddSourceFiles({QStringLiteral("C:\\Users\\me\\Pictures\\p.jpg"),
                                QStringLiteral("C:\\Users\\me\\Pictures\\q.jpg")});
    form.Editor.AddSourceFolder(QStringLiteral("E:\\Projects"), false);
    form.FillSourceList();
    QApplication::processEvents();
    shoot(&form, QStringLiteral("taskwindow-entries-") + tag());

    drives.setMediumPresent('E', false);
    form.tmDevices->Fire();
    QApplication::processEvents();
    shoot(&form, QStringLiteral("taskwindow-grey-") + tag());

    // the source list's menu, and the tooltip of a line
    QListWidget *box = form.SelectedDirBox;
    QMenu *menu = form.SourceTools->pmSources;
    menu->popup(box->viewport()->mapToGlobal(QPoint(30, 10)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    shoot(menu, QStringLiteral("taskwindow-sourcemenu-") + tag());
    menu->close();
    for (int row : {0, 2}) {
        form.SourceTools->ShowTooltipAt(box->visualItemRect(box->item(row)).center());
        ASSERT_TRUE(form.SourceTools->HintWin->isVisible());
        shoot(form.SourceTools->HintWin, QStringLiteral("taskwindow-tooltip%1-").arg(row) + tag());
    }
    form.SourceTools->ReleaseTooltip();

    form.pcMain->setCurrentWidget(form.tsSettings);
    QApplication::processEvents();
    shoot(&form, QStringLiteral("taskwindow-settings-") + tag());
    form.Editor.SetEditStatus(TEditStatus::Saved);
    form.close();
}

INSTANTIATE_TEST_SUITE_P(StylesAndLanguages, TaskWindowShots,
                         ::testing::Combine(::testing::Values("light", "dark"), ::testing::Values("en", "de")),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param)) + "_" + std::get<1>(info.param);
                         });
