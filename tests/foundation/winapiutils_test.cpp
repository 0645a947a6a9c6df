// System services: version resources of files.
#include "foundation/WinApiUtils.h"
#include "platform/WinError.h"
#include "platform/WinPath.h"
#include "platform/WinVersionResource.h"
#include "support/TestSupport.h"
#include "OrvTestPaths.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

QString windowsPath(const QString &host)
{
    return win::fromHostPath(host);
}

} // namespace

TEST(FileVersionInfo, TheProgramReadsItsOwnVersionFacts)
{
    // This test program carries version facts of its own (tests/foundation/CMakeLists.txt).
    TFileVersionInfo info;
    // The old value must not survive the read. The program's resource has no comments, and the
    // field is expected to be empty below, so the reader clears what it does not find.
    info.Comments = QStringLiteral("stale");
    ASSERT_TRUE(ReadFileVersionInfo(windowsPath(QCoreApplication::applicationFilePath()), info));
    EXPECT_EQ(info.InternalName, QStringLiteral("VersionProbe"));
    EXPECT_EQ(info.Version, QStringLiteral("6.1.2.345"));
    EXPECT_EQ(info.Description, QStringLiteral("Probe \"quoted\" \\ path"));  // trimmed at the right
    EXPECT_EQ(info.Company, QString());
    EXPECT_EQ(info.Comments, QString());
    EXPECT_EQ(GetShortFileVersion(windowsPath(QCoreApplication::applicationFilePath()), QStringLiteral("x")),
              QStringLiteral("6.1.2"));
}

TEST(FileVersionInfo, FilesWithoutResourceGiveTheDefault)
{
    orvtest::TempDir dir;
    const QString text = dir.write(QStringLiteral("notes.txt"), "just text\n");
    TFileVersionInfo info;
    // A failed read clears the record too, so a caller never sees the values of the file it read
    // before.
    info.Version = QStringLiteral("stale");
    EXPECT_FALSE(ReadFileVersionInfo(windowsPath(text), info));
    EXPECT_TRUE(info.Version.isEmpty());
    EXPECT_EQ(GetShortFileVersion(windowsPath(text), QStringLiteral("0.0.0")), QStringLiteral("0.0.0"));
    // A missing file gives the default just like a file without a resource. The difference shows
    // only in the last error, so that check must follow at once, before another call can change
    // the value.
    EXPECT_EQ(GetShortFileVersion(windowsPath(dir.file(QStringLiteral("missing.exe"))), QStringLiteral("d")),
              QStringLiteral("d"));
    EXPECT_EQ(win::lastError(), win::ErrorFileNotFound);
    // The library that holds the reader is no program with version facts.
    EXPECT_FALSE(ReadFileVersionInfo(windowsPath(QStringLiteral(ORV_BINARY_DIR "/platform/liborv_platform.a")), info));
}

