/*
 * Starts host programs from Windows-style start data and lets callers wait for, query and end them
 * through a shared handle. A start goes through prepare(), which resolves folder, program and
 * arguments; then the child is spawned or forked and makeHandle() wraps its pid. The kernel gives
 * out an exit status just once, so Process::reap() stores it under the handle's mutex for the
 * wait, exit code and terminate calls. Output runs through an OutputPipe, whose own thread drains
 * it while the program works; ReadAll() ends that thread, so it belongs after the wait.
 */
#include "WinProcess.h"

#include "WinError.h"
#include "WinPath.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <mutex>
#include <thread>

#include <crypt.h>
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <shadow.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace win {

namespace {

// Upper bound for the output kept in memory per pipe; what exceeds it is counted in dropped, not
// stored.
constexpr qint64 kOutputLimit = 64ll * 1024 * 1024;

quint32 errorOfErrno(int e)
{
    if (e == ENOEXEC)
        return ErrorBadExeFormat;
    if (e == EAGAIN)
        return 1450; // insufficient system resources (no more processes)
    return errorFromErrno(e);
}

// A path as the host knows it: Windows paths go through the drive and share tables; a path
// that begins with "/" or holds "/" is a host path already. Empty when it maps nowhere.
QString hostPathOf(const QString &path)
{
    if (path.isEmpty())
        return path;
    // The drive test comes first because "C:/dir/file" holds "/" and no "\" and would otherwise
    // pass for a host path. "docs/a.txt" is returned as it is; "docs\a.txt" and a plain "a.txt" go
    // through toHostPath.
    const bool drive = path.size() >= 2 && path.at(1) == u':' && path.at(0).isLetter();
    if (!drive && (path.startsWith(u'/') || (path.contains(u'/') && !path.contains(u'\\'))))
        return path;
    return toHostPath(path);
}

QByteArray toLocal(const QString &s)
{
    return s.toLocal8Bit();
}

bool isRegularFile(const QString &hostPath)
{
    struct stat st;
    return ::stat(toLocal(hostPath).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isDirectory(const QString &hostPath)
{
    struct stat st;
    return ::stat(toLocal(hostPath).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The file itself, or, for a name with ".exe", the host program without it.
QString existingProgram(const QString &candidate)
{
    if (isRegularFile(candidate))
        return candidate;
    if (candidate.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive)) {
        // "Tool.EXE" is looked up as "Tool" when no file has the full name, so Windows command
        // lines can name host programs.
        const QString bare = candidate.left(candidate.size() - 4);
        if (isRegularFile(bare))
            return bare;
    }
    return {};
}

// Gives a descriptor that becomes readable when the process ends, or -1 where the kernel has no
// such call; WaitForSingleObject then polls instead. The child must not have been reaped yet,
// since its pid could already belong to another process.
int openPidFd(pid_t pid)
{
#ifdef SYS_pidfd_open
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) {
        ::fcntl(int(fd), F_SETFD, FD_CLOEXEC);
        return int(fd);
    }
#endif
    return -1;
}

// Turns a waitpid status into a Windows exit code. A normal exit keeps only its low 8 bits, so
// exit(300) arrives as 44. The code given to TerminateProcess counts only if SIGKILL really ended
// the program: one that exited by itself just before keeps its own code.
quint32 exitCodeOfStatus(int status, bool terminated, quint32 terminateCode)
{
    if (WIFEXITED(status))
        return quint32(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        if (terminated && sig == SIGKILL)
            return terminateCode;
        switch (sig) {
        case SIGSEGV:
        case SIGBUS: return StatusAccessViolation;
        case SIGILL: return StatusIllegalInstruction;
        case SIGFPE: return StatusIntegerDivideByZero;
        case SIGABRT: return StatusStackBufferOverrun;
        default: return StatusControlCExit;
        }
    }
    return StatusControlCExit;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Output pipe

struct OutputPipe::Private
{
    // rfd is read by the reader thread. wfd is the parent's copy of the write end, kept until a
    // child has been started with it. One byte written to wake[1] tells the reader to finish.
    int rfd = -1;
    int wfd = -1;
    int wake[2] = {-1, -1};
    std::thread reader;
    // Guards data and dropped, which the reader thread changes while the owner may be asking for
    // them.
    std::mutex mutex;
    QByteArray data;
    qint64 dropped = 0;

    // Stores what still fits and counts the rest. With 864 bytes of room and a block of 65536, 864
    // are kept and 64672 are added to dropped. The reader goes on draining past the limit, because
    // a full pipe would block the child.
    void append(const char *buf, qsizetype n)
    {
        std::lock_guard<std::mutex> lock(mutex);
        const qint64 room = kOutputLimit - data.size();
        const qsizetype take = qsizetype(qMin<qint64>(room, n));
        if (take > 0)
            data.append(buf, take);
        dropped += n - take;
    }

    // Body of the reader thread. It ends when the last write end is closed, on a read error, or
    // when stop() asks for it.
    void run()
    {
        char buf[65536];
        for (;;) {
            pollfd fds[2] = {{rfd, POLLIN, 0}, {wake[0], POLLIN, 0}};
            const int r = ::poll(fds, 2, -1);
            if (r < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            // Output is taken before the wake byte is looked at, so bytes already in the pipe when
            // stop() is called are still collected. POLLHUP counts too: read() then delivers what
            // remains and finally 0.
            if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = ::read(rfd, buf, sizeof buf);
                if (n > 0) {
                    append(buf, n);
                    continue;
                }
                if (n == 0 || (errno != EINTR && errno != EAGAIN))
                    return; // every writer has gone
            }
            if (fds[1].revents) {
                // Asked to stop: take what is in the pipe now, without waiting for writers
                // that outlive the child.
                ::fcntl(rfd, F_SETFL, ::fcntl(rfd, F_GETFL) | O_NONBLOCK);
                for (;;) {
                    const ssize_t n = ::read(rfd, buf, sizeof buf);
                    if (n > 0)
                        append(buf, n);
                    else if (n < 0 && errno == EINTR)
                        continue;
                    else
                        return;
                }
            }
        }
    }

    // Ends the reader and waits for it; a second call does nothing, as the thread is no longer
    // joinable. Do not call it with the mutex held: the reader may need the mutex in append(), and
    // join() would wait forever.
    void stop()
    {
        if (reader.joinable()) {
            const char c = 1;
            [[maybe_unused]] ssize_t w = ::write(wake[1], &c, 1);
            reader.join();
        }
    }

    // As long as the parent keeps its own write end open, the reader cannot see the end of the
    // output, even after the child has gone.
    void closeWrite()
    {
        if (wfd >= 0) {
            ::close(wfd);
            wfd = -1;
        }
    }

    // The reader goes first, because it still polls the descriptors closed below, and destroying a
    // joinable std::thread would end the whole program.
    ~Private()
    {
        stop();
        closeWrite();
        for (int fd : {rfd, wake[0], wake[1]})
            if (fd >= 0)
                ::close(fd);
    }
};

// Defined here and not in the header, because deleting Private needs its full definition.
OutputPipe::~OutputPipe() = default;

// Returns the output collected up to now and ends the collecting: later output of surviving
// writers is not read. Calling it again gives the same bytes.
QByteArray OutputPipe::ReadAll()
{
    d->stop();
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->data;
}

qint64 OutputPipe::DroppedBytes() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->dropped;
}

// pipe is set only on success. On a failure p goes out of scope, and ~Private closes whichever
// descriptors were opened up to then.
quint32 CreateOutputPipe(std::shared_ptr<OutputPipe> &pipe)
{
    pipe.reset();
    std::shared_ptr<OutputPipe> p(new OutputPipe);
    p->d = std::make_unique<OutputPipe::Private>();
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return ErrorPipeConnected;
    p->d->rfd = fds[0];
    p->d->wfd = fds[1];
    if (::pipe2(p->d->wake, O_CLOEXEC) != 0)
        return ErrorPipeConnected;
    // The thread gets a plain pointer. A shared one would keep the pipe alive as long as its
    // reader runs, whereas now ~Private can stop the reader before the memory goes.
    OutputPipe::Private *d = p->d.get();
    try {
        d->reader = std::thread([d] { d->run(); });
    } catch (...) {
        return ErrorPipeConnected;
    }
    pipe = std::move(p);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Processes

struct Process
{
    pid_t pid = -1;
    int pidfd = -1;
    // Guards the fields below once the handle has been handed out; callers of reap() must hold it.
    std::mutex mutex;
    // Once set, the kernel may give the pid to another process, so neither a signal nor a waitpid
    // may use it any more.
    bool reaped = false;
    bool lost = false; // reaped by someone else: the exit code is unknown
    int status = 0;
    // Set by TerminateProcess with the wanted code, so that a death by SIGKILL can be reported as
    // that code.
    bool terminated = false;
    quint32 terminateCode = 0;
    // A runtime folder made for the process alone (a program started under another account
    // whose session has none); it goes when the process has ended.
    QString runtimeDir;

    // Collects the exit status when the process has ended; with block, waits for it.
    void reap(bool block)
    {
        if (reaped)
            return;
        int st = 0;
        pid_t r;
        do
            r = ::waitpid(pid, &st, block ? 0 : WNOHANG);
        while (r < 0 && errno == EINTR);
        // A result of 0 means that the process still runs, and nothing changes. A negative one
        // means that there is no such child left to collect, so the handle counts as ended but
        // without an exit code.
        if (r == pid) {
            reaped = true;
            status = st;
        } else if (r < 0) {
            reaped = true;
            lost = true;
        }
        if (reaped)
            removeRuntimeDir(runtimeDir);
    }

    // Clears the name afterwards, so a repeated call does nothing.
    static void removeRuntimeDir(QString &dir)
    {
        if (!dir.isEmpty())
            QDir(dir).removeRecursively(); // links in it are removed, never followed
        dir.clear();
    }

    ~Process()
    {
        if (pidfd >= 0)
            ::close(pidfd);
        if (!reaped && pid > 0) {
            // The process goes on running; someone must still collect it when it ends.
            const pid_t p = pid;
            // Pid and folder name are copied, since this object is gone while the thread waits.
            // Without the thread the ended child would stay a zombie and its runtime folder would
            // remain.
            std::thread([p, dir = runtimeDir]() mutable {
                int st;
                while (::waitpid(p, &st, 0) < 0 && errno == EINTR) {
                }
                removeRuntimeDir(dir);
            }).detach();
        }
    }
};

// A private runtime folder for a program started under the account uid, in the system's
// temporary folder: owned by the account, mode 0700 (empty when it could not be made).
QString makeRuntimeDir(uid_t uid, gid_t gid)
{
    // mkdtemp replaces the X's in place and creates the folder for the calling account; chown then
    // hands it over. If either later step fails the folder is still empty, so rmdir is enough.
    QByteArray templ = QByteArray("/tmp/orvane-runtime-") + QByteArray::number(uid) + "-XXXXXX";
    if (!::mkdtemp(templ.data()))
        return {};
    if (::chown(templ.constData(), uid, gid) != 0 || ::chmod(templ.constData(), 0700) != 0) {
        ::rmdir(templ.constData());
        return {};
    }
    return QString::fromLocal8Bit(templ);
}

// Splits a command line by the Windows rules. The result holds at least one entry, an empty one
// for an empty line, and prepare() relies on that when it takes the first.
QStringList CommandLineToArgv(const QString &commandLine)
{
    QStringList args;
    const QChar *p = commandLine.constData();
    const QChar *end = p + commandLine.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };

    // The program: quotes group, backslashes are plain characters.
    QString prog;
    bool inQuotes = false;
    while (p < end && (inQuotes || !blank(*p))) {
        if (*p == u'"')
            inQuotes = !inQuotes;
        else
            prog += *p;
        ++p;
    }
    args.append(prog);

    for (;;) {
        while (p < end && blank(*p))
            ++p;
        if (p >= end)
            break;
        QString arg;
        inQuotes = false;
        for (;;) {
            // copy turns false for a quote that only opens or closes a group, so it is consumed
            // without entering the argument.
            bool copy = true;
            int slashes = 0;
            while (p < end && *p == u'\\') {
                ++p;
                ++slashes;
            }
            if (p < end && *p == u'"') {
                // Backslashes are special only before a quote. Two and a quote give one backslash
                // and toggle the group; three and a quote give one backslash and a literal quote.
                // An even count is the case where the quote itself is active.
                if (slashes % 2 == 0) {
                    // Stepping onto the second quote leaves copy true, so that quote is added and
                    // the group stays open: "a""b" in the line becomes a"b.
                    if (inQuotes && p + 1 < end && p[1] == u'"')
                        ++p; // "" inside quotes is one quote
                    else {
                        copy = false;
                        inQuotes = !inQuotes;
                    }
                }
                slashes /= 2;
            }
            arg += QString(slashes, u'\\');
            // The end of the line also closes an argument whose quote was left open.
            if (p >= end || (!inQuotes && blank(*p)))
                break;
            if (copy)
                arg += *p;
            ++p;
        }
        args.append(arg);
    }
    return args;
}

// Writes one argument so that CommandLineToArgv reads it back unchanged. An empty argument must be
// quoted, or it would vanish from the line.
QString QuoteArgument(const QString &argument)
{
    if (!argument.isEmpty()
        && !argument.contains(u' ') && !argument.contains(u'\t') && !argument.contains(u'"')
        && !argument.contains(u'\n') && !argument.contains(u'\v'))
        return argument;
    QString out = QStringLiteral("\"");
    int slashes = 0;
    for (QChar c : argument) {
        if (c == u'\\') {
            ++slashes;
            continue;
        }
        if (c == u'"') {
            // The run of backslashes is doubled and one more escapes the quote: a\"b is written
            // with three backslashes before its quote.
            out += QString(slashes * 2 + 1, u'\\');
            out += c;
        } else {
            out += QString(slashes, u'\\');
            out += c;
        }
        slashes = 0;
    }
    out += QString(slashes * 2, u'\\');
    out += u'"';
    return out;
}

QString ArgvToCommandLine(const QStringList &arguments)
{
    QStringList parts;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        // The program is quoted without any escaping, because CommandLineToArgv takes backslashes
        // in the first entry as they are and doubled ones would stay doubled.
        if (i == 0)
            parts.append(a.isEmpty() || a.contains(u' ') || a.contains(u'\t') ? u'"' + a + u'"' : a);
        else
            parts.append(QuoteArgument(a));
    }
    return parts.join(u' ');
}

bool IsExecutableFile(const QString &windowsPath)
{
    const QString host = toHostPath(windowsPath);
    if (host.isEmpty())
        return false;
    const QFileInfo info(host);
    return info.isFile() && info.isExecutable();
}

// Returns the host path of a regular file, or nothing. The execute permission is not looked at
// here: ShellExecute depends on getting documents back too and tells them apart itself.
QString FindProgram(const QString &program, const QString &hostCurrentDir)
{
    if (program.isEmpty())
        return {};
    const bool windowsPath = program.contains(u'\\')
                             || (program.size() >= 2 && program.at(1) == u':' && program.at(0).isLetter());
    const QString host = windowsPath ? hostPathOf(program) : program;
    if (host.isEmpty())
        return {};
    // A name with a folder in it is tried at that one place only; the search path is for bare
    // names.
    if (host.contains(u'/')) {
        const QString abs = QDir::isAbsolutePath(host) ? host : QDir(hostCurrentDir).filePath(host);
        return existingProgram(QDir::cleanPath(abs));
    }
    // A bare name: the program's own folder, the current folder, then the search path.
    QStringList dirs;
    if (QCoreApplication::instance())
        dirs.append(QCoreApplication::applicationDirPath());
    dirs.append(hostCurrentDir);
    const QString path = qEnvironmentVariable("PATH");
    for (const QString &dir : path.split(u':', Qt::SkipEmptyParts))
        dirs.append(dir);
    for (const QString &dir : std::as_const(dirs)) {
        if (dir.isEmpty())
            continue;
        // The first folder with a match wins, so a file beside this program or in the current
        // folder hides one of the same name in PATH.
        const QString found = existingProgram(QDir(dir).filePath(host));
        if (!found.isEmpty())
            return found;
    }
    return {};
}

namespace {

// What a start needs, prepared before anything runs in the child.
struct Prepared
{
    // The file to execute: the program itself, or the shell when a script needs one.
    QByteArray file;
    QList<QByteArray> argv;
    // Stays empty when no folder was asked for; the child then keeps the parent's current folder.
    QByteArray dir;
};

// Fills out from the start data, or returns an error before any process exists. The folder is
// settled first, because relative program names are looked up against it.
quint32 prepare(const StartupInfo &si, Prepared &out)
{
    QString cwd = QDir::currentPath();
    if (!si.CurrentDirectory.isEmpty()) {
        const QString d = hostPathOf(si.CurrentDirectory);
        if (d.isEmpty())
            return ErrorDirectoryName;
        const QString abs = QDir::isAbsolutePath(d) ? d : QDir(cwd).filePath(d);
        if (!isDirectory(abs))
            return ErrorDirectoryName;
        cwd = abs;
        out.dir = toLocal(abs);
    }
    QStringList args = CommandLineToArgv(si.CommandLine);
    QString program;
    // An application name decides which file runs, and the command line then supplies only the
    // arguments. Otherwise the first entry of the line is the program.
    if (!si.ApplicationName.isEmpty()) {
        program = FindProgram(si.ApplicationName, cwd);
        if (args.size() == 1 && args.first().isEmpty())
            args[0] = si.ApplicationName;
    } else {
        program = FindProgram(args.first(), cwd);
    }
    if (program.isEmpty())
        return 2;
    if (!QDir::isAbsolutePath(program))
        program = QDir(cwd).absoluteFilePath(program);
    args[0] = program;

    // A script without "#!" line runs under the shell only when it is named as a shell script.
    QFile f(program);
    QByteArray head;
    if (f.open(QIODevice::ReadOnly))
        head = f.read(4);
    // "run.sh" starting with "echo" becomes /bin/sh with the script's path as first argument.
    // Other files without a known header go to the kernel unchanged, and its ENOEXEC comes back as
    // ErrorBadExeFormat.
    if (!head.startsWith("#!") && !head.startsWith("\x7f" "ELF")
        && program.endsWith(QStringLiteral(".sh"), Qt::CaseInsensitive))
        args.prepend(QStringLiteral("/bin/sh"));
    out.file = toLocal(args.first());
    for (const QString &a : std::as_const(args))
        out.argv.append(toLocal(a));
    return 0;
}

// The pointers lead into the byte arrays of list, which must therefore outlive the result and stay
// unchanged until the exec. The null at the end is what exec needs to find the end.
std::vector<char *> pointers(QList<QByteArray> &list)
{
    std::vector<char *> v;
    for (QByteArray &b : list)
        v.push_back(b.data());
    v.push_back(nullptr);
    return v;
}

ProcessHandle makeHandle(pid_t pid)
{
    auto p = std::make_shared<Process>();
    p->pid = pid;
    p->pidfd = openPidFd(pid);
    return p;
}

} // namespace

quint32 CreateProcess(const StartupInfo &si, ProcessHandle &process)
{
    process.reset();
    Prepared prep;
    if (const quint32 e = prepare(si, prep))
        return e;

    // The child carries out these file actions in the order in which they are added.
    posix_spawn_file_actions_t fa;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&fa);
    posix_spawnattr_init(&attr);
    // A pipe whose write end was already given to an earlier child yields -1, and the output then
    // goes to /dev/null. One pipe therefore serves one process.
    const int wfd = si.StdOutput ? si.StdOutput->d->wfd : -1;
    if (si.StdOutput || si.NullStdHandles) {
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
        if (wfd >= 0) {
            posix_spawn_file_actions_adddup2(&fa, wfd, 1);
            if (si.StdErrorToOutput)
                posix_spawn_file_actions_adddup2(&fa, wfd, 2);
            else
                posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        } else {
            posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        }
    }
    // This must come after the dup2 actions: they copy from wfd, which would be closed by then if
    // it is 3 or higher.
    posix_spawn_file_actions_addclosefrom_np(&fa, 3);
    if (!prep.dir.isEmpty())
        posix_spawn_file_actions_addchdir_np(&fa, prep.dir.constData());
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // A child inherits blocked and ignored signals, so it gets an empty mask and default handling
    // in place of whatever the calling thread has set.
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    // Group 0 makes the child leader of a new group with its own pid as number; TerminateProcess
    // needs that to reach the program's children.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    std::vector<char *> argv = pointers(prep.argv);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, prep.file.constData(), &fa, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    // posix_spawn returns the error number instead of setting errno. The pipe's write end is still
    // open here, so a failed start does not use up the pipe.
    if (rc != 0)
        return errorOfErrno(rc);
    // The child holds the write end now; once it ends, the reader sees the end of the output.
    if (si.StdOutput)
        si.StdOutput->d->closeWrite();
    process = makeHandle(pid);
    return 0;
}

quint32 CreateProcessWithLogon(const QString &user, const QString &domain, const QString &password,
                               const StartupInfo &si, ProcessHandle &process)
{
    Q_UNUSED(domain); // accounts of this machine only
    process.reset();
    const QByteArray name = toLocal(user);
    passwd pwbuf;
    passwd *pw = nullptr;
    // The strings that pw points to lie in this buffer, so it has to live until the last use of
    // pw.
    std::vector<char> buf(16384);
    if (user.isEmpty() || ::getpwnam_r(name.constData(), &pwbuf, buf.data(), buf.size(), &pw) != 0 || !pw)
        return 1326;
    if (::geteuid() != 0)
        return 1314;

    // Check the password against the shadow entry (or the passwd entry without one).
    QByteArray hash;
    {
        spwd spbuf;
        spwd *sp = nullptr;
        std::vector<char> sbuf(16384);
        if (::getspnam_r(name.constData(), &spbuf, sbuf.data(), sbuf.size(), &sp) == 0 && sp)
            hash = sp->sp_pwdp ? QByteArray(sp->sp_pwdp) : QByteArray();
        else
            hash = pw->pw_passwd ? QByteArray(pw->pw_passwd) : QByteArray();
    }
    if (hash.isEmpty())
        return ErrorAccountRestriction; // no logon with an empty password
    {
        auto cd = std::make_unique<crypt_data>();
        memset(cd.get(), 0, sizeof(crypt_data));
        QByteArray pass = password.toUtf8();
        const char *res = ::crypt_r(pass.constData(), hash.constData(), cd.get());
        // Hashing with the stored hash as the setting gives the same string again when the
        // password matches. A failed crypt_r returns null or a text starting with "*", which is
        // ruled out in case the stored entry looks the same.
        const bool ok = res && res[0] != '*' && hash == QByteArray(res);
        // Wipes the password and the work area before either outcome returns; a plain memset could
        // be dropped by the compiler.
        explicit_bzero(cd.get(), sizeof(crypt_data));
        explicit_bzero(pass.data(), pass.size());
        if (!ok)
            return 1326;
    }

    const uid_t uid = pw->pw_uid;
    const gid_t gid = pw->pw_gid;
    const QByteArray home = pw->pw_dir ? QByteArray(pw->pw_dir) : QByteArray("/");
    const QByteArray shell = pw->pw_shell ? QByteArray(pw->pw_shell) : QByteArray("/bin/sh");
    int ngroups = 64;
    std::vector<gid_t> groups(ngroups);
    // With more than 64 groups the call fails and puts the needed number into ngroups, for example
    // 80; the second call then has room. The final resize trims the list to the real count.
    if (::getgrouplist(name.constData(), gid, groups.data(), &ngroups) < 0) {
        groups.resize(ngroups);
        ::getgrouplist(name.constData(), gid, groups.data(), &ngroups);
    }
    groups.resize(ngroups);

    Prepared prep;
    // Runs with the rights and the PATH of the calling process; only the later chdir and execve in
    // the child use the new account's rights.
    if (const quint32 e = prepare(si, prep))
        return e;

    // The user's environment: this one with the user's home, name and shell, and without the
    // folders and bus of this user's own session, which the other account cannot use (it gets
    // its session's runtime folder where it has one, else a private one that goes when the
    // program ends; the rest follow from its home).
    static const char *const sessionOfThisUser[] = {"HOME=", "USER=", "LOGNAME=", "SHELL=", "XDG_RUNTIME_DIR=",
                                                    "XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "XDG_CACHE_HOME=",
                                                    "XDG_STATE_HOME=", "TMPDIR=", "DBUS_SESSION_BUS_ADDRESS="};
    QList<QByteArray> env;
    for (char **e = environ; e && *e; ++e) {
        const QByteArray entry(*e);
        bool own = false;
        for (const char *prefix : sessionOfThisUser)
            own = own || entry.startsWith(prefix);
        if (!own)
            env.append(entry);
    }
    env.append("HOME=" + home);
    env.append("USER=" + name);
    env.append("LOGNAME=" + name);
    env.append("SHELL=" + shell);
    const QByteArray runtime = "/run/user/" + QByteArray::number(uid);
    struct stat rs;
    QString ownRuntime;
    // The session folder is used only if it is a folder owned by the account.
    if (::stat(runtime.constData(), &rs) == 0 && S_ISDIR(rs.st_mode) && rs.st_uid == uid) {
        env.append("XDG_RUNTIME_DIR=" + runtime);
    } else {
        ownRuntime = makeRuntimeDir(uid, gid);
        if (!ownRuntime.isEmpty())
            env.append("XDG_RUNTIME_DIR=" + ownRuntime.toLocal8Bit());
    }
    // Built before the fork, because the child of a program with threads must not allocate memory.
    std::vector<char *> argv = pointers(prep.argv);
    std::vector<char *> envp = pointers(env);
    const QByteArray dir = prep.dir.isEmpty() ? QByteArray() : prep.dir;

    // Tells a failed start from a good one. A successful execve closes the write end, so the
    // parent reads 0 bytes; otherwise the child sends its errno.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        const int e = errno;
        Process::removeRuntimeDir(ownRuntime);
        return errorOfErrno(e);
    }
    sigset_t all, old;
    sigfillset(&all);
    // With signals blocked across the fork, no handler of the parent can run in the child before
    // the loop there resets them.
    pthread_sigmask(SIG_SETMASK, &all, &old);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here on.
        int err = 0;
        ::setpgid(0, 0);
        for (int s = 1; s < NSIG; ++s)
            ::signal(s, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        // The order matters: after setuid the process has lost the right to change its groups.
        if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            err = errno ? errno : EPERM;
        // Done under the new account, so a folder that it may not enter makes the start fail.
        if (!err && !dir.isEmpty() && ::chdir(dir.constData()) != 0)
            err = errno;
        if (!err) {
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            ::execve(prep.file.constData(), argv.data(), envp.data());
            err = errno;
        }
        [[maybe_unused]] ssize_t w = ::write(report[1], &err, sizeof err);
        ::_exit(127);
    }
    // Saved at once, since the calls that follow may change errno. The parent's write end must
    // also be closed before the read below, which would otherwise not end.
    const int forkErr = errno;
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    ::close(report[1]);
    if (pid < 0) {
        ::close(report[0]);
        Process::removeRuntimeDir(ownRuntime);
        return errorOfErrno(forkErr);
    }
    int childErr = 0;
    ssize_t n;
    do
        n = ::read(report[0], &childErr, sizeof childErr);
    while (n < 0 && errno == EINTR);
    ::close(report[0]);
    // The child failed before its program began. It is collected here, as no handle will exist to
    // do it.
    if (n == sizeof childErr) {
        int st;
        while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
        }
        Process::removeRuntimeDir(ownRuntime);
        return errorOfErrno(childErr);
    }
    process = makeHandle(pid);
    // From here on the handle owns the folder and removes it once the process has been reaped.
    process->runtimeDir = ownRuntime;
    return 0;
}

