// The option controls of the task window offscreen, driven by object name: options set on each
// page are saved and the task file compared; "Apply changes" takes over only the page shown;
// the task password; the mail box whose dialog is cancelled; the shadow-copy box and the buttons
// of dialogs that are not there.
#include "tasks/ui/BackupForm.h"
#include "tasks/ui/OptionPages.h"
#include "tasks/ui/TaskDialogs.h"

#include "foundation/Destinations.h"
#include "foundation/OrvUtils.h"
#include "foundation/UnicodeIniFile.h"
#include "foundation/ProgramContext.h"
#include "ui/RadioGroup.h"
#include "platform/WinDrives.h"

#include "support/ProgramRun.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "support/gui/Children.h"
#include "support/gui/ModalDriver.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

using orvtest::ModalDriver;

namespace {

using orvtest::child;

void click(QWidget *w, const char *name) { child<QAbstractButton>(w, name)->click(); }

void choose(QWidget *w, const char *name, int index)
{
    auto *c = child<QComboBox>(w, name);
    c->setCurrentIndex(index);
    emit c->activated(index);
}

ModalDriver::Step answer(TModalResult result)
{
    return [result](QWidget *w) {
        for (TButton *b : w->findChildren<TButton *>())
            if (b->isVisible() && b->ModalResult() == result) {
                b->click();
                return;
            }
        QString t;
        for (QLabel *l : w->findChildren<QLabel *>())
            t += l->text() + QLatin1Char(' ');
        ADD_FAILURE() << "no button for result " << result << " in " << w->windowTitle().toStdString() << ": "
                      << t.toStdString();
    };
}

// Closes an error box by its only button.
void closeBox(QWidget *w)
{
    for (TButton *b : w->findChildren<TButton *>())
        if (b->isVisible()) {
            b->click();
            return;
        }
    ADD_FAILURE() << "no button in " << w->windowTitle().toStdString();
}

// Types into the first line edit of a dialog and presses OK.
ModalDriver::Step typeAndOk(const QString &text)
{
    return [text](QWidget *w) {
        if (auto *e = w->findChild<QLineEdit *>())
            e->setText(text);
        answer(mrOk)(w);
    };
}

QString texts(QWidget *w)
{
    QString t;
    for (QLabel *l : w->findChildren<QLabel *>())
        t += l->text();
    return t;
}

class OptionPages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *f : {"C:\\data\\docs\\a.txt", "C:\\data\\more\\b.txt"})
            drives.write(QLatin1String(f), QByteArray(f));
        drives.write(QStringLiteral("C:\\Tasks\\keep"), "");
        drives.write(QStringLiteral("C:\\backup\\keep"), "");
    }
    void TearDown() override { orvtest::closeLeftoverWindows(); }

    std::unique_ptr<TBackupForm> Open(const QString &file = QString())
    {
        auto form = std::make_unique<TBackupForm>(program, &settings);
        form->ActTaskName = file;
        form->PickFolder = [this](const QString &, const QString &) { return folders.isEmpty() ? QString() : folders.takeFirst(); };
        form->PickSaveFile = [this](const QString &, const QString &, const QString &) { return saveName; };
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        child<QComboBox>(form.get(), "DestCombo")->setEditText(QStringLiteral("C:\\backup"));
        folders = {QStringLiteral("C:\\data\\docs")};
        click(form.get(), "btFolder");
        return form;
    }

    // Saves under saveName (new task: save as) and reads the task file back.
    std::unique_ptr<TUnicodeIniFile> Save(QWidget *w)
    {
        ModalDriver d; // the confirmations of risky options
        d.step(answer(mrYes)).step(answer(mrYes));
        auto *form = static_cast<TBackupForm *>(w);
        click(form, "sbSaveTask");
        EXPECT_EQ(form->Editor.EditStatus(), TEditStatus::Saved);
        return TUnicodeIniFile::CreateForRead(saveName);
    }

    static void expectKeys(TUnicodeIniFile &ini, const std::vector<std::pair<const char *, QString>> &keys)
    {
        for (const auto &[key, value] : keys)
            EXPECT_EQ(ini.ReadString(QStringLiteral("Global"), QLatin1String(key), QStringLiteral("<missing>")), value)
                << key;
    }

    orvtest::TempDrives drives{{"C"}};
    TProgramContext program; // the program state the window is handed
    TTaskWindowSettings settings;
    QStringList folders;
    QString saveName = QStringLiteral("C:\\Tasks\\opt.buj");
};

} // namespace

