/*
 * Writes the messages of a backup run to a main log and, on request, to a temporary copy, each
 * filtered by its own level. OpenLogFile chooses the names, creates the files and sets ActMode and
 * TempMode; later lines pass through WriteToLog and writeLine into block buffers. Errors can also
 * be collected in a numbered list for a closing summary. CloseLogFile adds to a separate error log
 * if needed, closes both files, prints and removes the temporary copy and resets the state. Where
 * a hook is set it takes precedence over the registered log windows.
 */
#include "LogService.h"
#include "LogWindows.h"

#include "EngineConsts.h"

#include "foundation/ProgramSettings.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/FormatSettings.h"
#include "foundation/InitProg.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/SystemInfo.h"
#include "foundation/WinApiUtils.h"
#include "foundation/ProgressModel.h"
#include "platform/WinError.h"
#include "platform/WinFile.h"
#include "platform/WinLock.h"
#include "foundation/ProgramContext.h"

#include <QThread>

namespace {

// A log in use carries a lock on one byte far beyond its end: another process that finds the
// lock taken knows the file is being written and moves to another name.
constexpr qint64 InUseLockOffset = Q_INT64_C(0x7FFFFFFF00000000);
// Lines are written in blocks of this size.
constexpr int WriteBlock = 64 * 1024;

// Not owned and may be null, so each use tests it. Whoever registers the object must set null
// before destroying it.
TLogWindows *logWindows = nullptr;

} // namespace

void SetLogWindows(TLogWindows *Windows)
{
    logWindows = Windows;
}

TLogWindows *LogWindows()
{
    return logWindows;
}

// An append-only UTF-8 text file written in blocks.
class TLogFileWriter
{
public:
    ~TLogFileWriter() { close(); }

    // 0 or the Windows error code.
    int open(const QString &path, bool markInUse)
    {
        // A writer can be reused; an earlier file is flushed and closed first.
        close();
        // The file must already exist, so callers create it beforehand. Others may read it
        // meanwhile, but a second attempt to open it for writing is refused.
        m_handle = win::createFile(LongPath(path), win::GenericWrite, win::ShareRead, win::OpenExisting);
        if (m_handle == win::InvalidHandle)
            return int(win::lastError());
        if (!win::setFilePointer(m_handle, 0, win::FileEnd)) {
            // The code is saved before close, whose own calls may overwrite the last error.
            const int e = int(win::lastError());
            close();
            return e;
        }
        // The lock belongs to the handle and disappears when the file is closed. Lying far beyond
        // the text, it does not hinder readers.
        if (markInUse)
            win::lockFile(m_handle, InUseLockOffset, 1);
        return 0;
    }

    bool isOpen() const { return m_handle != win::InvalidHandle; }

    // Lines given while the file is closed are dropped, not kept for a later open.
    void append(const QString &line)
    {
        if (!isOpen())
            return;
        m_buffer += line.toUtf8();
        m_buffer += "\r\n";
        if (m_buffer.size() >= WriteBlock)
            flush();
    }

    void flush()
    {
        if (!isOpen() || m_buffer.isEmpty())
            return;
        qint64 written = 0;
        win::writeFile(m_handle, m_buffer.constData(), m_buffer.size(), &written); // errors lose the lines
        // The buffer is emptied even after a failed write, so a full disk does not make it grow
        // without limit.
        m_buffer.clear();
    }

    void close()
    {
        if (!isOpen())
            return;
        // Has to come before the handle is closed, since flush does nothing on a closed file.
        flush();
        win::closeHandle(m_handle);
        m_handle = win::InvalidHandle;
    }

private:
    win::Handle m_handle = win::InvalidHandle;
    QByteArray m_buffer;
};

namespace {

// True when some run has the file open (in this process or another one).
bool fileInUse(const QString &path)
{
    // Opening without sharing fails while another handle holds the file. A missing file or folder
    // is not in use; any other failure, such as denied access, counts as in use, so the caller
    // moves on to another name.
    win::Handle h = win::createFile(LongPath(path), win::GenericWrite, win::ShareNone, win::OpenExisting);
    if (h == win::InvalidHandle)
        return win::lastError() != win::ErrorFileNotFound && win::lastError() != win::ErrorPathNotFound;
    // Only a probe: a lock obtained here is given back at once.
    const bool locked = !win::lockFile(h, InUseLockOffset, 1);
    if (!locked)
        win::unlockFile(h, InUseLockOffset, 1);
    win::closeHandle(h);
    return locked;
}

// A dot counts only after the last backslash: "C:\a.b\log" has no extension and comes back whole.
// Together with extensionOf, which keeps the dot, the two parts make up the full name again.
QString withoutExtension(const QString &name)
{
    const int slash = name.lastIndexOf(QLatin1Char('\\'));
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > slash ? name.left(dot) : name;
}

QString extensionOf(const QString &name)
{
    const int slash = name.lastIndexOf(QLatin1Char('\\'));
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > slash ? name.mid(dot) : QString();
}

} // namespace

