// The rules of the preferences without widgets: buffer sizes, shutdown choice, the log mode
// rebuilt from the log page, defaults of empty fields, the file types list, the comment colours'
// custom colours, the update flag; the registry values of the settings folder and of the folder
// context-menu entry with its file-manager action; the move of the settings files into a new
// folder, also onto a full disk and into a read-only folder, where the old place stays complete.
#include "app/PrefsRules.h"

#include "foundation/FileUtils.h"
#include "foundation/InitProg.h"
#include "foundation/UnicodeIniFile.h"
#include "platform/WinFolderAction.h"
#include "platform/WinRegistry.h"

#include "PrefsTestSupport.h"
#include "foundation/ProgramContext.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Checks the preference rules as plain functions first, then their effects on the registry, the
// file manager's action file and the settings files. The rule tests feed small values or tables
// and compare results. The registry and move tests work on a Place, which supplies the drives and
// the program state, and this helper reads back what was written, giving "<missing>" when the key
// cannot be opened. In the move tests the new folder is chosen first, which already redirects the
// program's paths, and only then is the move tried from a snapshot of the old place. A failed move
// has to undo that redirection as well as leave the files alone.
QString regString(const QString &key, const QString &name)
{
    win::Registry reg(win::KeyRead);
    reg.RootKey = win::HkeyCurrentUser;
    if (!reg.OpenKeyReadOnly(key))
        return QStringLiteral("<missing>");
    return reg.ReadString(name);
}

TEST(PrefsRules, BufferSizesAndCompression)
{
    EXPECT_EQ(BufferKiB(4194304), 4096);
    // Whole KiB only: 100000 / 1024 is 97.66 and becomes 97, which turns back into 97 * 1024 =
    // 99328 bytes. A size that is no multiple of 1024 therefore shrinks once when it is loaded and
    // stored.
    EXPECT_EQ(BufferKiB(100000), 97);
    EXPECT_EQ(BufferBytes(BufferKiB(100000)), 99328);
    EXPECT_EQ(CompChoiceOf(0), 0);
    EXPECT_EQ(CompChoiceOf(2), 2);
    // A stored value outside the known choices falls back to 1, not to 0.
    EXPECT_EQ(CompChoiceOf(7), 1);
}

TEST(PrefsRules, ShutdownChoice)
{
    // Each row goes from the stored mode to the choice on the page and back to the mode saved. The
    // trip is not lossless: LogOff, PowerOff and None all show as PowerOff and are saved as
    // Shutdown. Hybrid survives only while its option is shown; hidden, it also ends as Shutdown.
    const struct
    {
        TDownMode mode;
        bool hybridShown;
        TShutdownChoice choice;
        TDownMode stored;
    } cases[] = {{TDownMode::LogOff, true, TShutdownChoice::PowerOff, TDownMode::Shutdown},   {TDownMode::PowerOff, true, TShutdownChoice::PowerOff, TDownMode::Shutdown},
                 {TDownMode::Restart, false, TShutdownChoice::Restart, TDownMode::Restart},    {TDownMode::Hybrid, true, TShutdownChoice::Hybrid, TDownMode::Hybrid},
                 {TDownMode::Hybrid, false, TShutdownChoice::PowerOff, TDownMode::Shutdown},   {TDownMode::None, true, TShutdownChoice::PowerOff, TDownMode::Shutdown}};
    for (const auto &c : cases) {
        const TShutdownChoice choice = ShutdownChoiceOf(c.mode, c.hybridShown);
        EXPECT_EQ(choice, c.choice) << int(c.mode);
        EXPECT_EQ(DownModeOf(choice), c.stored) << int(c.mode);
    }
}

