// The task window with the keyboard alone, offscreen: Tab reaches every enabled control of the
// pages in the order they are laid out, and every stop shows that it has the focus.
#include "tasks/ui/BackupForm.h"
#include "tasks/ui/SelectionPages.h"
#include "tasks/ui/SubDirPage.h"

#include "foundation/FileUtils.h"
#include "foundation/ProgramContext.h"

#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "support/gui/ModalDriver.h"
#include "support/gui/TabWalk.h"

#include <QApplication>
#include <QComboBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class TaskWindowKeys : public ::testing::Test
{
protected:
    void SetUp() override
    {
        drives.write(QStringLiteral("C:\\data\\top.txt"), "t");
        drives.write(QStringLiteral("C:\\data\\A\\f.txt"), "f");
        ASSERT_TRUE(ForceDirectories(QStringLiteral("C:\\Tasks")));
        form = std::make_unique<TBackupForm>(program);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    void TearDown() override
    {
        if (form)
            form->Selection->WaitForRescan();
        form.reset();
        orvtest::closeLeftoverWindows();
    }
    // A folder entry, selected, with its subdirectory page shown.
    void addEntry()
    {
        form->Editor.Settings().MaskExprs = QStringList{QStringLiteral("##tmp")};
        ASSERT_EQ(form->Editor.AddSourceFolder(QStringLiteral("C:\\data"), false), 0);
        form->Editor.Selected = 0;
        form->FillSourceList();
        form->pcSelection->setCurrentWidget(form->tsSubDir);
        QApplication::processEvents();
        form->Selection->WaitForRescan();
    }
    QWidget *named(const char *name) const
    {
        auto *w = form->findChild<QWidget *>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    orvtest::TempDrives drives{{"C"}};
    TProgramContext program;
    std::unique_ptr<TBackupForm> form;
};

// the part of the chain from one stop to another (empty when the walk does not get there)
QStringList part(const QStringList &chain, const QString &from, const QString &to)
{
    const qsizetype a = chain.indexOf(from), b = chain.indexOf(to);
    return a < 0 || b < a ? QStringList() : chain.mid(a, b - a + 1);
}

} // namespace

// On "Subdirectories" Tab goes from the folder tree to the mode buttons, the directory filters
// and on to "Update view", which it reaches whenever it is enabled.
TEST_F(TaskWindowKeys, TabReachesUpdateViewOnTheSubdirectoryPage)
{
    addEntry();
    ASSERT_TRUE(form->btnUpdate->isEnabled());
    ASSERT_TRUE(form->btnUpdate->isVisible());
    const QStringList chain = orvtest::TabChain(named("DirTreeView"));
    EXPECT_EQ(part(chain, QStringLiteral("DirTreeView"), QStringLiteral("btnUpdate")).join(QLatin1Char(' ')).toStdString(),
              "DirTreeView rbExcludeDirs DirFilterList EditDirFilterBtn ApplyDirFilterBtn RemDirFilterBtn btnUpdate")
        << chain.join(QLatin1Char(' ')).toStdString();
}

// The destination row of "Task settings" is walked from left to right, with no stop that is not
// there to see: the field, "%", "Label", "User", then "..." at the end of the row.
TEST_F(TaskWindowKeys, TheDestinationRowIsWalkedAsItReads)
{
    form->pcMain->setCurrentWidget(form->tsSettings);
    QApplication::processEvents();
    const QStringList chain = orvtest::TabChain(form->DestCombo);
    EXPECT_EQ(chain.mid(0, 5).join(QLatin1Char(' ')).toStdString(), "DestCombo PhDirBtn btnVolume btnAccount btnDir")
        << chain.join(QLatin1Char(' ')).toStdString();
    for (const QString &stop : chain) {
        QWidget *w = form->findChild<QWidget *>(stop);
        EXPECT_TRUE(w && w->isVisible()) << stop.toStdString();
    }
}

// Every stop of the pages shows the focus while it has it.
TEST_F(TaskWindowKeys, EveryStopShowsTheFocus)
{
    for (QWidget *page : {form->tsSettings, form->tsOptions, form->tsDirectories}) {
        SCOPED_TRACE(page->objectName().toStdString());
        form->pcMain->setCurrentWidget(page);
        QApplication::processEvents();
        EXPECT_EQ(orvtest::StopsShowingNoFocus(form->pcMain).join(QLatin1Char(' ')).toStdString(), "");
    }
    addEntry();
    EXPECT_EQ(orvtest::StopsShowingNoFocus(form->pcMain).join(QLatin1Char(' ')).toStdString(), "");
}
