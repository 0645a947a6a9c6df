// The preferences dialog offscreen: every page loads from the settings record and stores into it
// (a record of values other than the defaults comes back unchanged, changed controls reach their
// fields); the rules of the pages through their controls; the directories page and the folder
// context-menu entry with the registry; Cancel leaves the record, the registry and the
// configuration file as they were; and the nine "Preferences" items of the main window open
// their pages, OK saving the configuration.
#include "app/MainForm.h"
#include "app/PrefsDialog.h"
#include "app/PrefsRules.h"

#include "foundation/FileUtils.h"
#include "foundation/UnicodeIniFile.h"
#include "platform/WinFolderAction.h"
#include "support/gui/GuiScreens.h"
#include "support/gui/ModalDriver.h"
#include "ui/NumberEdit.h"
#include "ui/SelectDlg.h"

#include "PrefsTestSupport.h"
#include "foundation/ProgramContext.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QApplication>

#include <gtest/gtest.h>

using orvtest::ModalDriver;

// Drives the preferences dialog in two ways. Some tests call LoadSettings, move the controls and
// call StoreSettings directly; others run the modal dialog through Execute, a menu action or
// EditSettings, with the clicks queued in a ModalDriver beforehand, because the modal call does
// not return until the dialog closes. The Prefs fixture puts canned answers in place of the
// printer list and the folder, task, colour and font pickers, and notes what the folder and task
// pickers were asked. Results are checked on the settings record, on the bytes of the registry
// hive files and on the configuration files of the test drive.
ORV_GUI_SCREENS("one-screen-1080");