// Method, backup mode, processing and the miscellaneous boxes of "Task settings" reach the file.
TEST_F(OptionPages, TaskSettingsPageWritesTheTaskFile)
{
    auto form = Open();
    QWidget *f = form.get();
    form->pcMain->setCurrentWidget(form->tsSettings);
    click(f, "rbOrigin");
    choose(f, "BuModeCB", Ord(TBackupMode::Differential));
    click(f, "cbVerify");
    click(f, "cbDelDir");
    click(f, "cbCompress");
    EXPECT_TRUE(child<QCheckBox>(f, "cbZipCompress")->isVisible());
    click(f, "cbCreationTime"); // off
    auto ini = Save(f);
    expectKeys(*ini, {{"DestMode", "1"}, {"ClearDest", "1"}, {"UseArch", "1"}, {"ArchBit", "0"},
                      {"Verify", "1"}, {"EmptyDirs", "1"}, {"Compress", "1"}, {"CreationTime", "0"},
                      {"SyncMode", "0"}, {"CopySummary", "0"}});

    // zip per drive with 10 MiB parts; "Differential" turns into "Full (new)"
    click(f, "rbZip");
    click(f, "rbZipDir");
    EXPECT_EQ(child<QComboBox>(f, "BuModeCB")->currentIndex(), int(TBackupMode::Full));
    EXPECT_FALSE(child<QComboBox>(f, "BuModeCB")->isEnabled());
    EXPECT_TRUE(child<QWidget>(f, "pnZip")->isVisible());
    choose(f, "cbZipSize", 1);
    child<QLineEdit>(f, "ZipNameEdit")->setText(QStringLiteral("arch-%date%"));
    emit child<QLineEdit>(f, "ZipNameEdit")->textEdited(QStringLiteral("arch-%date%"));
    ini = Save(f);
    expectKeys(*ini, {{"DestMode", "6"}, {"ZipSize", "10485760"}, {"ClearDest", "0"}, {"ZipName", "arch-%date%"},
                      {"CreationTime", "0"}});

    // a size below 64 KiB is refused and falls back to "unlimited"
    {
        ModalDriver d;
        QString shown;
        d.step([&shown](QWidget *w) { shown = texts(w); }).step(closeBox);
        form->Pages->SetZipSizeText(QStringLiteral("65535"));
        EXPECT_TRUE(d.done());
        EXPECT_TRUE(shown.contains(QStringLiteral("Invalid size value!"))) << shown.toStdString();
    }
    EXPECT_EQ(form->Editor.Settings().MaxZipSize, 0);
    form->Pages->SetZipSizeText(QStringLiteral("64 KiB"));
    EXPECT_EQ(form->Editor.Settings().MaxZipSize, 65536);
    form->Editor.SetEditStatus(TEditStatus::Saved);
}

// The caption's " (S)" follows the synchronisation as it is switched on and off.
TEST_F(OptionPages, CaptionSaysWhetherTheTaskSynchronises)
{
    auto form = Open();
    QWidget *f = form.get();
    form->pcMain->setCurrentWidget(form->tsOptions);
    auto *caption = child<QLabel>(f, "laTaskName");
    EXPECT_FALSE(caption->text().endsWith(QStringLiteral(" (S)"))) << caption->text().toStdString();
    {
        ModalDriver d;
        d.step(answer(mrYes));
        choose(f, "cbSync", 1);
        EXPECT_TRUE(d.done());
    }
    EXPECT_TRUE(caption->text().endsWith(QStringLiteral(" (S)"))) << caption->text().toStdString();
    choose(f, "cbSync", 0);
    EXPECT_FALSE(caption->text().endsWith(QStringLiteral(" (S)"))) << caption->text().toStdString();
    form->Editor.SetEditStatus(TEditStatus::Saved);
}

