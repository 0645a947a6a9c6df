// What the preferences tests share: a private drive table, registry and data folder, a program
// context of the test with its folders on drive C:, and the two ways a
// settings folder cannot take files: a full disk and a read-only folder.
#pragma once

#include "foundation/ProgramSettings.h"
#include "foundation/InitProg.h"
#include "platform/WinRegistry.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "foundation/ProgramContext.h"
#include "support/OwnProgramContext.h"

#include <QDir>

#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace prefstest {

class Place
{
public:
    Place()
    {
        win::setRegistryFolder(reg.path());
        m_savedData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
        program.IniDir = QStringLiteral("C:\\AppData\\orvane6\\");
        program.IniName = program.IniDir + QStringLiteral("orvane.ini");
        program.TaskFolder = QStringLiteral("C:\\Docs\\orvane\\");
        program.UserDocsDir = QStringLiteral("C:\\Docs\\");
        program.ProgTempDir = QStringLiteral("C:\\Temp\\orvane\\");
        for (const char *f : {"C:\\AppData\\orvane6\\", "C:\\Docs\\orvane\\", "C:\\Temp\\orvane\\"})
            QDir().mkpath(drives.host(QLatin1String(f)));
    }
    ~Place()
    {
        if (m_savedData.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", m_savedData);
        win::setRegistryFolder(QString());
    }
    orvtest::TempDrives drives;
    orvtest::TempDir reg, data;
    // The program's state of the test (folders on drive C:): handed to the code under test and
    // installed for the parts that read the installed one.
    orvtest::OwnProgramContext own;
    TProgramContext &program = own.program;

private:
    QByteArray m_savedData;
};

// While it lives, no file of this process may grow beyond limit bytes: writes beyond fail as
// on a full disk.
class FullDisk
{
public:
    explicit FullDisk(rlim_t limit = 4096)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = m_saved;
        small.rlim_cur = limit;
        m_ok = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FullDisk()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }
    bool ok() const { return m_ok; }

private:
    struct rlimit m_saved;
    void (*m_handler)(int) = nullptr;
    bool m_ok = false;
};

// A folder that takes no new file: a read-only mount for root (who writes everywhere else),
// else a folder without write permission. ok() false: neither could be made here.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const QString &hostFolder) : m_folder(hostFolder)
    {
        QDir().mkpath(hostFolder);
        if (::geteuid() == 0) {
            m_mounted = ::mount("tmpfs", hostFolder.toLocal8Bit().constData(), "tmpfs", MS_RDONLY, "size=64k") == 0;
            m_ok = m_mounted;
        } else {
            m_ok = QFile::setPermissions(hostFolder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
    }
    ~ReadOnlyFolder()
    {
        if (m_mounted)
            ::umount(m_folder.toLocal8Bit().constData());
        else
            QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    bool ok() const { return m_ok; }

private:
    QString m_folder;
    bool m_mounted = false;
    bool m_ok = false;
};

} // namespace prefstest
