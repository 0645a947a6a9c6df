// Task files of the restore, verify and clean-up tools: hand-written files (old keys included)
// load into the records, saving keeps the layout, the security-copy names of the tools match the
// names the backup engine writes, and a new tool task takes over the settings of a backup task.
#include "foundation/ProgramSettings.h"
#include "foundation/DateTimeUtils.h"
#include "foundation/MemIniFile.h"
#include "foundation/PathUtils.h"
#include "foundation/TextFilter.h"
#include "foundation/UnicodeIniFile.h"
#include "support/TempDrives.h"
#include "support/ToolSettings.h"
#include "tasks/SecCopyNames.h"
#include "tasks/TaskFileCoding.h"
#include "tasks/ToolTasks.h"
#include "tools/FileTransferList.h"
#include "foundation/ProgramContext.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Checks how the restore, verify and clean-up tools turn task files, backup tasks and
// configuration sections into settings records and back, and how their transfer list keeps its
// entries. Most tests go one of two ways: text is written to a temporary drive as UTF-16LE and
// loaded into a record, or a record is saved and the raw file is read back through fileText and
// keysOf. MemIni serves where sections are needed but no file. A record goes through its Init call
// before a loader or prefill sees it, because some fields without a key keep what the record
// already held.
class MemIni : public TMemIniFile
{
public:
    explicit MemIni(const QString &lines = QString()) : TMemIniFile(QString())
    {
        // The lines are split at a bare line feed, so texts passed in here use "\n", unlike the
        // task files written to the drives, which use "\r\n".
        SetStrings(lines.split(QLatin1Char('\n')));
    }
};

// Builds the bytes of a file as the loaders meet it: the mark FF FE, then two bytes for each
// UTF-16 code unit. The units are copied straight from memory, which gives little-endian order
// only on a little-endian machine such as Windows runs on. "a" becomes FF FE 61 00.
QByteArray utf16(const QString &text)
{
    QByteArray b("\xFF\xFE", 2);
    b.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    return b;
}

// The reverse of utf16 for a file on the temporary drives. A file without the mark yields a fixed
// text instead of misread characters, so a failing comparison says what is wrong.
QString fileText(const orvtest::TempDrives &drives, const QString &path)
{
    const QByteArray b = drives.read(path);
    // The size is tested first, because an empty or one-byte file has no second byte to look at.
    // The casts to uchar matter where char is signed: 0xFF would compare as -1.
    if (b.size() < 2 || uchar(b[0]) != 0xFF || uchar(b[1]) != 0xFE)
        return QStringLiteral("<no UTF-16LE mark>");
    // The two bytes of the mark are skipped and the rest is halved to count code units. An odd
    // last byte is dropped by the division, so a test that cares about exact bytes has to compare
    // drives.read as well.
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(b.constData() + 2), (b.size() - 2) / 2);
}

// Keys of a section in file order.
QStringList keysOf(const QString &text, const QString &section)
{
    // Repeated keys are kept and a section that appears twice contributes both times, so an exact
    // comparison with an expected list also catches duplicates.
    QStringList keys;
    bool in = false;
    for (QString line : text.split(QLatin1Char('\n'))) {
        // Trimming removes the "\r" left by the split at "\n"; without it "[Restore]\r" would
        // never equal the section header looked for.
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            in = line == u'[' + section + u']';
            continue;
        }
        // The key ends at the first "=", so a value may hold further ones. Lines without "=", such
        // as the blank line between sections, are passed over.
        if (in && line.contains(QLatin1Char('=')))
            keys.append(line.left(line.indexOf(QLatin1Char('='))));
    }
    return keys;
}

// Fixture for the tests that need program settings and drives. The drives are a member and exist
// before SetUp runs, so the settings are created after them and, through TearDown, released before
// them.
class ToolTasks : public ::testing::Test
{
protected:
    void SetUp() override { settings = std::make_unique<orvtest::ToolSettings>(false); }
    // Members are destroyed in reverse order of declaration, which would take the drives away
    // first. Resetting here lets the settings go while the drives still exist.
    void TearDown() override { settings.reset(); }

    // Puts a text into the tasks folder in the encoding of utf16 and returns the full path, so the
    // call can stand directly as the argument of a loader. Loops pass the same name again and so
    // replace the file of the case before.
    QString write(const QString &name, const QString &text)
    {
        const QString path = QStringLiteral("C:\\tasks\\") + name;
        drives.write(path, utf16(text));
        return path;
    }

    std::unique_ptr<orvtest::ToolSettings> settings;
    orvtest::TempDrives drives;
};

} // namespace

// ---- File transfer list -------------------------------------------------------------------

TEST(FileTransferList, InvalidIndicesAnswerNoItem)
{
    // The list ends up with two entries: a real item at 0 and a plain string at 1. Together with
    // -1 and 2, one past the end, that covers each way an index can lead to no item.
    TFileTransferList list;
    list.AddItem(QStringLiteral("a"), TFileType::File, QStringLiteral("C:\\b\\a"), QStringLiteral("D:\\a"), 1.0, 0);
    const int empty = list.AddString(QStringLiteral("no object"));
    for (int i : {-1, list.Count(), empty}) {
        // The answer is the list's own NoItem object and not a null pointer, so a caller can read
        // its fields without testing first. Callers that must tell the difference compare with
        // NoItem as done here.
        EXPECT_EQ(list.GetFileTransferInfo(i), list.NoItem()) << i;
        EXPECT_EQ(list.GetFileType(i), TFileType::NoEntry) << i;
        EXPECT_FALSE(list.GetSelected(i)) << i;
    }
    list.RemoveEntry(99); // ignored
    EXPECT_EQ(list.Count(), 2);
}

TEST(FileTransferList, ZipMembersAndErrorsAndNewestVersion)
{
    TFileTransferList list;
    // The item goes in as ZipFile but is reported as File; that it came from an archive is kept
    // apart in FromZip. Code that asks for the type therefore handles zip members and plain files
    // alike.
    const int z = list.AddItem(QStringLiteral("m.txt"), TFileType::ZipFile, QStringLiteral("dir\\m.txt"),
                               QStringLiteral("D:\\x\\m.txt"), 10.0, 0x20, 3, 100, 50, true, false, true, true);
    EXPECT_EQ(list.GetFileType(z), TFileType::File);
    EXPECT_TRUE(list.GetFileTransferInfo(z)->FromZip);
    EXPECT_EQ(list.GetFileTransferInfo(z)->Name(), QStringLiteral("m.txt"));

    // An error is an entry of the same list: its message is the list string and its type is Error,
    // so it keeps its place among the files around it.
    const int e = list.AddError(QStringLiteral("broken archive"));
    EXPECT_EQ(list.GetFileType(e), TFileType::Error);
    EXPECT_EQ(list.Strings(e), QStringLiteral("broken archive"));

    // the same time changes nothing, a later one replaces the nine fields only
    list.UpdateItem(z, QStringLiteral("other"), 10.0, 1, 4, 1, 1, false, true, false);
    // The update above carried the stored time 10.0 again, so the old source is still there. Only
    // the call with 11.0 below is later and takes effect.
    EXPECT_EQ(list.GetFileTransferInfo(z)->Source(), QStringLiteral("dir\\m.txt"));
    // Selection is switched off between the two updates, so that the check further down can tell a
    // preserved choice from one that an update put back to selected.
    list.SetSelected(z, false);
    list.UpdateItem(z, QStringLiteral("newer"), 11.0, 1, 4, 7, 8, false, true, false);
    const TFileTransferInfo *i = list.GetFileTransferInfo(z);
    EXPECT_EQ(i->Source(), QStringLiteral("newer"));
    EXPECT_EQ(i->DirIndex, 4);
    EXPECT_EQ(i->USize, 7);
    EXPECT_EQ(i->FSize, 8);
    EXPECT_TRUE(i->ZipCompressed);
    EXPECT_FALSE(i->Encrypted);
    // Destination, type and selection are not among the values UpdateItem takes. A newer version
    // of a file must still go to the same place and must not undo what was deselected.
    EXPECT_EQ(i->Dest(), QStringLiteral("D:\\x\\m.txt"));
    EXPECT_EQ(i->FType, TFileType::File);
    EXPECT_FALSE(i->IsSelected);
    // Paths are compared without regard to case, as Windows file names are.
    EXPECT_EQ(list.IndexOfDestFile(QStringLiteral("d:\\X\\M.TXT")), z);
    // The update set DirIndex to 4, and the search given 0 misses the entry even though the source
    // name fits. The same search without that argument finds it.
    EXPECT_EQ(list.IndexOfSourceFile(QStringLiteral("NEWER"), 0), -1);
    EXPECT_EQ(list.IndexOfSourceFile(QStringLiteral("NEWER")), z);
}

