/*
 * Starts programs through the win:: layer, waits for them and folds start errors, wait results and
 * exit codes into one number. ExecuteAndCapture goes through pipe, start, wait, exit code,
 * termination and decoding, then hands the text to the output list or the text viewer. The waiting
 * functions share waitFor, which handles events only during an endless wait. Captured bytes go to
 * decodeOutput, which prefers UTF-8 and otherwise leaves them to ConsoleBytesToString. The shared
 * state is one cancel flag and two hooks under a mutex.
 */
#include "ProcessUtils.h"

#include "ExtSysUtils.h"
#include "ProcessConsts.h"
#include "UnitConsts.h"

#include "platform/WinAccounts.h"
#include "platform/WinError.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <mutex>

#include <errno.h>
#include <iconv.h>

namespace {

// Atomic because CancelExecution may be called from another thread than the one that polls the
// flag in waitFor.
std::atomic<bool> g_cancel{false};

std::mutex g_hookMutex;
TShowProcessTextFunc g_showText;
TShowProcessTextFunc g_showMessage;

void showMessage(quint8 flags, const QString &text)
{
    if (!(flags & ecShowErrors))
        return;
    TShowProcessTextFunc f;
    {
        // The hook is copied under the lock and called after it: a hook that sets a hook again
        // would otherwise deadlock on this non-recursive mutex.
        std::lock_guard<std::mutex> lock(g_hookMutex);
        f = g_showMessage;
    }
    if (f)
        f(UnitConsts::rsErrorExecutingProcess(), text);
}

// Lets the windows of the program work between two steps of a wait.
void processEvents()
{
    QCoreApplication *app = QCoreApplication::instance();
    // Events are handled only on the application's own thread; a worker thread, or a program
    // without application object, just goes on waiting.
    if (app && QThread::currentThread() == app->thread())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Waits until the process ends: 0, or 258 on time-out (or when cancelled, with cancel set).
quint32 waitFor(const win::ProcessHandle &p, int timeoutMs, const std::atomic<bool> *cancel)
{
    // Zero waits in slices of 100 ms. The end of the process is tested before cancel, so a program
    // that finishes within the slice still gives its real result.
    if (timeoutMs == 0) {
        for (;;) {
            const quint32 r = win::WaitForSingleObject(p, 100);
            if (r != win::WaitTimeoutResult)
                return r == win::WaitObject0 ? 0 : r;
            processEvents();
            if (cancel && cancel->load())
                return win::WaitTimeoutResult;
        }
    }
    // The sign is ignored: -5000 waits 5000 ms. Widening to 64 bits first keeps the smallest int
    // from overflowing in qAbs. This wait blocks, without events and without a look at cancel.
    const quint32 ms = quint32(qAbs(qint64(timeoutMs)));
    const quint32 r = win::WaitForSingleObject(p, ms);
    return r == win::WaitObject0 ? 0 : r;
}

// The system's text for an error code; empty when it has none.
QString systemMessage(quint32 code)
{
    return win::systemMessage(code).trimmed();
}

// Splits at CR LF, LF and lone CR and drops one final line end: "a\r\nb\n" gives a and b, "a\n\n"
// gives a and an empty line. Empty text gives no lines, but a single line end gives one empty
// line.
QStringList textLines(const QString &text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    if (t.endsWith(u'\n'))
        t.chop(1);
    return t.isEmpty() && text.isEmpty() ? QStringList() : t.split(u'\n');
}

QByteArray iconvName(int cp)
{
    if (cp >= 28591 && cp <= 28599)
        return "ISO-8859-" + QByteArray::number(cp - 28590);
    switch (cp) {
    case 0:
    case 1:
    case 3:
    case 65001: return "UTF-8";
    case 1200: return "UTF-16LE";
    case 1201: return "UTF-16BE";
    case 12000: return "UTF-32LE";
    case 12001: return "UTF-32BE";
    case 20127: return "ASCII";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    case 28603: return "ISO-8859-13";
    case 28605: return "ISO-8859-15";
    case 936: return "GBK";
    case 950: return "BIG5";
    case 54936: return "GB18030";
    case 51932: return "EUC-JP";
    case 51949: return "EUC-KR";
    case 65000: return "UTF-7";
    default: return "CP" + QByteArray::number(cp);
    }
}

// True for the two UTF-32 pages as well: in all four, zero bytes are part of ordinary characters,
// so decodeOutput must not strip them.
bool isUtf16(int cp)
{
    return cp == 1200 || cp == 1201 || cp == 12000 || cp == 12001;
}

// Valid UTF-8 that holds at least one character beyond ASCII.
bool isMultiByteUtf8(const QByteArray &bytes)
{
    bool wide = false;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len;
        quint32 cp;
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > n)
            return false;
        for (int k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Smallest code point per sequence length, to refuse overlong forms: C0 AF decodes to
        // 0x2F, which is below 0x80. Surrogates and values above 0x10FFFF are refused too.
        static const quint32 minOf[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < minOf[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        wide = true;
        i += len;
    }
    return wide;
}

// One invalid sequence anywhere sends the whole output to the code page: a lone 0x84, for example,
// cannot start a UTF-8 character and is then decoded as code page 850 if that was asked for.
QString decodeOutput(QByteArray bytes, int codePage)
{
    if (!isUtf16(codePage)) {
        // A zero byte ends no text here; it is dropped.
        bytes.replace('\0', QByteArray());
        // The programs of this system write UTF-8; a legacy code page is used only for bytes
        // that are not UTF-8.
        if (isMultiByteUtf8(bytes))
            return QString::fromUtf8(bytes);
    }
    return ConsoleBytesToString(bytes, codePage);
}

} // namespace

void SetProcessTextViewer(TShowProcessTextFunc showText)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_showText = std::move(showText);
}

void SetProcessErrorMessage(TShowProcessTextFunc showMessage)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_showMessage = std::move(showMessage);
}