// Synchronisation, security copies and the option pages of "Other options" reach the file.
TEST_F(OptionPages, OtherOptionsPageWritesTheTaskFile)
{
    auto form = Open();
    QWidget *f = form.get();
    TOptionPages *p = form->Pages;
    form->pcMain->setCurrentWidget(form->tsOptions);
    {
        ModalDriver d; // "Enabling synchronization will delete files ..."
        QString shown;
        d.step([&shown](QWidget *w) { shown = texts(w); }).step(answer(mrYes));
        choose(f, "cbSync", 1);
        EXPECT_TRUE(d.done());
        EXPECT_TRUE(shown.contains(QStringLiteral("Enabling synchronization"))) << shown.toStdString();
    }
    click(f, "rbSyncBefore");
    click(f, "KeepBakCB");
    click(f, "KeepSyncCB");
    EXPECT_FALSE(child<QCheckBox>(f, "cbSyncRecycle")->isEnabled()); // security copies on sync lock it

    auto apply = [&](int row, const std::function<void()> &edit) {
        p->lbOptions->setCurrentRow(row);
        EXPECT_FALSE(p->btnApply->isEnabled());
        edit();
        EXPECT_TRUE(p->btnApply->isEnabled()) << row;
        click(f, "btnApply");
        EXPECT_FALSE(p->btnApply->isEnabled());
    };
    apply(0, [&] { p->meDesc->setPlainText(QStringLiteral("first line\nsecond, line")); });
    apply(2, [&] {
        click(f, "rbTaskLog");
        p->edLogname->setText(QStringLiteral("nightly"));
        emit p->edLogname->textEdited(QStringLiteral("nightly"));
        click(f, "cbDelLog");
    });
    apply(3, [&] {
        click(f, "rbLogLong");
        click(f, "cbWarning");
        click(f, "cbErrSummary");
    });
    apply(4, [&] {
        click(f, "rbChgUpper");
        click(f, "rbRepl");
        p->edReplChar->setText(QStringLiteral("_"));
    });
    apply(5, [&] {
        click(f, "cbIgnoreJunctions");
        click(f, "cbJunctions");
        click(f, "cbFollowJunction");
    });
    apply(6, [&] {
        p->reBuffer->setValue(1024);
        click(f, "cbUseCache");
    });
    apply(7, [&] {
        p->reTimeout->setValue(120);
        p->reTimeoutMax->setValue(9);
    });
    apply(8, [&] {
        click(f, "rbPrioHigh");
        click(f, "cbReduceLoad");
    });
    apply(9, [&] { p->reSpeed->setValue(500); });
    apply(10, [&] { click(f, "cbTimestamp"); });
    apply(11, [&] { click(f, "cbSkipDir"); });
    apply(12, [&] { click(f, "cbScanDirs"); });
    apply(13, [&] {
        click(f, "cbNoDisplay");
        click(f, "cbErrorList");
    });
    apply(14, [&] { click(f, "cbNoVolume"); });
    auto ini = Save(f);
    // log: long (2) + skipped files (4) + summary (0x80) + delete previous (0x100) + error list (0x400)
    expectKeys(*ini, {{"SyncMode", "1"}, {"SyncBefore", "1"}, {"BakFiles", "1"}, {"SyncFiles", "1"},
                      {"UseRecycler", "0"}, {"Note", "#first line#,#second, line#"}, {"LogName", "nightly.log"},
                      {"LogFile", QString::number(2 | 4 | 0x80 | 0x100 | 0x400)}, {"ChangeNames", "2"},
                      {"ReplMode", "1"}, {"ReplChar", "95"}, {"IgnoreJunctions", "0"}, {"AllowJunctions", "1"},
                      {"FollowJunctions", "1"}, {"BufferSize", "1048576"}, {"NoWriteCache", "1"},
                      {"Timeout", "120"}, {"TimeoutMax", "9"}, {"Priority", QString::number(int(TThreadPriority::Higher))},
                      {"MaxLoad", "0"}, {"Speed", "500"}, {"TimestampFile", "1"}, {"SkipUnavailDir", "1"},
                      {"ScanDirectories", "1"}, {"AllowDisplayOff", "1"}, {"NoVolumeCheck", "1"}});
}

