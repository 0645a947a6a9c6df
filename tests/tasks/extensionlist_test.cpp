/*
 * Checks how a source entry starts out, is copied, cleared and reset, and how the type and folder
 * lists inside it behave. Two helpers supply a template period and an entry with filled lists,
 * filters and counters, so that a value lost in a copy shows up in a comparison. The later tests
 * cover a thread that passes a display call to the GUI thread, where the test must run the event
 * loop itself, and the source list, which owns its entries and can bring back saved counters.
 */
#include "tasks/BuildExtListThread.h"
#include "tasks/ExtensionList.h"
#include "tasks/TaskEditorServices.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Sets six fields so that NewEntryDefaults can tell the two that the constructor overwrites, Mode
// and Days, from the four it takes over: TmRef, DayTime, Dat1 and Dat2.
TTimePeriod templatePeriod()
{
    TTimePeriod p;
    p.Mode = TTimeMode::Span; // a new entry always starts with TTimeMode::All and one day
    p.Days = 9;
    p.TmRef = TTimeRef::Both;
    p.DayTime = 0.25;
    p.Dat1 = 45000;
    p.Dat2 = 45010;
    return p;
}

// An entry with every setting and counter away from its default.
std::unique_ptr<TExtensionList> filledEntry()
{
    auto e = std::make_unique<TExtensionList>(templatePeriod(), TSubDirMode::Normal);
    e->InclMode = TIncludeMode::Include;
    // Count and size differ for each type, so statistics attached to the wrong name would be
    // noticed.
    e->Include.AddType(QStringLiteral("TXT"), 3, 300);
    e->Include.AddType(QStringLiteral("DOC"), 4, 400);
    e->Include.AddType(QStringLiteral("<ohne>"), 5, 500);
    e->Exclude.AddType(QStringLiteral("EXE"), 1, 10);
    // The nine counters run from 1 to 9 without a repeat. A copy that swaps two of them fails just
    // like one that forgets one.
    e->SCount = 1;
    e->TCount = 2;
    e->ICount = 3;
    e->ECount = 4;
    e->SBytes = 5;
    e->IBytes = 6;
    e->EBytes = 7;
    e->SSyncCount = 8;
    e->SyncCount = 9;
    e->IsAvailable = true;
    e->Selected = false;
    e->IncludeDirs = true;
    e->DoUpdate = true;
    e->VName = QStringLiteral("BACKUP");
    e->VPath = QStringLiteral("%orvapath%\\Data");
    e->SPath = QStringLiteral("C:\\Users\\u\\Documents\\Data");
    e->EFilter.SetFilter(QStringLiteral("txt|doc"));
    e->EFilter.SetMode(TFilterMode::Include);
    e->FFilter.SetFilter(QStringLiteral("*.txt"));
    e->FFilter.SetMode(TFilterMode::Exclude);
    e->TmPeriod.Mode = TTimeMode::LastDays;
    e->TmPeriod.Days = 30;
    e->SizeLimits = TSizeLimits{TSizeMode::Between, 10, 20};
    e->Attributes.Hidden = TAttrMode::Exclude;
    e->DirMask = QStringList{QStringLiteral("tmp*")};
    // Added in the order b, a, but the list sorts itself. The path a, which carries the pattern
    // flag, ends up at position 0, where the copy test looks for that flag.
    e->SubDirList.Add(QStringLiteral("C:\\Data\\b"));
    e->SubDirList.Add(QStringLiteral("C:\\Data\\a"), true);
    return e;
}

} // namespace

