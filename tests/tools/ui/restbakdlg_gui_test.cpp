// The naming dialog of security copies as the restore, verify and clean-up windows open it: what
// it shows for each tool, the records it leaves on OK and on Cancel, the names the tool's task
// file then holds, its placeholder buttons, and the import from a backup task file (which starts
// at the backup task the tool task was made from).
#include "tools/ui/CleanupDlg.h"
#include "tools/ui/RestBakDlg.h"
#include "tools/ui/RestoreDlg.h"
#include "tools/ui/ToolWindows.h"
#include "tools/ui/VerifyDlg.h"

#include "foundation/GetText.h"
#include "ui/CheckGroupBox.h"
#include "foundation/UnicodeIniFile.h"

#include "tools/ToolTestSupport.h"

#include "support/gui/ModalDriver.h"

#include "ToolWindowTestSupport.h"

#include <QApplication>

using namespace tt;
using orvtest::ModalDriver;
using namespace twt;

namespace {

class SecCopyNaming : public ToolFixture
{
protected:
    void SetUp() override
    {
        ToolFixture::SetUp();
        makeDir(QStringLiteral("C:\\Tasks"));
    }
    void TearDown() override
    {
        FreeToolWindows();
        orvtest::closeLeftoverWindows();
        ToolFixture::TearDown();
    }
    // The naming dialog opened by the window's button (security copies taken into account, so
    // that the button is there to use); Step works on it.
    void withDialog(TToolForm *w, std::function<void(TRestBakDialog *)> Step)
    {
        if (auto *group = w->findChild<TCheckGroupBox *>(QStringLiteral("gbBakFiles")))
            group->SetChecked(true);
        ASSERT_TRUE(w->btnBakCopies->isEnabled());
        ModalDriver d;
        d.stepNew([Step](QWidget *top) {
            auto *dlg = qobject_cast<TRestBakDialog *>(top);
            ASSERT_NE(dlg, nullptr) << top->metaObject()->className();
            Step(dlg);
        });
        w->btnBakCopies->click();
        EXPECT_TRUE(d.done());
    }
    QString stored(const QString &file, const QString &section, const QString &key)
    {
        TUnicodeIniFile ini(file, TUnicodeIniFile::TOpenMode::Read);
        return ini.ReadString(section, key, QStringLiteral("<missing>"));
    }
};

struct ToolCase
{
    int mode;
    const char *section;
    const char *ext;
    const char *hint;
};

TToolForm *toolWindow(int mode)
{
    switch (mode) {
    case 0: return RestoreWindow();
    case 1: return VerifyWindow();
    default: return CleanupWindow();
    }
}

void setRecords(int mode, const TSecSettings &Bak, const TSecSettings &Sync)
{
    switch (mode) {
    case 0: RestoreWindow()->Settings().BakSec = Bak; RestoreWindow()->Settings().SyncSec = Sync; break;
    case 1: VerifyWindow()->Settings().BakSec = Bak; VerifyWindow()->Settings().SyncSec = Sync; break;
    default: CleanupWindow()->Settings().BakSec = Bak; CleanupWindow()->Settings().SyncSec = Sync; break;
    }
}

std::pair<TSecSettings, TSecSettings> records(int mode)
{
    switch (mode) {
    case 0: return {RestoreWindow()->Settings().BakSec, RestoreWindow()->Settings().SyncSec};
    case 1: return {VerifyWindow()->Settings().BakSec, VerifyWindow()->Settings().SyncSec};
    default: return {CleanupWindow()->Settings().BakSec, CleanupWindow()->Settings().SyncSec};
    }
}

TSecSettings names(const QString &prefix, const QString &suffix, TSecSelections selection)
{
    TSecSettings s;
    s.DirPrefix = prefix;
    s.FileSuffix = suffix;
    s.Selection = selection;
    return s;
}

TEST_F(SecCopyNaming, EachToolShowsItsChoicesAndStoresTheChosenNames)
{
    const ToolCase cases[] = {
        {0, "Restore", "rsj", "Specify the same settings used for the backup to be restored."},
        {1, "Verify", "vfj", "Specify the same settings used for the backup to be verified."},
        {2, "Cleanup", "cuj", "Specify the same settings used for the backup to be cleaned up."},
    };
    for (const ToolCase &c : cases) {
        SCOPED_TRACE(c.section);
        TToolForm *w = toolWindow(c.mode);
        // the verify tool always takes both kinds into account; the others start from one each
        const TSecSelections both = TSecSelections(TSecSelection::Dirs) | TSecSelections(TSecSelection::Files);
        setRecords(c.mode, names(QStringLiteral("~bak"), QStringLiteral("-%bdate%"),
                                 c.mode == 1 ? both : TSecSelections(TSecSelection::Files)),
                   names(QStringLiteral("_sync"), QStringLiteral("+old"), c.mode == 1 ? both : TSecSelections(TSecSelection::Dirs)));
        w->SetEditStatus(TEditStatus::Saved);

        // Cancel: nothing changes, even after edits in the dialog
        withDialog(w, [](TRestBakDialog *d) {
            d->edBakPrefix->setText(QStringLiteral("changed"));
            d->rbSyncFilesInclude->setChecked(true);
            d->btCancel->click();
        });
        EXPECT_EQ(records(c.mode).first.DirPrefix, QStringLiteral("~bak"));
        EXPECT_EQ(w->EditStatus, TEditStatus::Saved);

        withDialog(w, [&c](TRestBakDialog *d) {
            EXPECT_EQ(d->laHint->text(), gtx(c.hint));
            const bool choices = c.mode != 1;
            for (QRadioButton *b : {d->rbBakDirsInclude, d->rbBakFilesInclude, d->rbSyncDirsInclude,
                                    d->rbSyncFilesInclude})
                EXPECT_EQ(b->isVisibleTo(d), choices) << b->objectName().toStdString();
            if (choices) {
                // the records' selections, as "Include" or "Ignore"
                EXPECT_TRUE(d->rbBakDirsIgnore->isChecked());
                EXPECT_TRUE(d->rbBakFilesInclude->isChecked());
                EXPECT_TRUE(d->rbSyncDirsInclude->isChecked());
                EXPECT_TRUE(d->rbSyncFilesIgnore->isChecked());
                d->rbBakDirsInclude->setChecked(true);
                d->rbBakFilesIgnore->setChecked(true);
                d->rbSyncFilesInclude->setChecked(true);
            }
            EXPECT_EQ(d->edBakPrefix->text(), QStringLiteral("~bak"));
            EXPECT_EQ(d->edSyncSuffix->text(), QStringLiteral("+old"));
            d->edBakPrefix->setText(QStringLiteral("$old"));
            // the placeholder buttons append at the end of the suffix, the cursor behind them
            d->edBakSuffix->setCursorPosition(0);
            d->btnBuTime->click();
            d->btnBuHist->click();
            EXPECT_EQ(d->edBakSuffix->cursorPosition(), d->edBakSuffix->text().size());
            d->btnSyncFileDate->click();
            d->btOk->click();
        });
        const auto [bak, sync] = records(c.mode);
        EXPECT_EQ(bak.DirPrefix, QStringLiteral("$old"));
        EXPECT_EQ(bak.FileSuffix, QStringLiteral("-%bdate%%btime%-#"));
        EXPECT_EQ(sync.FileSuffix, QStringLiteral("+old%fdate%"));
        if (c.mode == 1) {
            EXPECT_EQ(bak.Selection, both);
            EXPECT_EQ(sync.Selection, both);
        } else {
            EXPECT_EQ(bak.Selection, TSecSelections(TSecSelection::Dirs));
            EXPECT_EQ(sync.Selection, both);
        }
        EXPECT_EQ(w->EditStatus, TEditStatus::Changed);

        // the tool's task file holds the names; the kinds as the tool stores them
        const QString file = QStringLiteral("C:\\Tasks\\names.") + QLatin1String(c.ext);
        ASSERT_TRUE(w->SaveTaskFile(file));
        const QString section = QLatin1String(c.section);
        EXPECT_EQ(stored(file, section, QStringLiteral("BakPrefix")), QStringLiteral("$old"));
        EXPECT_EQ(stored(file, section, QStringLiteral("BakSuffix")), QStringLiteral("-%bdate%%btime%-#"));
        EXPECT_EQ(stored(file, section, QStringLiteral("SyncPrefix")), QStringLiteral("_sync"));
        EXPECT_EQ(stored(file, section, QStringLiteral("SyncSuffix")), QStringLiteral("+old%fdate%"));
        switch (c.mode) {
        case 0: // restore: true means "not taken into account"
            EXPECT_EQ(stored(file, section, QStringLiteral("BakDirs")), QStringLiteral("0"));
            EXPECT_EQ(stored(file, section, QStringLiteral("BakFiles")), QStringLiteral("1"));
            EXPECT_EQ(stored(file, section, QStringLiteral("SyncFiles")), QStringLiteral("0"));
            break;
        case 1: // verify: no kinds stored
            EXPECT_EQ(stored(file, section, QStringLiteral("BakDirs")), QStringLiteral("<missing>"));
            EXPECT_EQ(stored(file, section, QStringLiteral("SyncFiles")), QStringLiteral("<missing>"));
            break;
        default: // clean-up: true means "taken into account"
            EXPECT_EQ(stored(file, section, QStringLiteral("BakDirs")), QStringLiteral("1"));
            EXPECT_EQ(stored(file, section, QStringLiteral("BakFiles")), QStringLiteral("0"));
            EXPECT_EQ(stored(file, section, QStringLiteral("SyncFiles")), QStringLiteral("1"));
            break;
        }
    }
}

TEST_F(SecCopyNaming, ImportTakesTheNamesOfABackupTaskAndStartsAtTheTaskTheToolWasMadeFrom)
{
    const QString backup = QStringLiteral("C:\\Tasks\\night.buj");
    drives.write(backup, "[Global]\r\nDestination=E:\\Bak\\\r\nDirCount=1\r\nDir0=C:\\Data\\\r\n"
                         "BakPrefix=old_\r\nBakSuffix=-#3\r\nSyncPrefix=gone_\r\nSyncSuffix=.was\r\n");
    makeDir(QStringLiteral("C:\\Data"));
    makeDir(QStringLiteral("E:\\Bak"));
    QString askedAt;
    QString name;
    ModalDriver d;
    d.step([&](QWidget *top) {
        auto *r = qobject_cast<TRestoreDialog *>(top);
        ASSERT_NE(r, nullptr) << top->metaObject()->className();
        // a new restore task made from the backup task: its names came along
        EXPECT_EQ(r->Settings().BakSec.DirPrefix, QStringLiteral("old_bak"));
        r->Settings().BakSec.DirPrefix = QStringLiteral("typed");
        r->Settings().BakSec.Selection = TSecSelections(TSecSelection::Files);
        withDialog(r, [&](TRestBakDialog *dlg) {
            EXPECT_EQ(dlg->edBakPrefix->text(), QStringLiteral("typed"));
            dlg->AskBackupTask = [&](const QString &start) {
                askedAt = start;
                return backup;
            };
            dlg->btnImport->click();
            // the names as the backup task gives them to the tools, the kinds left as they were
            EXPECT_EQ(dlg->edBakPrefix->text(), QStringLiteral("old_bak"));
            EXPECT_EQ(dlg->edBakSuffix->text(), QStringLiteral("-#"));
            EXPECT_EQ(dlg->edSyncPrefix->text(), QStringLiteral("gone_sync"));
            EXPECT_EQ(dlg->edSyncSuffix->text(), QStringLiteral(".was"));
            EXPECT_TRUE(dlg->rbBakFilesInclude->isChecked());
            EXPECT_TRUE(dlg->rbBakDirsIgnore->isChecked());
            dlg->btOk->click();
        });
        EXPECT_EQ(r->Settings().BakSec.DirPrefix, QStringLiteral("old_bak"));
        EXPECT_EQ(r->Settings().BakSec.Selection, TSecSelections(TSecSelection::Files));
        r->SetEditStatus(TEditStatus::Saved);
        r->bbtBack->click();
    });
    NewRestoreTask(backup, name);
    EXPECT_TRUE(d.done());
    EXPECT_EQ(askedAt, backup);

    // a task loaded from its own file has no backup task to start at
    const QString own = QStringLiteral("C:\\Tasks\\own.rsj");
    ASSERT_TRUE(RestoreWindow()->SaveTaskFile(own));
    ASSERT_TRUE(RestoreWindow()->LoadTaskFile(own));
    askedAt = QStringLiteral("<not asked>");
    withDialog(RestoreWindow(), [&](TRestBakDialog *dlg) {
        dlg->AskBackupTask = [&](const QString &start) {
            askedAt = start;
            return QString(); // cancelled: the edits stay
        };
        dlg->btnImport->click();
        EXPECT_EQ(dlg->edBakPrefix->text(), QStringLiteral("old_bak"));
        dlg->btCancel->click();
    });
    EXPECT_EQ(askedAt, QString());
}

} // namespace
