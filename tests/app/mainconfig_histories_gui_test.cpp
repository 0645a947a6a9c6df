// The histories the program's settings file keeps for the name-filter dialog ("FileFilter") and
// the folder picker ("Directories"): loading the settings hands them to the dialogs, the dialogs
// show them and write them back, and saving the settings keeps what the dialogs wrote.
#include "app/MainConfig.h"
#include "app/RunControl.h"
#include "foundation/FormatSettings.h"
#include "foundation/InitProg.h"
#include "foundation/MemIniFile.h"
#include "foundation/TextFilter.h"
#include "foundation/UnicodeIniFile.h"
#include "tasks/ui/FilterDlg.h"
#include "ui/ShellDirDlg.h"

#include "support/OwnProgramContext.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "support/gui/Children.h"
#include "support/gui/ModalDriver.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>

#include <gtest/gtest.h>

using namespace orvtest;

namespace {

class SettingsHistories : public ::testing::Test
{
protected:
    SettingsHistories() : fs(TFormatSettings::Fixed()), drives({QStringLiteral("C")})
    {
        own.program.ProgTempDir = QStringLiteral("C:\\tmp\\");
        QDir().mkpath(drives.host(QStringLiteral("C:\\cfg")));
        QDir().mkpath(drives.host(QStringLiteral("C:\\Data\\Old")));
    }
    ~SettingsHistories() override
    {
        SetFilterDialogIni(QString(), QString());
        SetShellDirDialogIni(QString(), QString());
        delete ShellDirDialog.data();
    }
    QString read(const QString &section, const QString &key)
    {
        return TMemIniFile(iniName).ReadString(section, key, QStringLiteral("<missing>"));
    }

    TFormatSettingsScope fs;
    TempDrives drives;
    OwnProgramContext own;
    TMainConfig config{own.program};
    TRunControl rc{own.program};
    QString iniName = QStringLiteral("C:\\cfg\\orvane.ini");
};

TEST_F(SettingsHistories, FilterHistoryIsLoadedShownWrittenBackAndKeptBySaving)
{
    {
        auto ini = TUnicodeIniFile::CreateForWrite(iniName, true);
        ini->WriteString(QStringLiteral("FileFilter"), QStringLiteral("History0"), QStringLiteral("*.doc|*.xls"));
        ini->WriteString(QStringLiteral("FileFilter"), QStringLiteral("History1"), QStringLiteral("+a*|*b"));
        ini->WriteString(QStringLiteral("Directories"), QStringLiteral("History0"), QStringLiteral("C:\\Data\\Old"));
        ini->Free();
    }
    ASSERT_TRUE(config.LoadFromIni(iniName, rc));

    TTextFilter f(true, true);
    f.SetMode(TFilterMode::Include);
    f.SetFilter(QStringLiteral("*.txt"));
    QStringList shown;
    ModalDriver d;
    d.step([&shown](QWidget *w) {
        auto *box = child<QComboBox>(w, "cbFilter");
        for (int i = 0; i < box->count(); ++i)
            shown << box->itemText(i);
        // the entry from the file, picked: its leading "+" selects the AND operation
        box->setCurrentIndex(shown.indexOf(QStringLiteral("+a*|*b")));
        emit box->activated(box->currentIndex());
        box->setEditText(QStringLiteral("*.pdf"));
        child<QAbstractButton>(w, "OKBtn")->click();
    });
    ASSERT_TRUE(ShowFilterDialog(QStringLiteral("t"), QStringLiteral("d"), true, true, f));
    EXPECT_TRUE(d.done());
    EXPECT_TRUE(shown.contains(QStringLiteral("*.doc|*.xls"))) << shown.join(u'\n').toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("+a*|*b"))) << shown.join(u'\n').toStdString();
    EXPECT_EQ(f.Filter(), QStringLiteral("*.pdf"));

    // the dialog wrote its history into the program's settings file, newest first
    EXPECT_EQ(read(QStringLiteral("FileFilter"), QStringLiteral("History0")), QStringLiteral("*.pdf"));
    QStringList stored;
    for (int i = 0; i < 5; ++i)
        stored << read(QStringLiteral("FileFilter"), QStringLiteral("History%1").arg(i));
    EXPECT_TRUE(stored.contains(QStringLiteral("*.doc|*.xls"))) << stored.join(u'\n').toStdString();

    // the folder picker was given its section: the stored folder is its history
    EXPECT_EQ(GetShellDirDialog()->DirList, QStringList{QStringLiteral("C:\\Data\\Old")});

    // saving the program's settings afterwards keeps both sections
    QString error;
    ASSERT_TRUE(config.SaveToIni(rc, error)) << error.toStdString();
    EXPECT_EQ(read(QStringLiteral("FileFilter"), QStringLiteral("History0")), QStringLiteral("*.pdf"));
    EXPECT_EQ(read(QStringLiteral("Directories"), QStringLiteral("History0")), QStringLiteral("C:\\Data\\Old"));
}

TEST_F(SettingsHistories, FolderPickerCreatedEarlierTakesTheSectionWhenTheSettingsLoad)
{
    // the picker existed before the settings were read (a window opened it at start-up)
    TShellDirDialog *picker = GetShellDirDialog();
    EXPECT_TRUE(picker->DirList.isEmpty());
    {
        auto ini = TUnicodeIniFile::CreateForWrite(iniName, true);
        ini->WriteString(QStringLiteral("Directories"), QStringLiteral("History0"), QStringLiteral("C:\\Data\\Old"));
        ini->Free();
    }
    ASSERT_TRUE(config.LoadFromIni(iniName, rc));
    EXPECT_EQ(picker->DirList, QStringList{QStringLiteral("C:\\Data\\Old")});
    EXPECT_EQ(picker->FIniSection, QStringLiteral("Directories"));
}

} // namespace