TEST(PrefsRules, LogModeKeepsOnlyWhatThePageShows)
{
    // Verify, Restore and Cleanup are on in each state built here, which is why 0x38 appears in
    // each expected mode below.
    const auto state = [](int level, bool warn, bool print, bool taskLog, bool delLog) {
        TLogPageState s;
        s.Level = level;
        s.Warning = warn;
        s.Verify = s.Restore = s.Cleanup = true;
        s.Print = print;
        s.TaskLog = taskLog;
        s.DelLog = delLog;
        return s;
    };
    // The level sits in the low bits, 4 stands for the warning box and 0x200 for the task log;
    // 0x40 and 0x100 belong to printing and deletion. With everything ticked at level 1 the sum is
    // 0x37D, while the same ticks at level 0 leave just 0x38. So a box that is ticked but does not
    // apply at the chosen level must not leak into the mode.
    const struct
    {
        TLogPageState s;
        int mode;
    } cases[] = {
        {state(0, true, true, true, true), 0x38},                 // off: only the tool bits
        {state(3, true, false, false, false), 0x38 | 3},          // verbose never keeps bit 4
        {state(1, true, true, true, true), 0x38 | 1 | 4 | 0x40 | 0x200 | 0x100},
        {state(2, false, false, false, true), 0x38 | 2},          // no task log: no deletion
        {state(2, true, false, true, false), 0x38 | 2 | 4 | 0x200},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LogModeOf(c.s), c.mode) << c.s.Level;
    // the bits the page does not know (error summary) go; the default mode loads and stores as is
    EXPECT_EQ(LogModeOf(LogPageStateOf(57 | lmErrorSummary)), 57);
    // One check box serves two meanings, so its caption depends on the level: error details at 1,
    // skipped files at 2. At level 3 it is hidden, matching the table above, where that level
    // drops its bit.
    EXPECT_EQ(LogPageViewOf(1).WarningCaption, QStringLiteral("Show warnings and detailed error messages"));
    EXPECT_EQ(LogPageViewOf(2).WarningCaption, QStringLiteral("Show skipped files in log"));
    EXPECT_FALSE(LogPageViewOf(3).WarningShown);
    EXPECT_FALSE(LogPageViewOf(0).PrintShown);
}

TEST(PrefsRules, FieldsAndFileTypes)
{
    EXPECT_EQ(TextOrDefault(QString(), QStringLiteral("~")), QStringLiteral("~"));
    EXPECT_EQ(TextOrDefault(QStringLiteral("old_"), QStringLiteral("~")), QStringLiteral("old_"));
    // The question mark is appended only if the text has none at any position, so "Dr?ve" stays as
    // typed.
    EXPECT_EQ(StoredDriveId(QStringLiteral("Drive")), QStringLiteral("Drive?"));
    EXPECT_EQ(StoredDriveId(QStringLiteral("Dr?ve")), QStringLiteral("Dr?ve"));
    // A leading dot is stripped before the test for emptiness, so "." and an empty field both give
    // the entry for files without an extension.
    EXPECT_EQ(AddedFileType(QStringLiteral(".pdf")), QStringLiteral("pdf"));
    EXPECT_EQ(AddedFileType(QString()), QStringLiteral("<ohne>"));
    EXPECT_EQ(AddedFileType(QStringLiteral(".")), QStringLiteral("<ohne>"));
    // The text is split at commas, empty parts are dropped and the rest is sorted, with the
    // spelling of each entry kept.
    EXPECT_EQ(NoCompressEntries(QStringLiteral("zip,7z,,Mp3")), QStringList({"7z", "Mp3", "zip"}));
    // Holds only while the default list is itself in sorted order and free of empty parts; an
    // extension added to it in the wrong place fails here.
    EXPECT_EQ(NoCompressText(NoCompressEntries(DefaultNoCompress)), DefaultNoCompress);
    // The arguments are the removed row and the number of rows left. With 4 left the rows are 0 to
    // 3, so 4 is pulled back to 3, while row 1 stays because the next entry has moved up into it.
    // An empty list gives -1, no selection.
    EXPECT_EQ(RowAfterRemoval(4, 4), 3); // the last one removed: the new last one
    EXPECT_EQ(RowAfterRemoval(1, 4), 1);
    EXPECT_EQ(RowAfterRemoval(0, 0), -1);
}

