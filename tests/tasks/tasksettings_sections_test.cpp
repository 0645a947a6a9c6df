// The settings records beside the task file: the FTP and proxy sections, the mail section, the
// external programs' stored commands, type-list files, the mail-profile task and the sections of
// the program settings file that the task window keeps.
#include "foundation/ProgramSettings.h"
#include "foundation/FormatSettings.h"
#include "foundation/MemIniFile.h"
#include "foundation/UnicodeIniFile.h"
#include "support/TempDrives.h"
#include "tasks/ExternalProg.h"
#include "tasks/FtpSettings.h"
#include "tasks/MailData.h"
#include "tasks/MailProfileTask.h"
#include "tasks/TaskFile.h"
#include "tasks/TaskFileCoding.h"
#include "tasks/TaskWindowSettings.h"
#include "tasks/TypeListFile.h"

#include "platform/WinAttributes.h"
#include "foundation/ProgramContext.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The tests take settings records through ini text and back: a record is filled, written, checked
// key by key or as whole text, then read into a second record and compared with the first. Most
// run on MemIni, an ini object with no file name that can start out with lines given as one
// newline-separated string. Tests that need real paths create TempDrives first and put their files
// there. Where a file's exact header is compared, the test first sets a fixed version through
// SetTaskFileVersionSource and clears that shared setting at its end.
class MemIni : public TMemIniFile
{
public:
    MemIni() : TMemIniFile(QString()) {}
    explicit MemIni(const QString &lines) : TMemIniFile(QString()) { SetStrings(lines.split(QLatin1Char('\n'))); }
};

// Gives the file's text without its two-byte mark. A file without the mark yields a readable
// placeholder, so the comparison in the calling test fails with a message that tells why.
QString fileText(const orvtest::TempDrives &drives, const QString &path)
{
    const QByteArray b = drives.read(path);
    // The size is tested first because the bytes are indexed next. The uchar casts matter where
    // char is signed: 0xFF would otherwise be compared as -1 and never match.
    if (b.size() < 2 || uchar(b[0]) != 0xFF || uchar(b[1]) != 0xFE)
        return QStringLiteral("<no UTF-16LE mark>");
    // The length is given in 16-bit units, not bytes: a file of 10 bytes has 8 after the mark and
    // so gives 4 units.
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(b.constData() + 2), (b.size() - 2) / 2);
}

} // namespace

// ---- FTP ------------------------------------------------------------------------------------------

TEST(FtpSettings, RecordSurvivesWritingAndReading)
{
    TFtpParams p;
    InitFtpParams(p);
    p.Host = QStringLiteral("ftp.example.org");
    p.Port = 990;
    p.Username = QStringLiteral("bob");
    // The password is a byte string here, with the accented letter as its two UTF-8 bytes, unlike
    // the QString fields around it.
    p.Password = "pa\xC3\xA9ss";
    p.Directory = QStringLiteral("/a/b");
    p.SecureMode = 3;
    p.Passive = false;
    // Switches are set away from a plain "off", so that one lost in writing or reading shows up in
    // the comparison of the whole record below.
    p.ForceUtf8 = p.UseIPv6 = p.UseOpts = p.UseExts = p.UseHost = p.WriteLog = p.Quotes = true;
    p.TimeOffset = -300;
    p.UseTimeOffset = true;
    p.ConnAttempts = 4;
    p.ConnTimeout = 15000;
    p.ResponseTimeOut = 30000;
    p.CertVerify = 2;
    p.Fingerprint = QStringLiteral("aa:bb");
    p.KeepAlive = 1;
    p.CaseMode = TTextChange::Upper;
    p.InvalidChars = QStringLiteral(" :*");
    p.Proxy.Server = QStringLiteral("proxy");
    p.Proxy.Port = 8021;
    p.Proxy.Username = QStringLiteral("pu");
    p.Proxy.Password = "pp";
    p.Proxy.Mode = TIdFtpProxyType::Transparent;

    MemIni ini;
    WriteFtpParams(DefaultPasswordKeyText(), ini, QStringLiteral("Ftp"), p);
    // One key carries both the offset and its switch, as the key list below has no other key for
    // UseTimeOffset. The offset -300 appears as 420, which is 720 higher, and 4096 is added on
    // top, 4516 in all.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Ftp"), QStringLiteral("TimeOffset"), 0), 420 + 4096);
    // The set begins with a blank. Stored between quotation marks, that blank is no longer at the
    // edge of the value.
    EXPECT_EQ(ini.ReadString(QStringLiteral("Ftp"), QStringLiteral("ReplChar"), QString()), QStringLiteral("\" :*\""));
    EXPECT_NE(ini.ReadString(QStringLiteral("Ftp"), QStringLiteral("Password"), QString()), QStringLiteral("pa\u00e9ss"));
    // The lists are compared in order, so this pins the order in which keys are written as well as
    // their names. A new key in the writer has to be added here at its place.
    EXPECT_EQ(ini.ReadSection(QStringLiteral("Ftp")),
              (QStringList{"Host", "Port", "Username", "Password", "SubDir", "UseFTPS", "Passive", "ForceUtf8",
                           "UseIPv6", "UseOpts", "UseExtensions", "UseHost", "TimeOffset", "Retry", "ConnTimeout",
                           "Timeout", "PeerVerify", "PeerFingerprint", "KeepAlive", "LogFile", "ChangeNames",
                           "ReplChar", "Quotes"}));
    // The proxy fields do not go into the section named by the caller but into one with the fixed
    // name "Proxy".
    EXPECT_EQ(ini.ReadSection(QStringLiteral("Proxy")),
              (QStringList{"Server", "Port", "Username", "Password", "ProxyType"}));

    TFtpParams back;
    // The record is initialised before reading because ReadFtpParams can leave a field as it was
    // when its key is missing, as the next test shows for TimeOffset.
    InitFtpParams(back);
    ReadFtpParams(DefaultPasswordKeyText(), ini, QStringLiteral("Ftp"), back);
    EXPECT_EQ(back, p);

    // a set that begins with a quotation mark keeps it
    p.InvalidChars = QStringLiteral("\"<>");
    // The same ini is written a second time, so the earlier ReplChar must be replaced. The reader
    // may take off only the quotation marks the writer added, or the set would come back as "<>"
    // without its first character.
    WriteFtpParams(DefaultPasswordKeyText(), ini, QStringLiteral("Ftp"), p);
    ReadFtpParams(DefaultPasswordKeyText(), ini, QStringLiteral("Ftp"), back);
    EXPECT_EQ(back.InvalidChars, QStringLiteral("\"<>"));
}

