// The working list of the restore and clean-up tools: one entry per root folder, directory, zip
// archive, file, link or error that a scan found, each with where it is, where it goes and how it
// is stored. The confirmation window shows it and records the user's choice in it; the tools then
// work off exactly the entries that are still selected. A directory entry is followed by its file
// entries; the next directory entry ends the run. An entry keeps its own names only: the folder
// part of its paths is held once per folder, and its full paths are put together when asked for.
// Used on one thread only.
#pragma once

#include "foundation/FormatSettings.h"

#include <QHash>
#include <QList>
#include <QString>

#include <deque>
#include <memory>
#include <vector>

enum class TFileType : quint8 {
    Root,    // root folder of a scan; FSource is the base of the relative directory paths
    ZipName, // a zip archive; the following entries with FromZip are its members
    Dir,     // a directory; the file entries up to the next directory entry belong to it
    File,
    ZipFile, // accepted by the constructors only: stored as TFileType::File with FromZip
    DirUp,   // bookkeeping of the FTP restore scan
    Empty,   // an empty directory
    Target,  // bookkeeping of the restore tool
    Link,    // a junction or symbolic link, restored from a link information file
    SubRoot, // a sub-root below the root
    Error,   // an error message; the list string is the message
    NoEntry  // no entry: the kind of NoItem and of an invalid index
};

using TIndexArray = QList<int>;

bool IsFileEntry(TFileType kind);
bool IsDirEntry(TFileType kind, bool EmptyDirs);

class TFileTransferList;

// The folder part of the entries' paths: held once by the list for all entries of one folder.
struct TTransferFolder
{
    QString Source;
    QString Dest;
    const TFileTransferList *List = nullptr; // whose text pool holds the entries' own parts
};

class TFileTransferInfo
{
public:
    TFileTransferInfo() = default;

    // Where the entry is now: its folder's and its own part put together.
    QString Source() const;
    // Where it is to be restored (empty for clean-up entries).
    QString Dest() const;
    // The file-name part of Dest.
    QString Name() const;

    TFileType FType = TFileType::NoEntry;
    bool IsSelected = false;
    bool Compressed = false;
    bool ZipCompressed = false;
    bool Encrypted = false;
    bool FromZip = false;
    int DirIndex = 0;
    int FAttr = 0;
    TDateTime FTimeStamp = 0; // local time
    qint64 USize = 0; // size as restored
    qint64 FSize = 0; // size as stored

private:
    friend class TFileTransferList;
    // The entry's texts lie in its list's text pool, one after another: its list string, its
    // name (Dest less the folder's Dest) unless that is the list string, and its source name
    // (Source less the folder's Source) unless that is the name.
    QStringView text(qint64 at, quint32 size) const;
    QStringView nameText() const;
    const TTransferFolder *m_folder = nullptr; // none: a list string without entry
    qint64 m_textAt = 0;
    quint32 m_stringSize = 0;
    quint32 m_nameSize = 0;
    quint32 m_sourceSize = 0;
    bool m_nameIsString = false;
    bool m_sourceIsName = false;
};

class TFileTransferList
{
public:
    TFileTransferList();
    ~TFileTransferList();
    TFileTransferList(const TFileTransferList &) = delete;
    TFileTransferList &operator=(const TFileTransferList &) = delete;

    void Clear();
    int Count() const { return int(m_items.size()); }
    QString Strings(int Index) const { return StringView(Index).toString(); }
    // The list string without a copy: valid until the list changes.
    QStringView StringView(int Index) const;
    void SetString(int Index, const QString &Name);
    // Appends a list string without an entry object (readers then get NoItem for it).
    int AddString(const QString &AName);

    int AddItem(const QString &AName, TFileType AType, const QString &ASource, const QString &ADest,
                TDateTime ATmSt, int AAttr, int AIndex, qint64 AUSize, qint64 AFSize, bool AComp, bool AZip,
                bool AEnc, bool ASel);
    int AddItem(const QString &AName, TFileType AType, const QString &ASource, const QString &ADest,
                TDateTime ATmSt, int AAttr);
    // An entry without destination.
    int AddItem(const QString &AName, TFileType AType, const QString &ASource, TDateTime ATmSt, qint64 AFSize,
                int AAttr);
    int AddAndSelectItem(const QString &AName, TFileType AType, const QString &ASource, const QString &ADest,
                         TDateTime ATmSt, int AAttr, bool AComp = false);
    int AddError(const QString &AMsg);

    // Sets where an entry is and where it goes.
    void SetPaths(int Index, const QString &ASource, const QString &ADest);
    // Replaces source, time, attributes, index, sizes and the three storage flags of an entry, but
    // only when ATmSt is later than its time stamp (the newest version wins).
    void UpdateItem(int FIndex, const QString &ASource, TDateTime ATmSt, int AAttr, int AIndex, qint64 AUSize,
                    qint64 AFSize, bool AComp, bool AZip, bool AEnc);
    void SetError(int FIndex, const QString &AMsg);
    void UpdateIndex(int FIndex, int AIndex);
    void RemoveEntry(int Index);
    void SetFileType(int Index, TFileType ft);
    void SetSelected(int Index, bool sel);

    // The entry; NoItem for an invalid index or a slot without entry.
    TFileTransferInfo *GetFileTransferInfo(int Index) const;
    TFileType GetFileType(int Index) const;
    bool GetSelected(int Index) const;
    int IndexOfDestFile(const QString &FileName) const;
    int IndexOfSourceFile(const QString &FileName, int MaxCount = -1) const;

    // Oldest first (time stamps within one millisecond compare equal).
    void SortByDate();
    // Largest stored size first.
    void SortBySize();

    TFileTransferInfo *NoItem() const { return m_noItem.get(); }

private:
    friend class TFileTransferInfo;
    int append(const QString &AName, TFileType AType, const QString &ASource, const QString &ADest, TDateTime ATmSt,
               int AAttr, int AIndex, qint64 AUSize, qint64 AFSize, bool AComp, bool AZip, bool AEnc, bool ASel);
    // Puts the list string and the entry's own path parts (an entry: below a folder of the list)
    // into the pool.
    void setTexts(TFileTransferInfo &e, bool Entry, const QString &String, const QString &ASource,
                  const QString &ADest);
    const TTransferFolder *folderOf(QStringView Source, QStringView Dest);
    bool valid(int i) const { return i >= 0 && i < Count(); }
    bool present(int i) const { return valid(i) && m_items[size_t(i)].m_folder; }

    // The entries lie in blocks (a deque), each at its place while entries are appended, and hold
    // their paths relative to a folder of m_folders: a list of 100,000 files holds each folder's
    // paths once. Their own texts lie in one pool (no string object per entry); a text replaced
    // stays there unused until the list is cleared.
    std::deque<TFileTransferInfo> m_items;
    std::vector<char16_t> m_text;
    std::deque<TTransferFolder> m_folders;
    QHash<QString, const TTransferFolder *> m_folderIndex; // source and dest, split by a null
    const TTransferFolder *m_lastFolder = nullptr;
    std::unique_ptr<TFileTransferInfo> m_noItem;
};