TEST(FileTransferList, PathsComeBackAsGivenWhateverTheirFolders)
{
    // an entry keeps its names, its folders are shared with the entries beside it: whatever the
    // separators, the paths put together are the ones given
    struct Case
    {
        const char *source, *dest;
    };
    // The rows are ordered on purpose: neighbours share both folders, then only one, then return
    // to an earlier pair, so a folder wrongly carried over from the entry before would show up.
    // The loop below also uses the row number as the list index, so a new row has to keep that
    // match.
    const Case cases[] = {
        {"C:\\backup\\d0\\a.txt", "D:\\back\\d0\\a.txt"},
        {"C:\\backup\\d0\\b.txt.gz", "D:\\back\\d0\\b.txt"},       // the folders of the entry before
        {"C:\\backup\\d1\\a.txt", "D:\\back\\d0\\a.txt"},          // another source folder only
        {"C:\\backup\\d0\\c.txt", "D:\\back\\d0\\c.txt"},          // the first folders again
        {"C:\\backup\\d0\\", "D:\\back\\d0\\"},                    // a folder entry
        {"/srv/ftp/d0/a.txt", "D:\\back\\d0\\a.txt"},              // a server's folders
        {"dir\\m.txt", "D:m.txt"},                                  // a zip member, a drive's folder
        {"plain", "plain"},                                           // no folder at all
        {"C:\\backup\\e.txt", ""},                                // a clean-up entry
        {"", ""},
    };
    TFileTransferList list;
    // Every row gets the same list string "x", so the names checked later cannot have come from
    // there.
    for (const Case &c : cases)
        list.AddItem(QStringLiteral("x"), TFileType::File, QString::fromUtf8(c.source), QString::fromUtf8(c.dest), 1.0, 0);
    for (int i = 0; i < list.Count(); ++i) {
        SCOPED_TRACE(cases[i].source);
        const TFileTransferInfo *e = list.GetFileTransferInfo(i);
        EXPECT_EQ(e->Source(), QString::fromUtf8(cases[i].source));
        EXPECT_EQ(e->Dest(), QString::fromUtf8(cases[i].dest));
    }
    // The name follows the destination: entry 1 is read from "b.txt.gz" but is called "b.txt".
    EXPECT_EQ(list.GetFileTransferInfo(1)->Name(), QStringLiteral("b.txt"));
    // With "D:m.txt" the colon ends the folder part, as there is no backslash; the name is what
    // follows it.
    EXPECT_EQ(list.GetFileTransferInfo(6)->Name(), QStringLiteral("m.txt"));

    // new paths for one entry leave the others as they were
    list.SetPaths(0, QStringLiteral("C:\\older\\A.TXT"), QStringLiteral("D:\\back\\d0\\A.TXT"));
    EXPECT_EQ(list.GetFileTransferInfo(0)->Source(), QStringLiteral("C:\\older\\A.TXT"));
    EXPECT_EQ(list.GetFileTransferInfo(0)->Dest(), QStringLiteral("D:\\back\\d0\\A.TXT"));
    // Entry 3 had both folders in common with entry 0 until the call above. If SetPaths changed a
    // shared folder in place, entry 3 would now claim to lie in "C:\older".
    EXPECT_EQ(list.GetFileTransferInfo(3)->Source(), QStringLiteral("C:\\backup\\d0\\c.txt"));
    EXPECT_EQ(list.GetFileTransferInfo(2)->Dest(), QStringLiteral("D:\\back\\d0\\a.txt"));
    // A search by path has to find an entry by folder and name together: "c.txt" in "D:\back\d0"
    // is entry 3, whatever the case of the letters asked for.
    EXPECT_EQ(list.IndexOfDestFile(QStringLiteral("d:\\BACK\\D0\\c.txt")), 3);

    // sorting and removing keep each entry's paths with it
    list.RemoveEntry(1);
    list.SortByDate();
    // All entries carry the time 1.0, so the order after sorting by date says nothing about which
    // entry is where. The entry is looked up by its source instead of by a fixed index.
    EXPECT_EQ(list.GetFileTransferInfo(list.IndexOfSourceFile(QStringLiteral("dir\\m.txt")))->Dest(),
              QStringLiteral("D:m.txt"));
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    // After Clear the first new entry has folders not used before. It must show those and not
    // folders left over from the entries that were removed.
    list.AddItem(QStringLiteral("a"), TFileType::File, QStringLiteral("C:\\n\\a"), QStringLiteral("D:\\n\\a"), 1.0, 0);
    EXPECT_EQ(list.GetFileTransferInfo(0)->Dest(), QStringLiteral("D:\\n\\a"));
}

TEST(FileTransferList, ListStringsAndNamesKeepTheirOwnTexts)
{
    // an entry's list string, name and source name are one text where they are alike and three
    // where they are not; changing one leaves the others as they were
    TFileTransferList list;
    // List string, name and source name are all "a.txt" here, the case where one text can serve
    // for the three.
    const int same = list.AddItem(QStringLiteral("a.txt"), TFileType::File, QStringLiteral("C:\\b\\a.txt"),
                                  QStringLiteral("D:\\r\\a.txt"), 1.0, 0);
    // Here the three differ: ".\d0" is shown, "b.txt" is the name and "b.txt.gz" is the source
    // name.
    const int apart = list.AddItem(QStringLiteral(".\\d0"), TFileType::File, QStringLiteral("C:\\b\\b.txt.gz"),
                                   QStringLiteral("D:\\r\\b.txt"), 1.0, 0);
    const int slot = list.AddString(QStringLiteral("a line"));
    struct Want
    {
        int index;
        const char *string, *name, *source, *dest;
    };
    // Reads one entry through each way to its texts, the string as copy and as view, and the paths
    // through the info object. For the plain string the last three are expected empty, since it
    // answers with NoItem.
    auto check = [&](const Want &w) {
        SCOPED_TRACE(w.string);
        EXPECT_EQ(list.Strings(w.index), QString::fromUtf8(w.string));
        EXPECT_EQ(list.StringView(w.index), QString::fromUtf8(w.string));
        const TFileTransferInfo *e = list.GetFileTransferInfo(w.index);
        EXPECT_EQ(e->Name(), QString::fromUtf8(w.name));
        EXPECT_EQ(e->Source(), QString::fromUtf8(w.source));
        EXPECT_EQ(e->Dest(), QString::fromUtf8(w.dest));
    };
    check({same, "a.txt", "a.txt", "C:\\b\\a.txt", "D:\\r\\a.txt"});
    check({apart, ".\\d0", "b.txt", "C:\\b\\b.txt.gz", "D:\\r\\b.txt"});
    check({slot, "a line", "", "", ""});

    list.SetString(same, QStringLiteral("shown"));
    // The new string happens to equal the entry's name. That must not disturb the source name,
    // which stays "b.txt.gz", nor bind the string to the name for later changes.
    list.SetString(apart, QStringLiteral("b.txt"));
    list.SetString(slot, QStringLiteral("another line"));
    check({same, "shown", "a.txt", "C:\\b\\a.txt", "D:\\r\\a.txt"});
    check({apart, "b.txt", "b.txt", "C:\\b\\b.txt.gz", "D:\\r\\b.txt"});
    check({slot, "another line", "", "", ""});
    EXPECT_EQ(list.GetFileTransferInfo(slot), list.NoItem());

    // The new destination ends in "A.TXT", so the name changes with it, while the string "shown"
    // set earlier stays.
    list.SetPaths(same, QStringLiteral("C:\\old\\a.txt.gz"), QStringLiteral("D:\\r\\A.TXT"));
    // Turning a file into an error replaces the list string and the type only. Name, source and
    // destination stay, so the entry still tells which file failed.
    list.SetError(apart, QStringLiteral("cannot read"));
    // This entry had no item of its own. It now reports the type Error, though its name and paths
    // are still empty.
    list.SetError(slot, QStringLiteral("an error"));
    check({same, "shown", "A.TXT", "C:\\old\\a.txt.gz", "D:\\r\\A.TXT"});
    check({apart, "cannot read", "b.txt", "C:\\b\\b.txt.gz", "D:\\r\\b.txt"});
    check({slot, "an error", "", "", ""});
    EXPECT_EQ(list.GetFileType(apart), TFileType::Error);
    EXPECT_EQ(list.GetFileType(slot), TFileType::Error);
    // The index one past the end gives an empty text and is not a failure.
    EXPECT_EQ(list.Strings(list.Count()), QString());
}