TEST(FtpSettings, DefaultsOfMissingKeys)
{
    // Only Host is present, so each value checked below comes either from a fixed default or from
    // what the record held before the call.
    MemIni ini(QStringLiteral("[Ftp]\nHost=h\n"));
    TFtpParams p;
    InitFtpParams(p);
    p.TimeOffset = 90;
    p.UseTimeOffset = true;
    // An odd number makes its path visible. It turns up as ConnTimeout, while ResponseTimeOut
    // itself becomes 60000. The connection time-out must therefore get its default before the
    // response time-out is replaced; in the other order it would be 60000 too.
    p.ResponseTimeOut = 12345;
    ReadFtpParams(DefaultPasswordKeyText(), ini, QStringLiteral("Ftp"), p);
    EXPECT_EQ(p.CaseMode, TTextChange::Lower);
    EXPECT_EQ(p.TimeOffset, 90); // the record's offset is kept
    EXPECT_FALSE(p.UseTimeOffset);
    EXPECT_EQ(p.ConnTimeout, 12345); // the record's response time-out before reading
    EXPECT_EQ(p.ResponseTimeOut, 60000);
    EXPECT_TRUE(p.Passive);
    EXPECT_EQ(p.Port, 21);
    EXPECT_EQ(p.Proxy.Port, 2121);
    EXPECT_EQ(p.Proxy.Mode, TIdFtpProxyType::Direct);
}

TEST(FtpSettings, SeveralFtpSectionsShareOneProxySection)
{
    MemIni ini;
    TFtpParams a, b;
    InitFtpParams(a);
    InitFtpParams(b);
    a.Proxy.Server = QStringLiteral("first");
    b.Proxy.Server = QStringLiteral("second");
    WriteFtpParams(DefaultPasswordKeyText(), ini, QStringLiteral("FtpA"), a);
    WriteFtpParams(DefaultPasswordKeyText(), ini, QStringLiteral("FtpB"), b);
    EXPECT_EQ(ini.ReadSections().count(QStringLiteral("Proxy")), 1);
    TFtpParams r;
    InitFtpParams(r);
    // FtpA was written with "first", but writing FtpB afterwards replaced the common proxy
    // section. The last record written decides the proxy for all FTP sections in the same ini.
    ReadFtpParams(DefaultPasswordKeyText(), ini, QStringLiteral("FtpA"), r);
    EXPECT_EQ(r.Proxy.Server, QStringLiteral("second"));
}

