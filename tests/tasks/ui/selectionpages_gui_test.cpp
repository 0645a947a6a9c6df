// The Files and File types pages of the task window offscreen, driven by object name: attribute,
// size and time filters and type moves land in the entry at once, the entry is rescanned unless
// it is large, and the saved task file holds every change.
#include "tasks/ui/BackupForm.h"
#include "tasks/ui/SelectionPages.h"

#include "foundation/OrvUtils.h"
#include "foundation/UnicodeIniFile.h"
#include "foundation/ProgramContext.h"
#include "tasks/SelectionSettings.h"

#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "support/gui/ModalDriver.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using orvtest::ModalDriver;

namespace {

class SelectionPages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // one file of 10, 20, 30 and 40 bytes for the types A, B, C and D; two more A files
        int n = 0;
        for (const char *t : {"a", "b", "c", "d"}) {
            ++n;
            drives.write(QStringLiteral("C:\\data\\f.") + QLatin1String(t), QByteArray(10 * n, 'x'));
        }
        drives.write(QStringLiteral("C:\\data\\g.a"), QByteArray(10, 'y'));
        drives.write(QStringLiteral("C:\\data\\sub\\h.a"), QByteArray(10, 'z'));
        drives.write(QStringLiteral("C:\\other\\o.txt"), QByteArray(5, 'o'));
        drives.write(QStringLiteral("C:\\Tasks\\keep"), "");
        drives.write(QStringLiteral("C:\\more\\m.txt"), "m");
        form = std::make_unique<TBackupForm>(program);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->DestCombo->setEditText(QStringLiteral("C:\\backup"));
        ASSERT_EQ(form->Editor.AddSourceFolder(QStringLiteral("C:\\data"), false), 0);
        ASSERT_EQ(form->Editor.AddSourceFolder(QStringLiteral("C:\\other"), false), 1);
        form->Editor.Selected = 0;
        form->FillSourceList();
        form->pcSelection->setCurrentWidget(form->tsFiles);
        QApplication::processEvents();
        p = form->Selection;
    }
    void TearDown() override
    {
        if (p)
            p->WaitForRescan();
        form.reset();
        orvtest::closeLeftoverWindows();
    }
    TExtensionList &entry(int i = 0) { return form->Editor.Sources()[i]; }
    void select(int i)
    {
        form->SelectedDirBox->setCurrentRow(i);
        QApplication::processEvents();
        ASSERT_EQ(form->Editor.Selected, i);
    }
    // Saves the task and reads it back through the task file code.
    std::unique_ptr<TUnicodeIniFile> save()
    {
        p->WaitForRescan();
        const QString file = QStringLiteral("C:\\Tasks\\sel.buj");
        EXPECT_TRUE(form->Editor.SaveTaskUnderName(file));
        return TUnicodeIniFile::CreateForRead(file);
    }
    static QStringList viewTypes(QTreeWidget *v)
    {
        QStringList out;
        for (int i = 0; i < v->topLevelItemCount(); ++i)
            out << v->topLevelItem(i)->text(0);
        return out;
    }

    orvtest::TempDrives drives{{"C"}};
    TProgramContext program; // the program state the window is handed (outlives it)
    std::unique_ptr<TBackupForm> form;
    TSelectionPages *p = nullptr;
};

} // namespace

TEST_F(SelectionPages, AttributeMarksExcludeEachOtherAndRescan)
{
    EXPECT_EQ(entry().ICount, 6);
    p->cbArcInclude->click();
    EXPECT_EQ(entry().Attributes.Archive, TAttrMode::Include);
    EXPECT_EQ(form->Editor.EditStatus(), TEditStatus::Changed);
    p->cbArcExclude->click();
    EXPECT_FALSE(p->cbArcInclude->isChecked());
    EXPECT_EQ(entry().Attributes.Archive, TAttrMode::Exclude);
    p->cbArcExclude->click();
    EXPECT_EQ(entry().Attributes.Archive, TAttrMode::Ignore);

    // hidden: only files with it; none of the files has it, so the rescan selects none
    p->cbHidInclude->click();
    p->WaitForRescan();
    EXPECT_EQ(entry().Attributes.Hidden, TAttrMode::Include);
    EXPECT_EQ(entry().ICount, 0);
    EXPECT_TRUE(form->SelectedDirBox->item(0)->text().contains(QStringLiteral("h")));
    p->cbSysExclude->click();
    auto ini = save();
    TTaskEditor back(program);
    ASSERT_TRUE(back.OpenTask(QStringLiteral("C:\\Tasks\\sel.buj")));
    EXPECT_EQ(back.Sources()[0].Attributes.Hidden, TAttrMode::Include);
    EXPECT_EQ(back.Sources()[0].Attributes.System, TAttrMode::Exclude);
    EXPECT_EQ(back.Sources()[0].Attributes.Archive, TAttrMode::Ignore);
    EXPECT_EQ(back.Sources()[0].Attributes.ReadOnly, TAttrMode::Ignore);
}

