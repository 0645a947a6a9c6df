// The arithmetic of the progress window: result codes, the end screen's wait rules, the texts
// it builds and the way the engine's settings change what the next redraw shows.
#include "foundation/ProgressModel.h"

#include "foundation/ProgramSettings.h"

#include <gtest/gtest.h>

TEST(ProgressResults, CodesAndRunResults)
{
    // The code is built in steps. Repeat gives 13 whatever else is set, a cancelled run gives 7,
    // and a chosen action from 1 to 4 gives 8 plus its number, so 3 becomes 11. With OK and no
    // action it is 1. A wish to see the log adds 256 on top.
    struct Case
    {
        TResultStatus mode;
        bool repeat;
        int action;
        bool log;
        int code;
        TBuResult result;
    } cases[] = {
        {TResultStatus::OK, false, 0, false, 1, TBuResult::OK},
        {TResultStatus::OK, false, 1, false, 9, TBuResult::Shutdown},
        {TResultStatus::Warning, false, 2, false, 10, TBuResult::LogOff},
        {TResultStatus::Error, false, 3, false, 11, TBuResult::Standby},
        {TResultStatus::OK, false, 4, false, 12, TBuResult::Hibernate},
        {TResultStatus::OK, false, -1, false, 1, TBuResult::OK},      // no selection
        {TResultStatus::Cancel, false, 1, false, 7, TBuResult::Error}, // a cancelled run ignores the action
        {TResultStatus::Cancel, true, 0, false, 13, TBuResult::Repeat},
        {TResultStatus::OK, true, 1, false, 13, TBuResult::Repeat},   // "Repeat" wins over the action
        {TResultStatus::OK, false, 1, true, 9 + 256, TBuResult::Shutdown},
        {TResultStatus::Cancel, false, 0, true, 7 + 256, TBuResult::Error},
    };
    for (const Case &c : cases) {
        const int code = StatusResultCode(c.mode, c.repeat, c.action, c.log);
        EXPECT_EQ(code, c.code) << Ord(c.mode) << " " << c.action;
        // The code is turned back into a result, which must not be disturbed by the 256: 9 + 256
        // still means Shutdown.
        EXPECT_EQ(ResultCodeToBuResult(code), c.result) << code;
    }
    // Codes that StatusResultCode doesn't produce in the table above, including the bare log flag,
    // count as OK.
    EXPECT_EQ(ResultCodeToBuResult(0), TBuResult::OK);
    EXPECT_EQ(ResultCodeToBuResult(8), TBuResult::OK);
    EXPECT_EQ(ResultCodeToBuResult(256), TBuResult::OK);
}

TEST(ProgressEndScreen, WaitPlans)
{
    struct Case
    {
        TResultStatus mode;
        // 0 keeps the screen open without a countdown, and a positive number counts down that many
        // seconds. Adding 4096 stops the countdown after a cancel or an error. -1 hides the screen
        // in any case, while lower numbers hide it only for OK and Warning.
        int wait;
        bool shown;
        bool counting;
        int seconds;
    } cases[] = {
        {TResultStatus::OK, 0, true, false, 0},
        {TResultStatus::OK, 10, true, true, 10},
        {TResultStatus::Warning, 4096 + 30, true, true, 30},  // the flag only spares cancels and errors
        {TResultStatus::Error, 4096 + 30, true, false, 0},
        {TResultStatus::Cancel, 4096 + 30, true, false, 0},
        {TResultStatus::Error, 30, true, true, 30},
        {TResultStatus::OK, 4096, true, true, 0},             // a countdown of nothing closes at the first tick
        {TResultStatus::OK, -1, false, false, 0},
        {TResultStatus::Error, -1, false, false, 0},
        {TResultStatus::OK, -2, false, false, 0},
        {TResultStatus::Warning, -2, false, false, 0},
        {TResultStatus::Error, -2, true, false, 0},
        {TResultStatus::Cancel, -5, true, false, 0},
    };
    for (const Case &c : cases) {
        const TStatusWaitPlan p = StatusWaitPlan(c.mode, c.wait);
        EXPECT_EQ(p.Shown, c.shown) << Ord(c.mode) << " " << c.wait;
        EXPECT_EQ(p.Counting, c.counting) << Ord(c.mode) << " " << c.wait;
        // The countdown value is compared only if the plan counts; otherwise the test makes no
        // demand on it.
        if (c.counting) {
            EXPECT_EQ(p.Countdown, c.seconds) << Ord(c.mode) << " " << c.wait;
        }
    }
}