TEST(PrefsRules, CustomColours)
{
    // fewer than 16: appended; present: nothing; a free slot: taken
    EXPECT_EQ(AddCustomColor(QString(), 0xA0FFFF, 0), QStringLiteral("ColorA=A0FFFF"));
    EXPECT_EQ(AddCustomColor(QStringLiteral("ColorA=A0FFFF"), 0xFF, 1), QStringLiteral("ColorA=A0FFFF,ColorB=0000FF"));
    // Colours are compared without regard to case, and a match returns the list untouched,
    // including its lower-case spelling.
    EXPECT_EQ(AddCustomColor(QStringLiteral("ColorA=a0ffff"), 0xA0FFFF, 0), QStringLiteral("ColorA=a0ffff"));
    // FFFFFFFF marks a free slot. It is filled in place under its own name, and the list does not
    // grow.
    EXPECT_EQ(AddCustomColor(QStringLiteral("ColorA=123456,ColorB=FFFFFFFF"), 0xFF, 1),
              QStringLiteral("ColorA=123456,ColorB=0000FF"));
    // sixteen, none free or equal: background in the first entry, foreground in the second
    QStringList full;
    // Fills ColorA to ColorP with 000100 to 00010F, so no entry is free or equal to either colour
    // added below and the overwriting branch must be taken.
    for (int i = 0; i < 16; ++i)
        full << QStringLiteral("Color%1=%2").arg(QChar(u'A' + i)).arg(0x100 + i, 6, 16, QLatin1Char('0'));
    // The second call works on the result of the first. The last argument names the entry to
    // overwrite, so the two colours land in different slots and do not replace one another.
    QString cols = AddCustomColor(full.join(u','), 0xA0FFFF, 0);
    cols = AddCustomColor(cols, 0xFF, 1);
    const QStringList out = cols.split(u',');
    ASSERT_EQ(out.size(), 16);
    EXPECT_EQ(out[0], QStringLiteral("ColorA=A0FFFF"));
    EXPECT_EQ(out[1], QStringLiteral("ColorB=0000FF"));
    // The other fourteen custom colours must come through unchanged.
    EXPECT_EQ(out.mid(2), full.mid(2));
}

TEST(PrefsRules, UpdateSettingsChanged)
{
    TOrvStartSettings old;
    old.CheckUpdates = true;
    old.ProxySettings.Port = 80;
    old.ProxySettings.Password = QStringLiteral("pw");
    // Starts as an edit that matches the old settings, and the check below proves it counts as
    // unchanged; otherwise the loop's results would mean nothing.
    TProxyEdits same;
    same.CheckUpdates = true;
    same.Port = 80;
    same.Password = QStringLiteral("pw");
    EXPECT_FALSE(UpdateSettingsChanged(old, same));
    // Each pass alters a single field of the unchanged edit, so a field left out of the comparison
    // shows up with its own number. Server and user are reported through their modified flags, the
    // other fields by value.
    for (int i = 0; i < 6; ++i) {
        TProxyEdits e = same;
        switch (i) {
        case 0: e.CheckUpdates = false; break;
        case 1: e.UseProxy = true; break;
        case 2: e.ServerModified = true; break;
        case 3: e.Port = 8080; break;
        case 4: e.UserModified = true; break;
        default: e.Password = QStringLiteral("new"); break;
        }
        EXPECT_TRUE(UpdateSettingsChanged(old, e)) << i;
    }
}

TEST(PrefsRegistry, FolderEntryInTheRegistryAndAsFileManagerAction)
{
    prefstest::Place place;
    EXPECT_FALSE(FolderVerbExists());
    const QString prog = QStringLiteral("C:\\Program Files\\Orvane\\orvane");
    // The first argument asks for removal: false creates the entry, true deletes it further down.
    RegisterFolderVerb(false, prog);
    EXPECT_TRUE(FolderVerbExists());
    EXPECT_EQ(regString(FolderVerbKey, QString()), QStringLiteral("Backup this folder using Orvane .."));
    EXPECT_EQ(regString(FolderVerbKey, QStringLiteral("Icon")), QStringLiteral("\"C:\\Program Files\\Orvane\\orvane\",7"));
    // The program path is quoted because of its space, and the whole /dir argument because the
    // folder put in for %1 may contain spaces too.
    EXPECT_EQ(regString(FolderVerbKey + QStringLiteral("\\command"), QString()),
              QStringLiteral("\"C:\\Program Files\\Orvane\\orvane\" /hide \"/dir:%1\""));
    // A quote inside the path is doubled, so that it does not end the quoted program name early.
    EXPECT_EQ(FolderVerbCommand(QStringLiteral("C:\\a\"b\\orvane")), QStringLiteral("\"C:\\a\"\"b\\orvane\" /hide \"/dir:%1\""));
    // the file manager's action: on folders, the program by its host path, the folder as %f
    const QString action = QString::fromUtf8(orvtest::readFile(win::folderActionFile(FolderActionId)));
    EXPECT_TRUE(win::folderActionFile(FolderActionId).startsWith(place.data.path() + QStringLiteral("/file-manager/actions/")));
    EXPECT_TRUE(action.contains(QStringLiteral("Type=Action\n"))) << qPrintable(action);
    EXPECT_TRUE(action.contains(QStringLiteral("MimeTypes=inode/directory;\n"))) << qPrintable(action);
    EXPECT_TRUE(action.contains(QStringLiteral("Name=Backup this folder using Orvane ..\n"))) << qPrintable(action);
    const QString host = place.drives.host(QStringLiteral("C:\\Program Files\\Orvane\\orvane"));
    // Here %f stands outside quotes, unlike %1 in the registry command, because the desktop entry
    // format does not allow field codes inside a quoted argument.
    EXPECT_TRUE(action.contains(QStringLiteral("Exec=\"%1\" /hide /dir:%f\n").arg(host))) << qPrintable(action);
    // an entry for all users is another hive
    EXPECT_FALSE(FolderVerbExistsForAllUsers());
    win::regCreateKey(win::HkeyLocalMachine, FolderVerbKey);
    EXPECT_TRUE(FolderVerbExistsForAllUsers());

    // The key for all users still exists at this point, so the next check also proves that
    // FolderVerbExists looks at the current user's entry alone. Removal has to take the command
    // subkey and the file manager's action with it.
    RegisterFolderVerb(true, prog);
    EXPECT_FALSE(FolderVerbExists());
    EXPECT_EQ(regString(FolderVerbKey + QStringLiteral("\\command"), QString()), QStringLiteral("<missing>"));
    EXPECT_FALSE(win::folderActionExists(FolderActionId));
}