TEST(FileTransferList, Sorting)
{
    // Times and sizes are chosen to give different orders: a has 2.0 and 30, b has 5.0 and 10, c
    // has 9.0 and 20. An order that one sort leaves behind can thus not pass for the other.
    TFileTransferList list;
    list.AddItem(QStringLiteral("b"), TFileType::File, QStringLiteral("b"), 5.0, 10, 0);
    list.AddItem(QStringLiteral("a"), TFileType::File, QStringLiteral("a"), 2.0, 30, 0);
    list.AddItem(QStringLiteral("c"), TFileType::File, QStringLiteral("c"), 9.0, 20, 0);
    // Dates sort upwards: 2.0, 5.0, 9.0 gives a, b, c.
    list.SortByDate();
    EXPECT_EQ(list.Strings(0), QStringLiteral("a"));
    // The source is checked besides the string, because the item has to move together with its
    // text.
    EXPECT_EQ(list.GetFileTransferInfo(0)->Source(), QStringLiteral("a"));
    EXPECT_EQ(list.Strings(2), QStringLiteral("c"));
    // Sizes sort downwards, unlike dates: 30, 20, 10 gives a, c, b.
    list.SortBySize();
    EXPECT_EQ(list.Strings(0), QStringLiteral("a"));
    EXPECT_EQ(list.Strings(1), QStringLiteral("c"));
}

// ---- Security-copy names ------------------------------------------------------------------

TEST_F(ToolTasks, BackupTaskSecurityNamesAreCutAsStored)
{
    // What the backup task stores behind the suffix does not reach the tools: from "old-#3/4/2"
    // the parts behind "/" and the digit behind "#" are gone and "old-#" remains. "x#12" gives
    // "x#", and a placeholder such as "%bdate%" comes through whole.
    struct Case
    {
        const char *stored;
        const char *suffix;
    } cases[] = {{"old-#3/4/2", "old-#"}, {"bak/4/2", "bak"}, {"%bdate%", "%bdate%"}, {"x#12", "x#"}};
    for (const Case &c : cases) {
        // the names come from the backup task as the backup itself reads it
        const QString buj = write(QStringLiteral("names.buj"),
                                  QStringLiteral("[Global]\r\nBakPrefix=$\r\nBakSuffix=%1\r\nSyncPrefix=-\r\n"
                                                 "SyncSuffix=+old\r\nDirCount=0\r\n")
                                      .arg(QLatin1String(c.stored)));
        TCleanupSettings k;
        InitCleanupSettings(k);
        // A selection is set beforehand to show that the prefill empties it. A new clean-up task
        // must not start with security copies already chosen for deletion.
        k.BakSec.Selection = {TSecSelection::Dirs};
        PrefillCleanupFromBackupTask(ProgramContext(), buj, k);
        const TSecSettings &bak = k.BakSec, &sync = k.SyncSec;
        EXPECT_EQ(bak.FileSuffix, QLatin1String(c.suffix)) << c.stored;
        // The task stores only the leading character of the folder names; "$" becomes "$bak" and
        // "-" becomes "-sync". The file suffixes get no such addition.
        EXPECT_EQ(bak.DirPrefix, QStringLiteral("$bak"));
        EXPECT_EQ(sync.DirPrefix, QStringLiteral("-sync"));
        EXPECT_EQ(sync.FileSuffix, QStringLiteral("+old"));
        EXPECT_TRUE(bak.Selection.isEmpty());
        EXPECT_EQ(bak.DirMode, TSecDirMode::None);
    }
}

TEST_F(ToolTasks, VerifyMasksFromSuffixes)
{
    TSecSettings bak, sync;
    InitToolSecSettings(bak, sync);
    // One suffix field can hold several suffixes, separated by ";". Each becomes a mask of its
    // own.
    bak.FileSuffix = QStringLiteral("old-#;%bdate%");
    bak.DirPrefix = QStringLiteral("~%bdate%");
    sync.FileSuffix = QStringLiteral("sync");
    TSecCopyMasks m = VerifySecCopyMasks(bak, sync);
    EXPECT_EQ(m.FileMask, QStringLiteral("*.old-*|*.?\?\?\?-?\?-?\?*|*.sync*"));
    EXPECT_EQ(m.BakDirMask, QStringLiteral("~?\?\?\?-?\?-?\?*"));
    // No folder prefix was set for the sync copies, so the mask is built from the default "_".
    EXPECT_EQ(m.SyncDirMask, QStringLiteral("_*"));

    // only folders selected: a file mask that matches nothing, so no file is excluded
    bak.Selection = {TSecSelection::Dirs};
    sync.Selection = TSecSelections();
    m = VerifySecCopyMasks(bak, sync);
    // "<" cannot occur in a Windows file name, so this mask hits no file. It is not left empty
    // because an empty mask switches the filter off, which is the separate case further down.
    EXPECT_EQ(m.FileMask, QStringLiteral("<.*"));
    TTextFilter f(false, true);
    SetExclusionFilter(f, m.FileMask);
    EXPECT_EQ(f.Mode(), TFilterMode::Exclude);
    // True means the file passes and is verified, although its name looks like a security copy:
    // only folders were chosen for exclusion.
    EXPECT_TRUE(f.MatchesFilter(QStringLiteral("report.old-1.txt")));

    // nothing selected: filter off, no folder masks
    bak.Selection = TSecSelections();
    m = VerifySecCopyMasks(bak, sync);
    EXPECT_TRUE(m.FileMask.isEmpty());
    EXPECT_TRUE(m.BakDirMask.isEmpty());
    // The filter object still excludes from the calls above, so this also shows that an empty mask
    // turns off a filter that was on.
    SetExclusionFilter(f, m.FileMask);
    EXPECT_EQ(f.Mode(), TFilterMode::Off);
}

// Every name the engine gives a security copy is recognised by the tools' masks, and the name of
// the file it was made of comes back.
TEST_F(ToolTasks, MasksMatchTheEngineNames)
{
    // One fixed time fills the date and time placeholders in each name, so the names do not depend
    // on the day the test runs.
    const FILETIME ft = DateTimeToFileTime(EncodeDateTime(2024, 5, 1, 10, 30, 0));
    struct Case
    {
        // The suffix is given as the settings hold it, with its placeholders. The storage ending
        // is what compression or encryption puts behind the finished name.
        const char *suffix;
        bool sync;
        const char *storage;
    } cases[] = {
        {"bak", false, ""},         {"bak", false, ".gz"},        {"%fdate%", false, ".enc"},
        {"old_%bdate%", false, ""}, {"v-#", false, ".zip"},       {"%bdate%-#", false, ""},
        {"sync", true, ""},         {"+old", true, ""},           {"+old_%btime%", true, ".gze"},
        {"%bdate%", true, ".gz"},
    };
    for (const Case &c : cases) {
        const QString suffix = QLatin1String(c.suffix);
        QString name;
        if (c.sync)
            name = MakeSyncCopyName(QStringLiteral("data.txt"), suffix, ft);
        else {
            // Expanding fills the dates but leaves "#" for the version number, which is put in
            // here as 1: "v-#" becomes "v-1" and goes into the name as ".v-1".
            QString s = ExpandBakFileSuffix(suffix, ft);
            s.replace(u'#', u'1');
            name = InsertNameSuffix(QStringLiteral("data.txt"), u'.' + s);
        }
        const QString stored = name + QLatin1String(c.storage);
        TSecSettings bak, sync;
        // The defaults bring a selection and prefixes for both kinds. Below, the suffix under test
        // is set on one record and cleared on the other, so that a hit can only come from the mask
        // being tested.
        InitToolSecSettings(bak, sync);
        (c.sync ? sync : bak).FileSuffix = suffix;
        (c.sync ? bak : sync).FileSuffix.clear();
        TTextFilter f(false, true);
        SetExclusionFilter(f, VerifySecCopyMasks(bak, sync).FileMask);
        // False means the name is excluded. The storage ending is part of the name tested, so the
        // mask has to allow for more text behind the suffix.
        EXPECT_FALSE(f.MatchesFilter(stored)) << stored.toStdString();
        // The counterpart: the ordinary file with the same storage ending has to pass, otherwise a
        // mask that is too wide would silently drop files from the verification.
        EXPECT_TRUE(f.MatchesFilter(QStringLiteral("data.txt") + QLatin1String(c.storage)));
        // The suffix is removed from the name without its storage ending, so a caller has to take
        // off ".gz" and the like first.
        EXPECT_EQ(RemoveSecCopySuffix(name, suffix), QStringLiteral("data.txt")) << name.toStdString();
    }
}

