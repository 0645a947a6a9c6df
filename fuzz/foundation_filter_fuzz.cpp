// Name filters and command lines typed by users: a filter text is set (raising only
// EFilterError) and tried on names; a command line is split, quoted again and split the same.
// Input: one byte of options, the filter text, a zero byte, then names separated by newlines.
#include "foundation/TextFilter.h"
#include "platform/WinProcess.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t options = data[0];
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const qsizetype zero = rest.indexOf('\0');
    const QString filterText = QString::fromUtf8(zero < 0 ? rest : rest.left(zero));
    const QStringList names = zero < 0 ? QStringList() : QString::fromUtf8(rest.mid(zero + 1)).split(u'\n');

    TTextFilter filter(options & 1, options & 2);
    if (options & 8)
        filter.SetSeparator(u';');
    filter.SetRegular(options & 4);
    filter.SetMode((options & 16) ? TFilterMode::Exclude : TFilterMode::Include);
    try {
        filter.SetFilter(filterText);
    } catch (const EFilterError &) {
        // the filter falls back to its match-everything text
        if (filter.Filter() != filter.MatchAll())
            abort();
    }
    for (const QString &name : names)
        filter.MatchesFilter(name);

    const QStringList args = win::CommandLineToArgv(filterText);
    QStringList again = win::CommandLineToArgv(win::ArgvToCommandLine(args));
    // The program name cannot hold a quote; every other argument comes back as it was.
    if (!args.first().contains(u'"') && again != args)
        abort();
    return 0;
}
