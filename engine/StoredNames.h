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
// before its extension). Either way no file of the folder loses its copy to another's. A file
// whose name is one the program keeps for its own files ("*.orvlink", "$TimeStamp.orvu") is moved
// the same way, so that it is never taken for one of them.
//
// The record answers both ways: the stored name of a source file (FormOf), and the source file
// of a stored name (SourceOf), which the synchronisation asks before it takes a stored file for
// an orphan. The names the run derives in the folder (security copies, synchronisation copies,
// replacement names) pass through FreeName, so that none lands on a stored copy.
#pragma once

#include "platform/FoldCase.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>

struct TTaskSettings;

// The key of a name the engine's listings and records compare without case: its lower-case form
// (names are mostly ASCII, lowered without the character tables).
inline QString NameKey(const QString &Name) { return win::lowerName(Name); }

struct TStoredForm
{
    QString Base;   // destination base name
    QString Suffix; // storage suffix
    bool Compress = false;
    // Stored under another name than its own, which NaturalName (the copy of another source
    // file of the folder) takes.
    bool Moved = false;
    QString NaturalName;
    // Another file of the folder gave way to this one, or this name is another storage form of
    // another file's name: what lies under the name may still be that file's copy from a run
    // before the two met (or before the task's compression changed).
    bool Contested = false;
    // Stored under its numbered name because its own is one the program keeps for its files.
    bool Reserved = false;
    QString Name() const { return Base + Suffix; }
};

// The order in which the names of a folder's files are settled: without case (as
// QString::compare without case orders them), names that differ in case only in their exact order.
bool SourceNameBefore(const QString &A, const QString &B);

class TStoredNames
{
public:
    TStoredNames(const TTaskSettings &Settings, bool Encrypt);

    // Every file of the source folder, before Resolve: each name once, and of names alike but for
    // case only the first (as a folder's listing gives them, which reports the second).
    void Add(const QString &SourceName);
    void Resolve();
    // Adds the files of the source folder Folder as the walk takes them (no folders, no second
    // name that differs from another only by case, no lock file) and resolves. False when the
    // folder could not be listed completely (Error, when given, then holds the listing's error).
    bool ReadSourceFolder(const QString &Folder, quint32 *Error = nullptr);

    // The stored form of a source file of the folder (one not added gets its own form).
    TStoredForm FormOf(const QString &SourceName) const;
    // Whether Name (compared without case) is the stored name of a file of the folder.
    bool IsStoredName(const QString &Name) const;
    // The source file stored under StoredName (compared without case); empty when none.
    QString SourceOf(const QString &StoredName) const;
    // A name the run derives in the folder for a copy with the storage suffix Suffix: Name +
    // Suffix unless that is the stored name of a file of the folder, else the first numbered
    // form of Name (plus Suffix) that is none.
    QString FreeName(const QString &Name, const QString &Suffix = QString()) const;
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
    static QString key(const QString &Name) { return NameKey(Name); }
    bool resolveAsTheyAre();
    const QHash<QString, QString> &stored() const;

    const TTaskSettings &S;
    bool m_encrypt;
    QStringList m_sources;
    QHash<QString, TStoredForm> m_forms; // by key of the source name
    bool m_temporaryTaken = false;       // a stored name may be a temporary name
    // Every file of the folder is stored under its own name, and no stored name is another
    // storage form of a second one (resolveAsTheyAre): no table of forms, and the stored names
    // are put into their table at the first look-up of one (most folders of a run that finds
    // nothing to copy have none).
    bool m_asTheyAre = false;
    mutable QHash<QString, QString> m_stored; // source names by key of their stored names
    mutable std::atomic<bool> m_storedMade{true};
    mutable std::mutex m_storedLock;
};
