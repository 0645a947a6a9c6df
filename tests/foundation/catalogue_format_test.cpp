// Every translation in the message catalogues (locale/<language>/<domain>.po) takes the arguments
// of its English text: the same argument positions with the same kinds. A translation that drops,
// adds or retypes a placeholder makes SafeFormat show "Format error" or a wrong value where the
// English text works.
#include "foundation/ExtSysUtils.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QStringList>

#include "OrvTestPaths.h"

namespace {

// The arguments a format text takes, as the formatter reads it: argument index -> kind
// ('i' integer, 'f' floating point, 'p' pointer, 's' text). Empty when the text is no valid
// format (a lone "%" at the end, an unknown type): then it is not used as one.
struct TFormatArgs
{
    bool Valid = true;
    QMap<int, QChar> Kinds;
    bool operator==(const TFormatArgs &o) const { return Valid == o.Valid && Kinds == o.Kinds; }
};

TFormatArgs formatArgs(const QString &fmt)
{
    TFormatArgs r;
    int argIndex = 0;
    qsizetype i = 0;
    const qsizetype n = fmt.size();
    auto take = [&](QChar kind) {
        const auto it = r.Kinds.constFind(argIndex);
        if (it != r.Kinds.constEnd() && *it != kind)
            r.Valid = false; // one argument read as two kinds fails whatever is passed
        r.Kinds[argIndex++] = kind;
    };
    auto number = [&]() -> int {
        if (i < n && fmt[i] == u'*') {
            ++i;
            take(u'i');
            return 0;
        }
        int v = -1;
        while (i < n && fmt[i] >= u'0' && fmt[i] <= u'9')
            v = (v < 0 ? 0 : v * 10) + (fmt[i++].unicode() - u'0');
        return v;
    };
    while (i < n) {
        if (fmt[i++] != u'%')
            continue;
        if (i < n && fmt[i] == u'%') {
            ++i;
            continue;
        }
        int width = number();
        if (i < n && fmt[i] == u':') {
            argIndex = qMax(width, 0);
            ++i;
            width = -1;
        }
        if (width < 0 && i < n && fmt[i] == u'-')
            ++i;
        if (width < 0)
            number();
        if (i < n && fmt[i] == u'.') {
            ++i;
            number();
        }
        if (i >= n)
            return TFormatArgs{false, {}};
        switch (fmt[i++].toLower().unicode()) {
        case u'd': case u'u': case u'x': take(u'i'); break;
        case u'e': case u'f': case u'g': case u'n': case u'm': take(u'f'); break;
        case u'p': take(u'p'); break;
        case u's': take(u's'); break;
        default: return TFormatArgs{false, {}};
        }
    }
    return r;
}

QString describe(const TFormatArgs &a)
{
    if (!a.Valid)
        return QStringLiteral("<no valid format>");
    QStringList parts;
    for (auto it = a.Kinds.cbegin(); it != a.Kinds.cend(); ++it)
        parts << QStringLiteral("%1:%2").arg(it.key()).arg(*it);
    return parts.isEmpty() ? QStringLiteral("<no arguments>") : parts.join(u' ');
}

// The texts of a string in a catalogue: "..." with C escapes, continued on following lines.
QString unquote(const QString &quoted)
{
    QString s;
    const QString body = quoted.mid(1, quoted.size() - 2);
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (body[i] != u'\\' || i + 1 == body.size()) {
            s += body[i];
            continue;
        }
        const QChar e = body[++i];
        s += e == u'n' ? QChar(u'\n') : e == u'r' ? QChar(u'\r') : e == u't' ? QChar(u'\t') : e;
    }
    return s;
}

struct TEntry
{
    int Line = 0;
    bool Fuzzy = false;
    QString Id;
    QStringList Translations; // msgstr, or msgstr[0], msgstr[1] ... of a plural entry
};

QList<TEntry> readCatalogue(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QList<TEntry> entries;
    TEntry cur;
    QString *target = nullptr;
    bool fuzzyNext = false;
    int lineNo = 0;
    auto flush = [&]() {
        if (!cur.Id.isEmpty())
            entries << cur;
        cur = TEntry();
        target = nullptr;
    };
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    for (QString line : lines) {
        ++lineNo;
        line = line.trimmed();
        if (line.startsWith(u'#')) {
            if (line.startsWith(QStringLiteral("#,")) && line.contains(QStringLiteral("fuzzy")))
                fuzzyNext = true;
            continue;
        }
        if (line.startsWith(QStringLiteral("msgid "))) {
            flush();
            cur.Line = lineNo;
            cur.Fuzzy = fuzzyNext;
            fuzzyNext = false;
            cur.Id = unquote(line.mid(6).trimmed());
            target = &cur.Id;
        } else if (line.startsWith(QStringLiteral("msgid_plural "))) {
            target = nullptr; // the plural's English text takes the same arguments
        } else if (line.startsWith(QStringLiteral("msgstr"))) {
            cur.Translations << unquote(line.mid(line.indexOf(u' ') + 1).trimmed());
            target = &cur.Translations.last();
        } else if (line.startsWith(u'"') && target) {
            *target += unquote(line);
        }
    }
    flush();
    return entries;
}

