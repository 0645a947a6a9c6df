// The dialog of the utility programs: add, change, rename, remove and move with the questions
// answered by fakes, OK copying the working list back and Cancel leaving it; and the items the
// list adds behind the fixed items of a menu, replaced when the list changes.
#include "app/AppListDlg.h"
#include "support/TempDrives.h"
#include "support/gui/ModalDriver.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>

#include <gtest/gtest.h>

namespace {

TAppList sample()
{
    TAppList l;
    l.AddApp(QStringLiteral("One"), QStringLiteral("C:\\T\\one.exe"));
    l.AddApp(QStringLiteral("Two"), QStringLiteral("C:\\T\\two.exe"));
    l.AddApp(QStringLiteral("Three"), QStringLiteral("C:\\T\\three.exe"));
    return l;
}

QStringList captions(const TAppList &l)
{
    QStringList r;
    for (const TAppDesc &d : l.Items())
        r << d.Caption;
    return r;
}

TEST(AppListDialog, EditsTheWorkingCopy)
{
    TAppListDialog dlg;
    dlg.AppList = sample();
    dlg.ProgPath = QStringLiteral("C:\\Prog\\");
    dlg.ShowList(0);
    EXPECT_EQ(dlg.edAppPath->text(), QStringLiteral("C:\\T\\one.exe"));
    // the first entry cannot go up
    EXPECT_FALSE(dlg.UpBtn->isEnabled());
    EXPECT_TRUE(dlg.DownBtn->isEnabled());
    EXPECT_TRUE(dlg.btnDelete->isEnabled());

    QStringList asked;
    QString chosen = QStringLiteral("C:\\Apps\\Sketch.exe");
    dlg.ChooseFile = [&](const QString &folder, const QString &name) {
        asked << folder + QLatin1Char('|') + name;
        return chosen;
    };
    QString answer;
    QStringList titles;
    dlg.AskText = [&](const QPoint &, const QString &title, const QString &, QString &text) {
        titles << title + QLatin1Char('|') + text;
        if (answer.isEmpty())
            return false;
        text = answer;
        return true;
    };
    bool yes = true;
    QString confirmText;
    dlg.Confirm = [&](const QPoint &, const QString &text) {
        confirmText = text;
        return yes;
    };

    // Add: starts in the folder of the selected entry, proposes the file name without extension.
    answer = QStringLiteral("Sketch pad");
    dlg.btnAdd->click();
    EXPECT_EQ(asked.last(), QStringLiteral("C:\\T\\|"));
    EXPECT_EQ(titles.last(), QStringLiteral("Application (Sketch.exe)|Sketch"));
    EXPECT_EQ(captions(dlg.AppList), (QStringList{"One", "Two", "Three", "Sketch pad"}));
    EXPECT_EQ(dlg.Selected(), 3);
    EXPECT_EQ(dlg.edAppPath->text(), QStringLiteral("C:\\Apps\\Sketch.exe"));
    // cancelled input adds nothing
    answer.clear();
    dlg.btnAdd->click();
    EXPECT_EQ(dlg.AppList.Count(), 4);

    // Change: starts at the entry's own file; takes the new file and caption.
    dlg.lbxStringList->setCurrentRow(1);
    chosen = QStringLiteral("C:\\Apps\\Deux.exe");
    answer = QStringLiteral("Deux");
    dlg.btnEdit->click();
    EXPECT_EQ(asked.last(), QStringLiteral("C:\\T\\|two.exe"));
    EXPECT_EQ(dlg.AppList.GetApp(1), QStringLiteral("C:\\Apps\\Deux.exe"));
    EXPECT_EQ(dlg.AppList.GetCaption(1), QStringLiteral("Deux"));

    // Rename: titled with the file name, proposes the caption.
    answer = QStringLiteral("Zwei");
    dlg.btnRename->click();
    EXPECT_EQ(titles.last(), QStringLiteral("Deux.exe|Deux"));
    EXPECT_EQ(dlg.AppList.GetCaption(1), QStringLiteral("Zwei"));

    // Moves: the moved entry stays selected; nothing beyond the ends.
    dlg.UpBtn->click();
    EXPECT_EQ(captions(dlg.AppList), (QStringList{"Zwei", "One", "Three", "Sketch pad"}));
    EXPECT_EQ(dlg.Selected(), 0);
    dlg.UpBtn->click();
    EXPECT_EQ(captions(dlg.AppList), (QStringList{"Zwei", "One", "Three", "Sketch pad"}));
    dlg.lbxStringList->setCurrentRow(3);
    EXPECT_FALSE(dlg.DownBtn->isEnabled()); // the last entry cannot go down
    EXPECT_TRUE(dlg.UpBtn->isEnabled());
    dlg.DownBtn->click();
    EXPECT_EQ(captions(dlg.AppList), (QStringList{"Zwei", "One", "Three", "Sketch pad"}));
    dlg.lbxStringList->setCurrentRow(2);
    dlg.DownBtn->click();
    EXPECT_EQ(captions(dlg.AppList), (QStringList{"Zwei", "One", "Sketch pad", "Three"}));
    EXPECT_EQ(dlg.Selected(), 3);

    // Remove: asks; No keeps it; removing the last entry leaves nothing selected.
    yes = false;
    dlg.btnDelete->click();
    EXPECT_EQ(confirmText, QStringLiteral("Remove application: \"Three\"?"));
    EXPECT_EQ(dlg.AppList.Count(), 4);
    yes = true;
    dlg.btnDelete->click();
    EXPECT_EQ(dlg.AppList.Count(), 3);
    EXPECT_EQ(dlg.Selected(), -1);
    EXPECT_TRUE(dlg.edAppPath->text().isEmpty());
    // without a selection the edits do nothing, and their buttons say so
    for (QWidget *b : {static_cast<QWidget *>(dlg.btnEdit), static_cast<QWidget *>(dlg.btnRename),
                       static_cast<QWidget *>(dlg.btnDelete), static_cast<QWidget *>(dlg.UpBtn),
                       static_cast<QWidget *>(dlg.DownBtn)})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(dlg.btnAdd->isEnabled());
    const int before = int(asked.size());
    dlg.btnEdit->click();
    dlg.btnRename->click();
    dlg.btnDelete->click();
    dlg.DownBtn->click();
    EXPECT_EQ(asked.size(), before);
    EXPECT_EQ(dlg.AppList.Count(), 3);
    dlg.lbxStringList->setCurrentRow(0);
    dlg.btnDelete->click();
    EXPECT_EQ(captions(dlg.AppList), (QStringList{"One", "Sketch pad"}));
    EXPECT_EQ(dlg.Selected(), 0);
}

TEST(AppListDialog, OkCopiesBackAndCancelKeeps)
{
    for (const bool ok : {true, false}) {
        TAppList list = sample();
        orvtest::ModalDriver driver;
        driver.step([ok](QWidget *w) {
            auto *dlg = qobject_cast<TAppListDialog *>(w);
            ASSERT_NE(dlg, nullptr);
            dlg->lbxStringList->setCurrentRow(1);
            dlg->UpBtn->click();
            (ok ? dlg->OKBtn : dlg->CancelBtn)->click();
        });
        EXPECT_EQ(ShowAppListDialog(QPoint(100, 100), QStringLiteral("Edit list of utility programs"), list,
                                    QStringLiteral("C:\\Prog\\")),
                  ok);
        EXPECT_EQ(captions(list), ok ? QStringList({"Two", "One", "Three"}) : QStringList({"One", "Two", "Three"}));
    }
}

TEST(AppListMenu, ItemsFollowTheFixedOnesAndAreReplaced)
{
    QMenu menu;
    menu.addAction(QStringLiteral("Fixed 1"));
    menu.addAction(QStringLiteral("Fixed 2"));
    TAppList list;
    list.AddApp(QStringLiteral("One"), QStringLiteral("C:\\T\\one.exe"));
    list.AddApp(QStringLiteral("Two"), QStringLiteral("C:\\T\\two.exe"));
    QStringList started;
    const auto onClick = [&](QAction *, const QString &file) { started << file; };
    BuildAppMenu(&menu, 2, list, onClick);
    QList<QAction *> a = menu.actions();
    ASSERT_EQ(a.size(), 5);
    EXPECT_TRUE(a[2]->isSeparator());
    EXPECT_EQ(a[3]->objectName(), QStringLiteral("miApp00"));
    EXPECT_EQ(a[4]->objectName(), QStringLiteral("miApp01"));
    EXPECT_EQ(a[4]->text(), QStringLiteral("Two"));
    a[4]->trigger();
    EXPECT_EQ(started, QStringList{"C:\\T\\two.exe"});

    list.Delete(0);
    BuildAppMenu(&menu, 2, list, onClick);
    a = menu.actions();
    ASSERT_EQ(a.size(), 4);
    EXPECT_EQ(a[3]->objectName(), QStringLiteral("miApp00"));
    EXPECT_EQ(a[3]->text(), QStringLiteral("Two"));
    list.Clear();
    BuildAppMenu(&menu, 2, list, onClick);
    EXPECT_EQ(menu.actions().size(), 2);
}

} // namespace
