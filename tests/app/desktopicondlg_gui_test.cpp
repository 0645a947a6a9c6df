// The desktop shortcut dialog's "Action handling on errors" button: disabled while no end action
// is chosen, it opens the error action dialog for the chosen action, and what that dialog's OK
// keeps reaches the shortcut's arguments; its Cancel leaves them alone.
#include "app/DesktopIconDlg.h"
#include "app/ErrorActionDlg.h"

#include "support/gui/GuiScreens.h"
#include "support/gui/ModalDriver.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>

#include <gtest/gtest.h>
#include "OrvTestPaths.h"

ORV_GUI_SCREENS("one-screen-1080");

TEST(DesktopIconDialog, ErrorActionButtonOpensTheErrorActionDialogForTheChosenAction)
{
    const struct
    {
        bool ok;
        const char *expected; // the option the arguments end with, or nothing
    } cases[] = {{true, " /erractions:5"}, {false, nullptr}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ok);
        TDesktopIconDialog dlg;
        int nr = -1, runAs = -1;
        QString args = QStringLiteral("/prompt:delay"), desc = QStringLiteral("Backup: Daily"),
                name = QStringLiteral("Orv-Bu-Daily");
        bool disabledAtFirst = false, enabledForShutdown = false;
        QString hint, groupTitle;
        orvtest::ModalDriver d;
        d.step([&](QWidget *) {
             disabledAtFirst = !dlg.bbErrorAction->isEnabled();
             dlg.rbAction[5]->click(); // "Shutdown"
             enabledForShutdown = dlg.bbErrorAction->isEnabled();
             hint = dlg.bbErrorAction->toolTip();
             dlg.bbErrorAction->click();
         })
            .stepNew([&](QWidget *w) {
                auto *errors = qobject_cast<TErrorActionDialog *>(w);
                ASSERT_NE(errors, nullptr) << qPrintable(w->objectName());
                groupTitle = errors->gbErrors->title();
                errors->cbErrors[0]->setChecked(true); // task file not found
                errors->cbErrors[2]->setChecked(true);
                (c.ok ? errors->btOk : errors->btCancel)->click();
            })
            .step([&](QWidget *) { dlg.btOk->click(); });
        ASSERT_TRUE(dlg.Execute(QStringLiteral("Create Desktop shortcut to start backups"),
                                QStringLiteral("\"C:\\Tasks\\Daily.buj\""), nr, runAs, args, desc, name, QString()));
        EXPECT_TRUE(d.done());
        EXPECT_TRUE(disabledAtFirst);
        EXPECT_TRUE(enabledForShutdown);
        EXPECT_EQ(hint, QStringLiteral("Disable Shutdown on errors"));
        EXPECT_EQ(groupTitle, QStringLiteral("No Shutdown on these errors"));
        EXPECT_TRUE(args.contains(QStringLiteral("/end:shutdown"))) << qPrintable(args);
        if (c.expected)
            EXPECT_TRUE(args.endsWith(QLatin1String(c.expected))) << qPrintable(args);
        else
            EXPECT_FALSE(args.contains(QStringLiteral("erractions"))) << qPrintable(args);
    }
}
