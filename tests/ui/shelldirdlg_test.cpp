// The folder pickers over a private drive table: the tree shows drives, labels and shares
// (never host paths), folders are chosen, created, renamed and deleted, the history and the
// settings are kept, and the source-folder dialog keeps placeholders.
#include "support/TempDrives.h"
#include "support/gui/ModalDriver.h"
#include "support/gui/TabWalk.h"
#include "ui/DirDlgShell.h"
#include "ui/PhDirDlg.h"
#include "ui/ShellDirDlg.h"
#include "ui/ShellCtrls.h"
#include "foundation/MemIniFile.h"
#include "platform/WinAttributes.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

using orvtest::ModalDriver;
using orvtest::TempDrives;

namespace {
// Gives an empty string if the window has no such label, so a wrong window fails the text
// comparison of the caller instead of crashing the test.
QString infoText(QWidget *w)
{
    auto *label = w->findChild<QLabel *>(QStringLiteral("stInfo"));
    return label ? label->text() : QString();
}

// Reads the direct children in display order and does not descend, so the comparisons also check
// the sorting.
QStringList childTexts(QTreeWidgetItem *item)
{
    QStringList out;
    for (int i = 0; i < item->childCount(); ++i)
        out.append(item->child(i)->text(0));
    return out;
}

// Gives each test its own drives C: and E:, a share and a documents drive H:, with a few files
// under C:\Data. The picker dialog is shared between calls, so TearDown has to delete it, or
// history and settings would pass into the next test.
struct DirDlgFixture : ::testing::Test
{
    TempDrives drives{{QStringLiteral("C"), QStringLiteral("E")}};
    QString docsHost;
    void SetUp() override
    {
        // C: and H: get no label, which lets the tree test compare both forms of a drive name:
        // "BACKUP (E:)" and "Local Disk (C:)".
        drives.setLabel('E', QStringLiteral("BACKUP"));
        drives.setType('E', win::DriveRemovable);
        drives.addShare(QStringLiteral("nas"), QStringLiteral("data"));
        // the user's documents folder is drive H: here
        docsHost = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // Qt may name a documents folder that does not exist yet, so it is created before drive H:
        // is mapped to it.
        QDir().mkpath(docsHost);
        drives.addDrive('H', docsHost);
        drives.write(QStringLiteral("C:\\Data\\Sub\\file.txt"), "x");
        drives.write(QStringLiteral("C:\\Data\\report.doc"), "y");
        // Two bytes are no readable archive, so the zip checks rest on the file being listed, not
        // on its contents.
        drives.write(QStringLiteral("C:\\Data\\old.zip"), "PK");
        QDir().mkpath(drives.shareRoot(QStringLiteral("nas"), QStringLiteral("data")) + QStringLiteral("/Share1"));
    }
    void TearDown() override
    {
        // The pointer may be null if a test never opened the picker; deleting null does nothing.
        delete ShellDirDialog.data();
        orvtest::closeLeftoverWindows();
    }
};
} // namespace

