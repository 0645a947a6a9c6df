// The task window used as a person uses it: what is typed into a box and then saved (by the
// button's key, or by answering the save question when the window closes) is in the task file,
// even though the box still has the keyboard; "Start backup" saves the task shown and has the
// main window run its file; a Windows path typed into the save dialog is where the task goes; the
// buttons and pages read in German under the German catalogue.
#include "tasks/ui/BackupForm.h"
#include "tasks/ui/OptionPages.h"
#include "tasks/ui/SelectionPages.h"

#include "foundation/FileUtils.h"
#include "foundation/ProgramContext.h"
#include "foundation/UnicodeIniFile.h"

#include "foundation/GetText.h"
#include "foundation/LangUtils.h"
#include "support/ShippedLanguage.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "support/gui/Children.h"
#include "support/gui/ModalDriver.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

using orvtest::child;
using orvtest::ModalDriver;

namespace {

using orvtest::answer;

class TaskWindowKeyboard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *f : {"C:\\data\\a.txt", "C:\\data\\big.txt"})
            drives.write(QLatin1String(f), QByteArray(f));
        drives.write(QStringLiteral("C:\\Tasks\\keep"), "");
    }
    void TearDown() override
    {
        orvtest::closeLeftoverWindows();
        MainWindowLinks() = TMainWindowLinks();
    }

    // A saved task of one folder to C:\backup, open in the window, which has the keyboard.
    std::unique_ptr<TBackupForm> OpenSaved()
    {
        auto form = std::make_unique<TBackupForm>(program, &settings);
        form->PickFolder = [](const QString &, const QString &) { return QStringLiteral("C:\\data"); };
        form->PickSaveFile = [this](const QString &, const QString &, const QString &) { return file; };
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        child<QComboBox>(form.get(), "DestCombo")->setEditText(QStringLiteral("C:\\backup"));
        child<QAbstractButton>(form.get(), "btFolder")->click();
        child<QAbstractButton>(form.get(), "sbSaveTask")->click();
        EXPECT_TRUE(FileExists(file));
        EXPECT_EQ(form->Editor.EditStatus(), TEditStatus::Saved);
        return form;
    }

    // Types into a box that has the keyboard, as a person does (what was there replaced).
    static void typeInto(QWidget *box, const QString &text)
    {
        box->setFocus(Qt::MouseFocusReason);
        QWidget *target = QApplication::focusWidget();
        ASSERT_TRUE(target != nullptr);
        QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(target, text);
    }

    QString value(const char *section, const char *key) const
    {
        return TUnicodeIniFile::CreateForRead(file)->ReadString(QLatin1String(section), QLatin1String(key),
                                                                 QStringLiteral("<missing>"));
    }

    orvtest::TempDrives drives;
    TProgramContext program;
    TTaskWindowSettings settings;
    const QString file = QStringLiteral("C:\\Tasks\\typed.buj");
};

} // namespace

