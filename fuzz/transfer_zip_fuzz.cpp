// Reader of zip archives: end records, ZIP64 records, central directory with its extra fields and
// encrypted names, local headers and the entry data (inflated, decrypted, checked).
#include "platform/WinPath.h"
#include "transfer/ZipRead.h"
#include "transfer/ZipUtils.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <cstddef>
#include <cstdint>

namespace {

// Takes at most 16 MiB and then refuses writes, so that a bomb ends early.
class BoundedSink : public QIODevice
{
public:
    BoundedSink() { open(QIODevice::WriteOnly); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 len) override
    {
        if (m_total + len > (16 << 20))
            return -1;
        m_total += len;
        return len;
    }

private:
    qint64 m_total = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QTemporaryFile f(QDir::tempPath() + QStringLiteral("/zipfuzz-XXXXXX.zip"));
    if (!f.open())
        return 0;
    f.write(reinterpret_cast<const char *>(data), qint64(size));
    f.flush();
    const QString name = win::fromHostPath(f.fileName());
    f.seek(0);
    GetZipEntryCount(&f);
    TGzFileInfo info;
    GetZipFileInfo(name, info);
    int mode = 0;
    IsZipEncrypted(name, mode);
    try {
        TZipRead zip(name, QStringLiteral("pw"), 0, 65536);
        try {
            zip.ReadDirectory();
        } catch (const EZipError &) {
        }
        for (int i = 0; i < zip.Directory().Count() && i < 16; ++i) {
            BoundedSink sink;
            try {
                zip.ExtractToStream(i, &sink);
            } catch (const EZipError &) {
            }
        }
    } catch (const EZipError &) {
    }
    return 0;
}
