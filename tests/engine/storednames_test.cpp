// Stored names of a source folder's files at a file destination and the temporary names of their
// copies: two files never meet on one stored name, a temporary name is never a stored name, and
// every temporary name fits the host's limit for one name.
#include "engine/StoredNames.h"

#include "tasks/TaskSettings.h"
#include "transfer/TempNames.h"

#include <QSet>

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct FormCase
{
    const char *what;
    bool compress, zip, encrypt;
    QStringList noComp;
    QStringList sources;
    // source name -> expected stored name, and whether it gave way
    QList<std::tuple<QString, QString, bool>> expected;
};

} // namespace

TEST(StoredNames, TwoFilesNeverMeetOnOneStoredName)
{
    const QString x = QStringLiteral("x"), xgz = QStringLiteral("x.gz"), xgzgz = QStringLiteral("x.gz.gz");
    const FormCase cases[] = {
        {"compression, gz stored as it is: x.gz gives way and is compressed", true, false, false, {QStringLiteral("gz")},
         {xgz, x},
         {{x, QStringLiteral("x.gz"), false}, {xgz, QStringLiteral("x.gz.gz"), true}}},
        {"the same, and a source x.gz.gz takes that name: numbered instead", true, false, false, {QStringLiteral("gz")},
         {x, xgz, xgzgz},
         {{x, QStringLiteral("x.gz"), false}, {xgz, QStringLiteral("x~2.gz"), true}, {xgzgz, QStringLiteral("x.gz.gz"), false}}},
        {"compression of every type: nothing meets", true, false, false, {},
         {x, xgz},
         {{x, QStringLiteral("x.gz"), false}, {xgz, QStringLiteral("x.gz.gz"), false}}},
        {"no compression: plain names", false, false, false, {QStringLiteral("gz")},
         {x, xgz},
         {{x, QStringLiteral("x"), false}, {xgz, QStringLiteral("x.gz"), false}}},
        {"compression and encryption", true, false, true, {QStringLiteral("gz")},
         {x, xgz},
         {{x, QStringLiteral("x.gze"), false}, {xgz, QStringLiteral("x.gz.enc"), false}}},
        {"one-file zips", false, true, false, {},
         {x, QStringLiteral("x.zip")},
         {{x, QStringLiteral("x.zip"), false}, {QStringLiteral("x.zip"), QStringLiteral("x.zip.zip"), false}}},
        {"names of the program's own files, stored as they are: numbered at their end", false, false, false, {},
         {QStringLiteral("l.orvlink"), QStringLiteral("l.orvlink~2"), QStringLiteral("$TimeStamp.orvu"), QStringLiteral("l~2.orvlink")},
         {{QStringLiteral("l.orvlink"), QStringLiteral("l.orvlink~2"), false},
          {QStringLiteral("l.orvlink~2"), QStringLiteral("l.orvlink~2~2"), false},
          {QStringLiteral("l~2.orvlink"), QStringLiteral("l~2.orvlink~2"), false},
          {QStringLiteral("$TimeStamp.orvu"), QStringLiteral("$TimeStamp.orvu~2"), false}}},
        {"the same names compressed: nothing to move", true, false, false, {},
         {QStringLiteral("l.orvlink")},
         {{QStringLiteral("l.orvlink"), QStringLiteral("l.orvlink.gz"), false}}},
        // Names stored as they are, given in the order the folder lists them, out of it, or
        // beyond ASCII: each keeps its name.
        {"no compression, names in the listing's order", false, false, false, {},
         {QStringLiteral("a.dat"), QStringLiteral("B.DAT"), QStringLiteral("c~2")},
         {{QStringLiteral("a.dat"), QStringLiteral("a.dat"), false}, {QStringLiteral("B.DAT"), QStringLiteral("B.DAT"), false},
          {QStringLiteral("c~2"), QStringLiteral("c~2"), false}}},
        {"no compression, names out of the listing's order", false, false, false, {},
         {QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("B")},
         {{QStringLiteral("a"), QStringLiteral("a"), false}, {QStringLiteral("B"), QStringLiteral("B"), false},
          {QStringLiteral("c"), QStringLiteral("c"), false}}},
        {"no compression, a name beyond ASCII", false, false, false, {},
         {QString::fromUtf8("\xC3\xA9t\xC3\xA9"), QStringLiteral("f")},
         {{QString::fromUtf8("\xC3\xA9t\xC3\xA9"), QString::fromUtf8("\xC3\xA9t\xC3\xA9"), false},
          {QStringLiteral("f"), QStringLiteral("f"), false}}},
    };
    for (const FormCase &c : cases) {
        TTaskSettings s;
        s.Compress = c.compress;
        s.ZipCompress = c.zip;
        s.NoCompressTypes = c.noComp;
        TStoredNames names(s, c.encrypt);
        for (const QString &src : c.sources)
            names.Add(src);
        names.Resolve();
        QSet<QString> seen;
        for (const auto &[src, stored, moved] : c.expected) {
            const TStoredForm f = names.FormOf(src);
            EXPECT_EQ(f.Name(), stored) << c.what << ": " << src.toStdString();
            EXPECT_EQ(f.Moved, moved) << c.what << ": " << src.toStdString();
            EXPECT_TRUE(names.IsStoredName(stored.toUpper())) << c.what;
            // and back: the stored name is that of this source file
            EXPECT_EQ(names.SourceOf(stored.toUpper()), src) << c.what;
            EXPECT_FALSE(seen.contains(stored.toLower())) << c.what;
            seen.insert(stored.toLower());
            // a name derived from a stored one never takes a stored name
            EXPECT_FALSE(seen.contains(names.FreeName(stored).toLower())) << c.what;
            EXPECT_TRUE(names.SourceOf(names.FreeName(stored)).isEmpty()) << c.what;
        }
        EXPECT_FALSE(names.IsStoredName(QStringLiteral("none"))) << c.what;
    }
}

