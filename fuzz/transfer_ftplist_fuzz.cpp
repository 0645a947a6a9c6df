// Fuzz target for the readers of FTP server output: listings (MLSD, Unix and Windows LIST lines),
// replies, passive addresses, quoted paths and times.
#include "transfer/FtpListParser.h"
#include "transfer/FtpReply.h"

#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList lines = SplitListingLines(text);
    const TDateTime now = EncodeDateTime(2026, 6, 1, 12, 0, 0);
    ParseFtpListing(lines, true, now);
    ParseFtpListing(lines, false, now);

    TFtpReplyReader reader;
    for (const QString &line : lines) {
        if (reader.Feed(line) != TFtpReplyReader::TState::More)
            reader.Reset();
        QString host;
        quint16 port;
        ParsePasvReply(line, host, port);
        ParseEpsvReply(line, port);
        ExtractQuotedPath(line);
        ExtractLastQuoted(line);
        TDateTime t;
        if (ParseFtpTime(line, t))
            FormatFtpTime(t);
    }
    return 0;
}
