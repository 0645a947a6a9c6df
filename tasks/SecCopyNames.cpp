#include "tasks/SecCopyNames.h"

#include "foundation/NumberUtils.h"
#include "foundation/Placeholders.h"
#include "foundation/TextFilter.h"

#include <QDateTime>

namespace {

const QString kFDate = QStringLiteral("%fdate%");
const QString kBDate = QStringLiteral("%bdate%");
const QString kBTime = QStringLiteral("%btime%");

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Position of the period that starts the extension, -1 when there is none (a path delimiter
// or drive colon after the last period means none).
int extPos(const QString &name)
{
    for (int i = name.size() - 1; i >= 0; --i) {
        const QChar c = name.at(i);
        if (c == u'.')
            return i;
        if (c == u'\\' || c == u':')
            return -1;
    }
    return -1;
}

QString pad(int value, int digits)
{
    return QString::number(value).rightJustified(digits, u'0');
}

QString fileDateText(const FILETIME &ft)
{
    int y, mo, d, h, mi, s, ms;
    if (!DecodeDateTime(FileTimeToDateTime(ft), y, mo, d, h, mi, s, ms))
        y = mo = d = h = mi = 0;
    return pad(y, 4) + u'-' + pad(mo, 2) + u'-' + pad(d, 2) + u'-' + pad(h, 2) + u'-' + pad(mi, 2);
}

QDateTime nowLocal()
{
    const TPlaceholderSources &src = PlaceholderSources();
    return src.Now ? src.Now() : QDateTime::currentDateTime();
}

// "%bdate%" and "%btime%" expanded with the current date and time.
QString expandBackupTime(const QString &suffix)
{
    if (!suffix.contains(u'%'))
        return suffix;
    const QDateTime now = nowLocal();
    QString s = suffix;
    s.replace(kBDate, now.date().toString(QStringLiteral("yyyy-MM-dd")), Qt::CaseInsensitive);
    s.replace(kBTime, now.time().toString(QStringLiteral("HH-mm-ss")), Qt::CaseInsensitive);
    return s;
}

QString expandAll(const QString &suffix, const FILETIME &ft)
{
    QString s = suffix;
    if (s.contains(kFDate, Qt::CaseInsensitive))
        s.replace(kFDate, fileDateText(ft), Qt::CaseInsensitive);
    return expandBackupTime(s);
}

bool matchesMask(const QString &mask, const QString &name)
{
    TFileMask m;
    return m.Parse(mask) && m.Matches(name);
}

// Reads a stored number; the default when it is no integer.
int readNumber(const QString &text, int def)
{
    int value = 0;
    return TryStrToInt(text, value) ? value : def;
}

// Reads "age/min" behind the first "/" at index slash; returns whether a second "/" was found.
void readAgeAndMin(const QString &text, int slash, int &MinHist, int &AgeInWeeks)
{
    const int second = text.indexOf(u'/', slash + 1);
    if (second < 0)
        return;
    AgeInWeeks = readNumber(text.mid(slash + 1, second - slash - 1), 0);
    if (second + 1 < text.size())
        MinHist = readNumber(text.mid(second + 1), 1);
}

bool readDigits(const QString &text, int pos, int count, int &value)
{
    if (pos < 0 || pos + count > text.size())
        return false;
    value = 0;
    for (int i = pos; i < pos + count; ++i) {
        if (!isDigit(text.at(i)))
            return false;
        value = value * 10 + (text.at(i).unicode() - u'0');
    }
    return true;
}

} // namespace

void ParseSecSuffix(QString &Text, int &MaxHist, int &MinHist, int &AgeInWeeks)
{
    MaxHist = 1;
    MinHist = 1;
    AgeInWeeks = 0;
    const int hash = Text.indexOf(u'#');
    if (hash >= 0) {
        int i = hash + 1;
        if (i < Text.size() && Text.at(i) >= u'1' && Text.at(i) <= u'9') {
            MaxHist = Text.at(i).unicode() - u'0';
            ++i;
            if (i < Text.size() && isDigit(Text.at(i))) {
                MaxHist = MaxHist * 10 + (Text.at(i).unicode() - u'0');
                ++i;
            }
        }
        if (i < Text.size() && Text.at(i) == u'/')
            readAgeAndMin(Text, i, MinHist, AgeInWeeks);
        Text.truncate(hash + 1);
    } else {
        const int slash = Text.indexOf(u'/');
        if (slash >= 0) {
            readAgeAndMin(Text, slash, MinHist, AgeInWeeks);
            Text.truncate(slash);
        }
    }
    // A negative age would make every copy look too old, a count below 1 would keep none.
    if (AgeInWeeks < 0)
        AgeInWeeks = 0;
    if (MinHist < 1)
        MinHist = 1;
}

QString BuildSecSuffix(const QString &FileSuffix, int MaxHist, int MinHist, int AgeInWeeks)
{
    QString s = FileSuffix;
    if (MaxHist >= 2)
        s += QString::number(MaxHist);
    if (AgeInWeeks > 0)
        s += u'/' + QString::number(AgeInWeeks) + u'/' + QString::number(MinHist);
    else if (!s.isEmpty() && s.back().unicode() <= 32 && s.front().unicode() > 32)
        // a settings file drops blanks and control characters at the end of a value: the age
        // part "no age limit" behind them keeps them
        s += QStringLiteral("/0/") + QString::number(MinHist);
    return s;
}

void InitBakSecSettings(TSecSettings &Settings)
{
    const TOrvSecCopySettings &names = GlobalSettings.SecCopySettings;
    Settings.DirMode = sdNone;
    Settings.DirPrefix = names.BakPrefix;
    Settings.DirSuffix = names.BakSuffix;
    Settings.FileSuffix = names.BakSuffix;
    Settings.MaxHist = 1;
    Settings.MinHist = 1;
    Settings.AgeInWeeks = 0;
}

void InitSyncSecSettings(TSecSettings &Settings)
{
    const TOrvSecCopySettings &names = GlobalSettings.SecCopySettings;
    Settings.DirMode = sdNone;
    Settings.DirPrefix = names.SyncPrefix;
    Settings.DirSuffix.clear();
    Settings.FileSuffix = names.SyncSuffix;
    Settings.MaxHist = 1;
    Settings.MinHist = 1;
    Settings.AgeInWeeks = 0;
}

QString FixedSuffixPart(const QString &Suffix)
{
    int i = Suffix.indexOf(u'%');
    if (i < 0)
        i = Suffix.indexOf(u'#');
    return i < 0 ? Suffix : Suffix.left(i);
}

QString BakSuffixToMask(const QString &Suffix)
{
    if (!Suffix.contains(u'%'))
        return Suffix;
    QString s = Suffix;
    s.replace(kFDate, QStringLiteral("?\??\?-?\?-?\?-?\?-?\?"), Qt::CaseInsensitive);
    s.replace(kBDate, QStringLiteral("?\??\?-?\?-?\?"), Qt::CaseInsensitive);
    s.replace(kBTime, QStringLiteral("?\?-?\?-?\?"), Qt::CaseInsensitive);
    return s;
}

QString SyncSuffixToMask(const QString &Suffix)
{
    if (Suffix.isEmpty())
        return GlobalSettings.SecCopySettings.SyncSuffix;
    return BakSuffixToMask(Suffix);
}

bool ContainsBakSuffix(const QString &FileName, const QString &Suffix, bool WithoutExt)
{
    const QString fixed = FixedSuffixPart(Suffix);
    if (fixed.isEmpty())
        return false;
    QString name = FileName;
    if (WithoutExt) {
        const int e = extPos(name);
        if (e >= 0)
            name.truncate(e);
    }
    return name.contains(u'.' + fixed, Qt::CaseInsensitive);
}

QString RemoveBakSuffix(const QString &FileName, const QString &Suffix)
{
    const QString part = u'.' + FixedSuffixPart(Suffix);
    const int p = FileName.indexOf(part, 0, Qt::CaseInsensitive);
    if (p < 0)
        return FileName;
    int q = FileName.indexOf(u'.', p + part.size());
    if (q < 0)
        q = FileName.size();
    return FileName.left(p) + FileName.mid(q);
}

QString ExpandBakSuffix(const QString &Suffix)
{
    if (Suffix.isEmpty())
        return GlobalSettings.SecCopySettings.BakSuffix;
    return expandBackupTime(Suffix);
}

QString ExpandBakFileSuffix(const QString &Suffix, const FILETIME &FileTime)
{
    if (Suffix.isEmpty())
        return GlobalSettings.SecCopySettings.BakSuffix;
    return expandAll(Suffix, FileTime);
}

QString ExpandSyncFileSuffix(const QString &Suffix, const FILETIME &TimeStamp)
{
    if (Suffix.isEmpty())
        return QString();
    return u'-' + expandAll(Suffix, TimeStamp);
}

QString ExpandSyncSuffix(const QString &Suffix)
{
    if (Suffix.isEmpty())
        return QString();
    return u'-' + expandBackupTime(Suffix);
}

bool IsNotSyncCopy(const QString &FileName, const QString &Suffix, bool Zip, bool Gzip, bool Encrypted)
{
    if (Suffix.startsWith(u'+')) {
        QString mask = QStringLiteral("*.") + SyncSuffixToMask(Suffix.mid(1));
        if (Zip)
            mask += QStringLiteral(".zip");
        else if (Gzip)
            mask += QStringLiteral(".gz*");
        else if (Encrypted)
            mask += QStringLiteral(".enc");
        return !matchesMask(mask, FileName);
    }
    const QString mask = u'.' + SyncSuffixToMask(Suffix);
    const int e = extPos(FileName);
    if (e >= 0 && matchesMask(mask, FileName.mid(e)))
        return false;
    if (matchesMask(u'*' + mask + QStringLiteral(".*"), FileName))
        return false;
    return true;
}

QString MakeSyncCopyName(const QString &FileName, const QString &Suffix, const FILETIME &FileTime)
{
    if (Suffix.startsWith(u'+')) {
        const QString rest = expandAll(Suffix.mid(1), FileTime);
        return rest.isEmpty() ? FileName : FileName + u'.' + rest;
    }
    const QString suffix = Suffix.isEmpty() ? GlobalSettings.SecCopySettings.SyncSuffix : Suffix;
    const QString expanded = expandAll(suffix, FileTime);
    const int e = extPos(FileName);
    if (e < 0)
        return FileName + u'.' + expanded;
    return FileName.left(e) + u'.' + expanded + FileName.mid(e);
}

bool TryParseIsoDate(const QString &Text, int Position, TDateTime &Date)
{
    Date = 0;
    const int i = Position - 1;
    int year = 0, month = 0, day = 0;
    if (!readDigits(Text, i, 4, year) || !readDigits(Text, i + 5, 2, month) || !readDigits(Text, i + 8, 2, day))
        return false;
    TDateTime d = 0;
    if (!TryEncodeDate(year, month, day, d))
        return false;
    Date = d;
    return true;
}

bool TryIsoDateToUnixTime(const QString &Text, int Position, qint64 &UnixTime)
{
    UnixTime = 0;
    TDateTime d = 0;
    if (!TryParseIsoDate(Text, Position, d))
        return false;
    UnixTime = DateTimeToUnixTime(d);
    return true;
}