TEST_F(ToolTasks, SecurityRecordsPerTool)
{
    MemIni ini(QStringLiteral("[Restore]\nBakDirs=0\nBakFiles=1\nSyncDirs=1\nSyncFiles=0\n"
                              "[Cleanup]\nBakDirs=0\nBakFiles=1\nBakSuffix=x%bdate%_%btime%\n"));
    TSecSettings bak, sync;
    InitToolSecSettings(bak, sync);
    ReadRestoreSecSettings(ini, bak, sync);
    EXPECT_EQ(bak.Selection, TSecSelections({TSecSelection::Dirs})); // negated: "BakDirs=0" selects folders
    EXPECT_EQ(sync.Selection, TSecSelections({TSecSelection::Files}));
    EXPECT_EQ(bak.DirPrefix, QStringLiteral("~"));
    // The same two records are read again, now with the clean-up meaning, where 1 selects.
    // "BakDirs=0" and "BakFiles=1" select the files, while the same pair in the restore section
    // selected the folders.
    ReadCleanupSecSettings(ini, bak, sync);
    EXPECT_EQ(bak.Selection, TSecSelections({TSecSelection::Files}));
    // The clean-up section has no sync keys, so the selection left by the restore section must be
    // emptied and not kept.
    EXPECT_TRUE(sync.Selection.isEmpty());
    // The separator is the character between the two placeholders of "x%bdate%_%btime%".
    EXPECT_EQ(bak.BDateSeparator, QChar(u'_'));
}

// ---- Restore task -------------------------------------------------------------------------

TEST_F(ToolTasks, RestoreTaskLoadsOldKeysAndDefaults)
{
    // The same stored form goes into both the [Restore] and the [User] section; arg replaces each
    // "%1" in the text.
    const QString pwd = StoredPasswordText(DefaultPasswordKeyText(), QStringLiteral("geheim"));
    const QString path = write(QStringLiteral("r.rsj"),
        QStringLiteral("[Unicode]\r\nEncoding=UTF-16LE\r\n[Restore]\r\nSourceDir=E:\\Backup\r\nDestDir=C:\\Out\r\n"
                       "Mode=3\r\nTimeCount=2\r\nDate=05.03.2024\r\nRestoreMode=2\r\nUnCompress=3\r\n"
                       "Password=%1\r\nBakDirs=0\r\nTimespan=0\r\nClearDest=1\r\nSendMail=1\r\n"
                       "[Mail]\r\nSMTP=mail.example.org\r\n[User]\r\nPassword=%1\r\n").arg(pwd));
    TRestoreSettings s;
    InitRestoreSettings(s);
    // The file has no LogFile key, so the mode in the record matters. Of 0x4F the value 7 is
    // expected afterwards, which is its lowest three bits.
    s.LogMode = 0x4F;
    ASSERT_TRUE(LoadRestoreTask(DefaultPasswordKeyText(), path, s));
    // The text uses the old key "SourceDir", and its value arrives in Source.
    EXPECT_EQ(s.Source, QStringLiteral("E:\\Backup"));
    EXPECT_EQ(s.DestDir, QStringLiteral("C:\\Out"));
    EXPECT_EQ(s.Overwrite, 2);
    EXPECT_EQ(s.AgeMode, 3);
    EXPECT_EQ(s.TimeCount, 2);
    EXPECT_EQ(s.RestoreMode, 0); // no ".zip" location
    EXPECT_EQ(s.LogMode, 7);
    EXPECT_EQ(s.UnCompress, 3);
    EXPECT_EQ(s.Password, QStringLiteral("geheim"));
    EXPECT_TRUE(s.CreationTime);
    // The restore keys are negated, so "BakDirs=0" selects the folders. There is no BakFiles key,
    // and files stay unselected.
    EXPECT_TRUE(s.BakSec.Selection.contains(TSecSelection::Dirs));
    EXPECT_FALSE(s.BakSec.Selection.contains(TSecSelection::Files));
    // The file says 0, and 2 is what the record gets.
    EXPECT_EQ(s.Timespan, 2);
    EXPECT_TRUE(s.ClearDest);
    EXPECT_EQ(s.MailMode, TMailMode::Off); // no recipients
    EXPECT_TRUE(s.Account.Password.isEmpty()); // no user name
    EXPECT_EQ(s.Filter.Text, QStringLiteral("*"));
}

TEST_F(ToolTasks, RestoreTaskDestinationNeedsALocationOrAnFtpBackup)
{
    // a destination without any backup location is dropped; an FTP backup has no folder, and its
    // destination stays (else the saved task could never run)
    struct Case
    {
        const char *keys;
        const char *dest;
    } cases[] = {
        {"DestDir=C:\\Out\r\n", ""},
        {"Source=E:\\B\r\nDestDir=C:\\Out\r\n", "C:\\Out"},
        {"DestDir=C:\\Out\r\nFtpBackup=1\r\n", "C:\\Out"},
    };
    for (const Case &c : cases) {
        const QString path = write(QStringLiteral("d.rsj"), QStringLiteral("[Unicode]\r\nEncoding=UTF-16LE\r\n[Restore]\r\n")
                                                               + QLatin1String(c.keys));
        TRestoreSettings s;
        InitRestoreSettings(s);
        ASSERT_TRUE(LoadRestoreTask(DefaultPasswordKeyText(), path, s));
        EXPECT_EQ(s.DestDir, QLatin1String(c.dest)) << c.keys;
    }
    // The same rule through a save and a load: Source is left unset and only the FTP settings name
    // the backup, yet the destination has to survive the way through the file.
    TRestoreSettings ftp;
    InitRestoreSettings(ftp);
    ftp.FtpBackup = true;
    ftp.FtpParams.Host = QStringLiteral("ftp.example.org");
    ftp.DestDir = QStringLiteral("C:\\Out");
    const QString path = QStringLiteral("C:\\tasks\\f.rsj");
    ASSERT_TRUE(SaveRestoreTask(DefaultPasswordKeyText(), path, ftp));
    TRestoreSettings back;
    InitRestoreSettings(back);
    ASSERT_TRUE(LoadRestoreTask(DefaultPasswordKeyText(), path, back));
    EXPECT_EQ(back.DestDir, QStringLiteral("C:\\Out"));
}

TEST_F(ToolTasks, DatesAreIsoOrLocaleAndAnUnreadableDateIsAnError)
{
    TDateTime d = 0;
    EXPECT_TRUE(ReadTaskDate(QStringLiteral("2024-03-05"), d));
    EXPECT_EQ(d, EncodeDate(2024, 3, 5));
    // The form is right but the day does not exist, so the parts have to be checked against the
    // calendar and not only for being numbers.
    EXPECT_FALSE(ReadTaskDate(QStringLiteral("2024-02-30"), d));
    EXPECT_FALSE(ReadTaskDate(QStringLiteral("gestern"), d));
    EXPECT_EQ(TaskDateText(EncodeDate(2024, 3, 5)), QStringLiteral("2024-03-05"));

    TCleanupSettings c;
    InitCleanupSettings(c);
    ASSERT_TRUE(LoadCleanupTask(DefaultPasswordKeyText(), write(QStringLiteral("c.cuj"),
                                      QStringLiteral("[Cleanup]\r\nMode=5\r\nTimeCount=1\r\nDate=nonsense\r\n")),
                                c));
    // An unreadable date does not make the load fail. The task loads, keeps its age mode and
    // carries the flag, so whoever runs it has to look at DateError before relying on the date.
    EXPECT_TRUE(c.DateError);
    EXPECT_EQ(c.AgeMode, 5);
}

