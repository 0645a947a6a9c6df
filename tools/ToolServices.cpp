/*
 * Keeps the log and mail report of a tool run, either in a text file of its own or through the
 * engine's log service, and maps window result codes to run results. The file log gathers lines in
 * memory and appends them to the file when flushed or closed. The service log forwards each log
 * call and inherits the mail part, which reaches back through the virtual WriteToLog and
 * MailLogCopy. A run opens the log first, since that sets the level the other calls depend on, and
 * closes it last with its result code.
 */
#include "tools/ToolServices.h"

#include "engine/LogService.h"
#include "engine/MailReport.h"

#include "foundation/DateTimeUtils.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/WholeFiles.h"
#include "foundation/PathUtils.h"
#include "foundation/GetText.h"
#include "foundation/OrvUtils.h"
#include "foundation/ProgramContext.h"

#include <QCoreApplication>

namespace {

QString dateTimeText(TDateTime t)
{
    return DateTimeToStr(t);
}

} // namespace

int TToolFileLog::OpenLogFile(int LogMode, const QString &FileName, bool TempCopy)
{
    (void)TempCopy;
    // The lower three bits hold the level, so a LogMode of 11 gives level 3; the higher bits have
    // no effect in this class.
    m_level = LogMode & 7;
    m_fileName.clear();
    m_pending.clear();
    m_errors.clear();
    if (m_level == 0 || FileName.isEmpty())
        return 0;
    const QString folder = ExtractFilePath(FileName);
    if (!folder.isEmpty())
        ForceDirectories(folder);
    // Appending nothing tries the file out before the run starts. On failure m_fileName stays
    // empty, so later lines are kept in memory but never queued for a file.
    if (AppendToFile(LongPath(FileName), QByteArray()) != 0)
        return 3;
    m_fileName = FileName;
    return 0;
}

// m_lines keeps the whole run for CloseLogFile to search; m_pending holds just what the file has
// not received yet.
void TToolFileLog::put(const QString &line)
{
    m_lines.append(line);
    if (!m_fileName.isEmpty())
        m_pending.append(line);
}

void TToolFileLog::InitLog(const QString &Title)
{
    if (m_level > 0)
        put(ProgramVersionText(3) + QStringLiteral(" - ") + Title);
}

void TToolFileLog::BeginLog(const QString &Title, TDateTime StartTime)
{
    if (m_level > 0)
        put(QStringLiteral("  ==> ") + gtx("Start: ") + dateTimeText(StartTime)
            + QStringLiteral(" - ") + Title);
}

void TToolFileLog::WriteToLog(int Level, const QString &Text)
{
    // A smaller level is more important: a log at level 2 takes lines of level 1 and 2 and drops
    // those of level 3.
    if (m_level > 0 && Level <= m_level)
        put(Text);
}

void TToolFileLog::WriteErrorToLog(int Level, QChar Kind, const QString &Message, const QString &Detail1,
                                   const QString &Detail2)
{
    (void)Level;
    // Collected even with the log off, so Errors() is complete. Appending first also makes the
    // size below the number of this error, starting at 1.
    m_errors.append(Message);
    // Errors are always written while the log is on: a failure never disappears from it.
    if (m_level == 0)
        return;
    put(QStringLiteral("  *** (%1%2) ").arg(Kind).arg(m_errors.size()) + Message);
    for (const QString &d : {Detail1, Detail2})
        if (!d.isEmpty())
            put(QStringLiteral("      -> ") + d);
}

void TToolFileLog::WriteErrorSummary()
{
    if (m_errors.isEmpty() || m_level == 0)
        return;
    put(QStringLiteral("  *** ") + gtx("Summary of errors:"));
    // Lists at most 100 errors and then the number left out: 130 errors give 100 lines and "...
    // 30".
    const int n = int(qMin<qsizetype>(m_errors.size(), 100));
    for (int i = 0; i < n; ++i)
        put(QStringLiteral("      %1: ").arg(i + 1) + m_errors.at(i));
    if (m_errors.size() > n)
        put(QStringLiteral("      ... %1").arg(m_errors.size() - n));
}