// Showing another row drops what was not applied; switching the error list on sets the summary bit.
TEST_F(OptionPages, ApplyTakesOverOnlyThePageShown)
{
    auto form = Open();
    TOptionPages *p = form->Pages;
    form->pcMain->setCurrentWidget(form->tsOptions);
    p->lbOptions->setCurrentRow(9);
    p->reSpeed->setValue(777);
    p->lbOptions->setCurrentRow(10);
    EXPECT_EQ(form->Editor.Settings().MaxRate, 0);
    p->lbOptions->setCurrentRow(9);
    EXPECT_EQ(p->reSpeed->value(), 0);

    // a buffer stored above the maximum shows and applies as the maximum
    form->Editor.Settings().TaskBufferSize = 2000000 * 1024;
    p->ShowOptionsPage(6);
    EXPECT_EQ(p->reBuffer->value(), 524288);
    p->ApplyClick();
    EXPECT_EQ(form->Editor.Settings().TaskBufferSize, 524288 * 1024);

    // switching the error list on sets the summary bit, switching it off leaves it
    form->Editor.Settings().TaskLogMode = 2;
    p->ShowOptionsPage(13);
    p->cbErrorList->click();
    p->ApplyClick();
    EXPECT_EQ(form->Editor.Settings().TaskLogMode & 0x80, 0x80);
    p->ShowOptionsPage(13);
    p->cbErrorList->click();
    p->ApplyClick();
    EXPECT_FALSE(form->Editor.Settings().ShowErrors);
    EXPECT_EQ(form->Editor.Settings().TaskLogMode & 0x80, 0x80);
    form->Editor.SetEditStatus(TEditStatus::Saved);
}

// A task password is set without a question; changing it asks for the current one.
TEST_F(OptionPages, TaskPasswordChange)
{
    auto form = Open();
    TOptionPages *p = form->Pages;
    form->pcMain->setCurrentWidget(form->tsOptions);
    p->lbOptions->setCurrentRow(1);
    auto type = [&](const QString &a, const QString &b) {
        p->edTaskPwd->setText(a);
        p->edConfPwd->setText(b);
        emit p->edConfPwd->textEdited(b);
    };
    // mismatch: error, nothing stored, Apply stays enabled
    type(QStringLiteral("one"), QStringLiteral("two"));
    {
        ModalDriver d;
        QString shown;
        d.step([&shown](QWidget *w) { shown = texts(w); }).step(closeBox);
        p->btnApply->click();
        EXPECT_TRUE(d.done());
        EXPECT_TRUE(shown.contains(QStringLiteral("Passwords do not match!"))) << shown.toStdString();
    }
    EXPECT_TRUE(form->Editor.Settings().TaskPwd.isEmpty());
    EXPECT_TRUE(p->btnApply->isEnabled());
    // first password: no question
    type(QStringLiteral("secret"), QStringLiteral("secret"));
    p->btnApply->click();
    EXPECT_EQ(form->Editor.Settings().TaskPwd, QStringLiteral("secret"));
    // change with a wrong current password: refused
    type(QStringLiteral("other"), QStringLiteral("other"));
    {
        ModalDriver d;
        QString shown;
        d.step(typeAndOk(QStringLiteral("wrong"))).step([&shown](QWidget *w) { shown = texts(w); }).step(closeBox);
        p->btnApply->click();
        EXPECT_TRUE(d.done());
        EXPECT_TRUE(shown.contains(QStringLiteral("Unauthorized attempt to change the password!"))) << shown.toStdString();
    }
    EXPECT_EQ(form->Editor.Settings().TaskPwd, QStringLiteral("secret"));
    EXPECT_TRUE(p->btnApply->isEnabled());
    // with the current one: changed
    {
        ModalDriver d;
        d.step(typeAndOk(QStringLiteral("secret")));
        p->btnApply->click();
        EXPECT_TRUE(d.done());
    }
    EXPECT_EQ(form->Editor.Settings().TaskPwd, QStringLiteral("other"));
    form->Editor.SetEditStatus(TEditStatus::Saved);
}

