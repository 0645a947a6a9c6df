// Screenshots of the restore, verify and clean-up windows, the confirmation window and the naming
// dialog of security copies, in the light and the dark style, in English and German, at the scale this run was started
// with (CTest runs it at 1.0 and at 1.5), into <build>/screenshots. Each shot also checks that
// every control lies inside its window, that no caption is cut off and that no two controls
// share an accelerator.
#include "tools/ui/CleanupDlg.h"
#include "tools/ui/ConfirmFilesDlg.h"
#include "tools/ui/ExtViewDlg.h"
#include "tools/ui/RestBakDlg.h"
#include "tools/ui/RestoreDlg.h"
#include "tools/ui/ToolWindowUi.h"
#include "tools/ui/VerifyDlg.h"

#include "tools/ToolTestSupport.h"

#include "foundation/GetText.h"
#include "ui/CheckGroupBox.h"
#include "ui/StyleUtils.h"

#include "support/gui/ModalDriver.h"
#include "support/gui/ShotChecks.h"
#include "support/gui/StyleShots.h"
#include "OrvTestPaths.h"

#include <QApplication>
#include <QTest>

using orvtest::shoot;

namespace {

// Puts each tool dialog into a chosen state and takes a checked picture of it, once for each
// combination of style and language. Windows that can be shown without blocking go through show(),
// which can picture the same object again after its controls are changed. The dialogs that run
// modally are pictured from a ModalDriver step queued before the blocking call, and that step also
// closes them. The confirmation window gets its rows from fillList(), so its pictures need no real
// backup.
class ToolWindowShots : public orvtest::StyleLanguageShots
{
protected:
    // The window must be exposed and its pending events handled before the shot, or the picture
    // could show an unfinished layout. A failed ASSERT_TRUE leaves only this method: the shot and
    // the hide() are skipped, but the calling test goes on with its next window.
    void show(QWidget &w, const QString &name)
    {
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        QApplication::processEvents();
        shoot(&w, name + u'-' + tag());
        w.hide();
    }

    orvtest::TempDrives drives{{QStringLiteral("C"), QStringLiteral("E")}};
};

// Adds 20 rows: a root, its own directory and three files, then three directories with four files
// each (2 + 3 + 3 * 5).
void fillList(TFileTransferList &list, bool restore)
{
    list.AddItem(QStringLiteral("E:\\Backups\\Documents"), TFileType::Root, QStringLiteral("E:\\Backups\\Documents\\"),
                 QStringLiteral("C:\\Restored\\"), 0, 0);
    list.AddItem(QStringLiteral(".\\"), TFileType::Dir, QStringLiteral("E:\\Backups\\Documents\\"), QStringLiteral("C:\\Restored\\"),
                 0, 0, 0, 0, 0, false, false, false, true);
    const char *top[] = {"Annual report 2026.docx", "budget.xlsx", "notes.txt"};
    for (int i = 1; i <= 3; ++i) {
        const QString f = QLatin1String(top[i - 1]);
        // The second and third file vary the flags so that the rows differ. With restore set,
        // budget.xlsx (i = 2) gets the first flag and notes.txt (i = 3) the third; without it both
        // stay false. The last flag is false for budget.xlsx in either case. The sizes grow with
        // i, for example 240000 and 200000 for i = 2.
        list.AddItem(f, TFileType::File, QStringLiteral("E:\\Backups\\Documents\\") + f, QStringLiteral("C:\\Restored\\") + f,
                     46000.5 + i, 0, 0, 120000 * i, 100000 * i, restore && i == 2, false, restore && i == 3, i != 2);
    }
    for (const char *d : {"Letters", "Letters\\2025", "Pictures"}) {
        list.AddItem(QStringLiteral(".\\") + QLatin1String(d), TFileType::Dir,
                     QStringLiteral("E:\\Backups\\Documents\\") + QLatin1String(d) + u'\\', QStringLiteral("C:\\Restored\\"),
                     0, 0, 0, 0, 0, false, false, false, true);
        // The same four names repeat under every directory. k = 0 gives a row with both sizes
        // zero, k = 3 one with 6144 and 3072.
        for (int k = 0; k < 4; ++k)
            list.AddItem(QStringLiteral("file %1.txt").arg(k), TFileType::File, QStringLiteral("x"), QStringLiteral("y"),
                         46010.25 + k, 0, 0, 2048 * k, 1024 * k, false, false, false, true);
    }
}

} // namespace

// Two styles times two languages run each test below four times.
INSTANTIATE_TEST_SUITE_P(StylesAndLanguages, ToolWindowShots,
                         ::testing::Combine(::testing::Values("light", "dark"), ::testing::Values("en", "de")));