TEST_F(ToolTasks, RestoreTaskRoundTripKeepsOrderMarkAndHeader)
{
    TRestoreSettings s;
    InitRestoreSettings(s);
    // The source ends in ".zip" on purpose: with any other source a load puts RestoreMode 2 back
    // to 0, and the round trip would not show the value saved.
    s.Source = QStringLiteral("E:\\B\\x.zip");
    s.RestoreMode = 2;
    s.Date = EncodeDate(2023, 12, 24);
    s.Account.UserName = QStringLiteral("bob");
    s.Account.Password = QStringLiteral("pw");
    s.Filter.Mode = TFilterMode::Include;
    s.Filter.Text = QStringLiteral("*.doc");
    const QString path = QStringLiteral("C:\\tasks\\s.rsj");
    // The file already exists with three kinds of sections: the header, which has to stay first, a
    // foreign one, which has to be kept, and an old [Global], which a save removes.
    drives.write(path, utf16(QStringLiteral("[Unicode]\r\nEncoding=UTF-16LE\r\n[Other]\r\nKeep=1\r\n[Global]\r\nOld=1\r\n")));
    ASSERT_TRUE(SaveRestoreTask(DefaultPasswordKeyText(), path, s));
    const QString text = fileText(drives, path);
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Unicode]"))) << text.left(40).toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("[Global]")));
    EXPECT_TRUE(text.contains(QStringLiteral("Keep=1")));
    // The account password "pw" must not stand in the file as plain text. That it comes back is
    // checked after the load below.
    EXPECT_FALSE(text.contains(QStringLiteral("=pw")));
    EXPECT_FALSE(keysOf(text, QStringLiteral("Restore")).contains(QStringLiteral("Password")));
    // The whole list is compared, so the order counts as well as the names. A key added to the
    // save has to be added here at the same place.
    const QStringList expected = {
        "Source", "DestDir", "Origin", "Overwrite", "Mode", "TimeCount", "Date", "RestoreMode", "LogFile",
        "LogName", "CreationTime", "CopyPermissions", "AllowJunctions", "CopySummary", "CopyAltStreams",
        "EmptyDirs", "ArchBit", "SyncMode", "UnCompress", "NoDecrypt", "SecurityCopies", "BakDirs", "BakFiles",
        "BakPrefix", "BakSuffix", "SyncDirs", "SyncFiles", "SyncPrefix", "SyncSuffix", "Regular", "FilterMode",
        "Filter", "DriveId", "Timespan", "IgnoreDst", "FtpBackup", "SendMail"};
    EXPECT_EQ(keysOf(text, QStringLiteral("Restore")), expected);
    EXPECT_TRUE(text.contains(QStringLiteral("Date=2023-12-24")));

    TRestoreSettings r;
    InitRestoreSettings(r);
    // The file has no Password key. A value already in the record must give way to that, or the
    // password of one task would carry over into the next one loaded.
    r.Password = QStringLiteral("old fixed");
    ASSERT_TRUE(LoadRestoreTask(DefaultPasswordKeyText(), path, r));
    EXPECT_EQ(r.RestoreMode, 2);
    EXPECT_TRUE(r.Password.isEmpty());
    EXPECT_EQ(r.Date, EncodeDate(2023, 12, 24));
    EXPECT_EQ(r.Account.Password, QStringLiteral("pw"));
    EXPECT_EQ(r.Filter.Mode, TFilterMode::Include);
    EXPECT_EQ(r.Filter.Text, QStringLiteral("*.doc"));
    // The selection is stored negated, so this holds only if save and load both turn it round.
    EXPECT_EQ(r.BakSec.Selection, s.BakSec.Selection);
}

// ---- Verify task --------------------------------------------------------------------------

TEST_F(ToolTasks, VerifyTaskLoadAndSave)
{
    const QString path = write(QStringLiteral("v.vfj"),
        QStringLiteral("[Verify]\r\nSource=E:\\Backup\r\nVerifyMode=2\r\nDirectory=E:\\Z\r\nOrigin=0\r\n"
                       "DestDir=C:\\Data\r\nFilter=[\r\nRegular=1\r\nSendMail=1\r\n[Mail]\r\nSMTP=s\r\n"
                       "Recipients=a@b.c\r\n"));
    TVerifySettings v;
    InitVerifySettings(v);
    ASSERT_TRUE(LoadVerifyTask(DefaultPasswordKeyText(), path, v));
    // The file says 2, but its source does not end in ".zip", so the mode falls back to 0, as for
    // the restore task.
    EXPECT_EQ(v.VerifyMode, 0);
    EXPECT_FALSE(v.Origin);
    EXPECT_EQ(v.Filter.Text, QStringLiteral("*")); // the rejected expression leaves the old text
    // SendMail=1 counts here because the mail section names recipients. The restore task above has
    // the same key without recipients and ends with mail off.
    EXPECT_EQ(v.MailMode, TMailMode::EveryRun);
    EXPECT_TRUE(v.BakSec.Selection.contains(TSecSelection::Files));

    // Now the source is an archive, so mode 2 fits when the task is saved.
    v.Source = QStringLiteral("E:\\B\\a.zip");
    v.VerifyMode = 2;
    v.ZipBase = QStringLiteral("E:\\B");
    ASSERT_TRUE(SaveVerifyTask(DefaultPasswordKeyText(), path, v));
    const QString text = fileText(drives, path);
    // The file held "E:\Z" before and the record holds "E:\B", but Directory is written with no
    // value.
    EXPECT_TRUE(text.contains(QStringLiteral("Directory=\r\n")));
    const QStringList keys = keysOf(text, QStringLiteral("Verify"));
    // Asserted and not just expected, because first() must not be called on an empty list.
    ASSERT_FALSE(keys.isEmpty());
    EXPECT_EQ(keys.first(), QStringLiteral("VerifyMode"));
    EXPECT_FALSE(keys.contains(QStringLiteral("BakDirs")));
}

// ---- Clean-up task ------------------------------------------------------------------------

TEST_F(ToolTasks, CleanupTaskAgeConversionAndOptions)
{
    // The count that stands in for a missing TimeCount depends on the mode: 6 for mode 3, 1 for
    // modes 4 and 6. Mode 1 is an old value and turns into mode 2 with a count of 1, while a file
    // with neither key gives mode 2 and count 4.
    struct Case
    {
        const char *keys;
        int mode;
        int count;
    } cases[] = {{"", 2, 4}, {"Mode=3\r\n", 3, 6}, {"Mode=3\r\nTimeCount=2\r\n", 3, 2}, {"Mode=1\r\n", 2, 1},
                 {"Mode=4\r\n", 4, 1}, {"Mode=6\r\n", 6, 1}};
    for (const Case &c : cases) {
        TCleanupSettings s;
        InitCleanupSettings(s);
        LoadCleanupTask(DefaultPasswordKeyText(), write(QStringLiteral("a.cuj"), QStringLiteral("[Cleanup]\r\n") + QLatin1String(c.keys)), s);
        EXPECT_EQ(s.AgeMode, c.mode) << c.keys;
        EXPECT_EQ(s.TimeCount, c.count) << c.keys;
    }
    // The number packs three values: the count in the low bits, the unit in steps of 4096 and the
    // switch as 65536. 4102 is 4096 + 6, so unit 1, count 6 and off; 73731 is 65536 + 2 * 4096 +
    // 3, so on, unit 2 and count 3.
    TSecAgeOption o = DecodeSecOptions(4102);
    EXPECT_EQ(o.Count, 6);
    EXPECT_EQ(o.Unit, 1);
    EXPECT_FALSE(o.On);
    o = DecodeSecOptions(73731);
    EXPECT_EQ(o.Count, 3);
    EXPECT_EQ(o.Unit, 2);
    EXPECT_TRUE(o.On);
    // Encoding the decoded parts gives the same number again, so a load followed by a save does
    // not alter it.
    EXPECT_EQ(EncodeSecOptions(o), 73731);

    TCleanupSettings s;
    InitCleanupSettings(s);
    LoadCleanupTask(DefaultPasswordKeyText(), write(QStringLiteral("b.cuj"), QStringLiteral("[Cleanup]\r\nSpaceSize=lots\r\nEmptyDirs=0\r\n"
                                                                  "[User]\r\nUsername=u\r\n")),
                    s);
    EXPECT_FALSE(s.SpaceValid);
    // The key is the opposite of the field: "EmptyDirs=0" means that empty folders are retained.
    EXPECT_TRUE(s.RetainEmptyDirs);
    EXPECT_FALSE(s.RetainEmptyRoot);
    EXPECT_EQ(s.Account.UserName, QStringLiteral("u"));
    const QString path = QStringLiteral("C:\\tasks\\b.cuj");
    ASSERT_TRUE(SaveCleanupTask(DefaultPasswordKeyText(), path, s));
    const QString text = fileText(drives, path);
    // The unreadable size is not written back; the file gets 104857600, which is 100 * 1024 *
    // 1024. After this save the file no longer shows that the size was invalid.
    EXPECT_TRUE(text.contains(QStringLiteral("SpaceSize=104857600")));
    EXPECT_TRUE(text.contains(QStringLiteral("[User]\r\nUsername=u\r\nPassword=\r\n")));
    const QStringList keys = keysOf(text, QStringLiteral("Cleanup"));
    ASSERT_GE(keys.size(), 3);
    EXPECT_EQ(keys.mid(0, 3), QStringList({"Directory", "Mode", "TimeCount"}));
    EXPECT_EQ(keys.last(), QStringLiteral("SendMail"));
}