quint32 WaitForSingleObject(const ProcessHandle &process, quint32 milliseconds)
{
    if (!process)
        return 0xFFFFFFFFu;
    {
        std::lock_guard<std::mutex> lock(process->mutex);
        if (process->reaped)
            return WaitObject0;
    }
    QElapsedTimer t;
    t.start();
    if (process->pidfd >= 0) {
        for (;;) {
            int timeout = -1;
            // The rest is worked out anew after each interruption, so signals do not lengthen the
            // wait: 5000 ms interrupted after 1200 go on with 3800.
            if (milliseconds != Infinite)
                timeout = int(qMax<qint64>(0, qint64(milliseconds) - t.elapsed()));
            pollfd pfd{process->pidfd, POLLIN, 0};
            const int r = ::poll(&pfd, 1, timeout);
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0)
                return 0xFFFFFFFFu;
            if (r == 0)
                return WaitTimeoutResult;
            // The lock is taken only after the poll, so another thread can terminate the process
            // during the wait. The process has ended by now, so the blocking reap returns at once.
            std::lock_guard<std::mutex> lock(process->mutex);
            process->reap(true);
            return WaitObject0;
        }
    }
    // Without process descriptors: look every few milliseconds.
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(process->mutex);
            process->reap(false);
            if (process->reaped)
                return WaitObject0;
        }
        // Checked after the look at the process, so a wait of 0 ms still notices one that has
        // ended.
        if (milliseconds != Infinite && t.elapsed() >= qint64(milliseconds))
            return WaitTimeoutResult;
        ::usleep(2000);
    }
}

