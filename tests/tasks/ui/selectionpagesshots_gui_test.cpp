// Screenshots of the Files and File types pages of the task window in the light and the dark
// style, at the scale this run was started with (CTest runs it at 1.0 and at 1.5), each checked
// for controls outside the window, cut captions and shared accelerators.
#include "tasks/ui/BackupForm.h"
#include "tasks/ui/SelectionPages.h"

#include "ui/StyleUtils.h"

#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "support/gui/ModalDriver.h"
#include "support/gui/ShotChecks.h"

#include <QApplication>
#include <QComboBox>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using orvtest::shoot;

namespace {

class SelectionPagesShots : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        SetDarkStyleName(DarkStyleName);
        ApplyDarkStyle(QLatin1String(GetParam()) == QLatin1String("dark"));
        for (const char *f : {"C:\\Users\\me\\Documents\\letter.docx", "C:\\Users\\me\\Documents\\sheet.xlsx",
                              "C:\\Users\\me\\Documents\\notes.txt", "C:\\Users\\me\\Documents\\old.txt",
                              "C:\\Users\\me\\Documents\\scan.pdf", "C:\\Users\\me\\Documents\\README"})
            drives.write(QLatin1String(f), "some bytes");
    }
    void TearDown() override
    {
        orvtest::closeLeftoverWindows();
        ApplyDarkStyle(false);
    }
    QString tag() const { return QLatin1String(GetParam()); }

    orvtest::TempDrives drives{{"C"}};
};

} // namespace

TEST_P(SelectionPagesShots, FilesAndTypes)
{
    TBackupForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.Editor.AddSourceFolder(QStringLiteral("C:\\Users\\me\\Documents"), false);
    form.Editor.Selected = 0;
    form.FillSourceList();
    TSelectionPages *p = form.Selection;
    form.pcSelection->setCurrentWidget(form.tsFiles);
    p->cbHidExclude->click();
    p->rbSzBetween->click();
    p->cbTimeSlot->setCurrentIndex(tmSpan);
    p->cbTimeSlotCloseUp();
    QApplication::processEvents();
    shoot(&form, QStringLiteral("selpages-files-") + tag());

    p->cbTimeSlot->setCurrentIndex(tmLastDays);
    p->cbTimeSlotCloseUp();
    p->rbSzLarger->click();
    QApplication::processEvents();
    shoot(&form, QStringLiteral("selpages-files-days-") + tag());

    form.pcSelection->setCurrentWidget(form.tsTypes);
    p->lvInclude->topLevelItem(0)->setSelected(true);
    p->lvInclude->topLevelItem(2)->setSelected(true);
    p->AusBtn->click();
    QApplication::processEvents();
    shoot(&form, QStringLiteral("selpages-types-") + tag());
    form.Editor.SetEditStatus(esSaved);
    form.close();
}

INSTANTIATE_TEST_SUITE_P(Styles, SelectionPagesShots, ::testing::Values("light", "dark"));
