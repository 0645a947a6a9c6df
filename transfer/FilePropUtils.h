// Document summary properties (title, author, keywords and the other property sets that a
// file system can keep beside a file's data).
//
// The host file systems keep no such property sets, so there is never anything to copy here:
// reading gives an empty summary, writing an empty summary succeeds, and writing a non-empty
// one fails with STG_E_INVALIDFUNCTION as on a file system without property-set support.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>
#include <QVariant>

struct TFileProperty
{
    quint32 PropId = 0;
    QVariant PropVariant;   // empty when the value could not be read
};
using TFilePropertyArray = QList<TFileProperty>;

struct TFilePropertySet
{
    QUuid FormatId;
    TFilePropertyArray PropArray;
};
using TFileSummary = QList<TFilePropertySet>;

// HRESULT of a file system without property sets.
constexpr quint32 StgInvalidFunction = 0x80030001u;

// Every property set of a file (plain path); result 0 = success.
quint32 ReadFileSummary(const QString &FileName, TFileSummary &Summary);
// Writes property sets to a file; an empty summary succeeds without touching the file.
quint32 WriteFileSummary(const QString &FileName, const TFileSummary &Summary);
// ReadFileSummary of Source, then WriteFileSummary to Dest when the read succeeded.
quint32 CopyFileSummary(const QString &Source, const QString &Dest);