TEST(PrefsRegistry, IniPathWrittenAndTheWholeKeyDeleted)
{
    prefstest::Place place;
    EXPECT_TRUE(ReadIniPathSetting().isEmpty());
    // The registry keeps the folder as given, while IniDir gets a closing backslash, on which
    // IniName is then built.
    WriteIniPathSetting(place.program, QStringLiteral("D:\\Settings"), QStringLiteral("C:\\AppData\\orvane6\\"), QStringLiteral("orvane"));
    EXPECT_EQ(ReadIniPathSetting(), QStringLiteral("D:\\Settings"));
    EXPECT_EQ(place.program.IniDir, QStringLiteral("D:\\Settings\\"));
    EXPECT_EQ(place.program.IniName, QStringLiteral("D:\\Settings\\orvane.ini"));
    // A foreign value in the key makes the difference visible between deleting one value and
    // deleting the whole key.
    win::regSetValue(win::HkeyCurrentUser, IniPathKey, QStringLiteral("Other"), win::RegValue::string(QStringLiteral("x")));
    // An empty folder means back to the default: the key goes and the paths are built from the
    // user data folder in the third argument.
    WriteIniPathSetting(place.program, QString(), QStringLiteral("C:\\AppData\\orvane6\\"), QStringLiteral("orvane"));
    EXPECT_FALSE(win::regKeyExists(win::HkeyCurrentUser, IniPathKey));
    EXPECT_EQ(place.program.IniName, QStringLiteral("C:\\AppData\\orvane6\\orvane.ini"));
}