// The last argument, the automatic wait, replaces the caller's wait only if several things hold
// together: the run was not cancelled, the action group is visible, an action other than 0 is
// selected, it differs from the preselected one, and the caller's wait is not negative.
TEST(ProgressEndScreen, ActionChosenDuringTheRunTakesTheAutomaticWait)
{
    // mode, wait, action visible, selection, preselected, expected
    EXPECT_EQ(EffectiveStatusWait(TResultStatus::OK, 0, true, 1, 0, 30), 30);
    EXPECT_EQ(EffectiveStatusWait(TResultStatus::Warning, 5, true, 4, 0, 30), 30);
    EXPECT_EQ(EffectiveStatusWait(TResultStatus::OK, 5, true, 1, 1, 30), 5);    // preselected: the caller's wait
    EXPECT_EQ(EffectiveStatusWait(TResultStatus::OK, 5, true, 0, 0, 30), 5);    // "None"
    EXPECT_EQ(EffectiveStatusWait(TResultStatus::OK, 5, false, 1, 0, 30), 5);   // no action group
    EXPECT_EQ(EffectiveStatusWait(TResultStatus::Cancel, 5, true, 1, 0, 30), 5);
    EXPECT_EQ(EffectiveStatusWait(TResultStatus::OK, -1, true, 1, 0, 30), -1);  // hidden stays hidden
}

TEST(ProgressTexts, ElapsedTime)
{
    // Times are fractions of a day. A product such as 59 * sec may come out slightly below the
    // whole second, so the text has to be rounded rather than cut off to show 59.
    const double sec = 1.0 / 86400;
    EXPECT_EQ(ElapsedTimeText(0), QStringLiteral("00:00:00"));
    EXPECT_EQ(ElapsedTimeText(59 * sec), QStringLiteral("00:00:59"));
    EXPECT_EQ(ElapsedTimeText((3600 + 2 * 60 + 3) * sec), QStringLiteral("01:02:03"));
    EXPECT_EQ(ElapsedTimeText(1.5), QStringLiteral("36:00:00")); // hours beyond a day
    // Five days are 120 hours, and 100 seconds add 1 minute 40. Hours are not wrapped at 24.
    EXPECT_EQ(ElapsedTimeText(5 + 100 * sec), QStringLiteral("120:01:40"));
    // A negative time, as after the clock was set back, is shown as zero.
    EXPECT_EQ(ElapsedTimeText(-sec), QStringLiteral("00:00:00"));
}

TEST(ProgressTexts, LabelsAndInfo)
{
    // The dash appears only between two texts; if one is empty, the other stands alone.
    EXPECT_EQ(SpeedLabelText(QStringLiteral("2 MB/s"), QStringLiteral("00:01:00")),
              QStringLiteral("2 MB/s - 00:01:00"));
    EXPECT_EQ(SpeedLabelText(QString(), QStringLiteral("00:01:00")), QStringLiteral("00:01:00"));
    EXPECT_EQ(SpeedLabelText(QStringLiteral("2 MB/s"), QString()), QStringLiteral("2 MB/s"));

    // No percentage is shown without a size or without an action, since there is nothing it could
    // refer to.
    EXPECT_EQ(FilePercentText(40, 0, TFileAction::Copy), QString());
    EXPECT_EQ(FilePercentText(40, 1000, TFileAction::None), QString());
    // Only the start is compared, because the wording of the size after it is not what this line
    // tests.
    EXPECT_TRUE(FilePercentText(40, 2048, TFileAction::Copy).startsWith(QStringLiteral("40% of ")));
    // For ZipVerify the second number is a count of files and not a size in bytes, so it needs the
    // singular for 1.
    EXPECT_EQ(FilePercentText(40, 1, TFileAction::ZipVerify), QStringLiteral("40% of 1 file"));
    EXPECT_EQ(FilePercentText(40, 25, TFileAction::ZipVerify), QStringLiteral("40% of 25 files"));
    EXPECT_NE(FilePercentText(40, 12345, TFileAction::ZipVerify), QStringLiteral("40% of 12345 files")); // grouped
    EXPECT_EQ(TotalPercentText(55, QString()), QString());
    EXPECT_EQ(TotalPercentText(55, QStringLiteral("3 files")), QStringLiteral("55% of 3 files"));

    // While the run goes on, only the total counts and the two result texts "a" and "b" are
    // ignored. Afterwards it is the other way round, and the second text gets a line of its own
    // only if it isn't empty.
    EXPECT_EQ(ProgressInfoText(true, QStringLiteral("55% of 3 files"), QStringLiteral("a"), QStringLiteral("b")),
              QStringLiteral("Total progress: 55% of 3 files"));
    EXPECT_EQ(ProgressInfoText(false, QString(), QStringLiteral("3 files copied"), QString()),
              QStringLiteral("Backup completed: 3 files copied"));
    EXPECT_EQ(ProgressInfoText(false, QString(), QStringLiteral("3 files copied"), QStringLiteral("1 error")),
              QStringLiteral("Backup completed: 3 files copied\r\n1 error"));
    EXPECT_EQ(CountdownCaption(9), QStringLiteral("Done (9 s)"));
}

