// Stored-password cipher: round trips in both text forms, lengths, cutting, padding, damage.
#include "foundation/PasswordCipher.h"
#include "foundation/MemIniFile.h"
#include "foundation/ProgramContext.h"
#include "support/PasswordKeyString.h"
#include "support/TempDrives.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Encrypts passwords into stored text and back, in hexadecimal and in Ascii85 form, and checks
// what a caller may rely on: lengths, the cut at 64 bytes, and an empty result for a wrong key or
// damaged text. The stored text differs on each call, so most cases compare round trips and sizes;
// only the Ascii85 groups, the block without key and the texts of earlier builds are fixed. The
// round-trip helper uses the default key and can hand out the stored form too. The two key-setting
// cases write a settings file first and then read the key from it.
QString roundTrip(const QString &pwd, bool hex, QString *stored = nullptr)
{
    QString s, back;
    EncryptPassword(DefaultPasswordKeyText(), pwd, 64, s, hex);
    DecryptPassword(DefaultPasswordKeyText(), s, hex, back);
    if (stored)
        *stored = s;
    return back;
}

void writeCfg(const QString &File, const QString &Value)
{
    TMemIniFile ini(File);
    ini.WriteString(QStringLiteral("Language"), QStringLiteral("LangID"), QStringLiteral("de"));
    // A null value adds no key entry, which gives a settings file without one. It does not remove
    // an entry written earlier to the same file.
    if (!Value.isNull())
        ini.WriteString(QLatin1String(PasswordKeySection), QLatin1String(PasswordKeyIdent), Value);
    // The entries stay in memory until this call, while ReadPasswordKeyText opens the file by its
    // name.
    ini.UpdateFile();
}

} // namespace

TEST(PasswordCipher, ProgramKeyDerivesAShortKeyText)
{
    const QString key = DefaultPasswordKeyText();
    EXPECT_EQ(key.size(), 11);
    QString bad;
    // A string that cannot be decoded gives an empty key text. ReadPasswordKeyText takes the
    // default key for the same "00".
    DecodeStoredKey(QStringLiteral("00"), bad);
    EXPECT_TRUE(bad.isEmpty());
}

TEST(PasswordCipher, RoundTripsInBothFormsAndLengths)
{
    // 62, 63 and 64 characters lie around the edge of the padded block, where one prefix byte plus
    // 63 bytes fill it exactly. The others bring in characters of two and three UTF-8 bytes, and
    // the quotes, "=" and ";" that mean something in an ini file.
    const QString samples[] = {QStringLiteral("a"), QStringLiteral("secret pass"), QString(62, QLatin1Char('x')),
                               QString(63, QLatin1Char('y')), QString(64, QLatin1Char('z')),
                               QStringLiteral("Kennwort-äöü-€"), QStringLiteral("\"quoted\" = ;")};
    for (bool hex : {false, true})
        for (const QString &p : samples)
            EXPECT_EQ(roundTrip(p, hex), p) << p.toStdString() << " hex=" << hex;
}

// The salt changes with every call, so two stored texts cannot be compared to find out whether the
// passwords are equal; they have to be decrypted.
TEST(PasswordCipher, SamePasswordGivesDifferentStoredTexts)
{
    QString a, b;
    EXPECT_EQ(roundTrip(QStringLiteral("same"), false, &a), QStringLiteral("same"));
    EXPECT_EQ(roundTrip(QStringLiteral("same"), false, &b), QStringLiteral("same"));
    EXPECT_NE(a, b);
}

TEST(PasswordCipher, StoredLengthsFollowThePaddedBlock)
{
    // Block of 63 bytes + prefix = 64 bytes, AES-128 (mode 1): salt 8 + verifier 2 + data + code 10.
    QString hexShort, hex63, hex64;
    roundTrip(QStringLiteral("ab"), true, &hexShort);
    roundTrip(QString(63, QLatin1Char('p')), true, &hex63);
    roundTrip(QString(64, QLatin1Char('p')), true, &hex64);
    // 84 bytes give 168 digits for 2 characters as well as for 63, so the stored length does not
    // show how long a shorter password is. With 64 characters the block grows by one byte, to 170
    // digits.
    EXPECT_EQ(hexShort.size(), 2 * (8 + 2 + 64 + 10));
    EXPECT_EQ(hex63.size(), hexShort.size());
    EXPECT_EQ(hex64.size(), 2 * (8 + 2 + 65 + 10));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^([0-9A-F]{2})+$")).match(hex64).hasMatch());

    // 85 bytes in Ascii85: 21 full groups and a final group of one byte (two characters).
    QString a85;
    roundTrip(QString(64, QLatin1Char('p')), false, &a85);
    // The full length is 107. With one "z" the text has 103 characters, and adding 4 brings it
    // back to 107.
    EXPECT_EQ(a85.size() + 4 * a85.count(QLatin1Char('z')), 21 * 5 + 2); // a "z" stands for five characters
}

