/*
 * Turns each log call into one stamped line appended to the log file. The four public writers only
 * choose a tag and prepare the text; they meet in append, which checks under the mutex whether
 * logging is on. Setters and getters take the same mutex, so name and state can change between
 * lines.
 */
#include "transfer/ProtocolLog.h"

#include "foundation/FileUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/WholeFiles.h"
#include "platform/WinError.h"
#include "platform/WinPath.h"

#include <QDateTime>

void TProtocolLog::SetFileName(const QString &fileName)
{
    QMutexLocker lock(&m_mutex);
    m_fileName = fileName;
    // a host path is taken as it stands
    m_path = fileName.startsWith(QLatin1Char('/')) ? win::fromHostPath(fileName) : fileName;
}

QString TProtocolLog::FileName() const
{
    QMutexLocker lock(&m_mutex);
    return m_fileName;
}

void TProtocolLog::SetActive(bool active)
{
    QMutexLocker lock(&m_mutex);
    m_active = active;
}

bool TProtocolLog::Active() const
{
    QMutexLocker lock(&m_mutex);
    return m_active && !m_fileName.isEmpty();
}

// The comparison ignores case and outer blanks, and a command counts only alone or before a space:
// "pass abc" becomes "PASS ***", while "PASSIVE" passes unchanged.
QByteArray TProtocolLog::MaskSecret(const QByteArray &line)
{
    const QByteArray upper = line.trimmed().toUpper();
    for (const char *cmd : {"PASS", "ACCT"}) {
        const QByteArray c(cmd);
        if (upper == c || upper.startsWith(c + ' '))
            return c + " ***";
    }
    if (upper.startsWith("AUTH PLAIN ") || upper.startsWith("AUTH LOGIN ")) {
        return line.trimmed().left(10) + " ***";
    }
    return line;
}

void TProtocolLog::Sent(const QByteArray &line, bool secret)
{
    append("Sent", secret ? QByteArray("***") : MaskSecret(line));
}

void TProtocolLog::Received(const QByteArray &line)
{
    append("Recv", line);
}

void TProtocolLog::Status(const QString &text)
{
    append("Stat", text.toUtf8());
}

void TProtocolLog::Error(const QString &text)
{
    append("Error", text.toUtf8());
}

void TProtocolLog::append(const char *tag, const QByteArray &text)
{
    QMutexLocker lock(&m_mutex);
    if (!m_active || m_path.isEmpty())
        return;
    QByteArray clean = text;
    // Line ends inside the text become blanks, so that one entry stays one line of the file.
    clean.replace('\r', ' ').replace('\n', ' ');
    const QByteArray stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toLatin1();
    const QByteArray line = tag + QByteArray(" ") + stamp + ": " + clean + "\n";
    // Folders are created only after an append has failed for want of the path; the line is then
    // tried once more.
    if (AppendToFile(m_path, line) == int(win::ErrorPathNotFound) && ForceDirectories(ExtractFilePath(m_path)))
        AppendToFile(m_path, line);
}