TEST(ProgressTexts, HintShortening)
{
    // One pixel per character makes the widths easy to follow.
    const TTextWidth w = [](const QString &s) { return int(s.size()); };
    // Starts as true so that the first call has to set it to false itself.
    bool cut = true;
    EXPECT_EQ(ShortenHintText(QStringLiteral("C:\\a\\b.txt"), w, 40, &cut), QStringLiteral("C:\\a\\b.txt"));
    EXPECT_FALSE(cut);
    // The path way first: leading folders become "...".
    EXPECT_EQ(ShortenHintText(QStringLiteral("C:\\Users\\Docs\\report.txt"), w, 20, &cut),
              QStringLiteral("C:\\...\\report.txt"));
    // The text has 24 characters. With only Users replaced it would still have 22, over the limit
    // of 20, so Docs goes too and 17 remain.
    EXPECT_TRUE(cut);
    // A name that is too long on its own loses three characters at a time and gets "...".
    const QString name = QStringLiteral("abcdefghijklmnopqrstuvwxyz.txt"); // 30
    const QString s = ShortenHintText(name, w, 20, &cut);
    EXPECT_TRUE(s.startsWith(QStringLiteral("...")));
    EXPECT_TRUE(s.endsWith(QStringLiteral("xyz.txt")));
    // The length goes 30, 27, 24, 21, 18, and the three dots come on top of that. With the limit
    // of 2 used below, shortening goes on through 12 to 9 and ends there, at the first length
    // under 10.
    EXPECT_EQ(s.size() - 3, 18); // 30 - 4 x 3 characters: the first length not above 20
    // Never below 10 characters.
    EXPECT_EQ(ShortenHintText(name, w, 2, &cut).size() - 3, 9);
}

TEST(ProgressLayout, HeightsColumnsAndPlacement)
{
    EXPECT_EQ(ProgressLayoutHeight(41, 136, false, 46), 61 + 136);
    // A visible action group adds its own height: 61 + 136 + 46 = 243, the window height used in
    // the placement checks below.
    EXPECT_EQ(ProgressLayoutHeight(41, 136, true, 46), 61 + 136 + 46);
    EXPECT_EQ(ActionGroupLayout(571, 571, 46).Columns, 5);
    EXPECT_EQ(ActionGroupLayout(571, 571, 46).Height, 46);
    // In a narrower window the five columns shrink to three and a second row is needed, which adds
    // 23 to the height of 46.
    EXPECT_EQ(ActionGroupLayout(400, 571, 46).Columns, 3);
    EXPECT_EQ(ActionGroupLayout(400, 571, 46).Height, 69);

    const QRect area(0, 0, 1280, 1000);
    EXPECT_EQ(ProgressWindowPos(area, {100, 100}, 571, 243), QPoint(100, 100));
    // 1000 + 571 and 900 + 243 both pass the edges of the area, so the window moves to 50 pixels
    // from the right and bottom edge, at (659, 707).
    EXPECT_EQ(ProgressWindowPos(area, {1000, 900}, 571, 243), QPoint(1280 - 571 - 50, 1000 - 243 - 50));
    EXPECT_EQ(ProgressWindowPos(area, {0, -20}, 571, 243), QPoint(50, 50)); // on the edge counts as outside
    // Each direction is handled by itself: 100 lies left of an area that starts at 1280 and
    // becomes 1280 + 50, while the height of 100 fits and is kept.
    EXPECT_EQ(ProgressWindowPos(QRect(1280, 0, 1280, 720), {100, 100}, 571, 243), QPoint(1330, 100));

    // Grid of parallel child processes: 1000 / (243 + 10) = 3 rows.
    EXPECT_EQ(ProgressGridPos(1, area, 571, 243), QPoint(10, 10));
    EXPECT_EQ(ProgressGridPos(3, area, 571, 243), QPoint(10, 2 * 253 + 10));
    EXPECT_EQ(ProgressGridPos(4, area, 571, 243), QPoint(581 + 10, 10));
    // 100 / 253 gives 0 rows, which is raised to 1, so the second window already goes into the
    // next column.
    EXPECT_EQ(ProgressGridPos(2, QRect(0, 0, 800, 100), 571, 243), QPoint(591, 10)); // at least one row
}

