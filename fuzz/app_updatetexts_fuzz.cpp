// Fuzz target for the texts of the update server: the version file, the location file and the
// hash file.
#include "app/UpdateRules.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString v = VersionFromText(text);
    IsNewerVersion(QStringLiteral("6.3.34"), v, 4);
    IsNewerVersion(v, QStringLiteral("6.3.34"), 3);
    QString url, file;
    if (DownloadInfoFromText(text, QStringLiteral("https://127.0.0.1/orvane/download/"), url, file)) {
        HashFileUrl(url, 1);
        HashFileUrl(url, 2);
    }
    HashTextMatches(text, QStringLiteral("9e107d9d372bb6826bd81d3542a419d6"));
    ParseLastCheck(QString::fromUtf8(text), 46371);
    return 0;
}
