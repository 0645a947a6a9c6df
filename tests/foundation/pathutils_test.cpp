// Splitting, joining, comparing and shortening Windows paths.
#include "foundation/PathUtils.h"
#include "support/TempDrives.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// Runs the path functions on literal Windows paths and compares the exact text they return. Case
// is ignored when paths are compared, while results keep the spelling they were given. Many cases
// sit in small tables walked by one loop, and the failure message names the row. Nearly everything
// is plain string work; only the last test needs folders on disk, which it gets from a mapped
// drive.
struct Pair {
    const char *in;
    const char *out;
};

// Takes any callable that maps a QString to a QString. The check is an EXPECT, so one wrong row
// does not hide those after it.
template <typename F>
void table(const char *what, std::initializer_list<Pair> cases, F f)
{
    for (const Pair &c : cases)
        EXPECT_EQ(f(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << what << ": " << c.in;
}

} // namespace

TEST(PathUtils, ExtensionsAndSuffixes)
{
    // Only a dot after the last backslash counts, so "dir.x" gives "file" no extension. A name
    // that starts with its only dot, like ".cfg", is all extension.
    table("GetExt", {{"a.tar.gz", "gz"}, {"C:\\dir.x\\file", ""}, {"file.", ""}, {"C:\\a\\.cfg", "cfg"}, {"", ""}},
          [](const QString &s) { return GetExt(s); });
    table("DelExt", {{"a.tar.gz", "a.tar"}, {"C:\\dir.x\\file", "C:\\dir.x\\file"}, {"x.", "x"}},
          [](const QString &s) { return DelExt(s); });
    // The new extension may come with or without its dot. An empty one removes the old extension
    // together with its dot.
    EXPECT_EQ(NewExt("C:\\a\\f.txt", ".log"), QString("C:\\a\\f.log"));
    EXPECT_EQ(NewExt("C:\\a\\f.txt", "log"), QString("C:\\a\\f.log"));
    EXPECT_EQ(NewExt("C:\\a\\f.txt", ""), QString("C:\\a\\f"));
    EXPECT_EQ(NewExt("", "log"), QString());

    // Mode 0 appends unless the name already ends in that extension, ignoring case; mode 1
    // replaces, mode 2 appends regardless. Given as ".txt" in mode 0, the extension is not
    // recognised in "f.txt" and is added again. An empty name or extension leaves the name as it
    // is.
    struct AddCase {
        const char *name, *ext;
        int mode;
        const char *out;
    } adds[] = {
        {"f.TXT", "txt", 0, "f.TXT"},     {"f.doc", "txt", 0, "f.doc.txt"}, {"f.", "txt", 0, "f.txt"},
        {"f", "txt", 0, "f.txt"},         {"f.txt", ".txt", 0, "f.txt.txt"}, {"f.doc", "txt", 1, "f.txt"},
        {"f.txt", "txt", 2, "f.txt.txt"}, {"", "txt", 2, ""},              {"f", "", 2, "f"},
    };
    for (const AddCase &c : adds)
        EXPECT_EQ(AddExt(c.name, c.ext, c.mode), QString(c.out)) << c.name << " " << c.ext << " " << c.mode;
    // AddNameSuffix replaces the extension, and an empty one drops it; InsertNameSuffix keeps it
    // and puts the suffix in front.
    EXPECT_EQ(AddNameSuffix("C:\\a\\f.txt", "_bak", "old"), QString("C:\\a\\f_bak.old"));
    EXPECT_EQ(AddNameSuffix("f.txt", "_bak", ""), QString("f_bak"));
    EXPECT_EQ(InsertNameSuffix("C:\\d.x\\f.txt", "(1)"), QString("C:\\d.x\\f(1).txt"));
    EXPECT_EQ(InsertNameSuffix("C:\\d.x\\f", "(1)"), QString("C:\\d.x\\f(1)"));
}

TEST(PathUtils, Masks)
{
    // The whole name must match, ignoring case. An empty mask matches nothing, and "*.*" asks for
    // a real dot, unlike the Windows habit of matching every name.
    struct Case {
        const char *name, *mask;
        bool match;
    } cases[] = {
        {"Report.DOCX", "*.docx", true}, {"a.txt", "?.txt", true}, {"ab.txt", "?.txt", false},
        {"file1", "file[0-9]", true},    {"filex", "file[!0-9]", true}, {"file1", "file[!0-9]", false},
        {"abc", "", false},              {"abc", "*", true},        {"abc", "a*c*", true}, {"abc", "*.*", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MatchesFileMask(c.name, c.mask), c.match) << c.name << " " << c.mask;
}

TEST(PathUtils, BuildingPaths)
{
    // Empty stays empty: a lone backslash would turn "no folder" into the root.
    EXPECT_EQ(AddPathDelimiter(""), QString());
    EXPECT_EQ(AddPathDelimiter("C:\\a"), QString("C:\\a\\"));
    EXPECT_EQ(AddPath("C:\\a\\", "b"), QString("C:\\a\\b"));
    EXPECT_EQ(AddPath("C:\\a", "b.txt"), QString("C:\\a\\b.txt"));
    EXPECT_EQ(AddPath("", "b"), QString("b"));
    EXPECT_EQ(AddPath("C:\\a", ""), QString("C:\\a"));
    EXPECT_EQ(MakeFileName("", "task", ".buj"), QString("task.buj"));
    EXPECT_EQ(MakeFileName("C:\\t", "task", "buj"), QString("C:\\t\\task.buj"));
    // The extension is a default only, so "task.x" keeps its own. A name with its own drive or
    // server ignores the folder.
    EXPECT_EQ(MakeFileName("C:\\t\\", "task.x", "buj"), QString("C:\\t\\task.x"));
    EXPECT_EQ(MakeFileName("C:\\t", "\\\\s\\x\\task", "buj"), QString("\\\\s\\x\\task.buj"));
    EXPECT_EQ(MakeFileName("C:\\t", "D:task", ""), QString("D:task"));
    EXPECT_EQ(MakeAbsolutePath("C:\\base", "sub\\f"), QString("C:\\base\\sub\\f"));
    EXPECT_EQ(MakeAbsolutePath("C:\\base", "D:\\f"), QString("D:\\f"));
    EXPECT_EQ(ExpandRelativePath("C:\\a\\b", "..\\c\\.\\d"), QString("C:\\a\\c\\d"));
    // Going up stops at the root, so the surplus ".." steps are lost.
    EXPECT_EQ(ExpandRelativePath("C:\\a", "..\\..\\..\\x"), QString("C:\\x"));
    EXPECT_EQ(ExpandRelativePath("\\\\srv\\share\\a", "..\\b\\"), QString("\\\\srv\\share\\b\\"));
    // A second path that is absolute comes back untouched, with its ".." unresolved.
    EXPECT_EQ(ExpandRelativePath("C:\\a", "D:\\x\\..\\y"), QString("D:\\x\\..\\y"));
    // With a base of 303 characters the relative part comes back alone.
    EXPECT_EQ(ExpandRelativePath(QString("C:\\") + QString(300, u'a'), "x"), QString("x"));
    EXPECT_EQ(MakeRelativePath("C:\\Data", "c:\\data\\sub\\deeper\\f.txt"), QString("sub\\deeper\\f.txt"));
    EXPECT_EQ(MakeRelativePath("C:\\Data\\", "C:\\DATA"), QString());
    EXPECT_EQ(MakeRelativePath("C:\\Data", "D:\\Data\\f.txt"), QString("D:\\Data\\f.txt"));
    // "Database" begins with "Data" but is another folder. Prefixes have to end at a backslash,
    // otherwise the result would be "base\f".
    EXPECT_EQ(MakeRelativePath("C:\\Data", "C:\\Database\\f"), QString("C:\\Database\\f"));
    EXPECT_EQ(StripDrive("C:\\a\\b"), QString("a\\b"));
    // For network paths the server and share together take the place of the drive.
    EXPECT_EQ(StripDrive("\\\\srv\\share\\a"), QString("a"));
    EXPECT_EQ(StripDrive("a\\b"), QString("a\\b"));
    EXPECT_EQ(ChangeDrive("C:\\a", "e:"), QString("e:\\a"));
}

TEST(PathUtils, ComparingAndClassifying)
{
    EXPECT_TRUE(SamePath("C:\\A\\", "c:\\a"));
    // Two empty paths are not the same folder, so a missing setting cannot match another missing
    // one.
    EXPECT_FALSE(SameDir("", ""));
    EXPECT_TRUE(IsInPath("C:\\Data", "c:\\DATA\\Sub"));
    EXPECT_TRUE(IsInPath("C:\\Data", "C:\\Data"));
    EXPECT_FALSE(IsInPath("C:\\Data", "C:\\Database"));
    EXPECT_FALSE(IsInPath("", "C:\\x"));
    for (const char *root : {"C:", "c:\\", "\\\\srv\\share", "\\\\srv\\share\\"})
        EXPECT_TRUE(IsRootDir(root)) << root;
    for (const char *notRoot : {"C:\\a", "\\\\srv\\share\\a", "a"})
        EXPECT_FALSE(IsRootDir(notRoot)) << notRoot;
    EXPECT_TRUE(IsAbsolutePath("\\x"));
    EXPECT_TRUE(IsAbsolutePath(":LABEL:\\x"));
    EXPECT_FALSE(IsAbsolutePath("x\\y"));
    // The parent of a top folder is the drive without backslash. Where there is no parent, the
    // input itself comes back, so a loop going upwards has to stop when nothing changes.
    table("GetParentDir", {{"C:\\a\\b\\", "C:\\a"}, {"C:\\a", "C:"}, {"C:\\", "C:"}, {"name", "name"}, {"\\x", "\\x"}},
          [](const QString &s) { return GetParentDir(s); });
    table("GetLastDirName", {{"C:\\a\\b\\", "b"}, {"C:\\a\\b", "b"}, {"b", "b"}},
          [](const QString &s) { return GetLastDirName(s); });
    EXPECT_EQ(CommonPath("C:\\Data\\One\\x", "c:\\data\\ONE\\y"), QString("C:\\Data\\One\\"));
    // Only whole folder names count: "One" and "OneMore" share letters, but the common part ends
    // at "Data".
    EXPECT_EQ(CommonPath("C:\\Data\\One", "C:\\Data\\OneMore"), QString("C:\\Data\\"));
    EXPECT_EQ(CommonPath("C:\\a", "D:\\a"), QString());
    EXPECT_EQ(CommonPath("C:\\a", "C:\\a"), QString("C:\\a\\"));
}

TEST(PathUtils, Names)
{
    EXPECT_TRUE(IsValidFileName(QString::fromUtf8("Grüße €.txt")));
    for (const char *bad : {"a\tb", "a/b", "a:b", "a*b", "a?b", "a\"b", "a<b", "a>b", "a|b", "a\\b"})
        EXPECT_FALSE(IsValidFileName(bad)) << bad;
    EXPECT_EQ(ReplaceInvalidChars("a:b*c", u'_'), QString("a_b_c"));
    EXPECT_FALSE(NotSpecialDir("."));
    EXPECT_FALSE(NotSpecialDir(".."));
    EXPECT_TRUE(NotSpecialDir("...") );
    // The second argument is a set of characters and not a prefix: "$Recycle" is refused for its
    // "$" alone.
    EXPECT_FALSE(NotSpecialDirExcept("$Recycle", "$~"));
    EXPECT_TRUE(NotSpecialDirExcept("data", "$~"));
}

TEST(PathUtils, ShortenPath)
{
    // The full path has 20 characters and is kept at 20. At 19 the middle folders give way to
    // "...", which makes 17; at 15 and 12 the result fills the limit exactly. A name that is
    // itself too long keeps its end, so the extension survives.
    struct Case {
        const char *path;
        int n;
        const char *out;
    } cases[] = {
        {"C:\\a\\bb\\ccc\\file.txt", 20, "C:\\a\\bb\\ccc\\file.txt"},
        {"C:\\a\\bb\\ccc\\file.txt", 19, "C:\\a\\...\\file.txt"},
        {"C:\\a\\bb\\ccc\\file.txt", 15, "C:\\...\\file.txt"},
        {"C:\\a\\bb\\ccc\\file.txt", 12, "...\\file.txt"},
        {"C:\\a\\bb\\ccc\\file.txt", 3, "C:\\a\\bb\\ccc\\file.txt"},
        {"averyveryverylongname", 10, "...ongname"},
        {"C:\\averyverylongfilename.txt", 10, "...ame.txt"},
    };
    for (const Case &c : cases) {
        const QString r = ShortenPath(c.path, c.n);
        EXPECT_EQ(r, QString(c.out)) << c.path << " " << c.n;
        // Below 4 there is no room for "..." and one more character. The path then comes back
        // whole, longer than the limit.
        if (c.n >= 4) {
            EXPECT_LE(r.size(), c.n);
        }
    }
}

TEST(PathUtils, GetExistingDir)
{
    orvtest::TempDrives drives;
    QDir().mkpath(drives.root(u'C') + "/a/b");
    EXPECT_EQ(GetExistingDir("C:\\a\\b", "D"), QString("C:\\a\\b"));
    // Walks up to the deepest folder that exists. The lookup ignores case, but the result keeps
    // the caller's spelling.
    EXPECT_EQ(GetExistingDir("c:\\A\\b\\c\\d", "D"), QString("c:\\A\\b"));
    // If only the drive exists, it is returned without a backslash. The default is for paths with
    // no usable root: empty, relative, an unknown server or an unmapped drive.
    EXPECT_EQ(GetExistingDir("C:\\x\\y", "D"), QString("C:"));
    EXPECT_EQ(GetExistingDir("", "D"), QString("D"));
    EXPECT_EQ(GetExistingDir("rel\\x", "D"), QString("D"));
    EXPECT_EQ(GetExistingDir("\\\\nosuchserver\\share\\x", "D"), QString("D"));
    EXPECT_EQ(GetExistingDir("Q:\\no\\such", "D"), QString("D"));
}