void TToolFileLog::FlushLogFile()
{
    if (m_fileName.isEmpty() || m_pending.isEmpty())
        return;
    QByteArray lines;
    for (const QString &l : std::as_const(m_pending))
        lines += l.toUtf8() + "\r\n";
    AppendToFile(LongPath(m_fileName), lines);
    m_pending.clear();
}

void TToolFileLog::CloseLogFile(int ResultCode)
{
    FlushLogFile();
    // A run that did not end well leaves its header, start and status lines in the error log.
    if (ResultCode != 0 && m_level > 0 && !m_lines.isEmpty()) {
        // The first line is the header only if InitLog was the first call to write after opening.
        QStringList lines = {m_lines.first()};
        // The size test stops after the first "  ==> " line, which is the start line when BeginLog
        // follows InitLog.
        for (const QString &l : std::as_const(m_lines))
            if (l.startsWith(QLatin1String("  ==> ")) && lines.size() == 1)
                lines.append(l);
        // Searched from the end, so that the last status or error line is taken, the one nearest
        // to the run's outcome.
        for (auto it = m_lines.crbegin(); it != m_lines.crend(); ++it)
            if (it->contains(gtx("Status: ")) || it->startsWith(QLatin1String("  *** "))) {
                lines.append(*it);
                break;
            }
        const QString folder = GetLogFolder(Program ? *Program : NoProgramContext());
        if (!folder.isEmpty() && ForceDirectories(folder)) {
            QByteArray text;
            for (const QString &l : std::as_const(lines))
                text += l.toUtf8() + "\r\n";
            AppendToFile(LongPath(AddPathDelimiter(folder) + QStringLiteral("OrvErrors.log")), text);
        }
    }
    // Lines() is empty from here on, while Errors() keeps its content until the next OpenLogFile.
    m_fileName.clear();
    m_lines.clear();
}

void TToolFileLog::InitMail(TMailMode Mode, const QString &Header, const QString &Title, TDateTime StartTime)
{
    // Emptied even when mail is off, so no body of an earlier run remains; AddToMail then ignores
    // its text.
    m_mail.clear();
    m_mailOn = Mode != TMailMode::Off;
    if (!m_mailOn)
        return;
    m_mail.append(Header);
    m_mail.append(QStringLiteral("  ==> ") + gtx("Start: ") + dateTimeText(StartTime)
                  + QStringLiteral(" - ") + Title);
}

void TToolFileLog::AddToMail(const QString &Text)
{
    if (m_mailOn)
        m_mail.append(Text);
}

void TToolFileLog::SendMail(const TMailData &Data, TMailMode Mode, TDateTime StartTime, TDateTime EndTime,
                            const QString &TaskName, const QString &SubjectPrefix, const QString &BodyLine,
                            const QString &StatusLine, bool ErrorFlag, bool Interactive)
{
    // The engine's mail report with this log and this body.
    TMailRequest r;
    r.Mode = Mode;
    r.Data = Data;
    r.StartTime = StartTime;
    r.EndTime = EndTime;
    r.TaskName = TaskName;
    r.Title = SubjectPrefix;
    r.Summary = BodyLine;
    r.Status = StatusLine;
    r.HasErrors = ErrorFlag;
    r.Interaction = Interactive ? TInteraction::Prompt : TInteraction::Quiet;
    TMailLog log;
    // Lines the mail report writes go into this run's log, so the mail has to be sent before
    // CloseLogFile for them to reach the file.
    log.Write = [this](int Level, const QString &Text) { WriteToLog(Level, Text); };
    log.Mode = m_level;
    log.TempLogName = MailLogCopy();
    if (ProgramMailReport().SendMail(r, m_mail, log))
        ++m_mailsSent;
}

// ---- The log service ------------------------------------------------------------------------

TToolServiceLog::TToolServiceLog(TLogService &Service) : m_service(Service) {}