TEST(ProgressModelRules, TotalsAreCappedUntilTheEnd)
{
    TProgressModel m;
    // 100 is held at 99, in LastTotal too, so the bar doesn't look finished while work remains.
    m.SetTotalProgress(100);
    EXPECT_EQ(m.UpdateStatus.Total, 99);
    EXPECT_EQ(m.LastTotal, 99);
    m.SetTotalProgress(40);
    // The temporary part is added to the last total for display only: 40 + 30 shows 70 and
    // LastTotal stays 40. The next temporary value therefore starts from 40 again, and 40 + 80 is
    // capped at 99.
    m.SetTempTotalProgress(30);
    EXPECT_EQ(m.UpdateStatus.Total, 70);
    EXPECT_EQ(m.LastTotal, 40);
    m.SetTempTotalProgress(80);
    EXPECT_EQ(m.UpdateStatus.Total, 99);
    m.SetTotalProgress(-5);
    EXPECT_EQ(m.UpdateStatus.Total, 0); // kept in the bar's range
    // The displayed value is raised to 0, but LastTotal keeps the number as given.
    EXPECT_EQ(m.LastTotal, -5);
    m.SetTotalProgress(90);
    // This adds to the last total as well, yet goes past 99 and even 100: 90 + 20 shows 110.
    m.UpdateTotalProgress(20); // no cap
    EXPECT_EQ(m.UpdateStatus.Total, 110);
    m.SetStepProgress(150);
    EXPECT_EQ(m.UpdateStatus.Single, 100);
    m.SetStepProgress(-1);
    EXPECT_EQ(m.UpdateStatus.Single, 0);
}

TEST(ProgressModelRules, StatusLinesWaitForTheFirstIndex)
{
    for (bool swapped : {false, true}) {
        TProgressModel m;
        m.SwappedStatus = swapped;
        // Swapping exchanges the meaning of the indexes 1 and 2, so the whole test runs for both
        // settings with the same expectations.
        const int first = swapped ? 2 : 1, second = swapped ? 1 : 2;
        // As long as the first index hasn't been written, text for the second one goes to the
        // upper line, which would otherwise stay blank. Once "top" has arrived, later texts go to
        // the lower line.
        m.WriteStatus(second, QStringLiteral("a"));
        EXPECT_EQ(m.UpdateStatus.Status1, QStringLiteral("a"));
        m.WriteStatus(second, QStringLiteral("b"));
        EXPECT_EQ(m.UpdateStatus.Status1, QStringLiteral("b"));
        EXPECT_TRUE(m.UpdateStatus.Status2.isEmpty());
        m.WriteStatus(first, QStringLiteral("top"));
        m.WriteStatus(second, QStringLiteral("bottom"));
        m.WriteStatus(7, QStringLiteral("other")); // any other index is a second line too
        EXPECT_EQ(m.UpdateStatus.Status1, QStringLiteral("top"));
        EXPECT_EQ(m.UpdateStatus.Status2, QStringLiteral("other"));
    }
}