// Does not wait: a running process gives StillActive with result 0. When an error is returned,
// exitCode is left untouched.
quint32 GetExitCodeProcess(const ProcessHandle &process, quint32 &exitCode)
{
    if (!process)
        return 6;
    std::lock_guard<std::mutex> lock(process->mutex);
    process->reap(false);
    if (!process->reaped) {
        exitCode = StillActive;
        return 0;
    }
    if (process->lost)
        return 6; // the exit status went elsewhere
    exitCode = exitCodeOfStatus(process->status, process->terminated, process->terminateCode);
    return 0;
}

quint32 TerminateProcess(const ProcessHandle &process, quint32 exitCode)
{
    if (!process)
        return 6;
    std::lock_guard<std::mutex> lock(process->mutex);
    // Collects an ended process first. While the child is unreaped its pid cannot be reused, and
    // the held mutex keeps it so until the signals are sent.
    process->reap(false);
    if (process->reaped)
        return 5;
    process->terminated = true;
    process->terminateCode = exitCode;
    // The group first (the program's own children), then the program should it have left it.
    ::kill(-process->pid, SIGKILL);
    ::kill(process->pid, SIGKILL);
    // The process may still be ending at this point; WaitForSingleObject tells when it is gone.
    return 0;
}

// Gives up this handle only. The process keeps running, and when the last copy goes, ~Process sees
// to it that it is still collected.
void CloseProcess(ProcessHandle &process)
{
    process.reset();
}

