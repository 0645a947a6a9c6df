// Numbered names and their read-back: what the backup makes of a name that is not free comes
// back as that name, and a name the backup never made stays as it is.
#include "tasks/DerivedNames.h"

#include <QSet>

#include <gtest/gtest.h>

TEST(DerivedNames, NumberedNamesReadBackAsTheNameTheyNumber)
{
    const struct
    {
        const char *name;
        int n;
        const char *numbered;
    } made[] = {
        {"x.gz", 2, "x~2.gz"},
        {"report.bak.txt", 3, "report.bak~3.txt"},
        {"README", 2, "README~2"},
        {".profile", 2, ".profile~2"},
        {"a.b~3", 2, "a~2.b~3"},
        {"link.orvlink", 2, "link.orvlink~2"},
        {"LINK.ORVLINK~2", 2, "LINK.ORVLINK~2~2"},
        {"x~2.orvlink", 12, "x~2.orvlink~12"},
        {"$TimeStamp.orvu", 2, "$TimeStamp.orvu~2"},
    };
    for (const auto &c : made) {
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(NumberedName(name, c.n), QString::fromUtf8(c.numbered)) << c.name;
        QString natural;
        int n = 0;
        ASSERT_TRUE(SplitNumberedName(QString::fromUtf8(c.numbered), natural, n)) << c.numbered;
        EXPECT_EQ(natural, name);
        EXPECT_EQ(n, c.n);
    }
    // Names the backup never numbers this way.
    for (const char *plain : {"x~1.gz", "x~02.txt", "~2.txt", "x~.txt", "x~2a.txt", "a~2.orvlink", "report.txt", "a.b~2"}) {
        QString natural;
        int n = 0;
        EXPECT_FALSE(SplitNumberedName(QString::fromUtf8(plain), natural, n)) << plain;
    }
}

TEST(DerivedNames, ANumberedFormRestoresUnderItsNameOnlyWhereTheBackupMadeIt)
{
    // The folder's forms that hold another file's copy.
    const QSet<QString> taken = {QStringLiteral("x.gz"), QStringLiteral("y.txt"), QStringLiteral("y~2.txt")};
    auto isTaken = [&](const QString &f) { return taken.contains(f); };
    const struct
    {
        const char *read, *own;
    } cases[] = {
        {"x~2.gz", "x.gz"},                 // its name holds another file's copy
        {"y~3.txt", "y.txt"},               // and so does every form numbered before it
        {"x~3.gz", "x~3.gz"},               // x~2.gz is no copy of another file: a name of its own
        {"z~2.txt", "z~2.txt"},             // z.txt is free
        {"l.orvlink~2", "l.orvlink"},       // a name kept for the program's files
        {"$TimeStamp.orvu~2", "$TimeStamp.orvu"},
        {"plain.txt", "plain.txt"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(OwnNameOf(QString::fromUtf8(c.read), isTaken), QString::fromUtf8(c.own)) << c.read;
    EXPECT_TRUE(IsReservedStoredName(QStringLiteral("a.ORVLINK")));
    EXPECT_TRUE(IsReservedStoredName(QStringLiteral("a.orvlink~2~3")));
    EXPECT_FALSE(IsReservedStoredName(QStringLiteral("a.orvlink.gz")));
    // Names that end like a kept name, or only nearly, compared without case.
    const struct
    {
        const char *name;
        bool reserved;
    } kept[] = {
        {"$timestamp.ORVU", true},
        {"$TimeStamp.orvu~2", true},
        {"x$TimeStamp.orvu", false},
        {"a.orvlin\u212a", true},  // the Kelvin sign folds to "k"
        {"a.orvlinx", false},
        {"orvlink", false},
        {"", false},
    };
    for (const auto &k : kept)
        EXPECT_EQ(IsReservedStoredName(QString::fromUtf8(k.name)), k.reserved) << k.name;
}