// Each box whose value is taken over when it is left, typed into and then saved in both ways a
// person saves without leaving it: Alt+S (the button's key does not move the keyboard) and the
// save question of the closing window (Esc).
TEST_F(TaskWindowKeyboard, ValueTypedIntoABoxIsSavedWhileTheBoxHasTheKeyboard)
{
    struct Case
    {
        const char *what;
        bool closeWindow; // else Alt+S
        std::function<QWidget *(TBackupForm *)> prepare; // the box, ready to be typed into
        QString typed;
        const char *section, *key, *expected;
    };
    auto zipSize = [](TBackupForm *f) -> QWidget * {
        f->pcMain->setCurrentWidget(f->tsSettings);
        f->Pages->rbZip->click();
        return f->Pages->cbZipSize;
    };
    auto maxSize = [](TBackupForm *f) -> QWidget * {
        f->pcSelection->setCurrentWidget(f->tsFiles);
        f->Selection->rbSzSmaller->click();
        f->Selection->WaitForRescan();
        return f->Selection->edMax;
    };
    const Case cases[] = {
        {"split size, Alt+S", false, zipSize, QStringLiteral("50 MiB"), "Global", "ZipSize", "52428800"},
        {"split size, closed", true, zipSize, QStringLiteral("50 MiB"), "Global", "ZipSize", "52428800"},
        {"largest file, Alt+S", false, maxSize, QStringLiteral("7"), "Dir000", "MaxSize", "7"},
        {"largest file, closed", true, maxSize, QStringLiteral("7"), "Dir000", "MaxSize", "7"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto form = OpenSaved();
        typeInto(c.prepare(form.get()), c.typed);
        if (c.closeWindow) {
            ModalDriver d; // "Save changes?": Yes
            d.step(answer(mrYes));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            EXPECT_TRUE(d.done()) << "no save question";
            EXPECT_FALSE(form->isVisible());
        } else {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
            // the button pressed by its key clicks a moment later
            EXPECT_TRUE(QTest::qWaitFor([&] { return form->Editor.EditStatus() == TEditStatus::Saved; }, 5000));
        }
        EXPECT_EQ(value(c.section, c.key), QLatin1String(c.expected));
        form->close();
        if (form->isVisible()) // a failed case leaves a question
            orvtest::closeLeftoverWindows();
    }
}

// "Start backup": without the main window's start it stays disabled; a new task is saved first
// (asked), and the file the main window runs is the one just written; after the run the window
// holds the counters the run wrote, so a later save keeps them; a saved task runs at once.
TEST_F(TaskWindowKeyboard, StartBackupRunsTheSavedTaskFile)
{
    {
        auto form = std::make_unique<TBackupForm>(program, &settings);
        form->PickFolder = [](const QString &, const QString &) { return QStringLiteral("C:\\data"); };
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        child<QAbstractButton>(form.get(), "btFolder")->click();
        EXPECT_FALSE(child<QAbstractButton>(form.get(), "StartBtn")->isEnabled());
        form->Editor.SetEditStatus(TEditStatus::Saved);
        form->close();
    }
    QStringList runs;
    MainWindowLinks().StartBackup = [&](const QString &taskFile) {
        runs << taskFile;
        // what the run leaves in the task file
        auto ini = TUnicodeIniFile::CreateForWrite(taskFile, false);
        ini->WriteString(QStringLiteral("Global"), QStringLiteral("BackupCount"), QString::number(4 + runs.size()));
        ini->Free();
    };
    auto form = std::make_unique<TBackupForm>(program, &settings);
    form->PickFolder = [](const QString &, const QString &) { return QStringLiteral("C:\\data"); };
    form->PickSaveFile = [this](const QString &, const QString &, const QString &) { return file; };
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    child<QComboBox>(form.get(), "DestCombo")->setEditText(QStringLiteral("C:\\backup"));
    child<QAbstractButton>(form.get(), "btFolder")->click();
    auto *start = child<QAbstractButton>(form.get(), "StartBtn");
    ASSERT_TRUE(start->isEnabled());

    QString question;
    ModalDriver d;
    d.step([&question](QWidget *w) {
        for (QLabel *l : w->findChildren<QLabel *>())
            question += l->text();
        answer(mrYes)(w);
    });
    start->click();
    EXPECT_TRUE(d.done());
    EXPECT_TRUE(question.contains(QStringLiteral("Save new backup task?"))) << question.toStdString();
    ASSERT_EQ(runs, QStringList{file});
    EXPECT_EQ(value("Global", "Destination"), QStringLiteral("C:\\backup"));
    EXPECT_EQ(form->Editor.Settings().BackupCount, 5);
    EXPECT_EQ(form->Editor.EditStatus(), TEditStatus::Saved);

    // changed and saved: the run's count stays
    form->Pages->cbVerify->click();
    child<QAbstractButton>(form.get(), "sbSaveTask")->click();
    EXPECT_EQ(value("Global", "BackupCount"), QStringLiteral("5"));
    EXPECT_EQ(value("Global", "Verify"), QStringLiteral("1"));

    // saved and unchanged: no question
    start->click();
    EXPECT_EQ(runs.size(), 2);
    EXPECT_EQ(form->Editor.Settings().BackupCount, 6);
    EXPECT_TRUE(form->close());
}

// The save dialog shows host folders; a Windows path typed into its name box is where the task
// is saved, not a file named after that text in the folder shown.
TEST_F(TaskWindowKeyboard, WindowsPathTypedIntoTheSaveDialogIsWhereTheTaskGoes)
{
    drives.write(QStringLiteral("C:\\Other\\keep"), "");
    auto form = std::make_unique<TBackupForm>(program, &settings);
    form->PickFolder = [](const QString &, const QString &) { return QStringLiteral("C:\\data"); };
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    child<QComboBox>(form.get(), "DestCombo")->setEditText(QStringLiteral("C:\\backup"));
    child<QAbstractButton>(form.get(), "btFolder")->click();
    ModalDriver d;
    d.step([](QWidget *dialog) {
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(name != nullptr) << dialog->metaObject()->className();
        name->setText(QStringLiteral("C:\\Other\\typed name"));
        QTest::keyClick(name, Qt::Key_Return);
    });
    child<QAbstractButton>(form.get(), "sbSaveTaskAs")->click();
    EXPECT_TRUE(d.done());
    const QString typed = QStringLiteral("C:\\Other\\typed name.buj");
    EXPECT_TRUE(FileExists(typed));
    EXPECT_EQ(form->Editor.Task.ActTaskName, typed);
    EXPECT_EQ(form->SavedTaskName, typed);
    form->close();
}

// The window in German: every button, tab and page of it that has a word reads in German (a text
// missing from the catalogue would show in English).
TEST_F(TaskWindowKeyboard, ButtonsAndPagesReadInGerman)
{
    const auto texts = [this] {
        auto form = std::make_unique<TBackupForm>(program, &settings);
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        QMap<QString, QString> out; // object name (and tab index) -> text
        for (QAbstractButton *b : form->findChildren<QAbstractButton *>())
            if (!b->objectName().isEmpty() && !b->text().isEmpty())
                out.insert(b->objectName(), b->text());
        for (QTabWidget *t : form->findChildren<QTabWidget *>())
            for (int i = 0; i < t->count(); ++i)
                out.insert(t->objectName() + QString::number(i), t->tabText(i));
        form->close();
        return out;
    };
    const QMap<QString, QString> english = texts();
    orvtest::useShippedLanguage(QStringLiteral("de"));
    const QMap<QString, QString> german = texts();
    UseLanguage(QString());
    SetCatalogueFolder(QString());
    // the same in both languages
    const QStringList same = {QStringLiteral("%"), QStringLiteral("..."), QStringLiteral("Filter..."),
                              QStringLiteral("Normal")};
    QStringList untranslated;
    for (auto it = english.begin(); it != english.end(); ++it)
        if (it.value().contains(QRegularExpression(QStringLiteral("[A-Za-z]{2}"))) && german.value(it.key()) == it.value()
            && !same.contains(it.value()))
            untranslated << it.key() + QStringLiteral(": ") + it.value();
    EXPECT_TRUE(untranslated.isEmpty()) << untranslated.join(QStringLiteral(", ")).toStdString();
    EXPECT_GT(english.size(), 30);
}