// ---- Prefill from a backup task -----------------------------------------------------------

TEST_F(ToolTasks, NewToolTasksFromABackupTask)
{
    // One row for each destination mode of the backup task, with what restore and verify make of
    // it. An empty restoreDest means the files go back to their origin.
    struct Case
    {
        int destMode;
        const char *restoreSource;
        int restoreMode;
        const char *restoreDest;
        const char *verifySource;
        int verifyMode;
    } cases[] = {
        {0, "E:\\Bak", 0, "", "E:\\Bak", 0},
        {2, "E:\\Bak", 0, "C:\\Data\\Docs", "E:\\Bak", 0},
        {3, "E:\\Bak", 0, "C:\\Data", "E:\\Bak", 0},
        {4, "E:\\Bak\\", 2, "C:", "E:\\Bak\\ORV-Zip-*.zip", 2},
        {5, "E:\\Bak\\Docs.zip", 2, "C:\\Data\\Docs", "E:\\Bak\\Docs-Zip-*.zip", 2},
        {6, "E:\\Bak\\DrvC\\Data\\Docs\\", 1, "", "E:\\Bak\\DrvC\\Data\\Docs\\ORV-Zip-*.zip", 1},
        {7, "E:\\Bak\\Data\\Docs\\", 1, "C:\\Data\\Docs", "E:\\Bak\\Data\\Docs\\ORV-Zip-*.zip", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.destMode);
        // The fixed source is "C:\Data\Docs", from which the folders in the table follow: mode 7
        // appends "Data\Docs" to the destination, mode 6 puts "DrvC" in between. arg touches only
        // "%" followed by a digit, so "%date%" stays in the zip name for the prefill to turn into
        // "*".
        const QString buj = write(QStringLiteral("b.buj"),
            QStringLiteral("[Global]\r\nDestination=E:\\Bak\r\nDestMode=%1\r\nZipName=ORV-Zip-%date%\r\n"
                           "Compress=1\r\nBakSuffix=old#3\r\nDirCount=1\r\n[Dir000]\r\nSource=C:\\Data\\Docs\r\n")
                .arg(c.destMode));
        TRestoreSettings r;
        InitRestoreSettings(r);
        PrefillRestoreFromBackupTask(ProgramContext(), buj, r);
        EXPECT_EQ(r.Source, QLatin1String(c.restoreSource));
        EXPECT_EQ(r.RestoreMode, c.restoreMode);
        // The delimiter is taken off before comparing, so "C:\" is accepted for "C:" in the row
        // for mode 4.
        EXPECT_EQ(RemovePathDelimiter(r.DestDir), QLatin1String(c.restoreDest));
        // Origin is tied to the destination: it is set exactly in the rows that have none, modes 0
        // and 6.
        EXPECT_EQ(r.Origin, QLatin1String(c.restoreDest).isEmpty());
        EXPECT_EQ(r.UnCompress, 1);
        EXPECT_EQ(r.BakSec.FileSuffix, QStringLiteral("old#"));
        EXPECT_EQ(r.DriveId, QStringLiteral("Drv?"));

        TVerifySettings v;
        InitVerifySettings(v);
        PrefillVerifyFromBackupTask(ProgramContext(), buj, v);
        EXPECT_EQ(v.Source, QLatin1String(c.verifySource));
        EXPECT_EQ(v.VerifyMode, c.verifyMode);
        EXPECT_TRUE(v.UnCompress);
        // A verification starts with both kinds of security copies selected, as the selection here
        // says what to leave out. The clean-up prefill starts with none, as tested further up.
        EXPECT_EQ(v.BakSec.Selection, TSecSelections({TSecSelection::Dirs, TSecSelection::Files}));

        TCleanupSettings k;
        InitCleanupSettings(k);
        PrefillCleanupFromBackupTask(ProgramContext(), buj, k);
        // The clean-up takes the plain destination in every mode, without the subfolders or zip
        // masks that the other two tools add.
        EXPECT_EQ(k.Directory, QStringLiteral("E:\\Bak"));
        EXPECT_EQ(k.BakSec.DirPrefix, QStringLiteral("~bak"));
    }
}

// ---- Configuration sections -----------------------------------------------------------------

TEST_F(ToolTasks, ConfigurationSectionsStartFromTheProgramsDefaults)
{
    // All three tools use this one object in turn, each with a section of its own, so a writer
    // that touched a neighbour's section would show up here.
    MemIni ini;
    TRestoreSettings r;
    InitRestoreSettings(r);
    // These fields get values that differ from what a new window starts with, so the checks after
    // reading can tell a reset from a value that was never changed.
    r.Overwrite = 0;
    r.AgeMode = 5;
    r.DriveId = QStringLiteral("X?");
    r.CreationTime = true;
    r.Source = QStringLiteral("E:\\B");
    WriteRestoreConfig(DefaultPasswordKeyText(), ini, r, {QStringLiteral("E:\\Old")}, {});
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("Restore"), QStringLiteral("LogFile")));
    // The drive identifier is written as it is, and yet the read below gives "Drv?". It is the
    // reading that returns to the program's value, so a stored one has no effect.
    EXPECT_EQ(ini.ReadString(QStringLiteral("Restore"), QStringLiteral("DriveId"), QString()), QStringLiteral("X?"));
    TRestoreSettings back;
    InitRestoreSettings(back);
    QStringList sources, dests;
    ReadRestoreConfig(DefaultPasswordKeyText(), ini, back, sources, dests);
    EXPECT_EQ(back.Overwrite, 1);
    EXPECT_EQ(back.AgeMode, 0);
    EXPECT_EQ(back.DriveId, QStringLiteral("Drv?"));
    EXPECT_FALSE(back.CreationTime);
    // The current source is put in front of the history passed in, so the latest one comes first.
    EXPECT_EQ(sources, QStringList({QStringLiteral("E:\\B"), QStringLiteral("E:\\Old")}));

    TCleanupSettings c;
    InitCleanupSettings(c);
    c.FreeSpace = true;
    // Unlike FreeSpace, this option has to survive the way through the section, as the two checks
    // below show.
    c.RetainEmptyDirs = true;
    c.DriveId = QStringLiteral("Y?");
    WriteCleanupConfig(DefaultPasswordKeyText(), ini, c, {QStringLiteral("E:\\C")}, {});
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("Cleanup"), QStringLiteral("LogFile")));
    TCleanupSettings cb;
    InitCleanupSettings(cb);
    QStringList dirs, syncs;
    ReadCleanupConfig(DefaultPasswordKeyText(), ini, cb, dirs, syncs);
    EXPECT_FALSE(cb.FreeSpace);
    EXPECT_TRUE(cb.RetainEmptyDirs);
    EXPECT_EQ(cb.DriveId, QStringLiteral("Drv?"));
    // No directory was set in the record that was written, only a history; the first entry of that
    // history comes back as the directory.
    EXPECT_EQ(cb.Directory, QStringLiteral("E:\\C"));

    TVerifySettings v;
    InitVerifySettings(v);
    // The verify section starts with any age too, so the 3 must come back as 0.
    v.AgeMode = 3;
    v.Source = QStringLiteral("E:\\V");
    WriteVerifyConfig(DefaultPasswordKeyText(), ini, v, {}, {});
    TVerifySettings vb;
    InitVerifySettings(vb);
    QStringList vs, vd;
    ReadVerifyConfig(DefaultPasswordKeyText(), ini, vb, vs, vd);
    EXPECT_EQ(vb.AgeMode, 0);
    EXPECT_EQ(vb.Source, QStringLiteral("E:\\V"));
    EXPECT_TRUE(vb.Origin);
}

