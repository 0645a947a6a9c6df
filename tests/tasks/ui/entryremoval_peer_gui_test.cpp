// The remove button of the task window with the real confirmation and message boxes: removing an
// entry only, removing it with its backup folder locally and on a real FTP server (pyftpdlib),
// the count in the report, the cases that only ask the plain question (zip, one folder for all
// entries, a source inside the destination), a password typed for the FTP deletion that stays out
// of the task, and the entry that is selected afterwards.
#include "tasks/ui/BackupForm.h"

#include "foundation/FileUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/ProgramContext.h"
#include "tasks/EntryBackupRemoval.h"
#include "tasks/FtpSettings.h"
#include "tasks/SourceList.h"
#include "ui/ConfirmDelDirDlg.h"
#include "ui/PasswordDlg.h"
#include "ui/ShowMessageDlg.h"

#include "support/FtpPeer.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "support/gui/ModalDriver.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace orvtest;

namespace {

// The confirmation window: Yes with or without the delete box, or No.
ModalDriver::Step confirmRemoval(bool deleteToo, QString *backupShown = nullptr)
{
    return [deleteToo, backupShown](QWidget *w) {
        auto *dlg = qobject_cast<TConfirmDelDirDialog *>(w);
        ASSERT_NE(dlg, nullptr) << w->metaObject()->className();
        if (backupShown)
            *backupShown = dlg->FDDir;
        dlg->cbConfirm->setChecked(deleteToo);
        dlg->YesBtn->click();
    };
}

// A message box: its text is kept, the box closed by its visible button of the given result.
ModalDriver::Step messageBox(QString *text, TModalResult result = mrOk)
{
    return [text, result](QWidget *w) {
        auto *box = qobject_cast<TShowMsgDialog *>(w);
        ASSERT_NE(box, nullptr) << w->metaObject()->className();
        if (text)
            *text = box->stInfo->text();
        for (TButton *b : box->findChildren<TButton *>())
            if (b->isVisible() && (b->ModalResult() == result || result == mrOk)) {
                b->click();
                return;
            }
        box->close();
    };
}

class EntryRemoval : public ::testing::Test
{
protected:
    void SetUp() override
    {
        drives.write(QStringLiteral("C:\\data\\a.txt"), "a");
        drives.write(QStringLiteral("C:\\other\\o.txt"), "o");
        drives.write(QStringLiteral("C:\\third\\t.txt"), "t");
        form = std::make_unique<TBackupForm>(program);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        TTaskSettings &s = form->Editor.Settings();
        s.Destination = QStringLiteral("C:\\backup");
        s.DriveId = QStringLiteral("Drv?");
        s.DestMode = StorageModes::Drives;
        for (const char *d : {"C:\\data", "C:\\other", "C:\\third"})
            ASSERT_GE(form->Editor.AddSourceFolder(QString::fromLatin1(d), false), 0);
        form->Editor.Selected = 0;
        form->FillSourceList();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        form.reset();
        closeLeftoverWindows();
    }
    QStringList paths() const
    {
        QStringList out;
        for (int i = 0; i < form->Editor.Sources().Count(); ++i)
            out << form->Editor.Sources()[i].SPath;
        return out;
    }
    void select(int i)
    {
        form->SelectedDirBox->setCurrentRow(i);
        QApplication::processEvents();
        ASSERT_EQ(form->Editor.Selected, i);
    }

    TempDrives drives{{"C"}};
    TProgramContext program; // the program state the window is handed (outlives it)
    std::unique_ptr<TBackupForm> form;
};

} // namespace