// Sets up a configuration and a language file in the user data folder and keeps their bytes, so
// that a test can tell whether a move copied them whole or left them alone.
class SettingsMove : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString big;
        // Each line has at least 34 bytes, so the file exceeds 20,000 bytes and cannot fit into
        // the 4096 the full-disk tests leave, whereas the language file of 35 bytes can. That
        // makes the move fail between the two files, not before the first.
        for (int i = 0; i < 600; ++i)
            big += QStringLiteral("Task%1=C:\\Tasks\\task number %1.buj\r\n").arg(i);
        oldIni = QStringLiteral("C:\\AppData\\orvane6\\orvane.ini");
        oldCfg = QStringLiteral("C:\\AppData\\orvane6\\orvane.cfg");
        place.drives.write(oldCfg, "[Config]\r\nLanguage=de\r\nDarkMode=1\r\n");
        place.drives.write(oldIni, ("[Config]\r\nJobDir=C:\\Tasks\\\r\n[MyBackup]\r\n" + big).toUtf8());
        before = place.drives.read(oldIni);
        beforeCfg = place.drives.read(oldCfg);
        place.program.CfgFileName = oldCfg;
        // the dialog chose "E:\Settings" and wrote it to the registry
        old = CurrentSettingsPlace(place.program);
        place.program.Settings.Directories.IniLoc = TIniLoc::Registry;
    }
    // Brings the program into the state in which the move is called: the registry and IniName
    // already name the new folder although no file is there yet. The source is then known only
    // from the snapshot passed to the move.
    void chooseNewFolder(const QString &folder)
    {
        WriteIniPathSetting(place.program, folder, QStringLiteral("C:\\AppData\\orvane6\\"), QStringLiteral("orvane"));
        place.program.Settings.Directories.IniLoc = TIniLoc::Registry;
    }
    // After a failure four things must agree again: the bytes of both files, the program's paths,
    // the location setting and the registry. It fits only tests that began without a registry
    // folder, since it expects the key to be gone, and whose new folder held no settings files
    // before.
    void expectOldPlaceComplete(const QString &newFolder)
    {
        EXPECT_EQ(place.drives.read(oldIni), before);
        EXPECT_EQ(place.drives.read(oldCfg), beforeCfg);
        EXPECT_EQ(place.program.IniName, oldIni);
        EXPECT_EQ(place.program.IniDir, QStringLiteral("C:\\AppData\\orvane6\\"));
        EXPECT_EQ(place.program.CfgFileName, oldCfg);
        EXPECT_EQ(place.program.Settings.Directories.IniLoc, TIniLoc::Normal);
        EXPECT_TRUE(ReadIniPathSetting().isEmpty());
        EXPECT_FALSE(win::regKeyExists(win::HkeyCurrentUser, IniPathKey));
        EXPECT_FALSE(FileExists(newFolder + QStringLiteral("\\orvane.ini")));
        EXPECT_FALSE(FileExists(newFolder + QStringLiteral("\\orvane.cfg")));
    }
    prefstest::Place place;
    QString oldIni, oldCfg;
    QByteArray before, beforeCfg;
    TSettingsPlace old;
};

TEST_F(SettingsMove, CopiesTheConfigurationAndLanguageFiles)
{
    chooseNewFolder(QStringLiteral("C:\\Settings"));
    QString message;
    ASSERT_TRUE(MoveSettingsFolder(place.program, old, message)) << qPrintable(message);
    EXPECT_EQ(place.program.IniName, QStringLiteral("C:\\Settings\\orvane.ini"));
    EXPECT_EQ(place.program.CfgFileName, QStringLiteral("C:\\Settings\\orvane.cfg"));
    EXPECT_EQ(place.drives.read(QStringLiteral("C:\\Settings\\orvane.ini")), before);
    EXPECT_EQ(place.drives.read(QStringLiteral("C:\\Settings\\orvane.cfg")), beforeCfg);
    EXPECT_EQ(ReadIniPathSetting(), QStringLiteral("C:\\Settings"));
    // the configuration saved afterwards lands in the new folder and reads back there
    TUnicodeIniFile ini(place.program.IniName, TUnicodeIniFile::TOpenMode::Write);
    ini.WriteString(QStringLiteral("Config"), QStringLiteral("JobDir"), QStringLiteral("C:\\Other\\"));
    // The writing object is finished before a second one opens the same file, so the value is read
    // from disk.
    ini.Free();
    EXPECT_EQ(TUnicodeIniFile(QStringLiteral("C:\\Settings\\orvane.ini"), TUnicodeIniFile::TOpenMode::Read)
                  .ReadString(QStringLiteral("Config"), QStringLiteral("JobDir"), QString()),
              QStringLiteral("C:\\Other\\"));
    // The move copies: the old file remains, and still without the change just saved in the new
    // folder.
    EXPECT_EQ(place.drives.read(oldIni), before);
    // the same folder in another case moves nothing
    const TSettingsPlace now = CurrentSettingsPlace(place.program);
    chooseNewFolder(QStringLiteral("c:\\SETTINGS"));
    ASSERT_TRUE(MoveSettingsFolder(place.program, now, message));
    EXPECT_TRUE(message.isEmpty());
}

