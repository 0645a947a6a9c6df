/*
 * Builds the names of security copies, the versions kept when a file is replaced or synchronised,
 * and recognises and undoes such names later. A suffix may hold date placeholders, then "#" with a
 * count and "/" with an age and a minimum; ParseSecSuffix and BuildSecSuffix convert between that
 * text and its numbers. The expanding functions replace placeholders by dates and BakSuffixToMask
 * replaces them by wildcards, so both must agree on the form. For the restore, verify and clean-up
 * tools, settings pass through an ini section and are then turned into masks.
 */
#include "tasks/SecCopyNames.h"

#include "tasks/DerivedNames.h"

#include "foundation/MemIniFile.h"
#include "foundation/NumberUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/Placeholders.h"
#include "foundation/TextFilter.h"
#include "foundation/ProgramContext.h"

#include <QDateTime>

namespace {

// The placeholders are matched without regard to case. A change to the text one of them expands to
// needs the same change in BakSuffixToMask, or existing copies are no longer found.
const QString kFDate = QStringLiteral("%fdate%");
const QString kBDate = QStringLiteral("%bdate%");
const QString kBTime = QStringLiteral("%btime%");

// Accepts ASCII digits only, because the callers compute the value as the distance from "0";
// QChar::isDigit would also let digits of other scripts through.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Position of the period that starts the extension, -1 when there is none (a path delimiter
// or drive colon after the last period means none).
int extPos(const QString &name)
{
    // Searching from the end finds the last period: "archive.tar.gz" gives 11, "dir.old\file"
    // gives -1, and ".profile" gives 0, so there the whole name counts as extension.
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
    // A time that cannot be decoded becomes "0000-00-00-00-00", which has the usual length and
    // still fits the wildcards of BakSuffixToMask.
    if (!DecodeDateTime(FileTimeToDateTime(ft), y, mo, d, h, mi, s, ms))
        y = mo = d = h = mi = 0;
    return pad(y, 4) + u'-' + pad(mo, 2) + u'-' + pad(d, 2) + u'-' + pad(h, 2) + u'-' + pad(mi, 2);
}

QDateTime nowLocal()
{
    const TPlaceholderSources &src = PlaceholderSources();
    // A clock set in the placeholder sources takes precedence over the system clock.
    return src.Now ? src.Now() : QDateTime::currentDateTime();
}

// "%bdate%" and "%btime%" expanded with the current date and time.
QString expandBackupTime(const QString &suffix)
{
    if (!suffix.contains(u'%'))
        return suffix;
    // The clock is read once, so that date and time belong together even when midnight passes
    // between the two replacements.
    const QDateTime now = nowLocal();
    QString s = suffix;
    s.replace(kBDate, now.date().toString(QStringLiteral("yyyy-MM-dd")), Qt::CaseInsensitive);
    s.replace(kBTime, now.time().toString(QStringLiteral("HH-mm-ss")), Qt::CaseInsensitive);
    return s;
}

QString expandAll(const QString &suffix, const FILETIME &ft)
{
    QString s = suffix;
    // The file time is decoded only when the suffix asks for it; the backup date and time are
    // expanded afterwards.
    if (s.contains(kFDate, Qt::CaseInsensitive))
        s.replace(kFDate, fileDateText(ft), Qt::CaseInsensitive);
    return expandBackupTime(s);
}

bool matchesMask(const QString &mask, const QString &name)
{
    TFileMask m;
    // A mask that cannot be parsed counts as no match.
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
    // Without a second "/" both outputs keep the values set by the caller. For "/4/2" the age
    // becomes 4 and the minimum 2; for "/4/" the age becomes 4 and MinHist stays as it was.
    const int second = text.indexOf(u'/', slash + 1);
    if (second < 0)
        return;
    AgeInWeeks = readNumber(text.mid(slash + 1, second - slash - 1), 0);
    if (second + 1 < text.size())
        MinHist = readNumber(text.mid(second + 1), 1);
}

bool readDigits(const QString &text, int pos, int count, int &value)
{
    // Callers pass positions they have not checked, so a range outside the text fails here. After
    // a failure, value may hold the digits read so far and must not be used.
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

// Splits a stored suffix into its text and its numbers. "old#12/4/2" gives MaxHist 12, AgeInWeeks
// 4 and MinHist 2 and leaves "old#" in Text. Parts that are absent keep the defaults 1, 1 and 0.
void ParseSecSuffix(QString &Text, int &MaxHist, int &MinHist, int &AgeInWeeks)
{
    MaxHist = 1;
    MinHist = 1;
    AgeInWeeks = 0;
    const int hash = Text.indexOf(u'#');
    if (hash >= 0) {
        int i = hash + 1;
        // The first digit must be 1 to 9 and at most one more is read, so MaxHist lies between 1
        // and 99; "#" alone or "#0" leaves it at 1.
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
        // The "#" stays in Text: it marks a numbered suffix, and BuildSecSuffix puts the count
        // directly behind it again.
        Text.truncate(hash + 1);
    } else {
        // Without "#" there is no count to read, so MaxHist stays 1 and the text ends before the
        // slash.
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

// The reverse of ParseSecSuffix: "old#" with 12, 2 and 4 gives "old#12/4/2". A count of 1 is left
// out, being the default on reading. The count is read back only behind "#", so FileSuffix has to
// end with it when MaxHist is 2 or more.
QString BuildSecSuffix(const QString &FileSuffix, int MaxHist, int MinHist, int AgeInWeeks)
{
    QString s = FileSuffix;
    if (MaxHist >= 2)
        s += QString::number(MaxHist);
    // The age stands before the minimum, the order readAgeAndMin expects. In the branch below,
    // "old " becomes "old /0/1", which is read back as "old " with age 0 and minimum 1.
    if (AgeInWeeks > 0)
        s += u'/' + QString::number(AgeInWeeks) + u'/' + QString::number(MinHist);
    else if (!s.isEmpty() && s.back().unicode() <= 32 && s.front().unicode() > 32)
        // a settings file drops blanks and control characters at the end of a value: the age
        // part "no age limit" behind them keeps them
        s += QStringLiteral("/0/") + QString::number(MinHist);
    return s;
}

// The program's security-copy names, from the installed program context. They are naming
// configuration that stands in for an empty suffix in the per-file name helpers below (called by
// the engine for every replaced or synchronised file) and for missing keys in the tools' key
// tables; none of their callers holds other program state, so they are read here rather than
// threaded through each signature. Defaults of a new task take them as a parameter.
static const TOrvSecCopySettings &programNames()
{
    return ProgramContext().Settings.SecCopySettings;
}

// Selection is not touched, so a caller that needs certain kinds selected must set them itself.
void InitBakSecSettings(TSecSettings &Settings, const TOrvSecCopySettings &names)
{
    Settings.DirMode = TSecDirMode::None;
    Settings.DirPrefix = names.BakPrefix;
    Settings.DirSuffix = names.BakSuffix;
    Settings.FileSuffix = names.BakSuffix;
    Settings.MaxHist = 1;
    Settings.MinHist = 1;
    Settings.AgeInWeeks = 0;
}

void InitSyncSecSettings(TSecSettings &Settings, const TOrvSecCopySettings &names)
{
    Settings.DirMode = TSecDirMode::None;
    Settings.DirPrefix = names.SyncPrefix;
    // Unlike the backup defaults, synchronisation starts with no directory suffix.
    Settings.DirSuffix.clear();
    Settings.FileSuffix = names.SyncSuffix;
    Settings.MaxHist = 1;
    Settings.MinHist = 1;
    Settings.AgeInWeeks = 0;
}

QString FixedSuffixPart(const QString &Suffix)
{
    // Cuts at the first placeholder, or at "#" when there is none: "old-%bdate%#" gives "old-".
    // The result is empty when the suffix starts with a variable part, which ContainsBakSuffix has
    // to handle.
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
        return programNames().SyncSuffix;
    return BakSuffixToMask(Suffix);
}

bool ContainsBakSuffix(const QString &FileName, const QString &Suffix, bool WithoutExt)
{
    const QString fixed = FixedSuffixPart(Suffix);
    // With no fixed part the search below would look for a bare period and find it in nearly any
    // name.
    if (fixed.isEmpty())
        return false;
    QString name = FileName;
    if (WithoutExt) {
        // Dropping the extension first means that "a.old.txt" still counts as a copy for "old",
        // while "a.old" does not.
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
    // The variable part is taken to run up to the next period. For "report.old-2024.txt" and
    // "old-%bdate%", the cut goes from 6 to 15 and leaves "report.txt"; without a further period
    // it runs to the end.
    int q = FileName.indexOf(u'.', p + part.size());
    if (q < 0)
        q = FileName.size();
    return FileName.left(p) + FileName.mid(q);
}

QString ExpandBakSuffix(const QString &Suffix)
{
    if (Suffix.isEmpty())
        return programNames().BakSuffix;
    // No file time is at hand here, so "%fdate%" stays in the text; ExpandBakFileSuffix replaces
    // it as well.
    return expandBackupTime(Suffix);
}

QString ExpandBakFileSuffix(const QString &Suffix, const FILETIME &FileTime)
{
    if (Suffix.isEmpty())
        return programNames().BakSuffix;
    return expandAll(Suffix, FileTime);
}

QString ExpandSyncFileSuffix(const QString &Suffix, const FILETIME &TimeStamp)
{
    // An empty suffix gives an empty text without the "-", where the backup counterpart falls back
    // on the program's suffix.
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
        // A "+" suffix stands behind the whole name, with the packing extension after it: "+sync"
        // and Zip give "*.sync.zip". Zip takes precedence over Gzip, and Gzip over Encrypted.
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
    // Without "+", MakeSyncCopyName puts the copy part before the extension, or at the end of a
    // name that has none. Hence two tests for "sync": the extension itself, as in "a.sync", and
    // the middle of the name, as in "a.sync.txt".
    const int e = extPos(FileName);
    if (e >= 0 && matchesMask(mask, FileName.mid(e)))
        return false;
    if (matchesMask(u'*' + mask + QStringLiteral(".*"), FileName))
        return false;
    return true;
}

QString MakeSyncCopyName(const QString &FileName, const QString &Suffix, const FILETIME &FileTime)
{
    // "a.txt" becomes "a.txt.sync" with "+sync" and "a.sync.txt" with "sync". A lone "+" returns
    // the name unchanged, so the result can equal FileName.
    if (Suffix.startsWith(u'+')) {
        const QString rest = expandAll(Suffix.mid(1), FileTime);
        return rest.isEmpty() ? FileName : FileName + u'.' + rest;
    }
    const QString suffix = Suffix.isEmpty() ? programNames().SyncSuffix : Suffix;
    const QString expanded = expandAll(suffix, FileTime);
    const int e = extPos(FileName);
    if (e < 0)
        return FileName + u'.' + expanded;
    return FileName.left(e) + u'.' + expanded + FileName.mid(e);
}

bool TryParseIsoDate(const QString &Text, int Position, TDateTime &Date)
{
    Date = 0;
    // Position counts from 1. The year is read at offset 0, the month at 5 and the day at 8, as in
    // "2024-03-09"; the characters between them are not examined.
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
    // Zero can also be a real time, so success must be judged by the return value.
    UnixTime = 0;
    TDateTime d = 0;
    if (!TryParseIsoDate(Text, Position, d))
        return false;
    UnixTime = DateTimeToUnixTime(d);
    return true;
}

// ---- Security copies in the restore, verify and clean-up tools -------------------------------

namespace {

const QString kBakDirs = QStringLiteral("BakDirs");
const QString kBakFiles = QStringLiteral("BakFiles");
const QString kBakPrefix = QStringLiteral("BakPrefix");
const QString kBakSuffix = QStringLiteral("BakSuffix");
const QString kSyncDirs = QStringLiteral("SyncDirs");
const QString kSyncFiles = QStringLiteral("SyncFiles");
const QString kSyncPrefix = QStringLiteral("SyncPrefix");
const QString kSyncSuffix = QStringLiteral("SyncSuffix");

const TOrvSecCopySettings &names() { return programNames(); }

void readTexts(const TMemIniFile &Ini, const QString &Section, TSecSettings &Bak, TSecSettings &Sync)
{
    // A missing key falls back on the program's names. DirSuffix has no key and keeps its value.
    Bak.DirPrefix = Ini.ReadString(Section, kBakPrefix, names().BakPrefix);
    Bak.FileSuffix = Ini.ReadString(Section, kBakSuffix, names().BakSuffix);
    Sync.DirPrefix = Ini.ReadString(Section, kSyncPrefix, names().SyncPrefix);
    Sync.FileSuffix = Ini.ReadString(Section, kSyncSuffix, names().SyncSuffix);
}

// Reads the four Booleans of a section; Negated: true means "not selected".
void readSelections(const TMemIniFile &Ini, const QString &Section, TSecSettings &Bak, TSecSettings &Sync,
                    bool Negated, bool Default)
{
    auto take = [&](TSecSettings &s, const QString &key, TSecSelection kind) {
        // A key that is missing leaves the kind unselected for both users of this function:
        // Restore passes true for both flags, so true != true fails, and Cleanup passes false for
        // both.
        if (Ini.ReadBool(Section, key, Default) != Negated)
            s.Selection.include(kind);
    };
    // The sets are emptied first because take can only add to them.
    Bak.Selection = TSecSelections();
    Sync.Selection = TSecSelections();
    take(Bak, kBakDirs, TSecSelection::Dirs);
    take(Bak, kBakFiles, TSecSelection::Files);
    take(Sync, kSyncDirs, TSecSelection::Dirs);
    take(Sync, kSyncFiles, TSecSelection::Files);
}

void writeAll(TMemIniFile &Ini, const QString &Section, const TSecSettings &Bak, const TSecSettings &Sync,
              bool Negated)
{
    // The same Negated value has to be used for reading and writing a section, or the selections
    // come back reversed.
    Ini.WriteBool(Section, kBakDirs, Bak.Selection.contains(TSecSelection::Dirs) != Negated);
    Ini.WriteBool(Section, kBakFiles, Bak.Selection.contains(TSecSelection::Files) != Negated);
    Ini.WriteString(Section, kBakPrefix, Bak.DirPrefix);
    Ini.WriteString(Section, kBakSuffix, Bak.FileSuffix);
    Ini.WriteBool(Section, kSyncDirs, Sync.Selection.contains(TSecSelection::Dirs) != Negated);
    Ini.WriteBool(Section, kSyncFiles, Sync.Selection.contains(TSecSelection::Files) != Negated);
    Ini.WriteString(Section, kSyncPrefix, Sync.DirPrefix);
    Ini.WriteString(Section, kSyncSuffix, Sync.FileSuffix);
}

bool matches(const QString &mask, const QString &name)
{
    // An empty mask means that nothing is to be matched; IsSecDir relies on this for kinds whose
    // mask was not built.
    return !mask.isEmpty() && MatchesFileMask(name, mask);
}

// The positions of the periods of a name, with the end of the name behind them.
QList<int> periods(const QString &name)
{
    QList<int> result;
    for (int i = 0; i < name.size(); ++i)
        if (name.at(i) == u'.')
            result.append(i);
    return result;
}

} // namespace

void InitToolSecSettings(TSecSettings &Bak, TSecSettings &Sync)
{
    // Assigning fresh objects first also resets the fields not set below, so nothing of an earlier
    // use remains.
    Bak = TSecSettings();
    Sync = TSecSettings();
    Bak.Selection = {TSecSelection::Dirs, TSecSelection::Files};
    Bak.DirPrefix = names().BakPrefix;
    Bak.DirSuffix = names().BakSuffix;
    Bak.FileSuffix = names().BakSuffix;
    Sync.Selection = {TSecSelection::Dirs, TSecSelection::Files};
    Sync.DirPrefix = names().SyncPrefix;
    Sync.DirSuffix = names().SyncSuffix;
    Sync.FileSuffix = names().SyncSuffix;
}

void ReadRestoreSecSettings(const TMemIniFile &Ini, TSecSettings &Bak, TSecSettings &Sync)
{
    const QString section = QStringLiteral("Restore");
    Bak.DirMode = TSecDirMode::None;
    Sync.DirMode = TSecDirMode::None;
    // The Restore section stores the selections negated, so true in the file means not selected.
    readSelections(Ini, section, Bak, Sync, true, true);
    readTexts(Ini, section, Bak, Sync);
}

void WriteRestoreSecSettings(TMemIniFile &Ini, const TSecSettings &Bak, const TSecSettings &Sync)
{
    writeAll(Ini, QStringLiteral("Restore"), Bak, Sync, true);
}

void ReadVerifySecSettings(const TMemIniFile &Ini, TSecSettings &Bak, TSecSettings &Sync)
{
    // The Verify section holds no selections, so reading starts with directories and files chosen
    // for both kinds.
    Bak.Selection = {TSecSelection::Dirs, TSecSelection::Files};
    Sync.Selection = {TSecSelection::Dirs, TSecSelection::Files};
    readTexts(Ini, QStringLiteral("Verify"), Bak, Sync);
}

void WriteVerifySecSettings(TMemIniFile &Ini, const TSecSettings &Bak, const TSecSettings &Sync)
{
    const QString section = QStringLiteral("Verify");
    Ini.WriteString(section, kBakPrefix, Bak.DirPrefix);
    Ini.WriteString(section, kBakSuffix, Bak.FileSuffix);
    Ini.WriteString(section, kSyncPrefix, Sync.DirPrefix);
    Ini.WriteString(section, kSyncSuffix, Sync.FileSuffix);
}

void ReadCleanupSecSettings(const TMemIniFile &Ini, TSecSettings &Bak, TSecSettings &Sync)
{
    const QString section = QStringLiteral("Cleanup");
    readSelections(Ini, section, Bak, Sync, false, false);
    readTexts(Ini, section, Bak, Sync);
    Bak.GetBDateSeparator();
    Sync.GetBDateSeparator();
}

void WriteCleanupSecSettings(TMemIniFile &Ini, const TSecSettings &Bak, const TSecSettings &Sync)
{
    writeAll(Ini, QStringLiteral("Cleanup"), Bak, Sync, false);
}

void TaskSecCopySettingsForTools(const TSecSettings &TaskBak, const TSecSettings &TaskSync, TSecSettings &Bak,
                                 TSecSettings &Sync)
{
    Bak.DirMode = TSecDirMode::None;
    // With nothing selected, RestoreSecCopyMasks builds the masks of both kinds, while
    // VerifySecCopyMasks builds none.
    Bak.Selection = TSecSelections();
    // The directory prefix gets the program's suffix appended, not the DirSuffix of the task.
    Bak.DirPrefix = TaskBak.DirPrefix + names().BakSuffix;
    Bak.FileSuffix = TaskBak.FileSuffix; // without the counts after "#" and the ages after "/"
    Sync.DirMode = TSecDirMode::None;
    Sync.Selection = TSecSelections();
    Sync.DirPrefix = TaskSync.DirPrefix + names().SyncSuffix;
    Sync.FileSuffix = TaskSync.FileSuffix;
}

QStringList SecSuffixMaskParts(const QString &FileSuffix)
{
    QStringList result;
    const QStringList parts = FileSuffix.split(u';', Qt::SkipEmptyParts);
    for (QString p : parts) {
        // A synchronisation suffix "+rest" puts ".rest" behind the whole name.
        if (p.startsWith(u'+'))
            p.remove(0, 1);
        const int hash = p.indexOf(u'#');
        if (hash >= 0)
            p.truncate(hash);
        p = BakSuffixToMask(p);
        if (!p.isEmpty())
            result.append(p);
    }
    return result;
}

QString SecSuffixFileMask(const QString &FileSuffix)
{
    QStringList masks;
    // The closing "*" covers a copy number and an extension: "old" gives "*.old*". The masks are
    // joined with "|", the separator SetExclusionFilter sets.
    for (const QString &p : SecSuffixMaskParts(FileSuffix))
        masks.append(QStringLiteral("*.") + p + u'*');
    return masks.join(u'|');
}

QString SecDirMask(const QString &DirPrefix)
{
    // Without this test an empty prefix would give "*", and every directory would be taken for a
    // security copy.
    return DirPrefix.isEmpty() ? QString() : BakSuffixToMask(DirPrefix) + u'*';
}

bool TSecCopyMasks::IsSecDir(const QString &Name) const
{
    return matches(BakDirMask, Name) || matches(SyncDirMask, Name);
}

namespace {

TSecCopyMasks buildMasks(const TSecSettings &Bak, bool bakFiles, bool bakDirs, const TSecSettings &Sync,
                         bool syncFiles, bool syncDirs)
{
    TSecCopyMasks m;
    QStringList files;
    if (bakFiles) {
        const QString s = SecSuffixFileMask(Bak.FileSuffix);
        if (!s.isEmpty())
            files.append(s);
    }
    if (syncFiles) {
        const QString s = SecSuffixFileMask(Sync.FileSuffix);
        if (!s.isEmpty())
            files.append(s);
    }
    m.FileMask = files.join(u'|');
    if (bakDirs)
        m.BakDirMask = SecDirMask(Bak.DirPrefix);
    if (syncDirs)
        m.SyncDirMask = SecDirMask(Sync.DirPrefix);
    // When only directory masks were built, this keeps FileMask from being empty, so that
    // SetExclusionFilter chooses Exclude and not Off.
    if (m.FileMask.isEmpty() && (!m.BakDirMask.isEmpty() || !m.SyncDirMask.isEmpty()))
        m.FileMask = QStringLiteral("<.*");
    return m;
}

} // namespace

TSecCopyMasks VerifySecCopyMasks(const TSecSettings &Bak, const TSecSettings &Sync)
{
    // A selected kind gets a mask here; RestoreSecCopyMasks does the opposite and builds masks for
    // the kinds not selected.
    return buildMasks(Bak, Bak.Selection.contains(TSecSelection::Files), Bak.Selection.contains(TSecSelection::Dirs), Sync,
                      Sync.Selection.contains(TSecSelection::Files), Sync.Selection.contains(TSecSelection::Dirs));
}

TSecCopyMasks RestoreSecCopyMasks(const TSecSettings &Bak, const TSecSettings &Sync)
{
    return buildMasks(Bak, !Bak.Selection.contains(TSecSelection::Files), !Bak.Selection.contains(TSecSelection::Dirs), Sync,
                      !Sync.Selection.contains(TSecSelection::Files), !Sync.Selection.contains(TSecSelection::Dirs));
}

void SetExclusionFilter(TTextFilter &Filter, const QString &FileMask)
{
    Filter.SetRegular(false);
    Filter.SetSeparator(u'|');
    try {
        Filter.SetFilter(FileMask.isEmpty() ? QStringLiteral("*") : FileMask);
    } catch (...) {
        Filter.SetFilter(QStringLiteral("*"));
    }
    Filter.SetMode(FileMask.isEmpty() ? TFilterMode::Off : TFilterMode::Exclude);
}

// Gives back the name a copy was made from. For "report.old.txt" and "old#" the mask is "old*";
// the segment between the periods at 6 and 10 matches, and "report.txt" remains. The first match
// ends the search.
QString RemoveSecCopySuffix(const QString &FileName, const QString &FileSuffix)
{
    const QStringList parts = FileSuffix.split(u';', Qt::SkipEmptyParts);
    for (QString p : parts) {
        // A "+" part stands at the end of the name, so later only segments that reach the end are
        // tried for it.
        const bool behind = p.startsWith(u'+');
        if (behind)
            p.remove(0, 1);
        QString mask = BakSuffixToMask(p);
        mask.replace(u'#', u'*'); // the copy number
        if (mask.isEmpty())
            continue;
        // The copy part lies between two periods (or runs to the end of the name); it may hold
        // periods itself when the suffix does.
        const QList<int> dots = periods(FileName);
        for (int a = 0; a < dots.size(); ++a) {
            // b may go one past the last period and then stands for the end of the name. Shorter
            // segments are tried before longer ones.
            for (int b = a + 1; b <= dots.size(); ++b) {
                const int end = b < dots.size() ? dots.at(b) : int(FileName.size());
                if (behind && end != FileName.size())
                    continue;
                QString segment = FileName.mid(dots.at(a) + 1, end - dots.at(a) - 1);
                // (a copy whose name was taken carries its number behind the copy part)
                QString natural;
                int n = 0;
                // The number is ignored; only the text before it is compared. A remainder holding
                // a period is not used, and the segment is then tested as it stands.
                if (SplitNumberedName(segment, natural, n) && !natural.contains(u'.'))
                    segment = natural;
                // The period must not be the first character, because removing the segment would
                // leave nothing in front of it.
                if (dots.at(a) > 0 && MatchesFileMask(segment, mask))
                    return FileName.left(dots.at(a)) + FileName.mid(end);
            }
        }
    }
    return FileName;
}

QString RemoveSecDirNames(const QString &RelPath, const QString &Prefix, bool &Changed)
{
    Changed = false;
    if (Prefix.isEmpty())
        return RelPath;
    // Empty parts are kept in the split, so leading and doubled backslashes survive the join.
    const QStringList parts = RelPath.split(u'\\');
    QStringList kept;
    for (const QString &p : parts) {
        // Drops each path part that begins with the prefix, the last one included:
        // "~old\docs\a.txt" with "~old" becomes "docs\a.txt". Changed tells the caller that
        // something was removed.
        if (!p.isEmpty() && p.startsWith(Prefix, Qt::CaseInsensitive)) {
            Changed = true;
            continue;
        }
        kept.append(p);
    }
    return kept.join(u'\\');
}
