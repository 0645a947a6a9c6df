// Start options, the language configuration file and the language at start.
#include "foundation/GetText.h"
#include "foundation/InitProg.h"
#include "foundation/LangUtils.h"
#include "foundation/Placeholders.h"
#include "foundation/ProgramContext.h"

#include "support/TempDrives.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

const QString DefaultCfg = QStringLiteral("C:\\Users\\me\\AppData\\orvane6\\orvane.cfg");

class LangUtilsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedCwd = QDir::currentPath();
        TProgramIdentity identity = *program.Identity;
        identity.Folder = QStringLiteral("C:\\Prog\\Orvane\\");
        program.Identity = std::make_shared<const TProgramIdentity>(identity);
        program.CfgFileName = DefaultCfg;
        TPlaceholderSources s = TPlaceholderSources::System();
        s.EnvVar = [](const QString &name) -> QString {
            if (name.compare(QLatin1String("CfgDir"), Qt::CaseInsensitive) == 0)
                return QStringLiteral("E:\\Settings");
            if (name.compare(QLatin1String("empty"), Qt::CaseInsensitive) == 0)
                return QString();
            return QString();
        };
        scope = std::make_unique<TPlaceholderSourcesScope>(s);
        // The roaming application data is the XDG configuration folder.
        savedXdg = qgetenv("XDG_CONFIG_HOME");
        ASSERT_TRUE(QDir().mkpath(drives.root('C') + "/Users/me/AppData"));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(drives.root('C') + "/Users/me/AppData"));
        ASSERT_TRUE(QDir().mkpath(drives.root('C') + "/Work"));
        QDir::setCurrent(drives.root('C') + "/Work");
    }
    void TearDown() override
    {
        qputenv("XDG_CONFIG_HOME", savedXdg);
        QDir::setCurrent(savedCwd);
    }

    orvtest::TempDrives drives;
    std::unique_ptr<TPlaceholderSourcesScope> scope;
    TProgramContext program; // whose language the functions settle
    QString savedCwd;
    QByteArray savedXdg;
};

struct StartCase
{
    QStringList args;
    QString lang;
    QString cfg; // empty: the default stays
};

TEST_F(LangUtilsTest, StartOptionsTable)
{
    const StartCase cases[] = {
        {{"/l:de"}, "de", {}},
        {{"-lang:de", "task.buj"}, "de", {}},
        {{"/LANG:fr"}, "fr", {}},
        {{"/lang:deu"}, "de", {}},
        {{"/l:DE"}, "de", {}},             // codes match without regard to case
        {{"-Lang:Fr"}, "fr", {}},
        {{"/lang:"}, "", {}},              // empty: the configuration file decides
        {{"lang:de", "/x:y"}, "", {}},     // no option character / unknown option
        {{"/languages:de"}, "", {}},       // not a leading part of "lang"
        // "ini": a folder keeps the default file name
        {{"/ini:D:\\Cfg\\"}, "", "D:\\Cfg\\orvane.cfg"},
        // an absolute file: its folder, and without "portable" the default name
        {{"/ini:D:\\Cfg\\mine.ini"}, "", "D:\\Cfg\\orvane.cfg"},
        {{"/i:D:\\Cfg\\mine.ini", "/portable"}, "", "D:\\Cfg\\mine.cfg"},
        {{"/ini:\\\\server\\share\\mine.ini"}, "", "\\\\server\\share\\orvane.cfg"},
        // "portable" alone, abbreviated, and as a bare option character
        {{"/portable"}, "", "C:\\Prog\\Orvane\\orvane.cfg"},
        {{"-p"}, "", "C:\\Prog\\Orvane\\orvane.cfg"},
        {{"/"}, "", "C:\\Prog\\Orvane\\orvane.cfg"},
        // "portable" with a bare name: that name with ".cfg" in the program folder, in either order
        {{"/portable", "/ini:mine"}, "", "C:\\Prog\\Orvane\\mine.cfg"},
        {{"/ini:mine.ini", "/portable"}, "", "C:\\Prog\\Orvane\\mine.cfg"},
        // "portable" with a relative path: its folder part below the program folder
        {{"/portable", "/ini:sub\\mine.ini"}, "", "C:\\Prog\\Orvane\\sub\\mine.cfg"},
        // without "portable" a bare name keeps the default place, a relative path is taken
        // against the current folder
        {{"/ini:mine.ini"}, "", DefaultCfg},
        {{"/ini:sub\\mine.ini"}, "", "C:\\Work\\sub\\orvane.cfg"},
        // later "ini" options win
        {{"/ini:D:\\One\\", "/ini:D:\\Two\\"}, "", "D:\\Two\\orvane.cfg"},
        // environment variables: defined, undefined (nothing), any case, a single "%" stays
        {{"/ini:%CfgDir%\\"}, "", "E:\\Settings\\orvane.cfg"},
        {{"/ini:%cfgdir%\\x\\%CFGDIR%\\"}, "", "E:\\Settings\\x\\E:\\Settings\\orvane.cfg"},
        {{"/ini:D:\\%undefined%Cfg\\"}, "", "D:\\Cfg\\orvane.cfg"},
        {{"/ini:D:\\100%\\"}, "", "D:\\100%\\orvane.cfg"},
        {{"/ini:D:\\%a\\%CfgDir%\\"}, "", "D:\\CfgDir%\\orvane.cfg"},
        {{"/l:it", "/ini:D:\\Cfg\\", "/p"}, "it", "D:\\Cfg\\orvane.cfg"},
    };
    for (const StartCase &c : cases) {
        program.CfgFileName = DefaultCfg;
        const QString lang = ReadStartOptions(program, c.args);
        const QString expectedCfg = c.cfg.isEmpty() ? DefaultCfg : c.cfg;
        EXPECT_EQ(lang, c.lang) << c.args.join(' ').toStdString();
        EXPECT_EQ(program.CfgFileName, expectedCfg) << c.args.join(' ').toStdString();
        EXPECT_EQ(program.LangInConfig, c.lang.isEmpty()) << c.args.join(' ').toStdString();
    }
}

