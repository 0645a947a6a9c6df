/*
 * Replaces "%...%" tokens in file names and folder paths with dates, times, user and computer
 * names, folders and environment values. The values come from one shared set of source functions,
 * which is created on first use and can be exchanged as a whole or for the lifetime of a scope
 * object. The replacing functions walk the token lists and choose a value by the position of the
 * token, so list and switch must change together. ExpandNamePlaceholders handles the volume and
 * environment tokens first and then passes the text to ReplaceDatePlaceholders, which would
 * otherwise blank the volume.
 */
#include "Placeholders.h"

#include "FormatSettings.h"
#include "platform/WinAccounts.h"
#include "platform/WinPath.h"
#include "platform/WinShellFolders.h"
#include "platform/WinSystem.h"

#include <QCoreApplication>
#include <QSysInfo>

// The position is the case number in ReplaceDatePlaceholders: a new entry goes at the end with a
// case of its own, as inserting one would shift the values of those after it. HasDatePlaceholder
// searches this list too.
const QStringList DatePlaceholders = {
    "%date%", "%yaw%",   "%dow%",   "%ldow%", "%dnw%",  "%day%",  "%week%",
    "%dom%",  "%wom%",   "%month%", "%lmonth%", "%year%", "%user%", "%computer%",
};
// Numbered by the second switch of ReplaceDatePlaceholders. The "?" is an ordinary character, so
// "%d#?%" stands only for that literal text and not for "%d#7%".
const QStringList TimePlaceholders = {
    "%time%", "%hour%",     "%minute%",     "%d#?%",   "%w#?%", "%m#?%",
    "%v#?%",  "%username%", "%computername%", "%volume%", "%mode%",
};
// Numbered by the first switch of ReplacePathPlaceholders; the list below belongs to the second
// one.
const QStringList FolderPlaceholders = {
    "%orvapath%", "%apppath%", "%profile%",  "%desktop%", "%favorites%", "%progfiles%",
    "%progpath%", "%username%", "%computername%", "%user%", "%computer%",
};
const QStringList EnvFolderPlaceholders = {
    "%appdata%",    "%localappdata%",       "%allusersprofile%",  "%public%",
    "%programfiles%", "%commonprogramfiles%", "%programfiles(x86)%", "%commonprogramfiles(x86)%",
    "%programdata%", "%userprofile%",
};

// ---------------------------------------------------------------------------------------------
// Sources

// The environment as the platform gives it: names without regard to case, and the Windows
// variables (USERPROFILE, APPDATA, HOMEDRIVE, TEMP, ...) as Windows paths.
static QString systemEnvVar(const QString &name)
{
    return win::getEnvironmentVariable(name);
}

static QString withoutTrailingDelimiter(QString path)
{
    // The size test keeps a lone "/" or "\" from becoming empty. A drive root does lose its
    // delimiter: "C:\" becomes "C:".
    while (path.size() > 1 && (path.endsWith(u'/') || path.endsWith(u'\\')))
        path.chop(1);
    return path;
}

// A host folder as a Windows path without trailing "\\".
static QString windowsFolder(const QString &host)
{
    return host.isEmpty() ? QString() : withoutTrailingDelimiter(win::fromHostPath(host));
}