TEST(FileVersionInfo, FirstTranslationAcrossABufferBoundary)
{
    // A resource with two tables, placed where the reader's 1 MiB buffers meet, after a
    // false start of the marker.
    QByteArray block = win::versionResourceBlock(QStringLiteral("040704B0"),
                                                 {{QStringLiteral("FileVersion"), QStringLiteral("2.5.0.7  ")},
                                                  {QStringLiteral("CompanyName"), QStringLiteral("Firma \u00c4 ")},
                                                  {QStringLiteral("InternalName"), QStringLiteral("Deutsch")}});
    // Lists two translations, the first one in lower case. The rest of the block stays as it was
    // built, so the reader has to find the first table even when the case of its key differs.
    block.replace("Translation=040704B0", "Translation=040704b0 040904B0");
    // Goes in before the last byte, so the block still ends as it did. The second table offers
    // "English" as the name, and the check for "Deutsch" fails if the reader takes any table but
    // the first.
    block.insert(block.size() - 1, "040904B0\\InternalName=English\n");
    // The filler is 1048576 - 7 = 1048569 bytes long, so the first 7 bytes of the block end one 1
    // MiB buffer and the rest opens the next. A reader that searches each buffer on its own would
    // miss the marker.
    QByteArray file(1024 * 1024 - 7, 'x');
    // Five bytes replace five bytes, so the filler keeps its length and the block its place at the
    // boundary.
    file.replace(100, 5, QByteArray("\x7fORV-"));
    file += block + QByteArray(100, 'y');
    orvtest::TempDir dir;
    const QString path = windowsPath(dir.write(QStringLiteral("tool.exe"), file));
    TFileVersionInfo info;
    ASSERT_TRUE(ReadFileVersionInfo(path, info));
    EXPECT_EQ(info.InternalName, QStringLiteral("Deutsch"));
    // The two blanks that end the stored version are cut off, as is the one after the company
    // name.
    EXPECT_EQ(info.Version, QStringLiteral("2.5.0.7"));
    EXPECT_EQ(info.Company, QStringLiteral("Firma \u00c4"));
    EXPECT_EQ(GetShortFileVersion(path, QString()), QStringLiteral("2.5.0"));
    // A resource without translation table reads as an empty record.
    QByteArray bareBlock = win::versionResourceBlock(QStringLiteral("040904B0"),
                                                     {{QStringLiteral("FileVersion"), QStringLiteral("1.0")}});
    // Takes out the whole line with its line break. The text must match what versionResourceBlock
    // writes, because a replace that finds nothing changes nothing.
    bareBlock.replace("Translation=040904B0\n", "");
    const QString bare = windowsPath(dir.write(QStringLiteral("bare.exe"), bareBlock));
    // The read succeeds because there is a resource, unlike the text file above. The record still
    // holds the values of tool.exe, so the empty version also proves that they were cleared.
    ASSERT_TRUE(ReadFileVersionInfo(bare, info));
    EXPECT_TRUE(info.Version.isEmpty());
}

// ---------------------------------------------------------------------------------------------

#include "platform/WinAccounts.h"
#include "platform/WinEventLog.h"
#include "platform/WinFile.h"
#include "platform/WinModules.h"

#include <QDir>
#include <QFileInfo>
#include <QTimeZone>

#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utmpx.h>

namespace {

// Functions reported missing for one test; the program binds again on both ends.
struct MissingFunctions
{
    // The names must be set before the functions are bound again, because the binding is what
    // takes the list into account. In the other order the test would go on with the functions
    // bound earlier.
    explicit MissingFunctions(const QStringList &names)
    {
        win::setMissingFunctions(names);
        BindOptionalFunctions();
    }
    // Clears the list and binds once more, so code after the object's block has the functions
    // back. As a destructor it also runs when a failed ASSERT leaves the test early.
    ~MissingFunctions()
    {
        win::setMissingFunctions({});
        BindOptionalFunctions();
    }
};

// Sends power actions to a file in its own temporary folder while it lives, so a test can read
// what would have been done. The folder is built before the constructor body runs, so path() is
// already valid there.
struct PowerLog
{
    PowerLog() : m_old(qgetenv("ORVANE_POWER_LOG")) { qputenv("ORVANE_POWER_LOG", path().toLocal8Bit()); }
    ~PowerLog() { qputenv("ORVANE_POWER_LOG", m_old); }
    QString path() const { return dir.file(QStringLiteral("power.log")); }
    QByteArray text() const { return orvtest::readFile(path()); }
    orvtest::TempDir dir;
    QByteArray m_old;
};

// Login records of our own, in a file of the test.
class LoginRecords
{
public:
    // Creates an empty file before naming it as the source of login records. pututxline opens an
    // existing file and does not make one, so without this step add() would store nothing.
    LoginRecords() : m_file(m_dir.file(QStringLiteral("utmp")))
    {
        QFile f(m_file);
        f.open(QIODevice::WriteOnly);
        win::setLoginRecordsFile(m_file);
    }
    ~LoginRecords() { win::setLoginRecordsFile(QString()); }
    // Appends one login of a user process to the test's file. An empty host makes a local login,
    // any other text a remote one.
    void add(qint64 pid, const QString &user, const QString &host, qint64 seconds)
    {
        utmpx u{};
        u.ut_type = USER_PROCESS;
        u.ut_pid = pid_t(pid);
        // The counter gives each record its own line and, through its last four characters, its
        // own ID: "pts/1" has the ID "ts/1". pututxline replaces a record with the same ID, so
        // equal IDs would leave only the last login.
        const QByteArray line = QByteArray("pts/") + QByteArray::number(++m_count);
        std::strncpy(u.ut_line, line.constData(), sizeof(u.ut_line));
        // The ID fills all four bytes and has no closing zero, which this field allows.
        std::strncpy(u.ut_id, line.right(4).constData(), sizeof(u.ut_id));
        std::strncpy(u.ut_user, user.toLocal8Bit().constData(), sizeof(u.ut_user));
        std::strncpy(u.ut_host, host.toLocal8Bit().constData(), sizeof(u.ut_host));
        u.ut_tv.tv_sec = int32_t(seconds);
        // utmpxname changes the file for the whole process. setutxent then rewinds, so pututxline
        // searches the test's file from its start.
        utmpxname(QFile::encodeName(m_file).constData());
        setutxent();
        pututxline(&u);
        endutxent();
        // Points the C library back at the system's file. The code under test learns of the test's
        // file through setLoginRecordsFile, not through this setting.
        utmpxname("/var/run/utmp");
    }

private:
    // Must stay ahead of m_file, which is initialised with a path inside this folder.
    orvtest::TempDir m_dir;
    QString m_file;
    int m_count = 0;
};

} // namespace