// The stored names of a folder are put into their table at the first look-up in a folder of
// names stored as they are; the record is shared with the folder's copies in flight, which may
// look names up at the same time as the walk.
TEST(StoredNames, LookUpsFromSeveralThreadsAtOnce)
{
    TTaskSettings s;
    for (int round = 0; round < 100; ++round) {
        TStoredNames names(s, false);
        for (int i = 0; i < 200; ++i)
            names.Add(QStringLiteral("f%1.dat").arg(i, 4, 10, QLatin1Char('0')));
        names.Resolve();
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&names, &wrong, t] {
                for (int i = t; i < 200; i += 4) {
                    const QString n = QStringLiteral("F%1.DAT").arg(i, 4, 10, QLatin1Char('0'));
                    if (!names.IsStoredName(n) || names.SourceOf(n) != n.toLower() || names.FreeName(n) == n)
                        ++wrong;
                }
            });
        for (std::thread &t : threads)
            t.join();
        EXPECT_EQ(wrong.load(), 0);
    }
}

// A stored name that is another storage form of a second file's name (the plain "x.gz" of a
// source x.gz beside the compressed copy a source x would have) may still hold that file's copy
// from a run before: its file is contested, whatever the case of the names; a folder without
// such names has none.
TEST(StoredNames, AnotherStorageFormOfANameIsContested)
{
    const struct
    {
        const char *what;
        bool compress, encrypt;
        QStringList sources;
        QStringList contested;
    } cases[] = {
        {"no compression: X.GZ is x's compressed form", false, false,
         {QStringLiteral("x"), QStringLiteral("X.GZ"), QStringLiteral("y")}, {QStringLiteral("X.GZ")}},
        {"no compression, no name with a storage suffix", false, false,
         {QStringLiteral("a.dat"), QStringLiteral("B.DAT"), QStringLiteral("c")}, {}},
        {"compression: x's copy x.gz is the plain form of the source x.gz", true, false,
         {QStringLiteral("x"), QStringLiteral("x.gz")}, {QStringLiteral("x")}},
        {"encryption: x's copy x.enc is the plain form of the source x.enc", false, true,
         {QStringLiteral("x"), QStringLiteral("x.enc")}, {QStringLiteral("x")}},
        {"compression and encryption: x's copy x.gze is the plain form of the source X.GZE", true, true,
         {QStringLiteral("x"), QStringLiteral("X.GZE"), QStringLiteral("z")}, {QStringLiteral("x")}},
    };
    for (const auto &c : cases) {
        TTaskSettings s;
        s.Compress = c.compress;
        TStoredNames names(s, c.encrypt);
        for (const QString &src : c.sources)
            names.Add(src);
        names.Resolve();
        for (const QString &src : c.sources)
            EXPECT_EQ(names.FormOf(src).Contested, c.contested.contains(src)) << c.what << ": " << src.toStdString();
    }
}