TEST_F(SettingsMove, AFullDiskKeepsTheOldFolderAndSaysSo)
{
    chooseNewFolder(QStringLiteral("C:\\Settings"));
    QString message;
    // Starts as true so that the check after the block can pass only through the result of the
    // move.
    bool moved = true;
    {
        // The block limits the shortage of space to the move itself; the checks after it run with
        // room on the disk again.
        prefstest::FullDisk full(4096); // the language file fits, the configuration does not
        ASSERT_TRUE(full.ok());
        moved = MoveSettingsFolder(place.program, old, message);
    }
    EXPECT_FALSE(moved);
    EXPECT_TRUE(message.startsWith(QStringLiteral("The program settings could not be moved to\r\n\"C:\\Settings\\\":")))
        << qPrintable(message);
    EXPECT_TRUE(message.endsWith(QStringLiteral("They stay in \"C:\\AppData\\orvane6\\\"."))) << qPrintable(message);
    expectOldPlaceComplete(QStringLiteral("C:\\Settings"));
    // Looks at the host folder for files of any name, so a half-written or temporary copy left
    // behind is caught as well, not just the two final names.
    EXPECT_TRUE(QDir(place.drives.host(QStringLiteral("C:\\Settings"))).entryList(QDir::Files).isEmpty());
}

TEST_F(SettingsMove, AnEarlierConfigurationOfTheNewFolderSurvivesAFullDisk)
{
    const QByteArray earlier = "[Config]\r\nJobDir=C:\\Earlier\\\r\n";
    // The target already has a configuration of its own. Writing straight over it would destroy it
    // when space runs out, so the new content may take its place only once it is complete.
    place.drives.write(QStringLiteral("C:\\Settings\\orvane.ini"), earlier);
    chooseNewFolder(QStringLiteral("C:\\Settings"));
    QString message;
    bool moved = true;
    {
        prefstest::FullDisk full(4096);
        ASSERT_TRUE(full.ok());
        moved = MoveSettingsFolder(place.program, old, message);
    }
    EXPECT_FALSE(moved);
    EXPECT_EQ(place.drives.read(QStringLiteral("C:\\Settings\\orvane.ini")), earlier);
    // The language file had room and could be copied first, so this also proves that a copy which
    // succeeded is taken back.
    EXPECT_EQ(QDir(place.drives.host(QStringLiteral("C:\\Settings"))).entryList(QDir::Files),
              QStringList{QStringLiteral("orvane.ini")});
    EXPECT_EQ(place.drives.read(oldIni), before);
    EXPECT_EQ(place.program.IniName, oldIni);
    // with room, the current configuration replaces it
    chooseNewFolder(QStringLiteral("C:\\Settings"));
    ASSERT_TRUE(MoveSettingsFolder(place.program, old, message)) << qPrintable(message);
    EXPECT_EQ(place.drives.read(QStringLiteral("C:\\Settings\\orvane.ini")), before);
}

TEST_F(SettingsMove, AReadOnlyFolderKeepsTheOldFolderAndSaysSo)
{
    prefstest::ReadOnlyFolder locked(place.drives.host(QStringLiteral("C:\\Locked")));
    // Where the folder stays writable the move would succeed, so the test is skipped instead of
    // reporting a false failure.
    if (!locked.ok())
        GTEST_SKIP() << "no read-only folder can be made here";
    chooseNewFolder(QStringLiteral("C:\\Locked"));
    QString message;
    EXPECT_FALSE(MoveSettingsFolder(place.program, old, message));
    EXPECT_TRUE(message.contains(QStringLiteral("They stay in"))) << qPrintable(message);
    expectOldPlaceComplete(QStringLiteral("C:\\Locked"));
    // a folder that cannot be made at all (a drive that does not exist) too
    chooseNewFolder(QStringLiteral("Q:\\Settings"));
    EXPECT_FALSE(MoveSettingsFolder(place.program, old, message));
    expectOldPlaceComplete(QStringLiteral("Q:\\Settings"));
}

TEST_F(SettingsMove, ARegistryFolderBeforeIsPutBackAfterAFailure)
{
    // The registry names the same folder that holds the files already, so oldIni stays the right
    // path while the location counts as chosen by the user.
    chooseNewFolder(QStringLiteral("C:\\AppData\\orvane6"));
    old = CurrentSettingsPlace(place.program); // the settings lived in a folder of the registry
    old.IniLoc = TIniLoc::Registry;
    chooseNewFolder(QStringLiteral("Q:\\Settings"));
    QString message;
    EXPECT_FALSE(MoveSettingsFolder(place.program, old, message));
    // The earlier value has to be written back here; deleting the key, as after a move from the
    // normal place, would lose the user's choice.
    EXPECT_EQ(ReadIniPathSetting(), QStringLiteral("C:\\AppData\\orvane6"));
    EXPECT_EQ(place.program.Settings.Directories.IniLoc, TIniLoc::Registry);
    EXPECT_EQ(place.program.IniName, oldIni);
}

} // namespace
