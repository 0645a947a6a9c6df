// The restore, verify and clean-up windows opened through their entry points: a run started in a
// window shows the confirmation window and does exactly what was confirmed (Cancel changes
// nothing on disk), the task the window saves runs unattended in the real program with the same
// result, and the confirmation window's own rules (nothing found, nothing selected, caption).
#include "tools/ui/CleanupDlg.h"
#include "foundation/PasswordCipher.h"
#include "tools/ui/ConfirmFilesDlg.h"
#include "tools/ui/RestoreDlg.h"
#include "tools/ui/ToolWindows.h"
#include "tools/ui/VerifyDlg.h"

#include "tasks/ui/FilterDlg.h"
#include "tasks/ui/LogDlg.h"
#include "tasks/ui/TimeCompareDlg.h"
#include "ui/NumberEdit.h"
#include "foundation/OrvUtils.h"
#include "ui/HistoryCombo.h"
#include "ui/DialogPrompter.h"
#include "ui/RadioGroup.h"
#include "ui/ShowMessageDlg.h"

#include "tools/ToolTestSupport.h"

#include "foundation/GetText.h"

#include "support/ProgramRun.h"
#include "support/gui/ModalDriver.h"
#include "support/gui/TabWalk.h"

#include "ToolWindowTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

using namespace tt;
using orvtest::ModalDriver;
using namespace twt;

namespace {

// Fixture for tests that drive the tool windows on the drives set up by ToolFixture. The tests
// reach a window in two ways: through an entry function such as EditRestoreTask, which shows it
// modally, or directly through RestoreWindow(), VerifyWindow() and CleanupWindow(). The real
// program is started through orvane(). The member dir lies apart from the drives and holds the
// program's configuration file and working directory.
class ToolWindows : public ToolFixture
{
protected:
    // The base set-up comes first, since makeDir works on the drives it prepares. The tests save
    // their task files below C:\Tasks, and C:\Logs takes the log of an unattended run.
    void SetUp() override
    {
        ToolFixture::SetUp();
        makeDir(QStringLiteral("C:\\Tasks"));
        makeDir(QStringLiteral("C:\\Logs"));
    }
    // The tool windows keep their contents between calls, so they are freed after each test;
    // otherwise the next one would find the locations and options typed here. They go before the
    // base fixture takes down what they worked on.
    void TearDown() override
    {
        FreeToolWindows();
        orvtest::closeLeftoverWindows();
        ToolFixture::TearDown();
    }

    // A backup of plain copies in E:\Bak and its source in C:\Data.
    void makeBackup()
    {
        // Each file holds its own relative name, for example "data of sub\c.txt", so a file
        // restored to the wrong place shows up by its content. Both sides get the same bytes,
        // which makes a comparison find no difference until a test changes one side.
        for (const char *f : {"a.txt", "b.txt", "sub\\c.txt", "sub\\deep\\d.txt", "sub\\deep\\e.txt"}) {
            const QByteArray data = QByteArray("data of ") + f;
            write(QStringLiteral("E:\\Bak\\") + QLatin1String(f), data);
            write(QStringLiteral("C:\\Data\\") + QLatin1String(f), data);
        }
    }

    // Runs the program on a saved task file and returns its exit code. It gets the fixture's
    // drives, so a path such as C:\Out means the same place for the program and for the checks
    // that follow.
    int orvane(const QString &action, const QString &task)
    {
        const QString ini = dir.file(QStringLiteral("cfg/orvane.ini"));
        // The command line is the action with a slash, then the headless options naming the
        // configuration file, then the task file: for "restore" it starts with /restore and ends
        // with the .rsj path.
        const QStringList args = QStringList{u'/' + action} + orvtest::headlessOptions(ini) + QStringList{task};
        return orvtest::ProgramRun().args(args).drives(drives).workDir(dir.path()).run().exitCode;
    }

    // The expected lists in the tests rely on the form of these keys: paths relative to w, with
    // forward slashes, in sorted order and without entries for directories, so C:\Out\sub\c.txt
    // appears below C:\Out as sub/c.txt.
    QStringList filesBelow(const QString &w) { return treeOf(host(w)).keys(); }

    orvtest::TempDir dir;
};

// Finds a directory node by its bare name, such as "deep" for sub\deep. With the same name in
// several branches the first node in model order wins, so callers use names that occur once.
int nodeNamed(const TConfirmFilesModel &m, const QString &name)
{
    for (int n = 0; n < m.NodeCount(); ++n)
        if (m.Node(n).Name == name)
            return n;
    // Callers have to check for -1 before they use the result as a node number.
    return -1;
}

// The start button is looked up by object name, first as bbtStart and then as StartBtn, so one
// step can serve different windows. The result is null when neither name exists.
TButton *startButton(QWidget *w)
{
    TButton *b = w->findChild<TButton *>(QStringLiteral("bbtStart"));
    return b ? b : w->findChild<TButton *>(QStringLiteral("StartBtn"));
}

// Runs the window's task from its Start button, shown modally as the main window shows it: the
// confirmation window (when the run shows one) is answered by Confirm, then the window closes.
void runInWindow(TToolForm *form, std::function<void(TConfirmFiles *)> Confirm)
{
    // The steps are queued before ShowModal, because that call returns only when the window has
    // closed; nothing after it could press a button in time.
    ModalDriver d;
    d.step([Confirm](QWidget *w) {
        auto *f = qobject_cast<TToolForm *>(w);
        ASSERT_NE(f, nullptr);
        // Without a confirmation the closing hook is set here, ahead of the click, so that it is
        // in place when the run ends. With a confirmation the second step sets it instead.
        if (!Confirm)
            afterRun(f, closeForm);
        startButton(w)->click();
    });
    // In this step w is the confirmation window, not the tool window. That is why form is captured
    // as well: the hook that closes the window after the run belongs to the tool window.
    if (Confirm)
        d.stepNew([Confirm, form](QWidget *w) {
            TConfirmFiles *c = confirmWindow(w);
            ASSERT_NE(c, nullptr);
            afterRun(form, closeForm);
            Confirm(c);
        });
    form->ShowModal();
    // A step that never got its window leaves the driver not done, so a confirmation that fails to
    // appear is reported here.
    EXPECT_TRUE(d.done());
}

// Deselects b.txt in the root and the whole branch sub\deep, then confirms.
void deselectSome(TConfirmFiles *c)
{
    // A failed ASSERT leaves this helper and not the test that called it; the Yes button at the
    // end is then not pressed.
    ASSERT_NE(c, nullptr);
    const TConfirmFilesModel &m = c->Model;
    // Rows() covers the directory on display, so the root has to be shown before b.txt can be
    // found among its rows.
    c->ShowNode(m.Roots().first());
    int row = -1;
    // Rows() holds indexes into the model's list, while ToggleRowAt takes the position within the
    // rows. The loop therefore compares names through the list but remembers i.
    for (int i = 0; i < c->Rows().size(); ++i)
        if (m.List()->Strings(c->Rows().at(i)) == QLatin1String("b.txt"))
            row = i;
    ASSERT_GE(row, 0);
    c->ToggleRowAt(row);
    const int deep = nodeNamed(m, QStringLiteral("deep"));
    ASSERT_GE(deep, 0);
    // Clicking the mark of a directory node acts on its whole branch, here d.txt and e.txt,
    // without showing that directory first.
    c->ClickNodeMark(deep);
    // Of the five files of makeBackup, b.txt and the two below sub\deep are out, which leaves
    // a.txt and sub\c.txt. The count is checked before Yes, so an error in the selection shows
    // apart from one in the run.
    EXPECT_EQ(c->laCount->text(), QStringLiteral("2 ") + gtx("files selected"));
    c->btYes->click();
}

} // namespace