TEST_F(SelectionPages, SizeLimitsStoredRewrittenAndRejected)
{
    p->rbSzSmaller->click();
    EXPECT_EQ(entry().SizeLimits.Mode, TSizeMode::Smaller);
    EXPECT_TRUE(p->edMax->isVisible());
    EXPECT_FALSE(p->edMin->isVisible());
    p->edMax->setText(QStringLiteral("25"));
    p->edMaxExit();
    p->WaitForRescan();
    EXPECT_EQ(entry().SizeLimits.MaxSize, 25);
    EXPECT_EQ(p->edMax->text(), SizeText(25));
    EXPECT_EQ(entry().ICount, 4); // the four files of 10 and 20 bytes

    // "abc": the error, the old limit kept
    ModalDriver d;
    QString text;
    d.step([&text](QWidget *w) {
        for (QLabel *l : w->findChildren<QLabel *>())
            text += l->text();
    }).key(Qt::Key_Return);
    p->edMax->setText(QStringLiteral("abc"));
    p->edMaxExit();
    EXPECT_TRUE(d.done());
    EXPECT_TRUE(text.contains(QStringLiteral("Invalid size value!"))) << text.toStdString();
    EXPECT_EQ(entry().SizeLimits.MaxSize, 25);

    // "Between": both boxes and "and"
    p->edMax->setText(QStringLiteral("35"));
    p->edMin->setText(QStringLiteral("15"));
    p->rbSzBetween->click();
    EXPECT_EQ(entry().SizeLimits.Mode, TSizeMode::Between);
    EXPECT_TRUE(p->edMin->isVisible() && p->edMax->isVisible() && p->lbAnd->isVisible());
    p->edMinExit();
    p->WaitForRescan();
    EXPECT_EQ(entry().SizeLimits.MinSize, 15);
    EXPECT_EQ(entry().SizeLimits.MaxSize, 35);
    EXPECT_EQ(entry().ICount, 2); // 20 and 30 bytes
    auto ini = save();
    EXPECT_EQ(ini->ReadString(QStringLiteral("Dir000"), QStringLiteral("SizeMode"), QString()), QStringLiteral("3"));
    EXPECT_EQ(ini->ReadString(QStringLiteral("Dir000"), QStringLiteral("MinSize"), QString()), QStringLiteral("15"));
    EXPECT_EQ(ini->ReadString(QStringLiteral("Dir000"), QStringLiteral("MaxSize"), QString()), QStringLiteral("35"));
}

TEST_F(SelectionPages, TimeSlotModesAndApply)
{
    // "Time period": nothing is stored until "Apply settings"
    p->cbTimeSlot->setCurrentIndex(Ord(TTimeMode::Span));
    p->cbTimeSlotCloseUp();
    EXPECT_EQ(entry().TmPeriod.Mode, TTimeMode::Span);
    EXPECT_TRUE(p->lbFrom->isVisible() && p->ToDate->isVisible() && p->bbApplyTimeslot->isVisible());
    const TTimePeriod before = entry().TmPeriod;
    p->FromDate->setDate(QDate(2024, 3, 1));
    p->ToDate->setDate(QDate(2024, 3, 10));
    EXPECT_EQ(entry().TmPeriod, before);
    // the "to" date set before the "from" date moves the "from" date back to it
    p->ToDate->setDate(QDate(2024, 2, 20));
    EXPECT_EQ(p->FromDate->date(), QDate(2024, 2, 20));
    p->ToDate->setDate(QDate(2024, 3, 10));
    p->rbCreated->click();
    EXPECT_EQ(entry().TmPeriod.TmRef, TTimeRef::Create);
    p->bbApplyTimeslot->click();
    EXPECT_EQ(DateOfDateTime(entry().TmPeriod.Dat1), QDate(2024, 2, 20));
    EXPECT_EQ(DateOfDateTime(entry().TmPeriod.Dat2), QDate(2024, 3, 10));

    // "Today from" 07:30 is stored at once
    p->cbTimeSlot->setCurrentIndex(Ord(TTimeMode::Today));
    p->cbTimeSlotCloseUp();
    EXPECT_EQ(entry().TmPeriod.Mode, TTimeMode::Today);
    EXPECT_EQ(p->FromDate->displayFormat(), QStringLiteral("HH:mm"));
    EXPECT_TRUE(p->rgTimeSelect->isVisible());
    p->FromDate->setTime(QTime(7, 30));
    EXPECT_DOUBLE_EQ(entry().TmPeriod.DayTime, 7.5 / 24);

    p->cbTimeSlot->setCurrentIndex(Ord(TTimeMode::LastDays));
    p->cbTimeSlotCloseUp();
    EXPECT_TRUE(p->reDays->isVisible() && p->lbDays->isVisible());
    p->reDays->setValue(30);
    p->bbApplyTimeslot->click();
    EXPECT_EQ(entry().TmPeriod.Days, 30);
    auto ini = save();
    EXPECT_EQ(ini->ReadString(QStringLiteral("Dir000"), QStringLiteral("TimeMode"), QString()), QStringLiteral("5"));
    EXPECT_EQ(ini->ReadString(QStringLiteral("Dir000"), QStringLiteral("Days"), QString()), QStringLiteral("30"));
    EXPECT_EQ(ini->ReadString(QStringLiteral("Dir000"), QStringLiteral("UseCreationTime"), QString()),
              QStringLiteral("1"));

    // "All" hides the time stamp choice
    p->cbTimeSlot->setCurrentIndex(Ord(TTimeMode::All));
    p->cbTimeSlotCloseUp();
    EXPECT_FALSE(p->rgTimeSelect->isVisible());
}

