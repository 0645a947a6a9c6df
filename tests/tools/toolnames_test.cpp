// The names the tools take as one plain name of a stored file: nothing that leads out of its
// folder or names another one, whatever a server or a backup folder holds.
#include "tools/ToolFtp.h"
#include "transfer/ZipFormat.h"

#include <gtest/gtest.h>

namespace {

TEST(ToolNames, OnePlainNameAndNothingThatLeadsElsewhere)
{
    struct Case
    {
        const char16_t *name;
        bool safe;
    };
    const Case cases[] = {
        {u"f000123.dat", true}, {u"a", true},      {u".profile", true},   {u"name.", true},
        {u"a b ", true},        {u".a.", true},    {u"..a", true},        {u"ä ü.txt", true},
        {u"", false},           {u".", false},     {u"..", false},        {u"...", false},
        {u".. ", false},        {u". .", true},    {u" ..", true},        {u"....  ", false},
        {u"a\\b", false},       {u"a/b", false},   {u"c:x", false},       {u"x:stream", false},
        {u"a*", false},         {u"a?", false},    {u"a\"b", false},      {u"<a>", false},
        {u"a|b", false},        {u"a\tb", false},  {u"a\x01", false},
    };
    for (const Case &c : cases) {
        const QString name = QString::fromUtf16(c.name);
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(toolftp::IsSafeRemoteName(name), c.safe);
        // a name the switch lets through is one part of a path, as the zip names see it
        if (c.safe)
            EXPECT_TRUE(IsSafeEntryName(name));
    }
    // a NUL ends no name early
    EXPECT_FALSE(toolftp::IsSafeRemoteName(QStringLiteral("a") + QChar(0) + QStringLiteral("b")));
    EXPECT_FALSE(toolftp::IsSafeRemoteName(QStringLiteral("..") + QChar(0)));
}

} // namespace
