// The settings file: byte format, reading rules, typed values, safe saving and one-shot access.
#include "foundation/Exceptions.h"
#include "foundation/FormatSettings.h"
#include "foundation/UnicodeIniFile.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"

#include "platform/WinAttributes.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Drive C: of a private drive table; files are named by Windows paths.
class TestDrive
{
public:
    QString file(const QString &name) const { return QStringLiteral("C:\\") + name; }
    // Returns the Windows path of the file just written, so that a test can create a file and name
    // it in one step.
    QString write(const QString &name, const QByteArray &data) const
    {
        drives.write(file(name), data);
        return file(name);
    }
    QByteArray read(const QString &windowsPath) const { return drives.read(windowsPath); }
    // The folder on the host that stands for C:, for checks that go through Qt's own file classes
    // instead of Windows paths.
    QString path() const { return drives.root(u'C'); }

    // Public because some tests need the host path of a single file to change its permissions.
    orvtest::TempDrives drives;
};

} // namespace


namespace {

// Puts the byte order mark first, so the result can be compared with a whole saved file or serve
// as input.
QByteArray utf16le(const QString &s)
{
    QByteArray out("\xFF\xFE", 2);
    for (QChar c : s) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

} // namespace

TEST(UnicodeIniFile, ClearedFileHasExactlyTheHeader)
{
    TestDrive dir;
    const QString name = dir.file("new.ini");
    // The second argument asks for a cleared file. Free does the saving, so the header reaches the
    // disk although no value was written.
    TUnicodeIniFile::CreateForWrite(name, true)->Free();
    EXPECT_EQ(dir.read(name), utf16le("[Unicode]\r\nEncoding=UTF-16LE\r\n\r\n"));
}

TEST(UnicodeIniFile, EveryTypeRoundTrips)
{
    TestDrive dir;
    // Fixed format settings keep the date and number texts checked below independent of the
    // system's locale.
    TFormatSettingsScope scope(TFormatSettings::Fixed());
    const QString name = dir.file("all.ini");
    TDateTime when = 0;
    // The milliseconds are 0 because the stored text ends at seconds; a fraction would be lost and
    // the value could not come back equal.
    ASSERT_TRUE(TryEncodeDateTimeParts(2024, 5, 17, 13, 45, 30, 0, when));
    // The length is given because the data starts with a zero byte. The literal is split because
    // a, b and c are hex digits and would otherwise be read as part of the \xFF escape.
    const QByteArray blob("\x00\x01\xFE\xFF" "abc", 7);
    {
        auto ini = TUnicodeIniFile::CreateForWrite(name, true);
        ini->WriteProgramInfo("Program", "Orvane");
        // The last character lies beyond U+FFFF and takes two UTF-16 units, so surrogate pairs are
        // covered too.
        ini->WriteString("Config", "Text", QString::fromUtf8("Grüße ☃ 𝄞"));
        ini->WriteInteger("Config", "Int", -17);
        ini->WriteBool("Config", "On", true);
        ini->WriteBool("Config", "Off", false);
        ini->WriteInt64("Config", "Big", 1234567890123456789LL);
        ini->WriteDate("Config", "Day", std::trunc(when));
        ini->WriteDateTime("Config", "When", when);
        ini->WriteFloat("Config", "Ratio", 0.25);
        ini->WriteBinaryStream("Config", "Blob", blob);
        ini->Free();
    }
    const QByteArray bytes = dir.read(name);
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    // These eight bytes are CR LF twice in UTF-16LE: the end of the last entry and the blank line
    // that closes each section.
    EXPECT_TRUE(bytes.endsWith(QByteArray("\r\0\n\0\r\0\n\0", 8)));
    // The two bytes of the mark are skipped, and the rest is halved because fromUtf16 counts
    // units, not bytes.
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    // The program info goes into the leading [Unicode] section, after Encoding, and not into a
    // section of its own.
    EXPECT_TRUE(text.startsWith("[Unicode]\r\nEncoding=UTF-16LE\r\nProgram=Orvane\r\n\r\n[Config]\r\n"));
    EXPECT_TRUE(text.contains("On=1\r\nOff=0\r\nBig=1234567890123456789\r\n"));
    EXPECT_TRUE(text.contains("Day=2024-05-17\r\nWhen=2024-05-17 13:45:30\r\n"));
    EXPECT_TRUE(text.contains("Blob=0001FEFF616263\r\n"));
    // Finds an LF without a CR before it, so it must not match anywhere in the file.
    EXPECT_FALSE(text.contains(QRegularExpression("[^\r]\n")));

    auto ini = TUnicodeIniFile::CreateForRead(name);
    // Section and key are spelled in another case than when written, as lookups ignore case.
    EXPECT_EQ(ini->ReadString("config", "TEXT", ""), QString::fromUtf8("Grüße ☃ 𝄞"));
    EXPECT_EQ(ini->ReadInteger("Config", "Int", 0), -17);
    EXPECT_TRUE(ini->ReadBool("Config", "On", false));
    EXPECT_FALSE(ini->ReadBool("Config", "Off", true));
    EXPECT_EQ(ini->ReadInt64("Config", "Big", 0), 1234567890123456789LL);
    EXPECT_EQ(ini->ReadDate("Config", "Day", 0), std::trunc(when));
    // The time is a fraction of a day rebuilt from text, so a tiny rounding difference is allowed.
    // The date above is a whole number of days and is compared exactly.
    EXPECT_DOUBLE_EQ(ini->ReadDateTime("Config", "When", 0), when);
    EXPECT_EQ(ini->ReadFloat("Config", "Ratio", 0), 0.25);
    EXPECT_EQ(ini->ReadBinaryStream("Config", "Blob"), blob);
    EXPECT_EQ(ini->ReadString("Config", "Missing", "dflt"), QString("dflt"));
}

TEST(UnicodeIniFile, ReadingRules)
{
    TestDrive dir;
    // The text mixes LF, CR LF and a lone CR as line ends, puts blanks around names and values,
    // and opens the section Main twice in different case.
    const QString name = dir.write("rules.ini",
                                   "orphan=1\n"
                                   "  [ Main ]  \r\n"
                                   "; comment=1\n"
                                   "\tKey = spaced value \t\r"
                                   "empty=\n"
                                   "bare line\n"
                                   "dup=first\n"
                                   "dup=second\n"
                                   "flag=true\n"
                                   "hex=0x10\n"
                                   "[other]\n"
                                   "a=1\n"
                                   "[MAIN]\n"
                                   "late=yes\n"
                                   "key=shadowed\n");
    TMemIniFile ini(name);
    EXPECT_EQ(ini.Encoding(), TIniEncoding::Ansi);
    // "[MAIN]" continues the first section instead of opening a third one, and the first spelling
    // is the one reported.
    EXPECT_EQ(ini.ReadSections(), QStringList({"Main", "other"}));
    // The later "key=shadowed" in the repeated section does not replace this value; the first
    // entry of a name wins, as with "dup" below.
    EXPECT_EQ(ini.ReadString("main", "key", "x"), QString("spaced value"));
    EXPECT_EQ(ini.ReadString("Main", "empty", "x"), QString());
    // An entry with nothing after "=" exists and reads as an empty text, so the default is not
    // used.
    EXPECT_TRUE(ini.ValueExists("Main", "EMPTY"));
    EXPECT_EQ(ini.ReadString("Main", "dup", ""), QString("first"));
    EXPECT_EQ(ini.ReadString("Main", "late", ""), QString("yes"));
    // An entry before the first section heading belongs to no section and cannot be read through a
    // later one.
    EXPECT_EQ(ini.ReadString("Main", "orphan", "none"), QString("none"));
    // A line without "=" is no value, but it is kept and shows up in the list of section values
    // below.
    EXPECT_FALSE(ini.ValueExists("Main", "bare line"));
    EXPECT_TRUE(ini.ReadBool("Main", "flag", true));  // no integer: the default
    EXPECT_FALSE(ini.ReadBool("Main", "flag", false));
    EXPECT_EQ(ini.ReadInteger("Main", "hex", 0), 16);
    // Values come in file order across both parts of the section, duplicates included. Blanks
    // around name and value are gone, and so is the comment line.
    EXPECT_EQ(ini.ReadSectionValues("Main"),
              QStringList({"Key=spaced value", "empty=", "bare line", "dup=first", "dup=second", "flag=true",
                           "hex=0x10", "late=yes", "key=shadowed"}));
    EXPECT_EQ(ini.ReadSection("other"), QStringList({"a"}));
}

TEST(UnicodeIniFile, EncodingsOnReading)
{
    TestDrive dir;
    struct Case {
        QByteArray bytes;
        // Ansi here means only that the file has no mark. The first case holds UTF-8 bytes without
        // one, and its "ä" must still be read correctly.
        TIniEncoding encoding;
    } cases[] = {
        {QByteArray("[s]\nk=\xC3\xA4\n"), TIniEncoding::Ansi},
        {QByteArray("\xEF\xBB\xBF[s]\nk=\xC3\xA4\n"), TIniEncoding::Utf8},
        {utf16le(QString::fromUtf8("[s]\r\nk=ä\r\n")), TIniEncoding::Utf16LE},
        {QByteArray("\xFE\xFF\0[\0s\0]\0\n\0k\0=\0\xE4\0\n", 18), TIniEncoding::Utf16BE},
    };
    int i = 0;
    for (const Case &c : cases) {
        // The counter is raised here, so the files are numbered from 0 while the failure messages
        // below count from 1.
        const QString name = dir.write(QString("enc%1.ini").arg(i++), c.bytes);
        TMemIniFile ini(name);
        EXPECT_EQ(ini.Encoding(), c.encoding) << i;
        EXPECT_EQ(ini.ReadString("s", "k", ""), QString::fromUtf8("ä")) << i;
        // a one-shot write keeps the encoding the file had
        WriteIniString(name, "s", "n", "v");
        TMemIniFile again(name);
        EXPECT_EQ(again.Encoding(), c.encoding) << i;
        EXPECT_EQ(again.ReadString("s", "k", ""), QString::fromUtf8("ä")) << i;
        EXPECT_EQ(ReadIniString(name, "s", "n", ""), QString("v")) << i;
    }
    const QString fresh = dir.file("fresh.ini");
    // One-shot writes to a new file use neither a mark nor a [Unicode] section, unlike
    // TUnicodeIniFile. The second call has to keep the entry the first one stored.
    WriteIniInteger(fresh, "S", "I", 42);
    WriteIniBool(fresh, "S", "B", true);
    EXPECT_EQ(dir.read(fresh), QByteArray("[S]\r\nI=42\r\nB=1\r\n\r\n"));
    EXPECT_EQ(ReadIniInteger(fresh, "s", "i", 0), 42);
    EXPECT_TRUE(ReadIniBool(fresh, "s", "b", false));
    // A file that does not exist gives the default and raises no error.
    EXPECT_EQ(ReadIniInteger(dir.file("none.ini"), "s", "i", 7), 7);
}

TEST(UnicodeIniFile, RewriteKeepsEntriesAndEncodingValue)
{
    TestDrive dir;
    // The file has no mark, and its Encoding entry names something other than what will be
    // written.
    const QString name = dir.write("old.ini", "[Config]\r\nA=1\r\n[Unicode]\r\nEncoding=UTF-8\r\n");
    {
        TUnicodeIniFile ini(name, TUnicodeIniFile::TOpenMode::Write);
        ini.WriteString("Config", "B", "2");
    } // saved by the destructor
    TMemIniFile back(name);
    // The bytes are now UTF-16LE, while the existing Encoding entry keeps its old text. The entry
    // is therefore no guide to the real encoding; the mark is.
    EXPECT_EQ(back.Encoding(), TIniEncoding::Utf16LE);
    EXPECT_EQ(back.ReadString("Unicode", "Encoding", ""), QString("UTF-8"));
    EXPECT_EQ(back.ReadString("Config", "A", ""), QString("1"));
    EXPECT_EQ(back.ReadString("Config", "B", ""), QString("2"));

    const QString plain = dir.write("plain.ini", "[Config]\r\nA=1\r\n");
    TUnicodeIniFile::CreateForWrite(plain, false)->Free();
    // Opening without clearing keeps the old entries. The missing [Unicode] section is added, and
    // here it comes last, after the sections already present.
    EXPECT_EQ(TMemIniFile(plain).ReadSections(), QStringList({"Config", "Unicode"}));
}

TEST(UnicodeIniFile, ReadInt64Forms)
{
    TestDrive dir;
    // Hexadecimal numbers may start with "0x", "0X" or "$". A prefix without digits, other text
    // and an empty value count as no number.
    const QString name = dir.write("n.ini", "[n]\na=0x1F\nb=0X1F\nc=0x\nd=abc\ne=-5\nf=$3006\ng=\n");
    TUnicodeIniFile ini(name, TUnicodeIniFile::TOpenMode::Read);
    // 0x1F is 1 * 16 + 15 = 31. The default is -1, which none of the valid entries gives, so a
    // failed conversion cannot pass for a result.
    const std::pair<const char *, qint64> cases[] = {{"a", 31}, {"b", 31}, {"c", -1}, {"d", -1},
                                                     {"e", -5}, {"f", 0x3006}, {"g", -1}, {"missing", -1}};
    for (const auto &[key, value] : cases)
        EXPECT_EQ(ini.ReadInt64("n", key, -1), value) << key;
}

TEST(UnicodeIniFile, EraseSectionValuesKeepsPosition)
{
    TestDrive dir;
    const QString name = dir.write("e.ini", "[A]\nx=1\n[B]\ny=2\n[C]\nz=3\n");
    TUnicodeIniFile ini(name, TUnicodeIniFile::TOpenMode::Read);
    // Only the entries go; the heading stays in its place. A is therefore still first after the
    // new entry is written.
    ini.EraseSectionValues("a");
    ini.WriteString("A", "x2", "v");
    EXPECT_EQ(ini.ReadSections(), QStringList({"A", "B", "C"}));
    EXPECT_EQ(ini.ReadSectionValues("A"), QStringList({"x2=v"}));
    // Here the heading goes too, so writing to B again creates the section anew at the end, after
    // C.
    ini.EraseSection("B");
    ini.WriteString("B", "y2", "w");
    EXPECT_EQ(ini.ReadSections(), QStringList({"A", "C", "B"}));
    EXPECT_EQ(ini.ReadString("C", "z", ""), QString("3"));
    // Clearing a section that does not exist must not create it.
    ini.EraseSectionValues("missing");
    EXPECT_FALSE(ini.SectionExists("missing"));
}

TEST(UnicodeIniFile, ReadOnlyObjectNeverWrites)
{
    TestDrive dir;
    const QByteArray original("[s]\nk=v\n");
    const QString name = dir.write("ro.ini", original);
    {
        auto ini = TUnicodeIniFile::CreateForRead(name);
        // An object opened for reading accepts changes, but they stay in memory: Free leaves the
        // file as it was, byte for byte.
        ini->WriteString("s", "k", "changed");
        ini->Free();
    }
    EXPECT_EQ(dir.read(name), original);
}

TEST(UnicodeIniFile, LineBreaksInValuesAreRefused)
{
    TestDrive dir;
    TUnicodeIniFile ini(dir.file("lb.ini"), TUnicodeIniFile::TOpenMode::WriteCleared);
    ini.WriteString("s", "k", "old");
    // The format is line based, so this value would come back as a new section with an entry of
    // its own. It is refused as a whole and not shortened.
    EXPECT_FALSE(ini.WriteString("s", "k", "a\r\n[Evil]\r\nx=1"));
    // Lines are split at the first "=", so this key would be read back as key "k" with the value
    // "j=v".
    EXPECT_FALSE(ini.WriteString("s", "k=j", "v"));
    EXPECT_FALSE(ini.WriteString("s\n", "k", "v"));
    // A refused write leaves the earlier value untouched.
    EXPECT_EQ(ini.ReadString("s", "k", ""), QString("old"));
    ini.Free();
    // Read again from disk, to check the saved text as well as the entries in memory.
    TMemIniFile back(dir.file("lb.ini"));
    EXPECT_FALSE(back.SectionExists("Evil"));
}

TEST(UnicodeIniFile, FailedSaveRaisesAndKeepsOldFile)
{
    TestDrive dir;
    const QString name = dir.file("keep.ini");
    {
        // Saves a good file first, so there is something that the failing saves below could
        // damage.
        TUnicodeIniFile ini(name, TUnicodeIniFile::TOpenMode::WriteCleared);
        ini.WriteString("s", "k", "old");
        ini.Free();
    }
    const QByteArray before = dir.read(name);

    // a full disk: writes beyond the file-size limit fail
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Exceeding the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
    // write call fail with an error instead, which is what a full disk looks like.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard limit stays, as an ordinary process could not raise
    // it again afterwards.
    struct rlimit small = saved;
    // 4096 bytes are too few for both saves: in UTF-16, 3000 characters take 6000 bytes and 10000
    // take 20000.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // a file smaller than any write buffer fails on flushing, a larger one while writing
    for (int chars : {3000, 10000}) {
        try {
            TUnicodeIniFile ini(name, TUnicodeIniFile::TOpenMode::Write);
            ini.WriteString("s", "big", QString(chars, u'x'));
            ini.Free();
            // FAIL would return from the test at once and leave the lowered limit and the ignored
            // signal in place for the tests after it. ADD_FAILURE records the error and goes on.
            ADD_FAILURE() << "no exception for " << chars;
        } catch (const EWriteError &e) {
            EXPECT_EQ(e.Message(), QString("Error writing to \"%1\"").arg(name));
        }
    }
    // Limit and signal handler belong to the whole process, so they are restored before anything
    // else is checked.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(dir.read(name), before);
    // Hidden files are listed too, so a temporary file left behind by a failed save would be
    // noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"keep.ini"}));

    // a file with the read-only attribute
    ASSERT_TRUE(win::setFileAttributes(name, win::FileAttributeReadOnly));
    {
        TUnicodeIniFile ini(name, TUnicodeIniFile::TOpenMode::Write);
        ini.WriteString("s", "k", "new");
        // The object is destroyed right after this, with the file still read-only. The destructor
        // normally saves, so after a failed Free it has to end without raising.
        EXPECT_THROW(ini.Free(), EWriteError);
    }
    EXPECT_EQ(dir.read(name), before);
    ASSERT_TRUE(win::setFileAttributes(name, win::FileAttributeNormal));

    // a drive that does not exist
    TUnicodeIniFile nowhere("Q:\\x.ini", TUnicodeIniFile::TOpenMode::Write);
    // Opening a path on a missing drive for writing raises nothing; the error comes only when the
    // file is saved.
    EXPECT_THROW(nowhere.Free(), EWriteError);

    // Folder permissions do not stop root, so this part would fail for that user.
    if (geteuid() != 0) {
        // a folder without write permission
        const QString sub = dir.path() + "/locked";
        QDir().mkpath(sub);
        QFile::setPermissions(sub, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        // The folder made above through its host path is the same one that is reached here as
        // C:\locked.
        TUnicodeIniFile ini2(dir.file("locked\\x.ini"), TUnicodeIniFile::TOpenMode::Write);
        EXPECT_THROW(ini2.Free(), EWriteError);
        // Write permission is given back so that the temporary drive can be removed with its
        // contents.
        QFile::setPermissions(sub, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

TEST(UnicodeIniFile, SavingKeepsAttributesAndCreationTime)
{
    TestDrive dir;
    const QString name = dir.file("attr.ini");
    TUnicodeIniFile::CreateForWrite(name, true)->Free();
    // A fixed creation time that a newly made file would not have. A save that replaces the file
    // without carrying the time over would show at the end.
    const quint64 created = 130000000000000000ULL;
    ASSERT_TRUE(win::setFileTimes(name, &created, nullptr, nullptr));
    ASSERT_TRUE(win::setFileAttributes(name, win::FileAttributeHidden));
    {
        TUnicodeIniFile ini(name, TUnicodeIniFile::TOpenMode::Write);
        ini.WriteString("s", "k", "v");
        ini.Free();
    }
    // The hidden attribute survives the save, and the archive attribute is added although it was
    // not set before, as Windows does when a file is written.
    EXPECT_EQ(win::getFileAttributes(name), quint32(win::FileAttributeHidden | win::FileAttributeArchive));
    quint64 creation = 0;
    ASSERT_TRUE(win::getFileTimes(name, &creation, nullptr, nullptr));
    EXPECT_EQ(creation, created);
}

TEST(UnicodeIniFile, UnreadableFileRaisesOpenError)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    TestDrive dir;
    const QString name = dir.write("locked.ini", "[s]\n");
    // Permissions are changed through the host path, since QFile knows nothing of the drive table.
    const QString host = dir.drives.host(name);
    // Only writing is allowed, so the file exists but cannot be read. That must raise an error and
    // not pass for an empty file, as a later save would then lose its entries.
    QFile::setPermissions(host, QFileDevice::WriteOwner);
    EXPECT_THROW(TUnicodeIniFile(name, TUnicodeIniFile::TOpenMode::Read), EFOpenError);
    QFile::setPermissions(host, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