// The main configuration file as the program keeps it: each tool window reads its section when
// it opens and writes it back when it closes. A file the program saved comes back byte for byte;
// one of an older version loses the keys the configuration no longer keeps (the log mode, the
// verification's folder prefix), and the values every new window starts from (overwrite older
// files, any age, the program's drive identifier) replace what it stored.
TEST_F(ToolTasks, ConfigurationFilesComeBackByteForByte)
{
    const QString path = QStringLiteral("C:\\cfg\\Orvane.ini");
    // one window after the other, each with the file as the one before left it
    auto openAndClose = [&] {
        {
            // The record and the histories are local to each block, so nothing passes from one
            // window to the next except through the file.
            TRestoreSettings s;
            InitRestoreSettings(s);
            QStringList sources, dests;
            ReadRestoreConfig(DefaultPasswordKeyText(), TMemIniFile(path), s, sources, dests);
            // The file is opened afresh for writing, so sections belonging to others are in memory
            // and go back out with it. The changes reach the disk only with UpdateFile.
            TMemIniFile ini(path);
            WriteRestoreConfig(DefaultPasswordKeyText(), ini, s, sources, dests);
            ini.UpdateFile();
        }
        {
            TVerifySettings s;
            InitVerifySettings(s);
            QStringList sources, dests;
            ReadVerifyConfig(DefaultPasswordKeyText(), TMemIniFile(path), s, sources, dests);
            TMemIniFile ini(path);
            WriteVerifyConfig(DefaultPasswordKeyText(), ini, s, sources, dests);
            ini.UpdateFile();
        }
        {
            TCleanupSettings s;
            InitCleanupSettings(s);
            QStringList dirs, syncs;
            ReadCleanupConfig(DefaultPasswordKeyText(), TMemIniFile(path), s, dirs, syncs);
            TMemIniFile ini(path);
            WriteCleanupConfig(DefaultPasswordKeyText(), ini, s, dirs, syncs);
            ini.UpdateFile();
        }
    };
    // as the program saved it, with the histories of the windows' folders and sections of others
    const QString saved = QStringLiteral(
        "[Config]\r\n"
        "Language=en\r\n"
        "\r\n"
        "[RSource]\r\n"
        "History0=E:\\Bak\\Archiv 2024.zip\r\n"
        "History1=E:\\Bak\r\n"
        "\r\n"
        "[RDestination]\r\n"
        "History0=D:\\Zurück\r\n"
        "\r\n"
        "[Restore]\r\n"
        "Source=E:\\Bak\\Archiv 2024.zip\r\n"
        "DestDir=D:\\Zurück\r\n"
        "Overwrite=1\r\n"
        "Mode=0\r\n"
        "TimeCount=12\r\n"
        "Date=2025-11-30\r\n"
        "RestoreMode=2\r\n"
        "Origin=1\r\n"
        "UnCompress=1\r\n"
        "NoDecrypt=0\r\n"
        "SecurityCopies=0\r\n"
        "BakDirs=1\r\n"
        "BakFiles=1\r\n"
        "BakPrefix=~bak\r\n"
        "BakSuffix=\r\n"
        "SyncDirs=0\r\n"
        "SyncFiles=1\r\n"
        "SyncPrefix=_sync\r\n"
        "SyncSuffix=\r\n"
        "Regular=1\r\n"
        "FilterMode=2\r\n"
        "Filter=\\.tmp$\r\n"
        "Timespan=2\r\n"
        "IgnoreDst=0\r\n"
        "DriveId=Drv?\r\n"
        "\r\n"
        "[VSource]\r\n"
        "History0=E:\\Bak\\Archiv*.zip\r\n"
        "\r\n"
        "[VDestination]\r\n"
        "History0=C:\\Daten\r\n"
        "\r\n"
        "[Verify]\r\n"
        "Source=E:\\Bak\\Archiv*.zip\r\n"
        "DestDir=C:\\Daten\r\n"
        "Mode=0\r\n"
        "TimeCount=7\r\n"
        "Date=2025-11-30\r\n"
        "VerifyMode=2\r\n"
        "UnCompress=0\r\n"
        "NoDecrypt=1\r\n"
        "BakPrefix=~bak\r\n"
        "BakSuffix=\r\n"
        "SyncPrefix=_sync\r\n"
        "SyncSuffix=\r\n"
        "DriveId=Drv?\r\n"
        "\r\n"
        "[CSource]\r\n"
        "History0=\\\\nas\\share\\Sicherung\r\n"
        "\r\n"
        "[Cleanup]\r\n"
        "Subject=2\r\n"
        "Mode=6\r\n"
        "TimeCount=999\r\n"
        "Date=2025-01-01\r\n"
        "Types=0\r\n"
        "UseRecycler=0\r\n"
        "EmptyDirs=1\r\n"
        "Compressed=0\r\n"
        "IgnoreEnc=1\r\n"
        "TypeList=\r\n"
        "BakDirs=0\r\n"
        "BakFiles=0\r\n"
        "BakPrefix=~bak\r\n"
        "BakSuffix=\r\n"
        "SyncDirs=0\r\n"
        "SyncFiles=0\r\n"
        "SyncPrefix=_sync\r\n"
        "SyncSuffix=\r\n"
        "SecOptions=4102\r\n"
        "Regular=0\r\n"
        "FilterMode=0\r\n"
        "Filter=*\r\n"
        "DriveId=Drv?\r\n"
        "\r\n");
    // an older version kept the log mode and the folder prefix, and stored values a window now
    // starts from instead; the program's save drops the empty sections
    const QString older = QStringLiteral(
        "[Config]\r\n"
        "Language=de\r\n"
        "[RSource]\r\n"
        "History0=E:\\Sicherung\\Müller\r\n"
        "History1=\\\\nas\\backup\\daily\r\n"
        "[RDestination]\r\n"
        "History0=C:\\Wiederhergestellt\r\n"
        "[Restore]\r\n"
        "Source=E:\\Sicherung\\Müller\r\n"
        "DestDir=C:\\Wiederhergestellt\r\n"
        "Overwrite=0\r\n"
        "Mode=5\r\n"
        "TimeCount=3\r\n"
        "Date=2024-03-05\r\n"
        "RestoreMode=2\r\n"
        "Origin=0\r\n"
        "LogFile=3\r\n"
        "UnCompress=2\r\n"
        "NoDecrypt=1\r\n"
        "SecurityCopies=1\r\n"
        "BakDirs=1\r\n"
        "BakFiles=0\r\n"
        "BakPrefix=~bak\r\n"
        "BakSuffix=%fdate%\r\n"
        "SyncDirs=1\r\n"
        "SyncFiles=1\r\n"
        "SyncPrefix=_sync\r\n"
        "SyncSuffix=+old\r\n"
        "Regular=0\r\n"
        "FilterMode=1\r\n"
        "Filter=*.doc;*.xls\r\n"
        "Timespan=3\r\n"
        "IgnoreDst=1\r\n"
        "DriveId=Disk?\r\n"
        "[VSource]\r\n"
        "History0=E:\\Sicherung\\Müller\r\n"
        "[VDestination]\r\n"
        "[Verify]\r\n"
        "Source=E:\\Sicherung\\Müller\r\n"
        "DestDir=\r\n"
        "Mode=2\r\n"
        "TimeCount=1\r\n"
        "Date=2024-01-31\r\n"
        "VerifyMode=0\r\n"
        "LogFile=1\r\n"
        "UnCompress=1\r\n"
        "NoDecrypt=0\r\n"
        "BakPrefix=~bak\r\n"
        "BakSuffix=%fdate%\r\n"
        "SyncPrefix=_sync\r\n"
        "SyncSuffix=+old\r\n"
        "DirPrefix=old\r\n"
        "DriveId=Drv?\r\n"
        "[CSource]\r\n"
        "History0=E:\\Sicherung\r\n"
        "[CSyncDir]\r\n"
        "History0=C:\\Daten\r\n"
        "[Cleanup]\r\n"
        "Subject=1\r\n"
        "Mode=3\r\n"
        "TimeCount=6\r\n"
        "Date=2023-12-24\r\n"
        "Types=1\r\n"
        "UseRecycler=1\r\n"
        "EmptyDirs=0\r\n"
        "Compressed=1\r\n"
        "IgnoreEnc=0\r\n"
        "TypeList=tmp;bak\r\n"
        "BakDirs=1\r\n"
        "BakFiles=1\r\n"
        "BakPrefix=~bak\r\n"
        "BakSuffix=%fdate%\r\n"
        "SyncDirs=0\r\n"
        "SyncFiles=1\r\n"
        "SyncPrefix=_sync\r\n"
        "SyncSuffix=+old\r\n"
        "SecOptions=69638\r\n"
        "Regular=1\r\n"
        "FilterMode=2\r\n"
        "Filter=^~\r\n"
        "LogFile=2\r\n"
        "DriveId=Drv?\r\n"
        "[Window]\r\n"
        "Left=10\r\n");
    // Against the text above, Overwrite goes from 0 to 1, the age modes of restore and verify to
    // 0, and "Disk?" to "Drv?". LogFile, DirPrefix and the empty [VDestination] are gone.
    // RestoreMode falls from 2 to 0 because the source is no ".zip". [Cleanup] keeps its Mode=3.
    // [Window] now comes before the tool sections, as each tool's sections are written anew at the
    // end.
    const QString olderSaved = QStringLiteral(
        "[Config]\r\n"
        "Language=de\r\n"
        "\r\n"
        "[Window]\r\n"
        "Left=10\r\n"
        "\r\n"
        "[RSource]\r\n"
        "History0=E:\\Sicherung\\Müller\r\n"
        "History1=\\\\nas\\backup\\daily\r\n"
        "\r\n"
        "[RDestination]\r\n"
        "History0=C:\\Wiederhergestellt\r\n"
        "\r\n"
        "[Restore]\r\n"
        "Source=E:\\Sicherung\\Müller\r\n"
        "DestDir=C:\\Wiederhergestellt\r\n"
        "Overwrite=1\r\n"
        "Mode=0\r\n"
        "TimeCount=3\r\n"
        "Date=2024-03-05\r\n"
        "RestoreMode=0\r\n"
        "Origin=0\r\n"
        "UnCompress=2\r\n"
        "NoDecrypt=1\r\n"
        "SecurityCopies=1\r\n"
        "BakDirs=1\r\n"
        "BakFiles=0\r\n"
        "BakPrefix=~bak\r\n"
        "BakSuffix=%fdate%\r\n"
        "SyncDirs=1\r\n"
        "SyncFiles=1\r\n"
        "SyncPrefix=_sync\r\n"
        "SyncSuffix=+old\r\n"
        "Regular=0\r\n"
        "FilterMode=1\r\n"
        "Filter=*.doc;*.xls\r\n"
        "Timespan=3\r\n"
        "IgnoreDst=1\r\n"
        "DriveId=Drv?\r\n"
        "\r\n"
        "[VSource]\r\n"
        "History0=E:\\Sicherung\\Müller\r\n"
        "\r\n"
        "[Verify]\r\n"
        "Source=E:\\Sicherung\\Müller\r\n"
        "DestDir=\r\n"
        "Mode=0\r\n"
        "TimeCount=1\r\n"
        "Date=2024-01-31\r\n"
        "VerifyMode=0\r\n"
        "UnCompress=1\r\n"
        "NoDecrypt=0\r\n"
        "BakPrefix=~bak\r\n"
        "BakSuffix=%fdate%\r\n"
        "SyncPrefix=_sync\r\n"
        "SyncSuffix=+old\r\n"
        "DriveId=Drv?\r\n"
        "\r\n"
        "[CSource]\r\n"
        "History0=E:\\Sicherung\r\n"
        "\r\n"
        "[CSyncDir]\r\n"
        "History0=C:\\Daten\r\n"
        "\r\n"
        "[Cleanup]\r\n"
        "Subject=1\r\n"
        "Mode=3\r\n"
        "TimeCount=6\r\n"
        "Date=2023-12-24\r\n"
        "Types=1\r\n"
        "UseRecycler=1\r\n"
        "EmptyDirs=0\r\n"
        "Compressed=1\r\n"
        "IgnoreEnc=0\r\n"
        "TypeList=tmp;bak\r\n"
        "BakDirs=1\r\n"
        "BakFiles=1\r\n"
        "BakPrefix=~bak\r\n"
        "BakSuffix=%fdate%\r\n"
        "SyncDirs=0\r\n"
        "SyncFiles=1\r\n"
        "SyncPrefix=_sync\r\n"
        "SyncSuffix=+old\r\n"
        "SecOptions=69638\r\n"
        "Regular=1\r\n"
        "FilterMode=2\r\n"
        "Filter=^~\r\n"
        "DriveId=Drv?\r\n"
        "\r\n");
    const struct
    {
        const char *what;
        QString before, after;
    } rows[] = {
        {"saved by the program", saved, saved},
        {"of an older version", older, olderSaved},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        drives.write(path, utf16(row.before));
        openAndClose();
        // Text is compared first because a difference can be read in the message. The byte
        // comparison after it also covers what fileText cuts off, such as an odd byte at the end.
        EXPECT_EQ(fileText(drives, path), row.after);
        EXPECT_EQ(drives.read(path), utf16(row.after));
        openAndClose(); // and so it stays
        EXPECT_EQ(drives.read(path), utf16(row.after));
    }
}