TEST(FtpSettings, Urls)
{
    TFtpParams p;
    InitFtpParams(p);
    // Without a host there is no address at all, not one with an empty host part.
    EXPECT_EQ(GetFtpUrl(p), QString());
    p.Host = QStringLiteral("h.org");
    EXPECT_EQ(GetFtpUrl(p), QStringLiteral("ftp://h.org:21/"));
    // The directory has no leading slash here, and the URL supplies it. The port stays 21 although
    // the scheme changes to ftps, because it is taken from the record and not from the mode.
    p.Directory = QStringLiteral("data/x");
    p.SecureMode = 1;
    EXPECT_EQ(GetFtpUrl(p), QStringLiteral("ftps://h.org:21/data/x"));
    p.UseIPv6 = true;
    p.Host = QStringLiteral("::1");
    p.Port = 2100;
    // The directory argument takes the place of p.Directory, and its own leading slash is not
    // doubled. The brackets keep the colons of the IPv6 address apart from the one before the
    // port.
    EXPECT_EQ(MakeFtpUrl(p, QStringLiteral("/y")), QStringLiteral("ftps://[::1]:2100/y"));

    orvtest::TempDrives drives;
    EXPECT_EQ(GetTaskFtpUrl(QStringLiteral("C:\\missing.buj")), QString());
    {
        // The inner block ends the life of this ini object before GetTaskFtpUrl opens the same
        // path.
        TUnicodeIniFile task(QStringLiteral("C:\\t.buj"), TUnicodeIniFile::TOpenMode::WriteCleared);
        task.WriteString(QStringLiteral("Ftp"), QStringLiteral("Host"), QStringLiteral("srv"));
        task.WriteString(QStringLiteral("Ftp"), QStringLiteral("SubDir"), QStringLiteral("/b"));
        task.Free();
    }
    // The section has neither a port nor a security key, so the URL is built from the defaults:
    // port 21 and plain ftp.
    EXPECT_EQ(GetTaskFtpUrl(QStringLiteral("C:\\t.buj")), QStringLiteral("ftp://srv:21/b"));
}

// ---- Mail -----------------------------------------------------------------------------------------

TEST(MailData, RecordSurvivesWritingAndReading)
{
    TMailData m;
    InitMailData(m);
    m.SMTP = QStringLiteral("smtp.example.org");
    m.Port = 465;
    m.Username = QStringLiteral("u");
    m.Password = QStringLiteral("mail-secret");
    m.Sender = QStringLiteral("Orvane");
    m.ReplyTo = QStringLiteral("r@example.org");
    m.Recipients = QStringLiteral("#err@example.org,*off@example.org,all@example.org");
    m.Subject = QStringLiteral("Backup %taskname%");
    // The list is separated by commas. The second path contains a comma itself and is quoted, so
    // it counts as one item and not two.
    m.Attachments = QStringLiteral("C:\\a.txt,\"C:\\b, c.txt\"");
    m.CryptKey = QStringLiteral("zip-secret");
    m.SecureMode = TSecTransfer::Implicit;
    m.LogMode = TMailMode::OnError;
    m.ZipMode = TZipMode::Encrypt;
    // The section starts with an older SendLog and a leftover Attachment7. Neither may remain
    // after writing: a leftover attachment key would be read back as an attachment the record does
    // not have.
    MemIni ini(QStringLiteral("[Mail]\nSendLog=1\nAttachment7=stale"));
    WriteMailData(DefaultPasswordKeyText(), ini, QStringLiteral("Mail"), m);
    EXPECT_EQ(ini.ReadSection(QStringLiteral("Mail")),
              (QStringList{"SMTP", "Port", "Username", "Password", "Sender", "ReplyTo", "Recipients", "Subject",
                           "UseTLS", "AttachLog", "AsZip", "Encrypt", "Attachment0", "Attachment1"}));
    // The item keeps its quotation marks in the key, so that joining the keys with commas gives
    // the original list again.
    EXPECT_EQ(ini.ReadString(QStringLiteral("Mail"), QStringLiteral("Attachment1"), QString()),
              QStringLiteral("\"C:\\b, c.txt\""));
    // All lines of the section are searched together, so a secret in readable form is found under
    // whichever key it was written.
    const QString all = ini.ReadSectionValues(QStringLiteral("Mail")).join(QLatin1Char('\n'));
    EXPECT_FALSE(all.contains(QLatin1String("mail-secret")));
    EXPECT_FALSE(all.contains(QLatin1String("zip-secret")));
    TMailData back;
    // Unlike the FTP test, the record is not passed through InitMailData first; the read has to
    // produce the complete record by itself.
    ReadMailData(DefaultPasswordKeyText(), ini, QStringLiteral("Mail"), back);
    EXPECT_EQ(back, m);
}