TEST_F(DirDlgFixture, TreeShowsDrivesLabelsAndSharesNeverHostPaths)
{
    TShellTreeView tree;
    tree.SetRoot(TRootFolder::MyComputer);
    QTreeWidgetItem *top = tree.topLevelItem(0);
    EXPECT_EQ(top->text(0), QStringLiteral("Computer"));
    EXPECT_EQ(childTexts(top), QStringList({"Local Disk (C:)", "BACKUP (E:)", "Local Disk (H:)"}));

    // SetPath walks down from the current root and tells whether the path was found. Path and
    // SelectedFolder then describe the item it selected.
    ASSERT_TRUE(tree.SetPath(QStringLiteral("C:\\Data\\Sub")));
    EXPECT_EQ(tree.Path(), QStringLiteral("C:\\Data\\Sub"));
    TShellFolder f;
    ASSERT_TRUE(tree.SelectedFolder(f));
    EXPECT_TRUE(f.IsFileSystem);
    // zip archives are offered as folders that cannot be chosen
    ASSERT_TRUE(tree.SetPath(QStringLiteral("C:\\Data\\old.zip")));
    ASSERT_TRUE(tree.SelectedFolder(f));
    EXPECT_FALSE(f.IsFileSystem);
    // The tree is rebuilt with SetRoot after the switch, so the archive's item is gone and the
    // same path as above is no longer found.
    tree.SetShowZip(false);
    tree.SetRoot(TRootFolder::MyComputer);
    EXPECT_FALSE(tree.SetPath(QStringLiteral("C:\\Data\\old.zip")));

    tree.SetRoot(TRootFolder::Network);
    top = tree.topLevelItem(0);
    // The first level under the network root holds servers, not shares: "nas" appears here, and
    // "data" comes one level below it.
    EXPECT_EQ(childTexts(top), QStringList({"nas"}));
    ASSERT_TRUE(tree.SetPath(QStringLiteral("\\\\nas\\data\\Share1")));
    EXPECT_EQ(tree.Path(), QStringLiteral("\\\\nas\\data\\Share1"));
    ASSERT_TRUE(tree.SelectedFolder(f));
    EXPECT_TRUE(f.IsFileSystem);

    // no item anywhere shows a host path
    tree.SetRoot(TRootFolder::Desktop);
    tree.expandAll();
    // The folder of the host system that stands in for C:. Its path would show up in an item text
    // if the tree named a folder by its real place.
    const QString hostRoot = drives.root('C');
    for (QTreeWidgetItemIterator it(&tree); *it; ++it)
        EXPECT_FALSE((*it)->text(0).contains(hostRoot)) << (*it)->text(0).toStdString();

    // the file list: non-folders, sorted, zip archives listed as files
    TShellListView list;
    // The folder Sub is left out, since the list shows files alone.
    list.SetFolder(QStringLiteral("C:\\Data"));
    EXPECT_EQ(list.FileNames(), QStringList({"old.zip", "report.doc"}));
    list.SetShowZip(false);
    // The folder is set again so that the list is filled anew under the changed zip setting.
    list.SetFolder(QStringLiteral("C:\\Data"));
    EXPECT_EQ(list.FileNames(), QStringList({"report.doc"}));
}

TEST_F(DirDlgFixture, ChoosingFoldersDrivesSharesAndMissingOnes)
{
    struct Case
    {
        const char *what;
        QString start;
        // Runs in the open dialog after the root button has been read and before Enter confirms,
        // so it stands for what the user does.
        std::function<void(QWidget *)> act;
        QString expectedDir;
        // The root button expected to be down when the dialog opens: the computer for drive paths,
        // the network for paths that begin with two backslashes.
        const char *rootButton;
    } cases[] = {
        {"a folder comes back with a delimiter", QStringLiteral("C:\\Data\\Sub"), [](QWidget *) {},
         QStringLiteral("C:\\Data\\Sub\\"), "spbComputer"},
        {"a drive root", QStringLiteral("E:\\"), [](QWidget *) {}, QStringLiteral("E:\\"), "spbComputer"},
        {"typed path", QStringLiteral("C:\\Data"),
         [](QWidget *w) { w->findChild<QComboBox *>(QStringLiteral("cbxSelectedDir"))->setEditText(QStringLiteral("C:\\Data\\Sub")); },
         QStringLiteral("C:\\Data\\Sub\\"), "spbComputer"},
        {"typed with the keyboard where the focus starts: it replaces the path", QStringLiteral("E:\\"),
         [](QWidget *) { QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("C:\\Data\\Sub")); },
         QStringLiteral("C:\\Data\\Sub\\"), "spbComputer"},
        {"a network path opens under the network root", QStringLiteral("\\\\nas\\data\\Share1"), [](QWidget *) {},
         QStringLiteral("\\\\nas\\data\\Share1\\"), "spbNetwork"},
        {"a missing folder opens in the documents folder", QStringLiteral("C:\\gone\\away"), [](QWidget *) {},
         QStringLiteral("H:\\"), "spbComputer"},
    };
    for (const Case &c : cases) {
        // The argument is both start folder and result, so each case works on a copy and leaves
        // c.start as it was.
        QString dir = c.start;
        bool rootDown = false;
        ModalDriver d;
        d.step([&](QWidget *w) {
            // Read before the action, because the check is about the root the dialog chose by
            // itself from the start folder.
            rootDown = w->findChild<QToolButton *>(QString::fromLatin1(c.rootButton))->isChecked();
            c.act(w);
            QTest::keyClick(w, Qt::Key_Return);
        });
        EXPECT_TRUE(SelectDirectory(QStringLiteral("Pick"), false, true, QString(), dir)) << c.what;
        EXPECT_TRUE(d.done()) << c.what;
        EXPECT_EQ(dir, c.expectedDir) << c.what;
        EXPECT_TRUE(rootDown) << c.what;
    }
    // Cancel leaves the folder as it was
    QString dir = QStringLiteral("C:\\Data");
    ModalDriver d;
    d.key(Qt::Key_Escape);
    EXPECT_FALSE(SelectDirectory(QStringLiteral("Pick"), false, false, QString(), dir));
    EXPECT_EQ(dir, QStringLiteral("C:\\Data"));
}