TEST(ExtensionList, NewEntryDefaults)
{
    for (TSubDirMode mode : {TSubDirMode::Normal, TSubDirMode::Files, TSubDirMode::Portable}) {
        TExtensionList e(templatePeriod(), mode);
        EXPECT_TRUE(e.Selected);
        EXPECT_FALSE(e.IsAvailable);
        EXPECT_EQ(e.SubDirMode, mode);
        EXPECT_EQ(e.InclMode, TIncludeMode::Exclude);
        EXPECT_TRUE(e.Include.IsEmpty());
        EXPECT_TRUE(e.Exclude.IsEmpty());
        EXPECT_EQ(e.SizeLimits.Mode, TSizeMode::All);
        EXPECT_EQ(e.SizeLimits.MinSize, 0);
        // This is 2 to the power of 34, which does not fit into 32 bits, so the field has to be a
        // 64-bit type.
        EXPECT_EQ(e.SizeLimits.MaxSize, 17179869184LL);
        EXPECT_TRUE(e.Attributes.AllIgnored());
        EXPECT_EQ(e.TmPeriod.Mode, TTimeMode::All);
        EXPECT_EQ(e.TmPeriod.Days, 1);
        // The rest of the period comes from the template.
        EXPECT_EQ(e.TmPeriod.TmRef, TTimeRef::Both);
        EXPECT_EQ(e.TmPeriod.DayTime, 0.25);
        EXPECT_EQ(e.TmPeriod.Dat1, 45000);
        EXPECT_EQ(e.TmPeriod.Dat2, 45010);
        EXPECT_EQ(e.EFilter.Mode(), TFilterMode::Off);
        EXPECT_FALSE(e.EFilter.IsFileFilter());
        EXPECT_EQ(e.FFilter.Mode(), TFilterMode::Off);
        // Only a folder entry gets a file filter for names.
        EXPECT_EQ(e.FFilter.IsFileFilter(), mode == TSubDirMode::Normal);
        EXPECT_EQ(e.ICount, 0);
        EXPECT_EQ(e.IBytes, 0);
        EXPECT_FALSE(e.IncludeDirs);
        EXPECT_FALSE(e.DoUpdate);
        EXPECT_TRUE(e.SubDirList.IsEmpty());
        EXPECT_TRUE(e.DirMask.isEmpty());
    }
}

TEST(ExtensionList, AssignIsADeepCopyThatOutlivesTheSource)
{
    auto src = filledEntry();
    // The target starts in another mode and with a type of its own in Exclude. Assign has to
    // replace both: OLD must be gone afterwards, not stand beside EXE.
    TExtensionList copy(templatePeriod(), TSubDirMode::Files);
    copy.Exclude.AddType(QStringLiteral("OLD"));
    copy.Assign(*src);

    ASSERT_EQ(copy.Include.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        // Data returns a pointer, so this compares addresses. The three checks below compare the
        // values, which have to be equal although the objects are not the same.
        EXPECT_NE(copy.Include.Data(i), src->Include.Data(i)) << "statistics must not be shared";
        EXPECT_EQ(copy.Include.Data(i)->Index, src->Include.Data(i)->Index);
        EXPECT_EQ(copy.Include.Data(i)->FileCount, src->Include.Data(i)->FileCount);
        EXPECT_EQ(copy.Include.Data(i)->SizeCount, src->Include.Data(i)->SizeCount);
    }
    // With the source destroyed, anything the copy had merely borrowed from it would now dangle.
    // The checks from here on therefore test ownership as well as values.
    src.reset();

    // A type list keeps the order in which types were added, TXT before DOC, unlike SubDirList,
    // which sorts its paths.
    EXPECT_EQ(copy.Include.Names(), (QStringList{"TXT", "DOC", "<ohne>"}));
    EXPECT_EQ(copy.Include.Data(2)->SizeCount, 500);
    EXPECT_EQ(copy.Exclude.Names(), QStringList{"EXE"});
    EXPECT_EQ(copy.InclMode, TIncludeMode::Include);
    EXPECT_EQ(copy.SubDirMode, TSubDirMode::Normal);
    EXPECT_EQ(copy.SCount, 1);
    EXPECT_EQ(copy.TCount, 2);
    EXPECT_EQ(copy.ICount, 3);
    EXPECT_EQ(copy.ECount, 4);
    EXPECT_EQ(copy.SBytes, 5);
    EXPECT_EQ(copy.IBytes, 6);
    EXPECT_EQ(copy.EBytes, 7);
    EXPECT_EQ(copy.SSyncCount, 8u);
    EXPECT_EQ(copy.SyncCount, 9u);
    EXPECT_TRUE(copy.IsAvailable);
    EXPECT_FALSE(copy.Selected);
    EXPECT_TRUE(copy.IncludeDirs);
    EXPECT_TRUE(copy.DoUpdate);
    EXPECT_EQ(copy.VName, "BACKUP");
    EXPECT_EQ(copy.VPath, "%orvapath%\\Data");
    EXPECT_EQ(copy.SPath, "C:\\Users\\u\\Documents\\Data");
    EXPECT_EQ(copy.EFilter.Mode(), TFilterMode::Include);
    EXPECT_EQ(copy.EFilter.Filter(), "txt|doc");
    EXPECT_EQ(copy.FFilter.Mode(), TFilterMode::Exclude);
    EXPECT_EQ(copy.FFilter.Filter(), "*.txt");
    EXPECT_EQ(copy.TmPeriod.Mode, TTimeMode::LastDays);
    EXPECT_EQ(copy.TmPeriod.Days, 30);
    EXPECT_EQ(copy.SizeLimits, (TSizeLimits{TSizeMode::Between, 10, 20}));
    EXPECT_EQ(copy.Attributes.Hidden, TAttrMode::Exclude);
    EXPECT_EQ(copy.DirMask, QStringList{"tmp*"});
    EXPECT_EQ(copy.SubDirList.Paths(), (QStringList{"C:\\Data\\a", "C:\\Data\\b"}));
    EXPECT_TRUE(copy.SubDirList.FromMask(0));
}