QString SystemErrorInfo(quint32 ErrorCode)
{
    return SafeFormat(EngineConsts::rsSystemError(), SystemErrorText(ErrorCode));
}

// The one instance is created on the first call.
TLogService &ProgramLog()
{
    static TLogService service;
    return service;
}

// Both are defined here because destroying the owned writers needs the complete TLogFileWriter
// type.
TLogService::TLogService() = default;
TLogService::~TLogService() = default;

// Falls back to a substitute context, so callers can use the reference without testing Program.
const TProgramContext &TLogService::program() const
{
    return Program ? *Program : NoProgramContext();
}

TDateTime TLogService::now() const
{
    return Hooks.Now ? Hooks.Now() : Now();
}

// Speaks of the main log alone, and is false while that log is released, even if the temporary
// copy is open.
bool TLogService::IsOpen() const
{
    return m_log && m_log->isOpen();
}

// The two low bits hold a level from 0 to 3: mode 2 admits levels 0 to 2 but not 3. As an
// exception, mode 1 with the extra flag also admits higher lines that carry the same flag.
bool TLogService::LevelAdmits(int Mode, int Level)
{
    if ((Mode & 3) >= (Level & 3))
        return true;
    return (Mode & llExtra) && (Mode & 3) == 1 && (Level & llExtra);
}

// Returns 0 or a Windows error code. The code may also come from the temporary copy, in which case
// the main log is open and usable.
int TLogService::OpenLogFile(int Mode, const QString &FileName, bool TempCopy)
{
    int mode;
    bool startAnew;
    // A command line mode of 0 or more overrides the task's mode. Its last digit is the level and
    // a value above 10 starts a new log: 12 gives mode 2 with a fresh file, while 2 appends.
    if (CmdLogMode >= 0) {
        mode = CmdLogMode % 10;
        startAnew = CmdLogMode > 10;
    } else {
        mode = Mode;
        startAnew = (Mode & lmDeletePrevious) != 0;
    }
    // Destroying the old writers flushes and closes any log still open before the state changes.
    m_log.reset();
    m_temp.reset();
    ActMode = mode & 7;
    ErrorSummary = (mode & lmErrorSummary) != 0;
    const bool wantTemp = TempCopy || (mode & lmPrint);
    // A copy can be wanted while the main log is off; it then uses level 1.
    TempMode = wantTemp ? (ActMode > 0 ? ActMode : 1) : 0;

    int error = 0;
    if (ActMode > 0) {
        // A name with a leading backslash or a colon is used as it stands; others are placed in
        // the log folder. "run.log" goes there, "D:\Logs\run.log" does not.
        QString name;
        if (FileName.isEmpty())
            name = program().DefaultLogName;
        else if (FileName.startsWith(QLatin1Char('\\')) || FileName.contains(QLatin1Char(':')))
            name = FileName;
        else
            name = GetLogFolder(program()) + FileName;
        const QString folder = ExtractFilePath(name);
        if (!folder.isEmpty())
            ForceDirectories(folder);

        // A name another run writes to is passed over.
        QString candidate = name;
        // The number is added to the original name, so "run.log" is followed by "run-1.log" and
        // "run-2.log", not "run-1-2.log". These names end in ".log" whatever the original
        // extension was.
        for (int n = 1; FileExists(candidate, true) && fileInUse(candidate); ++n)
            candidate = withoutExtension(name) + QLatin1Char('-') + QString::number(n) + QStringLiteral(".log");
        LastLogFile = candidate;

        // Roll-over: at most one a day, since the move never replaces a file.
        QString rolledTo;
        // LogSize counts kilobytes: 500 gives 512000 bytes, or 500000 with decimal sizes. The cast
        // comes first so that the product is computed in 64 bits.
        const qint64 limit = qint64(program().Settings.LogSettings.LogSize)
                             * (program().Settings.LogSettings.DecimalSizes ? 1000 : 1024);
        if (FileExists(LastLogFile, true) && GetFileSize(LastLogFile) > limit) {
            const QString target = withoutExtension(LastLogFile) + QLatin1Char(' ')
                                   + FormatDateTime(QStringLiteral("yyyy-mm-dd"), now())
                                   + extensionOf(LastLogFile);
            // If the move fails, rolledTo stays empty and the log simply continues in the large
            // file.
            if (RenameFile(LastLogFile, target) == 0)
                rolledTo = target;
        }
        // Comes after the roll-over, so a log that was just moved aside is kept and only one still
        // under the name is deleted.
        if (startAnew)
            RemoveFile(LastLogFile, true);
        if (!FileExists(LastLogFile, true))
            error = CreateUtf8File(LongPath(LastLogFile));
        if (error == 0) {
            m_log = std::make_unique<TLogFileWriter>();
            error = m_log->open(LastLogFile, true);
            if (error != 0)
                m_log.reset();
        }
        // The temporary copy does not exist yet, so this note reaches the main log only.
        if (error == 0 && !rolledTo.isEmpty()) {
            writeLine(llShort, SafeFormat(EngineConsts::rsContinuationOf(), rolledTo));
            writeLine(llShort, QString());
        }
        if (error != 0)
            ActMode = 0;
    }
    TempLog = false;
    TempLogName.clear();
    LogHeader.clear();
    // The temporary copy is not attempted after the main log has failed.
    if (error == 0 && wantTemp) {
        const QString dir = AddPathDelimiter(
            ForceDirectoryOrDefault(program().Settings.Directories.TempDir, program().ProgTempDir));
        const QString base = dir + program().Settings.LogSettings.MailLogPrefix
                             + FormatDateTime(QStringLiteral(" yy-mm-dd hh-nn-ss"), now());
        // Runs side by side start within the same second: each mails its own copy, so a name
        // another run made is passed over.
        QString name = base + QStringLiteral(".log");
        error = CreateUtf8File(LongPath(name), true);
        // Only a name already taken leads to another try, up to the suffix -999. Any other error
        // ends the loop at once and is returned.
        for (int n = 1; error == int(win::ErrorFileExists) && n < 1000; ++n) {
            name = base + QLatin1Char('-') + QString::number(n) + QStringLiteral(".log");
            error = CreateUtf8File(LongPath(name), true);
        }
        if (error == 0) {
            m_temp = std::make_unique<TLogFileWriter>();
            error = m_temp->open(name, false);
            if (error == 0) {
                TempLog = true;
                TempLogName = name;
            } else {
                // The file was created but cannot be written, so it is removed and TempLogName
                // stays empty.
                m_temp.reset();
                RemoveFile(name, true);
            }
        }
    }
    // An empty list differs from none: WriteErrorToLog collects only while a list exists, and
    // CloseLogFile takes it away.
    LogErrorList = QStringList();
    return error;
}