TEST(OptionalFunctions, MissingOnesGiveTheirFailureValues)
{
    orvtest::TempDir dir;
    const QString file = win::fromHostPath(dir.write(QStringLiteral("f.txt"), "data"));
    // Exists before the first power call, so an action that should have failed would show up in
    // the log.
    PowerLog power;
    {
        // The list takes the name of a whole library as well as single functions. The suspend and
        // capability calls below fail without an entry of their own.
        MissingFunctions missing({QStringLiteral("FindFirstStreamW"), QStringLiteral("FindNextStreamW"),
                                  QStringLiteral("powrprof.dll"), QStringLiteral("CreateProcessWithLogonW"),
                                  QStringLiteral("ShutdownBlockReasonCreate"), QStringLiteral("LsaGetLogonSessionData"),
                                  QStringLiteral("GetUserNameExW"), QStringLiteral("GetNativeSystemInfo")});
        TWin32FindStream rec;
        EXPECT_EQ(FindFirstStream(file, rec), win::ErrorCallNotImplemented);
        EXPECT_EQ(rec.FindHandle, win::InvalidFindHandle);
        EXPECT_EQ(FindNextStream(rec), win::ErrorCallNotImplemented);
        EXPECT_FALSE(SuspendComputer(false, false, false));
        win::SystemPowerCapabilities caps;
        EXPECT_FALSE(GetPowerCapabilities(caps));
        // An arbitrary value that is still there after the failed call. It shows that the caller
        // cannot learn the reason from the last error in this case.
        win::setLastError(4711);
        win::StartupInfo si;
        si.CommandLine = QStringLiteral("true");
        win::ProcessHandle process;
        EXPECT_FALSE(CreateProcessWithLogon(QStringLiteral("someone"), QString(), QStringLiteral("pw"), 0, QString(),
                                            QStringLiteral("true"), 0, {}, QString(), si, process));
        EXPECT_EQ(win::lastError(), 4711u);  // nothing sets the last error
        EXPECT_FALSE(SetShutdownBlockReason(1, QStringLiteral("Backup running")));
        // -1 means that the sessions could not be counted. A system without logins gives 0
        // instead, so callers have to tell the two apart.
        EXPECT_EQ(CountInteractiveSessions(), -1);
        TSessionList list;
        EXPECT_FALSE(GetInteractiveSessions(list));
        TSessionData data;
        EXPECT_FALSE(GetActiveSessionData(data));
        EXPECT_EQ(GetUserLogonType(GetCurrentUserName()), 0);
        QString name;
        EXPECT_FALSE(GetUserNameInFormat(2, name));
        EXPECT_EQ(GetDomainUserName(), GetCurrentUserName());
        // Both answers are false whatever the processor is, since the question cannot be asked
        // without the function.
        EXPECT_FALSE(IsX64System());
        EXPECT_FALSE(IsNative64BitProcess());
    }
    // Nothing acted on the machine.
    EXPECT_TRUE(power.text().isEmpty());

    // With the functions: streams are listed, suspend and block reasons go to the power log.
    TWin32FindStream rec;
    // A plain file has one unnamed stream with the size of its content, here the 4 bytes of
    // "data". The next search therefore ends with an error code, and the handle still has to be
    // closed.
    ASSERT_EQ(FindFirstStream(file, rec), 0u);
    EXPECT_EQ(rec.Name, QStringLiteral("::$DATA"));
    EXPECT_EQ(rec.Size, 4);
    EXPECT_NE(FindNextStream(rec), 0u);
    win::findClose(rec.FindHandle);
    EXPECT_TRUE(SuspendComputer(false, false, false));
    // The first argument chooses hibernate over suspend and the second adds "force", as the
    // expected log lines show.
    EXPECT_TRUE(SuspendComputer(true, true, false));
    // The line break in the reason becomes a blank in the log, so one action stays one line.
    EXPECT_TRUE(SetShutdownBlockReason(1, QStringLiteral("Backup\nrunning")));
    EXPECT_TRUE(ClearShutdownBlockReason(1));
    EXPECT_EQ(power.text(), QByteArray("suspend\nhibernate force\nblock Backup running\nunblock\n"));
    QString name;
    ASSERT_TRUE(GetUserNameInFormat(2, name));
    EXPECT_EQ(name, GetLocalComputerName() + u'\\' + GetCurrentUserName());
    EXPECT_EQ(GetDomainUserName(), name);
    EXPECT_EQ(IsX64System(), QSysInfo::currentCpuArchitecture() != QLatin1String("i386"));
}