namespace {

// Every field the dialog edits, as text (the record has no comparison of its own).
QString dump(const TOrvSettings &s)
{
    // Two records count as equal when these joined texts are equal, so a setting added to the
    // dialog has to be added here too; otherwise the round-trip and Cancel tests would not notice
    // that it changed.
    QStringList o;
    const auto &c = s.CopySettings;
    o << c.NoCompress << QString::number(c.CompMode) << QString::number(c.BufferSize) << QString::number(c.FTPBufferSize);
    const auto &sc = s.SecCopySettings;
    o << sc.BakPrefix << sc.SyncPrefix << sc.BakSuffix << sc.SyncSuffix;
    const auto &v = s.ViewSettings;
    o << QString::number(v.WindowActions.toInt()) << QString::number(v.SizeProgress) << QString::number(v.StatusOnTop)
      << QString::number(v.PlaySound) << QString::number(v.ShowNotifications) << QString::number(v.ShowToolTips)
      << QString::number(v.DarkMode) << QString::number(v.AutoWaitTime) << QString::number(v.ComBgCol)
      << QString::number(v.ComFgCol) << v.CustomCols << QString::number(v.InstantShowTask);
    const auto &st = s.StartSettings;
    o << QString::number(st.NoSplashScreen) << QString::number(st.FailNotification) << QString::number(st.ScanOnStart)
      << QString::number(st.UpdateChg) << QString::number(st.CheckUpdates) << QString::number(st.ProxySettings.UseProxy)
      << st.ProxySettings.Server << st.ProxySettings.Username << st.ProxySettings.Password
      << QString::number(st.ProxySettings.Port) << QString::number(st.StartupDelay);
    const auto &sd = s.ShutdownSettings;
    o << QString::number(Ord(sd.DownMode)) << QString::number(sd.LockComputer) << QString::number(sd.ShutdownDelay);
    const auto &p = s.PrinterSettings;
    o << p.PrtName << QString::number(p.Margins.left()) << QString::number(p.Margins.top())
      << QString::number(p.Margins.right()) << QString::number(p.Margins.bottom()) << QString::number(p.Feed)
      << p.FontName << QString::number(p.FontSize) << QString::number(p.FontStyle.toInt())
      << QString::number(Ord(p.Orientation));
    const auto &l = s.LogSettings;
    o << QString::number(l.LogMode, 16) << QString::number(l.LogSize) << QString::number(l.DecimalSizes)
      << l.MailLogPrefix << QString::number(l.LogDelSettings.Mode) << QString::number(l.LogDelSettings.Count)
      << QString::number(l.LogDelSettings.Auto) << QString::number(l.LogDelSettings.Date);
    const auto &ot = s.OtherSettings;
    o << ot.DefaultTask << ot.DefDriveId << QString::number(ot.MinPwdLength) << QString::number(ot.MaxWaitTime)
      << QString::number(ot.ContextMenu) << QString::number(ot.UseWizard) << QString::number(ot.VssLog)
      << QString::number(ot.SMTPLog);
    const auto &d = s.Directories;
    o << d.TaskDir << d.LogDir << d.TempDir << QString::number(Ord(d.IniLoc)) << QString::number(d.UseTaskDir)
      << QString::number(d.UseLogDir) << QString::number(d.UseTempDir);
    return o.join(u'|');
}

// A record far from the defaults.
TOrvSettings unusual()
{
    TOrvSettings s;
    // The defaults go in first, so that a field not set below still holds a defined value when
    // dump compares two records.
    SetDefaultSettings(s, QStringLiteral("C:\\Docs\\orvane\\"), QStringLiteral("Drive?"));
    s.CopySettings = {QStringLiteral("iso,mkv,zip"), 2, 1048576, 65536};
    s.SecCopySettings = {QStringLiteral("old_"), QStringLiteral("s_"), QStringLiteral("prev"), QStringLiteral("was")};
    auto &v = s.ViewSettings;
    v.SizeProgress = v.StatusOnTop = v.DarkMode = true;
    v.PlaySound = v.ShowNotifications = false;
    v.ShowToolTips = true;
    v.AutoWaitTime = 17;
    v.ComBgCol = 0x102030;
    v.ComFgCol = 0x405060;
    v.CustomCols = QStringLiteral("ColorA=102030,ColorB=405060");
    auto &st = s.StartSettings;
    st.NoSplashScreen = true;
    st.FailNotification = st.ScanOnStart = st.CheckUpdates = false;
    st.ProxySettings = {true, QStringLiteral("proxy.example.org"), QStringLiteral("anna"), QStringLiteral("secret"), 3128};
    st.StartupDelay = 120;
    s.ShutdownSettings = {TDownMode::Restart, true, 45};
    auto &p = s.PrinterSettings;
    p.PrtName = QStringLiteral("Office laser");
    p.Margins = QMargins(250, 125, 75, 300);
    p.Feed = 3;
    p.FontName = QStringLiteral("DejaVu Sans Mono");
    p.FontSize = 12;
    p.FontStyle = TFontStyles{TFontStyle::Bold, TFontStyle::Italic};
    p.Orientation = TPrinterOrientation::Landscape;
    auto &l = s.LogSettings;
    // The flags add up to 0x356. The low two bits are the log level, here 2, which the log page
    // shows as entry 2 of cbLogMode; the higher bits are separate switches.
    l.LogMode = 0x200 | 0x100 | 0x40 | 0x10 | 0x04 | 2;
    l.LogSize = 5000;
    l.DecimalSizes = true;
    l.MailLogPrefix = QStringLiteral("LOG");
    // Mode counts from 1 while the unit list counts from 0: mode 3 selects entry 2, "month(s)",
    // and mode 0 leaves the list with no selection.
    l.LogDelSettings = {3, 6, 2, 46000.5};
    auto &o = s.OtherSettings;
    o.DefaultTask = QStringLiteral("C:\\Docs\\orvane\\daily.buj");
    o.DefDriveId = QStringLiteral("Disk-?");
    o.MinPwdLength = 12;
    o.MaxWaitTime = 30;
    o.UseWizard = false;
    o.VssLog = o.SMTPLog = true;
    auto &d = s.Directories;
    d.TaskDir = QStringLiteral("C:\\Tasks\\");
    d.LogDir = QStringLiteral("C:\\Logs\\");
    d.TempDir = QStringLiteral("C:\\Scratch\\");
    d.IniLoc = TIniLoc::Normal;
    return s;
}

// Goes in as text, the way a user would type it, so a test can enter a number outside the limits
// and see what the dialog makes of it.
void setRange(TRangeEdit *e, int v) { e->setText(QString::number(v)); }

// Fixture of all the tests here. PrefsHooks() is state shared by the whole process, so SetUp keeps
// a copy before changing it and TearDown puts that copy back. A test that needs another hook can
// simply overwrite it, as NoPrinters does.
class Prefs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        hooks = PrefsHooks();
        PrefsHooks().PrinterNames = [] { return QStringList{QStringLiteral("Office laser"), QStringLiteral("PDF")}; };
        PrefsHooks().HybridShown = true;
        // An empty folderAnswer plays the user cancelling. The title and start folder are noted
        // before the answer is looked at, so a cancelled call is recorded as well, and an empty
        // folderCalls proves that no folder dialog was asked for.
        PrefsHooks().SelectFolder = [this](const QString &title, const QString &start, const QString &, QString &f) {
            folderCalls << title + u'|' + start;
            if (folderAnswer.isEmpty())
                return false;
            f = folderAnswer;
            return true;
        };
        // Notes the file the dialog proposes before replacing it with the answer. An empty
        // pickerAnswer means cancelled and leaves the proposed name untouched.
        PrefsHooks().PickDefaultTask = [this](const QString &, QString &file) {
            pickerCalls << file;
            if (pickerAnswer.isEmpty())
                return false;
            file = pickerAnswer;
            return true;
        };
        // Only the colour is answered and the list of custom colours is left alone, so an entry
        // that turns up there afterwards was added by the caller of the hook.
        PrefsHooks().PickColour = [this](int &colour, QString &) {
            colour = colourAnswer;
            return true;
        };
        PrefsHooks().PickFont = [](QString &name, int &size, TFontStyles &style) {
            name = QStringLiteral("Liberation Serif");
            size = 14;
            style = TFontStyles{TFontStyle::Underline};
            return true;
        };
        context.DefTaskDir = QStringLiteral("C:\\Docs\\orvane\\");
        context.UserDataDir = QStringLiteral("C:\\AppData\\orvane6\\");
    }
    void TearDown() override
    {
        // Windows a failed test left open are closed while the replaced hooks are still in place.
        // The hooks must then be restored here, because several of them capture this fixture,
        // which is destroyed right after TearDown.
        orvtest::closeLeftoverWindows();
        PrefsHooks() = hooks;
    }
    QByteArray hives() const
    {
        // The raw bytes of both hive files, for the current user and for the local machine. Equal
        // bytes before and after an action show that the registry ended up exactly as it was,
        // whichever key the action might have touched.
        return orvtest::readFile(win::hiveFileName(win::HkeyCurrentUser)) + "|"
            + orvtest::readFile(win::hiveFileName(win::HkeyLocalMachine));
    }

    prefstest::Place place;
    TPrefsHooks hooks;
    TPrefsContext context;
    QStringList folderCalls, pickerCalls;
    QString folderAnswer, pickerAnswer;
    int colourAnswer = 0x00FF00;
};

