// Screenshots of the task option dialogs in the light and the dark style, at the scale this run
// was started with (CTest runs it at 1.0 and at 1.5), into <build>/screenshots. Each shot also
// checks that every control lies inside its window, that no caption is cut off and that no two
// controls share an accelerator.
#include "tasks/ui/AddProgramsDlg.h"
#include "tasks/ui/FilterDlg.h"
#include "tasks/ui/LogDlg.h"
#include "tasks/ui/PreviewDlg.h"
#include "tasks/ui/SelectFilesDlg.h"
#include "tasks/ui/SuffixDlg.h"
#include "tasks/ui/TimeCompareDlg.h"

#include "tasks/SecCopyNames.h"

#include "foundation/ProgramSettings.h"
#include "ui/StyleUtils.h"

#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "support/gui/ModalDriver.h"
#include "support/gui/ShotChecks.h"
#include "foundation/ProgramContext.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

using orvtest::ModalDriver;

namespace {

// Runs the option dialogs one after another under a style chosen by the test parameter. Each
// dialog call blocks in its modal loop, so a step built by shot() has to be queued on a
// ModalDriver beforehand; the step photographs the window and then closes it, which lets the call
// return. The parameter serves twice, as style switch and as ending of the picture name. The style
// is application-wide state, so it is set before a dialog is built and put back afterwards.
class OptionDialogShots : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        SetDarkStyleName(DarkStyleName);
        // Wrapping both sides in QLatin1String compares the characters; a bare == on the const
        // char pointers would compare addresses. Any parameter other than "dark" gives the light
        // style.
        ApplyDarkStyle(QLatin1String(GetParam()) == QLatin1String("dark"));
        // The settings path lies in the fixture's own temporary directory, so the dialogs are not
        // handed a user's settings file.
        program.IniName = dir.file(QStringLiteral("orvane.ini"));
    }
    void TearDown() override
    {
        orvtest::closeLeftoverWindows();
        // Without this, a dark run would leave its style on for later tests in the same process.
        ApplyDarkStyle(false);
    }
    // A step that takes the shot and, unless told otherwise, closes the dialog with Cancel.
    ModalDriver::Step shot(const QString &name, std::function<void(QWidget *)> prepare = {})
    {
        // For example, "filter" in the dark run becomes "filter-dark", so the two styles do not
        // overwrite each other's pictures.
        const QString full = name + u'-' + QLatin1String(GetParam());
        // Captures by value, because the step runs after shot() has returned and its arguments are
        // gone.
        return [full, prepare](QWidget *w) {
            if (prepare)
                prepare(w);
            orvtest::shoot(w, full);
            for (QAbstractButton *b : w->findChildren<QAbstractButton *>(QStringLiteral("CancelBtn")))
                b->click();
            // Fallback for a dialog without a Cancel button. The visibility test keeps OK from
            // being clicked on a window that Cancel has just closed.
            for (QAbstractButton *b : w->findChildren<QAbstractButton *>(QStringLiteral("OKBtn")))
                if (w->isVisible())
                    b->click();
        };
    }
    orvtest::TempDir dir;
    TProgramContext program; // the settings file and names the dialogs are handed
};

} // namespace