// Reports a code from OpenLogFile in a message box for interactive use, or else in the Windows
// event log if that is enabled. Zero and negative codes are ignored.
void TLogService::CheckLogError(int ErrorCode, bool Interactive)
{
    if (ErrorCode <= 0)
        return;
    if (Interactive) {
        const QString text = EngineConsts::rsErrorOpeningLog() + QStringLiteral("\r\n")
                             + SystemErrorText(quint32(ErrorCode)) + QStringLiteral("\r\n") + LastLogFile;
        if (Hooks.ErrorBox)
            Hooks.ErrorBox(text);
        else if (logWindows)
            logWindows->ErrorBox(text);
    } else if (program().UseEventLog) {
        WriteEventLog(QStringLiteral("Orvane"), 1 /* error */, 1, QStringList(), 0xC000000D);
    }
}

void TLogService::InitLog(const QString &Title)
{
    // Keeps time stamps off the header lines.
    LogTime = false;
    const TProgramIdentity &identity = *program().Identity;
    QString name = identity.VersionInfo.InternalName;
    if (name.isEmpty())
        name = QStringLiteral("Orvane");
    // The header is stored because CloseLogFile repeats it in the error log. The mode appears as
    // two hexadecimal digits, so 3 is shown as "[03]".
    LogHeader = name + BitnessSuffix() + QStringLiteral(" (") + GetProgVersion(identity, 4, QStringLiteral("0.0.0.0"))
                + QStringLiteral(") [") + QStringLiteral("%1").arg(ActMode, 2, 16, QLatin1Char('0')).toUpper()
                + QStringLiteral("] - ") + Title;
    WriteToLog(llShort, LogHeader);
    WriteToLog(llLong, QStringLiteral("  ") + EngineConsts::rsOperatingSystem() + GetWindowsVersionText());
}