TEST(CatalogueFormats, ArgumentsOfTextsAsTheFormatterReadsThem)
{
    struct Case { const char *English, *Translation; bool Same; };
    const Case cases[] = {
        {"Copied: \"%s\" %s", "Kopiert: \"%s\" %s", true},
        {"%u of %s", "%s von %u", false},                 // kinds swapped: SafeFormat fails
        {"%u of %s", "%1:s von %0:u", true},               // reordered by index
        {"Error on \"%1:s\" to \"%0:s\": %2:s", "Fehler: %2:s (%0:s, %1:s)", true},
        {"%d files in %s", "%d Dateien", false},           // an argument left out
        {"Done", "Fertig (%s)", false},                    // an argument that is never passed
        {"%s: %d%%", "%s: %d %%", true},
        {"%.1f MB", "%.1d MB", false},
        {"%*d", "%d", false},                              // "*" takes an argument of its own
        {"%0:s %s", "%0:s %1:s", true},                    // after an index, counting goes on
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatArgs(QString::fromUtf8(c.English)) == formatArgs(QString::fromUtf8(c.Translation)), c.Same)
            << c.English << " / " << c.Translation;
}

// The shipped catalogues: every translated text takes exactly the arguments of its English text.
TEST(CatalogueFormats, TranslationsTakeTheArgumentsOfTheirEnglishText)
{
    const QString root = QStringLiteral(ORV_SOURCE_DIR "/locale");
    QStringList files;
    QDirIterator it(root, {QStringLiteral("*.po")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    ASSERT_FALSE(files.isEmpty()) << root.toStdString();
    int checked = 0;
    for (const QString &file : files) {
        for (const TEntry &e : readCatalogue(file)) {
            if (e.Fuzzy)
                continue;
            const TFormatArgs english = formatArgs(e.Id);
            for (const QString &t : e.Translations) {
                if (t.isEmpty())
                    continue;
                ++checked;
                const TFormatArgs translated = formatArgs(t);
                EXPECT_TRUE(translated == english)
                    << QDir(root).relativeFilePath(file).toStdString() << ":" << e.Line << ": \""
                    << e.Id.toStdString() << "\" takes " << describe(english).toStdString() << ", \""
                    << t.toStdString() << "\" takes " << describe(translated).toStdString();
            }
        }
    }
    EXPECT_GT(checked, 1000);
}

bool formats(const QString &fmt, const TVarRecs &args)
{
    try {
        Format(fmt, args);
        return true;
    } catch (...) {
        return false;
    }
}

// Where the English text is a valid format, its translation formats the same arguments.
TEST(CatalogueFormats, TranslatedFormatsFormatLikeTheEnglish)
{
    const QString root = QStringLiteral(ORV_SOURCE_DIR "/locale");
    QDirIterator it(root, {QStringLiteral("*.po")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        for (const TEntry &e : readCatalogue(file)) {
            const TFormatArgs english = formatArgs(e.Id);
            if (e.Fuzzy || !english.Valid || english.Kinds.isEmpty())
                continue;
            TVarRecs args;
            for (auto k = english.Kinds.cbegin(); k != english.Kinds.cend(); ++k) {
                if (k.key() != args.size())
                    break; // a gap in the indices: not a format this program passes
                if (*k == u'i')
                    args << TVarRec(7);
                else if (*k == u'f')
                    args << TVarRec(1.5);
                else if (*k == u's')
                    args << TVarRec(QStringLiteral("x"));
                else
                    args << TVarRec(static_cast<const void *>(nullptr));
            }
            if (!formats(e.Id, args))
                continue;
            for (const QString &t : e.Translations) {
                if (!t.isEmpty()) {
                    EXPECT_TRUE(formats(t, args))
                        << QDir(root).relativeFilePath(file).toStdString() << ":" << e.Line << ": " << t.toStdString();
                }
            }
        }
    }
}

} // namespace
