// The task option dialogs through their entry functions, driven offscreen by object name: what
// each shows for a record, what OK hands back, that Cancel changes nothing, and that invalid input
// keeps the dialog open with its message. The selection preview is compared with what a run of the
// real orvane copies, on a tree of a few thousand files.
#include "tasks/ui/AddProgramsDlg.h"
#include "tasks/ui/BackupForm.h"
#include "tasks/ui/FilterDlg.h"
#include "tasks/ui/LogDlg.h"
#include "tasks/ui/PreviewDlg.h"
#include "tasks/ui/SelectFilesDlg.h"
#include "tasks/ui/SuffixDlg.h"
#include "tasks/ui/TimeCompareDlg.h"

#include "tasks/SecCopyNames.h"
#include "tasks/TaskFile.h"

#include "foundation/ProgramSettings.h"
#include "foundation/MemIniFile.h"
#include "platform/WinPath.h"
#include "ui/ShowMessageDlg.h"

#include "support/ProgramRun.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "support/gui/Children.h"
#include "support/gui/ModalDriver.h"
#include "foundation/ProgramContext.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using orvtest::ModalDriver;

namespace {

using orvtest::child;

// Small helpers that press, read and fill controls by object name, shared by the tests below. A
// test queues steps in a ModalDriver and then calls a dialog's entry function, which blocks while
// the steps act on the windows that open; the steps therefore have to be queued first, in the
// order the windows appear. After the call the test compares the records passed in, the texts
// caught from message boxes and the entries in a temporary settings file. The last group needs
// temporary drives as well, so that the selection scan and a real program run see the same files.
void click(QWidget *w, const char *name) { child<QAbstractButton>(w, name)->click(); }
void ok(QWidget *w) { click(w, "OKBtn"); }
void cancel(QWidget *w) { click(w, "CancelBtn"); }
// Asks whether the control would be visible with its window shown, so a control also counts as
// hidden when a group box around it is hidden.
bool shown(QWidget *w, const char *name) { return child<QWidget>(w, name)->isVisibleTo(w); }
bool checked(QWidget *w, const char *name) { return child<QAbstractButton>(w, name)->isChecked(); }
// Works for plain line edits only; the filter's combo box is filled through setEditText instead.
void setText(QWidget *w, const char *name, const QString &text) { child<QLineEdit>(w, name)->setText(text); }

// A message box: its text is kept, its first button pressed.
ModalDriver::Step readBox(QString &text)
{
    // The string is held by reference and filled later, while the dialog runs, so it must outlive
    // the driver's steps. The texts of all labels are appended to it, which is why the tests
    // search it with contains().
    return [&text](QWidget *w) {
        for (QLabel *l : w->findChildren<QLabel *>())
            text += l->text();
        for (TButton *b : w->findChildren<TButton *>())
            if (b->isVisible()) {
                // The loop has to end after the first visible button, as the click closes the box
                // and a further click would press a second button.
                b->click();
                return;
            }
    };
}

class OptionDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The settings file lies in a temporary folder, so each test starts without histories or
        // window sizes from another one.
        program.IniName = dir.file(QStringLiteral("orvane.ini"));
        program.Settings.SecCopySettings = {QStringLiteral("bak$"), QStringLiteral("sync$"), QStringLiteral("bak"),
                                            QStringLiteral("old")};
    }
    void TearDown() override
    {
        orvtest::closeLeftoverWindows();
        // The filter dialog's settings file and section are kept outside the fixture; they are
        // cleared so that a later test does not write to a folder that is gone.
        SetFilterDialogIni(QString(), QString());
    }
    orvtest::TempDir dir;
    TProgramContext program; // the settings file and security-copy names the dialogs are handed
};

} // namespace

// ---- external programs -------------------------------------------------------------------------