TEST(ExtensionList, CreateAssignCopiesTheKindOfNameFilter)
{
    auto src = filledEntry();
    src->SubDirMode = TSubDirMode::Files;
    // The kind of filter is fixed when the filter is built. Changing SubDirMode alone would leave
    // the one made for a folder entry, so the whole object is replaced.
    src->FFilter = TTextFilter(false, true);
    src->FFilter.SetFilter(QStringLiteral("a.txt|b.txt"));
    src->FFilter.SetMode(TFilterMode::Include);
    TExtensionList copy(*src);
    EXPECT_FALSE(copy.FFilter.IsFileFilter());
    EXPECT_EQ(copy.FFilter.Filter(), "a.txt|b.txt");
    EXPECT_EQ(copy.Include.Count(), 3);
    // An Assign that emptied its own lists before reading the source would lose the three types
    // here.
    copy.Assign(copy); // assigning itself changes nothing
    EXPECT_EQ(copy.Include.Count(), 3);
}

TEST(ExtensionList, AssignKeepsARegularExpressionFilter)
{
    TExtensionList src(TTimePeriod(), TSubDirMode::Normal);
    src.FFilter.SetRegular(true);
    src.FFilter.SetFilter(QStringLiteral("^report"));
    src.FFilter.SetMode(TFilterMode::Include);
    TExtensionList copy(src);
    EXPECT_TRUE(copy.FFilter.Regular());
    EXPECT_EQ(copy.FFilter.Filter(), "^report");
    // The copy has to hold a working expression, not just the flag and the text. Taken literally,
    // "^report" occurs in neither name; as an expression it accepts the first and rejects the
    // second, where "report" is not at the start.
    EXPECT_TRUE(copy.FFilter.MatchesFilter(QStringLiteral("report.txt")));
    EXPECT_FALSE(copy.FFilter.MatchesFilter(QStringLiteral("old report.txt")));
}

TEST(ExtensionList, ClearKeepsSavedCountersResetKeepsTypes)
{
    auto e = filledEntry();
    e->Clear();
    EXPECT_TRUE(e->Include.IsEmpty());
    EXPECT_TRUE(e->Exclude.IsEmpty());
    EXPECT_EQ(e->InclMode, TIncludeMode::Exclude);
    EXPECT_EQ(e->TCount, 0);
    EXPECT_EQ(e->ICount, 0);
    EXPECT_EQ(e->ECount, 0);
    EXPECT_EQ(e->IBytes, 0);
    EXPECT_EQ(e->EBytes, 0);
    // Clear leaves these four as filledEntry set them. SyncCount is among them, although the other
    // running counters, such as ICount and IBytes, go back to 0.
    EXPECT_EQ(e->SCount, 1);
    EXPECT_EQ(e->SBytes, 5);
    EXPECT_EQ(e->SSyncCount, 8u);
    EXPECT_EQ(e->SyncCount, 9u);

    // A new entry is needed because Clear has emptied the lists of the first one.
    e = filledEntry();
    e->Reset();
    EXPECT_EQ(e->Include.Names(), (QStringList{"TXT", "DOC", "<ohne>"}));
    EXPECT_EQ(e->InclMode, TIncludeMode::Include);
    // Reset sets the statistics of each type to 0 in both lists but keeps the types, their order
    // and the include mode.
    for (const TTypeList *list : {&e->Include, &e->Exclude})
        for (int i = 0; i < list->Count(); ++i) {
            EXPECT_EQ(list->Data(i)->FileCount, 0);
            EXPECT_EQ(list->Data(i)->SizeCount, 0);
        }
    EXPECT_EQ(e->Include.Data(1)->Index, 1);
    EXPECT_EQ(e->ICount, 0);
    EXPECT_EQ(e->IBytes, 0);
    EXPECT_EQ(e->SCount, 1);
}

