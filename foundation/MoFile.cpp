#include "MoFile.h"

#include "platform/WinSaveFile.h"

#include <QStringDecoder>

namespace {

constexpr quint32 MoMagic = 0x950412de;
constexpr quint32 MoMagicSwapped = 0xde120495;
// A catalogue file larger than this is not read.
constexpr qint64 MaxCatalogueSize = 64 * 1024 * 1024;

class TReader
{
public:
    TReader(const QByteArray &data, bool swapped) : m_data(data), m_swapped(swapped) {}

    bool Word(quint64 offset, quint32 &value) const
    {
        if (offset + 4 > quint64(m_data.size()))
            return false;
        const auto *p = reinterpret_cast<const uchar *>(m_data.constData()) + offset;
        value = m_swapped ? (quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3])
                          : (quint32(p[3]) << 24 | quint32(p[2]) << 16 | quint32(p[1]) << 8 | p[0]);
        return true;
    }

    // The text of table entry i: its bytes, which must lie inside the data and end in NUL.
    bool Text(quint32 table, quint32 i, QByteArray &text) const
    {
        quint32 length = 0, offset = 0;
        const quint64 at = quint64(table) + quint64(i) * 8;
        if (!Word(at, length) || !Word(at + 4, offset))
            return false;
        if (quint64(offset) + length >= quint64(m_data.size()))
            return false;
        text = m_data.mid(offset, length);
        return true;
    }

private:
    const QByteArray &m_data;
    bool m_swapped;
};

// The charset named in the header's Content-Type line; UTF-8 when none is named.
QByteArray headerCharset(const QByteArray &header)
{
    const qsizetype p = header.indexOf("charset=");
    if (p < 0)
        return "UTF-8";
    qsizetype e = p + 8;
    while (e < header.size() && header[e] != '\n' && header[e] != ';' && header[e] != ' ')
        ++e;
    const QByteArray cs = header.mid(p + 8, e - p - 8).trimmed();
    return cs.isEmpty() || cs == "CHARSET" ? QByteArray("UTF-8") : cs;
}

} // namespace

bool TMoCatalogue::LoadFromData(const QByteArray &data)
{
    m_entries.clear();
    m_header.clear();
    quint32 magic = 0;
    if (data.size() < 28)
        return false;
    TReader probe(data, false);
    probe.Word(0, magic);
    if (magic != MoMagic && magic != MoMagicSwapped)
        return false;
    const TReader r(data, magic == MoMagicSwapped);
    quint32 revision = 0, count = 0, origTable = 0, transTable = 0;
    r.Word(4, revision);
    r.Word(8, count);
    r.Word(12, origTable);
    r.Word(16, transTable);
    // Major revisions 0 and 1 share the layout this reader uses.
    if ((revision >> 16) > 1)
        return false;
    if (quint64(count) * 8 > quint64(data.size()))
        return false;

    // Find the header first: it names the charset of the translations.
    QList<QByteArray> keys, values;
    keys.reserve(count);
    values.reserve(count);
    QByteArray key, value;
    for (quint32 i = 0; i < count; ++i) {
        if (!r.Text(origTable, i, key) || !r.Text(transTable, i, value)) {
            m_entries.clear();
            return false;
        }
        keys.append(key);
        values.append(value);
    }
    QByteArray charset = "UTF-8";
    for (quint32 i = 0; i < count; ++i)
        if (keys[i].isEmpty()) {
            charset = headerCharset(values[i]);
            break;
        }
    QStringDecoder decoder(charset.constData());
    const bool utf8 = !decoder.isValid() || QByteArray(decoder.name()).compare("UTF-8", Qt::CaseInsensitive) == 0;
    auto decode = [&](const QByteArray &bytes) -> QString {
        if (utf8)
            return QString::fromUtf8(bytes);
        decoder.resetState();
        return decoder.decode(bytes);
    };

    m_entries.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        // A plural entry holds its forms separated by NUL; the singular is the key, the first
        // form the translation.
        QByteArray k = keys[i];
        if (const qsizetype nul = k.indexOf('\0'); nul >= 0)
            k.truncate(nul);
        QByteArray v = values[i];
        if (const qsizetype nul = v.indexOf('\0'); nul >= 0)
            v.truncate(nul);
        if (k.isEmpty()) {
            m_header = decode(v);
            continue;
        }
        if (v.isEmpty())
            continue;
        m_entries.insert(k, decode(v));
    }
    return true;
}

bool TMoCatalogue::LoadFromFile(const QString &hostPath)
{
    m_entries.clear();
    m_header.clear();
    QByteArray data;
    if (win::readPackageFile(hostPath, &data, MaxCatalogueSize) != 0)
        return false;
    return LoadFromData(data);
}
