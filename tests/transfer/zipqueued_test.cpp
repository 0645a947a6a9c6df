// Entries restored and compared by workers from data read into memory (TZipRead::PrepareExtract,
// PrepareCompare): every case ends as ExtractToFile and CompareToFile end for the same entry and
// target, data, time and attributes included, and leaves no temporary file behind.
#include "ZipSupport.h"

#include "platform/WinAttributes.h"
#include "platform/WinFile.h"
#include "transfer/FileErrors.h"
#include "transfer/WorkerQueue.h"
#include "transfer/ZipThreads.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFileInfo>
#include <QtEndian>

#include <functional>

using namespace zt;

namespace {

// The archives of the cases: plain, stored, AES-256, and damaged copies of them.
struct Archives
{
    // Members are initialised in the order they are declared, so the tree has to come first: the
    // paths below are made with t.out() before the constructor body runs.
    Tree t;
    QString plain = t.out(QStringLiteral("plain.zip"));
    QString stored = t.out(QStringLiteral("stored.zip"));
    QString aes = t.out(QStringLiteral("aes.zip"));
    QString storedBad = t.out(QStringLiteral("storedbad.zip"));
    QString aesBad = t.out(QStringLiteral("aesbad.zip"));
    QString folderBit = t.out(QStringLiteral("folderbit.zip"));