TEST_F(OptionDialogs, ExternalProgramsWaitRoundTripAndSwitches)
{
    TExternalProg pre, post;
    InitExternalProg(1, pre);
    InitExternalProg(1, post);
    pre.Command = QStringLiteral("\"C:\\My Tools\\pre.cmd\"");
    // Wait packs several things: 0x2000 says the program is switched on, and the low part is the
    // waiting time, here 30, which the dialog shows in rePreTm.
    pre.Wait = 0x2000 + 30;
    pre.ErrorLevel = 3;
    post.Command = QStringLiteral("C:\\bin\\post.exe -q");
    // 0x4000 stands for the other way of waiting, which needs no time, so rePostTm is disabled in
    // the dialog.
    post.Wait = 0x2000 | 0x4000;
    // For the program after the backup this is a set of flags, unlike the plain number 3 above.
    // Clicking cbError later adds 2, so 1 + 8 = 9 becomes 11.
    post.ErrorLevel = 1 | 8;
    // -1 means that the caller has no encryption switch: the box is hidden and the value must come
    // back untouched. 0 and 1 are the states of a visible box.
    int enc = -1;

    ModalDriver d;
    d.step([](QWidget *w) {
        EXPECT_TRUE(child<TCheckGroupBox>(w, "gbPre")->Checked());
        EXPECT_TRUE(checked(w, "rbPreWt"));
        EXPECT_EQ(child<QLineEdit>(w, "rePreTm")->text(), QStringLiteral("30"));
        EXPECT_TRUE(child<QWidget>(w, "rePreTm")->isEnabled());
        EXPECT_TRUE(checked(w, "rbPostWp"));
        EXPECT_FALSE(child<QWidget>(w, "rePostTm")->isEnabled());
        EXPECT_TRUE(checked(w, "cbPostIgnore"));
        EXPECT_TRUE(checked(w, "cbCancel"));
        EXPECT_TRUE(checked(w, "cbPostErrorLevel"));
        EXPECT_FALSE(checked(w, "cbError"));
        EXPECT_EQ(child<QLineEdit>(w, "reErrorLevel")->text(), QStringLiteral("3"));
        EXPECT_FALSE(shown(w, "cbEncrypt")); // no encryption switch
        // the program after the backup: command cleared, so it is stored switched off
        setText(w, "edPostCommand", QString());
        click(w, "cbError");
        ok(w);
    });
    ASSERT_TRUE(ShowAddProgramsDialog(program.IniName, QStringLiteral("C:\\Tasks"), pre, post, enc));
    EXPECT_TRUE(d.done());
    EXPECT_EQ(pre.Wait, 0x2000 + 30);
    EXPECT_EQ(pre.ErrorLevel, 3);
    EXPECT_EQ(post.Wait, 0x4000); // bit 13 clear
    EXPECT_EQ(post.ErrorLevel, 1 | 2 | 8);
    EXPECT_EQ(enc, -1);

    // the quoted program path went into the history bare, with quote coding in the file
    TMemIniFile ini(program.IniName);
    EXPECT_EQ(ini.ReadString(QStringLiteral("PreCommands"), QStringLiteral("History0"), QString()),
              QStringLiteral("C:\\My Tools\\pre.cmd"));
    // and is quoted again when picked from the list; "Edit list ..." edits the history
    ModalDriver d2;
    // The second round opens the dialog on the records and the history that the first round left,
    // so the two calls build on each other.
    d2.step([](QWidget *w) {
          auto *dlg = static_cast<TAddProgramsDialog *>(w);
          ASSERT_GE(dlg->Pre.edCmdList->count(), 1);
          // Opens the list editor on top of this dialog; the step after this one handles the
          // editor, and the last one the program dialog when it is back in front.
          child<QAction>(w, "actEditPreList")->trigger();
      })
        .stepNew([](QWidget *w) {
            auto *list = w->findChild<QListWidget *>();
            ASSERT_NE(list, nullptr);
            // One entry only: the command before the backup was remembered, while the cleared
            // command after it left nothing here.
            EXPECT_EQ(list->count(), 1);
            // The editor's Cancel button is found by its modal result instead of an object name.
            for (TButton *b : w->findChildren<TButton *>())
                if (b->isVisible() && b->ModalResult() == mrCancel)
                    b->click();
        })
        .stepNew([](QWidget *w) {
        auto *dlg = static_cast<TAddProgramsDialog *>(w);
        EXPECT_TRUE(checked(w, "cbEncrypt"));
        // The first argument picks the program before the backup. The bare path contains a blank,
        // so it has to be quoted again to work as a command.
        dlg->HistoryPicked(true, dlg->Pre.edCmdList->itemText(0));
        EXPECT_EQ(dlg->Pre.edCommand->text(), QStringLiteral("\"C:\\My Tools\\pre.cmd\""));
        click(w, "cbEncrypt");
        ok(w);
    });
    // With 1 the encryption box is shown and checked; the one click in the last step turns it into
    // 0.
    enc = 1;
    ASSERT_TRUE(ShowAddProgramsDialog(program.IniName, QStringLiteral("C:\\Tasks"), pre, post, enc));
    EXPECT_EQ(enc, 0);
}

TEST_F(OptionDialogs, ExternalProgramsRefuseAWaitOutOfRangeAndCancelKeepsTheRecords)
{
    TExternalProg pre, post;
    InitExternalProg(1, pre);
    InitExternalProg(1, post);
    pre.Command = QStringLiteral("C:\\bin\\pre.exe");
    pre.Wait = 0x2000 + 10;
    // Copies of both records, compared as a whole at the end so that a change to any compared
    // field would show.
    const TExternalProg pre0 = pre, post0 = post;
    int enc = 0;
    QString error;
    ModalDriver d;
    d.step([](QWidget *w) {
         // 5000 lies above the limit of 3600 that the message has to name. OK must then leave the
         // dialog open.
         setText(w, "rePreTm", QStringLiteral("5000"));
         ok(w);
     })
        .stepNew(readBox(error))
        .stepNew([](QWidget *w) {
            EXPECT_EQ(w->objectName(), QStringLiteral("AddProgramsDialog")); // still open
            // A valid edit made just before Cancel, so the test shows that Cancel throws away
            // edits and not only the refused value.
            setText(w, "edPreCommand", QStringLiteral("C:\\other.exe"));
            cancel(w);
        });
    EXPECT_FALSE(ShowAddProgramsDialog(program.IniName, QString(), pre, post, enc));
    EXPECT_TRUE(d.done());
    EXPECT_TRUE(error.contains(QStringLiteral("3600"))) << error.toStdString();
    EXPECT_EQ(pre, pre0);
    EXPECT_EQ(post, post0);
    EXPECT_EQ(enc, 0);
}

// ---- log settings ------------------------------------------------------------------------------