TEST_F(Prefs, EveryPageLoadsAndStoresTheRecordUnchanged)
{
    const TOrvSettings rec = unusual();
    TPrefsDialog dlg(place.program, context);
    dlg.LoadSettings(rec);
    // what the pages show
    EXPECT_TRUE(dlg.rbFileSize->isChecked());
    EXPECT_EQ(dlg.reWait->text(), QStringLiteral("17"));
    // The record keeps red in the lowest byte: 0x102030 is red 0x30, green 0x20 and blue 0x10, the
    // reverse of the order in which the number reads.
    EXPECT_EQ(dlg.pbCommentColor->palette().color(QPalette::Window), QColor(0x30, 0x20, 0x10));
    EXPECT_TRUE(dlg.pbCommentColor->text().endsWith(QStringLiteral("Comment line")));
    EXPECT_EQ(dlg.edProxy->text(), QStringLiteral("proxy.example.org"));
    // The page shows six bullets for the password "secret". The text of the edit is therefore not
    // the password, and the comparison at the end also proves that storing does not write the
    // bullets into the record.
    EXPECT_EQ(dlg.edProxyPwd->text(), QString(6, QChar(0x25CF)));
    EXPECT_TRUE(dlg.rbRestart->isChecked());
    EXPECT_FALSE(dlg.rbHybrid->isEnabled()); // the computer is locked
    EXPECT_EQ(dlg.lbNoCompList->count(), 3);
    // The buffer is kept in bytes and shown in units of 1024: 1048576 / 1024 = 1024.
    EXPECT_EQ(dlg.reBufSize->text(), QStringLiteral("1024"));
    EXPECT_TRUE(dlg.rbGzComp->isChecked());
    EXPECT_EQ(dlg.edSyncSuffix->text(), QStringLiteral("was"));
    EXPECT_EQ(dlg.cbLogMode->currentIndex(), 2);
    EXPECT_EQ(dlg.cbWarning->text(), QStringLiteral("Show skipped files in log"));
    EXPECT_TRUE(dlg.rbTaskLog->isChecked());
    EXPECT_TRUE(dlg.cbDelLog->isChecked());
    EXPECT_EQ(dlg.laSizeUnit->text(), QStringLiteral("kb"));
    EXPECT_EQ(dlg.cbTimeUnit->currentText(), QStringLiteral("month(s)"));
    EXPECT_EQ(dlg.cxPrinter->currentText(), QStringLiteral("Office laser"));
    // Margins are whole hundredths in the record, so 250 is shown as 2.50.
    EXPECT_EQ(dlg.edLeft->text(), QStringLiteral("2.50"));
    EXPECT_EQ(dlg.edFont->text(), QStringLiteral("DejaVu Sans Mono - 12pt"));
    EXPECT_EQ(dlg.DirRows[0].ed->text(), QStringLiteral("C:\\Tasks\\"));
    EXPECT_TRUE(dlg.DirRows[3].rbDef->isChecked());
    EXPECT_EQ(dlg.DirRows[3].ed->text(), place.program.IniDir);
    EXPECT_EQ(dlg.edDriveId->text(), QStringLiteral("Disk-?"));

    // The target starts as a copy of the loaded record, so a difference can only come from a page
    // that writes back something other than it loaded. That changed controls really arrive is the
    // subject of the next test.
    TOrvSettings back = rec;
    dlg.StoreSettings(back);
    EXPECT_EQ(dump(back), dump(rec));
}