TEST(ExtensionList, CopyFilterTakesTheActiveListOnly)
{
    TExtensionList named(TTimePeriod(), TSubDirMode::Normal);
    named.InclMode = TIncludeMode::Include;
    named.Include.AddType(QStringLiteral("A"), 7, 70);
    named.Include.AddType(QStringLiteral("B"));
    // Z is in the list that InclMode does not select, so it must not reach the target in the first
    // call.
    named.Exclude.AddType(QStringLiteral("Z"));

    auto target = filledEntry();
    target->Exclude.AddType(QStringLiteral("Q"));
    // The target starts with three types in Include and with EXE and Q in Exclude. None of them
    // may survive: the list that is active in the source is taken over and the other one ends up
    // empty.
    target->CopyFilter(named);
    EXPECT_EQ(target->InclMode, TIncludeMode::Include);
    ASSERT_EQ(target->Include.Names(), (QStringList{"A", "B"}));
    EXPECT_EQ(target->Include.Data(0)->Index, 0);
    EXPECT_EQ(target->Include.Data(1)->Index, 1);
    // A had 7 files in the source and arrives with 0, since only names and positions are copied.
    EXPECT_EQ(target->Include.Data(0)->FileCount, 0) << "counts are not taken over";
    EXPECT_TRUE(target->Exclude.IsEmpty());
    // The type filter goes off so that the list takes effect; the name filter stays.
    EXPECT_EQ(target->EFilter.Mode(), TFilterMode::Off);
    EXPECT_EQ(target->FFilter.Mode(), TFilterMode::Exclude);

    named.InclMode = TIncludeMode::Exclude;
    // The same source with the mode turned round: Z comes across, and A and B from the call before
    // have to go.
    target->CopyFilter(named);
    EXPECT_EQ(target->Exclude.Names(), QStringList{"Z"});
    EXPECT_TRUE(target->Include.IsEmpty());

    // Source and target lists are the same objects here, so emptying the target before reading the
    // source would lose Z.
    target->CopyFilter(*target); // from itself
    EXPECT_EQ(target->Exclude.Names(), QStringList{"Z"});
}

TEST(ExtensionList, TypeListsCompareWithoutCaseAndKeepDuplicates)
{
    TTypeList l;
    l.AddType(QStringLiteral("JPG"));
    // AddType does not look for an existing name. The list then holds two equal entries, IndexOf
    // finds the first, and the second can be reached only by its position.
    l.AddType(QStringLiteral("jpg"));
    EXPECT_EQ(l.Count(), 2);
    EXPECT_EQ(l.IndexOf(QStringLiteral("Jpg")), 0);
    EXPECT_EQ(l.IndexOf(QStringLiteral("PNG")), -1);
    EXPECT_EQ(l.Data(1)->Index, 1);
}

TEST(ExtensionList, SubDirListIsSortedWithoutDuplicates)
{
    TSubDirList l;
    l.Add(QStringLiteral("C:\\b"));
    l.Add(QStringLiteral("C:\\A"), true);
    l.Add(QStringLiteral("c:\\a")); // duplicate, ignoring case: keeps place and mark
    l.Add(QStringLiteral("C:\\c"));
    EXPECT_EQ(l.Paths(), (QStringList{"C:\\A", "C:\\b", "C:\\c"}));
    // The later plain Add of c:\a neither changes the spelling of C:\A nor clears its pattern
    // flag, so the path is still left out here.
    EXPECT_EQ(l.StoredPaths(), (QStringList{"C:\\b", "C:\\c"}));
    EXPECT_EQ(l.IndexOf(QStringLiteral("C:\\B")), 1);
    EXPECT_EQ(l.IndexOf(QStringLiteral("C:\\d")), -1);
    l.Delete(0);
    EXPECT_EQ(l.Count(), 2);
}