TEST_F(DirDlgFixture, HistoryKeepsFifteenAndSettingsRoundTrip)
{
    TShellDirDialog *dlg = GetShellDirDialog();
    // The newest entry goes on top and the list is cut at fifteen, so after sixteen folders F16 is
    // first, F2 is last and F1 has dropped out.
    for (int i = 1; i <= 16; ++i)
        dlg->AddToHistory(QStringLiteral("C:\\F%1").arg(i));
    EXPECT_EQ(dlg->DirList.size(), 15);
    EXPECT_EQ(dlg->DirList.first(), QStringLiteral("C:\\F16"));
    EXPECT_EQ(dlg->DirList.last(), QStringLiteral("C:\\F2"));
    // The entry goes on top in the spelling given now, and the full list does not grow beyond
    // fifteen.
    dlg->AddToHistory(QStringLiteral("c:\\f5"));
    EXPECT_EQ(dlg->DirList.first(), QStringLiteral("c:\\f5"));
    EXPECT_EQ(dlg->DirList.size(), 15);

    const QString ini = QStringLiteral("C:\\cfg\\orvane.ini");
    drives.write(ini, "[Directories]\r\nHistory0=C:\\Data\r\nHistory1=E:\\\r\nFileview=1\r\n");
    // Loading replaces the fifteen entries from above instead of adding to them. The dialog also
    // keeps the file and section names, since the later call passes none and the settings still
    // arrive there.
    dlg->LoadFromIni(ini, QStringLiteral("Directories"));
    EXPECT_EQ(dlg->DirList, QStringList({"C:\\Data", "E:\\"}));
    EXPECT_TRUE(dlg->cbxFiles->isChecked());

    // OK puts the choice on top and writes the section on close
    QString dir = QStringLiteral("C:\\Data\\Sub");
    ModalDriver d;
    d.step([](QWidget *w) {
        // Fileview=1 from the settings opens the right panel, whose list follows the selected
        // folder.
        EXPECT_TRUE(w->findChild<QWidget *>(QStringLiteral("PanelRight"))->isVisible());
        EXPECT_EQ(static_cast<TShellDirDialog *>(w)->ShellListView->FileNames(), QStringList({"file.txt"}));
        QTest::keyClick(w, Qt::Key_Return);
    });
    EXPECT_TRUE(SelectDirectory(QStringLiteral("Pick"), false, true, QString(), dir));
    TMemIniFile f(ini);
    EXPECT_EQ(f.ReadString(QStringLiteral("Directories"), QStringLiteral("History0"), QString()),
              QStringLiteral("C:\\Data\\Sub"));
    EXPECT_EQ(f.ReadString(QStringLiteral("Directories"), QStringLiteral("History2"), QString()), QStringLiteral("E:\\"));
    EXPECT_TRUE(f.ReadBool(QStringLiteral("Directories"), QStringLiteral("Fileview"), false));
    // Checked for presence alone, since the width depends on the window.
    EXPECT_TRUE(f.ValueExists(QStringLiteral("Directories"), QStringLiteral("DirWidth")));
}

