// Translation run-time against catalogues compiled by msgfmt.
#include "foundation/GetText.h"
#include "foundation/LangUtils.h"
#include "foundation/ProgramContext.h"
#include "foundation/MoFile.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Compiles a .po text into <root>/locale/<lang>/LC_MESSAGES/<domain>.mo with msgfmt.
void compile(const orvtest::TempDir &root, const QString &lang, const QString &domain, const QByteArray &po,
             const QStringList &extraArgs = {})
{
    // The entry with the empty msgid is the catalogue header and names the charset of the bytes.
    // It is put in front here, so callers pass only their own entries.
    const QString src = root.write(QStringLiteral("src/%1/%2.po").arg(lang, domain),
                                   "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n" + po);
    const QString dir = root.file(QStringLiteral("locale/%1/LC_MESSAGES").arg(lang));
    ASSERT_TRUE(QDir().mkpath(dir));
    QProcess p;
    p.start(QStringLiteral("msgfmt"),
            QStringList(extraArgs) << QStringLiteral("-o") << dir + QLatin1Char('/') + domain + QStringLiteral(".mo")
                                   << src);
    // A fatal failure in this helper leaves only the helper; the calling test goes on and then
    // fails at its lookups.
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

// Language and catalogue folder are shared by the whole process, so each test gets a fresh folder
// of its own and hands back neutral settings at the end. Catalogues must be compiled into that
// folder before a test switches to their language.
class GetTextTest : public ::testing::Test
{
protected:
    void SetUp() override { SetCatalogueFolder(dir.path()); }
    void TearDown() override
    {
        // TearDown runs before the member dir is destroyed, so the translation state is turned
        // away from the folder while it still exists.
        UseLanguage(QString());
        SetCatalogueFolder(QString());
    }
    orvtest::TempDir dir;
};

TEST_F(GetTextTest, LanguageSwitchesAtRunTimeAndFallsBackToEnglish)
{
    compile(dir, "de", "default",
            "msgid \"Error writing to \\\"%s\\\"\"\nmsgstr \"Fehler beim Schreiben von \\\"%s\\\"\"\n\n"
            "msgid \"Only in German\"\nmsgstr \"Nur auf Deutsch\"\n");
    compile(dir, "fr", "default", "msgid \"Only in German\"\nmsgstr \"Seulement\"\n");

    EXPECT_EQ(gtx("Only in German"), "Only in German"); // no language yet
    UseLanguage("de");
    EXPECT_EQ(gtx("Error writing to \"%s\""), QString::fromUtf8("Fehler beim Schreiben von \"%s\""));
    EXPECT_EQ(gtx(QStringLiteral("Only in German")), "Nur auf Deutsch");
    // The English text is itself the key, so a failed lookup can return its argument as the
    // fallback.
    EXPECT_EQ(gtx("Not in the catalogue"), "Not in the catalogue");
    EXPECT_EQ(GetCurrentLanguage(), "de");

    UseLanguage("fr"); // a catalogue without this text
    EXPECT_EQ(gtx("Error writing to \"%s\""), "Error writing to \"%s\"");
    EXPECT_EQ(gtx("Only in German"), "Seulement");
    UseLanguage("xx"); // no catalogue at all
    EXPECT_EQ(gtx("Only in German"), "Only in German");
    UseLanguage("en");
    EXPECT_EQ(gtx("Only in German"), "Only in German");
    UseLanguage("de");
    EXPECT_EQ(gtx("Only in German"), "Nur auf Deutsch");
    // The program's switch: no restart, and a language without catalogue falls back to English.
    TProgramContext program; // a program that keeps its language in no file
    int retranslated = 0;
    // The hook holds a reference to the local counter and must be removed before the test ends.
    const int hook = AddRetranslateHook([&] { ++retranslated; });
    ChangeLanguage(program, "fr");
    EXPECT_EQ(gtx("Only in German"), "Seulement");
    ChangeLanguage(program, "de");
    EXPECT_EQ(gtx("Only in German"), "Nur auf Deutsch");
    ChangeLanguage(program, "pt");
    EXPECT_EQ(gtx("Only in German"), "Only in German");
    // One run for each ChangeLanguage call, including the one to "pt", which has no catalogue.
    EXPECT_EQ(retranslated, 3);
    RemoveRetranslateHook(hook);
    // German is made active first, so the English answer below proves that the bad name did not
    // leave the earlier language in place.
    UseLanguage("de");
    // Names that could leave the catalogue folder are never read.
    UseLanguage("../de");
    EXPECT_EQ(gtx("Only in German"), "Only in German");
}

TEST_F(GetTextTest, DomainsAreSearchedInTheirOrder)
{
    // "Own" has a different translation in each of two domains, and so has "Both" below, so the
    // answer shows which domain was used.
    compile(dir, "de", "default", "msgid \"Own\"\nmsgstr \"Eigen\"\n");
    compile(dir, "de", "dialogs", "msgid \"OK\"\nmsgstr \"Gut\"\n\nmsgid \"Own\"\nmsgstr \"Dialog\"\n");
    compile(dir, "de", "Units", "msgid \"Unit text\"\nmsgstr \"Modultext\"\n\nmsgid \"Both\"\nmsgstr \"Aus Units\"\n");
    compile(dir, "de", "Later", "msgid \"Both\"\nmsgstr \"Aus Later\"\n\nmsgid \"Late\"\nmsgstr \"Spaet\"\n");
    UseLanguage("de");

    EXPECT_EQ(dgtx("dialogs", "OK"), "Gut");
    EXPECT_EQ(dgtx("dialogs", "Unit text"), "Unit text"); // dgtx: only its own domain
    EXPECT_EQ(dgtx(QStringLiteral("dialogs"), QStringLiteral("Own")), "Dialog");
    EXPECT_EQ(gtx("OK"), "OK");            // "dialogs" is no resource-string domain
    EXPECT_EQ(gtx("Unit text"), "Unit text"); // not added yet
    AddDomainForResourceString("Units");
    AddDomainForResourceString("Later");
    // Adding a domain again changes nothing: the list keeps two names and "Units" keeps its first
    // place.
    AddDomainForResourceString("Units");
    EXPECT_EQ(ResourceStringDomains(), QStringList({"Units", "Later"}));
    EXPECT_EQ(gtx("Own"), "Eigen"); // the default domain first
    EXPECT_EQ(gtx("Unit text"), "Modultext");
    EXPECT_EQ(gtx("Both"), "Aus Units"); // then in the order added
    EXPECT_EQ(gtx("Late"), "Spaet");
}

TEST_F(GetTextTest, CataloguesOfBothByteOrdersPluralsAndOtherCharsets)
{
    // The literal is split before the last letter because "e" is a hex digit and would otherwise
    // be taken into the escape \x9f.
    const QByteArray po = "msgid \"file\"\nmsgid_plural \"files\"\nmsgstr[0] \"Datei\"\nmsgstr[1] \"Dateien\"\n\n"
                          "msgid \"Size\"\nmsgstr \"Gr\xc3\xb6\xc3\x9f" "e\"\n";
    compile(dir, "de", "little", po, {"--endianness=little"});
    compile(dir, "de", "big", po, {"--endianness=big"});
    // Both files hold the same entries and differ only in the byte order of their numbers, so the
    // expected answers are the same.
    for (const char *domain : {"little", "big"}) {
        TMoCatalogue cat;
        ASSERT_TRUE(cat.LoadFromFile(dir.file(QStringLiteral("locale/de/LC_MESSAGES/%1.mo").arg(domain))));
        // The singular and plural pair counts as one entry and the header is not counted, which
        // leaves "file" and "Size".
        EXPECT_EQ(cat.Count(), 2);
        EXPECT_TRUE(cat.Header().contains("charset=UTF-8"));
        // The singular key yields the first plural form, msgstr[0].
        EXPECT_EQ(cat.Lookup("file"), "Datei") << domain;
        EXPECT_EQ(cat.Lookup("Size"), QString::fromUtf8("Gr\xc3\xb6\xc3\x9f" "e")) << domain;
        // The plural text is stored behind the singular in the same entry and is no key of its
        // own, so this lookup gives a null string.
        EXPECT_TRUE(cat.Lookup("files").isNull());
    }

    // A catalogue in ISO-8859-1 is decoded by its header.
    const QString src = dir.write("latin1.po", "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=ISO-8859-1\\n\"\n\n"
                                              "msgid \"Size\"\nmsgstr \"Gr\xf6\xdf" "e\"\n");
    // msgfmt is called directly because compile() would put a UTF-8 header before these ISO-8859-1
    // bytes.
    QProcess p;
    p.start("msgfmt", {"-o", dir.file("latin1.mo"), src});
    ASSERT_TRUE(p.waitForFinished(30000));
    TMoCatalogue latin;
    ASSERT_TRUE(latin.LoadFromFile(dir.file("latin1.mo")));
    EXPECT_EQ(latin.Lookup("Size"), QString::fromUtf8("Gr\xc3\xb6\xc3\x9f" "e"));
}

TEST_F(GetTextTest, DamagedCataloguesAreRefusedWithoutHarm)
{
    compile(dir, "de", "default", "msgid \"Abc\"\nmsgstr \"Xyz\"\n");
    const QByteArray good = orvtest::readFile(dir.file("locale/de/LC_MESSAGES/default.mo"));
    TMoCatalogue cat;
    // The undamaged bytes must load first, otherwise the refusals below would prove nothing. It
    // also leaves the object filled.
    ASSERT_TRUE(cat.LoadFromData(good));

    // Each copy spoils one field of the file header: bytes 0 to 3 hold the magic number, 4 to 7
    // the revision, 8 to 11 the entry count and 12 to 15 the offset of the table of originals.
    QByteArray badMagic = good;
    badMagic[0] = 0;
    QByteArray badRevision = good;
    badRevision[6] = 2; // major revision 2
    QByteArray hugeCount = good;
    // Read in little-endian order the count is now at least 16,777,215, far more entries than the
    // data can hold.
    hugeCount[8] = hugeCount[9] = hugeCount[10] = char(0xff);
    QByteArray offsetOut = good;
    offsetOut[12] = char(0xf0); // original table beyond the data
    // The first two samples are cut short, one inside the 28-byte header and one within the last
    // bytes of the file.
    for (const QByteArray &data : {good.left(20), good.left(good.size() - 3), badMagic, badRevision, hugeCount,
                                   offsetOut, QByteArray()}) {
        EXPECT_FALSE(cat.LoadFromData(data));
        // A refused load must also drop what was loaded before, so no entries of the good
        // catalogue remain.
        EXPECT_TRUE(cat.IsEmpty());
    }
    EXPECT_FALSE(cat.LoadFromFile(dir.file("missing.mo")));
}

TEST_F(GetTextTest, LookupsFromThreadsWhileTheLanguageChanges)
{
    compile(dir, "de", "default", "msgid \"Copy\"\nmsgstr \"Kopieren\"\n");
    std::atomic<bool> stop{false};
    // Readers only count bad answers, and the sum is checked once they have ended. Either language
    // is right at any moment; a third text would mean that a lookup saw a half-made switch.
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i)
        readers.emplace_back([&] {
            while (!stop.load()) {
                const QString s = gtx("Copy");
                if (s != "Copy" && s != "Kopieren")
                    ++wrong;
            }
        });
    for (int i = 0; i < 200; ++i)
        UseLanguage(i % 2 ? "de" : "en");
    // The flag must be set before joining, since the readers loop until they see it.
    stop = true;
    for (auto &t : readers)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(GetTextTest, RetranslateHooksRunInOrderAndSurviveAFailingOne)
{
    QStringList calls;
    const int a = AddRetranslateHook([&] { calls << "a"; });
    // The exception must stay inside RetranslateAll, so that the hook added after this one still
    // runs.
    const int b = AddRetranslateHook([&] { throw std::runtime_error("broken form"); });
    const int c = AddRetranslateHook([&] { calls << "c"; });
    RetranslateAll();
    EXPECT_EQ(calls, QStringList({"a", "c"}));
    RemoveRetranslateHook(a);
    RemoveRetranslateHook(b);
    calls.clear();
    RetranslateAll();
    EXPECT_EQ(calls, QStringList({"c"}));
    // The last hook refers to the local list and has to go before that list does.
    RemoveRetranslateHook(c);
}

} // namespace