TEST_P(ToolWindowShots, ToolWindows)
{
    TRestoreDialog r;
    r.cbSource->setEditText(QStringLiteral("E:\\Backups\\Documents"));
    r.cbDest->setEditText(QStringLiteral("C:\\Restored"));
    show(r, QStringLiteral("restore"));
    // The second picture builds on the first: the source and destination entered above stay in the
    // dialog.
    r.rbtOrigin->setChecked(true);
    r.gbBakFiles->SetChecked(true);
    r.Age.Older->setChecked(true);
    show(r, QStringLiteral("restore-origin"));

    TVerifyDialog v;
    v.cbSource->setEditText(QStringLiteral("E:\\Backups\\Documents"));
    show(v, QStringLiteral("verify"));
    v.rbtSelect->setChecked(true);
    v.Age.OnDate->setChecked(true);
    show(v, QStringLiteral("verify-selected"));

    TCleanUpDialog c;
    c.cbDir->setEditText(QStringLiteral("E:\\Backups"));
    show(c, QStringLiteral("cleanup"));
    c.rbBakFiles->setChecked(true);
    show(c, QStringLiteral("cleanup-security"));
    c.rbDirs->setChecked(true);
    show(c, QStringLiteral("cleanup-dirs"));
}

TEST_P(ToolWindowShots, ConfirmationAndNamingDialogs)
{
    for (TConfMode mode : {TConfMode::Restore, TConfMode::CleanupFiles, TConfMode::CleanupDirs}) {
        // Declared before the dialog, so the list is destroyed after it and stays valid as long as
        // the dialog lives.
        TFileTransferList list;
        fillList(list, mode == TConfMode::Restore);
        TConfirmRequest req;
        req.Mode = mode;
        req.TaskName = QStringLiteral("C:\\Tasks\\Documents.rsj");
        req.Source = QStringLiteral("E:\\Backups\\Documents\\");
        req.Dest = mode == TConfMode::Restore ? QStringLiteral("to: C:\\Restored") : QString();
        req.Lines = {QStringLiteral("Mode: overwrite older files"), QStringLiteral("Age: All files"),
                     QStringLiteral("Filter: *")};
        // Taken from the filled list, so the request and the rows agree; it has to follow
        // fillList().
        req.Count = list.Count();
        req.ContextMode = mode == TConfMode::Restore ? 2 : 0; // a restore offers to look at the files
        TConfirmFiles dlg;
        dlg.Prepare(req, list);
        // The mode's number keeps the three pictures apart, so reordering TConfMode would rename
        // them.
        show(dlg, QStringLiteral("confirm-%1").arg(Ord(mode)));
    }
    // the programs the confirmation window looks at files with
    TExternalViewerDialog ext;
    ext.edViewer->setText(QStringLiteral("C:\\Program Files\\Viewer\\view.exe"));
    ext.edCompare->setText(QStringLiteral("C:\\Program Files\\WinMerge\\WinMergeU.exe"));
    // The options are derived from the compare program, so its path has to be entered first.
    ext.edOptions->setText(DefaultCompareOptions(ext.edCompare->text()));
    show(ext, QStringLiteral("extview"));

    TRestBakDialog bak;
    TSecSettings b, s;
    b.DirPrefix = QStringLiteral("~bak");
    b.FileSuffix = QStringLiteral("%bdate%");
    s.DirPrefix = QStringLiteral("~sync");
    b.Selection = TSecSelections(TSecSelection::Dirs);
    orvtest::ModalDriver d;
    // Queued before Execute(), which does not return until the dialog is closed. The step pictures
    // the open dialog and then cancels it, which is why Execute() is expected to return false.
    d.step([this](QWidget *w) {
        shoot(w, QStringLiteral("restbak-") + tag());
        qobject_cast<TRestBakDialog *>(w)->btCancel->click();
    });
    EXPECT_FALSE(bak.Execute(0, QStringLiteral("Take security copies into account on restore"), b, QString(), s));
    // Shows that the step really ran; the false result alone would not prove that the dialog
    // appeared.
    EXPECT_TRUE(d.done());

    TCerticateInfo info;
    info.Server = QStringLiteral("backup.example.net");
    info.Issuer = QStringLiteral("CN=Example CA");
    info.Fingerprint = QStringLiteral("12:34:56:78:9A:BC:DE:F0:12:34:56:78:9A:BC:DE:F0");
    TToolWindowUi ui;
    orvtest::ModalDriver q;
    // This picture is saved directly instead of through shoot(), so the name is put together here.
    // The scale is part of it so that runs at different scales do not overwrite each other's file.
    q.step([this](QWidget *w) {
        // the message box is the kit's own (its text runs over several lines): the picture only
        EXPECT_TRUE(w->grab().save(orvtest::ModalDriver::screenshotDir() + QStringLiteral("/certificate-") + tag()
                                   + u'-' + orvtest::scaleTag() + QStringLiteral(".png")));
        // Escape closes the message box and lets the waiting call return; it has to count as a
        // refusal of the certificate.
        QTest::keyClick(w, Qt::Key_Escape);
    });
    EXPECT_FALSE(ui.ConfirmCertificate(info));
    EXPECT_TRUE(q.done());
}