TEST(ProgressModelRules, SourcesActionsAndHints)
{
    TProgressModel m;
    // The return value tells whether the type changed, so setting the same type again gives false.
    EXPECT_TRUE(m.SetSourceType(TSourceSelection::File));
    // The subject ends in a blank because the action text follows it. None clears it completely.
    EXPECT_EQ(m.UpdateStatus.Subject, QStringLiteral("File "));
    EXPECT_FALSE(m.SetSourceType(TSourceSelection::File));
    m.SetSourceType(TSourceSelection::TempZip);
    EXPECT_EQ(m.UpdateStatus.Subject, QStringLiteral("Temporary zip archive "));
    m.SetSourceType(TSourceSelection::None);
    EXPECT_TRUE(m.UpdateStatus.Subject.isEmpty());

    struct Case
    {
        TFileAction action;
        const char *text;
    } cases[] = {
        {TFileAction::Copy, "is being copied"},          {TFileAction::Compress, "is being compressed"},
        {TFileAction::Uncompress, "is being decompressed"}, {TFileAction::Encrypt, "is being encrypted"},
        {TFileAction::Decrypt, "is being decrypted"},    {TFileAction::Verify, "is being verified"},
        {TFileAction::FtpWrite, "is being written via FTP"}, {TFileAction::FtpRead, "is being read via FTP"},
        {TFileAction::Scan, "is being scanned"},         {TFileAction::ZipCopy, "is being added to zip archive"},
        {TFileAction::SegmentCopy, "is being added to zip archive"}, {TFileAction::Prepare, "is being prepared"},
        {TFileAction::ZipVerify, "is being verified"},   {TFileAction::None, ""},
    };
    for (const Case &c : cases) {
        // One model is used for all rows, and neighbouring rows have different actions, so every
        // call is a real change. ZipCopy and SegmentCopy share a text on purpose.
        m.SetAction(c.action);
        EXPECT_EQ(m.UpdateStatus.Action, QString::fromUtf8(c.text)) << Ord(c.action);
    }
    // AddVerify has no text of its own but extends the current one, so a copy has to be set first.
    m.SetAction(TFileAction::Copy);
    m.SetAction(TFileAction::AddVerify);
    EXPECT_EQ(m.UpdateStatus.Action, QStringLiteral("is being copied and verified"));
    m.SetAction(TFileAction::AddVerify); // unchanged: not appended twice
    EXPECT_EQ(m.UpdateStatus.Action, QStringLiteral("is being copied and verified"));

    // An empty hint is ignored and leaves the action alone.
    m.SetActionHint(QString());
    EXPECT_EQ(m.FAction, TFileAction::AddVerify);
    m.SetActionHint(QStringLiteral("Reading the FTP directory"));
    // A hint replaces the action text and resets the action. Without the reset, setting the former
    // action again would count as unchanged and the hint would stay on screen.
    EXPECT_EQ(m.FAction, TFileAction::None);
    EXPECT_EQ(m.UpdateStatus.Action, QStringLiteral("Reading the FTP directory"));
    // After a hint, the same file action sets its text again.
    m.SetAction(TFileAction::Copy);
    EXPECT_EQ(m.UpdateStatus.Action, QStringLiteral("is being copied"));

    // Subject, hint and size are set in one call. The action hint is empty, so "is being copied"
    // from before remains.
    m.UpdatePrompt(TSourceSelection::Dir, QString(), QStringLiteral("C:\\Data"), 77);
    EXPECT_EQ(m.UpdateStatus.Subject, QStringLiteral("Directory "));
    EXPECT_EQ(m.UpdateStatus.Action, QStringLiteral("is being copied"));
    EXPECT_EQ(m.UpdateStatus.Hint, QStringLiteral("C:\\Data"));
    EXPECT_EQ(m.UpdateStatus.FSize, 77);
}

TEST(StatusListPlacement, Corners)
{
    // Each corner keeps 5 pixels of distance from both edges: at the bottom right 1280 - 449 - 5 =
    // 826 and 1000 - 265 - 5 = 730.
    const QSize area(1280, 1000), win(449, 265);
    EXPECT_EQ(StatusListWindowPos(TStatusListPos::TopLeft, area, win), QPoint(5, 5));
    EXPECT_EQ(StatusListWindowPos(TStatusListPos::TopRight, area, win), QPoint(1280 - 449 - 5, 5));
    EXPECT_EQ(StatusListWindowPos(TStatusListPos::BottomLeft, area, win), QPoint(5, 1000 - 265 - 5));
    EXPECT_EQ(StatusListWindowPos(TStatusListPos::BottomRight, area, win), QPoint(826, 730));
    // Centre gives no position at all, so a caller must test the result before using it.
    EXPECT_FALSE(StatusListWindowPos(TStatusListPos::Center, area, win).has_value());
}