// Cancelling the mail dialog opened by its box unchecks the box and leaves the edit state alone.
TEST_F(OptionPages, CancelledMailDialogKeepsTheEditState)
{
    auto form = Open();
    QWidget *f = form.get();
    TOptionPages *p = form->Pages;
    form->pcMain->setCurrentWidget(form->tsOptions);
    bool confirm = false;
    int opened = 0;
    p->MailDialog = [&](TTaskSettings &s) {
        ++opened;
        EXPECT_EQ(s.MailMode, TMailMode::EveryRun);
        s.MailData.SMTP = QStringLiteral("mail.example.org");
        return confirm;
    };
    p->UpdateSettingsView();

    // unsaved changes stay unsaved
    ASSERT_EQ(form->Editor.EditStatus(), TEditStatus::Changed);
    click(f, "cbMail");
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(p->cbMail->isChecked());
    EXPECT_EQ(form->Editor.Settings().MailMode, TMailMode::Off);
    EXPECT_TRUE(form->Editor.Settings().MailData.SMTP.isEmpty());
    EXPECT_EQ(form->Editor.EditStatus(), TEditStatus::Changed);
    EXPECT_TRUE(form->sbSaveTask->isEnabled());

    // a saved task stays saved
    auto ini = Save(f);
    click(f, "cbMail");
    EXPECT_EQ(form->Editor.EditStatus(), TEditStatus::Saved);

    // confirmed: the mail settings are the task's
    confirm = true;
    click(f, "cbMail");
    EXPECT_TRUE(p->cbMail->isChecked());
    EXPECT_EQ(form->Editor.EditStatus(), TEditStatus::Changed);
    ini = Save(f);
    EXPECT_EQ(ini->ReadString(QStringLiteral("Global"), QStringLiteral("SendMail"), QString()), QStringLiteral("1"));
}

// Every option dialog has its button; shadow copies say why they are off; a cancelled FTP
// dialog keeps the local destination.
TEST_F(OptionPages, DialogButtonsAndShadowCopy)
{
    auto form = Open();
    QWidget *f = form.get();
    form->Editor.Settings().UseVss = true;
    form->Editor.Settings().KeepBak = true;
    form->Pages->UpdateSettingsView();
    for (const TTaskDialog d : {TTaskDialog::FtpSettings, TTaskDialog::MailSettings})
        EXPECT_TRUE(TaskDialogAvailable(d));
    for (const char *b : {"ExtBtn", "btnCompare", "BakNameBtn", "paTaskLog"})
        EXPECT_TRUE(child<QWidget>(f, b)->isEnabled()) << b;
    EXPECT_FALSE(child<QWidget>(f, "SyncNameBtn")->isEnabled()); // no synchronisation
    EXPECT_FALSE(child<QCheckBox>(f, "cbUseVss")->isEnabled());
    EXPECT_FALSE(child<QCheckBox>(f, "cbUseVss")->isChecked());
    EXPECT_FALSE(form->Editor.Settings().UseVss);
    EXPECT_FALSE(child<QLabel>(f, "laVssReason")->text().isEmpty());

    // the FTP page needs its dialog: cancelled, the local page stays
    form->Pages->FtpDialog = [](TFtpParams &) { return false; };
    click(f, "rbFtp");
    EXPECT_TRUE(child<QRadioButton>(f, "rbWin")->isChecked());
    EXPECT_FALSE(form->Editor.Settings().BuFtp());

    // with a dialog the FTP page is taken and the local-only options go
    form->Pages->FtpDialog = [](TFtpParams &p) {
        p.Host = QStringLiteral("127.0.0.1");
        p.Username = QStringLiteral("me");
        return true;
    };
    click(f, "rbFtp");
    EXPECT_TRUE(form->Editor.Settings().BuFtp());
    EXPECT_FALSE(child<QLineEdit>(f, "edtFtp")->isHidden());
    EXPECT_FALSE(child<QCheckBox>(f, "cbCopyPerms")->isEnabled());
    EXPECT_FALSE(form->Editor.Settings().CreationTime);
    form->Editor.SetEditStatus(TEditStatus::Saved);
}