// Attachment texts come back from the task's file as they were written, and a second save gives
// the same keys: an unbalanced quotation mark, blanks, control characters and empty items around
// commas, more items than keys.
TEST(MailData, AttachmentsReadBackAsWritten)
{
    // The row with twelve items must come back whole although ReadingRules shows that only
    // Attachment0 to Attachment9 are read. Several items therefore have to share a key. The last
    // row uses non-breaking spaces, which a trim that goes by Unicode would remove.
    const char *const texts[] = {
        "C:\\a.txt,#C:\\b, c.txt\"",
        "C:\\a.txt,\"C:\\b, c.txt\"",
        "a ,b, c,,d,",
        ",a",
        "\"a,b,c",
        "1,2,3,4,5,6,7,8,9,10,11,12",
        "a\x16,b,\tc,d\x01,\"",
        "a\u00a0,\u00a0b",
    };
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        TMailData m;
        InitMailData(m);
        // The texts are byte strings, and the non-breaking spaces in the last one take two bytes
        // each in UTF-8, so a Latin-1 conversion would change them.
        m.Attachments = QString::fromUtf8(text);
        MemIni first;
        WriteMailData(DefaultPasswordKeyText(), first, QStringLiteral("Mail"), m);
        MemIni file;
        // The ini is saved to bytes and loaded again instead of being read directly. Only this way
        // does the text meet the parser, which is where blanks, quotation marks and control
        // characters could get lost.
        file.LoadFromData(first.SaveToData());
        TMailData back;
        ReadMailData(DefaultPasswordKeyText(), file, QStringLiteral("Mail"), back);
        EXPECT_EQ(back.Attachments, m.Attachments);
        MemIni second;
        WriteMailData(DefaultPasswordKeyText(), second, QStringLiteral("Mail"), back);
        // Equal lists are not enough: the whole saved data must match, so the way items are spread
        // over the keys does not drift from one save to the next.
        EXPECT_EQ(second.SaveToData(), first.SaveToData());
    }
}

