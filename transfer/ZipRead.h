// TZipRead: opens a zip archive (as the writer makes them, or from other tools: data
// descriptors, AES entries, ZIP64, split sets), reads its central directory and extracts or
// compares single entries through worker threads while the calling thread keeps processing its
// events. Every failure raises EZipError with the archive's name in its text.
#pragma once

#include "transfer/Zip.h"

class QIODevice;

using TDirStat = std::function<void(int n, const QString &s)>;
using TGetNumStrProc = std::function<void(int Value, const QString &s)>;

class TZipRead : public TZip
{
public:
    // Opens the archive read-only ("Error opening", 0x102); a password gives it an encryption
    // object (needed for encrypted entries and names).
    TZipRead(const QString &ZipName, const QString &Password, int AKeyMode, int ABufSize);
    ~TZipRead() override;

    // Reads the central directory into Directory(). Callback (and OnReadDirStatus) get each
    // entry's index and name.
    void ReadDirectory(const TDirStat &Callback = {});
    // Entry name, empty when out of range.
    QString Filename(int Index) const;
    // Flag bit 0 of the entry, false when out of range.
    bool IsEncrypted(int Index) const;

    // Writes the entry to a file (through a temporary file beside it, which replaces the file
    // only when the entry was read completely and checked) and sets its time and attributes
    // (without the archive bit when ResetArchiveBit).
    void ExtractToFile(const TPkHeader &pkHeader, const QString &DestFilename, bool ResetArchiveBit);
    void ExtractToFile(int Index, const QString &DestFilename, bool ResetArchiveBit);
    // Writes the entry into sDest and rewinds it; false when there is no such entry.
    bool ExtractToStream(int Index, QIODevice *sDest);
    bool ExtractToStream(const QString &Filename, QIODevice *sDest);
    // Compares the entry with a file.
    void CompareToFile(const TPkHeader &pkHeader, const QString &RefFilename);
    void CompareToFile(int Index, const QString &RefFilename);
    // Asks a running worker to stop (it ends with "Terminated by user").
    void Cancel();

    void SetOnReadDirStatus(const TGetNumStrProc &handler) { FOnReadDirStatus = handler; }
    qint64 DirectoryOffset() const { return bod; }

private:
    [[noreturn]] void Fail(const QString &text, quint32 code, const QString &msg);

    TGetNumStrProc FOnReadDirStatus;
    qint64 bod = 0;
};