QString ConsoleBytesToString(const QByteArray &Bytes, int CodePage)
{
    if (Bytes.isEmpty())
        return {};
    const QByteArray from = iconvName(CodePage);
    if (from == "UTF-8")
        return QString::fromUtf8(Bytes);
    iconv_t cd = iconv_open("UTF-8", from.constData());
    if (cd == iconv_t(-1))
        return QString::fromUtf8(Bytes); // unknown code page: the system's own
    QByteArray out;
    out.resize(Bytes.size() * 4 + 16);
    char *in = const_cast<char *>(Bytes.constData());
    size_t inLeft = size_t(Bytes.size());
    char *dst = out.data();
    size_t outLeft = size_t(out.size());
    static const char replacement[] = "\xEF\xBF\xBD";
    // iconv moves in and dst past what it converted, so each round resumes where the last one
    // stopped. The loop ends when the input is used up or breaks off inside a character.
    while (inLeft > 0) {
        const size_t r = iconv(cd, &in, &inLeft, &dst, &outLeft);
        if (r != size_t(-1))
            break;
        if (errno == E2BIG) {
            // Resizing may move the buffer, so the write position is kept as an offset and dst is
            // set anew.
            const qsizetype used = dst - out.data();
            out.resize(out.size() * 2);
            dst = out.data() + used;
            outLeft = size_t(out.size() - used);
            continue;
        }
        // A byte that the code page does not map (or a cut sequence at the end).
        if (outLeft < 3) {
            const qsizetype used = dst - out.data();
            out.resize(out.size() + 64);
            dst = out.data() + used;
            outLeft = size_t(out.size() - used);
        }
        memcpy(dst, replacement, 3);
        dst += 3;
        outLeft -= 3;
        // EINVAL marks an incomplete sequence at the end of the input, and one replacement stands
        // for all of it. Otherwise one byte is skipped and the conversion goes on.
        if (errno == EINVAL)
            break;
        ++in;
        --inLeft;
    }
    iconv_close(cd);
    out.resize(dst - out.data());
    return QString::fromUtf8(out);
}

// Reaches only a run that waits with TimeoutMs 0. ExecuteAndCapture clears the flag on entry, so a
// call made before that has no effect.
void CancelExecution()
{
    g_cancel = true;
}

quint32 ExecuteAndCapture(const QString &AppName, const QString &CmdLine, const QString &Dir, quint8 Flags,
                          int TimeoutMs, bool ReadExitCodeAnyway, QStringList *Output, int CodePage)
{
    g_cancel = false;
    // ecStdErr and ecOwnConsole count only together with ecConsole: 0x03 captures both streams,
    // 0x05 captures nothing, and 0x02 alone runs without standard handles.
    const bool console = Flags & ecConsole;
    const bool ownConsole = console && (Flags & ecOwnConsole);
    const bool capture = console && !ownConsole;

    win::StartupInfo si;
    si.ApplicationName = AppName;
    si.CommandLine = CmdLine;
    si.CurrentDirectory = Dir;
    if (capture) {
        const quint32 e = win::CreateOutputPipe(si.StdOutput);
        if (e != 0) {
            showMessage(Flags, UnitConsts::rsStdoutPipeFailed());
            g_cancel = false;
            return e;
        }
        si.StdErrorToOutput = Flags & ecStdErr;
    } else if (!ownConsole) {
        si.NullStdHandles = true; // a program without window and without standard handles
    }

    win::ProcessHandle process;
    quint32 result = win::CreateProcess(si, process);
    if (result != 0) {
        g_cancel = false;
        return result;
    }

    result = waitFor(process, TimeoutMs, TimeoutMs == 0 ? &g_cancel : nullptr);
    // Remembered now, because the exit code read below may overwrite result and the program must
    // still be ended.
    const bool waitEnded = result == win::WaitTimeoutResult;

    // Read before TerminateProcess, which is given 1 as exit code. Exit code 3 gives 0x20000003,
    // and 0xC0000005 gives 0xE0000005. Code 0 after a time-out leaves 258 in place.
    if (result == 0 || ReadExitCodeAnyway) {
        quint32 code = 0;
        const quint32 e = win::GetExitCodeProcess(process, code);
        if (e != 0)
            result = e;
        else if (code != 0)
            result = ExitCodeFlag | code; // also crash statuses: never a success
    }

    // A program given up on by time-out or cancel is ended with its own console mode.
    if (ownConsole || waitEnded)
        win::TerminateProcess(process, 1);
    win::CloseProcess(process);

    QString text;
    // While result is still 258 or the error of a failed wait, the pipe is not read; text stays
    // empty and a given Output becomes an empty list. A failed pipe or start returned earlier and
    // left Output as it was.
    if (si.StdOutput && (result == 0 || (result & ExitCodeFlag)))
        text = decodeOutput(si.StdOutput->ReadAll(), CodePage);
    si.StdOutput.reset();

    if (console) {
        if (Output) {
            *Output = textLines(text);
        } else if ((Flags & ecShowOutput) && !text.isEmpty()) {
            TShowProcessTextFunc f;
            {
                std::lock_guard<std::mutex> lock(g_hookMutex);
                f = g_showText;
            }
            if (f)
                f(AppName, text);
        }
    }
    g_cancel = false;
    return result;
}

