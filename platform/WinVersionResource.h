// Version resources of files.
//
// A program of this system carries its version facts inside its executable, as a Windows
// program does in its resources: a block of text that the build compiles into the program
// (orv_version_resource() in cmake/Orvane.cmake). The block is a marker, then UTF-8 lines
// "Name=Value" and a NUL byte:
//   Translation=040904B0              language and code page of each string table, blank-separated
//   040904B0\CompanyName=...          the strings of a table: "<translation>\<name>=<value>"
//   040904B0\FileVersion=6.0.0.0
// Any file holding such a block has a version resource; the first block of the file counts.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace win {

struct VersionResource
{
    QStringList translations;               // "040904B0", ...
    QList<QPair<QString, QString>> strings; // "040904B0\CompanyName" -> value

    // The value of a string of a table ("040904B0", "CompanyName"); empty when missing.
    QString value(const QString &translation, const QString &name) const;
};

// Reads the version resource of a file (Windows path). False with the last error: 2/3 the file
// is missing, 1813 (resource type not found) the file has no version resource.
bool readVersionResource(const QString &path, VersionResource *resource);

// Parses the text of a block (after the marker).
VersionResource parseVersionResource(const QByteArray &text);

// The block for the given table (marker, lines, NUL), as the build embeds it.
QByteArray versionResourceBlock(const QString &translation, const QList<QPair<QString, QString>> &strings);

} // namespace win
