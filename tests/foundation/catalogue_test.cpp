// The German catalogues the build ships below bin/locale.
#include "foundation/GetText.h"
#include "foundation/LangUtils.h"
#include "foundation/OrvUtils.h"
#include "foundation/UnitConsts.h"
#include "foundation/LanguageList.h"
#include "platform/WinPath.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include "OrvTestPaths.h"

namespace {

class ShippedCatalogue : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetCatalogueFolder(QStringLiteral(ORV_BINARY_DIR "/bin"));
        AddDomainForResourceString(QLatin1String(UnitsTextDomain));
    }
    void TearDown() override
    {
        UseLanguage(QString());
        SetCatalogueFolder(QString());
    }
};

TEST_F(ShippedCatalogue, GermanTextsOfAllDomains)
{
    ASSERT_TRUE(QFile::exists(ORV_BINARY_DIR "/bin/locale/de/LC_MESSAGES/dialogs.mo"));
    UseLanguage("de");
    EXPECT_EQ(dgtx("dialogs", "Cancel"), "Abbrechen");
    EXPECT_EQ(dgtx("dialogs", "&Yes"), "&Ja");
    EXPECT_EQ(UnitConsts::rsWriteError(), QString::fromUtf8("Fehler beim Schreiben in \"%s\""));
    EXPECT_EQ(BackupResultText(4), QString::fromUtf8("Fehler bei der Sicherung!"));
    EXPECT_EQ(OrdinalText(11), "11. ");
    EXPECT_EQ(gtx("Terminated by user"), "Vom Benutzer abgebrochen");
    UseLanguage("en");
    EXPECT_EQ(BackupResultText(4), "Errors during backup!");
    // a code in capitals finds the same catalogue
    UseLanguage("DE");
    EXPECT_EQ(dgtx("dialogs", "Cancel"), "Abbrechen");
}

TEST_F(ShippedCatalogue, LanguageListWithGermanNames)
{
    UseLanguage("de");
    TLanguageList list(win::fromHostPath(QStringLiteral(ORV_BINARY_DIR "/bin")), QStringLiteral("Language.cfg"));
    ASSERT_GE(list.Count(), 3);
    list.LoadLanguageNames("de");
    EXPECT_EQ(list.Name(0), "&Systemstandard");
    EXPECT_EQ(list.CurrentLanguage(), "Deutsch");
    QStringList names;
    for (int i = 0; i < list.Count(); ++i)
        names << list.Name(i);
    EXPECT_TRUE(names.contains("Englisch"));
}

} // namespace