quint32 ExecuteConsole(const QString &CmdLine, const QString &Dir, quint8 Flags, int TimeoutMs,
                       bool ReadExitCodeAnyway, QStringList *Output)
{
    return ExecuteAndCapture(QString(), CmdLine, Dir, Flags, TimeoutMs, ReadExitCodeAnyway, Output, 850);
}

win::ProcessHandle StartProcess(const QString &CmdLine, const QString &Dir)
{
    win::StartupInfo si;
    si.CommandLine = CmdLine;
    si.CurrentDirectory = Dir;
    win::ProcessHandle process;
    const quint32 e = win::CreateProcess(si, process);
    if (e != 0) {
        const QString msg = systemMessage(e);
        throw EProcessError(msg.isEmpty() ? SystemErrorText(e) : msg);
    }
    return process;
}

win::ProcessHandle StartProcessWithLogon(const QString &User, const QString &Domain, const QString &Password,
                                         const QString &CmdLine, const QString &Dir)
{
    win::StartupInfo si;
    si.CommandLine = CmdLine;
    si.CurrentDirectory = Dir;
    win::ProcessHandle process;
    const quint32 e = win::CreateProcessWithLogon(User, Domain, Password, si, process);
    if (e != 0) {
        QString msg = systemMessage(e);
        if (msg.isEmpty())
            msg = UnitConsts::rsErrorCode();
        throw EProcessError(msg + SafeFormat(QStringLiteral(" (0x%.8x)"), e));
    }
    return process;
}

// Neither ends the program on a time-out nor heeds CancelExecution. After 258 with
// ReadExitCodeAnyway false, the caller can wait again on the same handle; every other path closes
// it.
quint32 WaitForProcess(win::ProcessHandle &Process, int TimeoutMs, bool ReadExitCodeAnyway)
{
    quint32 result = waitFor(Process, TimeoutMs, nullptr);
    if (result == win::WaitTimeoutResult && !ReadExitCodeAnyway)
        return result; // the handle stays open for the caller
    quint32 code = 0;
    const quint32 e = win::GetExitCodeProcess(Process, code);
    if (e != 0)
        result = e;
    else if (code != 0)
        result = ExitCodeFlag | code;
    win::CloseProcess(Process);
    return result;
}

// Unlike WaitForProcess, closes the handle on every path after a successful start, since the
// caller never gets it.
quint32 ShellExecuteAndWait(const QString &FileName, const QString &Params, const QString &Dir,
                            bool ReadExitCodeAnyway, int TimeoutMs, bool Elevate)
{
    win::ProcessHandle process;
    const quint32 e = win::ShellExecute(Elevate ? QStringLiteral("runas") : QStringLiteral("open"), FileName,
                                        Params, Dir, process);
    if (e != 0)
        return e;
    quint32 result = waitFor(process, TimeoutMs, nullptr);
    const bool waitEnded = result == win::WaitTimeoutResult;
    if (!waitEnded || ReadExitCodeAnyway) {
        quint32 code = 0;
        const quint32 err = win::GetExitCodeProcess(process, code);
        if (err != 0)
            result = err;
        else if (code != 0)
            result = ExitCodeFlag | code;
    }
    // A program given up on by time-out is ended, as in ExecuteAndCapture.
    if (waitEnded)
        win::TerminateProcess(process, 1);
    win::CloseProcess(process);
    return result;
}

// Does not wait for the program. False means either that this process is elevated already or that
// the start failed; the result does not tell the two apart.
bool RunElevated(const QString &FileName, const QString &Params, const QString &Dir)
{
    if (win::tokenIsElevated())
        return false; // elevated already
    win::ProcessHandle process;
    const bool started = win::ShellExecute(QStringLiteral("runas"), FileName, Params, Dir, process) == 0;
    win::CloseProcess(process);
    return started;
}

bool RunElevatedHere(const QString &FileName, const QString &Params)
{
    return RunElevated(FileName, Params, QString());
}
