// A private drive table for one test: each drive letter maps to a fresh temporary folder,
// so a test never touches the real drives. The previous table comes back when the object goes.
//
//   orvtest::TempDrives drives;                 // "C:" only
//   orvtest::TempDrives drives({"C", "E"});     // "C:" and "E:"
//   drives.setLabel('E', "BACKUP");
//   drives.setType('E', win::DriveRemovable);
//   QFile f(drives.host("E:\\dir\\file.txt"));
#pragma once

#include "platform/WinDrives.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace orvtest {

class TempDrives
{
public:
    explicit TempDrives(const QStringList &letters = {QStringLiteral("C")});
    ~TempDrives();
    TempDrives(const TempDrives &) = delete;
    TempDrives &operator=(const TempDrives &) = delete;

    // Host folder of a drive root.
    QString root(QChar letter) const;
    // Host path of a Windows path on one of the drives (no case matching, no name mapping).
    QString host(const QString &windowsPath) const;

    // Adds a drive (a fresh folder unless hostFolder is given) or a share.
    void addDrive(QChar letter, const QString &hostFolder = {});
    void addShare(const QString &server, const QString &share, const QString &user = {},
                  const QString &password = {});
    QString shareRoot(const QString &server, const QString &share) const;
    void removeDrive(QChar letter);

    // Facts of a drive.
    void setLabel(QChar letter, const QString &label);
    void setType(QChar letter, quint32 type);
    void setSerial(QChar letter, quint32 serial);
    void setFileSystem(QChar letter, const QString &name);
    void setUsb(QChar letter, bool usb);
    void setMediumPresent(QChar letter, bool present);
    // The drives and shares made here stand for mounted volumes (their folders are no mount
    // points, so the mount check is off). Turned on, a removable or network drive or a share
    // reads as unmounted: its folder is no mount point.
    void setMountChecked(QChar letter, bool checked);
    void setShareMountChecked(const QString &server, const QString &share, bool checked);
    // Moves a drive letter to another host folder (a small mount, say).
    void setRoot(QChar letter, const QString &hostFolder);

    // Writes a file by Windows path (parent folders made); returns its host path.
    QString write(const QString &windowsPath, const QByteArray &data) const;
    QByteArray read(const QString &windowsPath) const;

    // The table as ORVANE_DRIVES text, for child processes.
    QString environmentValue() const;

    QList<win::Drive> drives() const { return m_drives; }

private:
    void apply();
    win::Drive *find(QChar letter);
    QString newFolder();

    std::unique_ptr<QTemporaryDir> m_base;
    QList<win::Drive> m_drives;
    QList<win::Share> m_shares;
    bool m_hadOverride = false;
    QList<win::Drive> m_savedDrives;
    QList<win::Share> m_savedShares;
    int m_counter = 0;
};

} // namespace orvtest
