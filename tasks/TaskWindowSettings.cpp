/*
 * Carries the task window's remembered state between the settings file and a TTaskWindowSettings
 * record. Loading takes the record's present position and the given metrics as defaults, raises a
 * too small size to the design size, and replaces the type lists and histories instead of adding
 * to them. Saving writes the same sections, so key names, the per-mille form and the list limits
 * must stay in step between the two functions.
 */
#include "tasks/TaskWindowSettings.h"

#include "foundation/FileUtils.h"
#include "foundation/HistoryLists.h"
#include "foundation/MemIniFile.h"
#include "foundation/StringUtils.h"

namespace {

const QString kBackup = QStringLiteral("Backup");
const QString kMainWindow = QStringLiteral("MainWindow");
const QString kDestHistory = QStringLiteral("BDestination");
const QString kRecentTasks = QStringLiteral("RecentBuTasks");
const QChar kPerMille(0x2030);

QString filterSection(int i)
{
    return QStringLiteral("Filter") + QString::number(i);
}

} // namespace

// Converts what stands before the first per-mille sign, with blanks trimmed: " 250 ‰" gives 250,
// "x‰" gives 0. A stored 0 and an unusable text look the same to the caller.
int ReadPerMille(const QString &Text)
{
    const qsizetype p = Text.indexOf(kPerMille);
    if (p < 0)
        return 0;
    bool ok = false;
    const int v = Text.left(p).trimmed().toInt(&ok);
    return ok ? v : 0;
}

// Writes the sign that ReadPerMille insists on; without it the value would come back as 0.
QString PerMilleText(int Value)
{
    return QString::number(Value) + kPerMille;
}

void LoadTaskWindowSettings(const TMemIniFile &Ini, TTaskWindowSettings &Settings, const TTaskWindowMetrics &Metrics,
                            const TTimePeriod &NewPeriod)
{
    Settings.LastDir = Ini.ReadString(kBackup, QStringLiteral("LastDir"), QString());
    Settings.LastDest = Ini.ReadString(kBackup, QStringLiteral("LastDest"), QString());
    Settings.LastLog = Ini.ReadString(kBackup, QStringLiteral("LastLog"), QString());

    TFormProps &u = Settings.UForm;
    TFormPos &p = u.FormPos;
    const int ws = Ini.ReadInteger(kMainWindow, QStringLiteral("WindowState"), Ord(TWindowState::Normal));
    // The stored number goes through FromOrd with the first and last state and Normal as fallback,
    // not through a plain cast.
    u.ws = FromOrd(ws, TWindowState::Normal, TWindowState::Maximized, TWindowState::Normal);
    p.dpi = Ini.ReadInteger(kMainWindow, QStringLiteral("PixelsPerInch"), Metrics.MonitorDpi);
    p.xprim = Ini.ReadInteger(kMainWindow, QStringLiteral("Left"), p.xprim);
    // The older key counts only when "MultLeft" is absent. With neither key, xmult keeps the value
    // it came in with.
    if (Ini.ValueExists(kMainWindow, QStringLiteral("MultLeft")))
        p.xmult = Ini.ReadInteger(kMainWindow, QStringLiteral("MultLeft"), p.xprim);
    else
        p.xmult = Ini.ReadInteger(kMainWindow, QStringLiteral("DualMonPos"), p.xmult); // older key
    p.yprim = Ini.ReadInteger(kMainWindow, QStringLiteral("Top"), p.yprim);
    // "Top" has to be read first, because its result is the default here: Top 40 without "MultTop"
    // gives 40 for both.
    p.ymult = Ini.ReadInteger(kMainWindow, QStringLiteral("MultTop"), p.yprim);
    p.w = Ini.ReadInteger(kMainWindow, QStringLiteral("Width"), Metrics.ClientWidth);
    // A width down to nine tenths of the design width is accepted: with a design width of 1000,
    // 900 stays and 899 becomes 1000. The 64-bit products cannot overflow on a huge stored number.
    if (qint64(p.w) * 10 < qint64(Metrics.DefWidth) * 9)
        p.w = Metrics.DefWidth;
    p.h = Ini.ReadInteger(kMainWindow, QStringLiteral("Height"), Metrics.ClientHeight);
    // The height has no such tolerance; anything below the design height is raised to it.
    if (p.h < Metrics.DefHeight)
        p.h = Metrics.DefHeight;
    u.CWidth = ReadPerMille(Ini.ReadString(kMainWindow, QStringLiteral("AutoWidth"), QString()));
    u.SHeight = ReadPerMille(Ini.ReadString(kMainWindow, QStringLiteral("SelectionsHeight"), QString()));
    // Cleared even when the file has no placement keys; the defaults filled in above then serve as
    // the position.
    u.UseDefault = false;

    // The bound keeps a negative or oversized count in the file from driving the loop; at most 100
    // sections are read.
    const int n = qBound(0, Ini.ReadInteger(kBackup, QStringLiteral("FilterCount"), 0), MaxNamedTypeLists);
    Settings.TypeLists.clear();
    for (int i = 0; i < n; ++i) {
        const QString section = filterSection(i);
        const QString name = Ini.ReadString(section, QStringLiteral("Name"), QString());
        // A section without a name is skipped and the later lists move up, so TypeLists can be
        // shorter than the stored count. The next save numbers them without the gap.
        if (name.isEmpty())
            continue;
        auto list = std::make_unique<TExtensionList>(NewPeriod, TSubDirMode::Normal);
        // Any stored number other than that of Include is taken as Exclude.
        list->InclMode = Ini.ReadInteger(section, QStringLiteral("Mode"), Ord(TIncludeMode::Exclude)) == Ord(TIncludeMode::Include) ? TIncludeMode::Include : TIncludeMode::Exclude;
        for (const QString &t : SplitCommaText(Ini.ReadString(section, QStringLiteral("Include"), QString())))
            list->Include.AddType(t);
        for (const QString &t : SplitCommaText(Ini.ReadString(section, QStringLiteral("Exclude"), QString())))
            list->Exclude.AddType(t);
        Settings.TypeLists.push_back(TNamedTypeList{name, std::move(list)});
    }

    Settings.DestHistory.clear();
    ReadHistoryList(Ini, kDestHistory, DefaultHistoryPrefix, Settings.DestHistory, MaxDestinationHistory, false);
    Settings.RecentTasks.clear();
    ReadHistoryList(Ini, kRecentTasks, DefaultHistoryPrefix, Settings.RecentTasks, MaxRecentTasks, false);
}