TEST_F(EntryRemoval, WhereTheBackupLiesAndWhenDeletingIsOffered)
{
    struct Case
    {
        const char *name;
        TStorageMode mode;
        bool clearDest;
        const char *dest;
        bool offer;
        const char *backupDir;
    };
    const Case cases[] = {
        {"drive folders", StorageModes::Drives, false, "C:\\backup", true, "C:\\backup\\DrvC\\data"},
        {"full path", StorageModes::Origin, false, "C:\\backup", true, "C:\\backup\\data"},
        {"root folder", StorageModes::Root, false, "C:\\backup", true, "C:\\backup\\data"},
        // every entry lies directly in the destination: deleting would take all backups
        {"one folder", StorageModes::OneDir, false, "C:\\backup", false, ""},
        {"one zip", StorageModes::OneZip, false, "C:\\backup", false, ""},
        {"zip per entry", StorageModes::ZipRoot, false, "C:\\backup", false, ""},
        {"emptied before each run", StorageModes::Drives, true, "C:\\backup", false, ""},
        {"source inside the destination", StorageModes::Drives, false, "C:\\", false, ""},
    };

    TTaskSettings &s = form->Editor.Settings();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        s.DestMode = c.mode;
        s.ClearDest = c.clearDest;
        s.Destination = QString::fromLatin1(c.dest);
        const TEntryBackupPlace p = EntryBackupPlace(s, form->Editor.Sources(), 0, false);
        EXPECT_EQ(p.Offer, c.offer);
        if (c.offer) {
            EXPECT_EQ(RemovePathDelimiter(p.BackupDir), QString::fromLatin1(c.backupDir));
        }
    }
    // a drive root as source: with drive folders it has a folder of its own, without them its
    // folder would be the destination itself
    {
        TSourceList roots;
        auto e = std::make_unique<TExtensionList>(TTimePeriod(), TSubDirMode::Normal);
        e->SPath = QStringLiteral("C:\\");
        roots.Add(std::move(e));
        s.ClearDest = false;
        s.Destination = QStringLiteral("C:\\backup");
        for (TStorageMode m : {StorageModes::Origin, StorageModes::Root}) {
            s.DestMode = m;
            EXPECT_FALSE(EntryBackupPlace(s, roots, 0, false).Offer);
        }
        s.DestMode = StorageModes::Drives;
        const TEntryBackupPlace p = EntryBackupPlace(s, roots, 0, false);
        EXPECT_TRUE(p.Offer);
        EXPECT_EQ(RemovePathDelimiter(p.BackupDir), QStringLiteral("C:\\backup\\DrvC"));
    }
    // FTP: the remote folder with "/" separators
    s.DestMode = StorageModes::Drives;
    s.ClearDest = false;
    s.DestKind = TDestKind::Ftp;
    s.FtpPar.Directory = QStringLiteral("/backup");
    const TEntryBackupPlace f = EntryBackupPlace(s, form->Editor.Sources(), 0, false);
    EXPECT_TRUE(f.Offer);
    EXPECT_TRUE(f.Ftp);
    EXPECT_EQ(f.BackupDir, QStringLiteral("/backup/DrvC/data"));
}

TEST_F(EntryRemoval, PlainQuestionWhenTheBackupIsNoFolderOfItsOwn)
{
    drives.write(QStringLiteral("C:\\backup\\a.txt"), "a");
    drives.write(QStringLiteral("C:\\backup\\o.txt"), "o");
    form->Editor.Settings().DestMode = StorageModes::OneDir;
    // No keeps the entry
    {
        ModalDriver d;
        QString text;
        d.step(messageBox(&text, mrNo));
        form->RemBtnClick();
        EXPECT_TRUE(d.done());
        EXPECT_EQ(text, QStringLiteral("Remove selected directory from task?"));
    }
    EXPECT_EQ(paths().size(), 3);
    {
        ModalDriver d;
        d.step([](QWidget *w) {
            for (TButton *b : w->findChildren<TButton *>())
                if (b->isVisible() && b->ModalResult() == mrYes)
                    b->click();
        });
        form->RemBtnClick();
        EXPECT_TRUE(d.done());
    }
    EXPECT_EQ(paths(), (QStringList{QStringLiteral("C:\\other"), QStringLiteral("C:\\third")}));
    // the files of every entry are still there
    EXPECT_TRUE(FileExists(QStringLiteral("C:\\backup\\a.txt"), true));
    EXPECT_TRUE(FileExists(QStringLiteral("C:\\backup\\o.txt"), true));
    EXPECT_EQ(form->Editor.EditStatus(), TEditStatus::Changed);
}

TEST_F(EntryRemoval, LocalBackupDeletedWithItsCount)
{
    drives.write(QStringLiteral("C:\\backup\\DrvC\\data\\a.txt"), "a");
    drives.write(QStringLiteral("C:\\backup\\DrvC\\other\\o.txt"), "o");
    // Yes without the box: the entry goes, its files stay
    {
        ModalDriver d;
        QString shown;
        d.step(confirmRemoval(false, &shown));
        form->RemBtnClick();
        EXPECT_TRUE(d.done());
        EXPECT_EQ(RemovePathDelimiter(shown), QStringLiteral("C:\\backup\\DrvC\\data"));
    }
    EXPECT_EQ(paths(), (QStringList{QStringLiteral("C:\\other"), QStringLiteral("C:\\third")}));
    EXPECT_TRUE(FileExists(QStringLiteral("C:\\backup\\DrvC\\data\\a.txt"), true));

    // with the box: the entry's folder goes, the other entries' backups stay
    QString report;
    {
        ModalDriver d;
        d.step(confirmRemoval(true)).stepNew(messageBox(&report));
        form->RemBtnClick();
        EXPECT_TRUE(d.done());
    }
    EXPECT_TRUE(report.startsWith(QStringLiteral("Directory was deleted: \"C:\\backup\\DrvC\\other")));
    EXPECT_TRUE(report.endsWith(QStringLiteral("1 file deleted"))) << report.toStdString();
    EXPECT_FALSE(DirectoryExists(QStringLiteral("C:\\backup\\DrvC\\other"), true));
    EXPECT_TRUE(FileExists(QStringLiteral("C:\\backup\\DrvC\\data\\a.txt"), true));
    EXPECT_EQ(paths(), QStringList{QStringLiteral("C:\\third")});

    // an empty backup folder
    ASSERT_TRUE(QDir().mkpath(drives.host(QStringLiteral("C:\\backup\\DrvC\\third"))));
    {
        ModalDriver d;
        d.step(confirmRemoval(true)).stepNew(messageBox(&report));
        form->RemBtnClick();
        EXPECT_TRUE(d.done());
    }
    EXPECT_TRUE(report.endsWith(QStringLiteral("No files deleted"))) << report.toStdString();
    EXPECT_TRUE(paths().isEmpty());
    EXPECT_EQ(form->Editor.Selected, -1);
    EXPECT_FALSE(form->RemBtn->isEnabled());
}

