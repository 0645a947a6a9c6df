/*
 * Deals with the marks, a directory prefix or a file suffix, by which copies made by a backup or a
 * synchronisation are told from ordinary files. Settings for both kinds are read from and written
 * to the section of each tool, with the program's settings as defaults. VerifySecCopyMasks and
 * RestoreSecCopyMasks turn them into masks, whose file part SetExclusionFilter puts into a filter.
 * The two Remove functions go the other way and take the marks out of a name or path.
 */
#include "tools/ToolSecNames.h"

#include "foundation/MemIniFile.h"
#include "foundation/PathUtils.h"
#include "foundation/TextFilter.h"
#include "tasks/SecCopyNames.h"

namespace {

// These keys are part of the saved task format and are shared by several sections. Were one
// renamed, existing files would silently fall back to the default for it.
const QString kBakDirs = QStringLiteral("BakDirs");
const QString kBakFiles = QStringLiteral("BakFiles");
const QString kBakPrefix = QStringLiteral("BakPrefix");
const QString kBakSuffix = QStringLiteral("BakSuffix");
const QString kSyncDirs = QStringLiteral("SyncDirs");
const QString kSyncFiles = QStringLiteral("SyncFiles");
const QString kSyncPrefix = QStringLiteral("SyncPrefix");
const QString kSyncSuffix = QStringLiteral("SyncSuffix");

// Gives a reference to the global settings, not a copy, so a changed default counts from the next
// read on.
const TOrvSecCopySettings &names()
{
    return GlobalSettings.SecCopySettings;
}

// The stored prefix belongs to directories and the stored suffix to files. DirSuffix is not stored
// and keeps the value it had before.
void readTexts(const TMemIniFile &Ini, const QString &Section, TSecSettings &Bak, TSecSettings &Sync)
{
    Bak.DirPrefix = Ini.ReadString(Section, kBakPrefix, names().BakPrefix);
    Bak.FileSuffix = Ini.ReadString(Section, kBakSuffix, names().BakSuffix);
    Sync.DirPrefix = Ini.ReadString(Section, kSyncPrefix, names().SyncPrefix);
    Sync.FileSuffix = Ini.ReadString(Section, kSyncSuffix, names().SyncSuffix);
}

// Reads the four Booleans of a section; Negated: true means "not selected".
void readSelections(const TMemIniFile &Ini, const QString &Section, TSecSettings &Bak, TSecSettings &Sync,
                    bool Negated, bool Default)
{
    // A kind is taken when the stored value differs from Negated. With Negated and Default both
    // true, a missing key reads as true and leaves the kind out, while a stored false selects it.
    // With both false, a missing key leaves it out too.
    auto take = [&](TSecSettings &s, const QString &key, TSecSelection kind) {
        if (Ini.ReadBool(Section, key, Default) != Negated)
            s.Selection.include(kind);
    };
    // Cleared first, because take only adds kinds.
    Bak.Selection = TSecSelections();
    Sync.Selection = TSecSelections();
    take(Bak, kBakDirs, ssDirs);
    take(Bak, kBakFiles, ssFiles);
    take(Sync, kSyncDirs, ssDirs);
    take(Sync, kSyncFiles, ssFiles);
}

// The counterpart of readSelections and readTexts: Negated must be the same as when the section is
// read, or each selection comes back reversed. With Negated true a selected kind is written as
// false.
void writeAll(TMemIniFile &Ini, const QString &Section, const TSecSettings &Bak, const TSecSettings &Sync,
              bool Negated)
{
    Ini.WriteBool(Section, kBakDirs, Bak.Selection.contains(ssDirs) != Negated);
    Ini.WriteBool(Section, kBakFiles, Bak.Selection.contains(ssFiles) != Negated);
    Ini.WriteString(Section, kBakPrefix, Bak.DirPrefix);
    Ini.WriteString(Section, kBakSuffix, Bak.FileSuffix);
    Ini.WriteBool(Section, kSyncDirs, Sync.Selection.contains(ssDirs) != Negated);
    Ini.WriteBool(Section, kSyncFiles, Sync.Selection.contains(ssFiles) != Negated);
    Ini.WriteString(Section, kSyncPrefix, Sync.DirPrefix);
    Ini.WriteString(Section, kSyncSuffix, Sync.FileSuffix);
}

// An empty mask stands for a kind that is switched off and matches nothing.
bool matches(const QString &mask, const QString &name)
{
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

// Gives both settings a full starting state. The read functions set only some of the fields, so
// what they leave alone, such as DirSuffix, comes from here.
void InitToolSecSettings(TSecSettings &Bak, TSecSettings &Sync)
{
    Bak = TSecSettings();
    Sync = TSecSettings();
    Bak.Selection = {ssDirs, ssFiles};
    Bak.DirPrefix = names().BakPrefix;
    Bak.DirSuffix = names().BakSuffix;
    Bak.FileSuffix = names().BakSuffix;
    Sync.Selection = {ssDirs, ssFiles};
    Sync.DirPrefix = names().SyncPrefix;
    Sync.DirSuffix = names().SyncSuffix;
    Sync.FileSuffix = names().SyncSuffix;
}

void ReadRestoreSecSettings(const TMemIniFile &Ini, TSecSettings &Bak, TSecSettings &Sync)
{
    const QString section = QStringLiteral("Restore");
    Bak.DirMode = sdNone;
    Sync.DirMode = sdNone;
    // This section stores its selections negated. A missing key therefore leaves its kind
    // unselected, and RestoreSecCopyMasks then builds a mask for it.
    readSelections(Ini, section, Bak, Sync, true, true);
    readTexts(Ini, section, Bak, Sync);
}

void WriteRestoreSecSettings(TMemIniFile &Ini, const TSecSettings &Bak, const TSecSettings &Sync)
{
    writeAll(Ini, QStringLiteral("Restore"), Bak, Sync, true);
}

void ReadVerifySecSettings(const TMemIniFile &Ini, TSecSettings &Bak, TSecSettings &Sync)
{
    // The section holds no selections, so both kinds are fixed as selected, and
    // WriteVerifySecSettings writes only the four texts.
    Bak.Selection = {ssDirs, ssFiles};
    Sync.Selection = {ssDirs, ssFiles};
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
    // Here the Booleans are stored in their plain sense, unlike in the Restore section.
    readSelections(Ini, section, Bak, Sync, false, false);
    readTexts(Ini, section, Bak, Sync);
    Bak.GetBDateSeparator();
    Sync.GetBDateSeparator();
}

void WriteCleanupSecSettings(TMemIniFile &Ini, const TSecSettings &Bak, const TSecSettings &Sync)
{
    writeAll(Ini, QStringLiteral("Cleanup"), Bak, Sync, false);
}

void ReadTaskSecCopySettings(const TMemIniFile &Ini, TSecSettings &Bak, TSecSettings &Sync)
{
    const QString global = QStringLiteral("Global");
    Bak.DirMode = sdNone;
    Bak.Selection = TSecSelections();
    // The directory mark is the task's prefix followed by the suffix of the program's settings,
    // not by the task's own suffix, which goes to FileSuffix alone.
    Bak.DirPrefix = Ini.ReadString(global, kBakPrefix, names().BakPrefix) + names().BakSuffix;
    // the stored value carries the number of kept copies after "#" and the age limits after "/"
    QString s = Ini.ReadString(global, kBakSuffix, names().BakSuffix);
    int maxHist = 0, minHist = 0, age = 0;
    // Only the text in s is used afterwards; the count and the ages are dropped.
    ParseSecSuffix(s, maxHist, minHist, age);
    Bak.FileSuffix = s;
    Sync.DirMode = sdNone;
    Sync.Selection = TSecSelections();
    Sync.DirPrefix = Ini.ReadString(global, kSyncPrefix, names().SyncPrefix) + names().SyncSuffix;
    Sync.FileSuffix = Ini.ReadString(global, kSyncSuffix, names().SyncSuffix);
}

// Splits a list of suffixes at ";" into bare mask parts: "bak#5;+old" hands "bak" and "old" to
// BakSuffixToMask.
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
        // An empty part must not get through, since SecSuffixFileMask would make "*.*" of it and
        // take in ordinary files.
        if (!p.isEmpty())
            result.append(p);
    }
    return result;
}

