// Helpers of the zip archive tests: a private drive "C:" with a small source tree, writing an
// archive of it and reading entries back.
#pragma once

#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "transfer/ZipRead.h"
#include "transfer/ZipWrite.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QString>

#include <gtest/gtest.h>

namespace zt {

inline QByteArray randomBytes(int n, quint32 seed = 7)
{
    QByteArray d(n, Qt::Uninitialized);
    QRandomGenerator g(seed);
    for (char &c : d)
        c = char(g.bounded(256));
    return d;
}

inline QByteArray textBytes(int n)
{
    QByteArray d;
    int i = 0;
    while (d.size() < n)
        d += "line " + QByteArray::number(i++) + " of a file that compresses well\n";
    d.resize(n);
    return d;
}

struct SourceFile
{
    QString name; // relative, with "\"
    QByteArray data;
};

// The tree most tests archive: empty, AE-2 and AE-1 sized, compressible and random files, a
// Western European and a non-OEM name, a subfolder and an empty folder.
inline QList<SourceFile> sampleTree()
{
    return {
        {QStringLiteral("empty.txt"), QByteArray()},
        {QStringLiteral("nineteen.bin"), randomBytes(19, 1)},
        {QStringLiteral("twenty.bin"), randomBytes(20, 2)},
        {QStringLiteral("text.txt"), textBytes(70000)},
        {QStringLiteral("random.bin"), randomBytes(300000, 3)},
        {QStringLiteral("sub\\Grüße.txt"), textBytes(1234)},
        {QStringLiteral("sub\\§ and ¶.txt"), textBytes(77)},
        {QStringLiteral("sub\\deeper\\日本.txt"), randomBytes(4000, 4)},
    };
}

class Tree
{
public:
    explicit Tree(const QList<SourceFile> &files = sampleTree()) : m_files(files)
    {
        for (const SourceFile &f : m_files)
            m_drives.write(src(f.name), f.data);
        QDir().mkpath(m_drives.host(src(QStringLiteral("emptydir"))));
        QDir().mkpath(m_drives.host(QStringLiteral("C:\\out")));
    }
    QString src(const QString &rel = QString()) const { return QStringLiteral("C:\\src\\") + rel; }
    QString out(const QString &rel) const { return QStringLiteral("C:\\out\\") + rel; }
    QString host(const QString &win) const { return m_drives.host(win); }
    const QList<SourceFile> &files() const { return m_files; }
    orvtest::TempDrives &drives() { return m_drives; }

    // Adds every file (compressed) and the two folders.
    void addAll(TZipWrite &zip) const
    {
        zip.AddDir(src(QStringLiteral("sub")));
        for (const SourceFile &f : m_files)
            zip.AddFile(src(f.name), true);
        zip.AddDir(src(QStringLiteral("emptydir")));
    }

private:
    orvtest::TempDrives m_drives;
    QList<SourceFile> m_files;
};

inline QByteArray extract(TZipRead &zip, const QString &name)
{
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::ReadWrite);
    if (!zip.ExtractToStream(name, &b))
        ADD_FAILURE() << "no entry " << name.toStdString();
    return out;
}

// Runs f and returns the ZipError it raised (0 when it raised none).
template <class F>
quint32 zipErrorOf(F &&f)
{
    try {
        f();
    } catch (const EZipError &e) {
        return e.ZipError;
    }
    return 0;
}

} // namespace zt