TEST_F(OptionDialogs, LogSettingsMapModeAndName)
{
    // The low two bits are the item of rgMode, here 3; 4 is the warnings flag and 0x40 the print
    // flag. The warnings box is hidden for item 3, so its flag is dropped on OK: 0x47 becomes
    // 0x43.
    int mode = 0x47; // verbose, warnings, print
    QString name = QStringLiteral("%dest%\\run");
    ModalDriver d;
    d.step([](QWidget *w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Settings for Backup log"));
        EXPECT_EQ(child<TRadioGroup>(w, "rgMode")->ItemIndex(), 3);
        EXPECT_FALSE(shown(w, "cbWarning"));
        EXPECT_TRUE(checked(w, "cbPrint"));
        EXPECT_TRUE(checked(w, "rbTaskLog"));
        EXPECT_FALSE(shown(w, "laLogDir")); // a log in the destination shows no folder
        ok(w);
    });
    ASSERT_TRUE(ShowLogDialog(program, QPoint(10, 10), TLogKind::Backup, mode, name));
    EXPECT_EQ(mode, 0x43);
    // The name was given without an extension, and OK adds ".log".
    EXPECT_EQ(name, QStringLiteral("%dest%\\run.log"));

    // the mode alone: the name stays, bit 8 goes
    mode = 0x102;
    ModalDriver d2;
    d2.step([](QWidget *w) {
        EXPECT_FALSE(shown(w, "gbLogFile"));
        ok(w);
    });
    // This dialog shows the mode without the log file group, so of 0x102 only the item 2 is kept.
    ASSERT_TRUE(ShowLogModeDialog(program, QPoint(10, 10), TLogKind::Verify, mode));
    EXPECT_EQ(mode, 0x2);

    // short log of a clean-up: no warnings box; "Set to name of task" gives the prefixed name
    mode = 1;
    name.clear();
    ModalDriver d3;
    d3.step([](QWidget *w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Settings for Cleanup log"));
        EXPECT_FALSE(shown(w, "cbWarning"));
        // Switches from item 1 to item 2. For a clean-up that reveals the error summary box but
        // still no warnings box.
        child<TRadioGroup>(w, "rgMode")->Item(2)->click();
        EXPECT_FALSE(shown(w, "cbWarning"));
        EXPECT_TRUE(shown(w, "cbErrSummary"));
        click(w, "cbErrSummary");
        click(w, "btLogReset");
        // The reset button builds the name from a prefix for the kind of log, "C-" for a clean-up,
        // and the placeholder for the task's name.
        EXPECT_EQ(child<QLineEdit>(w, "edLogname")->text(), QStringLiteral("C-%taskname%.log"));
        click(w, "cbDelLog");
        ok(w);
    });
    ASSERT_TRUE(ShowLogDialog(program, QPoint(10, 10), TLogKind::Cleanup, mode, name));
    // Item 2 plus one flag for each of the two boxes clicked, 0x80 and 0x100, together 0x182.
    EXPECT_EQ(mode, 0x2 | 0x80 | 0x100);
    EXPECT_EQ(name, QStringLiteral("C-%taskname%.log"));

    // FTP backups: the backup caption, no warnings box with "Long"; Cancel changes nothing
    mode = 0x06;
    name = QStringLiteral("x.log");
    ModalDriver d4;
    d4.step([](QWidget *w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Settings for Backup log"));
        EXPECT_FALSE(shown(w, "cbWarning"));
        // Changes the choice of log file before Cancel, so the unchanged name below proves that
        // the edit was dropped.
        click(w, "rbDefLog");
        cancel(w);
    });
    EXPECT_FALSE(ShowLogDialog(program, QPoint(10, 10), TLogKind::FtpBackup, mode, name));
    EXPECT_EQ(mode, 0x06);
    EXPECT_EQ(name, QStringLiteral("x.log"));
}

// ---- filters -----------------------------------------------------------------------------------

TEST_F(OptionDialogs, FilterDialogAndOrAllAndHistory)
{
    // Has to be set before the dialog opens, as it tells the dialog where to keep its history:
    // section "Filter1" of the temporary file.
    SetFilterDialogIni(program.IniName, QStringLiteral("Filter1"));
    TTextFilter f(true, true);
    f.SetMode(TFilterMode::Include);
    // The leading "+" is not part of the text: it codes the second item of rgEval. The dialog
    // strips it for display, and after a change to the first item the filter is stored without it.
    f.SetFilter(QStringLiteral("+*.txt|*.doc"));
    ModalDriver d;
    d.step([](QWidget *w) {
        auto *eval = child<TRadioGroup>(w, "rgEval");
        EXPECT_EQ(eval->ItemIndex(), 1);
        EXPECT_TRUE(checked(w, "IncMaskBtn"));
        eval->Item(0)->click();
        EXPECT_EQ(child<QComboBox>(w, "cbFilter")->currentText(), QStringLiteral("*.txt|*.doc"));
        ok(w);
    });
    ASSERT_TRUE(ShowFilterDialog(QStringLiteral("Filter for filenames"), QStringLiteral("Backup files"), true, true, f));
    EXPECT_EQ(f.Filter(), QStringLiteral("*.txt|*.doc"));
    EXPECT_EQ(f.Mode(), TFilterMode::Include);
    // The history gets the text as stored, without the "+".
    EXPECT_EQ(TMemIniFile(program.IniName).ReadString(QStringLiteral("Filter1"), QStringLiteral("History0"), QString()),
              QStringLiteral("*.txt|*.doc"));

    // "All": shows "*", stores TFilterMode::Off and keeps the text
    ModalDriver d2;
    d2.step([](QWidget *w) {
        // Only the mode is changed by this button. The "*" is for display, and the real text has
        // to be there again when the user later switches the filter back on.
        click(w, "NoMaskBtn");
        EXPECT_EQ(child<QComboBox>(w, "cbFilter")->currentText(), QStringLiteral("*"));
        EXPECT_FALSE(child<QWidget>(w, "cbFilter")->isEnabled());
        ok(w);
    });
    ASSERT_TRUE(ShowFilterDialog(QStringLiteral("t"), QStringLiteral("d"), true, true, f));
    EXPECT_EQ(f.Mode(), TFilterMode::Off);
    EXPECT_EQ(f.Filter(), QStringLiteral("*.txt|*.doc"));

    // an empty text: regular flag off, "*"
    f.SetRegular(true);
    f.SetFilter(QStringLiteral("a.c"));
    f.SetMode(TFilterMode::Exclude);
    ModalDriver d3;
    d3.step([](QWidget *w) {
        EXPECT_TRUE(checked(w, "RegExpCB"));
        // The choice of how to combine the parts belongs to lists of file masks and is hidden for
        // a regular expression.
        EXPECT_FALSE(shown(w, "rgEval"));
        child<QComboBox>(w, "cbFilter")->setEditText(QString());
        ok(w);
    });
    ASSERT_TRUE(ShowFilterDialog(QStringLiteral("t"), QStringLiteral("d"), true, true, f));
    // The replacement "*" is a file mask and not a valid regular expression, so the regular flag
    // must be cleared with it. The mode Exclude is left as it was.
    EXPECT_FALSE(f.Regular());
    EXPECT_EQ(f.Filter(), QStringLiteral("*.*")); // "*" as a file mask
    EXPECT_EQ(f.Mode(), TFilterMode::Exclude);
}