// Moves controls on all the pages of one dialog, stores once and checks the fields. The starting
// record is unusual(), so most of the expected values differ both from what was loaded and from an
// untouched control.
TEST_F(Prefs, ChangedControlsReachTheirFields)
{
    TOrvSettings rec = unusual();
    TPrefsDialog dlg(place.program, context);
    dlg.LoadSettings(rec);
    dlg.rbFileCount->setChecked(true);
    dlg.cbShowTips->setChecked(false);
    setRange(dlg.reWait, 99); // out of range: kept inside
    dlg.bbBgCol->click();
    dlg.cbSplash->setChecked(false);
    setRange(dlg.reStartup, 60);
    dlg.edProxy->setText(QStringLiteral("other.example.org"));
    // setText clears the modified flag of a line edit, while typing would set it. It is set by
    // hand so that the new server looks like an edit of the user.
    dlg.edProxy->setModified(true);
    // The lock has to go first: while it is ticked the hybrid button is disabled, and ticking it
    // turns a chosen hybrid sleep into power off.
    dlg.cbLock->setChecked(false);
    dlg.rbHybrid->setChecked(true);
    setRange(dlg.reBufSize, 97);
    dlg.rbNoComp->setChecked(true);
    dlg.edBakPrefix->clear();
    dlg.edSyncSuffix->clear();
    dlg.cbLogMode->setCurrentIndex(1);
    dlg.rbDefLog->setChecked(true);
    dlg.rbBinary->setChecked(true);
    EXPECT_EQ(dlg.laSizeUnit->text(), QStringLiteral("KiB"));
    dlg.cbTimeUnit->setCurrentIndex(0);
    dlg.rbLogDelUser->setChecked(true);
    dlg.cxPrinter->setCurrentIndex(1);
    dlg.rbPortrait->setChecked(true);
    // A decimal comma is accepted as well as a point: "1,25" is stored as 125 hundredths.
    dlg.edBottom->setText(QStringLiteral("1,25"));
    dlg.bbFont->click();
    dlg.DirRows[2].rbDef->click();
    dlg.edDriveId->setText(QStringLiteral("Stick"));
    setRange(dlg.reMinPwd, 2);
    dlg.cbWizard->setChecked(true);
    dlg.StoreSettings(rec);

    EXPECT_FALSE(rec.ViewSettings.SizeProgress);
    EXPECT_FALSE(rec.ViewSettings.ShowToolTips);
    // Switching the tool tips off does more than change the field: the change is also entered in
    // WindowActions.
    EXPECT_TRUE(rec.ViewSettings.WindowActions.contains(TWindowAction::ToolTips));
    // The 99 typed above comes back as 20, the upper limit of the field; the password length below
    // is raised from 2 to its lower limit of 5 in the same way.
    EXPECT_EQ(rec.ViewSettings.AutoWaitTime, 20);
    EXPECT_EQ(rec.ViewSettings.ComBgCol, 0x00FF00);
    // The colour picked for the background was not in the list, so it is appended under the next
    // free letter, after ColorA and ColorB.
    EXPECT_EQ(rec.ViewSettings.CustomCols, QStringLiteral("ColorA=102030,ColorB=405060,ColorC=00FF00"));
    EXPECT_FALSE(rec.StartSettings.NoSplashScreen);
    EXPECT_EQ(rec.StartSettings.StartupDelay, 60);
    // Set because the proxy server was edited; the record itself did not ask for it.
    EXPECT_TRUE(rec.StartSettings.UpdateChg);
    EXPECT_EQ(rec.StartSettings.ProxySettings.Server, QStringLiteral("other.example.org"));
    EXPECT_EQ(rec.ShutdownSettings.DownMode, TDownMode::Hybrid);
    // 97 units of 1024 bytes are 99328.
    EXPECT_EQ(rec.CopySettings.BufferSize, 99328);
    EXPECT_EQ(rec.CopySettings.CompMode, 0);
    // An empty prefix or suffix is not stored as such: the cleared backup prefix becomes "~" and
    // the cleared sync suffix "sync".
    EXPECT_EQ(rec.SecCopySettings.BakPrefix, QStringLiteral("~"));
    EXPECT_EQ(rec.SecCopySettings.SyncSuffix, QStringLiteral("sync"));
    // short level, default log file: the deletion bit goes with the task log
    EXPECT_EQ(rec.LogSettings.LogMode, 0x40 | 0x10 | 0x04 | 1);
    EXPECT_FALSE(rec.LogSettings.DecimalSizes);
    // Entry 0 of the unit list is stored as mode 1, one more than its index.
    EXPECT_EQ(rec.LogSettings.LogDelSettings.Mode, 1);
    EXPECT_EQ(rec.LogSettings.LogDelSettings.Auto, 1);
    EXPECT_EQ(rec.PrinterSettings.PrtName, QStringLiteral("PDF"));
    EXPECT_EQ(rec.PrinterSettings.Orientation, TPrinterOrientation::Portrait);
    EXPECT_EQ(rec.PrinterSettings.Margins.bottom(), 125);
    EXPECT_EQ(rec.PrinterSettings.FontName, QStringLiteral("Liberation Serif"));
    EXPECT_EQ(rec.PrinterSettings.FontSize, 14);
    EXPECT_EQ(rec.PrinterSettings.Feed, 3); // not the dialog's
    EXPECT_TRUE(rec.Directories.TempDir.isEmpty());
    // A drive name typed without a question mark gets one at the end.
    EXPECT_EQ(rec.OtherSettings.DefDriveId, QStringLiteral("Stick?"));
    EXPECT_EQ(rec.OtherSettings.MinPwdLength, 5);
    EXPECT_TRUE(rec.OtherSettings.UseWizard);
}

TEST_F(Prefs, PageRulesThroughTheControls)
{
    TOrvSettings rec = unusual();
    // Log off has no button of its own in this check: it opens as power off, and storing then
    // writes Shutdown into the record.
    rec.ShutdownSettings = {TDownMode::LogOff, false, 0};
    // 100000 is not a multiple of 1024. It is shown rounded down as 97, so storing writes 97 *
    // 1024 = 99328 even though nobody touched the field.
    rec.CopySettings.BufferSize = 100000;
    rec.LogSettings.LogDelSettings.Mode = 0;
    TPrefsDialog dlg(place.program, context);
    dlg.LoadSettings(rec);
    EXPECT_TRUE(dlg.rbPowerOff->isChecked());
    EXPECT_EQ(dlg.reBufSize->text(), QStringLiteral("97"));
    EXPECT_EQ(dlg.cbTimeUnit->currentIndex(), -1);
    // hybrid sleep chosen, then the computer locked: power off
    dlg.rbHybrid->setChecked(true);
    dlg.cbLock->setChecked(true);
    EXPECT_TRUE(dlg.rbPowerOff->isChecked());
    EXPECT_FALSE(dlg.rbHybrid->isEnabled());
    // the level decides what the log page shows
    const struct
    {
        int level;
        bool warning, print;
    } levels[] = {{0, false, false}, {1, true, true}, {2, true, true}, {3, false, true}};
    for (const auto &l : levels) {
        dlg.cbLogMode->setCurrentIndex(l.level);
        EXPECT_EQ(dlg.cbWarning->isVisibleTo(&dlg) || !dlg.cbWarning->isHidden(), l.warning) << l.level;
        // The dialog is never shown in this test, so isVisible would be false for every control.
        // isHidden tells whether the control itself was hidden, whatever the state of its parents.
        EXPECT_EQ(!dlg.cbPrint->isHidden(), l.print) << l.level;
        EXPECT_EQ(!dlg.paLogFile->isHidden(), l.level != 0) << l.level;
        EXPECT_EQ(!dlg.cbDelLog->isHidden(), l.level != 0) << l.level;
    }
    dlg.rbDefLog->setChecked(true);
    EXPECT_FALSE(dlg.cbDelLog->isEnabled());
    EXPECT_FALSE(dlg.cbDelLog->isChecked());
    dlg.StoreSettings(rec);
    EXPECT_EQ(rec.ShutdownSettings.DownMode, TDownMode::Shutdown);
    EXPECT_EQ(rec.CopySettings.BufferSize, 99328);
    // With no unit selected the index is -1, which goes back to mode 0, so opening and storing
    // does not switch the setting on.
    EXPECT_EQ(rec.LogSettings.LogDelSettings.Mode, 0);
    // no hybrid sleep before Windows 8: a stored one opens as power off
    PrefsHooks().HybridShown = false;
    rec.ShutdownSettings = {TDownMode::Hybrid, false, 0};
    TPrefsDialog old(place.program, context);
    old.LoadSettings(rec);
    EXPECT_TRUE(old.rbPowerOff->isChecked());
    EXPECT_TRUE(old.rbHybrid->isHidden());
}

