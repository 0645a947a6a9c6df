// Backup tasks to the test's FTP server (pyftpdlib on loopback).
#pragma once

#include "support/FtpPeer.h"
#include "tasks/TaskSettings.h"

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
    s.FtpPar.CaseMode = tcNone;
    s.FtpPar.ConnTimeout = 5000;
    s.FtpPar.ResponseTimeOut = 10000;
}

} // namespace orvtest