TEST(Accounts, UserTokenAndPrivileges)
{
    // The text ends in the effective user ID: user 1000 gives S-1-22-1-1000.
    EXPECT_EQ(GetUserSidText(), QStringLiteral("S-1-22-1-%1").arg(::geteuid()));
    EXPECT_EQ(IsElevated(), ::geteuid() == 0);
    EXPECT_EQ(IsAdminUser(), ::geteuid() == 0);
    EXPECT_TRUE(IsTokenInGroup(545));
    EXPECT_FALSE(IsTokenInGroup(546));
    EXPECT_FALSE(GetCurrentUserName().isEmpty());
    // Asking for a privilege the account may not hold still succeeds.
    EXPECT_TRUE(SetPrivilege(QStringLiteral("SeBackupPrivilege"), true));
    // The name is found although its case differs from the one used to enable it.
    EXPECT_TRUE(win::privilegeEnabled(QStringLiteral("sebackupprivilege")));
    EXPECT_TRUE(SetPrivilege(QStringLiteral("SeBackupPrivilege"), false));
    EXPECT_FALSE(win::privilegeEnabled(QStringLiteral("SeBackupPrivilege")));
    const QString computer = GetLocalComputerName();
    EXPECT_FALSE(computer.isEmpty());
    // Windows limits this kind of computer name to 15 characters in upper case, so a longer host
    // name has to be cut.
    EXPECT_LE(computer.size(), 15);
    EXPECT_EQ(computer, computer.toUpper());
}