TEST_F(Prefs, FileTypesListAddRemoveAndDefault)
{
    TOrvSettings rec = unusual();
    TPrefsDialog dlg(place.program, context);
    ModalDriver d;
    // The steps run inside the modal loop that Execute starts further down. The clicks on the
    // insert and delete buttons open dialogs of their own on top of this one, and the steps after
    // them answer those.
    d.step([&](QWidget *) {
         dlg.ShowPage(Ord(TPrefsPage::Copy));
         EXPECT_EQ(dlg.lbNoCompList->currentRow(), 0);
         dlg.bbInsert->click();
     })
        .stepNew([](QWidget *w) {
            // The leading dot is dropped on the way into the list, where the entry arrives as
            // "pdf" and becomes the current one.
            w->findChild<QComboBox *>(QStringLiteral("TextField"))->setEditText(QStringLiteral(".pdf"));
            QTest::keyClick(w, Qt::Key_Return);
        })
        .step([&](QWidget *) {
            EXPECT_EQ(dlg.lbNoCompList->currentItem()->text(), QStringLiteral("pdf"));
            // "pdf" went in before "zip", so the list is now iso, mkv, pdf, zip and the last row
            // is still "zip". Once that is deleted, the selection moves to row 2, the new last
            // entry.
            dlg.lbNoCompList->setCurrentRow(dlg.lbNoCompList->count() - 1); // "zip", the last
            dlg.bbDelete->click();
        })
        .stepNew([](QWidget *w) { QTest::keyClick(w, Qt::Key_Return); })
        .step([&](QWidget *) {
            ASSERT_EQ(dlg.lbNoCompList->count(), 3);
            EXPECT_EQ(dlg.lbNoCompList->currentRow(), 2);
            dlg.bbOk->click();
        });
    ASSERT_TRUE(dlg.Execute(Ord(TPrefsPage::View), rec));
    EXPECT_TRUE(d.done());
    EXPECT_EQ(rec.CopySettings.NoCompress, QStringLiteral("iso,mkv,pdf"));
}

TEST_F(Prefs, CancelLeavesRecordRegistryAndConfigurationAlone)
{
    const QString ini = QStringLiteral("C:\\AppData\\orvane6\\orvane.ini");
    place.drives.write(ini, "[Config]\r\nProtocol=$0039\r\n");
    const QByteArray fileBefore = place.drives.read(ini);
    place.drives.write(QStringLiteral("C:\\Docs\\orvane\\daily.buj"), "[Global]\r\n");
    // The folder entry is registered before the hives are read, so the box opens ticked and
    // unticking it is a change that Cancel has to discard.
    RegisterFolderVerb(false, QStringLiteral("C:\\Prog\\orvane"));
    const QByteArray regBefore = hives();
    TOrvSettings rec = unusual();
    const QString before = dump(rec);
    folderAnswer = QStringLiteral("C:\\NewSettings");
    // Writing a file into it makes the folder exist on the test drive.
    place.drives.write(QStringLiteral("C:\\NewSettings\\x"), "");
    TPrefsDialog dlg(place.program, context);
    ModalDriver d;
    d.step([&](QWidget *) {
        // Shows each page once before anything is changed, so a page that wrote something merely
        // by being shown would be caught too.
        for (int page = 0; page < 9; ++page)
            dlg.ShowPage(page);
        EXPECT_TRUE(dlg.cbContextMenu->isChecked());
        dlg.cbContextMenu->click(); // unticked: the entry would go
        dlg.DirRows[3].rbSel->click(); // a settings folder of the user's
        EXPECT_EQ(dlg.DirRows[3].ed->text(), QStringLiteral("C:\\NewSettings"));
        dlg.cbLogMode->setCurrentIndex(0);
        dlg.edBakPrefix->setText(QStringLiteral("zz"));
        dlg.bbFgCol->click();
        dlg.bbCancel->click();
    });
    EXPECT_FALSE(dlg.Execute(Ord(TPrefsPage::Directories), rec));
    EXPECT_TRUE(d.done());
    EXPECT_EQ(dump(rec), before);
    EXPECT_EQ(hives(), regBefore);
    EXPECT_EQ(place.drives.read(ini), fileBefore);
    EXPECT_TRUE(win::folderActionExists(FolderActionId));
}

