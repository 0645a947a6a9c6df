// The files of an archive being built, kept until the archive is in place: each comes back as it
// was added (its path, its entry's root, what the walk found of it, ratio and compression), over
// many folders and entries and past the ends of the name buffer's chunks.
#include "engine/ZipPendingFiles.h"

#include "foundation/DateTimeUtils.h"

#include <gtest/gtest.h>

namespace {

TFileInfo listed(qint64 size, quint32 attr, quint64 written)
{
    TFileInfo f;
    f.Size = size;
    f.Attr = attr;
    f.FileTime = U64ToFileTime(written);
    return f;
}

} // namespace

TEST(ZipPendingFiles, EveryFileComesBackAsItWasAdded)
{
    struct Added
    {
        QString path, root;
        qint64 size;
        quint32 attr;
        quint64 written;
        int ratio;
        bool compress;
    };
    std::vector<Added> added;
    // Two entries, folders that come back after another one, names of every length up to the
    // longest a file name has, non-Latin names, and enough of them to fill many chunks.
    const QString roots[] = {QStringLiteral("C:\\Data\\"), QStringLiteral("\\\\server\\share\\Docs\\")};
    const QString folders[] = {QStringLiteral("C:\\Data\\"), QStringLiteral("C:\\Data\\a\\b\\"),
                               QStringLiteral("\\\\server\\share\\Docs\\"), QStringLiteral("C:\\Data\\a\\b\\")};
    for (int i = 0; i < 20000; ++i) {
        const int f = (i / 700) % 4;
        const QString name = i % 997 == 0 ? QString(255, QChar(u'x' + i % 3))
                             : i % 5 == 0 ? QStringLiteral("Übersicht %1 – 東京.txt").arg(i)
                                          : QStringLiteral("f%1.dat").arg(i);
        added.push_back({folders[f] + name, roots[f == 2 ? 1 : 0], qint64(i) * 4097 + (i % 3 == 0 ? (qint64(1) << 33) : 0),
                         quint32(0x20 | (i % 2 ? 0x01 : 0)), quint64(133000000000000000ULL) + quint64(i) * 7919,
                         i % 7 == 0 ? -1 : i % 1000, i % 3 != 0});
    }
    TZipPendingFiles files;
    for (const Added &a : added)
        files.Add(a.path, a.root, listed(a.size, a.attr, a.written), a.ratio, a.compress);
    ASSERT_EQ(files.Count(), qsizetype(added.size()));
    for (qsizetype i = 0; i < files.Count(); ++i) {
        const Added &a = added[size_t(i)];
        const TZipPendingFiles::TFile f = files.At(i);
        ASSERT_EQ(f.Name, a.path) << i;
        EXPECT_EQ(f.Root, a.root) << i;
        EXPECT_EQ(f.Listed.Name, a.path.mid(a.path.lastIndexOf(u'\\') + 1)) << i;
        EXPECT_EQ(f.Listed.Size, a.size) << i;
        EXPECT_EQ(f.Listed.Attr, a.attr) << i;
        EXPECT_EQ(FileTimeToU64(f.Listed.FileTime), a.written) << i;
        EXPECT_EQ(f.Ratio, a.ratio) << i;
        EXPECT_EQ(f.Compress, a.compress) << i;
    }

    // Taken, the files go with the list they were taken into; the list starts again empty.
    const TZipPendingFiles taken = files.Take();
    EXPECT_TRUE(files.IsEmpty());
    EXPECT_EQ(taken.Count(), qsizetype(added.size()));
    EXPECT_EQ(taken.At(taken.Count() - 1).Name, added.back().path);
    files.Add(QStringLiteral("C:\\x\\y.txt"), roots[0], listed(1, 0x20, 1), 5, true);
    ASSERT_EQ(files.Count(), 1);
    EXPECT_EQ(files.At(0).Name, QStringLiteral("C:\\x\\y.txt"));
    files.Clear();
    EXPECT_TRUE(files.IsEmpty());
}