TEST(MailData, ReadingRules)
{
    struct Row
    {
        const char *lines;
        std::function<void(const TMailData &)> check;
    };
    // SendLog counts only when AttachLog is missing: alone it gives EveryRun, but with AttachLog=2
    // beside it the result is OnError. With twelve attachment keys the reader stops after the
    // tenth, so k and l are dropped.
    const Row rows[] = {
        {"SendLog=1", [](const TMailData &m) { EXPECT_EQ(m.LogMode, TMailMode::EveryRun); }},
        {"SendLog=1\nAttachLog=2", [](const TMailData &m) { EXPECT_EQ(m.LogMode, TMailMode::OnError); }},
        {"AsZip=2", [](const TMailData &m) { EXPECT_EQ(m.ZipMode, TZipMode::Yes); }},
        {"Encrypt=not-a-stored-password\nAsZip=2", [](const TMailData &m) {
             // A text that cannot be decoded gives an empty key instead of a failure, and the mode
             // comes out as Yes, just as in the row without an Encrypt key.
             EXPECT_TRUE(m.CryptKey.isEmpty());
             EXPECT_EQ(m.ZipMode, TZipMode::Yes);
         }},
        {"Attachment0=a\nAttachment1=b\nAttachment2=c\nAttachment3=d\nAttachment4=e\nAttachment5=f\n"
         "Attachment6=g\nAttachment7=h\nAttachment8=i\nAttachment9=j\nAttachment10=k\nAttachment11=l",
         [](const TMailData &m) { EXPECT_EQ(m.Attachments, QStringLiteral("a,b,c,d,e,f,g,h,i,j")); }},
        {"", [](const TMailData &m) {
             EXPECT_EQ(m.Port, 25);
             EXPECT_EQ(m.SecureMode, TSecTransfer::Plain);
             EXPECT_EQ(m.LogMode, TMailMode::Off);
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.lines);
        // The row with no lines leaves an empty [Mail] section, which tests the defaults.
        MemIni ini(QStringLiteral("[Mail]\n") + QString::fromLatin1(row.lines));
        TMailData m;
        ReadMailData(DefaultPasswordKeyText(), ini, QStringLiteral("Mail"), m);
        row.check(m);
    }
    EXPECT_EQ(SecureModeText(TSecTransfer::Explicit), QStringLiteral("STARTTLS"));
    EXPECT_EQ(SecureModeText(TSecTransfer::Required), QStringLiteral("TLS"));
    EXPECT_EQ(SecureModeText(TSecTransfer::Implicit), QStringLiteral("SSL"));
    EXPECT_EQ(SecureModeText(TSecTransfer::Plain), QStringLiteral("No"));
}

// ---- External programs ----------------------------------------------------------------------------

TEST(ExternalProg, DefaultsAndStoredCommands)
{
    // The fields start with arbitrary values to show that InitExternalProg overwrites all three;
    // its first argument becomes the second field.
    TExternalProg p{QStringLiteral("x"), 7, 99};
    InitExternalProg(1, p);
    EXPECT_EQ(p, (TExternalProg{QString(), 1, 0}));
    EXPECT_FALSE(p.Enabled());
    // Wait holds the enabled flag and the seconds in one number. WaitSeconds must take the flag
    // out again, so the flag's bit may not overlap the range up to 3600.
    p.Wait = epEnabled | MaxExternalProgWait;
    EXPECT_EQ(p.WaitSeconds(), 3600);

    const QString cmd = QStringLiteral("\"C:\\My Tools\\run.exe\" \"%dest%\"");
    // In the unencrypted form each quotation mark is stored as "#", and CommandFromStored turns it
    // back.
    EXPECT_EQ(StoredCommandText(DefaultPasswordKeyText(), cmd, false), QStringLiteral("#C:\\My Tools\\run.exe# #%dest%#"));
    EXPECT_EQ(CommandFromStored(DefaultPasswordKeyText(), StoredCommandText(DefaultPasswordKeyText(), cmd, false), false), cmd);
    const QString enc = StoredCommandText(DefaultPasswordKeyText(), cmd, true);
    EXPECT_FALSE(enc.contains(QLatin1String("run.exe")));
    // The plus sign in the pattern also demands at least one digit, so an empty result would not
    // pass as encrypted.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]+$")).match(enc).hasMatch()) << enc.toStdString();
    EXPECT_EQ(CommandFromStored(DefaultPasswordKeyText(), enc, true), cmd);
    // An empty command stays empty even with encryption on, so a command that is not set does not
    // look like a stored one.
    EXPECT_EQ(StoredCommandText(DefaultPasswordKeyText(), QString(), true), QString());
    EXPECT_EQ(CommandFromStored(DefaultPasswordKeyText(), QString(), true), QString());
}

// ---- Type-list files ------------------------------------------------------------------------------

TEST(TypeListFile, WrittenExactlyAndReadIntoTheListsMode)
{
    orvtest::TempDrives drives;
    // The version goes into the file's header, and a fixed one is needed because the text is
    // compared exactly below.
    SetTaskFileVersionSource([] { return QStringLiteral("6.1.0.12"); });
    TTimePeriod period;
    TExtensionList pictures(period, TSubDirMode::Normal);
    pictures.InclMode = TIncludeMode::Include;
    pictures.Include.AddType(QStringLiteral("JPG"));
    pictures.Include.AddType(QStringLiteral("<ohne>"));
    pictures.Exclude.AddType(QStringLiteral("TMP"));
    QString error;
    ASSERT_TRUE(SaveTypeListFile(QStringLiteral("C:\\Pictures.but"), QStringLiteral("Pictures"), pictures, error));
    // Only the list of the active mode is written. Include mode gives Mode=0 and an Include key,
    // while the TMP entry of the exclude list does not appear in the file.
    EXPECT_EQ(fileText(drives, QStringLiteral("C:\\Pictures.but")),
              QStringLiteral("[Unicode]\r\nEncoding=UTF-16LE\r\nProgram=Orvane\r\nVersion=6.1.0.12\r\n\r\n"
                             "[Filter]\r\nName=Pictures\r\nMode=0\r\nInclude=JPG,<ohne>\r\n\r\n"));

    TTypeListFileData data;
    ASSERT_TRUE(LoadTypeListFile(QStringLiteral("C:\\Pictures.but"), data, error));
    EXPECT_EQ(data.Name, QStringLiteral("Pictures"));
    TExtensionList existing(period, TSubDirMode::Normal); // exclude mode, with an include list of its own
    existing.Include.AddType(QStringLiteral("OLD"));
    existing.Exclude.AddType(QStringLiteral("KEEP"));
    // The file's list replaces the one of its mode and is not merged into it: OLD is gone
    // afterwards.
    ApplyTypeListData(data, existing);
    EXPECT_EQ(existing.InclMode, TIncludeMode::Include);
    EXPECT_EQ(existing.Include.Names(), (QStringList{QStringLiteral("JPG"), QStringLiteral("<ohne>")}));
    EXPECT_EQ(existing.Exclude.Names(), QStringList{QStringLiteral("KEEP")}); // the other list stays

    // a file without "Mode" keeps the list's mode and reads that mode's key
    drives.write(QStringLiteral("C:\\nomode.but"), "[Filter]\r\nName=N\r\nExclude=BAK,\"A B\"\r\n");
    // The record still holds Mode=0 from the first file. Loading must clear it, or the new list
    // would end in include mode. This file also has no [Unicode] section and is plain bytes, and
    // it has to load all the same.
    ASSERT_TRUE(LoadTypeListFile(QStringLiteral("C:\\nomode.but"), data, error));
    TExtensionList fresh(period, TSubDirMode::Normal);
    ApplyTypeListData(data, fresh);
    EXPECT_EQ(fresh.InclMode, TIncludeMode::Exclude);
    // The quotation marks only hold the entry with a blank together and are not part of the type's
    // name.
    EXPECT_EQ(fresh.Exclude.Names(), (QStringList{QStringLiteral("BAK"), QStringLiteral("A B")}));

    // a file that cannot be written reports the settings file's error
    drives.write(QStringLiteral("C:\\ro.but"), "x");
    ASSERT_EQ(win::setFileAttributes(QStringLiteral("C:\\ro.but"), win::FileAttributeReadOnly), true);
    EXPECT_FALSE(SaveTypeListFile(QStringLiteral("C:\\ro.but"), QStringLiteral("P"), pictures, error));
    EXPECT_FALSE(error.isEmpty());
    // The failed save must leave the old contents as they were, not an emptied or half-written
    // file.
    EXPECT_EQ(drives.read(QStringLiteral("C:\\ro.but")), QByteArray("x"));
    SetTaskFileVersionSource({});
}

// ---- Mail-profile task ----------------------------------------------------------------------------

TEST(MailProfileTask, WritesTheTemplateAndLoadsAsATask)
{
    orvtest::TempDrives drives;
    TFormatSettingsScope formats(TFormatSettings::Fixed());
    TProgramContext program;
    SetDefaultSettings(program.Settings, QStringLiteral("C:\\Tasks"), QStringLiteral("Drv?"));
    SetTaskFileVersionSource([] { return QStringLiteral("6.1.0.12"); });
    // This also creates the calendar-data folder, which the second source names and which must
    // exist for the IsAvailable check at the end.
    drives.write(QStringLiteral("C:\\Profile\\calendar-data\\local.sqlite"), "x");
    drives.write(QStringLiteral("C:\\Tasks\\readme.txt"), "tasks");
    QString error;
    // The profile path is passed with a trailing backslash, and the written Source lines are
    // without it.
    ASSERT_TRUE(WriteMailProfileTask(QStringLiteral("C:\\Tasks\\tb.buj"), QStringLiteral("C:\\Profile\\"),
                                     QStringLiteral("E:\\Mail"), QStringLiteral("Drv?"), error, QStringLiteral("orvane")));
    const QString text = fileText(drives, QStringLiteral("C:\\Tasks\\tb.buj"));
    // The whole file is compared, including the order of keys. calendar-data is masked out of
    // Dir000 and backed up as Dir001, so it is not taken twice. Count=6 and DirCount=2 have to
    // agree with the number of masks and of source sections, so a new entry needs its counter
    // changed too.
    EXPECT_EQ(text,
              QStringLiteral(
                  "[Unicode]\r\nEncoding=UTF-16LE\r\nProgram=Orvane\r\nVersion=6.1.0.12\r\n\r\n"
                  "[Global]\r\nFtpBackup=0\r\nDestination=E:\\Mail\r\nNote=#Thunderbird mail backup#\r\nDriveId=Drv?\r\n"
                  "SendMail=0\r\nDeleteFile=0\r\nDeleteDirs=0\r\nVerify=0\r\nUseVss=0\r\nCompress=1\r\nCompressAsZip=1\r\n"
                  "NoCompTypes=7z,ace,arc,arj,bz2,cab,docx,epub,gif,gz,gze,jpeg,jpg,lha,lzh,mp3,mp4,mpg,odg,odp,ods,odt,"
                  "otp,ots,ott,pdf,png,pptx,rar,webm,webp,xlsm,xlsx,xpi,zip,zipx\r\n"
                  "Encrypt=0\r\nFixPassword=0\r\nLogFile=1\r\nLogName=orvane.log\r\nTimespan=2\r\nIgnoreDst=1\r\n"
                  "AllowJunctions=0\r\nFollowJunctions=0\r\nScanDirectories=0\r\nNoWriteCache=0\r\nTimestampFile=0\r\n"
                  "SkipUnavailDir=0\r\nDestMode=0\r\nSyncMode=0\r\nUseRecycler=0\r\nCopySummary=0\r\nCopyPermissions=0\r\n"
                  "CreationTime=1\r\nEmptyDirs=1\r\nClearDest=0\r\nArchBit=0\r\nUseArch=0\r\nOnlyArch=0\r\nDirCount=2\r\n\r\n"
                  "[DirFilter]\r\nMask000=*cache*\r\nMask001=log*\r\nMask002=crash*\r\nMask003=calendar-data\r\n"
                  "Mask004=backup\r\nMask005=datareporting\r\nCount=6\r\n\r\n"
                  "[Dir000]\r\nEnabled=1\r\nSource=C:\\Profile\r\nVolume=\r\nRegular=0\r\nFilterMode=2\r\n"
                  "Filter=parent.lock|global-messages-db.sqlite\r\nExtRegular=0\r\nExtFilterMode=0\r\nExtFilter=*\r\n"
                  "Attributes=0\r\nSyncCount=0\r\nBackupMode=1\r\nExclude=SQLITE-SHM,SQLITE-WAL,LZ4,BAK,LOCK\r\n"
                  "DirFilter=*cache*,log*,crash*,calendar-data,backup,datareporting\r\nIncludeDirs=0\r\nSubCount=0\r\n\r\n"
                  "[Dir001]\r\nEnabled=1\r\nSource=C:\\Profile\\calendar-data\r\nVolume=\r\nRegular=0\r\nFilterMode=0\r\n"
                  "ExtRegular=0\r\nExtFilterMode=0\r\nExtFilter=*\r\nAttributes=0\r\nSyncCount=0\r\nBackupMode=1\r\n"
                  "Exclude=\r\nDirFilter=backup\r\nIncludeDirs=0\r\nSubCount=0\r\n\r\n"));

    TTaskFile t(program);
    // Loading the written file through the normal task reader shows that the template means what
    // it should, not only that its text is unchanged.
    ASSERT_TRUE(t.LoadTaskFile(QStringLiteral("C:\\Tasks\\tb.buj"), true, TInteraction::None));
    // The note is stored between "#" signs and comes back with quotation marks, the same exchange
    // as for the external commands.
    EXPECT_EQ(t.Settings.TaskNote, QStringLiteral("\"Thunderbird mail backup\""));
    EXPECT_TRUE(t.Settings.ZipCompress);
    // An assertion that stops the test, because the lines below index the sources.
    ASSERT_EQ(t.Sources.Count(), 2);
    EXPECT_EQ(t.Sources[0].InclMode, TIncludeMode::Exclude); // the listed types are left out
    EXPECT_EQ(t.Sources[0].FFilter.Mode(), TFilterMode::Exclude);
    EXPECT_EQ(t.Sources[0].DirMask.size(), 6);
    EXPECT_TRUE(t.Sources[1].IsAvailable);
    EXPECT_EQ(t.Sources[1].DirMask, QStringList{QStringLiteral("backup")});
    SetTaskFileVersionSource({});
}

// ---- Settings sections of the task window ---------------------------------------------------------

TEST(TaskWindowSettings, ReadingRules)
{
    // FilterCount says 150, only 120 sections exist, and 100 lists are expected: the reader has an
    // upper limit of its own and does not trust the count.
    QString lines = QStringLiteral("[Backup]\nFilterCount=150\n[MainWindow]\nWidth=800\nHeight=550\n"
                                   "AutoWidth=250\u2030\nSelectionsHeight=300\nDualMonPos=77\n");
    // Each arg call replaces every occurrence of the lowest place marker, so i fills both the
    // section number and the name. Even numbers get Mode=0, include, and odd ones Mode=1, exclude.
    for (int i = 0; i < 120; ++i)
        lines += QStringLiteral("[Filter%1]\nName=L%1\nMode=%2\nInclude=A,B\nExclude=C\n").arg(i).arg(i % 2);
    MemIni ini(lines);
    TTaskWindowSettings s;
    // The ini has no key for this position, so the value must still be there after loading.
    s.UForm.FormPos.xprim = 12;
    TTaskWindowMetrics m;
    m.MonitorDpi = 144;
    m.DefWidth = 1000;
    m.DefHeight = 600;
    LoadTaskWindowSettings(ini, s, m, TTimePeriod());
    EXPECT_EQ(s.TypeLists.size(), 100u);
    EXPECT_EQ(s.TypeLists[1].List->InclMode, TIncludeMode::Exclude);
    EXPECT_EQ(s.TypeLists[0].List->InclMode, TIncludeMode::Include);
    EXPECT_EQ(s.TypeLists[0].List->Exclude.Names(), QStringList{QStringLiteral("C")}); // both lists read
    EXPECT_EQ(s.UForm.FormPos.w, 1000); // 80 % of the design width is raised
    // The stored height of 550 is below the design height and is raised to 600.
    EXPECT_EQ(s.UForm.FormPos.h, 600);
    EXPECT_EQ(s.UForm.CWidth, 250);
    EXPECT_EQ(s.UForm.SHeight, 0); // no per-mille sign
    EXPECT_EQ(s.UForm.FormPos.xprim, 12);
    EXPECT_EQ(s.UForm.FormPos.xmult, 77); // the older key
    EXPECT_EQ(s.UForm.FormPos.dpi, 144);
    EXPECT_FALSE(s.UForm.UseDefault);

    // With the same design width of 1000, 950 is kept while 800 was raised. The lower limit
    // therefore lies between the two and not at the full design width.
    MemIni wide(QStringLiteral("[MainWindow]\nWidth=950\n"));
    LoadTaskWindowSettings(wide, s, m, TTimePeriod());
    EXPECT_EQ(s.UForm.FormPos.w, 950);
    // Blanks around the number and anything after the sign are ignored. Without a number in front
    // of the sign the result is 0.
    EXPECT_EQ(ReadPerMille(QStringLiteral(" 12 \u2030 x")), 12);
    EXPECT_EQ(ReadPerMille(QStringLiteral("x\u2030")), 0);
}

TEST(TaskWindowSettings, WritingErasesEveryTypeListSection)
{
    orvtest::TempDrives drives;
    drives.write(QStringLiteral("C:\\Work\\f.txt"), "x");
    // There is no FilterCount and the numbers have gaps, so the writer cannot rely on a stored
    // count to find old sections. 99 is the highest number a list of at most 100 entries can have.
    MemIni ini(QStringLiteral("[Filter7]\nName=stale\n[Filter99]\nName=old\n[MainWindow]\nDualMonPos=3\n"));
    TTaskWindowSettings s;
    s.LastDir = QStringLiteral("C:\\Work");
    s.LastDest = QStringLiteral("E:\\B");
    s.UForm.FormPos.w = 900;
    s.UForm.FormPos.wdiff = 16;
    s.UForm.CWidth = 300;
    s.UForm.SHeight = 450;
    TTimePeriod period;
    auto list = std::make_unique<TExtensionList>(period, TSubDirMode::Normal);
    list->InclMode = TIncludeMode::Include;
    list->Include.AddType(QStringLiteral("DOC"));
    s.TypeLists.push_back(TNamedTypeList{QStringLiteral("Docs"), std::move(list)});
    // The second entry contains quotation marks, which must be stored and read back unchanged.
    s.DestHistory = QStringList{QStringLiteral("E:\\B"), QStringLiteral("F:\\\"q\"")};
    s.RecentTasks = QStringList{QStringLiteral("a.buj")};
    SaveTaskWindowSettings(ini, s, 120);
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("Filter7")));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("Filter99")));
    EXPECT_EQ(ini.ReadSectionValues(QStringLiteral("Filter0")),
              (QStringList{"Name=Docs", "Mode=0", "Include=DOC"}));
    // DualMonPos from the old contents is gone, and MultLeft is written in its place.
    EXPECT_EQ(ini.ReadSection(QStringLiteral("MainWindow")),
              (QStringList{"WindowState", "PixelsPerInch", "Left", "MultLeft", "Top", "MultTop", "Width", "Height",
                           "AutoWidth", "SelectionsHeight"}));
    // The stored width is without the difference in wdiff: 900 - 16 = 884.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("MainWindow"), QStringLiteral("Width"), 0), 884);
    EXPECT_EQ(ini.ReadString(QStringLiteral("MainWindow"), QStringLiteral("AutoWidth"), QString()), QStringLiteral("300\u2030"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Backup"), QStringLiteral("LastDir"), QString()), QStringLiteral("C:\\Work"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("BDestination"), QStringLiteral("History1"), QString()), QStringLiteral("F:\\\"q\""));

    TTaskWindowSettings back;
    TTaskWindowMetrics m;
    LoadTaskWindowSettings(ini, back, m, period);
    ASSERT_EQ(back.TypeLists.size(), 1u);
    EXPECT_EQ(back.TypeLists[0].Name, QStringLiteral("Docs"));
    EXPECT_EQ(back.DestHistory, s.DestHistory);
    EXPECT_EQ(back.RecentTasks, s.RecentTasks);

    // a folder that no longer exists is not written
    MemIni other;
    s.LastDir = QStringLiteral("C:\\Gone");
    SaveTaskWindowSettings(other, s, 96);
    EXPECT_FALSE(other.ValueExists(QStringLiteral("Backup"), QStringLiteral("LastDir")));
}
