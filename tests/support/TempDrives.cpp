/*
 * Keeps a private list of drives and shares backed by temporary folders and installs it as the
 * process-wide drive table. The methods that change the list edit it and then call apply(), which
 * hands the whole table over again. The constructor saves an outer fixture's table and the
 * destructor restores it, so nested fixtures must end in reverse order of their creation.
 */
#include "TempDrives.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace orvtest {

namespace {
// Which table was active before the first fixture of the process.
int g_depth = 0;
}

TempDrives::TempDrives(const QStringList &letters)
    : m_base(std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/orvdrives-XXXXXX")))
{
    // a nested fixture hands the outer table back when it ends
    m_hadOverride = g_depth > 0;
    // Only a nested fixture has a table to save; the outermost one clears the table at its end
    // instead. The copy must be taken before apply() replaces the table.
    if (m_hadOverride) {
        m_savedDrives = win::drives();
        m_savedShares = win::shares();
    }
    ++g_depth;
    for (const QString &l : letters) {
        win::Drive d;
        d.letter = l.at(0).toUpper();
        d.root = newFolder();
        // The size is read before the append, so each drive gets its own serial: the first 0x1000,
        // the second 0x1000 + 0x01010101 = 0x01011101.
        d.serial = 0x1000u + quint32(m_drives.size()) * 0x01010101u;
        d.checkMount = false;
        m_drives.append(d);
    }
    apply();
}

TempDrives::~TempDrives()
{
    // The table is switched back here, before the members are destroyed and m_base deletes the
    // folders it pointed to.
    --g_depth;
    if (m_hadOverride)
        win::setDriveTable(m_savedDrives, m_savedShares);
    else
        win::clearDriveTable();
}

QString TempDrives::newFolder()
{
    // The counter only goes up and is shared by drives and shares, so a drive removed and added
    // again gets a new, empty folder.
    const QString p = m_base->path() + QStringLiteral("/d") + QString::number(m_counter++);
    QDir().mkpath(p);
    return p;
}

void TempDrives::apply()
{
    win::setDriveTable(m_drives, m_shares);
}

// The pointer leads into m_drives, so use it before drives are added or removed.
win::Drive *TempDrives::find(QChar letter)
{
    for (win::Drive &d : m_drives) {
        if (d.letter == letter.toUpper())
            return &d;
    }
    return nullptr;
}

QString TempDrives::root(QChar letter) const
{
    for (const win::Drive &d : m_drives) {
        if (d.letter == letter.toUpper())
            return d.root;
    }
    return {};
}

QString TempDrives::host(const QString &windowsPath) const
{
    QString p = windowsPath;
    // Drops the long-path prefix: "\\?\C:\dir\a.txt" becomes "C:\dir\a.txt", which ends as the
    // root of C plus "/dir/a.txt".
    if (p.startsWith(QLatin1String("\\\\?\\")))
        p = p.mid(4);
    // Paths without a drive letter, such as "\\server\share\x", give an empty string; use
    // shareRoot() for shares.
    if (p.size() < 2 || p[1] != QLatin1Char(':'))
        return {};
    QString rest = p.mid(2);
    rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (rest.startsWith(QLatin1Char('/')))
        rest.remove(0, 1);
    const QString r = root(p[0]);
    return rest.isEmpty() ? r : r + QLatin1Char('/') + rest;
}

void TempDrives::addDrive(QChar letter, const QString &hostFolder)
{
    // Removing first keeps one entry per letter, so adding an existing letter replaces that drive
    // and resets its label, type and other facts.
    removeDrive(letter);
    win::Drive d;
    d.letter = letter.toUpper();
    d.root = hostFolder.isEmpty() ? newFolder() : QDir::cleanPath(QDir(hostFolder).absolutePath());
    // Derived from the letter, so adding it again gives the same serial: 'E' is 0x45, which makes
    // 0x00450045 + 0x2000 = 0x00452045.
    d.serial = 0x2000u + quint32(d.letter.unicode()) * 0x00010001u;
    d.checkMount = false;
    m_drives.append(d);
    apply();
}

void TempDrives::addShare(const QString &server, const QString &share, const QString &user, const QString &password)
{
    win::Share s;
    s.server = server;
    s.share = share;
    s.root = newFolder();
    s.user = user;
    s.checkMount = false;
    // Only a digest goes into the table, and without a password the field keeps its default.
    if (!password.isEmpty())
        s.passwordDigest = win::sharePasswordDigest(password);
    m_shares.append(s);
    apply();
}

QString TempDrives::shareRoot(const QString &server, const QString &share) const
{
    // Names match regardless of case, and the first match wins if a share was added twice.
    for (const win::Share &s : m_shares) {
        if (s.server.compare(server, Qt::CaseInsensitive) == 0 && s.share.compare(share, Qt::CaseInsensitive) == 0)
            return s.root;
    }
    return {};
}

void TempDrives::removeDrive(QChar letter)
{
    m_drives.removeIf([&](const win::Drive &d) { return d.letter == letter.toUpper(); });
    apply();
}

void TempDrives::setLabel(QChar letter, const QString &label)
{
    // A letter not in the table changes nothing; the other setters for a drive behave the same
    // way.
    if (win::Drive *d = find(letter))
        d->label = label;
    apply();
}

void TempDrives::setType(QChar letter, quint32 type)
{
    if (win::Drive *d = find(letter))
        d->type = type;
    apply();
}

void TempDrives::setSerial(QChar letter, quint32 serial)
{
    if (win::Drive *d = find(letter))
        d->serial = serial;
    apply();
}

void TempDrives::setFileSystem(QChar letter, const QString &name)
{
    if (win::Drive *d = find(letter))
        d->fileSystem = name;
    apply();
}

void TempDrives::setUsb(QChar letter, bool usb)
{
    if (win::Drive *d = find(letter))
        d->usb = usb;
    apply();
}

void TempDrives::setMediumPresent(QChar letter, bool present)
{
    if (win::Drive *d = find(letter))
        d->mediumPresent = present;
    apply();
}

void TempDrives::setMountChecked(QChar letter, bool checked)
{
    if (win::Drive *d = find(letter))
        d->checkMount = checked;
    apply();
}

void TempDrives::setShareMountChecked(const QString &server, const QString &share, bool checked)
{
    // Unlike shareRoot(), this goes through the whole list and changes every matching entry.
    for (win::Share &s : m_shares) {
        if (s.server.compare(server, Qt::CaseInsensitive) == 0 && s.share.compare(share, Qt::CaseInsensitive) == 0)
            s.checkMount = checked;
    }
    apply();
}

void TempDrives::setRoot(QChar letter, const QString &hostFolder)
{
    if (win::Drive *d = find(letter))
        d->root = QDir::cleanPath(QDir(hostFolder).absolutePath());
    apply();
}

QString TempDrives::write(const QString &windowsPath, const QByteArray &data) const
{
    const QString p = host(windowsPath);
    // Opening a file for writing does not create missing folders, so the parents are made first.
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(data);
    return p;
}

QByteArray TempDrives::read(const QString &windowsPath) const
{
    QFile f(host(windowsPath));
    // A file that cannot be opened reads the same as an empty one.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QString TempDrives::environmentValue() const
{
    // A snapshot: changes made to the drives afterwards do not reach a child that was given this
    // text.
    return win::driveTableText(m_drives, m_shares);
}

} // namespace orvtest
