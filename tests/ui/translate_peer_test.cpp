// Forms translated when created and retranslated after a language change; the language menu.
#include "foundation/GetText.h"
#include "foundation/LanguageList.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "ui/Form.h"
#include "ui/LanguageMenu.h"
#include "ui/Translate.h"

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

// Builds locale/de/LC_MESSAGES/<domain>.mo under root from the entries in po; msgfmt must be on
// the path. A failed ASSERT here only leaves this helper, not the test that called it.
void compile(const orvtest::TempDir &root, const QString &domain, const QByteArray &po)
{
    // The entry with the empty msgid is the catalogue's header. It declares UTF-8, which the
    // non-ASCII bytes in the translations need, and the blank line after it ends the entry.
    const QString src = root.write(domain + ".po", "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n" + po);
    const QString dir = root.file("locale/de/LC_MESSAGES");
    ASSERT_TRUE(QDir().mkpath(dir));
    QProcess p;
    p.start("msgfmt", {"-o", dir + "/" + domain + ".mo", src});
    // Also false when msgfmt could not be started at all.
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

// A form with one text of each kind that translation has to handle, next to texts it must leave
// alone. Some of those are equal to catalogue entries, so a wrong translation would show.
class NameDialog : public TForm
{
public:
    NameDialog()
    {
        setWindowTitle("Task name");
        name = new QLabel("&Name:", this);
        file = new QLabel("File", this);
        edit = new QLineEdit(this);
        // "Name" is in the catalogue, so the field would change to "Bezeichnung" if contents were
        // translated like captions.
        edit->setText("Name");
        edit->setPlaceholderText("Name of the task");
        SetHint(edit, "Name of the task");
        group = new QGroupBox("Options", this);
        tabs = new QTabWidget(this);
        tabs->addTab(new QWidget, "Options");
        tabs->addTab(new QWidget, "Name");
        ok = new TButton(this, "OK");
        close = new TButton(this, "&Close");
        action = new QAction("&Close", this);
        userData = new QLabel("Options", this);
        // The group box has the same text and is translated, so this mark alone makes the
        // difference. It is set before the translation pass below.
        SetNoTranslate(userData);
        // Comes last, when all children exist and carry their English texts. "dialogs" is the
        // catalogue name given to compile().
        TranslateComponent(this, "dialogs");
    }
    // Texts set in code follow the language here.
    void changeEvent(QEvent *e) override
    {
        if (e->type() == QEvent::LanguageChange)
            ++languageChanges;
        TForm::changeEvent(e);
    }
    QLabel *name, *file, *userData;
    QLineEdit *edit;
    QGroupBox *group;
    QTabWidget *tabs;
    TButton *ok, *close;
    QAction *action;
    // Compared only with an earlier value, never with an exact count.
    int languageChanges = 0;
};

class TranslateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The literal is split after \x9f because a hex escape takes in every hex digit that
        // follows, and the "e" of "en" is one.
        compile(dir, "dialogs",
                "msgid \"Task name\"\nmsgstr \"Aufgabenname\"\n\nmsgid \"&Name:\"\nmsgstr \"&Name:\"\n\n"
                "msgid \"Name of the task\"\nmsgstr \"Name der Aufgabe\"\n\nmsgid \"Options\"\nmsgstr \"Optionen\"\n\n"
                "msgid \"&Close\"\nmsgstr \"&Schlie\xc3\x9f" "en\"\n\nmsgid \"File\"\nmsgstr \"Datei\"\n\n"
                "msgid \"Name\"\nmsgstr \"Bezeichnung\"\n");
        SetCatalogueFolder(dir.path());
    }
    void TearDown() override
    {
        // Language and catalogue folder belong to the whole process, so they are reset for the
        // tests that follow. This also happens before dir is destroyed with the fixture.
        UseLanguage(QString());
        SetCatalogueFolder(QString());
    }
    orvtest::TempDir dir;
};