TEST_F(Prefs, OkWritesTheSettingsFolderAndTheFolderEntry)
{
    place.drives.write(QStringLiteral("C:\\Docs\\orvane\\daily.buj"), "[Global]\r\n");
    TOrvSettings rec = unusual();
    // Without a default task, ticking the box must ask for one; the canned answer names the task
    // file written above.
    rec.OtherSettings.DefaultTask.clear();
    folderAnswer = QStringLiteral("C:\\NewSettings");
    place.drives.write(QStringLiteral("C:\\NewSettings\\x"), "");
    pickerAnswer = QStringLiteral("C:\\Docs\\orvane\\daily.buj");
    TPrefsDialog dlg(place.program, context);
    ModalDriver d;
    d.step([&](QWidget *) {
        EXPECT_EQ(dlg.PageIndex(), Ord(TPrefsPage::Other));
        EXPECT_EQ(dlg.paTitle->text(), QStringLiteral("Other settings"));
        dlg.cbContextMenu->click(); // no default task yet: the picker opens at once
        // One call with an empty name: there was no task to propose.
        EXPECT_EQ(pickerCalls, QStringList{QString()});
        EXPECT_EQ(dlg.edDefaultTask->text(), pickerAnswer);
        // No settings folder was chosen before, so checking "Selected" asks for one and gets
        // folderAnswer.
        dlg.DirRows[3].rbSel->click();
        dlg.bbOk->click();
    });
    ASSERT_TRUE(dlg.Execute(Ord(TPrefsPage::Other), rec));
    EXPECT_TRUE(rec.OtherSettings.ContextMenu);
    EXPECT_EQ(rec.OtherSettings.DefaultTask, pickerAnswer);
    EXPECT_TRUE(FolderVerbExists());
    EXPECT_TRUE(win::folderActionExists(FolderActionId));
    EXPECT_EQ(rec.Directories.IniLoc, TIniLoc::Registry);
    EXPECT_EQ(ReadIniPathSetting(), QStringLiteral("C:\\NewSettings"));
    // Storing also moves the running program to the new folder: the name of its configuration file
    // changes at once, not only at the next start.
    EXPECT_EQ(place.program.IniName, QStringLiteral("C:\\NewSettings\\orvane.ini"));

    // next run: the same folder in another case writes nothing; unticking removes the entry
    const QByteArray regBefore = hives();
    TPrefsDialog again(place.program, context);
    again.LoadSettings(rec);
    EXPECT_TRUE(again.DirRows[3].rbSel->isChecked());
    again.DirRows[3].ed->setText(QStringLiteral("c:\\newsettings"));
    // Stored into a copy, so that rec still describes the registered state for the removal below.
    TOrvSettings same = rec;
    again.StoreSettings(same);
    EXPECT_EQ(hives(), regBefore);
    again.cbContextMenu->setChecked(false);
    again.DirRows[3].rbDef->click();
    again.StoreSettings(rec);
    EXPECT_FALSE(rec.OtherSettings.ContextMenu);
    EXPECT_FALSE(FolderVerbExists());
    EXPECT_FALSE(win::folderActionExists(FolderActionId));
    // back to the default folder: the whole key goes
    EXPECT_EQ(rec.Directories.IniLoc, TIniLoc::Normal);
    EXPECT_FALSE(win::regKeyExists(win::HkeyCurrentUser, IniPathKey));
    EXPECT_EQ(place.program.IniName, QStringLiteral("C:\\AppData\\orvane6\\orvane.ini"));
}

TEST_F(Prefs, DirectoryRows)
{
    TOrvSettings rec = unusual();
    // A false UseTaskDir marks the folder as given from outside the settings. The row becomes
    // read-only and loses its buttons, and storing leaves TaskDir alone.
    rec.Directories.UseTaskDir = false; // "taskdir" on the command line
    rec.Directories.TaskDir = QStringLiteral("C:\\CmdTasks\\");
    TPrefsDialog dlg(place.program, context);
    dlg.LoadSettings(rec);
    auto &task = dlg.DirRows[0];
    EXPECT_TRUE(task.ed->isReadOnly());
    EXPECT_TRUE(task.rbDef->isHidden());
    EXPECT_TRUE(task.rbSel->isHidden());
    EXPECT_TRUE(task.bb->isHidden());
    EXPECT_EQ(task.note->text(), QStringLiteral("The path was specified in the command line and cannot be changed"));
    // "Default" and back to "Selected": the folder comes back without the folder dialog
    auto &log = dlg.DirRows[1];
    log.rbDef->click();
    EXPECT_EQ(log.ed->text(), place.program.IniDir);
    EXPECT_TRUE(log.ed->isReadOnly());
    log.rbSel->click();
    EXPECT_EQ(log.ed->text(), QStringLiteral("C:\\Logs\\"));
    EXPECT_TRUE(folderCalls.isEmpty());
    // "Selected" with nothing remembered opens the folder dialog; cancelled: "Default" again
    rec.Directories.TempDir.clear();
    TPrefsDialog fresh(place.program, context);
    fresh.LoadSettings(rec);
    auto &temp = fresh.DirRows[2];
    EXPECT_EQ(temp.ed->text(), place.program.ProgTempDir);
    temp.rbSel->click();
    // One call, starting in the task folder. As folderAnswer is still empty it counts as
    // cancelled, and the row falls back to "Default" instead of staying on "Selected" with no
    // folder.
    EXPECT_EQ(folderCalls, QStringList{QStringLiteral("Select folder for temporary files|") + place.program.TaskFolder});
    EXPECT_TRUE(temp.rbDef->isChecked());
    EXPECT_TRUE(temp.ed->isReadOnly());
    // the browse button chooses a folder and checks "Selected"
    folderAnswer = QStringLiteral("C:\\Scratch2");
    temp.bb->click();
    EXPECT_TRUE(temp.rbSel->isChecked());
    EXPECT_FALSE(temp.ed->isReadOnly());
    fresh.StoreSettings(rec);
    EXPECT_EQ(rec.Directories.TempDir, QStringLiteral("C:\\Scratch2"));
    EXPECT_EQ(rec.Directories.TaskDir, QStringLiteral("C:\\CmdTasks\\")); // not stored
    // a registry folder that no longer exists shows as "Default" and writes nothing
    WriteIniPathSetting(place.program, QStringLiteral("C:\\Gone"), context.UserDataDir, context.ProgramName);
    // The program keeps running from the default folder while the registry names C:\Gone, which
    // was never created on the test drive.
    place.program.IniDir = context.UserDataDir;
    rec.Directories.IniLoc = TIniLoc::Registry;
    const QByteArray regBefore = hives();
    TPrefsDialog gone(place.program, context);
    gone.LoadSettings(rec);
    EXPECT_TRUE(gone.DirRows[3].rbDef->isChecked());
    gone.StoreSettings(rec);
    EXPECT_EQ(rec.Directories.IniLoc, TIniLoc::Normal);
    // The stale value is left in the registry: the row was already on "Default", so storing has
    // nothing to change there.
    EXPECT_EQ(hives(), regBefore);
}