TEST_F(SelectionPages, CopyTimeSettingsFromEntryAbove)
{
    EXPECT_FALSE(p->CopyTimeBtn->isEnabled()); // first entry
    p->cbTimeSlot->setCurrentIndex(Ord(TTimeMode::PrevDays));
    p->cbTimeSlotCloseUp();
    p->reDays->setValue(7);
    p->bbApplyTimeslot->click();
    select(1);
    EXPECT_TRUE(p->CopyTimeBtn->isEnabled());
    EXPECT_EQ(p->cbTimeSlot->currentIndex(), int(TTimeMode::All));
    p->CopyTimeBtn->click();
    EXPECT_EQ(entry(1).TmPeriod, entry(0).TmPeriod);
    EXPECT_EQ(p->cbTimeSlot->currentIndex(), int(TTimeMode::PrevDays));
    EXPECT_EQ(p->reDays->value(), 7);
    // a file entry: disabled
    ASSERT_EQ(form->Editor.AddSourceFiles({QStringLiteral("C:\\more\\m.txt")}), 2);
    form->FillSourceList();
    select(2);
    EXPECT_FALSE(p->CopyTimeBtn->isEnabled());
    EXPECT_EQ(form->FilterBtn->text(), QStringLiteral("Files..."));
}

TEST_F(SelectionPages, LargeEntryIsNotRescannedAfterFilterChanges)
{
    entry().TCount = 6000;
    entry().ICount = 1234;
    p->cbRoInclude->click();
    EXPECT_EQ(entry().Attributes.ReadOnly, TAttrMode::Include);
    EXPECT_EQ(entry().ICount, 1234);
    EXPECT_EQ(form->Editor.EditStatus(), TEditStatus::Changed);
}

TEST_F(SelectionPages, TypeMovesBetweenTheLists)
{
    form->pcSelection->setCurrentWidget(form->tsTypes);
    p->ExcludeAllBtn->click();
    p->WaitForRescan();
    EXPECT_EQ(entry().Include.Count(), 0);
    // from the last to the first
    EXPECT_EQ(viewTypes(p->lvExclude), QStringList({"D", "C", "B", "A"}));
    EXPECT_EQ(entry().ECount, 6);
    EXPECT_EQ(entry().ICount, 0);

    // C and A to the left: D and B stay with Index 0 and 1
    p->lvExclude->clearSelection();
    p->lvExclude->topLevelItem(1)->setSelected(true);
    p->lvExclude->topLevelItem(3)->setSelected(true);
    p->IncludeBtn->click();
    p->WaitForRescan();
    EXPECT_EQ(entry().Exclude.Names(), QStringList({"D", "B"}));
    EXPECT_EQ(entry().Exclude.Data(0)->Index, 0);
    EXPECT_EQ(entry().Exclude.Data(1)->Index, 1);
    EXPECT_EQ(entry().ICount, 4);
    EXPECT_EQ(entry().ECount, 2);
    EXPECT_EQ(viewTypes(p->lvInclude).size(), 2);
    // the right-hand view selects what now stands where C stood
    EXPECT_EQ(p->lvExclude->currentItem()->text(0), QStringLiteral("B"));

    // "Only these" does not move types or rescan
    entry().ICount = 99;
    p->IncludeRB->click();
    EXPECT_EQ(entry().InclMode, TIncludeMode::Include);
    EXPECT_EQ(entry().ICount, 99);
    EXPECT_EQ(entry().Exclude.Names(), QStringList({"D", "B"}));
    form->Editor.Scanner.ScanSourceEntry(entry(), false);

    // a double click with nothing selected moves nothing
    p->lvExclude->clearSelection();
    emit p->lvExclude->itemDoubleClicked(nullptr, 0);
    EXPECT_EQ(entry().Exclude.Count(), 2);

    auto ini = save();
    EXPECT_EQ(ini->ReadString(QStringLiteral("Dir000"), QStringLiteral("BackupMode"), QString()),
              QString::number(int(TIncludeMode::Include)));
    TTaskEditor back(program);
    ASSERT_TRUE(back.OpenTask(QStringLiteral("C:\\Tasks\\sel.buj")));
    QStringList inc = back.Sources()[0].Include.Names();
    inc.sort();
    EXPECT_EQ(inc, QStringList({"A", "C"}));

    // include all on an empty right-hand side still marks the task changed
    p->IncludeAllBtn->click();
    EXPECT_EQ(entry().Exclude.Count(), 0);
    const auto before = form->Editor.EditStatus();
    form->Editor.SetEditStatus(TEditStatus::Saved);
    p->IncludeAllBtn->click();
    EXPECT_EQ(form->Editor.EditStatus(), TEditStatus::Changed);
    Q_UNUSED(before);
}