TEST_F(LangUtilsTest, ConfigurationFileGivesAndKeepsTheLanguage)
{
    // No file: empty code, the user's language is used at start.
    program.CfgFileName = "C:\\Cfg\\orvane.cfg";
    EXPECT_EQ(ReadStartOptions(program, {}), "");
    EXPECT_TRUE(program.LangInConfig);

    drives.write("C:\\Cfg\\orvane.cfg", "[Language]\r\nLangID=fr-FR\r\n");
    EXPECT_EQ(ReadStartOptions(program, {}), "fr");
    EXPECT_EQ(GetStartLanguage(program, QStringList()), "fr");
    EXPECT_EQ(program.CurrentLangCode, "fr");
    // A "lang" option wins and the file is left as it is.
    EXPECT_EQ(GetStartLanguage(program, {"/lang:de"}), "de");
    EXPECT_FALSE(program.LangInConfig);
    SaveLanguageCode(program, "it");
    EXPECT_EQ(program.CurrentLangCode, "it");
    EXPECT_EQ(drives.read("C:\\Cfg\\orvane.cfg"), "[Language]\r\nLangID=fr-FR\r\n");

    // Without the option the code is written as plain text, no byte order mark.
    ReadStartOptions(program, {});
    SaveLanguageCode(program, "de");
    const QByteArray stored = drives.read("C:\\Cfg\\orvane.cfg");
    EXPECT_FALSE(stored.startsWith("\xEF\xBB\xBF"));
    EXPECT_FALSE(stored.startsWith("\xFF\xFE"));
    EXPECT_TRUE(stored.contains("LangID=de"));
    EXPECT_EQ(ReadStartOptions(program, {}), "de");
    drives.write("C:\\Cfg\\orvane.cfg", "[Language]\r\nLangID=DE\r\n");
    EXPECT_EQ(ReadStartOptions(program, {}), "de");

    // A file in a folder that does not exist cannot be saved: the failure reaches the caller.
    program.CfgFileName = "C:\\Missing\\orvane.cfg";
    program.LangInConfig = true;
    EXPECT_ANY_THROW(SaveLanguageCode(program, "fr"));
}

TEST_F(LangUtilsTest, LanguageOfTheUserAndLanguageIds)
{
    struct
    {
        int id;
        const char *code;
    } ids[] = {{0x0407, "de"}, {0x0807, "de"}, {0x0409, "en"}, {0x0809, "en"}, {0x040c, "fr"}, {0x0c0c, "fr"},
               {0x0416, "pt"}, {0x0092, "ku"}, {0x0401, "ar"}, {0x000d, "en"}, {0x0028, "en"}, {0, "en"},
               {0x0091, "gd"}, {0x7c04, "zh"}};
    for (const auto &c : ids)
        EXPECT_EQ(LangIdToCode(c.id), c.code) << std::hex << c.id;

    const QByteArray saved[] = {qgetenv("LANGUAGE"), qgetenv("LC_ALL"), qgetenv("LC_MESSAGES"), qgetenv("LANG")};
    qunsetenv("LANGUAGE");
    qunsetenv("LC_MESSAGES");
    qunsetenv("LANG");
    qputenv("LC_ALL", "de_AT.UTF-8");
    EXPECT_EQ(GetUserLangCode(), "de");
    qputenv("LANGUAGE", "fr:de");
    EXPECT_EQ(GetUserLangCode(), "fr");
    qputenv("LC_ALL", "C");
    EXPECT_EQ(GetUserLangCode(), "en"); // LANGUAGE does not count under the C locale
    qputenv("LC_ALL", "xx_YY");
    qunsetenv("LANGUAGE");
    EXPECT_EQ(GetUserLangCode(), "en"); // a language outside the table
    // Without a "lang" option or stored code, the start language is the user's.
    qputenv("LC_ALL", "it_IT.UTF-8");
    program.CfgFileName = "C:\\Nowhere\\orvane.cfg";
    EXPECT_EQ(GetStartLanguage(program, QStringList()), "it");
    EXPECT_EQ(program.CurrentLangCode, "it");
    const char *names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    for (int i = 0; i < 4; ++i)
        if (saved[i].isNull())
            qunsetenv(names[i]);
        else
            qputenv(names[i], saved[i]);
}

