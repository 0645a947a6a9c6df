// TUnpackThread: the common base of the workers that turn a single-file backup back into plain
// data (decrypting, unpacking gzip and one-entry zip copies, comparing). It holds their shared
// steps and the safe replacement of the file being restored: the data goes to a temporary file
// beside the target, which replaces the target only after password, header, authentication code
// and checksums were all found right. A failed restore leaves the target as it was.
#pragma once

#include "transfer/CopyThread.h"

#include <functional>

class TEncryption;
struct TZipFileInfo;

// Encrypted input above this size is decrypted into a temporary file before it is inflated.
constexpr qint64 DecryptInMemoryLimit = 1048576; // 1 MiB

// The name of the temporary stand-in of a file being restored, in the target's own folder (so
// that the final rename stays on its drive): the target's name followed by ".~restore.tmp", or
// for the alternatives Attempt 1, 2, ... by ".~restore2.tmp", ".~restore3.tmp", ...; a name that
// would not fit in 255 bytes keeps a shortened start of the target's name and a digest of the
// whole. A function of the target alone, so that the next restore of the target recognises what
// a restore that was broken off (killed) left behind. The caller creates it exclusively
// (CreateNew) and takes the next alternative when it exists. Long-path form.
QString RestoreTempName(const QString &Target, int Attempt = 0);
inline constexpr int RestoreTempAttempts = 8;

// Deletes the temporary stand-ins of Target that broken-off restores left: the plain files under
// the names RestoreTempName gives, up to the first alternative that is not there. A name for
// which Keep says yes is no leftover (a file restored under such a name). The number deleted.
int RemoveRestoreLeftovers(const QString &Target, const std::function<bool(const QString &)> &Keep = {});

class TUnpackThread : public TCopyThread
{
public:
    TUnpackThread(const QString &ASourceName, const QString &ADestName, TEncryption *AEncryption, bool ASuspend,
                  quint32 ABufSize, QThread::Priority APriority = QThread::NormalPriority);
    ~TUnpackThread() override;

protected:
    void AttachCrypting();
    void DetachCrypting();

    // Source entry, the source opened for reading and the restore target prepared: 0x10E, 0x101,
    // 0x102, 0x106 as for opening the streams of a copy. The data is written to sDest, a
    // temporary file beside DestName.
    quint32 OpenRestoreStreams();
    // The restore target alone (for data that does not come from a local file): 0x101 or
    // 0x106; sDest is then the temporary file beside DestName.
    quint32 OpenRestoreTarget();
    // Replaces the target by the written temporary file: 0 or 0x123 (could not rename).
    // Afterwards DestNameXL names the target again.
    quint32 CommitRestore();
    // The plain copy of a restore: the source's data through the temporary file, then its
    // attributes, times and the chosen extras on the target.
    quint32 RestorePlainCopy();
    // Closes the streams and deletes the temporary file; the target stays untouched.
    void DiscardRestore();
    // Ends the written data by the result of writing it: a failure (returned as it is) discards
    // the temporary file, success commits it over the target.
    quint32 EndRestore(quint32 code);

    // Unpacks the one entry of a one-entry zip copy (S at its local header) into D.
    quint32 ExtractZipEntry(QIODevice *S, QIODevice *D, quint32 &unixTime);
    // Unpacks one zip entry's data (S at the data) into D (null: checked only) as info says:
    // AES entries are decrypted and then inflated, plain ones inflated or copied and their
    // CRC-32 and size checked (Verification failed). No key: Decryption failed.
    quint32 ExtractZipData(QIODevice *S, QIODevice *D, const TZipFileInfo &info);
    // Compares R (reference) with B (backup) block by block.
    quint32 CompareStreams(QIODevice *R, QIODevice *B, bool speedLimit);

    TEncryption *FCrypting;

private:
    QString FTargetXL;  // the file being restored
    QString FTempXL;    // its temporary stand-in while the data is written
    // The target's attributes as the open saw them (InvalidFileAttributes: none there, or not
    // looked at): the commit clears them by these, without a second look at the target.
    quint32 FTargetAttr = 0xFFFFFFFFu;
};
