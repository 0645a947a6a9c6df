// One file's directory entry as the workers read it before they copy.
#pragma once

#include "foundation/FileTimestamps.h"

#include <QString>

class QIODevice;

struct TFileStreamData
{
    QIODevice *FileStream = nullptr;   // not owned
    quint32 BufferSize = 0;
};

struct TFileData
{
    QString FileName;                  // name without folders
    QString FullPath;
    TFileStreamData StreamData;
    qint64 FileSize = 0;
    quint32 FileAttr = 0x20;
    TFileTimestamps TimeStamps;
};

// Empty names, size 0, attributes 0x20 (archive), times reset, no stream.
inline void InitFileData(TFileData &data)
{
    data = TFileData();
    data.TimeStamps.Reset();
}
// Reads the entry of a path (Windows path) through a directory search with every attribute:
// FileName is the part after the last "\" or ":"; true when the entry was found.
bool GetFileData(const QString &path, TFileData &data);