void SaveTaskWindowSettings(TMemIniFile &Ini, const TTaskWindowSettings &Settings, int MonitorDpi)
{
    // When the folder is gone, the key is left untouched, so a value already in the file survives.
    if (!Settings.LastDir.isEmpty() && DirectoryExists(Settings.LastDir, true))
        Ini.WriteString(kBackup, QStringLiteral("LastDir"), Settings.LastDir);
    Ini.WriteString(kBackup, QStringLiteral("LastDest"), Settings.LastDest);
    Ini.WriteString(kBackup, QStringLiteral("LastLog"), Settings.LastLog);
    // The count and the sections written below share this limit; lists beyond the hundredth are
    // not stored.
    const int n = qMin(int(Settings.TypeLists.size()), MaxNamedTypeLists);
    Ini.WriteInteger(kBackup, QStringLiteral("FilterCount"), n);

    const TFormProps &u = Settings.UForm;
    const TFormPos &p = u.FormPos;
    Ini.WriteInteger(kMainWindow, QStringLiteral("WindowState"), int(u.ws));
    Ini.WriteInteger(kMainWindow, QStringLiteral("PixelsPerInch"), MonitorDpi);
    Ini.WriteInteger(kMainWindow, QStringLiteral("Left"), p.xprim);
    Ini.WriteInteger(kMainWindow, QStringLiteral("MultLeft"), p.xmult);
    // Loading prefers "MultLeft", which has just been written, so the older key has no further
    // use.
    Ini.DeleteKey(kMainWindow, QStringLiteral("DualMonPos"));
    Ini.WriteInteger(kMainWindow, QStringLiteral("Top"), p.yprim);
    Ini.WriteInteger(kMainWindow, QStringLiteral("MultTop"), p.ymult);
    Ini.WriteInteger(kMainWindow, QStringLiteral("Width"), p.w - p.wdiff);
    Ini.WriteInteger(kMainWindow, QStringLiteral("Height"), p.h);
    Ini.WriteString(kMainWindow, QStringLiteral("AutoWidth"), PerMilleText(u.CWidth));
    Ini.WriteString(kMainWindow, QStringLiteral("SelectionsHeight"), PerMilleText(u.SHeight));

    // Clears all possible sections, not just the first n. After going from five lists to three,
    // "Filter3" and "Filter4" would otherwise remain, and a reused section could keep an "Include"
    // key of a list that now excludes, which loading would read as well.
    for (int i = 0; i < MaxNamedTypeLists; ++i)
        Ini.EraseSection(filterSection(i));
    for (int i = 0; i < n; ++i) {
        const TNamedTypeList &t = Settings.TypeLists[size_t(i)];
        const QString section = filterSection(i);
        Ini.WriteString(section, QStringLiteral("Name"), t.Name);
        Ini.WriteInteger(section, QStringLiteral("Mode"), int(t.List->InclMode));
        // Only the types of the active mode are stored; those held for the other mode are lost on
        // the next load. List must not be null.
        if (t.List->InclMode == TIncludeMode::Include)
            Ini.WriteString(section, QStringLiteral("Include"), CommaTextOf(t.List->Include.Names()));
        else
            Ini.WriteString(section, QStringLiteral("Exclude"), CommaTextOf(t.List->Exclude.Names()));
    }
    WriteHistoryList(Ini, kDestHistory, DefaultHistoryPrefix, true, Settings.DestHistory, MaxDestinationHistory, false);
    WriteHistoryList(Ini, kRecentTasks, DefaultHistoryPrefix, true, Settings.RecentTasks, MaxRecentTasks, false);
}
