/*
 * Packs added files into compact records and rebuilds them on request. Add splits a path at its
 * last backslash, shares the folder entry with the preceding file where it can, appends the name
 * to a chunk and stores indices to both. At joins the pieces again, so the records stay valid only
 * together with the folder and name lists they index.
 */
#include "ZipPendingFiles.h"

#include "foundation/DateTimeUtils.h"

#include <utility>

void TZipPendingFiles::Add(const QString &Path, const QString &Root, const TFileInfo &Listed, int Ratio, bool Compress)
{
    // With no backslash lastIndexOf gives -1, so cut is 0 and the folder is empty. "C:\a\b.txt"
    // gives cut 5: folder "C:\a\", name "b.txt".
    const qsizetype cut = Path.lastIndexOf(QLatin1Char('\\')) + 1;
    const QStringView folder = QStringView(Path).left(cut);
    // Only the last folder is compared, so coming back to an earlier one adds a second entry,
    // which does no harm.
    if (m_folders.empty() || m_folders.back().Path != folder || m_folders.back().Root != Root)
        m_folders.push_back({folder.toString(), Root});
    const QStringView name = QStringView(Path).mid(cut);
    // (a name longer than a chunk takes a chunk of its own; a file name holds at most 255
    // characters)
    const qsizetype size = qMin<qsizetype>(name.size(), 0xFFFF);
    if (m_names.empty() || m_names.back().size() + size > qMax(ChunkSize, m_names.back().capacity())) {
        m_names.emplace_back();
        m_names.back().reserve(qMax(ChunkSize, size));
    }
    QString &chunk = m_names.back();
    TRecord r;
    r.Size = Listed.Size;
    r.WriteTime = FileTimeToU64(Listed.FileTime);
    r.Attr = Listed.Attr;
    r.Ratio = Ratio;
    r.Chunk = quint32(m_names.size() - 1);
    r.Folder = quint32(m_folders.size() - 1);
    // Must be read before the append below, while the chunk's size is still the name's start.
    r.NameAt = quint16(chunk.size());
    r.NameSize = quint16(size);
    r.Compress = Compress;
    chunk.append(name.left(size));
    m_files.push_back(r);
}

// i must lie in 0..Count()-1; there is no range check.
TZipPendingFiles::TFile TZipPendingFiles::At(qsizetype i) const
{
    const TRecord &r = m_files[size_t(i)];
    const TFolder &f = m_folders[r.Folder];
    TFile out;
    out.Name.reserve(f.Path.size() + r.NameSize);
    out.Name += f.Path;
    out.Name += QStringView(m_names[r.Chunk]).mid(r.NameAt, r.NameSize);
    out.Root = f.Root;
    out.Listed.Name = out.Name.mid(f.Path.size());
    out.Listed.Size = r.Size;
    out.Listed.FileTime = U64ToFileTime(r.WriteTime);
    out.Listed.Attr = r.Attr;
    out.Ratio = r.Ratio;
    out.Compress = r.Compress;
    return out;
}

void TZipPendingFiles::Clear()
{
    m_files.clear();
    m_folders.clear();
    m_names.clear();
}

// Swapping with an empty object hands the buffers over without copying and leaves this list ready
// for new files.
TZipPendingFiles TZipPendingFiles::Take()
{
    TZipPendingFiles out;
    std::swap(out.m_files, m_files);
    std::swap(out.m_folders, m_folders);
    std::swap(out.m_names, m_names);
    return out;
}
