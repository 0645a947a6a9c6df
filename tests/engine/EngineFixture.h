// A backup run without windows for the engine tests: a private drive table (C: holds settings,
// logs and sources, E: the destinations), the program settings the runs read, one task with its
// source entries, a host that records what the run asks and shows, and the log of the run.
#pragma once

#include "engine/BackupRun.h"
#include "engine/LocalDest.h"
#include "engine/LogService.h"
#include "engine/RunDisplay.h"

#include "foundation/ProgramSettings.h"
#include "foundation/FileUtils.h"
#include "support/TempDrives.h"
#include "foundation/ProgramContext.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <functional>
#include <memory>

namespace orvtest {

class RecordingHost : public TBackupHost
{
public:
    void SetExitCode(int Code, int AutoIndex) override
    {
        (void)AutoIndex;
        Exit = Code;
        Codes.append(Code);
    }
    int ExitCode() const override { return Exit; }
    void AddToMail(const QString &Line) override
    {
        Mail.append(Line);
        TBackupHost::AddToMail(Line);
    }
    int ShowFinalStatus(TResultStatus Kind, const QString &Title, const QString &Text1, const QString &Text2, int Colour,
                        int Timeout) override
    {
        FinalKind = Kind;
        FinalText = Text1;
        FinalSecond = Text2;
        return TBackupHost::ShowFinalStatus(Kind, Title, Text1, Text2, Colour, Timeout);
    }
    bool Confirm(const QString &Text) override
    {
        Questions.append(Text);
        if (OnConfirm)
            OnConfirm();
        return ConfirmAnswer;
    }
    bool SelectFolder(const QString &Title, const QString &StartDir, QString &Folder) override
    {
        Questions.append(Title + QLatin1Char('|') + StartDir);
        Folder = FolderAnswer;
        return !FolderAnswer.isEmpty();
    }
    void SendMail(const TMailRequest &Request, TLogService &Log) override
    {
        MailStatus = Request.Status;
        TBackupHost::SendMail(Request, Log);
    }
    bool AskProgramPassword(const QString &Title, const QString &Text, QString &Password) override
    {
        PasswordQuestions.append(Title + QLatin1Char('|') + Text);
        Password = ProgramPassword;
        return !ProgramPassword.isEmpty();
    }

    int Exit = 0;
    QList<int> Codes;
    QStringList Mail;
    QStringList Questions;
    QStringList PasswordQuestions;
    QString MailStatus; // the status handed to the mail report
    QString ProgramPassword; // empty: the password prompt is cancelled
    bool ConfirmAnswer = false;
    QString FolderAnswer; // empty: the folder dialog is cancelled
    std::function<void()> OnConfirm; // runs before the answer (a test changes the medium there)
    TResultStatus FinalKind = TResultStatus::OK;
    QString FinalText;
    QString FinalSecond; // the second line of the final status
};

// A quiet display whose message processing can run a hook (to look at the run from inside).
class HookDisplay : public TRunDisplay
{
public:
    void ProcessMessages() override
    {
        TRunDisplay::ProcessMessages();
        if (Hook)
            Hook();
    }
    // Runs on the thread of the run, between two pieces of a file's work (the file is open).
    void SetStepProgress(int Percent) override
    {
        if (StepHook && Percent < 100)
            StepHook();
        if (OnStep)
            OnStep(Percent);
    }
    void UpdatePrompt(const QString &Hint, const QString &Prompt, qint64 FileSize) override
    {
        (void)Hint, (void)FileSize;
        Shown = Prompt;
    }
    void SetStepStyle(int Style) override { StepStyles.append(Style); }
    void WriteStatus(int Index, const QString &Text) override
    {
        if (Index == 1)
            Status1 = Text;
    }
    void SetSpeed(const QString &Text) override { Speed = Text; }
    std::function<void()> Hook;
    std::function<void()> StepHook;
    std::function<void(int)> OnStep; // every per-file percentage set
    QString Shown;                   // the text of the file in work
    QString Speed; // the last speed text
    QList<int> StepStyles;
    QString Status1; // the last status line 1
};

class EngineTest : public ::testing::Test
{
protected:
    EngineTest() : drives({QStringLiteral("C"), QStringLiteral("E")}) {}

    void SetUp() override
    {
        log.Program = &program;
        program.Settings.Directories.LogDir = QStringLiteral("C:\\logs");
        program.Settings.Directories.TempDir = QStringLiteral("C:\\tmp");
        program.Settings.OtherSettings.MaxWaitTime = 1;
        program.Settings.LogSettings.LogSize = 10000;
        program.IniDir = QStringLiteral("C:\\cfg\\");
        program.DefaultLogName = QStringLiteral("C:\\cfg\\default.log");
        ForceDirectoriesFor(QStringLiteral("C:\\cfg\\x"));
        task.Settings.Destination = QStringLiteral("E:\\backup");
        task.Settings.DriveId = QStringLiteral("Drive_?");
        task.Settings.TaskLogMode = 3;
        task.Settings.CopyTimeout = 60;
        task.Settings.TaskBufferSize = 65536;
        task.Settings.FullSpeed = true;
        ctx.Options.WaitTime = program.Settings.ViewSettings.AutoWaitTime;
    }

