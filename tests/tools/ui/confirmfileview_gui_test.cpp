// Looking at a file from the file confirmation window: the stored copy is unpacked into the
// temporary folder in every single-file form (asking for the password of an encrypted one, a
// wrong one said and forgotten), "Show file" and "Compare file" start the external programs with
// the files in the right order and quoting, a missing current file is said instead, and the
// temporary files go with the window.
#include "tools/ui/ConfirmFileView.h"
#include "tools/ui/ConfirmFilesDlg.h"
#include "tools/ui/ExtViewDlg.h"

#include "tools/ToolTestSupport.h"

#include "foundation/FileUtils.h"
#include "foundation/UnicodeIniFile.h"
#include "support/gui/ModalDriver.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTest>

using namespace tt;
using orvtest::ModalDriver;

namespace {

// An empty viewer makes the file itself the thing to start, with no parameters, so the system
// picks the program. With a viewer the file moves to the parameters, unquoted even though "a
// b.txt" has a space. The working folder is the folder of the viewed file in both cases, not that
// of the viewer.
TEST(ConfirmFileView, ProgramCalls)
{
    struct Case
    {
        // viewer and file are the input; file0 and params are the File and Params expected from
        // them.
        QString viewer, file, file0, params;
    } views[] = {
        {QString(), QStringLiteral("C:\\T\\a b.txt"), QStringLiteral("C:\\T\\a b.txt"), QString()},
        {QStringLiteral("C:\\Bin\\view"), QStringLiteral("C:\\T\\a b.txt"), QStringLiteral("C:\\Bin\\view"),
         QStringLiteral("C:\\T\\a b.txt")},
    };
    for (const Case &c : views) {
        const TShellCall call = ViewCall(c.viewer, c.file);
        EXPECT_EQ(call.File, c.file0);
        EXPECT_EQ(call.Params, c.params);
        EXPECT_EQ(call.Dir, QStringLiteral("C:\\T\\"));
    }
    // The current file comes first, the unpacked copy second and the options last, although the
    // options are passed in before the files. Quotes are put only round the path with a space.
    const TShellCall cmp = CompareCall(QStringLiteral("C:\\Bin\\diff"), QStringLiteral("/x"),
                                       QStringLiteral("C:\\Data\\my file.txt"), QStringLiteral("C:\\T\\f.txt"));
    EXPECT_EQ(cmp.File, QStringLiteral("C:\\Bin\\diff"));
    EXPECT_EQ(cmp.Params, QStringLiteral("\"C:\\Data\\my file.txt\" C:\\T\\f.txt /x"));
    // The options depend on the program's path: WinMergeU gets its own set, a program without
    // known defaults gets an empty string.
    EXPECT_EQ(DefaultCompareOptions(QStringLiteral("C:\\Programs\\WinMerge\\WinMergeU")),
              QStringLiteral("/e /x /s /u /wl /wr"));
    EXPECT_EQ(DefaultCompareOptions(QStringLiteral("C:\\Bin\\meld")), QString());
}

// Wires a TFileViewPreparer to the test instead of to dialogs: error texts collect in boxes,
// passwords come from answers, and asked counts the questions. stored() supplies the backup and
// the list that Prepare works on.
class ConfirmView : public ToolFixture
{
protected:
    void SetUp() override
    {
        ToolFixture::SetUp();
        makeDir(QStringLiteral("C:\\Tmp"));
        preparer.TempFolder = QStringLiteral("C:\\Tmp\\");
        preparer.ErrorBox = [this](const QString &t) { boxes << t; };
        preparer.AskPassword = [this](const QString &, QString &p) {
            // The question is counted before the answer is looked at, so a cancelled one counts
            // too. An empty answer stands for Cancel and stays in the list; a password is taken
            // out, so asking again without a new answer is a cancel.
            ++asked;
            if (answers.isEmpty() || answers.first().isEmpty())
                return false;
            p = answers.takeFirst();
            return true;
        };
    }
    void TearDown() override
    {
        orvtest::closeLeftoverWindows();
        ToolFixture::TearDown();
    }
    // One stored copy of C:\Data\f.txt in E:\Bak, as the list of a restore shows it.
    int stored(Form f)
    {
        write(QStringLiteral("C:\\Data\\f.txt"), content);
        const QString dst = QStringLiteral("E:\\Bak\\f.txt") + storageExt(f);
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and this
        // function has to return the entry's index.
        EXPECT_EQ(backupFile(f, QStringLiteral("C:\\Data\\f.txt"), dst), 0u);
        // Each call starts a new list and drops the former one, so an index or an entry from an
        // earlier call must not be used after it.
        list = std::make_unique<TFileTransferList>();
        list->AddItem(QStringLiteral("E:\\Bak"), TFileType::Root, QStringLiteral("E:\\Bak\\"), QStringLiteral("C:\\Data\\"), 0, 0);
        list->AddItem(QStringLiteral("E:\\Bak"), TFileType::Dir, QStringLiteral("E:\\Bak\\"), QStringLiteral("C:\\Data\\"), 0, 0, 0,
                      0, 0, false, false, false, true);
        // Enc is the form that is encrypted without being compressed, so the compressed and
        // encrypted flags are set independently.
        const bool comp = f == Form::Gz || f == Form::Gze || f == Form::Zip || f == Form::ZipAes;
        // The restored size is the real one, 16 bytes times 500 = 8000; the stored size is a fixed
        // 10 for every form and not measured.
        return list->AddItem(QStringLiteral("f.txt"), TFileType::File, dst, QStringLiteral("C:\\Data\\f.txt"), 40000, 0, 0,
                             content.size(), 10, comp, f == Form::Zip || f == Form::ZipAes, encrypted(f), true);
    }