qint64 ProcessId(const ProcessHandle &process)
{
    return process ? qint64(process->pid) : 0;
}

quint32 ShellExecute(const QString &verb, const QString &file, const QString &parameters,
                     const QString &directory, ProcessHandle &process)
{
    process.reset();
    if (verb.compare(QStringLiteral("runas"), Qt::CaseInsensitive) == 0 && ::geteuid() != 0)
        return 1223; // no one here can confirm an elevation
    QString cwd = directory.isEmpty() ? QDir::currentPath() : hostPathOf(directory);
    if (cwd.isEmpty())
        return ErrorDirectoryName;
    StartupInfo si;
    si.CurrentDirectory = directory;
    const QString program = FindProgram(file, cwd);
    if (!program.isEmpty() && QFileInfo(program).isExecutable()) {
        si.CommandLine = ArgvToCommandLine({program});
        // The parameters are appended as given, so the caller's own quoting decides how
        // CommandLineToArgv splits them.
        if (!parameters.isEmpty())
            si.CommandLine += u' ' + parameters;
        return CreateProcess(si, process);
    }
    // A document or a folder opens with the program associated with it.
    QString target = program;
    if (target.isEmpty()) {
        const QString host = hostPathOf(file);
        if (host.isEmpty())
            return 2;
        // FindProgram accepts regular files only, so a folder arrives here and needs its own
        // check.
        target = QDir::isAbsolutePath(host) ? host : QDir(cwd).filePath(host);
        if (!QFileInfo::exists(target))
            return 2;
    }
    const QString opener = FindProgram(QStringLiteral("xdg-open"), cwd);
    if (opener.isEmpty())
        return ErrorNoAssociation;
    // The parameters are not passed on for a document. The handle stands for xdg-open, which can
    // end while the document is still open.
    si.CommandLine = ArgvToCommandLine({opener, target});
    si.NullStdHandles = true;
    return CreateProcess(si, process);
}

qint64 GetCurrentProcessId()
{
    return qint64(::getpid());
}

} // namespace win