TEST_F(DirDlgFixture, HomeButtonWithAVanishedDefaultFolder)
{
    TShellDirDialog *dlg = GetShellDirDialog();
    // C:\Old is on no drive of the fixture. It sits in the history so that the test can see it
    // being removed once the home button has failed to find it.
    dlg->DirList = {QStringLiteral("C:\\Old"), QStringLiteral("C:\\Data")};
    QString dir = QStringLiteral("C:\\Data");
    QString error;
    ModalDriver d;
    d.step([](QWidget *w) {
         auto *home = w->findChild<QToolButton *>(QStringLiteral("spbHome"));
         EXPECT_TRUE(home->isVisible());
         EXPECT_EQ(home->toolTip(), QStringLiteral("Default: C:\\Old"));
         // The click opens the error message as a nested modal window, so it does not return until
         // the next step has closed that message.
         home->click();
     })
        .stepNew([&](QWidget *w) {
            error = infoText(w);
            QTest::keyClick(w, Qt::Key_Return);
        })
        .step([](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); });
    // Esc in the last step ends the picker, hence false. The failed jump to the default folder
    // leaves the picker open.
    EXPECT_FALSE(ShowShellDirDialog(QStringLiteral("Pick"), false, false, true, QStringLiteral("C:\\Old"), dir));
    EXPECT_TRUE(d.done());
    EXPECT_EQ(error, QStringLiteral("Directory not found:\r\nC:\\Old!"));
    EXPECT_EQ(dlg->DirList, QStringList({"C:\\Data"}));
}

TEST_F(DirDlgFixture, CreatesRenamesAndDeletesFolders)
{
    TShellDirDialog *dlg = GetShellDirDialog();
    QString dir = QStringLiteral("C:\\Data");
    QString info;
    ModalDriver d;
    // create "New\Deeper" below C:\Data
    d.step([](QWidget *w) { w->findChild<QToolButton *>(QStringLiteral("spbNew"))->click(); })
        .stepNew([](QWidget *w) {
            EXPECT_EQ(w->windowTitle(), QStringLiteral("C:\\Data"));
            // Two levels in one entry: New does not exist yet and has to be created on the way to
            // Deeper.
            w->findChild<QLineEdit *>()->setText(QStringLiteral("New\\Deeper"));
            QTest::keyClick(w, Qt::Key_Return);
        })
        .step([](QWidget *w) {
            auto *dlg = static_cast<TShellDirDialog *>(w);
            EXPECT_EQ(dlg->ShellTreeView->Path(), QStringLiteral("C:\\Data\\New\\Deeper"));
            // rename in place
            EXPECT_TRUE(dlg->ShellTreeView->RenameSelected(QStringLiteral("Renamed")));
            // Renaming changes the last part of the path alone; the parent New keeps its name, and
            // both tree and edit field follow.
            EXPECT_EQ(dlg->ShellTreeView->Path(), QStringLiteral("C:\\Data\\New\\Renamed"));
            EXPECT_EQ(dlg->cbxSelectedDir->currentText(), QStringLiteral("C:\\Data\\New\\Renamed"));
            // delete "C:\Data\New" definitely
            dlg->ShellTreeView->SetPath(QStringLiteral("C:\\Data\\New"));
            // Asks for confirmation in a nested window, so the next two steps run before this call
            // returns.
            dlg->DeleteFolderClick();
        })
        .stepNew([](QWidget *w) {
            EXPECT_EQ(w->windowTitle(), QStringLiteral("Delete directory"));
            for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
                if (b->text() == QStringLiteral("Definitely")) {
                    b->click();
                    // Leaves the step at once, because the click closes the window whose buttons
                    // the loop is walking.
                    return;
                }
            ADD_FAILURE() << "no Definitely button";
        })
        .stepNew([&](QWidget *w) {
            info = infoText(w);
            QTest::keyClick(w, Qt::Key_Return);
        })
        .step([](QWidget *w) {
            auto *dlg = static_cast<TShellDirDialog *>(w);
            // With its folder gone, the tree falls back to the parent, C:\Data.
            EXPECT_EQ(dlg->ShellTreeView->Path(), QStringLiteral("C:\\Data"));
            QTest::keyClick(w, Qt::Key_Escape);
        });
    EXPECT_FALSE(ShowShellDirDialog(QStringLiteral("Pick"), false, false, true, QString(), dir));
    EXPECT_TRUE(d.done());
    // The two directories are New and Renamed, both empty. The deletion holds although the picker
    // was left with Esc, which cancels just the choice of a folder.
    EXPECT_EQ(info, QStringLiteral("2 directories with 0 files deleted!"));
    EXPECT_FALSE(QFile::exists(drives.host(QStringLiteral("C:\\Data\\New"))));
    EXPECT_TRUE(QFile::exists(drives.host(QStringLiteral("C:\\Data\\report.doc"))));
    Q_UNUSED(dlg);
}