// The destination in its volume-label form, and the account for it.
TEST_F(OptionPages, VolumeLabelAndAccountOfTheDestination)
{
    drives.write(QStringLiteral("C:\\x"), "");
    auto form = Open();
    QWidget *f = form.get();
    form->pcMain->setCurrentWidget(form->tsSettings);
    drives.setLabel(QLatin1Char('C'), QStringLiteral("BACKUP1"));
    click(f, "btnVolume");
    EXPECT_EQ(form->DestCombo->currentText(), QStringLiteral(":BACKUP1:\\backup"));
    {
        ModalDriver d;
        d.step([](QWidget *w) {
            w->findChild<QLineEdit *>(QStringLiteral("edtName"))->setText(QStringLiteral("nas\\me"));
            w->findChild<QLineEdit *>(QStringLiteral("edtPwd"))->setText(QStringLiteral("pw"));
            answer(mrOk)(w);
        });
        click(f, "btnAccount");
        EXPECT_TRUE(d.done());
    }
    auto ini = Save(f);
    EXPECT_EQ(ini->ReadString(QStringLiteral("Global"), QStringLiteral("Destination"), QString()),
              QStringLiteral(":BACKUP1:\\backup"));
    EXPECT_EQ(ini->ReadString(QStringLiteral("User"), QStringLiteral("Username"), QString()), QStringLiteral("nas\\me"));
    EXPECT_FALSE(ini->ReadString(QStringLiteral("User"), QStringLiteral("Password"), QString()).isEmpty());
}