// Names the run derives in the folder (security copies, synchronisation copies, replacement
// names) never take a stored name: they take the first numbered form that none is.
TEST(StoredNames, DerivedNamesPassStoredNamesOver)
{
    TTaskSettings s;
    s.Compress = true;
    s.NoCompressTypes = {QStringLiteral("txt")};
    TStoredNames names(s, false);
    for (const char *n : {"report.txt", "report.bak.txt", "report.bak~2.txt", "data", "data.bak"})
        names.Add(QLatin1String(n));
    names.Resolve();
    ASSERT_EQ(names.FormOf(QStringLiteral("data")).Name(), QStringLiteral("data.gz"));
    EXPECT_EQ(names.FreeName(QStringLiteral("report.bak.txt")), QStringLiteral("report.bak~3.txt"));
    EXPECT_EQ(names.FreeName(QStringLiteral("REPORT-dup.txt")), QStringLiteral("REPORT-dup.txt"));
    // a storage suffix stays behind the number
    EXPECT_EQ(names.FreeName(QStringLiteral("data.bak"), QStringLiteral(".gz")), QStringLiteral("data~2.bak.gz"));
    EXPECT_EQ(names.FreeName(QStringLiteral("data"), QStringLiteral(".gz")), QStringLiteral("data~2.gz"));
    EXPECT_TRUE(names.SourceOf(QStringLiteral("data.bak")).isEmpty()); // stored as data.bak.gz
}

TEST(StoredNames, TemporaryNamesPassStoredNamesOverAndFitTheHost)
{
    TTaskSettings s;
    TStoredNames names(s, false);
    for (const char *n : {"a.txt", "a.txt.tmp", "a.txt.~tmp"})
        names.Add(QLatin1String(n));
    names.Resolve();
    EXPECT_EQ(names.TemporaryName(QStringLiteral("a.txt")), QStringLiteral("a.txt.~tmp2"));
    EXPECT_EQ(names.TemporaryName(QStringLiteral("a.txt.tmp")), QStringLiteral("a.txt.tmp.tmp"));
    EXPECT_EQ(names.TemporaryName(QStringLiteral("b.txt")), QStringLiteral("b.txt.tmp"));
    // Taken in another case, and taken in its shortened form (a name at the host's limit).
    {
        const QString longName = QString(QLatin1Char('a')).repeated(255);
        const QString shortened = TemporaryNameFor(longName, {});
        TStoredNames other(s, false);
        for (const QString &n : {QStringLiteral("B.TXT"), QStringLiteral("b.txt.TMP"), longName, shortened.toUpper()})
            other.Add(n);
        other.Resolve();
        EXPECT_EQ(other.TemporaryName(QStringLiteral("B.TXT")), QStringLiteral("B.TXT.~tmp"));
        EXPECT_NE(other.TemporaryName(longName).toLower(), shortened.toLower());
        EXPECT_TRUE(other.TemporaryName(longName).endsWith(QLatin1String(".~tmp")));
    }

    // Names up to the limit, in one-byte, two-byte and four-byte characters and in characters
    // the host stores as one byte each: the temporary name fits, is the same on every call, and
    // two names that share their start get two temporary names.
    const QString two = QString(QChar(0xE9));
    const QString four = QString::fromUcs4(U"\U0001F600");
    const QString three = QString(QChar(0x20AC));  // three bytes on the host
    const QString mapped = QString(QChar(0xF03F)); // "?" on the host
    struct LongCase
    {
        QString unit;
        int count;
    };
    for (const LongCase &c : {LongCase{QStringLiteral("a"), 251}, LongCase{QStringLiteral("a"), 255},
                              LongCase{two, 127}, LongCase{four, 63}, LongCase{mapped, 250},
                              // with ".tmp" just within the limit, and just beyond it
                              LongCase{three, 81}, LongCase{three, 84}}) {
        const QString stored = c.unit.repeated(c.count);
        ASSERT_LE(HostNameBytes(stored), MaxHostNameBytes);
        const QString t1 = TemporaryNameFor(stored, {});
        const QString t2 = TemporaryNameFor(stored.left(stored.size() - c.unit.size()) + QLatin1Char('b'), {});
        EXPECT_LE(HostNameBytes(t1), MaxHostNameBytes) << c.count;
        EXPECT_TRUE(t1.endsWith(QLatin1String(".tmp"))) << c.count;
        EXPECT_NE(t1, stored);
        EXPECT_NE(t1, t2) << c.count;
        EXPECT_EQ(t1, TemporaryNameFor(stored, {}));
        EXPECT_FALSE(t1.contains(QChar(0xFFFD)));
        // a taken one is passed over for the next, which fits too
        const QString t3 = TemporaryNameFor(stored, [&](const QString &n) { return n == t1; });
        EXPECT_NE(t3, t1);
        EXPECT_LE(HostNameBytes(t3), MaxHostNameBytes);
    }
    EXPECT_EQ(HostNameBytes(mapped), 1);
}

