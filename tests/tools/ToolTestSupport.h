// Helpers of the tool tests: a source tree and a backup drive, backups written by the transfer
// workers in each stored form the engine writes, and a window stand-in that records what a run
// shows.
#pragma once

#include "foundation/AesLib.h"
#include "foundation/ProgramSettings.h"
#include "platform/WinAttributes.h"
#include "platform/WinPath.h"
#include "support/ProgramRun.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "support/ToolSettings.h"
#include "engine/LogService.h"
#include "engine/RunRequest.h"
#include "tools/FileTransferList.h"
#include "tools/ToolServices.h"
#include "transfer/CopyThread.h"
#include "transfer/WinCopyThread.h"
#include "transfer/ZipWrite.h"
#include "foundation/ProgramContext.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <memory>
#include <sys/stat.h>
#include <utime.h>

#include <gtest/gtest.h>

namespace tt {

// The request of an unattended tool run of a task file.
inline TRunRequest ToolRequest(const QString &taskFile, TInteraction interaction = TInteraction::Quiet)
{
    TRunRequest r;
    r.TaskFile = taskFile;
    r.Interaction = interaction;
    return r;
}

enum class Form { Plain, Gz, Gze, Enc, Zip, ZipAes };

inline const char *formName(Form f)
{
    switch (f) {
    case Form::Plain: return "plain";
    case Form::Gz: return "gz";
    case Form::Gze: return "gze";
    case Form::Enc: return "enc";
    case Form::Zip: return "zip";
    case Form::ZipAes: return "zipaes";
    }
    return "?";
}

inline bool encrypted(Form f) { return f == Form::Gze || f == Form::Enc || f == Form::ZipAes; }

inline QString storageExt(Form f)
{
    switch (f) {
    case Form::Gz: return QStringLiteral(".gz");
    case Form::Gze: return QStringLiteral(".gze");
    case Form::Enc: return QStringLiteral(".enc");
    case Form::Zip:
    case Form::ZipAes: return QStringLiteral(".zip");
    default: return QString();
    }
}

inline bool runWorker(TCopyThread &w)
{
    w.Start();
    QElapsedTimer t;
    t.start();
    while (!w.Done() && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return w.Done();
}

// Runs an outside program (zip, 7z) in a host folder; true when it ends with code 0.
inline bool runTool(const QString &program, const QStringList &args, const QString &folder)
{
    return orvtest::ProgramRun(program).args(args).workDir(folder).run().exitCode == 0;
}

inline void setMTime(const QString &host, qint64 unix)
{
    struct utimbuf t;
    t.actime = t.modtime = time_t(unix);
    ::utime(QFile::encodeName(host).constData(), &t);
}

inline qint64 mtime(const QString &host)
{
    struct stat st;
    if (::lstat(QFile::encodeName(host).constData(), &st) != 0)
        return -1;
    return qint64(st.st_mtime);
}

// Relative file paths of a host folder with their contents.
inline QMap<QString, QByteArray> treeOf(const QString &host)
{
    QMap<QString, QByteArray> m;
    QDirIterator it(host, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        m.insert(QDir(host).relativeFilePath(p), orvtest::readFile(p));
    }
    return m;
}

// Writes one backup copy of a source file (Windows paths) in a single-file form.
inline quint32 backupFile(Form f, const QString &src, const QString &dst, const QString &password = QStringLiteral("secret"))
{
    TCopyOptions o = TCopyOption::Attributes | TCopyOption::TimeStamp | TCopyOption::Overwrite;
    if (f == Form::Gz || f == Form::Gze || f == Form::ZipAes)
        o |= TCopyOption::Compress;
    if (f == Form::Zip || f == Form::ZipAes)
        o |= TCopyOption::ZipCompress;
    QDir().mkpath(QFileInfo(win::toHostPath(dst)).absolutePath());
    TEncryption enc(password.toUtf8(), 3, 65536);
    TWinCopyThread w(src, dst, encrypted(f) ? &enc : nullptr, o, true, 65536);
    EXPECT_TRUE(runWorker(w));
    return w.ErrorCode();
}

// A window stand-in: records boxes and statuses; answers password questions from a list.
class FakeUi : public TToolUi
{
public:
    QStringList infos, errors, statuses;
    QStringList passwordAnswers; // "" = cancel
    int confirmAnswer = 1;       // 1 confirm, 0 refuse
    int confirmCalls = 0;
    int passwordQuestions = 0;
    int GetPassword(const QString &, const QString &, bool, QString &Password) override
    {
        ++passwordQuestions;
        if (passwordAnswers.isEmpty() || passwordAnswers.first().isEmpty())
            return 2;
        Password = passwordAnswers.takeFirst();
        return 1;
    }
    int ShowStatus(TToolStatusKind, const QString &, const QString &Line1, const QString &, quint32, int) override
    {
        statuses.append(Line1);
        return 0;
    }
    void InfoBox(const QString &Text) override { infos.append(Text); }
    void ErrorBox(const QString &Text) override { errors.append(Text); }
    bool ConfirmFiles(const TConfirmRequest &, TFileTransferList &) override
    {
        ++confirmCalls;
        return confirmAnswer == 1;
    }
};

// A program-wide setting base for the tests.
class ToolFixture : public ::testing::Test
{
protected:
    // The program's log writes the error log of failed runs into the log folder of the settings
    // set here, as the program binds it to its own context at its start.
    void SetUp() override
    {
        settings = std::make_unique<orvtest::ToolSettings>();
        ProgramLog().Program = &ProgramContext();
    }
    void TearDown() override
    {
        ProgramLog().Program = nullptr;
        settings.reset();
    }

    QString host(const QString &w) const { return drives.host(w); }
    QString write(const QString &w, const QByteArray &data, qint64 time = 1600000000)
    {
        const QString h = drives.write(w, data);
        setMTime(h, time);
        return h;
    }

    std::unique_ptr<orvtest::ToolSettings> settings;
    orvtest::TempDrives drives{{QStringLiteral("C"), QStringLiteral("E")}};
};

// The log lines of a run (log file by Windows path).
// Makes the host folder of a Windows folder path.
inline void makeDir(const QString &windowsFolder)
{
    QDir().mkpath(win::toHostPath(windowsFolder));
}

inline QStringList logLines(const orvtest::TempDrives &drives, const QString &w)
{
    return QString::fromUtf8(drives.read(w)).split(QStringLiteral("\r\n"));
}

inline bool hasLine(const QStringList &lines, const QString &part)
{
    for (const QString &l : lines)
        if (l.contains(part))
            return true;
    return false;
}

} // namespace tt