    const QByteArray content = QByteArray("the stored text\n").repeated(500);
    std::unique_ptr<TFileTransferList> list;
    TFileViewPreparer preparer;
    QStringList boxes, answers;
    int asked = 0;
};

TEST_F(ConfirmView, EveryStoredFormIsUnpackedForViewing)
{
    for (Form f : {Form::Plain, Form::Gz, Form::Gze, Form::Enc, Form::Zip, Form::ZipAes}) {
        SCOPED_TRACE(formName(f));
        // The preparer keeps a password that worked. Without clearing it, the second encrypted
        // form would open without a question and the count of 1 below would fail.
        preparer.CryptPwd.clear();
        asked = 0;
        answers = {QStringLiteral("secret")};
        const int e = stored(f);
        const QString file = preparer.Prepare(*list, e);
        ASSERT_FALSE(file.isEmpty()) << boxes.join(u'|').toStdString();
        EXPECT_EQ(drives.read(file), content);
        EXPECT_EQ(asked, encrypted(f) ? 1 : 0);
        if (f == Form::Plain)
            EXPECT_EQ(file, list->GetFileTransferInfo(e)->Source()); // shown where it lies
        else
            EXPECT_EQ(file, QStringLiteral("C:\\Tmp\\f.txt"));
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
    // the temporary copies go, the backup stays
    preparer.DeleteTempFiles();
    EXPECT_FALSE(FileExists(QStringLiteral("C:\\Tmp\\f.txt")));
    EXPECT_TRUE(FileExists(QStringLiteral("E:\\Bak\\f.txt.zip")));
}

TEST_F(ConfirmView, WrongOrNoPasswordShowsNothing)
{
    const int e = stored(Form::Enc);
    answers = {QStringLiteral("wrong")};
    EXPECT_TRUE(preparer.Prepare(*list, e).isEmpty());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("is invalid!"))) << boxes[0].toStdString();
    // A kept wrong password would be tried again on the next call, and the user would never get to
    // correct it.
    EXPECT_TRUE(preparer.CryptPwd.isEmpty()); // forgotten
    // cancelled: no box
    answers = {QString()};
    EXPECT_TRUE(preparer.Prepare(*list, e).isEmpty());
    EXPECT_EQ(boxes.size(), 1);
    // the right one is kept for the next file
    answers = {QStringLiteral("secret")};
    EXPECT_FALSE(preparer.Prepare(*list, e).isEmpty());
    EXPECT_FALSE(preparer.Prepare(*list, e).isEmpty());
    // One question each for the wrong, the cancelled and the right password. The fourth Prepare
    // uses the kept one; had it asked, the empty answers would have cancelled it.
    EXPECT_EQ(asked, 3);
}