    // The three sound archives are written first because the damaged ones are byte copies of them,
    // changed in place.
    Archives()
    {
        write(plain, QString(), 0, true);
        write(stored, QString(), 0, false);
        write(aes, QStringLiteral("pw"), 3, true);
        copyDamaged(stored, storedBad, QStringLiteral("text.txt"), QString());
        copyDamaged(aes, aesBad, QStringLiteral("text.txt"), QStringLiteral("pw"));
        // the folder bit on a file's central header: the data is sound, the header damaged
        QByteArray z = t.drives().read(plain);
        const QByteArray name = "text.txt";
        // Finds central directory headers by their signature. From there the name length is at
        // offset 28, the external attributes at 38 and the name at 46. A chance match inside entry
        // data changes nothing unless the name fits too.
        for (qsizetype at = z.indexOf("PK\x01\x02"); at >= 0; at = z.indexOf("PK\x01\x02", at + 4)) {
            const quint16 nameLen = qFromLittleEndian<quint16>(z.constData() + at + 28);
            if (z.mid(at + 46, nameLen) == name)
                z[at + 38] = char(z[at + 38] | 0x10);
        }
        t.drives().write(folderBit, z);
    }
    void write(const QString &name, const QString &password, int keyMode, bool compress)
    {
        TZipWrite zip(name, t.src(), 0, password, keyMode, 0);
        for (const SourceFile &f : t.files())
            zip.AddFile(t.src(f.name), compress);
        // The central directory lists the entries added before it, so it is written last;
        // copyDamaged and the header scan both depend on it.
        zip.WriteDirectory();
    }
    // Looks the entry up in the directory of the fresh copy, then changes one byte of its data.
    // Headers and stored checksum stay as they were, so the damage shows only once the data is
    // read.
    void copyDamaged(const QString &from, const QString &to, const QString &entry, const QString &password)
    {
        QFile::copy(t.host(from), t.host(to));
        TZipRead r(to, password, 0, 0);
        r.ReadDirectory();
        const TPkHeader &h = r.Directory().Header(r.Directory().IndexOf(entry));
        QFile f(t.host(to));
        f.open(QIODevice::ReadWrite);
        // Skips the 30 fixed bytes of the local header, the name and, for AES, the 11 bytes of its
        // extra field. For text.txt that is 38 or 49 bytes, and the byte changed lies 200 further
        // on. In the AES entry this is well past the salt and password check value, so the right
        // password is still accepted.
        f.seek(h.Offset + 30 + h.FName.size() + (h.CompMethod == ZipMethodAes ? 11 : 0) + 200);
        char c;
        f.getChar(&c);
        // getChar moved on by one, so step back to overwrite the byte just read. XOR with a value
        // other than zero is sure to change it: 0x41 becomes 0x14.
        f.seek(f.pos() - 1);
        f.putChar(char(c ^ 0x55));
    }
};

// What a restore left: the code, and the target's data, write time and attributes (or none).
struct Outcome
{
    quint32 code = 0;
    bool there = false;
    QByteArray data;
    qint64 mtime = 0;
    quint32 attributes = 0;
};

// When the target does not exist, data, time and attributes keep their defaults, so two restores
// that both left nothing compare equal.
Outcome outcomeOf(Tree &t, quint32 code, const QString &target)
{
    Outcome o;
    o.code = code;
    const QFileInfo fi(t.host(target));
    o.there = fi.exists();
    if (o.there) {
        o.data = t.drives().read(target);
        o.mtime = fi.lastModified().toMSecsSinceEpoch();
        o.attributes = win::getFileAttributes(target);
    }
    return o;
}

// Runs a worker on a queue's thread and waits for it, as the restore and verify tools do.
void runQueued(TWorkerThread &w)
{
    // The queue lives only in this function, so the loop below must not end before the worker has.
    // Callers then read just the results kept in the worker.
    TWorkerQueue q;
    w.SetQueue(&q);
    w.Start();
    while (!q.WaitFor(&w, 1000)) {
    }
}

// The temporary stand-ins a restore leaves beside its targets.
QStringList leftovers(Tree &t)
{
    QStringList found;
    for (QDirIterator it(t.host(QStringLiteral("C:\\out")), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString f = it.next();
        if (f.contains(QLatin1String(".~restore")))
            found << f;
    }
    return found;
}

} // namespace

// Restores each case twice into separate folders, side 0 through ExtractToFile and side 1 through
// a worker, and compares what is left. The table holds no error codes: the direct restore sets
// what is expected.
TEST(ZipQueued, RestoresEndAsExtractToFileEnds)
{
    Archives a;
    Tree &t = a.t;
    // AbsentButThere writes an older file like Old, but the worker is told that there is none, as
    // if the file had appeared after the caller looked.
    enum Target { Absent, Old, ReadOnly, AbsentButThere };
    struct Case
    {
        const char *label;
        QString archive;
        QString password;
        QString entry;
        Target target;
        bool resetArchive;
        bool keepsOld = false; // fails, and the older file stays as it was
    };
    const Case cases[] = {
        {"deflated, new target", a.plain, {}, QStringLiteral("text.txt"), Absent, false},
        {"deflated, target said absent but there", a.plain, {}, QStringLiteral("sub\\Grüße.txt"), AbsentButThere, false},
        {"stored over an older file", a.stored, {}, QStringLiteral("text.txt"), Old, false},
        {"stored over a read-only file, archive bit reset", a.stored, {}, QStringLiteral("nineteen.bin"), ReadOnly, true},
        {"empty entry", a.plain, {}, QStringLiteral("empty.txt"), Absent, false},
        {"AES entry", a.aes, QStringLiteral("pw"), QStringLiteral("sub\\deeper\\日本.txt"), Absent, false},
        {"AES entry, wrong password, older file kept", a.aes, QStringLiteral("wrong"), QStringLiteral("twenty.bin"), Old, false, true},
        {"AES entry, no password", a.aes, {}, QStringLiteral("twenty.bin"), Absent, false},
        {"damaged stored entry, older file kept", a.storedBad, {}, QStringLiteral("text.txt"), Old, false, true},
        {"damaged AES entry", a.aesBad, QStringLiteral("pw"), QStringLiteral("text.txt"), Absent, false},
        {"folder bit on a file", a.folderBit, {}, QStringLiteral("text.txt"), Absent, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        Outcome sides[2];
        for (int side = 0; side < 2; ++side) {
            // Backslashes in the entry name become underscores, so the target lies directly in its
            // side's folder: sub\deeper\日本.txt goes to side0\sub_deeper_日本.txt.
            const QString target = t.out(QStringLiteral("side%1\\").arg(side)) + QString(c.entry).replace(u'\\', u'_');
            QDir().mkpath(QFileInfo(t.host(target)).absolutePath());
            // Several cases restore text.txt to the same path, so the result of an earlier one has
            // to go first.
            QFile::remove(t.host(target));
            if (c.target != Absent) {
                QFile f(t.drives().write(target, "an older version"));
                ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                // A fixed time in 2001 makes an untouched older file look the same on both sides,
                // and unlike one written during the run.
                f.setFileTime(QDateTime::fromSecsSinceEpoch(1000000000), QFileDevice::FileModificationTime);
            }
            // Comes after the time is set, which needs the file open for writing.
            if (c.target == ReadOnly)
                ASSERT_TRUE(win::setFileAttributes(target, win::FileAttributeReadOnly));
            TZipRead zip(c.archive, c.password, 0, 0);
            zip.ReadDirectory();
            const int index = zip.Directory().IndexOf(c.entry);
            ASSERT_GE(index, 0);
            quint32 code = 0;
            if (side == 0) {
                code = zipErrorOf([&] { zip.ExtractToFile(index, target, c.resetArchive); });
            } else {
                std::unique_ptr<TZipExtractThread> w = zip.PrepareExtract(index, target, c.resetArchive);
                ASSERT_TRUE(w);
                // Has to be said before the worker starts.
                w->SetDestAbsent(c.target == Absent || c.target == AbsentButThere);
                runQueued(*w);
                code = w->ZipError();
                // RaiseExtractResult turns the worker's result into the exception a caller of
                // ExtractToFile would get, so both must carry the same code.
                EXPECT_EQ(code, zipErrorOf([&] { zip.RaiseExtractResult(*w, target); }));
            }
            sides[side] = outcomeOf(t, code, target);
        }
        EXPECT_EQ(sides[1].code, sides[0].code);
        EXPECT_EQ(sides[1].there, sides[0].there);
        EXPECT_EQ(sides[1].data, sides[0].data);
        EXPECT_EQ(sides[1].mtime, sides[0].mtime);
        EXPECT_EQ(sides[1].attributes, sides[0].attributes);
        // Searches both side folders, and targets of earlier cases are still there, so a temporary
        // file is reported by the first case that leaves it.
        EXPECT_EQ(leftovers(t), QStringList());
        // Equal sides would also result if both had destroyed the older file, so its content is
        // checked by itself.
        if (c.keepsOld) {
            EXPECT_NE(sides[1].code, 0u);
            EXPECT_EQ(sides[1].data, QByteArray("an older version"));
        }
    }
    // Checks one restored file against its source, since two sides that agree could both be wrong.
    // The name is used by a single case, so the file is still there after the loop.
    EXPECT_EQ(t.drives().read(t.out(QStringLiteral("side1\\sub_deeper_日本.txt"))), t.files()[7].data);

    // not for memory: a large entry, an entry in an earlier part of a split archive
    TZipRead plain(a.plain, QString(), 0, 0);
    plain.ReadDirectory();
    // A null worker means that the entry is not prepared for memory, and the caller has to restore
    // it another way.
    EXPECT_FALSE(plain.PrepareExtract(plain.Directory().IndexOf(QStringLiteral("random.bin")), t.out(QStringLiteral("r")), false));
    {
        // The block ends the writer's life before the parts are opened for reading.
        TZipWrite split(t.out(QStringLiteral("split.zip")), t.src(), 65536, QString(), 0, 0);
        for (const SourceFile &f : t.files())
            split.AddFile(t.src(f.name), true);
        split.WriteDirectory();
    }
    TZipRead split(t.out(QStringLiteral("split.zip")), QString(), 0, 0);
    split.ReadDirectory();
    const int first = split.Directory().IndexOf(QStringLiteral("empty.txt"));
    // Makes sure that the entry really lies in an earlier part; otherwise the null below would
    // prove nothing about split archives.
    ASSERT_LT(split.Directory().Header(first).Segment, split.NumberOfSegments());
    EXPECT_FALSE(split.PrepareExtract(first, t.out(QStringLiteral("e")), false));
}

// CompareToFile sets the expected code for each case, and the worker's result, put through
// CompareResult, has to match it.
TEST(ZipQueued, ComparesEndAsCompareToFileEnds)
{
    Archives a;
    Tree &t = a.t;
    QByteArray changed = t.files()[3].data;
    // Flipping one bit keeps the size the same, so only comparing the content can find the
    // difference.
    changed[5000] = char(changed[5000] ^ 1);
    t.drives().write(t.out(QStringLiteral("changed.txt")), changed);
    // A folder under a file's name: the path exists but holds no file to compare with, and the
    // worker reports it as missing too.
    QDir().mkpath(t.host(t.out(QStringLiteral("folder.txt"))));
    struct Case
    {
        const char *label;
        QString archive;
        QString password;
        QString entry;
        QString reference;
        bool missing;
    };
    const Case cases[] = {
        {"the same", a.plain, {}, QStringLiteral("text.txt"), t.src(QStringLiteral("text.txt")), false},
        {"the same, AES", a.aes, QStringLiteral("pw"), QStringLiteral("sub\\Grüße.txt"), t.src(QStringLiteral("sub\\Grüße.txt")), false},
        {"the same, empty", a.stored, {}, QStringLiteral("empty.txt"), t.src(QStringLiteral("empty.txt")), false},
        {"a changed byte", a.plain, {}, QStringLiteral("text.txt"), t.out(QStringLiteral("changed.txt")), false},
        {"another size", a.plain, {}, QStringLiteral("twenty.bin"), t.src(QStringLiteral("nineteen.bin")), false},
        {"wrong password", a.aes, QStringLiteral("wrong"), QStringLiteral("twenty.bin"), t.src(QStringLiteral("twenty.bin")), false},
        {"damaged entry", a.storedBad, {}, QStringLiteral("text.txt"), t.src(QStringLiteral("text.txt")), false},
        {"folder bit on a file", a.folderBit, {}, QStringLiteral("text.txt"), t.src(QStringLiteral("text.txt")), false},
        {"no reference", a.plain, {}, QStringLiteral("text.txt"), t.out(QStringLiteral("none.txt")), true},
        {"a folder as reference", a.plain, {}, QStringLiteral("text.txt"), t.out(QStringLiteral("folder.txt")), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        TZipRead zip(c.archive, c.password, 0, 0);
        zip.ReadDirectory();
        const int index = zip.Directory().IndexOf(c.entry);
        ASSERT_GE(index, 0);
        const quint32 expected = zipErrorOf([&] { zip.CompareToFile(index, c.reference); });
        std::unique_ptr<TZipCompareThread> w = zip.PrepareCompare(index, c.reference);
        ASSERT_TRUE(w);
        runQueued(*w);
        // A missing reference is a flag of its own on the worker, checked apart from the code that
        // CompareResult makes of it.
        EXPECT_EQ(w->ReferenceMissing(), c.missing);
        QString msg;
        EXPECT_EQ(TZipRead::CompareResult(*w, zip.Directory().Header(index), msg), expected);
    }
}

TEST(ZipQueued, AnEntryNotThereFailsTheRestoreWorkerAndLeavesTheComparisonToCompareToFile)
{
    Archives a;
    Tree &t = a.t;
    TZipRead zip(a.plain, QString(), 0, 0);
    zip.ReadDirectory();
    const QString target = t.out(QStringLiteral("nothing.txt"));
    // The two nearest indexes outside the valid range of 0 to Count() - 1.
    for (const int index : {-1, zip.Directory().Count()}) {
        SCOPED_TRACE(index);
        std::unique_ptr<TZipExtractThread> w = zip.PrepareExtract(index, target, false);
        // Unlike the entries not meant for memory, a bad index still gives a worker here, and the
        // error comes out when it runs.
        ASSERT_TRUE(w);
        w->SetDestAbsent(true);
        runQueued(*w);
        EXPECT_EQ(CopyErrorNumber(w->ZipError()), ceRead);
        EXPECT_FALSE(QFileInfo::exists(t.host(target)));
        EXPECT_EQ(leftovers(t), QStringList());
        // The comparison gives no worker for the same index, so the caller is left with
        // CompareToFile to report the error.
        EXPECT_FALSE(zip.PrepareCompare(index, t.src(QStringLiteral("text.txt"))));
    }
}
