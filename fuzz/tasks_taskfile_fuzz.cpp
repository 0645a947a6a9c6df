// Reader of backup task files: the bytes of a task file are read through the settings file into
// a task (settings and source entries), written out again and read a second time; the second
// writing must give the same text as the first.
#include "foundation/ProgramSettings.h"
#include "foundation/UnicodeIniFile.h"
#include "tasks/TaskFile.h"
#include "foundation/ProgramContext.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// No volume is present and nothing is asked.
class TFuzzHost : public ITaskFileHost
{
public:
    int CheckVolume(const QString &Path, const QString &, QString &Resolved, bool) override
    {
        Resolved = Path;
        return 3;
    }
};

QByteArray roundTrip(const QByteArray &data, TFuzzHost &host)
{
    TUnicodeIniFile ini(QString(), TUnicodeIniFile::TOpenMode::Read);
    ini.LoadFromData(data);
    TTaskFile task(ProgramContext(), &host);
    task.NewPeriod = TTimePeriod();
    task.LoadTaskIni(ini, QStringLiteral("C:\\Tasks\\fuzz.buj"), true, TInteraction::None);
    task.Settings.LastCrypt = task.Settings.EncryptValue(); // "ChangedEnc" is recomputed
    TUnicodeIniFile out(QString(), TUnicodeIniFile::TOpenMode::Read);
    task.WriteTaskIni(out);
    return out.SaveToData();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool init = [] {
        SetDefaultSettings(ProgramContext().Settings, QStringLiteral("C:\\Tasks"), QStringLiteral("Drv?"));
        SetTaskFileVersionSource([] { return QStringLiteral("6.1.0"); });
        return true;
    }();
    (void)init;
    TFuzzHost host;
    const QByteArray first = roundTrip(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), host);
    const QByteArray second = roundTrip(first, host);
    if (first != second)
        std::abort();
    return 0;
}
