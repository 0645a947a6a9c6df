// Reader of settings and task files: encoding by byte order mark, lines, sections and keys; the
// parsed content must survive a save and a second read unchanged.
#include "foundation/MemIniFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

class TFuzzIni : public TMemIniFile
{
public:
    TFuzzIni() : TMemIniFile(QString()) {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TFuzzIni ini;
    ini.LoadFromData(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    const QStringList sections = ini.ReadSections();
    for (const QString &s : sections) {
        for (const QString &k : ini.ReadSection(s)) {
            ini.ReadInteger(s, k, 0);
            ini.ReadFloat(s, k, 0);
            ini.ReadDateTime(s, k, 0);
            ini.ReadBinaryStream(s, k);
        }
    }
    const QStringList lines = ini.GetStrings();
    TFuzzIni again;
    again.LoadFromData(ini.SaveToData());
    if (again.GetStrings() != lines)
        std::abort();
    return 0;
}
