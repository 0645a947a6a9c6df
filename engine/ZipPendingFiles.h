// The files of a zip archive being built that wait for the archive to be in place (only then do
// they count as copied, get their log line and have their source cleared or deleted). A run into
// one archive keeps every file of the run here until its end, so a file takes a fixed record and
// its name a place in a shared buffer; its folder and its entry's root are kept once for all the
// files of the folder.
#pragma once

#include "foundation/FileUtils.h"

#include <QString>

#include <deque>
#include <vector>

class TZipPendingFiles
{
public:
    // One file as it was added: its source path, the root of its entry, the file as the walk
    // found it (size, attributes and write time), the compression ratio and whether it was
    // compressed.
    struct TFile
    {
        QString Name;
        QString Root;
        TFileInfo Listed;
        int Ratio = -1;
        bool Compress = false;
    };

    // Path: the source path (folder and name); only Listed's size, attributes and write time
    // are kept.
    void Add(const QString &Path, const QString &Root, const TFileInfo &Listed, int Ratio, bool Compress);
    qsizetype Count() const { return qsizetype(m_files.size()); }
    bool IsEmpty() const { return m_files.empty(); }
    TFile At(qsizetype i) const;
    void Clear();
    // Empties the list into the returned one.
    TZipPendingFiles Take();

private:
    struct TFolder
    {
        QString Path; // with its trailing separator
        QString Root;
    };
    struct TRecord
    {
        qint64 Size = 0;
        quint64 WriteTime = 0; // FILETIME
        quint32 Attr = 0;
        qint32 Ratio = -1;
        quint32 Chunk = 0;     // the name's chunk of m_names
        quint32 Folder = 0;    // in m_folders
        quint16 NameAt = 0;    // where the name begins in its chunk
        quint16 NameSize = 0;
        bool Compress = false;
    };
    // The names lie in chunks of a fixed capacity (a name that does not fit into the last one
    // begins a new one): the list grows without moving what it holds.
    static constexpr qsizetype ChunkSize = 16384;

    std::deque<TRecord> m_files;
    std::vector<TFolder> m_folders;
    std::vector<QString> m_names;
};