TEST_F(EntryRemoval, RemovingTheLastEntrySelectsTheNewLast)
{
    select(2);
    ModalDriver d;
    d.step(confirmRemoval(false));
    form->RemBtnClick();
    EXPECT_TRUE(d.done());
    EXPECT_EQ(form->Editor.Selected, 1);
    EXPECT_EQ(form->SelectedDirBox->currentRow(), 1);
}

TEST_F(EntryRemoval, FtpBackupDeletedAndTheTypedPasswordNotKept)
{
    TempDir root;
    for (const char *f : {"backup/DrvC/data/a.txt", "backup/DrvC/data/sub/b.txt", "backup/DrvC/other/o.txt"}) {
        const QString path = root.path() + QLatin1Char('/') + QLatin1String(f);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    FtpPeer peer;
    ASSERT_TRUE(peer.Start(FtpPeer::Mode::Plain, root.path())) << peer.Errors().toStdString();
    TTaskSettings &s = form->Editor.Settings();
    InitFtpParams(s.FtpPar);
    s.DestKind = TDestKind::Ftp;
    s.FtpPar.Host = QStringLiteral("127.0.0.1");
    s.FtpPar.Port = peer.Port();
    s.FtpPar.Username = peer.User();
    s.FtpPar.Directory = QStringLiteral("/backup");
    s.FtpPar.Password.clear();

    // the password is asked; Cancel there: no connection, the entry goes all the same
    QString report, prompt;
    {
        ModalDriver d;
        d.step(confirmRemoval(true))
            .stepNew([&prompt](QWidget *w) {
                auto *lbl = w->findChild<QLabel *>(QStringLiteral("lblPrompt"));
                ASSERT_NE(lbl, nullptr) << w->metaObject()->className();
                prompt = lbl->text();
                w->findChild<TButton *>(QStringLiteral("CancelBtn"))->click();
            })
            .stepNew(messageBox(&report));
        form->RemBtnClick();
        EXPECT_TRUE(d.done());
    }
    EXPECT_TRUE(prompt.contains(QStringLiteral("for user: orvuser"))) << prompt.toStdString();
    EXPECT_EQ(report, QStringLiteral("Connection to FTP server failed"));
    EXPECT_EQ(paths(), (QStringList{QStringLiteral("C:\\other"), QStringLiteral("C:\\third")}));
    EXPECT_TRUE(QFileInfo::exists(root.path() + QStringLiteral("/backup/DrvC/data/a.txt")));

    // the password given: the entry's folder goes on the server, the other stays
    select(0);
    {
        ModalDriver d;
        d.step(confirmRemoval(true))
            .stepNew([&peer](QWidget *w) {
                w->findChild<QLineEdit *>(QStringLiteral("edtPwd"))->setText(QString::fromUtf8(peer.Password()));
                w->findChild<TButton *>(QStringLiteral("OKBtn"))->click();
            })
            .stepNew(messageBox(&report));
        form->RemBtnClick();
        EXPECT_TRUE(d.done());
    }
    EXPECT_TRUE(report.startsWith(QStringLiteral("Directory was deleted: \"/backup/DrvC/other"))) << report.toStdString();
    EXPECT_TRUE(report.endsWith(QStringLiteral("1 file deleted"))) << report.toStdString();
    EXPECT_FALSE(QFileInfo::exists(root.path() + QStringLiteral("/backup/DrvC/other")));
    EXPECT_TRUE(QFileInfo::exists(root.path() + QStringLiteral("/backup/DrvC/data/sub/b.txt")));
    // the password typed for the deletion stays out of the task
    EXPECT_TRUE(s.FtpPar.Password.isEmpty());
}