TEST_F(Prefs, ContextMenuEntryForAllUsersAndThePicker)
{
    TOrvSettings rec = unusual();
    // An entry under the local machine belongs to all users, so the box is disabled and unticked,
    // and storing must touch neither hive.
    win::regCreateKey(win::HkeyLocalMachine, FolderVerbKey);
    TPrefsDialog dlg(place.program, context);
    dlg.LoadSettings(rec);
    EXPECT_FALSE(dlg.cbContextMenu->isEnabled());
    EXPECT_FALSE(dlg.cbContextMenu->isChecked());
    const QByteArray regBefore = hives();
    dlg.StoreSettings(rec);
    EXPECT_EQ(hives(), regBefore);
    win::regDeleteKey(win::HkeyLocalMachine, FolderVerbKey, true);

    // ticked with no default task file: the picker opens; cancelled, the box stays ticked
    TPrefsDialog pick(place.program, context);
    ModalDriver d;
    d.step([&](QWidget *) {
        pick.cbContextMenu->click();
        // The record names daily.buj, but this test never creates the file, so the task counts as
        // missing. The picker opens with that name as its proposal, and cancelling leaves it in
        // the edit.
        EXPECT_EQ(pickerCalls, QStringList{QStringLiteral("C:\\Docs\\orvane\\daily.buj")});
        EXPECT_TRUE(pick.cbContextMenu->isChecked());
        EXPECT_EQ(pick.edDefaultTask->text(), QStringLiteral("C:\\Docs\\orvane\\daily.buj"));
        pick.bbCancel->click();
    });
    EXPECT_FALSE(pick.Execute(Ord(TPrefsPage::Other), rec));
    EXPECT_FALSE(FolderVerbExists());
}

TEST_F(Prefs, NoPrinters)
{
    // Replaces the list set up by the fixture and has to come before the dialog is built.
    PrefsHooks().PrinterNames = [] { return QStringList(); };
    TOrvSettings rec = unusual();
    TPrefsDialog dlg(place.program, context);
    ModalDriver d;
    d.step([&](QWidget *) { dlg.lbSettings->setCurrentRow(Ord(TPrefsPage::Printer)); })
        .stepNew([](QWidget *w) {
            EXPECT_TRUE(w->findChild<QLabel *>(QStringLiteral("stInfo"))->text().contains(QStringLiteral("No printers")));
            QTest::keyClick(w, Qt::Key_Return);
        })
        .step([&](QWidget *) {
            // After the message the dialog is still on the page it was opened with; the printer
            // page is not entered.
            EXPECT_EQ(dlg.PageIndex(), Ord(TPrefsPage::Log));
            dlg.bbOk->click();
        });
    ASSERT_TRUE(dlg.Execute(Ord(TPrefsPage::Log), rec));
    // The stored printer name is emptied because no such printer exists any more, but the font
    // settings of the unreachable page survive.
    EXPECT_TRUE(rec.PrinterSettings.PrtName.isEmpty());
    EXPECT_EQ(rec.PrinterSettings.FontName, QStringLiteral("DejaVu Sans Mono"));
}

TEST_F(Prefs, TheNineMenuItemsOpenTheirPages)
{
    const QString ini = QStringLiteral("C:\\Cfg\\orvane.ini");
    place.drives.write(ini, "[Config]\r\nProtocol=$0039\r\n");
    TBuMainForm form(place.program);
    TCmdLineContext cmd;
    form.Program().Run({QStringLiteral("/ini:") + ini}, cmd);
    ASSERT_FALSE(form.Program().Ends);
    // In the order of the pages: the index of a name is the page its menu item has to open.
    const char *const items[] = {"pmiView",    "pmiStart",   "pmiShutdown",    "pmiCopy", "pmiSecCopies",
                                 "pmiLogFile", "pmiPrinter", "pmiDirectories", "pmiOther"};
    const QByteArray before = place.drives.read(ini);
    for (int page = 0; page < 9; ++page) {
        QAction *a = form.findChild<QAction *>(QLatin1String(items[page]));
        ASSERT_TRUE(a) << items[page];
        EXPECT_TRUE(a->isEnabled());
        ModalDriver d;
        // Starts at -1, so a dialog that never opened cannot pass for page 0.
        int shown = -1;
        d.step([&](QWidget *w) {
            auto *dlg = qobject_cast<TPrefsDialog *>(w);
            ASSERT_TRUE(dlg);
            shown = dlg->PageIndex();
            dlg->bbCancel->click();
        });
        a->trigger();
        EXPECT_TRUE(d.done());
        EXPECT_EQ(shown, page) << items[page];
    }
    EXPECT_EQ(place.drives.read(ini), before);
    // OK saves the configuration
    ModalDriver d;
    d.step([&](QWidget *w) {
        auto *dlg = qobject_cast<TPrefsDialog *>(w);
        // Only the level in the low two bits changes, from 1 to 3: $0039 becomes $003B.
        dlg->cbLogMode->setCurrentIndex(3);
        dlg->bbOk->click();
    });
    form.findChild<QAction *>(QStringLiteral("pmiLogFile"))->trigger();
    EXPECT_TRUE(d.done());
    EXPECT_EQ(TUnicodeIniFile(ini, TUnicodeIniFile::TOpenMode::Read).ReadString(QStringLiteral("Config"), QStringLiteral("Protocol"),
                                                                       QString()),
              QStringLiteral("$003B"));
    form.EndProgram();
}