TEST_F(OptionDialogs, FilterDialogRefusesAnInvalidExpression)
{
    TTextFilter f(true, true);
    f.SetMode(TFilterMode::Include);
    f.SetFilter(QStringLiteral("*.txt"));
    QString error;
    ModalDriver d;
    d.step([](QWidget *w) {
         click(w, "RegExpCB");
         // The open bracket makes this an invalid regular expression, though it would pass as a
         // file mask; RegExpCB therefore has to be clicked first.
         child<QComboBox>(w, "cbFilter")->setEditText(QStringLiteral("a(b"));
         ok(w);
     })
        .stepNew(readBox(error))
        .stepNew([](QWidget *w) {
            // The name proves that the filter dialog is in front again after the message box, so
            // the refusal did not close it.
            EXPECT_EQ(w->objectName(), QStringLiteral("FilterDialog"));
            cancel(w);
        });
    EXPECT_FALSE(ShowFilterDialog(QStringLiteral("t"), QStringLiteral("d"), true, true, f));
    EXPECT_TRUE(d.done());
    // The message explains the syntax with examples; two of them are looked for, one with a class
    // in brackets and one with a backslash.
    EXPECT_TRUE(error.contains(QStringLiteral("A+[bc].")) && error.contains(QStringLiteral("\\D")))
        << error.toStdString();
    EXPECT_FALSE(f.Regular());
    EXPECT_EQ(f.Filter(), QStringLiteral("*.txt"));
}

TEST_F(OptionDialogs, SelectFilesListsEachNameOnce)
{
    orvtest::TempDrives drives;
    // Written to temporary drives, so "C:" here is not a drive of the machine. The names cover
    // upper case and a leading dot.
    for (const char *n : {"C:\\pick\\A.txt", "C:\\pick\\b.doc", "C:\\pick\\.hidden"})
        drives.write(QLatin1String(n), "x");
    TTextFilter f(true, true);
    f.SetMode(TFilterMode::Include);
    // Differs in case from the file "A.txt", so adding all files must recognise the entry already
    // in the list.
    f.SetFilter(QStringLiteral("a.txt"));
    ModalDriver d;
    d.step([](QWidget *w) {
        auto *files = child<QListWidget>(w, "FileListBox");
        // All three files are offered, including the one that starts with a dot, while the chosen
        // list starts with the single name from the filter.
        EXPECT_EQ(files->count(), 3);
        EXPECT_EQ(child<QListWidget>(w, "lbFiles")->count(), 1);
        files->selectAll();
        click(w, "btnAdd");
        QStringList chosen;
        auto *sel = child<QListWidget>(w, "lbFiles");
        for (int i = 0; i < sel->count(); ++i)
            chosen << sel->item(i)->text();
        chosen.sort(Qt::CaseInsensitive);
        // The entry keeps the spelling from the filter; the file's own spelling does not replace
        // it.
        EXPECT_EQ(chosen, (QStringList{".hidden", "a.txt", "b.doc"})); // "A.txt" once
        // Turns the Include filter into Exclude on OK.
        click(w, "cbInvert");
        ok(w);
    });
    ASSERT_TRUE(ShowSelectFilesDialog(QStringLiteral("C:\\pick"), f));
    EXPECT_EQ(f.Mode(), TFilterMode::Exclude);
    // The names are joined with "|" into one filter text, so three chosen files give three parts.
    EXPECT_EQ(f.Filter().split(u'|').size(), 3);

    // an empty filter opens with nothing selected
    TTextFilter empty(true, true);
    ModalDriver d0;
    d0.step([](QWidget *w) {
        EXPECT_EQ(child<QListWidget>(w, "lbFiles")->count(), 0);
        cancel(w);
    });
    EXPECT_FALSE(ShowSelectFilesDialog(QStringLiteral("C:\\pick"), empty));

    // Cancel keeps the filter
    const QString before = f.Filter();
    ModalDriver d2;
    d2.step([](QWidget *w) {
        child<QListWidget>(w, "lbFiles")->selectAll();
        // Empties the whole list before Cancel, the largest possible edit, and the filter must
        // still be what it was.
        click(w, "btnRemove");
        cancel(w);
    });
    EXPECT_FALSE(ShowSelectFilesDialog(QStringLiteral("C:\\pick"), f));
    EXPECT_EQ(f.Filter(), before);
    EXPECT_EQ(f.Mode(), TFilterMode::Exclude);
}

// ---- preview and comparison --------------------------------------------------------------------

