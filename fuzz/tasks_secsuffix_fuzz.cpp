// Stored security-copy suffixes from task files: a value is split into suffix and numbers, built
// again, and the suffix is used to form and recognise copy names.
// Input: the stored value, a zero byte, then file names separated by newlines.
#include "tasks/SecCopyNames.h"

#include <QByteArray>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray all(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype zero = all.indexOf('\0');
    const QString stored = QString::fromUtf8(zero < 0 ? all : all.left(zero));
    const QStringList names = zero < 0 ? QStringList() : QString::fromUtf8(all.mid(zero + 1)).split(u'\n');

    QString suffix = stored;
    int maxHist = 0, minHist = 0, age = 0;
    ParseSecSuffix(suffix, maxHist, minHist, age);
    if (!stored.startsWith(suffix) || maxHist < 1 || maxHist > 99 || minHist < 1 || age < 0)
        abort();

    const FILETIME ft = UnixTimeToFileTime(1714521600);
    for (const QString &name : names) {
        ContainsBakSuffix(name, suffix, true);
        RemoveBakSuffix(name, suffix);
        const QString copy = MakeSyncCopyName(name, suffix, ft);
        IsNotSyncCopy(copy, suffix, false, true, false);
        TDateTime d;
        TryParseIsoDate(name, 1, d);
    }
    BakSuffixToMask(suffix);
    ExpandBakFileSuffix(suffix, ft);
    return 0;
}