TEST(PasswordCipher, LongPasswordsAreCutAtSixtyFourBytes)
{
    EXPECT_EQ(roundTrip(QString(70, QLatin1Char('q')), false), QString(64, QLatin1Char('q')));
    // Cut at a character boundary: 30 two-byte characters are 60 bytes, the 3-byte one would cross 64.
    const QString multi = QString(30, QChar(0x00E4)) + QStringLiteral("€€");
    // The first euro sign ends at byte 63 and stays. The second would end at byte 66, so it is
    // dropped whole and no broken character is left.
    EXPECT_EQ(roundTrip(multi, true), QString(30, QChar(0x00E4)) + QStringLiteral("€"));
}

TEST(PasswordCipher, EmptyAndDamagedTextsGiveEmptyPasswords)
{
    // Starts with a value so that an empty result proves the output was cleared and not just left
    // untouched.
    QString s, back = QStringLiteral("x");
    // An empty password is stored as empty text, without salt or code.
    EncryptPassword(DefaultPasswordKeyText(), QString(), 64, s, false);
    EXPECT_TRUE(s.isEmpty());
    DecryptPassword(DefaultPasswordKeyText(), QString(), false, back);
    EXPECT_TRUE(back.isEmpty());

    for (bool hex : {false, true}) {
        roundTrip(QStringLiteral("password"), hex, &s);
        QString damaged = s;
        const int mid = int(damaged.size() / 2);
        // "A" and "B" belong to the alphabet of both forms, and the choice makes sure the
        // character really changes. The text still looks well formed, so the damage has to be
        // noticed from its content.
        damaged[mid] = damaged[mid] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        DecryptPassword(DefaultPasswordKeyText(), damaged, hex, back);
        EXPECT_TRUE(back.isEmpty()) << "hex=" << hex;
        DecryptPassword(QStringLiteral("another key"), s, hex, back);
        EXPECT_TRUE(back.isEmpty());
    }
}

TEST(PasswordCipher, ThirtyTwoCharacterFormKeepsLongTexts)
{
    QString s, back;
    const QString cmd = QStringLiteral("C:\\Tools\\pre.cmd \"D:\\Data\" /quiet /log:C:\\Temp\\pre.log");
    // 32 is the size short texts are padded to, not a limit: this longer command line comes back
    // whole.
    EncryptPassword32(DefaultPasswordKeyText(), cmd, true, s);
    DecryptPassword(DefaultPasswordKeyText(), s, true, back);
    EXPECT_EQ(back, cmd);
    EncryptPassword32(DefaultPasswordKeyText(), QStringLiteral("short"), true, s);
    // 32 bytes plus the length prefix make 33, so "short" takes 106 digits. DecryptPassword reads
    // this form without being told which function wrote it.
    EXPECT_EQ(s.size(), 2 * (8 + 2 + 33 + 10));
    DecryptPassword(DefaultPasswordKeyText(), s, true, back);
    EXPECT_EQ(back, QStringLiteral("short"));
}

TEST(PasswordCipher, Ascii85Groups)
{
    // Only a full group of four zero bytes shrinks to "z". A shorter group of n bytes is written
    // with n + 1 characters, so two zero bytes give "!!!".
    EXPECT_EQ(Ascii85EncodeGroup(0, 4), QByteArray("z"));
    EXPECT_EQ(Ascii85EncodeGroup(0, 2), QByteArray("!!!"));
    EXPECT_EQ(Ascii85EncodeGroup(0xFFFFFFFFu, 4), QByteArray("s8W-!"));
    EXPECT_EQ(Ascii85DecodeGroup("s8W-!"), 0xFFFFFFFFu);
    // "Man " in the classic example.
    EXPECT_EQ(Ascii85EncodeGroup(0x4D616E20u, 4), QByteArray("9jqo^"));
    EXPECT_EQ(Ascii85DecodeGroup("9jqo^"), 0x4D616E20u);
}

TEST(PasswordCipher, PlainBlockWithoutKeyShowsTheLayout)
{
    QByteArray out;
    // With an empty key the block is written unencrypted, which makes the length prefix visible.
    EncryptText(QByteArray(), "abc", 3, out, true);
    EXPECT_EQ(out, QByteArray("24616263")); // prefix 3 + 33 = '$', then the bytes
    // 300 + 33 does not fit into one byte, so a long text starts with its length in two bytes,
    // high byte first: 0x012C.
    EncryptText(QByteArray(), QByteArray(300, 'x'), 300, out, true);
    EXPECT_TRUE(out.startsWith("012C"));
    QByteArray back;
    DecryptText(QByteArray(), out, true, back);
    EXPECT_EQ(back, QByteArray(300, 'x'));
}

