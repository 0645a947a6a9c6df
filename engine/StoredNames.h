// The names under which the files of one source folder are stored at a file destination (a local
// folder or an FTP folder), and the temporary names of their copies in the making.
//
// A file is stored under its destination base name (case changed, characters replaced as the
// task says) plus the storage suffix of its kind (".zip", ".gze", ".gz", ".enc" or none). Two
// source files can meet on one stored name: with compression, "x" is stored as "x.gz", and so is
// a source file "x.gz" whose type is stored uncompressed. The stored names of a folder are
// therefore settled for all its files at once: files with a storage suffix keep their names, and a
// file stored as it is whose name another file's copy takes is stored compressed instead (or,
// where that name is taken too or nothing is compressed, under its name with "~2", "~3", ...
// before its extension). Either way no file of the folder loses its copy to another's.
#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

struct TTaskSettings;

struct TStoredForm
{
    QString Base;   // destination base name
    QString Suffix; // storage suffix
    bool Compress = false;
    // Stored under another name than its own, which NaturalName (the copy of another source
    // file of the folder) takes.
    bool Moved = false;
    QString NaturalName;
    // Another file of the folder gave way to this one: what lies under the name may still be that
    // file's copy from a run before the two met.
    bool Contested = false;
    QString Name() const { return Base + Suffix; }
};

class TStoredNames
{
public:
    TStoredNames(const TTaskSettings &Settings, bool Encrypt);

    // Every file of the source folder, before Resolve.
    void Add(const QString &SourceName);
    void Resolve();

    // The stored form of a source file of the folder (one not added gets its own form).
    TStoredForm FormOf(const QString &SourceName) const;
    // Whether Name (compared without case) is the stored name of a file of the folder.
    bool IsStoredName(const QString &Name) const;
    // The temporary name of a copy that takes StoredName: never the stored name of a file of the
    // folder, and within the host's name length.
    QString TemporaryName(const QString &StoredName) const;
    // The storage suffixes, the empty one first.
    static const QStringList &StorageSuffixes();
    // The other stored forms of Base (with a storage suffix other than Suffix) that the folder
    // holds (Listed) and that are not the stored copy of another file of the folder: a new copy
    // under Base + Suffix replaces them.
    QStringList OtherForms(const QString &Base, const QString &Suffix,
                           const std::function<bool(const QString &)> &Listed) const;

private:
    TStoredForm natural(const QString &SourceName) const;
    static QString key(const QString &Name) { return Name.toLower(); }

    const TTaskSettings &S;
    bool m_encrypt;
    QStringList m_sources;
    QHash<QString, TStoredForm> m_forms; // by key of the source name
    QSet<QString> m_stored;              // keys of the stored names
    bool m_temporaryTaken = false;       // a stored name may be a temporary name
};
