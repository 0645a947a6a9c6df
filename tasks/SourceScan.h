// Counting what the source entries of a task select: files looked at, files and bytes on the
// backed-up side and on the left-out side, and the file types met in the entry's folders with
// their counts. The task window shows these counts and builds its type lists from them.
//
// One pass over each folder: the folder is listed once and its subfolders and files are taken
// from that listing, so no file is looked up twice. Links standing in for junctions are walked
// only when the task allows it and never when they lead back into the walk. Runs on the GUI
// thread; the host keeps the window responsive and may cancel.
#pragma once

#include "tasks/ExtensionList.h"
#include "tasks/SelectionUtils.h"

#include <QString>

#include <functional>

class TSourceList;

// What a scan needs of the window: the status window and message processing. Every default is
// silent and never cancels.
class IScanHost
{
public:
    virtual ~IScanHost() = default;
    // The status window with the title, an empty first line, a running bar and Cancel; the
    // window is disabled meanwhile.
    virtual void ShowScanStatus(const QString &Title) { Q_UNUSED(Title); }
    virtual void HideScanStatus() {}
    // Line 0 or 1 of the status window.
    virtual void SetStatusLine(int Line, const QString &Text) { Q_UNUSED(Line); Q_UNUSED(Text); }
    // Pending window messages. Called after every file and folder; a host may process them
    // less often.
    virtual void ProcessMessages() {}
    // Whether Cancel of the status window was pressed.
    virtual bool CancelPressed() { return false; }
};

// The counts phrase: "No files", "1 file totaling <size>", "<n> files totaling <size>" (digits
// grouped from 10000 on).
QString CountsPhrase(qint64 Count, qint64 Bytes);

// Above this many files an entry is no longer rescanned after each change of its filters.
constexpr int AutoUpdateLimit = 5000;
inline bool NeedsManualUpdate(int TCount) { return TCount > AutoUpdateLimit; }

// Sums over the checked entries of the source list, for the totals line.
struct TSourceTotals
{
    qint64 Files = 0;
    qint64 Bytes = 0;
};
TSourceTotals CheckedTotals(const TSourceList &Sources);

class TSourceScanner
{
public:
    explicit TSourceScanner(IScanHost *Host = nullptr);

    IScanHost &Host() const;
    void SetHost(IScanHost *Host) { m_host = Host; }

    // The times the filters compare with. TodayStart is set to Today() at the start of every scan.
    TSelectionTimes Times;
    // Follow junctions and symbolic links below an entry's folder.
    bool UseJunctions = false;
    // Today at midnight; tests put a fixed day here.
    std::function<TDateTime()> Today;

    // Counts the entry. True when its whole tree was walked; false when its folder does not
    // exist or the user cancelled, and then the entry is left exactly as it was.
    bool ScanSourceEntry(TExtensionList &Entry, bool ShowStatus);
    // One folder (BaseDir and SubDir) and everything below it that the selection reaches;
    // false means stop.
    bool ScanSourceTree(const QString &BaseDir, const QString &SubDir, const QString &LinkPath, bool Included,
                        bool ShowStatus, TExtensionList &Entry);
    // Scans every entry marked for it (DoUpdate), or with All every checked entry, in list
    // order; a failed scan ends the loop. Returns false when one failed.
    bool RescanSourceEntries(TSourceList &Sources, bool All, bool ShowStatus);

private:
    bool scanFolder(const QString &BaseDir, const QString &SubDir, QString LinkPath, bool Included,
                    bool ShowStatus, quint32 DirAttr, TExtensionList &Entry);
    void countFile(const TFileInfo &Info, TExtensionList &Entry);

    IScanHost *m_host;
};