TEST_F(ToolWindows, RestoreWindowRestoresExactlyTheConfirmedFiles)
{
    // The settings take the whole way here: written to a task file, loaded into the window by
    // EditRestoreTask, narrowed in the confirmation and finally seen as files on disk.
    makeBackup();
    TRestoreSettings s;
    InitRestoreSettings(s);
    s.Source = QStringLiteral("E:\\Bak");
    s.DestDir = QStringLiteral("C:\\Out");
    s.Overwrite = 0;
    const QString task = QStringLiteral("C:\\Tasks\\r.rsj");
    ASSERT_TRUE(SaveRestoreTask(DefaultPasswordKeyText(), task, s));

    ModalDriver d;
    d.step([](QWidget *w) {
         auto *r = qobject_cast<TRestoreDialog *>(w);
         ASSERT_NE(r, nullptr);
         // Shows that the task file was loaded into the window before the run is started from it.
         EXPECT_EQ(r->cbSource->currentText(), QStringLiteral("E:\\Bak"));
         r->bbtStart->click();
     }).stepNew([](QWidget *w) {
        TConfirmFiles *c = confirmWindow(w);
        ASSERT_NE(c, nullptr);
        // The caption of the confirmation carries the base name of the task, so r.rsj shows up as
        // r in the brackets.
        EXPECT_TRUE(c->windowTitle().endsWith(QStringLiteral(" [r ]")));
        // The hook has to be set before deselectSome, since that helper ends with a click on Yes
        // and so lets the restore go on. Pressing Back afterwards closes the window, and
        // EditRestoreTask can return.
        afterRun(RestoreWindow(), [](TToolForm *f) {
            EXPECT_EQ(f->LastRun.ExitCode, 0);
            f->bbtBack->click();
        });
        deselectSome(c);
    });
    QString name;
    EditRestoreTask(task, name);
    EXPECT_TRUE(d.done());
    // The entry function hands back the path of the task through its last argument; here it is the
    // one that was opened.
    EXPECT_EQ(name, task);
    EXPECT_EQ(filesBelow(QStringLiteral("C:\\Out")), (QStringList{QStringLiteral("a.txt"), QStringLiteral("sub/c.txt")}));
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\sub\\c.txt")), QByteArray("data of sub\\c.txt"));
}