void TLogService::BeginLog(const QString &Title, TDateTime StartTime)
{
    // Kept for the same later use in the error log.
    LogBegin = QStringLiteral("  ==> ") + EngineConsts::rsStart() + DateTimeToStr(StartTime) + QStringLiteral(" - ")
               + Title;
    WriteToLog(llShort, LogBegin);
}

// Each file applies its own level, but ActMode decides for both about flushing. At level 3 every
// line is written at once, so little is lost if the program breaks off.
void TLogService::writeLine(int Level, const QString &Line)
{
    if (m_log && LevelAdmits(ActMode, Level)) {
        m_log->append(Line);
        if ((ActMode & 3) == 3)
            m_log->flush();
    }
    if (TempLog && m_temp && LevelAdmits(TempMode, Level)) {
        m_temp->append(Line);
        if ((ActMode & 3) == 3)
            m_temp->flush();
    }
}

// Must test the same conditions as writeLine; if they drift apart, WriteToLog drops lines that a
// file would have accepted.
bool TLogService::Takes(int Level) const
{
    return (m_log && LevelAdmits(ActMode, Level)) || (TempLog && m_temp && LevelAdmits(TempMode, Level));
}

void TLogService::WriteToLog(int Level, const QString &Text)
{
    // Cheap test first: most verbose lines of a short log go nowhere.
    if (!Takes(Level))
        return;
    // The stamp takes the place of up to four leading spaces, and deeper indentation keeps the
    // rest: of six spaces, two remain. Empty lines get no stamp and stay empty.
    if (CurrentLogMode() == 3 && LogTime && !Text.isEmpty()) {
        int cut = 0;
        while (cut < 4 && cut < Text.size() && Text.at(cut) == QLatin1Char(' '))
            ++cut;
        writeLine(Level, FormatDateTime(QStringLiteral("  hh:nn:ss.zzz:"), now()) + QLatin1Char(' ') + Text.mid(cut));
    } else {
        writeLine(Level, Text);
    }
}

void TLogService::WriteErrorToLog(int Level, const QString &Kind, const QString &Msg, const QString &Info1,
                                  const QString &Info2)
{
    QString line;
    // Errors are numbered only when a summary is wanted and the level fits the mode; otherwise the
    // plain message is logged.
    if (CurrentLogMode() >= 2 && Level <= CurrentLogMode() && ErrorSummary && LogErrorList) {
        // A placeholder is added first because the list's new size is the error's number. The
        // final text replaces it below: a second error of kind "S" becomes "(2) S: " plus the
        // message.
        LogErrorList->append(QString());
        const int n = int(LogErrorList->size());
        if (ShowErrors) {
            // The window is opened by the first error only; later ones just add their line.
            if (n == 1) {
                if (Hooks.OpenErrorList)
                    Hooks.OpenErrorList(TaskName, EngineConsts::rsSummaryOfErrors());
                else if (logWindows)
                    logWindows->OpenErrorList(TaskName, EngineConsts::rsSummaryOfErrors());
            }
            const QString item = QStringLiteral("(%1) ").arg(n) + Msg;
            if (Hooks.AddErrorListLine)
                Hooks.AddErrorListLine(item);
            else if (logWindows)
                logWindows->AddErrorListLine(item);
        }
        QString entry = QStringLiteral("(%1)").arg(n);
        if (!Kind.isEmpty())
            entry += QLatin1Char(' ') + Kind;
        entry += QStringLiteral(": ") + Msg;
        (*LogErrorList)[n - 1] = entry;
        line = QStringLiteral("  *** ") + entry;
    } else {
        line = QStringLiteral("  *** ") + Msg;
    }
    WriteToLog(Level, line);
    // The detail lines are left out of short logs unless the extra flag is set.
    if (CurrentLogMode() > 1 || (ActMode & llExtra)) {
        if (!Info1.isEmpty())
            WriteToLog(Level, QStringLiteral("      -> ") + Info1);
        if (!Info2.isEmpty())
            WriteToLog(Level, QStringLiteral("      -> ") + Info2);
    }
}

// Code 0 becomes an empty detail, which the other overload leaves out.
void TLogService::WriteErrorToLog(int Level, const QString &Kind, const QString &Msg, quint32 ErrorCode)
{
    WriteErrorToLog(Level, Kind, Msg, ErrorCode != 0 ? SystemErrorInfo(ErrorCode) : QString());
}