TEST_F(LangUtilsTest, ChangeLanguageSavesUsesAndRetranslates)
{
    program.CfgFileName = "C:\\Cfg\\orvane.cfg";
    drives.write("C:\\Cfg\\orvane.cfg", "");
    ReadStartOptions(program, {});
    int retranslated = 0;
    QString languageSeen;
    const int hook = AddRetranslateHook([&] {
        ++retranslated;
        languageSeen = GetCurrentLanguage();
    });
    ChangeLanguage(program, "de");
    EXPECT_EQ(retranslated, 1);
    EXPECT_EQ(languageSeen, "de"); // the new language is in use when the forms retranslate
    EXPECT_EQ(program.CurrentLangCode, "de");
    EXPECT_TRUE(drives.read("C:\\Cfg\\orvane.cfg").contains("LangID=de"));
    RemoveRetranslateHook(hook);
    UseLanguage(QString());
}

TEST_F(LangUtilsTest, InitTranslationPlacesTheConfigurationFile)
{
    InitTranslation(program, "orvane6\\", "orvane.cfg", {"FormKit", "Indy10", "Units"});
    EXPECT_EQ(program.CfgFileName, DefaultCfg);
    EXPECT_EQ(ResourceStringDomains().mid(0, 3), QStringList({"FormKit", "Indy10", "Units"}));
    EXPECT_FALSE(program.CurrentLangCode.isEmpty());
    InitTranslation(program, "D:\\Portable\\Cfg", QString(), {});
    EXPECT_EQ(program.CfgFileName, "D:\\Portable\\Cfg\\" + program.Identity->Name + ".cfg");
    UseLanguage(QString());
}

TEST_F(LangUtilsTest, VersionTextCutsToItsParts)
{
    EXPECT_EQ(VersionText("6.1.2.345", 3), "Version 6.1.2");
    EXPECT_EQ(VersionText("6.1.2.345", 1), "Version 6");
    EXPECT_EQ(VersionText("6.1", 3), "Version 6.1");
    EXPECT_EQ(VersionText("6.1.2.345", 4), "Version 6.1.2.345");
}

TEST(InitProg, VersionOfAProgramWithoutVersionFacts)
{
    TProgramContext program;
    QString title, buildDate;
    InitVersionInfo(program, "Orvane", "6.1.2.3", "notice", 3, title, buildDate);
    const TFileVersionInfo &info = program.Identity->VersionInfo;
    EXPECT_EQ(info.InternalName, "Orvane");
    EXPECT_EQ(info.Version, "6.1.2.3");
    EXPECT_EQ(info.Copyright, "notice");
    EXPECT_EQ(title, "Orvane (Version 6.1.2)");
    EXPECT_FALSE(buildDate.isEmpty());
    TProgramIdentity without = *program.Identity;
    without.VersionInfo.Version.clear();
    EXPECT_EQ(GetProgVersion(without, 3, "0.0.0.0"), "0.0.0.0");
}

TEST_F(LangUtilsTest, UserDataFolderFallsBackToTheProgramFolder)
{
    EXPECT_EQ(GetUserAppDataDir(), "C:\\Users\\me\\AppData");
    const TProgramIdentity &identity = *program.Identity;
    EXPECT_EQ(GetUserDataDir(identity, "orvane6", false), "C:\\Users\\me\\AppData\\orvane6");
    const QString made = GetUserDataDir(identity, "orvane6\\sub", true);
    EXPECT_EQ(made, "C:\\Users\\me\\AppData\\orvane6\\sub");
    EXPECT_TRUE(QDir(drives.host(made)).exists());
    // Cannot be created (a file is in the way): the program folder.
    drives.write("C:\\Users\\me\\AppData\\blocked", "x");
    EXPECT_EQ(GetUserDataDir(identity, "blocked\\sub", true), "C:\\Prog\\Orvane\\");
}

} // namespace