// Only functions are stored here; the clock, names and folders are read when a placeholder asks
// for them, so later changes are seen.
TPlaceholderSources TPlaceholderSources::System()
{
    TPlaceholderSources s;
    s.Now = [] { return QDateTime::currentDateTime(); };
    // The names of the program's format settings (Sunday first).
    s.ShortDayName = [](int d) { return FormatSettings().ShortDayNames.value(d % 7); };
    s.LongDayName = [](int d) { return FormatSettings().LongDayNames.value(d % 7); };
    // Months run from 1 to 12 and the list from 0. value() gives an empty text for an index
    // outside the list.
    s.LongMonthName = [](int m) { return FormatSettings().LongMonthNames.value(m - 1); };
    s.UserName = [] { return win::processUserName(); };
    s.ComputerName = [] { return QSysInfo::machineHostName(); };
    s.Folder = [](TPlaceholderFolder f) -> QString {
        // The user's folders take part in paths as the Windows paths the drive table gives them
        // (empty when no drive holds one).
        auto loc = [](win::KnownFolder k) { return withoutTrailingDelimiter(win::knownFolderPath(k)); };
        switch (f) {
        case TPlaceholderFolder::Documents: return loc(win::KnownFolder::Documents);
        case TPlaceholderFolder::AppData: return loc(win::KnownFolder::RoamingAppData);
        case TPlaceholderFolder::LocalAppData: return loc(win::KnownFolder::LocalAppData);
        case TPlaceholderFolder::Profile: return loc(win::KnownFolder::Profile);
        case TPlaceholderFolder::Desktop: return loc(win::KnownFolder::Desktop);
        case TPlaceholderFolder::Favorites: return {};
        case TPlaceholderFolder::ProgramPath:
            // applicationDirPath needs an application object, so without one the folder is empty.
            return QCoreApplication::instance() ? windowsFolder(QCoreApplication::applicationDirPath()) : QString();
        case TPlaceholderFolder::AllUsersProfile: return withoutTrailingDelimiter(systemEnvVar("ALLUSERSPROFILE"));
        case TPlaceholderFolder::Public: return withoutTrailingDelimiter(systemEnvVar("PUBLIC"));
        }
        return {};
    };
    s.ProgramFilesFolder = [](int kind) -> QString {
        // The mask drops bit 7 and above, so 0x84 selects the same folder as 4. Kinds without a
        // case of their own, 0 among them, give the plain ProgramFiles variable.
        switch (kind & 0x7f) {
        case 2: return withoutTrailingDelimiter(systemEnvVar("ProgramFiles(x86)"));
        case 3: return withoutTrailingDelimiter(systemEnvVar("CommonProgramFiles(x86)"));
        case 4: return withoutTrailingDelimiter(systemEnvVar("ProgramW6432"));
        case 5: return withoutTrailingDelimiter(systemEnvVar("CommonProgramW6432"));
        default: return withoutTrailingDelimiter(systemEnvVar("ProgramFiles"));
        }
    };
    s.EnvVar = systemEnvVar;
    return s;
}

static TPlaceholderSources &sourcesRef()
{
    // A local static is built at the first call, so this does not depend on the order in which
    // global objects are initialised.
    static TPlaceholderSources s = TPlaceholderSources::System();
    return s;
}

const TPlaceholderSources &PlaceholderSources()
{
    // The reference is to the shared object itself; SetPlaceholderSources assigns into it, so a
    // reference held across that call shows the new sources.
    return sourcesRef();
}

void SetPlaceholderSources(const TPlaceholderSources &sources)
{
    sourcesRef() = sources;
}

// m_saved is initialised before the body runs and so takes the sources that were active until now.
// The destructor puts them back, which means nested scopes must end in reverse order.
TPlaceholderSourcesScope::TPlaceholderSourcesScope(const TPlaceholderSources &sources)
    : m_saved(PlaceholderSources())
{
    SetPlaceholderSources(sources);
}

TPlaceholderSourcesScope::~TPlaceholderSourcesScope()
{
    SetPlaceholderSources(m_saved);
}

// ---------------------------------------------------------------------------------------------
// Helpers

QString ReplaceNumberPlaceholder(int digits, int number)
{
    // Widening to 64 bits comes before qAbs because the absolute value of the smallest int does
    // not fit an int.
    QString s = QString::number(qAbs(qint64(number)));
    if (s.size() < digits)
        s.prepend(QString(digits - s.size(), u'0'));
    // The sign is added after the padding and does not count as a digit: -7 with 3 digits gives
    // "-007". Longer numbers are not cut: 1234 with 2 digits stays "1234".
    if (number < 0)
        s.prepend(u'-');
    return s;
}

QString RemoveDots(const QString &text)
{
    QString s = text;
    s.remove(u'.');
    return s;
}

static inline QString pad(int value, int digits)
{
    return ReplaceNumberPlaceholder(digits, value);
}

static void replaceAll(QString &text, const QString &placeholder, const QString &value)
{
    text.replace(placeholder, value, Qt::CaseInsensitive);
}