TEST_F(OptionDialogs, PreviewChoiceAndSearch)
{
    // The first character tells the kind of line: "*" a folder, "#" a folder left out, a blank a
    // file with name, time and size separated by "|". The number beside a folder is its count of
    // files.
    const TPreviewList list{{QStringLiteral("*.\\"), 1},       {QStringLiteral(" a.txt|t1|10"), 0},
                            {QStringLiteral("*.\\Empty"), 0},  {QStringLiteral("#.\\Skipped"), 0},
                            {QStringLiteral("*.\\Three"), 3},  {QStringLiteral(" b.txt|t2|1"), 0},
                            {QStringLiteral(" c.doc|t3|2"), 0}, {QStringLiteral(" d.doc|t4|3"), 0}};
    QString info;
    ModalDriver d;
    d.step([](QWidget *w) {
         auto *dlg = static_cast<TShowFilePreview *>(w);
         // Of the eight lines, the two folders with a count of 0, "Empty" and "Skipped", are
         // hidden, which leaves six rows.
         EXPECT_EQ(dlg->Model->rowCount(), 6); // "Only not empty"
         EXPECT_EQ(dlg->Model->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Created"));
         dlg->rgDirs->Item(0)->click();
         EXPECT_EQ(dlg->Model->rowCount(), 8);
         // With all rows shown, row 4 is the folder "Three", and its second column shows the count
         // from the list.
         EXPECT_EQ(dlg->Model->index(4, 1).data().toString(), QStringLiteral("3 files"));
         dlg->edSearch->setText(QStringLiteral("txt"));
         EXPECT_TRUE(dlg->Find(true));
         // The search goes by rows: "a.txt" is row 1 and "b.txt" row 5 of the full list. Steps
         // forward continue behind the current hit and do not wrap round.
         EXPECT_EQ(dlg->lvwFiles->currentIndex().row(), 1);
         click(w, "btSearchNext");
         EXPECT_EQ(dlg->lvwFiles->currentIndex().row(), 5);
         // Opens the information box from inside this step, so the remaining steps handle first
         // the box and then the preview again.
         click(w, "btSearchNext"); // none left: the information box
     })
        .stepNew(readBox(info))
        .stepNew([](QWidget *w) {
            auto *dlg = static_cast<TShowFilePreview *>(w);
            EXPECT_TRUE(dlg->Find(true)); // a new "Find" starts over
            EXPECT_EQ(dlg->lvwFiles->currentIndex().row(), 1);
            ok(w);
        });
    // NotEmpty selects the short list at the start, and ShowCreationTime gives the second column
    // the heading "Created".
    ShowFilePreview(program.IniName, QStringLiteral("Preview of backup selection"), QStringLiteral("C:\\Data"), QStringLiteral("4 files"),
                    {TPreviewOption::NotEmpty, TPreviewOption::ShowCreationTime}, list);
    EXPECT_TRUE(d.done());
    EXPECT_TRUE(info.contains(QStringLiteral("No more matches found!"))) << info.toStdString();
    // the window's place is kept in section "Preview"
    EXPECT_TRUE(TMemIniFile(program.IniName).ValueExists(QStringLiteral("Preview"), QStringLiteral("Width")));
}

TEST_F(OptionDialogs, CompareModesAndTolerance)
{
    // Each row gives the dialog's options and starting mode, the button that must be checked, and
    // the mode handed back.
    struct Case
    {
        bool backup, noSize;
        int mode;
        const char *checkedButton;
        int result;
    } cases[] = {
        {true, false, 7, "rbNewer", 0},  // unknown mode: "newer", stored as 0
        {true, true, 3, "rbSizeOnly", 3}, // hidden button keeps its mode
        {true, false, 2, "rbTimeSize", 2},
        {false, false, 2, "rbNewer", 0}, // the restore tool: no mode group, mode 0
    };
    // Fresh variables for every row, so the tolerance and the daylight saving flag start from the
    // same values and both have to change each time.
    for (const Case &c : cases) {
        int mode = c.mode, tol = 2;
        bool dst = false;
        ModalDriver d;
        d.step([&c](QWidget *w) {
            EXPECT_EQ(shown(w, "gbMode"), c.backup);
            // rbSizeOnly lies in the mode group, so its own visibility means something only when
            // the group is shown.
            if (c.backup) {
                EXPECT_EQ(shown(w, "rbSizeOnly"), !c.noSize);
            }
            // Looks at the checked state and not at visibility: in the second row rbSizeOnly is
            // hidden but still checked, which is how mode 3 survives OK.
            EXPECT_TRUE(checked(w, c.checkedButton)) << c.checkedButton;
            setText(w, "reTimeDiff", QStringLiteral("10"));
            click(w, "cbDstIgnore");
            ok(w);
        });
        ASSERT_TRUE(EditCompareSettings(QPoint(20, 20), false, c.backup, c.noSize, mode, tol, dst));
        EXPECT_EQ(mode, c.result) << c.mode;
        EXPECT_EQ(tol, 10);
        EXPECT_TRUE(dst);
    }
    // out of range: refused, the dialog stays; Cancel changes nothing
    int tol = 2;
    bool dst = false;
    QString error;
    ModalDriver d;
    d.step([](QWidget *w) {
         // Above the limit of 7200 that the message has to name, so OK is refused and the caller's
         // tolerance of 2 stays.
         setText(w, "reTimeDiff", QStringLiteral("9000"));
         ok(w);
     })
        .stepNew(readBox(error))
        .stepNew([](QWidget *w) { cancel(w); });
    EXPECT_FALSE(ShowTimeCompareDialog(QPoint(20, 20), tol, dst));
    EXPECT_TRUE(d.done());
    EXPECT_TRUE(error.contains(QStringLiteral("7200"))) << error.toStdString();
    EXPECT_EQ(tol, 2);
}

// ---- security copies ---------------------------------------------------------------------------

TEST_F(OptionDialogs, BackupSecurityCopies)
{
    TSecSettings s;
    InitBakSecSettings(s, program.Settings.SecCopySettings);
    // A folder in the root of the drive is not offered for FTP, so the dialog has to fall back to
    // the subdirectory and store that.
    s.DirMode = TSecDirMode::RootDrive;
    // FTP: "Move to subdirectory", stored as TSecDirMode::SubDir
    ModalDriver d;
    d.step([](QWidget *w) {
        EXPECT_TRUE(checked(w, "rbSubDir"));
        EXPECT_FALSE(shown(w, "rbRootDir"));
        EXPECT_FALSE(shown(w, "gbAge"));
        ok(w);
    });
    ASSERT_TRUE(ShowSuffixDialog(program.Settings.SecCopySettings, TBakOptions::FTP, true, s));
    EXPECT_EQ(s.DirMode, TSecDirMode::SubDir);

    // five numbered copies, four weeks, two kept
    s.DirMode = TSecDirMode::None;
    ModalDriver d2;
    d2.step([](QWidget *w) {
        setText(w, "edtSuffix", QStringLiteral("old"));
        // More than one copy and an age limit must be entered before reMinHist is checked: only
        // with both in place does the number of copies to keep apply, and the field becomes
        // enabled.
        setText(w, "reMaxHist", QStringLiteral("5"));
        setText(w, "reAge", QStringLiteral("4"));
        EXPECT_TRUE(child<QWidget>(w, "reMinHist")->isEnabled());
        EXPECT_FALSE(child<QWidget>(w, "btBDate")->isEnabled()); // placeholders only for a single copy
        setText(w, "reMinHist", QStringLiteral("2"));
        ok(w);
    });
    ASSERT_TRUE(ShowSuffixDialog(program.Settings.SecCopySettings, TBakOptions::Default, true, s));
    // The text puts the numbers in another order than the arguments: 5 copies, then 4 weeks, then
    // 2 kept, although MinHist is passed before AgeInWeeks.
    EXPECT_EQ(BuildSecSuffix(s.FileSuffix, s.MaxHist, s.MinHist, s.AgeInWeeks), QStringLiteral("old-#5/4/2"));

    // an invalid suffix keeps the dialog open; Cancel leaves the settings
    const TSecSettings before = s;
    QString error;
    ModalDriver d3;
    d3.step([](QWidget *w) {
          // The suffix is held bare in the record, without the "-#5/4/2" that BuildSecSuffix adds.
          EXPECT_EQ(child<QLineEdit>(w, "edtSuffix")->text(), QStringLiteral("old"));
          // "*" cannot occur in a Windows file name, so it cannot be part of a suffix either.
          setText(w, "edtSuffix", QStringLiteral("a*b"));
          ok(w);
      })
        .stepNew(readBox(error))
        .stepNew([](QWidget *w) {
            EXPECT_EQ(w->objectName(), QStringLiteral("SuffixDialog"));
            cancel(w);
        });
    EXPECT_FALSE(ShowSuffixDialog(program.Settings.SecCopySettings, TBakOptions::Default, true, s));
    EXPECT_TRUE(d3.done());
    EXPECT_TRUE(error.contains(QStringLiteral("Invalid suffix for backup copies!")));
    EXPECT_EQ(s.FileSuffix, before.FileSuffix);
    EXPECT_EQ(s.MaxHist, before.MaxHist);

    // separated by backup date: no suffix, the drive box checked and disabled
    ModalDriver d4;
    d4.step([](QWidget *w) {
        // The order matters: cbRootDate appears only after the root folder has been chosen, and
        // clicking it then rearranges the rest of the dialog.
        click(w, "rbRootDir");
        EXPECT_TRUE(shown(w, "cbRootDate"));
        click(w, "cbRootDate");
        EXPECT_FALSE(shown(w, "gbFiles"));
        EXPECT_TRUE(checked(w, "cbRootDrive"));
        EXPECT_FALSE(child<QWidget>(w, "cbRootDrive")->isEnabled());
        EXPECT_EQ(child<QGroupBox>(w, "gbAge")->title(), QStringLiteral("Maximum age of backup"));
        setText(w, "edPrefix", QStringLiteral("hist"));
        ok(w);
    });
    ASSERT_TRUE(ShowSuffixDialog(program.Settings.SecCopySettings, TBakOptions::Default, true, s));
    EXPECT_EQ(s.DirMode, TSecDirMode::RootDate);
    // The earlier suffix "old" is dropped, since the group for file names is hidden when the
    // copies are separated by date.
    EXPECT_TRUE(s.FileSuffix.isEmpty());
    EXPECT_EQ(s.DirPrefix, QStringLiteral("hist"));
}

TEST_F(OptionDialogs, SyncSecurityCopies)
{
    TSecSettings s;
    InitSyncSecSettings(s, program.Settings.SecCopySettings);
    // The record's single mode is shown as two controls: the button for a root folder and the box
    // for the drive, both checked.
    s.DirMode = TSecDirMode::RootDrive;
    s.DirPrefix = QStringLiteral("del_");
    ModalDriver d;
    d.step([](QWidget *w) {
        EXPECT_TRUE(checked(w, "rbRootDir"));
        EXPECT_TRUE(shown(w, "cbRootDrive"));
        EXPECT_TRUE(checked(w, "cbRootDrive"));
        EXPECT_FALSE(shown(w, "edPrefix1"));
        ok(w);
    });
    ASSERT_TRUE(ShowSyncSuffixDialog(program.Settings.SecCopySettings, false, true, s));
    EXPECT_EQ(s.DirMode, TSecDirMode::RootDrive);

    // FTP: separate folders are not offered; the prefix fields mirror each other
    s.DirMode = TSecDirMode::SepDir;
    ModalDriver d2;
    d2.step([](QWidget *w) {
        // SepDir cannot be shown for FTP, so the subdirectory button stands in for it when the
        // dialog opens.
        EXPECT_TRUE(checked(w, "rbSubDir"));
        EXPECT_FALSE(shown(w, "rbSepDir"));
        click(w, "rbNone");
        EXPECT_TRUE(shown(w, "edPrefix1"));
        // Sent as key presses, because typing also emits textEdited, which setText does not. The
        // key lands behind the "del_" of the record, and the other prefix field must follow to
        // "del_x".
        QTest::keyClicks(child<QLineEdit>(w, "edPrefix1"), QStringLiteral("x"));
        EXPECT_EQ(child<QLineEdit>(w, "edPrefix")->text(), QStringLiteral("del_x"));
        // Puts the date placeholder into the folder suffix, as the stored DirSuffix shows.
        click(w, "btDirBDate");
        ok(w);
    });
    ASSERT_TRUE(ShowSyncSuffixDialog(program.Settings.SecCopySettings, true, true, s));
    EXPECT_EQ(s.DirMode, TSecDirMode::None);
    EXPECT_EQ(s.DirPrefix, QStringLiteral("del_x"));
    EXPECT_EQ(s.DirSuffix, QStringLiteral("%bdate%"));
}

// ---- the preview against a run -----------------------------------------------------------------

namespace {

// The temporary drives serve both sides of a comparison: the scan inside this process and the
// program started as a process of its own.
class PreviewAgainstRun : public ::testing::Test
{
protected:
    void SetUp() override { program.IniName = dir.file(QStringLiteral("orvane.ini")); }
    void TearDown() override { orvtest::closeLeftoverWindows(); }
    orvtest::TempDrives drives;
    orvtest::TempDir dir;
    TProgramContext program; // the settings file the windows keep their sizes in
};

} // namespace

// A tree of a few thousand files with a file filter and a folder left out: the preview lists what
// the run copies, file for file.
TEST_F(PreviewAgainstRun, PreviewListsWhatTheRunCopies)
{
    QStringList written;
    // 30 folders of 100 files make 3000 files, spread as five "sub" folders over each of "dir0" to
    // "dir5".
    for (int d = 0; d < 30; ++d)
        for (int f = 0; f < 100; ++f) {
            // Names divisible by 7 become "tmp", 15 in each folder, so 85 files per folder pass
            // the filter.
            const QString ext = f % 7 == 0 ? QStringLiteral("tmp") : f % 3 == 0 ? QStringLiteral("doc") : QStringLiteral("txt");
            // For example d = 12 and f = 9 give dir2\sub12\f9.doc.
            const QString rel = QStringLiteral("dir%1\\sub%2\\f%3.%4").arg(d / 5).arg(d).arg(f).arg(ext);
            drives.write(QStringLiteral("C:\\data\\") + rel, QByteArray::number(f));
        }
    TTaskFile task(program);
    task.Settings.Destination = QStringLiteral("C:\\backup");
    task.Settings.DestMode = StorageModes::Origin;
    auto e = std::make_unique<TExtensionList>(TTimePeriod(), TSubDirMode::Normal);
    e->SPath = e->VPath = QStringLiteral("C:\\data");
    e->FFilter.SetMode(TFilterMode::Exclude);
    e->FFilter.SetFilter(QStringLiteral("*.tmp"));
    // Leaves out "dir2" with its five folders sub10 to sub14, in all 500 files.
    e->SubDirList.Add(QStringLiteral("C:\\data\\dir2\\"));
    // Hands the entry over to the task; the pointer is empty afterwards.
    task.Sources.Add(std::move(e));
    // The folder has to exist on the host before the task file can be saved into it.
    QDir().mkpath(drives.host(QStringLiteral("C:\\Tasks")));
    const QString taskFile = QStringLiteral("C:\\Tasks\\preview.buj");
    ASSERT_TRUE(task.SaveTaskFile(taskFile));

    // the preview of the entry as the task file holds it
    TTaskFile loaded(program);
    ASSERT_TRUE(loaded.LoadTaskFile(taskFile, true, TInteraction::None));
    ASSERT_EQ(loaded.Sources.Count(), 1);
    TPreviewContext ctx;
    ctx.DestMode = loaded.Settings.DestMode;
    TPreviewList list;
    int count = 0;
    qint64 bytes = 0;
    ASSERT_TRUE(ScanSelection(loaded.Sources[0], ctx, false, true, list, count, bytes));
    QStringList previewed;
    QString folder;
    // Rebuilds relative paths from the flat list. A "*" line sets the folder for the file lines
    // after it: "*.\dir0\sub0" followed by " f1.txt|..." gives dir0\sub0\f1.txt. The top folder
    // leaves an empty string, which adds no backslash, and "#" lines name no files.
    for (const TPreviewLine &l : list) {
        if (l.Text.startsWith(u'*'))
            folder = l.Text.mid(3); // ".\" + path
        else if (!l.Text.startsWith(u'#'))
            previewed << (folder.isEmpty() ? QString() : folder + u'\\') + l.Text.mid(1).section(u'|', 0, 0);
    }
    EXPECT_EQ(count, previewed.size());
    // Guards against two empty lists passing as equal. 25 folders with 85 files each should give
    // 2125.
    EXPECT_GT(count, 1500);

    // Starts the real program on the same drives, with a settings file of its own in the temporary
    // folder.
    const orvtest::ProgramResult r =
        orvtest::ProgramRun()
            .args(QStringList{QStringLiteral("/force")} +
                  orvtest::headlessOptions(dir.file(QStringLiteral("cfg/orvane.ini"))) + QStringList{taskFile})
            .drives(drives)
            .workDir(dir.path())
            .run();
    // The program's output is added to the failure, and the test stops, as a comparison after a
    // failed run would say nothing.
    ASSERT_EQ(r.exitCode, 0) << r.errText().toStdString() << r.outText().toStdString();
    QStringList copied;
    const QString root = drives.host(QStringLiteral("C:\\backup\\data"));
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    // Paths are taken relative to the copied "data" folder and get backslashes, so they have the
    // same form as the paths from the preview.
    while (it.hasNext())
        copied << QDir(root).relativeFilePath(it.next()).replace(u'/', u'\\');
    // The scan and the directory iterator need not deliver the files in the same order. Comparing
    // the sorted lists still finds a file that is missing, extra or listed twice.
    previewed.sort();
    copied.sort();
    EXPECT_EQ(previewed, copied);
}

// Cancel in the scan window ends the walk at once: no list comes back.
TEST_F(PreviewAgainstRun, CancelEndsTheScan)
{
    for (int f = 0; f < 50; ++f)
        drives.write(QStringLiteral("C:\\data\\f%1.txt").arg(f), "x");
    TExtensionList e(TTimePeriod(), TSubDirMode::Normal);
    e.SPath = QStringLiteral("C:\\data");
    // the walk waits in its first file until the window was cancelled
    static std::atomic_bool released{false};
    // Static variables keep their values when the test is repeated in one process, so both are
    // reset below before the scan starts.
    static std::atomic_int files{0};
    released = false;
    files = 0;
    TPreviewContext ctx;
    // The scan asks for the text of a file's size here, which makes this a place to hold it.
    // Waiting in a loop works only because the walk does not run in the thread that handles the
    // window.
    ctx.SizeText = [](qint64 s) {
        ++files;
        while (!released)
            std::this_thread::yield();
        return QString::number(s);
    };
    ModalDriver d;
    d.step([](QWidget *w) {
        EXPECT_EQ(w->objectName(), QStringLiteral("ScanWindow"));
        // Cancel has to come before the release. The other way round, the walk could go on to
        // further files before it saw the cancellation, and the count of 1 below would not be
        // certain.
        cancel(w);
        released = true;
    });
    TPreviewList list;
    int count = 0;
    qint64 bytes = 0;
    EXPECT_FALSE(ScanSelection(e, ctx, false, false, list, count, bytes));
    EXPECT_TRUE(d.done());
    EXPECT_EQ(files, 1); // the walk stopped behind the file it was in
    EXPECT_TRUE(list.isEmpty());
}

// The task window opens the filter dialog on the selected entry's name filter and the preview of
// the files the entry backs up (Ctrl+Shift+B).
TEST_F(PreviewAgainstRun, TaskWindowOpensFilterAndPreview)
{
    for (const char *f : {"C:\\data\\a.txt", "C:\\data\\b.doc", "C:\\data\\sub\\c.txt"})
        drives.write(QLatin1String(f), "x");
    TBackupForm form(program);
    // Replaces the folder picker with a fixed answer, so the button adds the entry without another
    // dialog to drive.
    form.PickFolder = [](const QString &, const QString &) { return QStringLiteral("C:\\data"); };
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    click(&form, "btFolder");
    // The entry is read by index further down, so the test stops if the button did not add exactly
    // one.
    ASSERT_EQ(form.Editor.Sources().Count(), 1);
    ASSERT_TRUE(form.FilterBtn->isEnabled());

    ModalDriver d;
    d.step([](QWidget *w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Filter for filenames"));
        click(w, "IncMaskBtn");
        child<QComboBox>(w, "cbFilter")->setEditText(QStringLiteral("*.txt"));
        ok(w);
    });
    // The click returns only when the filter dialog is closed, so the driver and the entry can be
    // checked directly after it.
    form.FilterBtn->click();
    EXPECT_TRUE(d.done());
    const TExtensionList &e = form.Editor.Sources()[0];
    EXPECT_EQ(e.FFilter.Mode(), TFilterMode::Include);
    EXPECT_EQ(e.FFilter.Filter(), QStringLiteral("*.txt"));
    // A filter accepted with OK must count as an unsaved change to the task.
    EXPECT_EQ(form.Editor.EditStatus(), TEditStatus::Changed);

    // Starts at a value no model can return, so a preview that never opened cannot pass as one
    // with the right number of rows.
    int rows = -1;
    ModalDriver d2;
    d2.step([&rows](QWidget *w) {
        auto *dlg = static_cast<TShowFilePreview *>(w);
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Preview of files to be backed up"));
        rows = dlg->Model->rowCount();
        ok(w);
    });
    // Goes through the keyboard shortcut of the window, unlike the filter above, which is opened
    // by its button. It also returns only after the preview was closed.
    QTest::keyClick(&form, Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(d2.done());
    // "b.doc" is missing because the preview already uses the "*.txt" filter set a moment ago.
    EXPECT_EQ(rows, 4); // ".\", a.txt, ".\sub", c.txt
    // Marks the task as saved before closing, so that close() does not meet an unsaved change at
    // the end of the test.
    form.Editor.SetEditStatus(TEditStatus::Saved);
    form.close();
}
