// Reader of message catalogues: header, both byte orders, string tables, plural entries,
// charsets. A refused catalogue must hold nothing.
#include "foundation/MoFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TMoCatalogue cat;
    const bool ok = cat.LoadFromData(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!ok && !cat.IsEmpty())
        std::abort();
    cat.Lookup(QByteArray("x"));
    return 0;
}