namespace {

// Stands in for the task editor. Only ShowSourceEntry records something; the other methods do
// nothing or return a fixed value, because the thread test looks at that one call alone.
class RecordingEditor : public TTaskEditorServices
{
public:
    int AskSaveChangedTask() override { return 0; }
    void ResetTask() override {}
    void SetEditStatus(TEditStatus) override {}
    void ShowStatusMessage(const QString &, int, int) override {}
    void HideStatusMessage() override {}
    bool ScanSourceEntry(TExtensionList &, bool) override { return true; }
    void ShowSourceEntry(int index, bool a, bool b, bool c, bool d) override
    {
        // Plain fields without a lock are enough, as the call is expected on the GUI thread, the
        // same one that reads them in the waiting loop.
        shownIndex = index;
        allFlags = a && b && c && d;
        // The thread in which the application object lives counts as the GUI thread, so a
        // QCoreApplication must exist before this runs.
        onGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    }
    void RefreshSourceEntry(bool, bool, bool) override {}
    void UpdateSourceStates() override {}
    void UpdateTotalsText() override {}
    void UpdateDestinationText() override {}
    QString SourceItemText(const TExtensionList &, bool, bool) override { return QString(); }
    void ApplyDirMasks(TExtensionList &, bool, bool) override {}

    // The value -1 means not called yet and keeps the waiting loop going.
    int shownIndex = -1;
    bool allFlags = false;
    bool onGuiThread = false;
};

} // namespace

TEST(BuildExtListThread, HandsTheShowCallToTheGuiThread)
{
    RecordingEditor editor;
    // The pointer is not kept: the object may be gone at any time after this, so nothing here may
    // use or delete it.
    new TBuildExtListThread(4, &editor); // frees itself
    // Ends the wait after ten seconds. A call that never comes then fails the checks with index -1
    // instead of hanging the test run.
    QDeadlineTimer deadline(10000);
    while (editor.shownIndex < 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(editor.shownIndex, 4);
    EXPECT_TRUE(editor.allFlags);
    EXPECT_TRUE(editor.onGuiThread);
    // Let the finished thread delete itself.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

#include "tasks/SourceList.h"

TEST(SourceList, OwnsEntriesAndSavesCounters)
{
    TSourceList list;
    for (int i = 0; i < 3; ++i) {
        auto e = std::make_unique<TExtensionList>(TTimePeriod(), TSubDirMode::Normal);
        e->VPath = QStringLiteral("C:\\d%1").arg(i);
        // Each entry gets its own figures, 10 to 12 and 100 to 102, so it can be recognised after
        // it has been moved.
        e->ICount = 10 + i;
        e->IBytes = 100 + i;
        e->SyncCount = 5;
        list.Add(std::move(e));
    }
    // Takes d0 out and puts it at position 2, so d0, d1, d2 becomes d1, d2, d0.
    list.Move(0, 2);
    EXPECT_EQ(list[0].VPath, "C:\\d1");
    EXPECT_EQ(list[2].VPath, "C:\\d0");
    list.Insert(1, std::make_unique<TExtensionList>(TTimePeriod(), TSubDirMode::Files));
    EXPECT_EQ(list[1].SubDirMode, TSubDirMode::Files);
    list.Delete(1);
    ASSERT_EQ(list.Count(), 3);

    list.SaveCounters();
    // Changes the counters as a run would, after the earlier values have been saved.
    list[0].ICount = 99;
    list[0].IBytes = 999;
    list[0].SyncCount = 9;
    list.RestoreCounters(); // the run did not take place
    // The value is 11, not 10, because the first place has been held by d1 since the move.
    EXPECT_EQ(list[0].ICount, 11);
    EXPECT_EQ(list[0].IBytes, 101);
    EXPECT_EQ(list[0].SyncCount, 5u);
    list.Clear();
    EXPECT_TRUE(list.IsEmpty());
}