TEST_F(TranslateTest, FormsFollowTheLanguageWithoutARestart)
{
    // Set before the form is built, because its constructor does the first translation.
    UseLanguage("de");
    NameDialog dlg;
    EXPECT_EQ(dlg.windowTitle(), "Aufgabenname");
    EXPECT_EQ(dlg.close->text(), QString::fromUtf8("&Schlie\xc3\x9f" "en"));
    EXPECT_EQ(dlg.action->text(), QString::fromUtf8("&Schlie\xc3\x9f" "en"));
    EXPECT_EQ(dlg.group->title(), "Optionen");
    EXPECT_EQ(dlg.tabs->tabText(0), "Optionen");
    EXPECT_EQ(dlg.edit->placeholderText(), "Name der Aufgabe");
    EXPECT_EQ(Hint(dlg.edit), "Name der Aufgabe");
    EXPECT_EQ(dlg.edit->text(), "Name"); // what the user typed is no text of the program
    EXPECT_EQ(dlg.userData->text(), "Options");
    EXPECT_EQ(dlg.ok->text(), "OK"); // no translation: the English text

    // The program shows a file name in a label; a language change leaves it alone.
    dlg.file->setText("report.txt");
    // A text replaced since the translation no longer belongs to the form. Tab 0 follows the
    // language below, while this tab keeps "Custom".
    dlg.tabs->setTabText(1, "Custom");
    const int before = dlg.languageChanges;
    // The open form is checked only after both calls: the first picks the language, the second
    // brings existing forms up to date.
    UseLanguage("en");
    RetranslateAll();
    EXPECT_EQ(dlg.windowTitle(), "Task name");
    EXPECT_EQ(dlg.close->text(), "&Close");
    EXPECT_EQ(dlg.group->title(), "Options");
    EXPECT_EQ(dlg.tabs->tabText(0), "Options");
    EXPECT_EQ(dlg.tabs->tabText(1), "Custom");
    EXPECT_EQ(dlg.file->text(), "report.txt");
    EXPECT_EQ(dlg.edit->text(), "Name");
    EXPECT_GT(dlg.languageChanges, before);

    UseLanguage("de");
    RetranslateAll();
    EXPECT_EQ(dlg.windowTitle(), "Aufgabenname");
    EXPECT_EQ(dlg.action->text(), QString::fromUtf8("&Schlie\xc3\x9f" "en"));
    UseLanguage("xx"); // no catalogue: back to the built-in texts
    RetranslateAll();
    EXPECT_EQ(dlg.windowTitle(), "Task name");
}

// Covers the order of the entries, the click handler, and both orders in which menu and list can
// be destroyed.
TEST(LanguageMenu, RadioItemsAfterTheMenuItemsAndClicks)
{
    orvtest::TempDrives drives;
    drives.write("C:\\Prog\\Language.cfg", "de=Deutsch\nen=English\n");
    QMenu menu;
    menu.addAction("Dark style");
    auto *list = new TLanguageList("C:\\Prog", "Language.cfg");
    // The test never deletes this object itself; its entries have to go when the list or the menu
    // does.
    auto *items = new TLanguageMenu(&menu, list);
    QStringList clicked;
    list->SetOnLanguageItemClick([&](TLanguageMenuItems *sender, const TLangCodeString &code) {
        EXPECT_EQ(sender, items);
        clicked << code;
    });
    list->LoadLanguageNames("en");
    QList<QAction *> actions = menu.actions();
    ASSERT_EQ(actions.size(), 5);
    EXPECT_TRUE(actions[1]->isSeparator());
    QStringList texts, checked;
    for (QAction *a : actions.mid(2)) {
        texts << a->text();
        EXPECT_TRUE(a->isCheckable());
        if (a->isChecked())
            checked << a->text();
    }
    EXPECT_EQ(texts, QStringList({"&System default", "Deutsch", "English"}));
    EXPECT_EQ(checked, QStringList({"English"}));

    // Index 3 is "Deutsch", after the menu's own item, the separator and the system default. The
    // handler gets the code "de", not the text, and the mark moves away from "English".
    actions[3]->trigger();
    EXPECT_EQ(clicked, QStringList({"de"}));
    EXPECT_TRUE(actions[3]->isChecked());
    EXPECT_FALSE(actions[4]->isChecked());

    // The list goes first: its items go with it, the menu keeps its own.
    delete list;
    EXPECT_EQ(menu.actions().size(), 1);

    // The menu goes first: the list stays usable.
    auto *menu2 = new QMenu;
    auto *list2 = new TLanguageList("C:\\Prog", "Language.cfg");
    new TLanguageMenu(menu2, list2);
    // Three entries in a menu that was empty, against four added above to a menu with an item of
    // its own.
    EXPECT_EQ(menu2->actions().size(), 3);
    delete menu2;
    // The list must forget the destroyed menu; otherwise the reload below would work on a dangling
    // pointer.
    EXPECT_EQ(list2->Menu(), nullptr);
    list2->LoadLanguageNames("de");
    delete list2;
}

} // namespace