TEST_F(DirDlgFixture, DefinitiveDeleteNeverLeavesTheFolder)
{
    // C:\Del holds files, a read-only file, subfolders and links to a folder and a file outside
    drives.write(QStringLiteral("C:\\Del\\a.txt"), "a");
    drives.write(QStringLiteral("C:\\Del\\ro.txt"), "r");
    drives.write(QStringLiteral("C:\\Del\\Sub\\b.txt"), "b");
    drives.write(QStringLiteral("C:\\Del\\Sub\\Deep\\c.txt"), "c");
    drives.write(QStringLiteral("E:\\Outside\\keep.txt"), "keep");
    // The read-only attribute must not stop the deletion; the file is among the five counted
    // below.
    ASSERT_TRUE(win::setFileAttributes(QStringLiteral("C:\\Del\\ro.txt"), win::FileAttributeReadOnly));
    // The link goes through the host file system. A deletion that followed it would remove
    // keep.txt on E:, which is why that file is read back after the call.
    ASSERT_TRUE(QFile::link(drives.host(QStringLiteral("E:\\Outside")), drives.host(QStringLiteral("C:\\Del\\Sub\\ToOutside"))));
    ASSERT_TRUE(QFile::link(drives.host(QStringLiteral("E:\\Outside\\keep.txt")), drives.host(QStringLiteral("C:\\Del\\keep-link.txt"))));

    TDirDeleteCounts counts;
    // The closing backslash is accepted and does not keep C:\Del itself from being deleted.
    EXPECT_TRUE(DeleteDirectoryTree(QStringLiteral("C:\\Del\\"), counts));
    EXPECT_EQ(counts.Failures, 0);
    EXPECT_EQ(counts.Dirs, 4);  // Deep, the link, Sub, Del
    EXPECT_EQ(counts.Files, 5); // c, b, a, ro, the file link
    EXPECT_FALSE(QFileInfo::exists(drives.host(QStringLiteral("C:\\Del"))));
    EXPECT_EQ(drives.read(QStringLiteral("E:\\Outside\\keep.txt")), QByteArray("keep"));

    // a folder that is itself a link: the link goes, the target stays
    ASSERT_TRUE(QFile::link(drives.host(QStringLiteral("E:\\Outside")), drives.host(QStringLiteral("C:\\LinkDir"))));
    counts = {};
    EXPECT_TRUE(DeleteDirectoryTree(QStringLiteral("C:\\LinkDir"), counts));
    // Asks about the link itself, as exists() would answer for the folder behind it.
    EXPECT_FALSE(QFileInfo(drives.host(QStringLiteral("C:\\LinkDir"))).isSymLink());
    EXPECT_EQ(drives.read(QStringLiteral("E:\\Outside\\keep.txt")), QByteArray("keep"));

    // a file held open without delete sharing: the rest goes, its folder and parents stay
    drives.write(QStringLiteral("C:\\Busy\\x.txt"), "x");
    drives.write(QStringLiteral("C:\\Busy\\In\\locked.txt"), "l");
    drives.write(QStringLiteral("C:\\Busy\\In\\free.txt"), "f");
    drives.write(QStringLiteral("C:\\Busy\\Other\\y.txt"), "y");
    // Sharing for reading alone makes the system refuse to delete the file while the handle is
    // open.
    win::Handle h = win::createFile(QStringLiteral("C:\\Busy\\In\\locked.txt"), win::GenericRead, win::ShareRead,
                                    win::OpenExisting);
    // Without the open handle nothing would resist the deletion and the checks below would have no
    // meaning.
    ASSERT_NE(h, win::InvalidHandle);
    counts = {};
    EXPECT_FALSE(DeleteDirectoryTree(QStringLiteral("C:\\Busy"), counts));
    win::closeHandle(h);
    // The locked file is the single failure. In and Busy stay because they are not empty, but they
    // do not count as failures of their own.
    EXPECT_EQ(counts.Failures, 1);
    EXPECT_TRUE(QFile::exists(drives.host(QStringLiteral("C:\\Busy\\In\\locked.txt"))));
    EXPECT_FALSE(QFile::exists(drives.host(QStringLiteral("C:\\Busy\\In\\free.txt"))));
    EXPECT_FALSE(QFile::exists(drives.host(QStringLiteral("C:\\Busy\\x.txt"))));
    EXPECT_FALSE(QFileInfo::exists(drives.host(QStringLiteral("C:\\Busy\\Other"))));
}