// A task whose method was set in the window runs in orvane with that method: one zip archive of
// the chosen name, holding the source's files.
TEST_F(OptionPages, MethodSetInTheWindowRunsInOrvane)
{
    auto form = Open();
    QWidget *f = form.get();
    form->pcMain->setCurrentWidget(form->tsSettings);
    click(f, "rbZip");
    click(f, "rbOneZip");
    child<QLineEdit>(f, "ZipNameEdit")->setText(QStringLiteral("all"));
    emit child<QLineEdit>(f, "ZipNameEdit")->textEdited(QStringLiteral("all"));
    Save(f);
    ASSERT_TRUE(form->close());

    orvtest::TempDir dir;
    const QStringList args = QStringList{QStringLiteral("/force")}
                             + orvtest::headlessOptions(dir.file(QStringLiteral("cfg/orvane.ini"))) + QStringList{saveName};
    const orvtest::ProgramResult r = orvtest::ProgramRun().args(args).drives(drives).workDir(dir.path()).run();
    ASSERT_EQ(r.exitCode, 0) << r.errText().toStdString() << r.outText().toStdString();
    QStringList files;
    QDirIterator it(drives.host(QStringLiteral("C:\\backup")), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next().section(QLatin1Char('/'), -1);
    EXPECT_TRUE(files.contains(QStringLiteral("all.zip"))) << files.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(drives.read(QStringLiteral("C:\\backup\\all.zip")).contains("a.txt"));
}

// A fixed encryption password is set through the password dialog; removing it takes the current
// one, a wrong one leaves it in place.
TEST_F(OptionPages, FixedPasswordNeedsTheCurrentOneToGo)
{
    auto form = Open();
    QWidget *f = form.get();
    TTaskSettings &s = form->Editor.Settings();
    form->pcMain->setCurrentWidget(form->tsSettings);
    click(f, "cbEncrypt");
    EXPECT_TRUE(s.Encrypt);
    EXPECT_TRUE(child<QCheckBox>(f, "cbFixPwd")->isEnabled());
    {
        ModalDriver d;
        d.step([](QWidget *w) {
            for (const char *e : {"edtPwd", "edtRepPwd"})
                w->findChild<QLineEdit *>(QLatin1String(e))->setText(QStringLiteral("Correct-Horse-9"));
            w->findChild<TButton *>(QStringLiteral("OKBtn"))->click();
        });
        click(f, "cbFixPwd");
        EXPECT_TRUE(d.done());
    }
    EXPECT_TRUE(s.FixPwd);
    EXPECT_EQ(s.CryptPwd, QStringLiteral("Correct-Horse-9"));
    EXPECT_TRUE(child<QWidget>(f, "btnCryptPassword")->isEnabled());
    {
        ModalDriver d;
        d.step(typeAndOk(QStringLiteral("guess"))).step(closeBox);
        click(f, "cbFixPwd");
        EXPECT_TRUE(d.done());
    }
    EXPECT_TRUE(child<QCheckBox>(f, "cbFixPwd")->isChecked());
    EXPECT_EQ(s.CryptPwd, QStringLiteral("Correct-Horse-9"));
    {
        ModalDriver d;
        d.step(typeAndOk(QStringLiteral("Correct-Horse-9")));
        click(f, "cbFixPwd");
        EXPECT_TRUE(d.done());
    }
    EXPECT_FALSE(child<QCheckBox>(f, "cbFixPwd")->isChecked());
    EXPECT_FALSE(s.FixPwd);
    EXPECT_TRUE(s.CryptPwd.isEmpty());
    // switching encryption off asks only while a fixed password exists
    click(f, "cbEncrypt");
    EXPECT_FALSE(s.Encrypt);
    form->Editor.SetEditStatus(TEditStatus::Saved);
}

// The log settings of the task through the log dialog itself: OK takes the mode over, the panel
// and the saved task show it; Cancel changes nothing.
TEST_F(OptionPages, LogSettingsDialogFromThePanel)
{
    auto form = Open();
    QWidget *f = form.get();
    form->pcMain->setCurrentWidget(form->tsSettings);
    form->Editor.Settings().TaskLogMode = 1;
    form->Pages->UpdateSettingsView();
    {
        ModalDriver d;
        d.step([](QWidget *w) {
            EXPECT_EQ(w->objectName(), QStringLiteral("LogDialog"));
            w->findChild<TRadioGroup *>(QStringLiteral("rgMode"))->SetItemIndex(3);
            answer(mrCancel)(w);
        });
        click(f, "paTaskLog");
        EXPECT_TRUE(d.done());
    }
    EXPECT_EQ(form->Editor.Settings().TaskLogMode & 3, 1);
    {
        ModalDriver d;
        d.step([](QWidget *w) {
            w->findChild<TRadioGroup *>(QStringLiteral("rgMode"))->SetItemIndex(3);
            answer(mrOk)(w);
        });
        click(f, "paTaskLog");
        EXPECT_TRUE(d.done());
    }
    EXPECT_EQ(form->Editor.Settings().TaskLogMode & 3, 3);
    EXPECT_TRUE(form->Pages->paTaskLog->text().endsWith(LogModeText(form->Editor.Settings().TaskLogMode)));
    auto ini = Save(f);
    EXPECT_EQ(ini->ReadInteger(QStringLiteral("Global"), QStringLiteral("LogFile"), -1) & 3, 3);

    // the daylight-saving hour the comparison dialog starts with
    EXPECT_TRUE(IgnoresDaylightHour(2, TFileSystem::Ntfs, TFileSystem::Fat));
    EXPECT_FALSE(IgnoresDaylightHour(2, TFileSystem::Ntfs, TFileSystem::Ntfs));
    EXPECT_FALSE(IgnoresDaylightHour(2, TFileSystem::Fat, TFileSystem::Fat));
    EXPECT_TRUE(IgnoresDaylightHour(1, TFileSystem::Ntfs, TFileSystem::Ntfs));
    EXPECT_FALSE(IgnoresDaylightHour(0, TFileSystem::Ntfs, TFileSystem::ExtFat));
}