    static void ForceDirectoriesFor(const QString &file);

    TExtensionList &addSource(const QString &path)
    {
        auto e = std::make_unique<TExtensionList>(TTimePeriod(), TSubDirMode::Normal);
        e->SPath = path;
        e->Selected = true;
        TExtensionList &ref = *e;
        task.Sources.Add(std::move(e));
        return ref;
    }

    // Opens the run's log (verbose by default), runs the loaded task and closes the log. The
    // automatic backup 1 is Auto.
    TBuResult run(int autoIndex = 0, TInteraction interaction = TInteraction::Quiet)
    {
        log.OpenLogFile(task.Settings.TaskLogMode, QStringLiteral("run.log"), false);
        ctx.Options.TaskFile = QStringLiteral("C:\\tasks\\t.buj");
        ctx.Options.AutoIndex = autoIndex;
        ctx.Options.AutoEntry = autoIndex == 1 ? Auto.get() : nullptr;
        ctx.Options.Interaction = interaction;
        TBackupRun r(ctx);
        current = &r;
        if (Prepare)
            Prepare(r);
        const TBuResult result = r.Execute();
        copied = r.FilesCopied;
        processed = r.FilesProcessed;
        errors = r.ErrorCount;
        current = nullptr;
        log.CloseLogFile(false);
        return result;
    }

    // The unattended run of a task file, as the program's run service starts it.
    TBuResult runJob(const QString &taskFile, int autoIndex = 0, TInteraction interaction = TInteraction::Quiet)
    {
        ctx.Options.TaskFile = taskFile;
        ctx.Options.AutoIndex = autoIndex;
        ctx.Options.AutoEntry = autoIndex == 1 ? Auto.get() : nullptr;
        ctx.Options.Interaction = interaction;
        return DoBackupJob(ctx);
    }

    QString logText() { return QString::fromUtf8(drives.read(QStringLiteral("C:\\logs\\run.log"))); }
    void clearLog() { QFile::remove(drives.host(QStringLiteral("C:\\logs\\run.log"))); }

    // Folders f00, f01, ... below C:\data, each of three files (n0.txt to n2.txt) and a subfolder
    // "sub" of one (deep.txt): with a dozen, more folders than the walk reads ahead at every
    // level. The number of files written.
    int writeFolderTree(int folders)
    {
        for (int f = 0; f < folders; ++f) {
            for (int i = 0; i < 3; ++i)
                drives.write(QStringLiteral("C:\\data\\f%1\\n%2.txt").arg(f, 2, 10, QLatin1Char('0')).arg(i),
                             QByteArray("file ") + QByteArray::number(f * 10 + i));
            drives.write(QStringLiteral("C:\\data\\f%1\\sub\\deep.txt").arg(f, 2, 10, QLatin1Char('0')), "deep");
        }
        return folders * 4;
    }

    // Files below the destination drive whose names hold ".tmp" (temporary copies left behind).
    QStringList temporaries()
    {
        QStringList found;
        QDirIterator it(drives.host(QStringLiteral("E:\\")), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            if (f.contains(QStringLiteral(".tmp"), Qt::CaseInsensitive))
                found << f;
        }
        return found;
    }

    TempDrives drives;
    // The program's settings and folders of the test, installed for the parts that read the
    // installed one.
    TProgramContext program;
    TProgramContextScope programScope{program};
    TTaskFile task{program};
    TLogService log;
    HookDisplay display;
    RecordingHost host;
    std::unique_ptr<TAutoTask> Auto;
    TBackupContext ctx{task, log, display, host, TRunRequest(), program};
    TBackupRun *current = nullptr;
    std::function<void(TBackupRun &)> Prepare;
    int copied = 0, processed = 0, errors = 0;
};

inline void EngineTest::ForceDirectoriesFor(const QString &file)
{
    const int p = file.lastIndexOf(QLatin1Char('\\'));
    ForceDirectories(file.left(p));
}

// What this process holds open at or below a host folder (its descriptors' targets).
inline QStringList openBelow(const QString &hostRoot)
{
    QStringList open;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)) {
        const QString target = QFile::symLinkTarget(fds.filePath(fd));
        if (target == hostRoot || target.startsWith(hostRoot + QLatin1Char('/')))
            open.append(target);
    }
    return open;
}

} // namespace orvtest