// Week of the month in the ISO manner: a week (Monday to Sunday) belongs to the month that holds
// its Thursday, and the first week of a month is the one with its first Thursday.
static int weekOfTheMonth(const QDate &d)
{
    // Moves to the Thursday of the same week and counts in its month. A Saturday the 1st goes back
    // two days, to the 29th after a 30-day month, and (29 - 1) / 7 + 1 makes it week 5 of that
    // month.
    const QDate thursday = d.addDays(4 - d.dayOfWeek());
    return (thursday.day() - 1) / 7 + 1;
}

static int isoWeek(const QDate &d, int *isoYear = nullptr)
{
    return d.weekNumber(isoYear);
}

// ---------------------------------------------------------------------------------------------
// Replacement

QString ReplaceDatePlaceholders(const QString &text, int counter)
{
    if (!text.contains(u'%'))
        return text;
    const TPlaceholderSources &src = PlaceholderSources();
    // The clock is read once, so all date and time parts come from the same moment even when
    // midnight passes during the work.
    const QDateTime now = src.Now ? src.Now() : QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    QString s = text;

    int isoYear = 0;
    const int week = isoWeek(date, &isoYear);
    for (int i = 0; i < DatePlaceholders.size(); ++i) {
        const QString &ph = DatePlaceholders[i];
        // Skipping tokens that do not occur also saves the calls to their sources.
        if (!s.contains(ph, Qt::CaseInsensitive))
            continue;
        QString v;
        switch (i) {
        case 0: v = pad(date.year(), 4) + u'-' + pad(date.month(), 2) + u'-' + pad(date.day(), 2); break;
        // The year of the ISO week, also for the last days of December that belong to week 1
        // of the next year.
        case 1: v = pad(isoYear, 4) + u'-' + pad(week, 2); break;
        case 2: v = RemoveDots(src.ShortDayName ? src.ShortDayName(date.dayOfWeek()) : QString()); break;
        case 3: v = RemoveDots(src.LongDayName ? src.LongDayName(date.dayOfWeek()) : QString()); break;
        case 4: v = pad(date.dayOfWeek(), 1); break;
        case 5: v = pad(date.dayOfYear(), 3); break;
        case 6: v = pad(week, 2); break;
        case 7: v = pad(date.day(), 2); break;
        case 8: v = pad(weekOfTheMonth(date), 1); break;
        case 9: v = pad(date.month(), 2); break;
        case 10: v = RemoveDots(src.LongMonthName ? src.LongMonthName(date.month()) : QString()); break;
        case 11: v = pad(date.year(), 4); break;
        case 12: v = src.UserName ? src.UserName() : QString(); break;
        case 13: v = src.ComputerName ? src.ComputerName() : QString(); break;
        }
        replaceAll(s, ph, v);
    }

    // The numbered cycle forms need a positive counter; otherwise a text such as "%d#7%" stays as
    // it is.
    if (counter > 0) {
        static const char16_t prefixes[4] = {u'd', u'w', u'm', u'v'};
        for (int k = 0; k < 4; ++k) {
            const QString prefix = QStringLiteral("%") + QChar(prefixes[k]) + u'#';
            // Finds the opening part, such as "%d#"; the text from there to the next "%" is the
            // cycle length.
            const qsizetype p = s.indexOf(prefix, 0, Qt::CaseInsensitive);
            if (p < 0)
                continue;
            const qsizetype q = s.indexOf(u'%', p + prefix.size());
            if (q < 0)
                continue;
            bool ok = false;
            const int n = s.mid(p + prefix.size(), q - p - prefix.size()).toInt(&ok);
            QString v;
            // A cycle length that is not a positive number gives no value.
            if (ok && n > 0) {
                int x = 0;
                switch (k) {
                case 0: x = date.dayOfYear(); break;
                case 1: x = week; break;
                case 2: x = date.month(); break;
                case 3: x = counter; break;
                }
                // The width follows the cycle length, so all values of a cycle up to 999 are
                // equally long and sort in order as text.
                const int digits = n <= 9 ? 1 : (n <= 99 ? 2 : 3);
                // Taking 1 off before the remainder and adding it after gives 1..n instead of
                // 0..n-1. Day 10 of the year with n = 7 gives 9 % 7 + 1 = 3; day 31 with n = 30
                // gives 30 % 30 + 1 = 1, written "01".
                v = pad((x - 1) % n + 1, digits);
            }
            // The token is copied out before replacing, since the replacement changes s; the same
            // token elsewhere in the text gets the same value.
            const QString placeholder = s.mid(p, q - p + 1);
            replaceAll(s, placeholder, v);
        }
    }

    for (int i = 0; i < TimePlaceholders.size(); ++i) {
        const QString &ph = TimePlaceholders[i];
        if (!s.contains(ph, Qt::CaseInsensitive))
            continue;
        QString v;
        switch (i) {
        case 0: v = pad(time.hour(), 2) + pad(time.minute(), 2) + pad(time.second(), 2); break;
        case 1: v = pad(time.hour(), 2); break;
        case 2: v = pad(time.minute(), 2); break;
        case 7: v = src.UserName ? src.UserName() : QString(); break;
        case 8: v = src.ComputerName ? src.ComputerName() : QString(); break;
        default: break; // the literal cycle forms, "%volume%" and "%mode%" become empty
        }
        replaceAll(s, ph, v);
    }
    return s;
}

