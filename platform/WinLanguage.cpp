/*
 * Works out Windows language ids from the locale variables in the environment. The two
 * getUserDefault functions choose a locale name, langIdOfLocaleName cuts the language code off its
 * front, and a fixed table gives the primary id. Nothing but that table is kept, so each call
 * reads the environment afresh.
 */
#include "WinLanguage.h"

#include <QHash>

namespace win {

namespace {

const QHash<QString, quint16> &isoTable()
{
    // Built on the first call and only read afterwards. Keys must be lower case, as look-ups are
    // lowered first. Codes may share an id (no, nb and nn are all 0x14), so an id does not lead
    // back to one code.
    static const QHash<QString, quint16> table = {
        {"ar", 0x01}, {"bg", 0x02}, {"ca", 0x03}, {"zh", 0x04}, {"cs", 0x05}, {"da", 0x06}, {"de", 0x07},
        {"el", 0x08}, {"en", 0x09}, {"es", 0x0a}, {"fi", 0x0b}, {"fr", 0x0c}, {"he", 0x0d}, {"hu", 0x0e},
        {"is", 0x0f}, {"it", 0x10}, {"ja", 0x11}, {"ko", 0x12}, {"nl", 0x13}, {"no", 0x14}, {"nb", 0x14},
        {"nn", 0x14}, {"pl", 0x15}, {"pt", 0x16}, {"rm", 0x17}, {"ro", 0x18}, {"ru", 0x19}, {"hr", 0x1a},
        {"sr", 0x1a}, {"bs", 0x1a}, {"sk", 0x1b}, {"sq", 0x1c}, {"sv", 0x1d}, {"th", 0x1e}, {"tr", 0x1f},
        {"ur", 0x20}, {"id", 0x21}, {"uk", 0x22}, {"be", 0x23}, {"sl", 0x24}, {"et", 0x25}, {"lv", 0x26},
        {"lt", 0x27}, {"tg", 0x28}, {"fa", 0x29}, {"vi", 0x2a}, {"hy", 0x2b}, {"az", 0x2c}, {"eu", 0x2d},
        {"mk", 0x2f}, {"st", 0x30}, {"ts", 0x31}, {"tn", 0x32}, {"ve", 0x33}, {"xh", 0x34}, {"zu", 0x35},
        {"af", 0x36}, {"ka", 0x37}, {"fo", 0x38}, {"hi", 0x39}, {"mt", 0x3a}, {"se", 0x3b}, {"ga", 0x3c},
        {"ms", 0x3e}, {"kk", 0x3f}, {"ky", 0x40}, {"sw", 0x41}, {"tk", 0x42}, {"uz", 0x43}, {"tt", 0x44},
        {"bn", 0x45}, {"pa", 0x46}, {"gu", 0x47}, {"or", 0x48}, {"ta", 0x49}, {"te", 0x4a}, {"kn", 0x4b},
        {"ml", 0x4c}, {"as", 0x4d}, {"mr", 0x4e}, {"sa", 0x4f}, {"mn", 0x50}, {"bo", 0x51}, {"cy", 0x52},
        {"km", 0x53}, {"lo", 0x54}, {"gl", 0x56}, {"si", 0x5b}, {"am", 0x5e}, {"ne", 0x61}, {"fy", 0x62},
        {"ps", 0x63}, {"fil", 0x64}, {"dv", 0x65}, {"ha", 0x68}, {"yo", 0x6a}, {"ig", 0x70}, {"om", 0x72},
        {"ti", 0x73}, {"lb", 0x6e}, {"kl", 0x6f}, {"so", 0x77}, {"ii", 0x78}, {"br", 0x7e}, {"ug", 0x80},
        {"mi", 0x81}, {"oc", 0x82}, {"co", 0x83}, {"rw", 0x87}, {"wo", 0x88}, {"gd", 0x91}, {"ku", 0x92},
    };
    return table;
}

QString firstSet(std::initializer_list<const char *> names)
{
    for (const char *n : names) {
        const QString v = qEnvironmentVariable(n);
        // A variable set to an empty string counts as unset, and the next name is tried.
        if (!v.isEmpty())
            return v;
    }
    return {};
}

} // namespace

quint16 primaryLangIdOfIsoCode(const QString &isoCode)
{
    return isoTable().value(isoCode.toLower(), 0);
}

quint16 langIdOfLocaleName(const QString &localeName)
{
    QString name = localeName.trimmed();
    if (name.isEmpty())
        return 0;
    // Without this test "C" would be looked up as a language code and give 0.
    if (name == QLatin1String("C") || name == QLatin1String("POSIX") || name.startsWith(QLatin1String("C.")))
        return 0x0409;
    // The code ends at the first character that is no letter, so the region plays no part:
    // "de_DE.UTF-8" and "de_AT" both give 0x07, then 0x0407 with sub-language 1.
    qsizetype end = 0;
    while (end < name.size() && name[end].isLetter())
        ++end;
    const quint16 primary = primaryLangIdOfIsoCode(name.left(end));
    // An unknown language stays 0 instead of becoming 0x0400, so callers can test for it.
    return primary ? quint16(primary | (1 << 10)) : 0;
}

quint16 getUserDefaultUILanguage()
{
    // LANGUAGE is a priority list ("de:en"); it only counts when a locale is set at all.
    const QString locale = firstSet({"LC_ALL", "LC_MESSAGES", "LANG"});
    const QString list = qEnvironmentVariable("LANGUAGE");
    if (!list.isEmpty() && !locale.isEmpty() && locale != QLatin1String("C") && locale != QLatin1String("POSIX")) {
        // Only the first entry is tried: with "xx:de" and LANG=fr_FR the result is French
        // (0x040c), not German.
        const quint16 id = langIdOfLocaleName(list.section(u':', 0, 0));
        if (id)
            return id;
    }
    return langIdOfLocaleName(locale);
}

quint16 getUserDefaultLangID()
{
    // The first variable set decides even when its language is unknown; the result is then 0.
    return langIdOfLocaleName(firstSet({"LC_ALL", "LC_CTYPE", "LANG"}));
}

} // namespace win
