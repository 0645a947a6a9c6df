// Backup tasks to the test's FTP server (pyftpdlib on loopback).
#pragma once

#include "foundation/ProgramContext.h"
#include "support/FtpPeer.h"
#include "support/ProgramRun.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "tasks/TaskFile.h"
#include "tasks/TaskSettings.h"

#include <QDir>

#include <gtest/gtest.h>

#include <functional>

namespace orvtest {

// Points the task at Directory on the peer with its login, names as they are; the time-outs are
// ceilings that a loaded machine stays well inside.
inline void SetPeerDestination(TTaskSettings &s, const FtpPeer &peer, const QString &Directory)
{
    s.DestKind = TDestKind::Ftp;
    s.FtpPar.Host = QStringLiteral("127.0.0.1");
    s.FtpPar.Port = peer.Port();
    s.FtpPar.Username = peer.User();
    s.FtpPar.Password = peer.Password();
    s.FtpPar.Directory = Directory;
    s.FtpPar.CaseMode = TTextChange::None;
    s.FtpPar.ConnTimeout = 5000;
    s.FtpPar.ResponseTimeOut = 10000;
}

// Backups of drive C: by the real orvane, to C:\\backup or to /nightly on the peer.
class PeerBackupTest : public ::testing::Test
{
protected:
    TempDrives drives{{QStringLiteral("C")}};
    TempDir dir, server;
    FtpPeer peer;

    // Runs the backup task file at once, without a window; its exit code.
    int orvane(const QString &task)
    {
        const QString ini = dir.file(QStringLiteral("cfg/orvane.ini"));
        const QStringList args = QStringList{QStringLiteral("/force")} + headlessOptions(ini)
                                 + QStringList{QStringLiteral("/tempdir:C:\\Work"), QStringLiteral("/logdir:C:\\Logs"), task};
        return ProgramRun().args(args).drives(drives).workDir(dir.path()).run().exitCode;
    }

    void setDestination(TTaskSettings &s, bool ftp)
    {
        if (ftp)
            SetPeerDestination(s, peer, QStringLiteral("/nightly"));
        else
            s.Destination = QStringLiteral("C:\\backup");
    }

    // Saves C:\Tasks\<Name>.buj: C:\data stored in its origin layout, logged to
    // C:\Logs\<Name>.log, as Adjust leaves it. The task file's name.
    QString saveDataTask(const QString &Name, bool ftp, const std::function<void(TTaskSettings &)> &Adjust)
    {
        TTaskFile task(ProgramContext());
        task.ResetTask();
        TTaskSettings &s = task.Settings;
        setDestination(s, ftp);
        s.DestMode = StorageModes::Origin;
        s.DriveId = QStringLiteral("Drive_?");
        s.TaskLogMode = 2;
        s.TaskLogName = QStringLiteral("C:\\Logs\\") + Name + QStringLiteral(".log");
        auto e = std::make_unique<TExtensionList>(TTimePeriod(), TSubDirMode::Normal);
        e->SPath = e->VPath = QStringLiteral("C:\\data");
        e->Selected = true;
        task.Sources.Add(std::move(e));
        Adjust(s);
        QDir().mkpath(drives.host(QStringLiteral("C:\\Tasks")));
        const QString path = QStringLiteral("C:\\Tasks\\") + Name + QStringLiteral(".buj");
        EXPECT_TRUE(task.SaveTaskFile(path));
        return path;
    }
};

} // namespace orvtest