TEST_F(ToolWindows, CancelInTheConfirmationChangesNothingOnDisk)
{
    makeBackup();
    // The last argument is the file time in seconds since 1970, and 1000000000 falls in September
    // 2001, so the file is old by any measure.
    write(QStringLiteral("E:\\Old\\x.txt"), "old", 1000000000);
    // The picture of drive E is taken after both folders are filled and before the first run. It
    // covers the source of the restore as well as the directory to be cleaned up.
    const auto before = treeOf(drives.root(u'E'));

    TRestoreSettings s;
    InitRestoreSettings(s);
    s.Source = QStringLiteral("E:\\Bak");
    s.DestDir = QStringLiteral("C:\\Out");
    ASSERT_TRUE(SaveRestoreTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\r.rsj"), s));
    TCleanupSettings c;
    InitCleanupSettings(c);
    c.Directory = QStringLiteral("E:\\Old");
    c.AgeMode = 0;
    ASSERT_TRUE(SaveCleanupTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\c.cuj"), c));

    for (const char *kind : {"restore", "cleanup"}) {
        const bool restore = QLatin1String(kind) == QLatin1String("restore");
        ModalDriver d;
        // startButton finds the button in either window, so this step needs no distinction between
        // the two kinds.
        d.step([](QWidget *w) { startButton(w)->click(); })
            .stepNew([restore](QWidget *w) {
                TConfirmFiles *cf = confirmWindow(w);
                ASSERT_NE(cf, nullptr);
                // The two window functions return pointers to different classes, which the
                // conditional operator cannot join by itself. Casting one of them to the common
                // base lets the other convert. The hook also fires for a cancelled run, and its
                // Back click is what ends the modal window.
                afterRun(restore ? static_cast<TToolForm *>(RestoreWindow()) : CleanupWindow(),
                         [](TToolForm *f) { f->bbtBack->click(); });
                cf->btNo->click();
            });
        QString name;
        if (restore)
            EditRestoreTask(QStringLiteral("C:\\Tasks\\r.rsj"), name);
        else
            EditCleanupTask(QStringLiteral("C:\\Tasks\\c.cuj"), name);
        EXPECT_TRUE(d.done()) << kind;
    }
    // The restore would have written to drive C, which the picture of drive E does not cover, so
    // the missing target directory is checked separately.
    EXPECT_FALSE(QFileInfo::exists(host(QStringLiteral("C:\\Out"))));
    EXPECT_EQ(treeOf(drives.root(u'E')), before);
}

TEST_F(ToolWindows, CleanupWindowDeletesExactlyTheConfirmedFiles)
{
    makeBackup();
    ModalDriver d;
    d.step([](QWidget *w) {
         auto *c = qobject_cast<TCleanUpDialog *>(w);
         ASSERT_NE(c, nullptr);
         // The window is opened without a task further down, so the directory, the choice of files
         // and the age are entered by hand here. That also leaves the task changed and unsaved,
         // which the hook after the run relies on.
         c->cbDir->setEditText(QStringLiteral("E:\\Bak"));
         c->rbFiles->setChecked(true);
         c->Age.All->setChecked(true);
         c->bbtStart->click();
     })
        .stepNew([](QWidget *w) {
            // Set before the confirmation is answered. Besides the result, the hook goes through
            // the closing of a window whose task was not saved.
            afterRun(CleanupWindow(), [](TToolForm *f) {
                EXPECT_EQ(f->LastRun.ExitCode, 0);
                EXPECT_EQ(f->EditStatus, TEditStatus::Changed);
                // closing asks about the unsaved task: No keeps it unsaved
                bool asked = false;
                // The click on Back blocks while the question is open, so the answer has to be
                // scheduled before it. The timer fires inside the event loop of that box, finds it
                // as the active modal window and presses the button that stands for No.
                QTimer::singleShot(50, f, [&asked] {
                    QWidget *box = QApplication::activeModalWidget();
                    // Without an active modal window the loop runs over an empty list; asked then
                    // stays false and the check after the click fails instead of the test
                    // crashing.
                    for (TButton *b : box ? box->findChildren<TButton *>() : QList<TButton *>())
                        if (b->ModalResult() == mrNo) {
                            asked = true;
                            b->click();
                        }
                });
                f->bbtBack->click();
                EXPECT_TRUE(asked);
                // No discards the question and not the closing: the window has to be gone although
                // the task was left unsaved.
                EXPECT_FALSE(f->isVisible());
            });
            deselectSome(confirmWindow(w));
        });
    QString name;
    // The empty path opens the window without a task file, so nothing needs to be saved
    // beforehand.
    ShowCleanupWindow(TToolWindowHooks(), NoProgramContext(), QString(), name);
    EXPECT_TRUE(d.done());
    // the deleted ones are gone; what was deselected stays
    EXPECT_EQ(filesBelow(QStringLiteral("E:\\Bak")),
              (QStringList{QStringLiteral("b.txt"), QStringLiteral("sub/deep/d.txt"), QStringLiteral("sub/deep/e.txt")}));
}

TEST_F(ToolWindows, VerifyWindowComparesAndCountsDifferences)
{
    makeBackup();
    // One file differs on the side compared against, while the backup keeps "data of sub\c.txt".
    // The expected counts follow from it: five files examined, one different.
    write(QStringLiteral("C:\\Data\\sub\\c.txt"), "changed");
    ModalDriver d;
    d.step([](QWidget *w) {
         auto *v = qobject_cast<TVerifyDialog *>(w);
         ASSERT_NE(v, nullptr);
         v->cbSource->setEditText(QStringLiteral("E:\\Bak"));
         v->rbtSelect->setChecked(true);
         v->cbDest->setEditText(QStringLiteral("C:\\Data"));
         afterRun(v, [](TToolForm *f) {
             auto *v = qobject_cast<TVerifyDialog *>(f);
             // Exit code 4 stands for a comparison that ran and found differences; the unattended
             // run of a saved verify task is expected to return the same code.
             EXPECT_EQ(v->LastRun.ExitCode, 4);
             EXPECT_EQ(v->Tool.Different(), 1);
             EXPECT_EQ(v->Tool.Examined(), 5);
             closeForm(v);
         });
         // A verification changes nothing on disk and shows no confirmation window, so one step
         // suffices: the hook first, then the start.
         v->bbtStart->click();
     });
    QString name;
    ShowVerifyWindow(TToolWindowHooks(), NoProgramContext(), QString(), name);
    EXPECT_TRUE(d.done());
}

TEST_F(ToolWindows, StartWithoutLocationShowsTheBoxAndRunsNothing)
{
    struct Case
    {
        const char *window, *message;
    } cases[] = {
        {"restore", "Please select the location from which to restore files!"},
        {"verify", "Please specify the directory to be verified!"},
        {"cleanup", "No directory specified!"},
    };
    for (const Case &k : cases) {
        // As in the cancel test, the casts give the branches one common type. The windows are not
        // shown here; StartClick is called on them directly.
        TToolForm *f = QLatin1String(k.window) == QLatin1String("restore") ? static_cast<TToolForm *>(RestoreWindow())
            : QLatin1String(k.window) == QLatin1String("verify")           ? static_cast<TToolForm *>(VerifyWindow())
                                                                           : static_cast<TToolForm *>(CleanupWindow());
        // Editable boxes hold the locations, and a text left in one of them could let the run
        // start. The boxes with fixed choices keep their selection.
        for (QComboBox *c : f->findChildren<QComboBox *>())
            if (c->isEditable())
                c->setEditText(QString());
        QString shown;
        ModalDriver d;
        d.step([&shown](QWidget *w) {
            // The texts of all labels are joined because the check only needs the message
            // somewhere in the box. Return then closes it, so StartClick can come back.
            for (QLabel *l : w->findChildren<QLabel *>())
                shown += l->text();
            QTest::keyClick(w, Qt::Key_Return);
        });
        f->StartClick();
        EXPECT_TRUE(d.done()) << k.window;
        // The expected message goes through gtx too, so the comparison works on the translated
        // text, as the box shows it.
        EXPECT_TRUE(shown.contains(gtx(k.message))) << k.window << ": " << shown.toStdString();
        EXPECT_FALSE(f->RunTookPlace) << k.window;
    }
}

// The drive identifier of origin runs is part of the task: a new one typed in its dialog marks
// the task changed in each window (Save enabled, the question before closing), as every other
// setting does.
TEST_F(ToolWindows, NewDriveIdentifierMarksTheTaskChanged)
{
    // The identifier is read through a function and not stored in the table, because the table is
    // built before the dialog has changed anything.
    struct Case
    {
        const char *window;
        TToolForm *form;
        std::function<QString()> driveId;
    } cases[] = {
        {"restore", RestoreWindow(), [] { return RestoreWindow()->Settings().DriveId; }},
        {"verify", VerifyWindow(), [] { return VerifyWindow()->Settings().DriveId; }},
        {"cleanup", CleanupWindow(), [] { return CleanupWindow()->Settings().DriveId; }},
    };
    for (const Case &k : cases) {
        // Starting from Saved makes sure that the state found afterwards comes from the dialog and
        // not from an earlier change.
        k.form->SetEditStatus(TEditStatus::Saved);
        ModalDriver d;
        d.step([](QWidget *w) {
            QLineEdit *e = w->findChild<QLineEdit *>();
            ASSERT_NE(e, nullptr);
            e->setText(QStringLiteral("Stick?"));
            QTest::keyClick(w, Qt::Key_Return);
        });
        // The click returns after the dialog has closed, so the step that fills the dialog was
        // queued before it and the checks below see the final settings.
        k.form->bbtDriveId->click();
        EXPECT_TRUE(d.done()) << k.window;
        EXPECT_EQ(k.driveId(), QStringLiteral("Stick?")) << k.window;
        EXPECT_EQ(k.form->EditStatus, TEditStatus::Changed) << k.window;
        EXPECT_TRUE(k.form->SaveBtn->isEnabled()) << k.window;
    }
}

// The FTP server directory of a tool task is set in the task window's FTP dialog, which the
// windows of the program open (the main window hands in no dialog of its own): switching to
// "FTP server directory" asks for the server, and what is confirmed there is shown and saved.
TEST_F(ToolWindows, FtpLocationIsSetInTheFtpDialogAndSaved)
{
    // The same three steps run for each window; the table gives the task file its extension, which
    // differs per kind of task.
    struct Case
    {
        const char *window, *task;
    } cases[] = {{"restore", "C:\\Tasks\\ftp.rsj"}, {"verify", "C:\\Tasks\\ftp.vfj"}, {"cleanup", "C:\\Tasks\\ftp.cuj"}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.window);
        const QString kind = QLatin1String(k.window);
        const QString task = QLatin1String(k.task);
        ModalDriver d;
        d.step([](QWidget *w) {
             auto *rb = w->findChild<QRadioButton *>(QStringLiteral("rbFtp"));
             ASSERT_NE(rb, nullptr);
             // A real click is needed: setChecked would change the button without the clicked
             // signal that a user's choice sends.
             rb->click();
         })
            .stepNew([](QWidget *w) {
                // Checked first, because the lookups below go by object names that exist in this
                // dialog.
                EXPECT_EQ(w->objectName(), QStringLiteral("FtpDialog"));
                w->findChild<QComboBox *>(QStringLiteral("edServer"))->setEditText(QStringLiteral("ftp.example.org"));
                w->findChild<QComboBox *>(QStringLiteral("edUsername"))->setEditText(QStringLiteral("backup"));
                w->findChild<QComboBox *>(QStringLiteral("edDir"))->setEditText(QStringLiteral("/nightly"));
                w->findChild<QAbstractButton *>(QStringLiteral("btnOk"))->click();
            })
            .stepNew([task](QWidget *w) {
                auto *f = qobject_cast<TToolForm *>(w);
                ASSERT_NE(f, nullptr);
                // After the dialog is confirmed the tool window is on top again, now with the FTP
                // choice kept and the server shown in its own field.
                EXPECT_TRUE(w->findChild<QRadioButton *>(QStringLiteral("rbFtp"))->isChecked());
                EXPECT_TRUE(f->edtFtp->isVisible());
                // the volume name and account belong to a local or network folder
                EXPECT_FALSE(f->btnVolume->isVisible());
                EXPECT_FALSE(f->btnAccount->isVisible());
                EXPECT_TRUE(f->edtFtp->text().contains(QStringLiteral("ftp.example.org"))) << f->edtFtp->text().toStdString();
                EXPECT_TRUE(f->btFtp->isEnabled());
                // a restore over FTP keeps none of the file-system options
                if (auto *r = qobject_cast<TRestoreDialog *>(f)) {
                    for (QCheckBox *c : {r->cbCreationTime, r->cbAltStreams, r->cbPerms, r->cbSummary, r->cbJunctions})
                        EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
                }
                // AskTaskFile takes the place of the file dialog and answers with a fixed path. It
                // captures task by value, since the window keeps the function beyond this step.
                f->AskTaskFile = [task](bool, const QString &) { return task; };
                f->SaveAsBtn->click();
                // Saving comes before Back, so that no question about an unsaved task stands in
                // the way of closing.
                f->bbtBack->click();
            });
        QString name;
        if (kind == QLatin1String("restore"))
            ShowRestoreWindow(TToolWindowHooks(), NoProgramContext(), QString(), name);
        else if (kind == QLatin1String("verify"))
            ShowVerifyWindow(TToolWindowHooks(), NoProgramContext(), QString(), name);
        else
            ShowCleanupWindow(TToolWindowHooks(), NoProgramContext(), QString(), name);
        // A hard stop, because the rest of the round reads the task file that the last step saves.
        ASSERT_TRUE(d.done());
        EXPECT_EQ(name, task);
        // The three settings types have no common base used here, so the two values of interest
        // are copied out and checked once for every kind. Each branch fills its settings with
        // defaults before loading, as the load functions are used throughout.
        bool ftp = false;
        TFtpParams params;
        if (kind == QLatin1String("restore")) {
            TRestoreSettings s;
            InitRestoreSettings(s);
            ASSERT_TRUE(LoadRestoreTask(DefaultPasswordKeyText(), task, s));
            ftp = s.FtpBackup;
            params = s.FtpParams;
        } else if (kind == QLatin1String("verify")) {
            TVerifySettings s;
            InitVerifySettings(s);
            ASSERT_TRUE(LoadVerifyTask(DefaultPasswordKeyText(), task, s));
            ftp = s.FtpBackup;
            params = s.FtpParams;
        } else {
            TCleanupSettings s;
            InitCleanupSettings(s);
            ASSERT_TRUE(LoadCleanupTask(DefaultPasswordKeyText(), task, s));
            ftp = s.FtpBackup;
            params = s.FtpParams;
        }
        EXPECT_TRUE(ftp);
        EXPECT_EQ(params.Host, QStringLiteral("ftp.example.org"));
        EXPECT_EQ(params.Username, QStringLiteral("backup"));
        EXPECT_EQ(params.Directory, QStringLiteral("/nightly"));
    }
}

// The name filter and the log of a task are set in the window (Filter..., the log's Settings):
// the saved task keeps them and the program's unattended run restores only the matching files
// and writes its log.
TEST_F(ToolWindows, FilterAndLogSetInTheWindowReachTheRun)
{
    makeBackup();
    // The one file the mask does not match: the backup now holds six files, of which *.txt covers
    // five.
    write(QStringLiteral("E:\\Bak\\skip.dat"), "other");
    TRestoreDialog *r = RestoreWindow();
    r->cbSource->setEditText(QStringLiteral("E:\\Bak"));
    r->rbtSelect->setChecked(true);
    r->cbDest->setEditText(QStringLiteral("C:\\Out"));
    // Set before the window opens, so that Save as in the last step gets its path without a file
    // dialog.
    r->AskTaskFile = [](bool, const QString &) { return QStringLiteral("C:\\Tasks\\filter.rsj"); };
    ModalDriver d;
    d.step([](QWidget *w) { qobject_cast<TRestoreDialog *>(w)->FilterBtn->click(); })
        .stepNew([](QWidget *w) {
            auto *f = qobject_cast<TFilterDialog *>(w);
            ASSERT_NE(f, nullptr) << w->metaObject()->className();
            // The include mode is chosen before the mask is entered; the saved filter has to show
            // both.
            f->IncMaskBtn->click();
            f->cbFilter->setEditText(QStringLiteral("*.txt"));
            f->OKBtn->click();
        })
        .stepNew([](QWidget *w) {
            auto *f = qobject_cast<TRestoreDialog *>(w);
            ASSERT_NE(f, nullptr);
            // Back in the restore window, the label has to name the new mask and the task has to
            // count as changed before the log is set as well.
            EXPECT_TRUE(f->FilterText->text().contains(QStringLiteral("*.txt"))) << f->FilterText->text().toStdString();
            EXPECT_EQ(f->EditStatus, TEditStatus::Changed);
            f->btnLog->click();
        })
        .stepNew([](QWidget *w) {
            auto *l = qobject_cast<TLogDialog *>(w);
            ASSERT_NE(l, nullptr) << w->metaObject()->className();
            // Item 2 of the log modes is followed from here on: first as the label text in the
            // window, then as the stored mode in the task file.
            l->rgMode->SetItemIndex(2);
            l->OKBtn->click();
        })
        .stepNew([](QWidget *w) {
            auto *f = qobject_cast<TRestoreDialog *>(w);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->lbLog->text(), LogModeText(2));
            f->SaveAsBtn->click();
            f->bbtBack->click();
        });
    r->ShowModal();
    ASSERT_TRUE(d.done());
    TRestoreSettings s;
    InitRestoreSettings(s);
    ASSERT_TRUE(LoadRestoreTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\filter.rsj"), s));
    EXPECT_EQ(s.Filter.Mode, TFilterMode::Include);
    EXPECT_EQ(s.Filter.Text, QStringLiteral("*.txt"));
    // The mask compares the low two bits of the mode and ignores the rest: a stored 6 would pass
    // as well, since 6 & 3 is 2.
    EXPECT_EQ(s.LogMode & 3, 2);
    // The log name is written into the task after the window has saved it, so the program logs to
    // a path the test can read. The other settings stay as the window stored them.
    s.LogName = QStringLiteral("C:\\Logs\\filter.log");
    ASSERT_TRUE(SaveRestoreTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\filter.rsj"), s));
    EXPECT_EQ(orvane(QStringLiteral("restore"), QStringLiteral("C:\\Tasks\\filter.rsj")), 0);
    // All five text files have to arrive. Together with the check for skip.dat this shows that the
    // filter both lets through and holds back.
    EXPECT_EQ(filesBelow(QStringLiteral("C:\\Out")).size(), 5);
    EXPECT_FALSE(QFileInfo::exists(host(QStringLiteral("C:\\Out\\skip.dat"))));
    EXPECT_TRUE(drives.read(QStringLiteral("C:\\Logs\\filter.log")).contains("Status: OK"));
}

// "Time-comparison settings" of the restore window serves "existing files when older" only; the
// tolerance and the summer-time choice confirmed there are saved with the task.
TEST_F(ToolWindows, TimeComparisonOfTheRestoreWindowIsSaved)
{
    TRestoreDialog *r = RestoreWindow();
    // The button is checked in both directions, first with the choice that leaves it disabled and
    // then with the one that enables it. The second choice stays in force for the rest of the
    // test.
    r->rbOverAll->setChecked(true);
    EXPECT_FALSE(r->btnTimeSettings->isEnabled());
    r->rbOverOlder->setChecked(true);
    EXPECT_TRUE(r->btnTimeSettings->isEnabled());
    r->cbSource->setEditText(QStringLiteral("E:\\Bak"));
    r->rbtSelect->setChecked(true);
    r->cbDest->setEditText(QStringLiteral("C:\\Out"));
    // The changes made so far are declared saved, so the Changed state further down can only come
    // from the confirmed time settings.
    r->SetEditStatus(TEditStatus::Saved);
    ModalDriver d;
    d.stepNew([](QWidget *w) {
        auto *t = qobject_cast<TTimeCompareDialog *>(w);
        ASSERT_NE(t, nullptr) << w->metaObject()->className();
        // The values set here are looked for again in the reloaded task, as Timespan 7 and
        // IgnoreDst.
        t->reTimeDiff->SetValue(7);
        t->cbDstIgnore->setChecked(true);
        t->OKBtn->click();
    });
    r->btnTimeSettings->click();
    ASSERT_TRUE(d.done());
    EXPECT_EQ(r->EditStatus, TEditStatus::Changed);
    r->AskTaskFile = [](bool, const QString &) { return QStringLiteral("C:\\Tasks\\older.rsj"); };
    r->SaveAsBtn->click();
    TRestoreSettings s;
    InitRestoreSettings(s);
    ASSERT_TRUE(LoadRestoreTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\older.rsj"), s));
    // The overwrite choice made at the start is stored as 1; the time settings belong to it and
    // have to be saved along with it.
    EXPECT_EQ(s.Overwrite, 1);
    EXPECT_EQ(s.Timespan, 7);
    EXPECT_TRUE(s.IgnoreDst);
}

// The restore window's location follows the storage mode: a zip mode with a folder asks for the
// zip archive at once, separated files take the archive's folder.
TEST_F(ToolWindows, RestoreLocationFollowsTheStorageMode)
{
    // The archive is not opened in this test, so any content will do; the file just has to exist
    // to be picked.
    write(QStringLiteral("E:\\Bak\\night.zip"), "zip");
    ModalDriver d;
    d.step([](QWidget *w) {
         auto *r = qobject_cast<TRestoreDialog *>(w);
         ASSERT_NE(r, nullptr);
         // The window is first put into the mode for separated files with setChecked, so that the
         // later click on the zip mode is a real change with a folder as the location.
         r->rbSingle->setChecked(true);
         r->cbSource->setEditText(QStringLiteral("E:\\Bak"));
         r->rbZip->click();
     })
        .stepNew([this](QWidget *w) {
            auto *f = qobject_cast<QFileDialog *>(w);
            ASSERT_NE(f, nullptr) << w->metaObject()->className();
            // The file dialog works on the host's file system, so it gets the host path. The
            // window has to turn the choice back into a drive path, which the next step checks as
            // E:\Bak\night.zip.
            f->selectFile(host(QStringLiteral("E:\\Bak\\night.zip")));
            // The accept slot of QFileDialog is protected, so it is invoked by name through the
            // meta-object system.
            QMetaObject::invokeMethod(f, "accept");
        })
        .stepNew([](QWidget *w) {
            auto *r = qobject_cast<TRestoreDialog *>(w);
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->cbSource->currentText(), QStringLiteral("E:\\Bak\\night.zip"));
            // Going back to separated files cuts the archive's name off: E:\Bak\night.zip becomes
            // E:\Bak, without any further question.
            r->rbSingle->click();
            EXPECT_EQ(r->cbSource->currentText(), QStringLiteral("E:\\Bak"));
            closeForm(r);
        });
    RestoreWindow()->ShowModal();
    EXPECT_TRUE(d.done());
}

// The restore's "Restore of" options follow the file system of the backup's location: the
// permissions on NTFS, network, LTFS, ReFS and BTRFS locations, the streams and summaries on the
// NTFS class only. A location not reachable keeps what the task stores, its boxes only disabled.
TEST_F(ToolWindows, RestoreOptionsFollowTheFileSystemOfTheLocation)
{
    // The directory has to exist for the rows on drive E, because an unreachable location is
    // treated differently. That case is the last row, whose Q:\Gone is not created.
    makeDir(QStringLiteral("E:\\Bak"));
    struct Row
    {
        const char *fileSystem, *location;
        // perms and streams say which boxes are enabled; checked says whether the streams box
        // keeps its mark.
        bool perms, streams, checked;
    } rows[] = {
        {"NTFS", "E:\\Bak", true, true, true},
        {"BTRFS", "E:\\Bak", true, true, true},
        {"LTFS", "E:\\Bak", true, false, false},
        {"FAT32", "E:\\Bak", false, false, false},
        {"exFAT", "E:\\Bak", false, false, false},
        {"FAT32", "Q:\\Gone", false, false, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.fileSystem) + " " + row.location);
        // This sets the file system of drive E. For the row with Q:\Gone it has no bearing on the
        // location, which counts as unreachable.
        drives.setFileSystem('E', QLatin1String(row.fileSystem));
        TRestoreDialog *r = RestoreWindow();
        r->rbSingle->setChecked(true);
        r->rbLocal->setChecked(true);
        // All marks are set first, so a box that the location does not support can be seen to lose
        // its mark.
        for (QCheckBox *c : {r->cbCreationTime, r->cbAltStreams, r->cbPerms, r->cbSummary, r->cbJunctions})
            c->setChecked(true);
        // a location typed in decides when its edit is left, as a mode change does
        r->cbSource->setEditText(QLatin1String(row.location));
        // Setting the text from code does not send editingFinished, so the signal is sent by hand
        // to stand for the user leaving the field.
        emit r->cbSource->lineEdit()->editingFinished();
        EXPECT_EQ(r->cbPerms->isEnabled(), row.perms);
        EXPECT_EQ(r->cbAltStreams->isEnabled(), row.streams);
        EXPECT_EQ(r->cbSummary->isEnabled(), row.streams);
        EXPECT_EQ(r->cbAltStreams->isChecked(), row.checked);
        // The permissions box keeps its mark when it is enabled or when the location is
        // unreachable. LTFS gives true || false, so it stays marked; FAT32 on drive E gives false
        // || false and loses it; Q:\Gone gives false || true and stays marked although disabled.
        EXPECT_EQ(r->cbPerms->isChecked(), row.perms || row.checked);
        EXPECT_TRUE(r->cbCreationTime->isEnabled() && r->cbJunctions->isEnabled());
        // a zip mode keeps none of them
        r->rbZip->setChecked(true);
        // Neither enabled nor marked: unlike an unreachable location, a zip mode also takes the
        // marks away.
        for (QCheckBox *c : {r->cbCreationTime, r->cbAltStreams, r->cbPerms, r->cbSummary, r->cbJunctions})
            EXPECT_FALSE(c->isEnabled() || c->isChecked()) << c->objectName().toStdString();
        // The next row starts with a new window, so that no mark or mode is carried over from this
        // one.
        FreeToolWindows();
    }
}

// A task file the program runs unattended through a window's entry function (the tools page,
// a schedule) leaves the window as it was: a task made in the window afterwards holds what the
// window shows, not the filter, password or mail of the task that ran.
TEST_F(ToolWindows, UnattendedRunLeavesTheWindowsSettings)
{
    makeBackup();
    // This file is the one that task a restores with its *.dat filter, and the sixth that an
    // unfiltered restore has to bring back.
    write(QStringLiteral("E:\\Bak\\x.dat"), "dat");
    TRestoreSettings a;
    InitRestoreSettings(a);
    // Task a differs from a fresh window in its target, its filter and its password, so each of
    // them would give it away if it leaked into the window.
    a.Source = QStringLiteral("E:\\Bak");
    a.DestDir = QStringLiteral("C:\\OutA");
    a.Filter.Mode = TFilterMode::Include;
    a.Filter.Text = QStringLiteral("*.dat");
    a.Password = QStringLiteral("pw-of-a");
    ASSERT_TRUE(SaveRestoreTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\a.rsj"), a));
    TCleanupSettings ca;
    InitCleanupSettings(ca);
    // The result of this clean-up is not checked. The task is there for its exclude filter, which
    // must not turn up in the clean-up window afterwards.
    ca.Directory = QStringLiteral("E:\\Nothing");
    ca.Filter.Mode = TFilterMode::Exclude;
    ca.Filter.Text = QStringLiteral("*.txt");
    ASSERT_TRUE(SaveCleanupTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\a.cuj"), ca));

    // Both windows are fetched before the unattended runs, so they already exist while the tasks
    // are carried out and a run that wrote into them would be noticed.
    TRestoreDialog *r = RestoreWindow();
    TCleanUpDialog *c = CleanupWindow();
    EXPECT_EQ(RunRestoreTask(QStringLiteral("C:\\Tasks\\a.rsj"), 5, 0, TInteraction::Quiet), TBuResult::OK);
    EXPECT_EQ(filesBelow(QStringLiteral("C:\\OutA")), QStringList{QStringLiteral("x.dat")});
    RunCleanupTask(QStringLiteral("C:\\Tasks\\a.cuj"), 5, 0, TInteraction::Quiet);

    // the restore window's task restores what its (unfiltered) filter label says
    r->cbSource->setEditText(QStringLiteral("E:\\Bak"));
    r->rbtSelect->setChecked(true);
    r->cbDest->setEditText(QStringLiteral("C:\\OutB"));
    r->AskTaskFile = [](bool, const QString &) { return QStringLiteral("C:\\Tasks\\b.rsj"); };
    r->SaveAsBtn->click();
    TRestoreSettings b;
    InitRestoreSettings(b);
    ASSERT_TRUE(LoadRestoreTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\b.rsj"), b));
    // The saved task shows what the window held: no filter and no password, although the task that
    // just ran had both.
    EXPECT_EQ(b.Filter.Mode, TFilterMode::Off);
    EXPECT_TRUE(b.Password.isEmpty());
    // The same is then shown by a run from the window itself, with everything confirmed. Six files
    // arrive: the five of makeBackup and x.dat; with the filter of task a it would be one.
    runInWindow(r, [](TConfirmFiles *cf) { cf->btYes->click(); });
    EXPECT_EQ(filesBelow(QStringLiteral("C:\\OutB")).size(), 6);

    c->cbDir->setEditText(QStringLiteral("E:\\Bak"));
    c->AskTaskFile = [](bool, const QString &) { return QStringLiteral("C:\\Tasks\\b.cuj"); };
    c->SaveAsBtn->click();
    TCleanupSettings cb;
    InitCleanupSettings(cb);
    ASSERT_TRUE(LoadCleanupTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\b.cuj"), cb));
    // The clean-up window is judged by its saved task alone, without another run.
    EXPECT_EQ(cb.Filter.Mode, TFilterMode::Off);
}

// "Source directory" as the target of the restore and verify windows outlives the program: the
// windows' sections of the configuration file are written when the program ends, with the
// window closed.
TEST_F(ToolWindows, OriginTargetIsKeptInTheConfiguration)
{
    makeDir(QStringLiteral("C:\\Cfg"));
    // the program whose configuration file the windows keep their sections in
    TProgramContext program;
    // The windows work with this context after Apply, so it has to outlive them; hence the
    // FreeToolWindows call at the end of the test.
    program.IniName = QStringLiteral("C:\\Cfg\\orvane.ini");
    const TToolWindowHooks hooks;
    // Used twice, once for the first pair of windows and once for the pair created after the first
    // was freed. Both times the windows are tied to the same configuration file.
    const auto open = [&] {
        hooks.Apply(*RestoreWindow(), program);
        hooks.Apply(*VerifyWindow(), program);
    };
    open();
    RestoreWindow()->rbtOrigin->setChecked(true);
    VerifyWindow()->rbtOrigin->setChecked(true);
    // The window is never shown here, so saving must not depend on an open window.
    EXPECT_FALSE(RestoreWindow()->isVisible());
    // The order stands for the end of the program: the settings are written while the windows
    // still exist, and then the windows go. What the next ones show can therefore come only from
    // the configuration file.
    SaveToolWindowSettings();
    FreeToolWindows();
    open();
    EXPECT_TRUE(RestoreWindow()->rbtOrigin->isChecked());
    // The button and the settings taken from the window are both checked, since a restored button
    // alone would not prove that a run uses the target.
    EXPECT_TRUE(RestoreWindow()->Settings().Origin);
    EXPECT_TRUE(VerifyWindow()->rbtOrigin->isChecked());
    EXPECT_TRUE(VerifyWindow()->Settings().Origin);
    FreeToolWindows(); // before their program ends
}

TEST_F(ToolWindows, SavedWindowTasksRunUnattendedWithTheSameResult)
{
    makeBackup();
    // The two files lie on either side of the one-week limit used below: one is dated 2001, the
    // other is written with the current time.
    write(QStringLiteral("E:\\Old\\o1.txt"), "one", 1000000000);
    write(QStringLiteral("E:\\Old\\keep.txt"), "new", QDateTime::currentSecsSinceEpoch());

    // the restore window's settings, saved through its Save as command
    TRestoreDialog *r = RestoreWindow();
    r->cbSource->setEditText(QStringLiteral("E:\\Bak"));
    r->rbtSelect->setChecked(true);
    r->cbDest->setEditText(QStringLiteral("C:\\Out"));
    r->rbOverAll->setChecked(true);
    EXPECT_EQ(r->EditStatus, TEditStatus::Changed);
    // The answer has no extension, and the window has to add it: C:\Tasks\win becomes
    // C:\Tasks\win.rsj. The function also tells saving from opening and gives an empty path for
    // the latter.
    r->AskTaskFile = [](bool save, const QString &) { return save ? QStringLiteral("C:\\Tasks\\win") : QString(); };
    r->SaveAsBtn->click();
    EXPECT_EQ(r->TaskFile, QStringLiteral("C:\\Tasks\\win.rsj"));
    EXPECT_EQ(r->EditStatus, TEditStatus::Saved);
    EXPECT_EQ(orvane(QStringLiteral("restore"), r->TaskFile), 0);
    // The result of the program is kept for comparison. The target is then removed, so that the
    // run from the window starts from the same state and cannot pass on files left over from the
    // first.
    const auto unattended = treeOf(host(QStringLiteral("C:\\Out")));
    EXPECT_EQ(unattended.size(), 5);
    // the same task from the window, everything confirmed
    QDir(host(QStringLiteral("C:\\Out"))).removeRecursively();
    runInWindow(r, [](TConfirmFiles *c) { c->btYes->click(); });
    EXPECT_EQ(treeOf(host(QStringLiteral("C:\\Out"))), unattended);

    // verify: a difference counts in both
    write(QStringLiteral("C:\\Data\\a.txt"), "other");
    TVerifyDialog *v = VerifyWindow();
    v->cbSource->setEditText(QStringLiteral("E:\\Bak"));
    v->rbtSelect->setChecked(true);
    v->cbDest->setEditText(QStringLiteral("C:\\Data"));
    v->AskTaskFile = [](bool, const QString &) { return QStringLiteral("C:\\Tasks\\win.vfj"); };
    v->SaveAsBtn->click();
    // No confirmation is passed, because a verification does not ask for one; runInWindow then
    // sets the closing hook in its first step.
    runInWindow(v, nullptr);
    EXPECT_EQ(v->LastRun.ExitCode, 4);
    EXPECT_EQ(orvane(QStringLiteral("verify"), v->TaskFile), 4);

    // clean-up: files older than a week
    TCleanUpDialog *c = CleanupWindow();
    c->cbDir->setEditText(QStringLiteral("E:\\Old"));
    // The three controls together mean older than one week. The reloaded task at the end has to
    // show them as age mode 2 with a count of 1.
    c->Age.Older->setChecked(true);
    c->Age.Count->setValue(1);
    c->Age.Units->setCurrentIndex(1);
    c->AskTaskFile = [](bool, const QString &) { return QStringLiteral("C:\\Tasks\\win.cuj"); };
    c->SaveAsBtn->click();
    // The action of the command line is called clean here, while restore and verify go by the same
    // names as their windows.
    EXPECT_EQ(orvane(QStringLiteral("clean"), c->TaskFile), 0);
    EXPECT_EQ(filesBelow(QStringLiteral("E:\\Old")), QStringList{QStringLiteral("keep.txt")});
    TCleanupSettings back;
    InitCleanupSettings(back);
    ASSERT_TRUE(LoadCleanupTask(DefaultPasswordKeyText(), c->TaskFile, back));
    EXPECT_EQ(back.AgeMode, 2);
    EXPECT_EQ(back.TimeCount, 1);
}

TEST_F(ToolWindows, ConfirmationWindowRules)
{
    // The list is built by hand instead of by a search, so the confirmation window is tested
    // without any run or file on disk.
    TFileTransferList list;
    list.AddItem(QStringLiteral("E:\\Bak"), TFileType::Root, QStringLiteral("E:\\Bak\\"), QString(), 0, 0);
    list.AddItem(QStringLiteral("E:\\Bak"), TFileType::Dir, QStringLiteral("E:\\Bak\\"), QString(), 0, 0, 0, 0, 0, false, false,
                 false, true);
    // The index of the file entry is kept, so that its selection can be looked up after the window
    // has been declined.
    const int f = list.AddItem(QStringLiteral("f.txt"), TFileType::File, QStringLiteral("E:\\Bak\\f.txt"), QString(), 40000, 0,
                               0, 5, 5, false, false, false, true);
    TConfirmRequest req;
    req.Mode = TConfMode::CleanupFiles;
    req.Source = QStringLiteral("E:\\Bak\\");
    // It is this count that decides about the nothing-found box: the list does contain a file, and
    // still the first call must not open the window.
    req.Count = 0;

    // nothing found: only the box, the list untouched
    {
        ModalDriver d;
        d.key(Qt::Key_Return);
        // The call returns false when there is nothing to do, just as when the user declines, so
        // the caller has one case to handle for both.
        EXPECT_FALSE(ShowConfirmFiles(req, list, QString()));
        EXPECT_TRUE(d.done());
        EXPECT_TRUE(list.GetSelected(f));
    }
    // "Yes" with nothing selected keeps the window open
    req.Count = 1;
    // The counter shows that the message came exactly once, and stillOpen that the confirmation
    // window was there again after it.
    int errors = 0;
    bool stillOpen = false;
    ModalDriver d;
    d.step([](QWidget *w) {
         auto *c = confirmWindow(w);
         ASSERT_NE(c, nullptr);
         EXPECT_EQ(c->laSource->text(), QStringLiteral("E:\\Bak"));
         c->SelectAllClick(false);
         c->btYes->click();
     })
        .stepNew([&errors](QWidget *w) {
            ++errors;
            QTest::keyClick(w, Qt::Key_Return);
        })
        .step([&stillOpen](QWidget *w) {
            // After the message has been closed, the window on top has to be the confirmation
            // again. It is then declined, which makes the call below return false.
            stillOpen = qobject_cast<TConfirmFiles *>(w) != nullptr;
            qobject_cast<TConfirmFiles *>(w)->btNo->click();
        });
    EXPECT_FALSE(ShowConfirmFiles(req, list, QString()));
    EXPECT_TRUE(d.done());
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(stillOpen);
}

TEST_F(ToolWindows, HundredThousandEntriesBuildAndSelect)
{
    TFileTransferList list;
    list.AddItem(QStringLiteral("E:\\Big"), TFileType::Root, QStringLiteral("E:\\Big\\"), QString(), 0, 0);
    // 1000 directories with 100 files each give the 100000 entries named in the request. The names
    // run from d0 to d999 and from f0.txt to f99.txt.
    for (int dirNo = 0; dirNo < 1000; ++dirNo) {
        list.AddItem(QStringLiteral(".\\d%1").arg(dirNo), TFileType::Dir, QStringLiteral("E:\\Big\\d%1\\").arg(dirNo),
                     QString(), 0, 0, 0, 0, 0, false, false, false, true);
        // The file entries carry no path of their own. They count for the directory entry added
        // just before them, so each directory has to be followed directly by its files.
        for (int i = 0; i < 100; ++i)
            list.AddItem(QStringLiteral("f%1.txt").arg(i), TFileType::File, QString(), QString(), 40000, 0, 0, 1, 1, false,
                         false, false, true);
    }
    TConfirmRequest req;
    req.Mode = TConfMode::CleanupFiles;
    req.Count = 100000;
    ModalDriver d(60000);
    d.step([](QWidget *w) {
        auto *c = confirmWindow(w);
        ASSERT_NE(c, nullptr);
        // Everything starts out selected, as the entries were added that way; directories do not
        // count.
        EXPECT_EQ(c->Model.SelectCount(), 100000);
        c->SelectAllClick(false);
        // With everything deselected first, marking d7 selects just its own 100 files. The search
        // in between may move the display, but the count below shows that it leaves the selection
        // alone.
        c->ClickNodeMark(nodeNamed(c->Model, QStringLiteral("d7")));
        c->edFind->setText(QStringLiteral("f99"));
        EXPECT_TRUE(c->Find(false));
        EXPECT_EQ(c->Model.SelectCount(), 100);
        c->btYes->click();
    });
    // With 100 files still selected, Yes is accepted and the call returns true, unlike in the case
    // with an empty selection.
    EXPECT_TRUE(ShowConfirmFiles(req, list, QString()));
    EXPECT_TRUE(d.done());
}

// The buttons beside the location and the version button of each window: the volume button puts
// the volume name in place of the drive letter (a drive without one is reported and the text
// stays), the account button's user and password reach the saved task (the password not in the
// clear), and the version button shows the main window's version message.
TEST_F(ToolWindows, LocationButtonsAndVersionInfo)
{
    RegisterDialogPrompter(); // as the program does at its start
    // One drive without a label and one with the label BAK1 give the two cases for the volume
    // button.
    drives.setLabel(QLatin1Char('C'), QString());
    drives.setLabel(QLatin1Char('E'), QStringLiteral("BAK1"));
    struct Case
    {
        // What differs between the windows goes into this table: the name of the location box, the
        // title of the account dialog, and functions that fetch the window, load the account from
        // its task type and show the window.
        const char *window, *box, *task, *title;
        std::function<TToolForm *()> form;
        std::function<TToolAccount(const QString &)> load;
        std::function<void(const TToolWindowHooks &, QString &)> show;
    } cases[] = {
        {"restore", "cbSource", "C:\\Tasks\\acc.rsj", "Restore files", [] { return RestoreWindow(); },
         [](const QString &t) {
             TRestoreSettings s;
             InitRestoreSettings(s);
             EXPECT_TRUE(LoadRestoreTask(DefaultPasswordKeyText(), t, s));
             return s.Account;
         },
         [](const TToolWindowHooks &h, QString &n) { ShowRestoreWindow(h, NoProgramContext(), QString(), n); }},
        {"verify", "cbSource", "C:\\Tasks\\acc.vfj", "Verify files", [] { return VerifyWindow(); },
         [](const QString &t) {
             TVerifySettings s;
             InitVerifySettings(s);
             EXPECT_TRUE(LoadVerifyTask(DefaultPasswordKeyText(), t, s));
             return s.Account;
         },
         [](const TToolWindowHooks &h, QString &n) { ShowVerifyWindow(h, NoProgramContext(), QString(), n); }},
        {"cleanup", "cbDir", "C:\\Tasks\\acc.cuj", "Delete files", [] { return CleanupWindow(); },
         [](const QString &t) {
             TCleanupSettings s;
             InitCleanupSettings(s);
             EXPECT_TRUE(LoadCleanupTask(DefaultPasswordKeyText(), t, s));
             return s.Account;
         },
         [](const TToolWindowHooks &h, QString &n) { ShowCleanupWindow(h, NoProgramContext(), QString(), n); }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.window);
        TToolForm *f = k.form();
        auto *box = f->findChild<QComboBox *>(QLatin1String(k.box));
        ASSERT_NE(box, nullptr);

        // the volume name: with a label, and from a drive without one
        struct Volume
        {
            const char *text, *expected;
            // The drive part is replaced and the rest is kept: E:\Bak\daily becomes
            // :BAK1:\Bak\daily. Drive C has no label, so its text stays and a message is expected.
            bool reported;
        } volumes[] = {{"E:\\Bak\\daily", ":BAK1:\\Bak\\daily", false}, {"C:\\Data", "C:\\Data", true}};
        for (const Volume &v : volumes) {
            box->setEditText(QLatin1String(v.text));
            // The text was just set by the test, so the state is put back to Saved. The button is
            // expected to mark the task as changed in both cases, also where the text stays.
            f->SetEditStatus(TEditStatus::Saved);
            QString reported;
            ModalDriver d;
            // A step is queued only where a message is expected; queued for the other case, it
            // would wait for a box that does not come.
            if (v.reported)
                d.step([&reported](QWidget *w) {
                    reported = textOf(w);
                    w->close();
                });
            f->btnVolume->click();
            EXPECT_TRUE(d.done()) << v.text;
            EXPECT_EQ(box->currentText(), QLatin1String(v.expected));
            EXPECT_EQ(f->EditStatus, TEditStatus::Changed) << v.text;
            if (v.reported) {
                EXPECT_TRUE(reported.contains(QStringLiteral("No volume name available for"))) << reported.toStdString();
            }
        }

        // the account for the location, saved with the task
        box->setEditText(QStringLiteral("E:\\Bak"));
        f->SetEditStatus(TEditStatus::Saved);
        {
            ModalDriver d;
            d.step([&k](QWidget *w) {
                // The dialog carries the title of the tool it was opened from, and its text names
                // the location the account is for.
                EXPECT_EQ(w->windowTitle(), QLatin1String(k.title));
                const QString text = textOf(w);
                EXPECT_TRUE(text.contains(QStringLiteral("User account for connection to"))) << text.toStdString();
                EXPECT_TRUE(text.contains(QStringLiteral("E:\\Bak"))) << text.toStdString();
                w->findChild<QLineEdit *>(QStringLiteral("edtName"))->setText(QStringLiteral("nas\\backup"));
                w->findChild<QLineEdit *>(QStringLiteral("edtPwd"))->setText(QStringLiteral("Geheim-4711"));
                press(w, mrOk);
            });
            f->btnAccount->click();
            EXPECT_TRUE(d.done());
        }
        EXPECT_EQ(f->EditStatus, TEditStatus::Changed);
        const QString task = QLatin1String(k.task);
        // The path is captured by value, because the window keeps this function after the round of
        // the loop has ended.
        f->AskTaskFile = [task](bool, const QString &) { return task; };
        f->SaveAsBtn->click();
        // the task file is UTF-16 with its byte-order mark
        const QByteArray raw = drives.read(task);
        // Stops here without the mark, since the conversion below skips two bytes and takes the
        // rest as little-endian 16-bit units. A file of 10 bytes gives (10 - 2) / 2 = 4 units.
        ASSERT_TRUE(raw.startsWith("\xff\xfe"));
        const QString text =
            QString::fromUtf16(reinterpret_cast<const char16_t *>(raw.constData() + 2), (raw.size() - 2) / 2);
        // The user name can be read in the file as it stands, whereas the password must not appear
        // in it. Loading the task has to bring both back unchanged, so the password is stored in a
        // form the program can reverse.
        EXPECT_TRUE(text.contains(QStringLiteral("Username=nas\\backup"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Geheim-4711"))) << text.toStdString();
        const TToolAccount account = k.load(task);
        EXPECT_EQ(account.UserName, QStringLiteral("nas\\backup"));
        EXPECT_EQ(account.Password, QStringLiteral("Geheim-4711"));

        // the version message of the main window, through the hooks the opener hands the window
        TToolWindowHooks hooks;
        // The window does not know the version message itself; it calls this function from the
        // hooks. The text is made up, so finding it proves that the hook was used.
        hooks.ShowVersionInfo = [] { InfoDialog(QStringLiteral("Orvane 9.8.7")); };
        QString shown;
        ModalDriver d;
        // Three steps: press the button in the tool window, read and close the message, then close
        // the tool window, which ends the show call below.
        d.step([](QWidget *w) {
             auto *t = qobject_cast<TToolForm *>(w);
             ASSERT_NE(t, nullptr);
             EXPECT_TRUE(t->bbtInfo->isEnabled());
             t->bbtInfo->click();
         })
            .stepNew([&shown](QWidget *w) {
                shown = textOf(w);
                w->close();
            })
            .step([](QWidget *w) { closeForm(qobject_cast<TToolForm *>(w)); });
        QString name;
        k.show(hooks, name);
        EXPECT_TRUE(d.done());
        EXPECT_TRUE(shown.contains(QStringLiteral("Orvane 9.8.7"))) << shown.toStdString();
    }
}

// Tab goes along the rows of the restore window: "Synchronize" on the left of its row, then
// "Reset archive bit" on the right.
TEST_F(ToolWindows, TabFollowsTheRowOfTheRestoreTargetOptions)
{
    TRestoreSettings s;
    InitRestoreSettings(s);
    s.Source = QStringLiteral("E:\\Bak");
    s.DestDir = QStringLiteral("C:\\Out");
    const QString task = QStringLiteral("C:\\Tasks\\r.rsj");
    ASSERT_TRUE(SaveRestoreTask(DefaultPasswordKeyText(), task, s));
    ModalDriver d;
    d.step([](QWidget *w) {
        auto *r = qobject_cast<TRestoreDialog *>(w);
        ASSERT_NE(r, nullptr);
        // A hidden control cannot take the focus, so the walk would say nothing about the order;
        // the test stops here in that case.
        ASSERT_TRUE(r->cbSync->isVisible());
        r->cbSync->setFocus(Qt::TabFocusReason);
        // One real key press goes through the window's own tab order, starting from a known place.
        QTest::keyClick(r->cbSync, Qt::Key_Tab);
        // The cast gives both sides of the comparison the same pointer type.
        EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget *>(r->cbResArchive));
        r->bbtBack->click();
    });
    QString name;
    EditRestoreTask(task, name);
    EXPECT_TRUE(d.done());
}

// Every Tab stop of the restore window shows the focus while it has it, the big default button
// too (its default frame alone does not change with the focus).
TEST_F(ToolWindows, EveryStopOfTheRestoreWindowShowsTheFocus)
{
    TRestoreSettings s;
    InitRestoreSettings(s);
    s.Source = QStringLiteral("E:\\Bak");
    s.DestDir = QStringLiteral("C:\\Out");
    const QString task = QStringLiteral("C:\\Tasks\\r.rsj");
    ASSERT_TRUE(SaveRestoreTask(DefaultPasswordKeyText(), task, s));
    // The placeholder makes the last check fail if the walk never takes place; an empty list at
    // the start would look like success.
    QStringList plain{QStringLiteral("<not walked>")};
    ModalDriver d;
    d.step([&](QWidget *w) {
        auto *r = qobject_cast<TRestoreDialog *>(w);
        ASSERT_NE(r, nullptr);
        // The walk starts at the start button, the default button whose frame alone does not tell
        // the focus. It returns the stops that look the same with and without the focus.
        plain = orvtest::StopsShowingNoFocus(r->bbtStart);
        r->bbtBack->click();
    });
    QString name;
    EditRestoreTask(task, name);
    EXPECT_TRUE(d.done());
    // Joined into one text, so that a failure prints the names of the stops concerned; an empty
    // list gives the empty text.
    EXPECT_EQ(plain.join(QLatin1Char(' ')).toStdString(), "");
}
