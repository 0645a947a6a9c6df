// Listings of a folder only as spelt (the walk reads folders ahead so, and reads one again the
// ordinary way when it is not there as spelt): a folder there as spelt is listed exactly as
// without the flag; one there only in another case, anywhere along the path, reads as missing.
#include "platform/WinError.h"
#include "platform/WinFind.h"
#include "platform/WinKeptNames.h"
#include "support/TempDrives.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace win;

namespace {

struct Listed
{
    QStringList names;
    QList<quint32> attributes;
    quint32 error = 0; // of the first call, when it found nothing
};

Listed list(const QString &pattern, quint32 flags, bool keep)
{
    Listed l;
    FindData d;
    FindHandle h = keep ? findFirstFileKeepingNames(pattern, &d, flags) : findFirstFile(pattern, &d, flags);
    if (h == InvalidFindHandle) {
        l.error = lastError();
        return l;
    }
    do {
        l.names.append(d.name + (d.error ? QStringLiteral(" !") : QString()));
        l.attributes.append(d.attributes);
    } while (findNextFile(h, &d));
    findClose(h);
    return l;
}

} // namespace

TEST(WinFindAsSpelt, FolderThereAsSpeltIsListedAndOtherSpellingsReadAsMissing)
{
    orvtest::TempDrives drives;
    drives.write(QStringLiteral("C:\\top\\dir\\b.txt"), "bb");
    drives.write(QStringLiteral("C:\\top\\dir\\A.txt"), "a");
    drives.write(QStringLiteral("C:\\top\\dir\\a.TXT"), "clash");
    drives.write(QStringLiteral("C:\\top\\dir\\sub\\c.txt"), "c");
    QDir().mkpath(drives.host(QStringLiteral("C:\\top\\empty")));
    struct Case
    {
        const char *pattern;
        quint32 asSpelt;  // the error with FindAsSpelt; 0: listed as without it
        quint32 ordinary; // the error without it (0: entries)
    };
    const Case cases[] = {
        {"C:\\top\\dir\\*", 0, 0},
        {"C:\\top\\dir\\*.txt", 0, 0},
        {"C:\\top\\DIR\\*", ErrorPathNotFound, 0},      // the folder in another case
        {"C:\\TOP\\dir\\*", ErrorPathNotFound, 0},      // a folder above it in another case
        {"C:\\top\\empty\\*", ErrorFileNotFound, ErrorFileNotFound},
        {"C:\\top\\none\\*", ErrorPathNotFound, ErrorPathNotFound},
        {"C:\\top\\dir\\b.txt\\*", ErrorPathNotFound, ErrorPathNotFound},
        {"C:\\top\\dir\\b.txt", ErrorPathNotFound, 0},  // one name is no listing of a folder
    };
    for (const Case &c : cases) {
        for (const bool keep : {false, true}) {
            SCOPED_TRACE(std::string(c.pattern) + (keep ? " kept" : ""));
            const QString pattern = QString::fromLatin1(c.pattern);
            const Listed ordinary = list(pattern, FindNoDots, keep);
            const Listed spelt = list(pattern, FindNoDots | FindAsSpelt, keep);
            EXPECT_EQ(ordinary.error, c.ordinary);
            EXPECT_EQ(spelt.error, c.asSpelt);
            if (c.asSpelt == 0) {
                EXPECT_EQ(spelt.names, ordinary.names);
                EXPECT_EQ(spelt.attributes, ordinary.attributes);
            } else {
                EXPECT_TRUE(spelt.names.isEmpty());
            }
        }
    }
    // the names of the listing as the ordinary one gives them: the case clash is reported
    EXPECT_EQ(list(QStringLiteral("C:\\top\\dir\\*"), FindNoDots | FindAsSpelt, true).names,
              QStringList({QStringLiteral("A.txt"), QStringLiteral("a.TXT !"), QStringLiteral("b.txt"),
                           QStringLiteral("sub")}));
}