QString ReplacePathPlaceholders(const QString &text)
{
    if (!text.contains(u'%'))
        return text;
    const TPlaceholderSources &src = PlaceholderSources();
    // A source that was not set counts as an empty value, so its placeholder disappears from the
    // text.
    auto folder = [&](TPlaceholderFolder f) { return src.Folder ? src.Folder(f) : QString(); };
    auto progFiles = [&](int kind) { return src.ProgramFilesFolder ? src.ProgramFilesFolder(kind) : QString(); };
    QString s = text;
    for (int i = 0; i < FolderPlaceholders.size(); ++i) {
        const QString &ph = FolderPlaceholders[i];
        if (!s.contains(ph, Qt::CaseInsensitive))
            continue;
        QString v;
        switch (i) {
        case 0: v = folder(TPlaceholderFolder::Documents); break;
        case 1: v = folder(TPlaceholderFolder::AppData); break;
        case 2: v = folder(TPlaceholderFolder::Profile); break;
        case 3: v = folder(TPlaceholderFolder::Desktop); break;
        case 4: v = folder(TPlaceholderFolder::Favorites); break;
        case 5: v = progFiles(0); break;
        case 6: v = folder(TPlaceholderFolder::ProgramPath); break;
        case 7: v = src.UserName ? src.UserName() : QString(); break;
        case 8: v = src.ComputerName ? src.ComputerName() : QString(); break;
        // ReplaceDatePlaceholders fills these same two tokens, so for a text that goes through
        // both functions the order of the calls decides the result.
        default: break; // "%user%" and "%computer%" are removed from folder paths
        }
        replaceAll(s, ph, v);
    }
    for (int i = 0; i < EnvFolderPlaceholders.size(); ++i) {
        const QString &ph = EnvFolderPlaceholders[i];
        if (!s.contains(ph, Qt::CaseInsensitive))
            continue;
        QString v;
        switch (i) {
        case 0: v = folder(TPlaceholderFolder::AppData); break;
        case 1: v = folder(TPlaceholderFolder::LocalAppData); break;
        case 2: v = folder(TPlaceholderFolder::AllUsersProfile); break;
        case 3: v = folder(TPlaceholderFolder::Public); break;
        // Kind 4 reads ProgramW6432, while "%progfiles%" above uses kind 0 and reads ProgramFiles.
        // For a 32-bit process on 64-bit Windows these are different folders.
        case 4: v = progFiles(4); break;
        case 5: v = progFiles(5); break;
        case 6: v = progFiles(2); break;
        case 7: v = progFiles(3); break;
        // Same source as "%allusersprofile%", because both variables name the same folder on
        // current Windows.
        case 8: v = folder(TPlaceholderFolder::AllUsersProfile); break;
        case 9: v = folder(TPlaceholderFolder::Profile); break;
        }
        replaceAll(s, ph, v);
    }
    return s;
}