TEST(Accounts, LogonSessionsFromTheLoginRecords)
{
    const QString me = GetCurrentUserName();
    {
        // No login at all: this process's user runs outside a login, no interactive session.
        LoginRecords records;
        EXPECT_EQ(CountInteractiveSessions(), 0);
        TSessionData data;
        EXPECT_FALSE(GetActiveSessionData(data));
        // Without a login the account decides: root gives type 5, any other user type 4. Only type
        // 4 counts as a batch logon.
        EXPECT_EQ(GetUserLogonType(me), ::geteuid() == 0 ? 5 : 4);
        EXPECT_EQ(IsBatchLogon(me), ::geteuid() != 0);
    }
    // A login of our parent process (so this process runs inside it), a remote login of a
    // process that has ended (ignored), and a remote login of the parent's parent.
    LoginRecords records;
    const qint64 parent = qint64(::getppid());
    // Reads the parent of the parent from /proc. The command name stands in parentheses and may
    // hold blanks or a ")", so the split starts after the last one. "812 (my sh) S 400 812" leaves
    // "S 400 812", and field 1 is 400. An unreadable file gives 0.
    const qint64 grandParent = [&] {
        QFile f(QStringLiteral("/proc/%1/stat").arg(parent));
        f.open(QIODevice::ReadOnly);
        const QByteArray s = f.readAll();
        return s.mid(s.lastIndexOf(')') + 2).split(' ').value(1).toLongLong();
    }();
    records.add(999999, QStringLiteral("ghost"), QStringLiteral("10.0.0.9"), 1000);
    records.add(parent, me, QString(), 1700000000);
    // 0 means that the parent was not found and 1 is the init process. Neither gets a record, and
    // the expected numbers below follow the same condition.
    if (grandParent > 1)
        records.add(grandParent, QStringLiteral("remote"), QStringLiteral("10.0.0.5"), 1700000100);

    TSessionData data;
    ASSERT_TRUE(GetActiveSessionData(data));
    EXPECT_EQ(data.UserName, me);
    // The low part of a session's LUID is the process ID in its login record. The parent's login
    // is chosen although the grandparent's record is 100 seconds younger.
    EXPECT_EQ(data.UserLuid.LowPart, quint32(parent));
    EXPECT_EQ(data.LogonType, _SECURITY_LOGON_TYPE::Interactive);
    EXPECT_EQ(data.Domain, GetLocalComputerName());
    EXPECT_EQ(data.LogonTime, QDateTime::fromSecsSinceEpoch(1700000000));
    EXPECT_EQ(GetSessionLogonTime(), data.LogonTime);
    // The same user had type 4 or 5 without a login record. Now that the process runs inside a
    // local login, the type is 2.
    EXPECT_EQ(GetUserLogonType(me), 2);
    EXPECT_FALSE(IsBatchLogon(me));

    TSessionList list;
    ASSERT_TRUE(GetInteractiveSessions(list));
    // The parent's session owns the parent (this process is left out); the grandparent's
    // session owns the grandparent.
    ASSERT_EQ(list.size(), grandParent > 1 ? 2 : 1);
    EXPECT_EQ(list[0].UserName, me);
    if (grandParent > 1) {
        // The host in the record makes this session a remote one. The parent's record has an empty
        // host and counts as interactive.
        EXPECT_EQ(list[1].LogonType, _SECURITY_LOGON_TYPE::RemoteInteractive);
        EXPECT_EQ(list[1].UserName, QStringLiteral("remote"));
    }
    EXPECT_EQ(CountInteractiveSessions(), list.size());

    TLuidArray luids;
    // 0 means success here. The list holds LUIDs with the login's process ID in the low part and 0
    // in the high part.
    ASSERT_EQ(GetProcessLogonSessions(qint64(::getpid()), luids), 0u);
    EXPECT_TRUE(LuidInList(TLuid{quint32(parent), 0}, luids));
    EXPECT_FALSE(LuidInList(TLuid{999999, 0}, luids));
    EXPECT_TRUE(SameLuid(TLuid{5, 1}, TLuid{5, 1}));
    // Both halves count: these two differ only in the high part.
    EXPECT_FALSE(SameLuid(TLuid{5, 1}, TLuid{5, 0}));
}