// The parts "bak" and "old" give "*.bak*|*.old*". The closing "*" also covers what follows the
// mark, as in "a.bak.txt", and "|" is the separator SetExclusionFilter sets.
QString SecSuffixFileMask(const QString &FileSuffix)
{
    QStringList masks;
    for (const QString &p : SecSuffixMaskParts(FileSuffix))
        masks.append(QStringLiteral("*.") + p + u'*');
    return masks.join(u'|');
}

// An empty prefix has to give an empty mask, because a lone "*" would match every directory.
QString SecDirMask(const QString &DirPrefix)
{
    return DirPrefix.isEmpty() ? QString() : BakSuffixToMask(DirPrefix) + u'*';
}

bool TSecCopyMasks::IsSecDir(const QString &Name) const
{
    return matches(BakDirMask, Name) || matches(SyncDirMask, Name);
}

namespace {

// The four flags say which masks to build, so the callers alone decide whether a selected or an
// unselected kind counts. A kind left out keeps an empty mask.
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
    // With directory masks only, FileMask still gets a text, since an empty one would make
    // SetExclusionFilter switch the filter off.
    if (m.FileMask.isEmpty() && (!m.BakDirMask.isEmpty() || !m.SyncDirMask.isEmpty()))
        m.FileMask = QStringLiteral("<.*");
    return m;
}

} // namespace