TEST_F(ConfirmView, ShowAndCompareFromTheWindow)
{
    const int e = stored(Form::Gz);
    TConfirmRequest req;
    req.Mode = TConfMode::Restore;
    req.Source = QStringLiteral("E:\\Bak\\");
    req.Dest = QStringLiteral("C:\\Data");
    req.Count = 1;
    req.ContextMode = 2;
    // This is a reference to settings that outlive the window, so they are copied before the
    // change and put back at the end for the tests that follow.
    TFileViewPrograms &programs = FileViewPrograms(QString());
    const TFileViewPrograms savedPrograms = programs;
    write(QStringLiteral("C:\\Bin\\diff"), "#!/bin/sh\n");
    programs = {QString(), QStringLiteral("C:\\Bin\\diff"), QStringLiteral("-u")};

    TConfirmFiles dlg;
    QList<TShellCall> calls;
    // Calls are only recorded here, so no external program runs.
    dlg.Shell = [&calls](const TShellCall &c) { calls << c; };
    dlg.Viewer.TempFolder = QStringLiteral("C:\\Tmp\\");
    dlg.Prepare(req, *list);
    ASSERT_EQ(dlg.Rows().size(), 1);
    // Rows() holds indexes into the transfer list, not row numbers: the one file is row 0 but
    // entry e.
    ASSERT_EQ(dlg.Rows().at(0), e);
    // The click handlers take no argument; the current row tells them which file is meant.
    dlg.lvFiles->setCurrentIndex(dlg.lvFiles->model()->index(0, 0));
    dlg.ShowFileClick();
    dlg.CompareFileClick();
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0].File, QStringLiteral("C:\\Tmp\\f.txt"));
    EXPECT_EQ(drives.read(calls[0].File), content); // the unpacked copy, opened by its program
    EXPECT_TRUE(calls[0].Params.isEmpty());
    EXPECT_EQ(calls[1].File, QStringLiteral("C:\\Bin\\diff"));
    // Neither path has a space, so no quotes appear: current file, unpacked copy, then the
    // configured "-u".
    EXPECT_EQ(calls[1].Params, QStringLiteral("C:\\Data\\f.txt ") + calls[0].File + QStringLiteral(" -u"));
    EXPECT_TRUE(dlg.miCompareFile->isVisible());

    // the current file gone: said, nothing started
    RemoveFileForced(QStringLiteral("C:\\Data\\f.txt"));
    QString text;
    {
        ModalDriver d;
        // The step has to be queued before the click, since the message box blocks
        // CompareFileClick until Return closes it.
        d.step([&text](QWidget *w) {
            for (QLabel *l : w->findChildren<QLabel *>())
                text += l->text();
            QTest::keyClick(w, Qt::Key_Return);
        });
        dlg.CompareFileClick();
        EXPECT_TRUE(d.done());
    }
    EXPECT_TRUE(text.contains(QStringLiteral("Original file not found: \"C:\\Data\\f.txt\""))) << text.toStdString();
    EXPECT_EQ(calls.size(), 2);

    // a clean-up confirmation offers nothing of this
    req.Mode = TConfMode::CleanupFiles;
    req.ContextMode = 0;
    dlg.Prepare(req, *list);
    dlg.lvFiles->setCurrentIndex(dlg.lvFiles->model()->index(0, 0));
    dlg.ShowFileClick();
    // The handler is called directly with a row selected, yet the count stays at 2: the mode
    // itself blocks viewing, not just a hidden button.
    EXPECT_EQ(calls.size(), 2);
    // isVisibleTo also works for a window that was never shown, as here.
    EXPECT_FALSE(dlg.btViewerSettings->isVisibleTo(&dlg));
    programs = savedPrograms;
}

TEST_F(ConfirmView, ProgramsDialogWritesBackOnOkOnly)
{
    TFileViewPrograms p{QStringLiteral("C:\\Bin\\view"), QString(), QString()};
    {
        ModalDriver d;
        d.step([](QWidget *w) {
            auto *dlg = qobject_cast<TExternalViewerDialog *>(w);
            ASSERT_NE(dlg, nullptr);
            EXPECT_EQ(dlg->edViewer->text(), QStringLiteral("C:\\Bin\\view"));
            // Replaces the file selection, which would otherwise open a second modal window inside
            // this step.
            dlg->PickProgram = [](const QString &, const QString &) { return QStringLiteral("C:\\Tools\\WinMerge\\WinMergeU"); };
            dlg->btCompare->click();
            // Picking the program also filled in the options, which were empty in p.
            EXPECT_EQ(dlg->edOptions->text(), QStringLiteral("/e /x /s /u /wl /wr"));
            dlg->btOk->click();
        });
        EXPECT_TRUE(ShowExternalViewerDialog(p));
        EXPECT_TRUE(d.done());
    }
    EXPECT_EQ(p.CompProg, QStringLiteral("C:\\Tools\\WinMerge\\WinMergeU"));
    EXPECT_EQ(p.CompOpt, QStringLiteral("/e /x /s /u /wl /wr"));
    {
        ModalDriver d;
        d.step([](QWidget *w) {
            auto *dlg = qobject_cast<TExternalViewerDialog *>(w);
            ASSERT_NE(dlg, nullptr);
            // This edit must be lost: after Cancel the function returns false and ViewProg is
            // still the old path.
            dlg->edViewer->setText(QStringLiteral("C:\\Other"));
            dlg->btCancel->click();
        });
        EXPECT_FALSE(ShowExternalViewerDialog(p));
        EXPECT_TRUE(d.done());
    }
    EXPECT_EQ(p.ViewProg, QStringLiteral("C:\\Bin\\view"));

    // the settings file keeps them in "Utilities" beside the other keys there
    const QString ini = QStringLiteral("C:\\Cfg\\orvane.ini");
    // The section already has foreign keys, so the test shows that saving adds to it and does not
    // replace it.
    write(ini, "[Utilities]\r\nCount=1\r\nApp00=X|C:\\x\r\n");
    SaveFileViewPrograms(ini, p);
    TUnicodeIniFile back(ini, TUnicodeIniFile::TOpenMode::Read);
    EXPECT_EQ(back.ReadString(QStringLiteral("Utilities"), QStringLiteral("App00"), QString()), QStringLiteral("X|C:\\x"));
    EXPECT_EQ(back.ReadString(QStringLiteral("Utilities"), QStringLiteral("CompareProg"), QString()),
              QStringLiteral("C:\\Tools\\WinMerge\\WinMergeU"));
    EXPECT_EQ(back.ReadString(QStringLiteral("Utilities"), QStringLiteral("CompareOptions"), QString()),
              QStringLiteral("/e /x /s /u /wl /wr"));
}

} // namespace