TEST_F(DirDlgFixture, SourceFolderDialogKeepsPlaceholders)
{
    QString dir = QStringLiteral("C:\\Data");
    {
        ModalDriver d;
        d.step([](QWidget *w) {
            EXPECT_TRUE(w->findChild<QLabel *>(QStringLiteral("laHint"))->isVisible());
            // The placeholder has to come back as typed, neither expanded nor refused as a folder
            // that does not exist.
            w->findChild<QLineEdit *>(QStringLiteral("edFolder"))->setText(QStringLiteral("%profile%\\Docs"));
            QTest::keyClick(w, Qt::Key_Return);
        });
        EXPECT_TRUE(SelectBackupDirectory(QPoint(20, 20), QStringLiteral("Where the files are"), dir));
    }
    EXPECT_EQ(dir, QStringLiteral("%profile%\\Docs"));

    // the folder button opens the picker on the folder and takes its choice without delimiter
    dir = QStringLiteral("C:\\Data\\Sub\\missing");
    int hintlessHeight = 0;
    ModalDriver d;
    d.step([&](QWidget *w) {
         // Measured while the dialog is open. With an empty hint the label is hidden and must not
         // keep its space in the height.
         hintlessHeight = w->height();
         EXPECT_FALSE(w->findChild<QLabel *>(QStringLiteral("laHint"))->isVisible());
         w->findChild<QToolButton *>(QStringLiteral("bbDirMode"))->click();
     })
        .stepNew([](QWidget *w) {
            EXPECT_EQ(static_cast<TShellDirDialog *>(w)->ShellTreeView->Path(), QStringLiteral("C:\\Data\\Sub"));
            QTest::keyClick(w, Qt::Key_Return);
        })
        .step([](QWidget *w) {
            // The picker's choice arrives in the edit field without a closing backslash and
            // becomes the result when this dialog is confirmed.
            EXPECT_EQ(w->findChild<QLineEdit *>(QStringLiteral("edFolder"))->text(), QStringLiteral("C:\\Data\\Sub"));
            QTest::keyClick(w, Qt::Key_Return);
        });
    EXPECT_TRUE(SelectBackupDirectory(QPoint(-1, -1), QString(), dir));
    EXPECT_TRUE(d.done());
    EXPECT_EQ(dir, QStringLiteral("C:\\Data\\Sub"));
    EXPECT_LT(hintlessHeight, 112);
}

// A root button leaves the tree with no folder chosen; Tab into it shows the focus all the same
// (on its first item), and choosing is still the user's.
TEST_F(DirDlgFixture, TheTreeShowsTheFocusWithNoFolderChosen)
{
    QString dir = QStringLiteral("C:\\Data");
    // The marker is replaced by the result of the walk. If the step ends early at an ASSERT, it
    // stays and the comparison with the empty string fails; chose starts as true for the same
    // reason.
    QStringList plain{QStringLiteral("<not walked>")};
    bool chose = true;
    ModalDriver d;
    d.step([&](QWidget *w) {
        w->findChild<QToolButton *>(QStringLiteral("spbNetwork"))->click();
        auto *tree = w->findChild<TShellTreeView *>(QStringLiteral("ShellTreeView"));
        ASSERT_NE(tree, nullptr);
        // The walk proves something just when no item is current beforehand, so this state is
        // required first.
        ASSERT_EQ(tree->currentItem(), nullptr);
        plain = orvtest::StopsShowingNoFocus(tree, 1);
        // Read after the walk: moving the focus into the tree must not make an item current, as
        // that would choose a folder for the user.
        chose = tree->currentItem() != nullptr;
        QTest::keyClick(w, Qt::Key_Escape);
    });
    EXPECT_FALSE(SelectDirectory(QStringLiteral("Pick"), false, false, QString(), dir));
    EXPECT_TRUE(d.done());
    // Joined into one string so that a failure names the stops that showed no focus.
    EXPECT_EQ(plain.join(QLatin1Char(' ')).toStdString(), "");
    EXPECT_FALSE(chose);
}