TSecCopyMasks VerifySecCopyMasks(const TSecSettings &Bak, const TSecSettings &Sync)
{
    return buildMasks(Bak, Bak.Selection.contains(ssFiles), Bak.Selection.contains(ssDirs), Sync,
                      Sync.Selection.contains(ssFiles), Sync.Selection.contains(ssDirs));
}

// The reverse of VerifySecCopyMasks: a kind gets a mask when it is not selected. If Bak selects
// only files, there is a mask for its directories but none for its files.
TSecCopyMasks RestoreSecCopyMasks(const TSecSettings &Bak, const TSecSettings &Sync)
{
    return buildMasks(Bak, !Bak.Selection.contains(ssFiles), !Bak.Selection.contains(ssDirs), Sync,
                      !Sync.Selection.contains(ssFiles), !Sync.Selection.contains(ssDirs));
}

void SetExclusionFilter(TTextFilter &Filter, const QString &FileMask)
{
    Filter.SetRegular(false);
    Filter.SetSeparator(u'|');
    try {
        // For an empty mask "*" is a mere filler; the mode fmOff set at the end keeps it from
        // excluding everything.
        Filter.SetFilter(FileMask.isEmpty() ? QStringLiteral("*") : FileMask);
    } catch (...) {
        Filter.SetFilter(QStringLiteral("*"));
    }
    Filter.SetMode(FileMask.isEmpty() ? fmOff : fmExclude);
}

// Cuts one copy part with its leading period out of the name; the first hit ends the search. In
// "report.bak2.txt" the periods are at 6 and 11, and if the mask is "bak*" the segment "bak2"
// matches, so left(6) and mid(11) give "report.txt". A name without a hit comes back unchanged.
QString RemoveSecCopySuffix(const QString &FileName, const QString &FileSuffix)
{
    const QStringList parts = FileSuffix.split(u';', Qt::SkipEmptyParts);
    for (QString p : parts) {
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
            // The index dots.size() stands for the end of the name, so a part without a period
            // behind it is tried as well.
            for (int b = a + 1; b <= dots.size(); ++b) {
                const int end = b < dots.size() ? dots.at(b) : int(FileName.size());
                // A "+" suffix counts only at the very end: "+old" turns "x.txt.old" into "x.txt"
                // but leaves "x.old.txt" alone.
                if (behind && end != FileName.size())
                    continue;
                const QString segment = FileName.mid(dots.at(a) + 1, end - dots.at(a) - 1);
                // A period at position 0 does not open a copy part, since nothing would be left in
                // front of it; a file named ".bak" keeps its name.
                if (dots.at(a) > 0 && MatchesFileMask(segment, mask))
                    return FileName.left(dots.at(a)) + FileName.mid(end);
            }
        }
    }
    return FileName;
}

// Drops each component that begins with Prefix, the last one included. With the prefix "~",
// "Docs\~Old\a.txt" becomes "Docs\a.txt" and Changed is true. Prefix is compared as plain text,
// not as a mask.
QString RemoveSecDirNames(const QString &RelPath, const QString &Prefix, bool &Changed)
{
    Changed = false;
    if (Prefix.isEmpty())
        return RelPath;
    const QStringList parts = RelPath.split(u'\\');
    QStringList kept;
    for (const QString &p : parts) {
        // Empty components are kept, so leading or doubled backslashes survive the split and join.
        if (!p.isEmpty() && p.startsWith(Prefix, Qt::CaseInsensitive)) {
            Changed = true;
            continue;
        }
        kept.append(p);
    }
    return kept.join(u'\\');
}