// The order the names of a folder are settled in is the one QString::compare without case gives
// (names that differ only in case in their exact order), however the names are made up.
TEST(StoredNames, NamesAreSettledInTheOrderWithoutCase)
{
    const auto tables = [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    };
    const QString named[] = {QString(), QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("ab"),
                             QStringLiteral("aB"), QStringLiteral("Ab"), QStringLiteral("a_"), QStringLiteral("A_"),
                             QStringLiteral("[x"), QStringLiteral("Zz"), QStringLiteral("z@"), QStringLiteral("f000123.dat"),
                             QStringLiteral("F000123.DAT"), QStringLiteral("f000124.dat"), QString::fromUtf8("\xC3\xA9t\xC3\xA9"),
                             QString::fromUtf8("\xC3\x89T\xC3\x89"), QString::fromUtf8("e\xCC\x81"),
                             QString::fromUtf8("\xE2\x84\xAA"), QStringLiteral("k"), QStringLiteral("K"),
                             QString::fromUcs4(U"\U0001F600x"), QString::fromUcs4(U"a\U00010400"),
                             QString::fromUcs4(U"a\U00010428"), QString(QChar(0xF03F)) + QStringLiteral("x"),
                             QStringLiteral("a\x7f"), QStringLiteral("a~")};
    for (const QString &a : named)
        for (const QString &b : named)
            EXPECT_EQ(SourceNameBefore(a, b), tables(a, b)) << qPrintable(a) << " / " << qPrintable(b);
    // names drawn from a few characters either side of the cases and of ASCII
    const char16_t pool[] = {u'a', u'A', u'b', u'B', u'z', u'Z', u'_', u'`', u'@', u'[', u'{', u'.', u'0', 0xC0, 0xE0, 0x130, 0x131, 0x212A};
    quint32 x = 12345u;
    auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    for (int i = 0; i < 20000; ++i) {
        QString a, b;
        for (quint32 n = next() % 5; n > 0; --n)
            a += QChar(pool[next() % std::size(pool)]);
        b = next() % 3 == 0 ? a.toUpper() : QString();
        for (quint32 n = b.isEmpty() ? next() % 5 : 0; n > 0; --n)
            b += QChar(pool[next() % std::size(pool)]);
        ASSERT_EQ(SourceNameBefore(a, b), tables(a, b)) << qPrintable(a) << " / " << qPrintable(b);
    }
}