TEST(SystemNames, FoldersTimesAndFlags)
{
    const QString temp = GetTempDir();
    ASSERT_TRUE(temp.endsWith(u'\\'));
    const QString hostTemp = win::toHostPath(temp);
    struct stat st{};
    ASSERT_EQ(::lstat(QFile::encodeName(hostTemp).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // Only the owner may enter the folder. The mask leaves out the file type, which was checked
    // just before.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(GetUserProfileDir(), win::fromHostPath(QDir::homePath()));
    EXPECT_EQ(GetWindowsDir(), win::fromHostPath(QStringLiteral("/usr")));
    EXPECT_EQ(GetSystemDir(), win::fromHostPath(QStringLiteral("/usr/bin")));
    EXPECT_TRUE(IsWinNT4() && IsWin2000() && IsVistaOrLater());
    EXPECT_FALSE(IsServerProduct());

    // File times count steps of 100 ns from the year 1601, and this number of steps reaches the
    // start of 1970.
    EXPECT_EQ(FileTimeAsDateTime(116444736000000000ull), QDateTime::fromSecsSinceEpoch(0));
    // 15 steps are 1.5 microseconds. That is less than the millisecond a QDateTime can hold, so
    // the rest is dropped.
    EXPECT_EQ(FileTimeAsDateTime(116444736000000000ull + 15), QDateTime::fromSecsSinceEpoch(0));
    // With the top bit set the value does not fit a signed 64-bit number. The result is then the
    // fixed date 1899-12-30, not an error.
    EXPECT_EQ(FileTimeAsDateTime(0x8000000000000000ull), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));

    QStringList windows;
    EXPECT_FALSE(GetAppWindowList(windows));
    EXPECT_EQ(GetFirstAppWindow(), 0u);
}

TEST(EventLogService, WritesThroughTheSystemLog)
{
    orvtest::TempDir dir;
    const QString socketPath = dir.file(QStringLiteral("log.sock"));
    // Without a log the source is not registered and writing reports nothing.
    win::setEventLogSocket(socketPath);
    EXPECT_FALSE(IsEventSourceRegistered(QStringLiteral("Orvane")));
    // The result is 0 here and also when the message arrives below, so it does not tell a caller
    // whether anything was logged.
    EXPECT_EQ(WriteEventLog(QStringLiteral("Orvane"), win::EventLogErrorType, 0, {QStringLiteral("x")}, 0), 0u);

    // A datagram socket keeps message borders, so one recv below returns exactly one log entry.
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // Copies at most one byte less than the field holds. The structure starts zeroed, so the path
    // always keeps its closing zero.
    std::strncpy(addr.sun_path, QFile::encodeName(socketPath).constData(), sizeof(addr.sun_path) - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)), 0);
    EXPECT_TRUE(IsEventSourceRegistered(QStringLiteral("Orvane")));
    EXPECT_EQ(WriteEventLog(QStringLiteral("Orvane"), win::EventLogErrorType, 0,
                            {QStringLiteral("Backup failed"), QStringLiteral("Daily")}, 0),
              0u);
    pollfd p{fd, POLLIN, 0};
    // Waits up to one second, so a message that never comes fails the test here. Without this the
    // recv below would block.
    ASSERT_EQ(::poll(&p, 1, 1000), 1);
    char buf[1024];
    const ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
    const QByteArray got(buf, int(n));
    // A syslog priority is the facility times 8 plus the severity: 1 * 8 + 3 = 11, a user-level
    // message of severity error.
    EXPECT_TRUE(got.startsWith("<11>")) << got.constData();
    // The strings of the event are joined with a blank after the source and process ID. What lies
    // between the priority and the source is not compared.
    EXPECT_TRUE(got.endsWith(" Orvane[" + QByteArray::number(qint64(::getpid())) + "]: Backup failed Daily"))
        << got.constData();
    ::close(fd);
    win::setEventLogSocket(QString());
}