TEST_P(OptionDialogShots, EveryDialog)
{
    TExternalProg pre, post;
    InitExternalProg(1, pre);
    InitExternalProg(1, post);
    pre.Command = QStringLiteral("\"C:\\Program Files\\Tools\\mount.exe\" E:");
    pre.Wait = 0x2000 + 30;
    int enc = 0;
    {
        // Every block has its own driver, so a step that never ran is reported by the done() check
        // of its own group of dialogs.
        ModalDriver d;
        d.step(shot(QStringLiteral("externalprograms")));
        ShowAddProgramsDialog(program.IniName, QStringLiteral("C:\\"), pre, post, enc);
        EXPECT_TRUE(d.done());
    }
    {
        // 0x86 is 2 + 4 + 0x80: long log, skipped files and summary.
        int mode = 0x86;
        QString name = QStringLiteral("%dest%\\%taskname%.log");
        ModalDriver d;
        d.step(shot(QStringLiteral("logsettings")));
        ShowLogDialog(program, QPoint(40, 40), TLogKind::Backup, mode, name);
        name.clear();
        mode = 1;
        d.step(shot(QStringLiteral("logsettings-short")));
        ShowLogDialog(program, QPoint(40, 40), TLogKind::Backup, mode, name);
        d.step(shot(QStringLiteral("logmode")));
        ShowLogModeDialog(program, QPoint(40, 40), TLogKind::Restore, mode);
        EXPECT_TRUE(d.done());
    }
    {
        TTextFilter f(true, true);
        f.SetMode(TFilterMode::Exclude);
        f.SetFilter(QStringLiteral("+*.tmp|~*"));
        ModalDriver d;
        d.step(shot(QStringLiteral("filter")));
        ShowFilterDialog(QStringLiteral("Filter for filenames"), QStringLiteral("Backup files"), true, true, f);
        EXPECT_TRUE(d.done());
    }
    {
        // The folder needs real files to list; the filter below names just one of the three.
        orvtest::TempDrives drives;
        for (const char *n : {"C:\\pick\\letter.doc", "C:\\pick\\notes.txt", "C:\\pick\\photo.jpg"})
            drives.write(QLatin1String(n), "x");
        TTextFilter f(true, true);
        f.SetMode(TFilterMode::Include);
        f.SetFilter(QStringLiteral("notes.txt"));
        ModalDriver d;
        d.step(shot(QStringLiteral("selectfiles")));
        ShowSelectFilesDialog(QStringLiteral("C:\\pick"), f);
        EXPECT_TRUE(d.done());
    }
    {
        // The three file rows add up to 14 + 2 + 1 = 17 kB, matching the summary text passed
        // below; keep both in step when editing.
        const TPreviewList list{{QStringLiteral("*.\\"), 2},
                                {QStringLiteral(" letter.doc|2026-03-01 10:12|14 kB"), 0},
                                {QStringLiteral(" notes.txt|2026-03-02 08:00|2 kB"), 0},
                                {QStringLiteral("#.\\Temp"), 0},
                                {QStringLiteral("*.\\Pictures"), 0},
                                {QStringLiteral("*.\\Projects\\Orvane"), 1},
                                {QStringLiteral(" plan.txt|2026-01-20 17:45|1 kB"), 0}};
        ModalDriver d;
        d.step(shot(QStringLiteral("preview"), [](QWidget *w) {
            // The cast is unchecked, so this step must stay paired with the preview call. The
            // click comes before the picture, which therefore shows its effect.
            static_cast<TShowFilePreview *>(w)->rgDirs->Item(0)->click();
        }));
        ShowFilePreview(program.IniName, QStringLiteral("Preview of backup selection"), QStringLiteral("C:\\Users\\me\\Documents"),
                        QStringLiteral("3 files totaling 17 kB"), {}, list);
        EXPECT_TRUE(d.done());
    }
    {
        int mode = 2, tol = 2;
        bool dst = true;
        ModalDriver d;
        d.step(shot(QStringLiteral("compare")));
        EditCompareSettings(QPoint(40, 40), false, true, false, mode, tol, dst);
        d.step(shot(QStringLiteral("compare-nosize")));
        // Differs from the call before only in the last of the three flags.
        EditCompareSettings(QPoint(40, 40), false, true, true, mode, tol, dst);
        d.step(shot(QStringLiteral("compare-restore")));
        ShowTimeCompareDialog(QPoint(40, 40), tol, dst);
        EXPECT_TRUE(d.done());
    }
    {
        TSecSettings s;
        InitBakSecSettings(s, program.Settings.SecCopySettings);
        s.FileSuffix = QStringLiteral("old-#");
        s.MaxHist = 5;
        s.AgeInWeeks = 4;
        s.MinHist = 2;
        s.DirMode = TSecDirMode::SubDir;
        ModalDriver d;
        d.step(shot(QStringLiteral("seccopies")));
        ShowSuffixDialog(program.Settings.SecCopySettings, TBakOptions::Default, true, s);
        // Only the directory mode is set anew; the same settings object is passed again.
        s.DirMode = TSecDirMode::RootDate;
        d.step(shot(QStringLiteral("seccopies-bydate")));
        ShowSuffixDialog(program.Settings.SecCopySettings, TBakOptions::Default, true, s);
        TSecSettings y;
        InitSyncSecSettings(y, program.Settings.SecCopySettings);
        y.DirSuffix = QStringLiteral("%bdate%");
        d.step(shot(QStringLiteral("syncseccopies")));
        ShowSyncSuffixDialog(program.Settings.SecCopySettings, false, true, y);
        EXPECT_TRUE(d.done());
    }
}

// Runs the whole test twice, giving 13 pictures per style.
INSTANTIATE_TEST_SUITE_P(Styles, OptionDialogShots, ::testing::Values("light", "dark"));
