// Folder listings and file facts the tools' scans share (Windows paths).
#pragma once

#include "foundation/FormatSettings.h"

#include <QList>
#include <QString>

namespace toolfiles {

struct DirEntry
{
    QString name;
    quint32 attr = 0;
    quint64 writeTime = 0; // FILETIME
    qint64 size = 0;
    bool isDir() const;
    bool isLink() const;
};

// The entries of a folder (with trailing "\") matching a mask, without "." and "..". Entries
// whose name clashes by case with an earlier one are left out (they cannot be used).
QList<DirEntry> ListFolder(const QString &Folder, const QString &Mask = QStringLiteral("*"));
bool IsLinkedFolder(const QString &Path);
qint64 UnixOf(quint64 FileTime);
TDateTime LocalOf(quint64 FileTime);
TDateTime LocalOfUnix(qint64 Unix);
// The time-stamp file of a backup folder.
bool IsTimeStampFile(const QString &Name);
// A name taken from inside a backup (gzip header, zip entry) that names one file in its folder.
bool IsPlainName(const QString &Name);
QString CountPhrase(const char *Zero, const char *One, const char *Many, qint64 N);

} // namespace toolfiles