int TToolServiceLog::OpenLogFile(int LogMode, const QString &FileName, bool TempCopy)
{
    // The base class's OpenLogFile is not called, but its SendMail reads m_level, so it must be
    // set here too.
    m_level = LogMode & 7;
    m_service.TaskLogMode = LogMode;
    // Each run starts with an empty error list; CloseLogFile removes it again.
    m_service.LogErrorList = QStringList();
    return m_service.OpenLogFile(LogMode, FileName, TempCopy);
}

void TToolServiceLog::InitLog(const QString &Title)
{
    m_service.InitLog(Title);
}

void TToolServiceLog::BeginLog(const QString &Title, TDateTime StartTime)
{
    m_service.BeginLog(Title, StartTime);
}

void TToolServiceLog::WriteToLog(int Level, const QString &Text)
{
    m_service.WriteToLog(Level, Text);
    // The last line that tells how the run ended: its status, a failure to start, or what
    // ended it before anything was done. Each of them has a word at the third character; the
    // lines of the files (deeper in) are passed over without a look at the texts.
    if (Text.size() < 3 || Text.at(2) == u' ')
        return;
    // Later matches replace earlier ones. "  ==> Start: x" first leaves "Start: x", and a
    // following status line replaces it with the text behind "Status: ". The "End:" line is
    // excluded because it would otherwise overwrite that status.
    const QString status = QStringLiteral("  ") + gtx("Status: ");
    if (Text.startsWith(status))
        m_status = Text.mid(status.size());
    else if (Text.startsWith(QLatin1String("  *** ")))
        m_status = Text.mid(6);
    else if (Text.startsWith(QLatin1String("  ==> ")) && !Text.startsWith(QStringLiteral("  ==> ") + gtx("End") + u':'))
        m_status = Text.mid(6);
}

bool TToolServiceLog::Takes(int Level) const
{
    return m_service.Takes(Level);
}

void TToolServiceLog::WriteErrorToLog(int Level, QChar Kind, const QString &Message, const QString &Detail1,
                                      const QString &Detail2)
{
    m_service.WriteErrorToLog(Level, QString(Kind), Message, Detail1, Detail2);
}

void TToolServiceLog::WriteErrorSummary()
{
    m_service.WriteErrorSummary();
}

void TToolServiceLog::FlushLogFile()
{
    m_service.FlushLogFile(llShort);
}

QString TToolServiceLog::MailLogCopy()
{
    // The temporary log is closed before its name is handed out, so the mail gets a finished copy.
    if (m_service.TempLog)
        m_service.CloseTempLog();
    return m_service.TempLogName;
}

void TToolServiceLog::CloseLogFile(int ResultCode)
{
    // the error log and the count of failed runs go by the tool's result code
    const auto previous = m_service.Hooks.ResultCode;
    // The hook is replaced just for the closing call and put back afterwards, because the service
    // belongs to others and outlives this run.
    m_service.Hooks.ResultCode = [ResultCode] { return ResultCode; };
    m_service.CloseLogFile(true, m_status);
    m_status.clear();
    m_service.Hooks.ResultCode = previous;
    m_service.LogErrorList.reset();
}

void TToolUi::ProcessEvents()
{
    // The timer is invalid until first started, so the first call serves events at once. It
    // restarts after serving, so the interval counts from the end of that work.
    if (m_served.isValid() && !m_served.hasExpired(EventInterval))
        return;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    m_served.start();
}

QString MissingPasswordText()
{
    return gtx("Password is missing!");
}

TBuResult ToolResultOf(int StatusCode)
{
    // Bit 0x100 only asks for the log to be shown and is masked out first: 0x107 becomes 7, an
    // error. Codes without a case, 0 among them, count as OK.
    switch (StatusCode & ~0x100) {
    case 7: return TBuResult::Error;
    case 9: return TBuResult::Shutdown;
    case 10: return TBuResult::LogOff;
    case 11: return TBuResult::Standby;
    case 12: return TBuResult::Hibernate;
    case 13: return TBuResult::Repeat;
    default: return TBuResult::OK;
    }
}