bool HasDatePlaceholder(const QString &text)
{
    if (!text.contains(u'%'))
        return false;
    for (const QString &ph : DatePlaceholders)
        if (text.contains(ph, Qt::CaseInsensitive))
            return true;
    // The cycle entries stop after "#", so they find any length, "%d#7%" as well as "%d#?%".
    static const QStringList others = {"%time%", "%hour%", "%minute%", "%username%", "%computername%",
                                       "%volume%", "%mode%", "%d#", "%w#", "%m#", "%v#"};
    for (const QString &ph : others)
        if (text.contains(ph, Qt::CaseInsensitive))
            return true;
    return false;
}

// Collects whole segments up to the first one with a "%": "D:\bak\%date%\x" gives "D:\bak\". The
// result ends in "\", or is empty when the first segment already holds a placeholder; a path
// without "%" comes back whole.
QString PathBeforePlaceholder(const QString &path)
{
    if (!path.contains(u'%'))
        return path;
    QString result;
    qsizetype start = 0;
    for (;;) {
        const qsizetype p = path.indexOf(u'\\', start);
        const QString segment = path.mid(start, p < 0 ? -1 : p - start);
        if (segment.contains(u'%') || p < 0)
            break;
        result += segment + u'\\';
        start = p + 1;
    }
    return result;
}

QString GetEnvVarInParens(const QString &text)
{
    const qsizetype open = text.indexOf(u'(');
    if (open < 0)
        return {};
    const qsizetype close = text.indexOf(u')', open + 1);
    if (close < 0)
        return {};
    const TPlaceholderSources &src = PlaceholderSources();
    const QString name = text.mid(open + 1, close - open - 1);
    // Missing parentheses, no source and a variable without a value all end in an empty text,
    // which ExpandNamePlaceholders takes as a reason to leave the token in place.
    return src.EnvVar ? src.EnvVar(name) : QString();
}

QString ExpandNamePlaceholders(const QString &text, const QString &volume, int counter)
{
    QString s = text;
    s.replace(QStringLiteral("%volume%"), volume, Qt::CaseInsensitive);
    qsizetype pos = 0;
    for (;;) {
        const qsizetype p = s.indexOf(u'%', pos);
        if (p < 0)
            break;
        const qsizetype q = s.indexOf(u'%', p + 1);
        if (q < 0)
            break;
        const QString token = s.mid(p, q - p + 1);
        // By default the search goes on after the closing "%", so tokens that are not replaced are
        // stepped over.
        pos = q + 1;
        if (token.startsWith(QStringLiteral("%evar"), Qt::CaseInsensitive)) {
            const QString value = GetEnvVarInParens(token);
            if (!value.isEmpty()) {
                s.replace(token, value, Qt::CaseInsensitive);
                // Continuing after the inserted value keeps this loop from expanding tokens inside
                // it, which could go on without end. Date placeholders in the value are still
                // replaced by the final call.
                pos = p + value.size();
            }
        }
    }
    return ReplaceDatePlaceholders(s, counter);
}

// Copies the text to out in one pass, so values are inserted as they are and not searched for
// further variables.
QString ExpandEnvironmentVars(const QString &text)
{
    const TPlaceholderSources &src = PlaceholderSources();
    QString out;
    out.reserve(text.size());
    qsizetype pos = 0;
    for (;;) {
        const qsizetype p = text.indexOf(u'%', pos);
        if (p < 0) {
            out += QStringView(text).mid(pos);
            break;
        }
        const qsizetype q = text.indexOf(u'%', p + 1);
        if (q < 0) {
            // A "%" without a partner is ordinary text and is copied with the rest.
            out += QStringView(text).mid(pos);
            break;
        }
        out += QStringView(text).mid(pos, p - pos);
        const QString name = text.mid(p + 1, q - p - 1);
        const QString value = src.EnvVar ? src.EnvVar(name) : QString();
        // An unknown variable keeps its name and both percent signs, so the reader of the result
        // can still see what was not resolved.
        if (value.isEmpty())
            out += QStringView(text).mid(p, q - p + 1);
        else
            out += value;
        pos = q + 1;
    }
    return out;
}
