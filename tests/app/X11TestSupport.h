// Helpers of the tests that drive the real orvane on an X server: the text of the files a run
// left below a folder, and the calls the notification-area layer logged (ORVANE_TRAY_LOG).
#pragma once

#include "support/ProgramRun.h"
#include "support/TempDrives.h"
#include "support/XSession.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QStringList>

namespace x11test {

// A first start of the program on the test's X server: the home folder lies below drive C, and
// the settings live below that home folder, not in the tests' shared XDG folders.
inline orvtest::ProgramRun &firstStart(orvtest::ProgramRun &run, orvtest::TempDrives &drives, const QString &workDir,
                                       orvtest::XServer &x)
{
    return run.drives(drives)
        .workDir(workDir)
        .homeBelow(drives.root('C'))
        .unsetEnv(QStringLiteral("XDG_CONFIG_HOME"))
        .unsetEnv(QStringLiteral("XDG_DATA_HOME"))
        .unsetEnv(QStringLiteral("XDG_CACHE_HOME"))
        .env(QStringLiteral("DISPLAY"), x.display())
        .env(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"))
        .timeout(300000);
}

// The text of the files below a host folder whose path contains the part, one after the other.
inline QByteArray filesText(const QString &folder, const QString &part)
{
    QByteArray all;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        if (!f.contains(part, Qt::CaseInsensitive))
            continue;
        QFile file(f);
        if (file.open(QIODevice::ReadOnly))
            all += file.readAll();
    }
    return all;
}

// The lines of the layer's log, split at the tabs (texts as written, CR LF as "\r\n"):
// "add" id sound title text tip, "balloon" id sound title text, "tip" id tip, "image" id,
// "delete" id.
inline QList<QStringList> trayCalls(const QString &log)
{
    QFile f(log);
    QList<QStringList> r;
    if (f.open(QIODevice::ReadOnly))
        for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            r << line.split(QLatin1Char('\t'));
    return r;
}

// The calls, one a line (for messages of failed tests).
inline QString describe(const QList<QStringList> &calls)
{
    QStringList s;
    for (const QStringList &c : calls)
        s << c.join(QStringLiteral(" | "));
    return s.join(QLatin1Char('\n'));
}

} // namespace x11test