// The update check and its proxy, changed in the preferences, are there after a restart of the
// program (they are kept in the language configuration file, not in the configuration).
TEST_F(Prefs, UpdateCheckAndProxySurviveARestart)
{
    const QString ini = QStringLiteral("C:\\Cfg\\orvane.ini");
    place.drives.write(ini, "[Config]\r\n");
    place.program.CfgFileName = QStringLiteral("C:\\Cfg\\orvane.cfg");
    place.drives.write(place.program.CfgFileName, "[Config]\r\nLangID=en\r\n");
    {
        TBuMainForm form(place.program);
        TCmdLineContext cmd;
        form.Program().Run({QStringLiteral("/ini:") + ini}, cmd);
        ASSERT_FALSE(form.Program().Ends);
        ModalDriver d;
        d.step([&](QWidget *w) {
            auto *dlg = qobject_cast<TPrefsDialog *>(w);
            ASSERT_TRUE(dlg);
            EXPECT_TRUE(dlg->cbUpdate->isChecked());
            dlg->cbUpdate->setChecked(false);
            dlg->cbProxy->setChecked(true);
            dlg->edProxy->setText(QStringLiteral("proxy.example.org"));
            dlg->edProxy->setModified(true);
            setRange(dlg->rePort, 3128);
            dlg->bbOk->click();
        });
        // Returns only when the queued step has closed the dialog with OK.
        form.EditSettings(Ord(TPrefsPage::Start));
        EXPECT_TRUE(d.done());
        form.EndProgram();
    }
    // the next start, with the defaults of a new program in memory
    SetDefaultSettings(place.program.Settings, QStringLiteral("C:\\Docs\\orvane\\"), QStringLiteral("Drive?"));
    TBuMainForm form(place.program);
    TCmdLineContext cmd;
    form.Program().Run({QStringLiteral("/ini:") + ini}, cmd);
    const TOrvStartSettings &st = place.program.Settings.StartSettings;
    EXPECT_FALSE(st.CheckUpdates);
    EXPECT_TRUE(st.ProxySettings.UseProxy);
    EXPECT_EQ(st.ProxySettings.Server, QStringLiteral("proxy.example.org"));
    EXPECT_EQ(st.ProxySettings.Port, 3128);
    ModalDriver d;
    d.step([&](QWidget *w) {
        auto *dlg = qobject_cast<TPrefsDialog *>(w);
        ASSERT_TRUE(dlg);
        EXPECT_FALSE(dlg->cbUpdate->isChecked());
        EXPECT_EQ(dlg->edProxy->text(), QStringLiteral("proxy.example.org"));
        dlg->bbCancel->click();
    });
    form.EditSettings(Ord(TPrefsPage::Start));
    EXPECT_TRUE(d.done());
    form.EndProgram();
}

// A first start (no configuration in the settings folder) asks how to begin; the ticked box opens
// the preferences on the copy page. Once the configuration exists, nothing is asked.
TEST_F(Prefs, FirstStartAsksAndOffersThePreferences)
{
    // the settings folder of a program without a per-user data folder: its own folder
    TCmdLineContext cmd;
    cmd.ProgramFolder = QStringLiteral("C:\\Fresh\\");
    // The folder has to exist but holds no orvane.ini, which is what makes this a first start.
    QDir().mkpath(place.drives.host(cmd.ProgramFolder));
    QString question;
    int prefsPage = -1;
    {
        TBuMainForm form(place.program);
        ModalDriver d;
        // Two dialogs in a row: the question, where the box is ticked and the first button
        // pressed, and then the preferences that the ticked box asks for. Both open while Run is
        // still working, so the steps are queued before it.
        d.step([&](QWidget *w) {
             auto *box = qobject_cast<TSelectDialog *>(w);
             ASSERT_TRUE(box) << w->metaObject()->className();
             question = box->stCaption->text();
             box->cbOption->setChecked(true);
             box->Buttons.value(0)->click(); // "Default"
         })
            .stepNew([&](QWidget *w) {
                auto *dlg = qobject_cast<TPrefsDialog *>(w);
                ASSERT_TRUE(dlg) << w->metaObject()->className();
                prefsPage = dlg->PageIndex();
                dlg->bbOk->click();
            });
        form.Program().Run({}, cmd);
        EXPECT_TRUE(d.done());
        form.EndProgram();
    }
    EXPECT_TRUE(question.contains(QStringLiteral("started for the first time"))) << question.toStdString();
    EXPECT_EQ(prefsPage, Ord(TPrefsPage::Copy));
    // Stops the test if nothing was saved, since the second start below depends on this file.
    ASSERT_TRUE(place.drives.read(QStringLiteral("C:\\Fresh\\orvane.ini")).size() > 0);

    // the next start finds its configuration: no question
    TBuMainForm form(place.program);
    bool asked = false;
    // The timer also fires inside a modal loop, so an unexpected question is noted and closed
    // instead of blocking Run for good.
    QTimer::singleShot(500, [&] {
        if (QWidget *m = QApplication::activeModalWidget()) {
            asked = true;
            m->close();
        }
    });
    form.Program().Run({}, cmd);
    // Waits beyond the 500 ms of the timer, so the timer has fired before asked is checked even
    // when Run returns at once.
    QTest::qWait(700);
    EXPECT_FALSE(asked);
    form.EndProgram();
}

} // namespace