// ---- Task files cut short -----------------------------------------------------------------

// A tool task file that ends inside a line was cut short: it loads as damaged (no run takes it),
// and a save that would keep its other, maybe cut, sections asks for the caller's word first.
TEST_F(ToolTasks, FilesCutShortAreMarkedAndNotSavedOverUntold)
{
    // The three tools have different record types and functions. Each row hides them behind the
    // same two signatures, so one loop can put all of them through the same steps.
    struct Row
    {
        const char *name;
        std::function<bool(const QString &, bool &)> load;                  // file -> Damaged
        std::function<bool(const QString &, QString *, bool)> save;         // file, error, told
    };
    const std::vector<Row> rows = {
        {"restore",
         [](const QString &f, bool &d) { TRestoreSettings s; InitRestoreSettings(s); const bool ok = LoadRestoreTask(DefaultPasswordKeyText(), f, s); d = s.Damaged; return ok; },
         [](const QString &f, QString *e, bool told) { TRestoreSettings s; InitRestoreSettings(s); return SaveRestoreTask(DefaultPasswordKeyText(), f, s, e, told); }},
        {"verify",
         [](const QString &f, bool &d) { TVerifySettings s; InitVerifySettings(s); const bool ok = LoadVerifyTask(DefaultPasswordKeyText(), f, s); d = s.Damaged; return ok; },
         [](const QString &f, QString *e, bool told) { TVerifySettings s; InitVerifySettings(s); return SaveVerifyTask(DefaultPasswordKeyText(), f, s, e, told); }},
        {"clean-up",
         [](const QString &f, bool &d) { TCleanupSettings s; InitCleanupSettings(s); const bool ok = LoadCleanupTask(DefaultPasswordKeyText(), f, s); d = s.Damaged; return ok; },
         [](const QString &f, QString *e, bool told) { TCleanupSettings s; InitCleanupSettings(s); return SaveCleanupTask(DefaultPasswordKeyText(), f, s, e, told); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = QStringLiteral("C:\\tasks\\t.task");
        // The save meets an existing but empty file. That does not count as cut short, so it
        // succeeds without the caller's word.
        drives.write(path, QByteArray());
        ASSERT_TRUE(row.save(path, nullptr, false));
        // Starts as true, so the check passes only if the load really delivers a false.
        bool damaged = true;
        ASSERT_TRUE(row.load(path, damaged));
        EXPECT_FALSE(damaged);

        const QByteArray whole = drives.read(path);
        // The division comes before the "|": the first cut has an odd length and splits a UTF-16
        // character, the second an even one and ends between two. For 1000 bytes these are 501 and
        // 500. The even cut has to fall inside a line to count as damage, so a change of the file
        // layout can move it to a harmless place.
        for (const QByteArray &cut : {whole.left(whole.size() / 2 | 1), whole.left((whole.size() / 2) & ~1)}) {
            drives.write(path, cut);
            ASSERT_TRUE(row.load(path, damaged));
            EXPECT_TRUE(damaged);
            QString error;
            // Without the caller's word the save has to refuse, give the reason and leave the cut
            // file as it was, which the byte comparison below confirms.
            EXPECT_FALSE(row.save(path, &error, false));
            EXPECT_EQ(error, QStringLiteral("Task file \"C:\\tasks\\t.task\" is incomplete or damaged!"));
            EXPECT_EQ(drives.read(path), cut);
            // With the caller's word the same save goes through, and the file it leaves is
            // complete again. The next cut is made from the bytes kept in whole, not from this
            // file.
            EXPECT_TRUE(row.save(path, &error, true));
            ASSERT_TRUE(row.load(path, damaged));
            EXPECT_FALSE(damaged);
        }
    }
}