TEST(PasswordCipher, TextsStoredByEarlierBuildsStillRead)
{
    // Stored in settings and task files by an earlier build: the program key must never change,
    // or every stored password is lost. The hexadecimal row is the same block in the other form.
    const struct
    {
        const char *stored;
        bool hex;
    } rows[] = {
        {R"x($9'_tC\(Y[Z.?'cBEmL'9^Qu(b'%&)CNlI?e)DgSQ8=&:>`cuH-gm'rD&^N6.e-uY$b^d]7=FlGr^)R:P6#f--M[epMBNa+Z'F4Q;JI#N)x",
         false},
        {"0A37328A6BF35882B1D6AE606806E35E4CED75ACCA765D146B77A144D3E229A7963380795C90C71D27EE90556D1BC76F2AF162B90BBD"
         "7850457DF66CFE428CA09301755726F904D58A211648B195DFB3526A17AE",
         true},
    };
    for (const auto &row : rows) {
        QString back;
        // These texts are fixed on purpose. A change made alike to encryption and decryption would
        // pass the round trips and still fail here.
        DecryptPassword(DefaultPasswordKeyText(), QString::fromLatin1(row.stored), row.hex, back);
        EXPECT_EQ(back, QStringLiteral("from the child")) << row.stored;
    }
}

TEST(PasswordCipher, AStoredTextReadsBackInAFreshProcess)
{
    // A stored text made by another process (this test binary run again) must decrypt here:
    // the key is not per process.
    if (qEnvironmentVariableIsSet("ORV_CIPHER_CHILD")) {
        // This branch runs in the child. It returns before the code below, which would otherwise
        // start another process each time.
        QString s;
        EncryptPassword(DefaultPasswordKeyText(), QStringLiteral("from the child"), 64, s, false);
        printf("STORED:%s\n", qPrintable(s));
        return;
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORV_CIPHER_CHILD"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_filter=PasswordCipher.AStoredTextReadsBackInAFreshProcess")});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString out = QString::fromLatin1(p.readAllStandardOutput());
    // Finds the text among the test framework's own output. Ascii85 uses no blanks, so \S+ takes
    // all of it.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("STORED:(\\S+)")).match(out);
    ASSERT_TRUE(m.hasMatch()) << out.toStdString();
    QString back;
    DecryptPassword(DefaultPasswordKeyText(), m.captured(1), false, back);
    EXPECT_EQ(back, QStringLiteral("from the child"));
}

TEST(PasswordCipher, KeySettingFallsBackToTheDefaultKey)
{
    // Without a well-formed setting the key is the one every earlier build used, so their
    // stored passwords read; a context starts with it.
    orvtest::TempDrives drives;
    const QString cfg = QStringLiteral("C:\\orvane.cfg");
    EXPECT_EQ(ReadPasswordKeyText(QString()), DefaultPasswordKeyText());
    EXPECT_EQ(ReadPasswordKeyText(cfg), DefaultPasswordKeyText()); // no file
    // The null rows come first because writeCfg would leave an earlier key entry in place, and
    // they are meant to test a file without one. After them come blanks, a string that is too
    // short, one with characters that are not hexadecimal, and the default key spelled out.
    const QString rows[] = {QString(), QString(), QStringLiteral("  "), QStringLiteral("00"),
                            QStringLiteral("zz5C23B8A0E5501104A12554C37C90CF248E750680177226"),
                            DefaultPasswordKeyString()};
    for (const QString &value : rows) {
        writeCfg(cfg, value);
        EXPECT_EQ(ReadPasswordKeyText(cfg), DefaultPasswordKeyText()) << value.toStdString();
    }
    EXPECT_EQ(TProgramContext().PasswordKey, DefaultPasswordKeyText());
    EXPECT_EQ(NoProgramContext().PasswordKey, DefaultPasswordKeyText());
}

TEST(PasswordCipher, AConfiguredKeyStoresAndReadsUnderThatKeyOnly)
{
    orvtest::TempDrives drives;
    const QString cfg = QStringLiteral("C:\\orvane.cfg");
    const QString keyString = PasswordKeyStringOf("Other key 7");
    QString decoded;
    DecodeStoredKey(keyString, decoded);
    // Checks the helper that builds the key string first, so that a fault in it is not taken for
    // one in the settings code.
    ASSERT_EQ(decoded, QStringLiteral("Other key 7"));
    // Lower case and blanks around the value must not matter, so an entry typed by hand still
    // works.
    writeCfg(cfg, QLatin1Char(' ') + keyString.toLower() + QLatin1Char(' '));
    const QString key = ReadPasswordKeyText(cfg);
    EXPECT_EQ(key, QStringLiteral("Other key 7"));
    for (bool hex : {false, true}) {
        QString stored, back, wrong;
        EncryptPassword(key, QStringLiteral("geheim"), 64, stored, hex);
        DecryptPassword(key, stored, hex, back);
        EXPECT_EQ(back, QStringLiteral("geheim"));
        // under the default key the stored text gives no password rather than a wrong one
        DecryptPassword(DefaultPasswordKeyText(), stored, hex, wrong);
        EXPECT_TRUE(wrong.isEmpty()) << wrong.toStdString();
        // and a text of the default key does not read under the configured one
        EncryptPassword(DefaultPasswordKeyText(), QStringLiteral("geheim"), 64, stored, hex);
        DecryptPassword(key, stored, hex, wrong);
        EXPECT_TRUE(wrong.isEmpty()) << wrong.toStdString();
    }
}