void TLogService::WriteErrorSummary()
{
    LogTime = false;
    if (!LogErrorList || !ErrorSummary || LogErrorList->isEmpty())
        return;
    WriteToLog(llLong, QStringLiteral("  *** ") + EngineConsts::rsSummaryOfErrors());
    const int n = int(LogErrorList->size());
    // At most 100 errors are listed. With 130 collected, the line after them reports 30 more.
    for (int i = 0; i < n && i < 100; ++i)
        WriteToLog(llLong, QStringLiteral("      => ") + LogErrorList->at(i));
    if (n > 100)
        WriteToLog(llLong, QStringLiteral("      => ") + SafeFormat(EngineConsts::rsMoreErrors(), unsigned(n - 100)));
}

// Level is the lowest log mode in which the flush takes place: called with 2, it does nothing in
// mode 1.
void TLogService::FlushLogFile(int Level)
{
    if (Level > (ActMode & 3))
        return;
    if (m_log)
        m_log->flush();
    if (m_temp)
        m_temp->flush();
}

// Closes the main file and with it the in-use mark, but keeps the writer object, by which
// ReopenLogFile knows that a log belongs to the run. The temporary copy stays open and is only
// flushed.
void TLogService::ReleaseLogFile(int Level)
{
    if (Level > (ActMode & 3))
        return;
    if (m_log)
        m_log->close();
    if (m_temp)
        m_temp->flush();
}

// Counterpart of ReleaseLogFile: continues at the end of the same file and sets the in-use mark
// again. A log that is still open is left alone.
void TLogService::ReopenLogFile(int Level)
{
    if (Level > (ActMode & 3) || !m_log)
        return;
    if (!m_log->isOpen())
        m_log->open(LastLogFile, true);
}

// TempLogName is kept, so the finished file can still be used and CloseLogFile can print and
// remove it.
void TLogService::CloseTempLog()
{
    if (m_temp)
        m_temp->close();
    m_temp.reset();
    TempLog = false;
}

void TLogService::CloseLogFile(bool ErrorLog, const QString &Status, int ResultCode)
{
    // A hook's result takes precedence over the one passed in.
    const int result = Hooks.ResultCode ? Hooks.ResultCode() : ResultCode;
    const bool portable = Hooks.IsPortable ? Hooks.IsPortable() : false;
    if (ErrorLog && result != 0 && !portable) {
        // Result 5 does not raise the failure count, yet it is still written to the error log.
        if (result != 5) {
            if (Hooks.CountFailedRun)
                Hooks.CountFailedRun();
            else if (Program)
                ++Program->ErrorCount;
        }
        ForceDirectories(GetLogFolder(program()));
        const QString errLog = GetLogFolder(program()) + QStringLiteral("OrvErrors.log");
        int e = FileExists(errLog, true) ? 0 : CreateUtf8File(LongPath(errLog));
        if (e == 0) {
            TLogFileWriter w;
            // Another writer may hold the shared error log for a moment, so a failed attempt is
            // followed by a pause of two seconds. If both fail, the entry is left out.
            for (int attempt = 0; attempt < 2; ++attempt) {
                if (w.open(errLog, false) == 0)
                    break;
                if (Hooks.Sleep)
                    Hooks.Sleep(2000);
                else
                    QThread::msleep(2000);
            }
            if (w.isOpen()) {
                // The header and start line saved by InitLog and BeginLog make the entry
                // understandable by itself. The lines collect in the buffer and normally go out
                // together on closing.
                w.append(LogHeader);
                w.append(LogBegin);
                w.append(QStringLiteral("  *** ") + (Status.isEmpty() ? BackupResultText(result) : Status));
                w.append(QString());
                w.close();
            }
        }
    }
    // The blank line separates this run from the next. ActMode must still be set here, or
    // writeLine would not admit it.
    if (ActMode > 0 && m_log) {
        writeLine(llShort, QString());
        m_log->close();
    }
    m_log.reset();
    if (m_temp)
        m_temp->close();
    m_temp.reset();
    ActMode = 0;
    TempMode = 0;
    // Printing has to wait until the copy is closed, which writes its last buffered lines, and
    // must come before the file is deleted below.
    if ((TaskLogMode & lmPrint) && !TempLogName.isEmpty()) {
        if (Hooks.PrintFile)
            Hooks.PrintFile(TempLogName);
        else if (logWindows)
            logWindows->PrintFile(TempLogName, program().Settings.PrinterSettings);
    }
    // From here on the copy is gone; whoever needs its content must have read it before this
    // method is called.
    if (!TempLogName.isEmpty()) {
        RemoveFile(TempLogName, true);
        TempLogName.clear();
    }
    TempLog = false;
    LogErrorList.reset();
    if (ShowErrors) {
        if (Hooks.CloseErrorList)
            Hooks.CloseErrorList();
        else if (logWindows)
            logWindows->CloseErrorList();
    }
}
