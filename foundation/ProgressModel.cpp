/*
 * Computes the progress window's texts, numbers, positions and result codes as plain values,
 * without touching a widget. The free functions keep no state; what lasts between calls lives in
 * TProgressModel, whose setters write into UpdateStatus and remember the source, action and total
 * they were last given. At the end of a run, EffectiveStatusWait settles the wait value,
 * StatusWaitPlan turns it into visibility and countdown, and StatusResultCode packs the user's
 * choices into a code that ResultCodeToBuResult translates back.
 */
#include "ProgressModel.h"

#include "ProgressConsts.h"
#include "TextFit.h"

#include "foundation/ProgramSettings.h"
#include "foundation/OrvUtils.h"
#include "foundation/StringUtils.h"

#include <QtMath>

using namespace ProgressConsts;

// ---- result codes -----------------------------------------------------------------------

int ActionResultCode(int actionIndex)
{
    switch (actionIndex) {
    case 1: return prcShutdown;
    case 2: return prcLogoff;
    case 3: return prcStandby;
    case 4: return prcHibernate;
    default: return prcNone;
    }
}

int StatusResultCode(TResultStatus mode, bool repeat, int actionIndex, bool showLog)
{
    int code;
    // Repeat is tested first, so it wins even over a cancelled run. A cancelled run in turn
    // ignores the chosen action.
    if (repeat)
        code = prcRepeat;
    else if (mode != TResultStatus::Cancel)
        code = ActionResultCode(actionIndex);
    else
        code = prcCancel;
    // The flag lies above all the base codes, so adding it loses nothing: shutdown with the log is
    // 9 + 256 = 265.
    if (showLog)
        code += prcShowLog;
    return code;
}

TBuResult ResultCodeToBuResult(int code)
{
    // Masking the flag turns 265 back into 9. prcNone and unknown codes end up as OK, while a
    // cancel is reported as Error.
    switch (code & ~prcShowLog) {
    case prcCancel: return TBuResult::Error;
    case prcShutdown: return TBuResult::Shutdown;
    case prcLogoff: return TBuResult::LogOff;
    case prcStandby: return TBuResult::Standby;
    case prcHibernate: return TBuResult::Hibernate;
    case prcRepeat: return TBuResult::Repeat;
    default: return TBuResult::OK;
    }
}

// ---- end screen -------------------------------------------------------------------------

int EffectiveStatusWait(TResultStatus mode, int wait, bool actionVisible, int actionIndex, int selAction,
                        int autoWaitTime)
{
    // Negative waits are left alone because they decide whether the end screen appears at all. A
    // preselected action (selAction not 0) also keeps the caller's wait.
    if (mode != TResultStatus::Cancel && wait >= 0 && actionVisible && actionIndex >= 1 && selAction == 0)
        return autoWaitTime;
    return wait;
}

TProgressViewSettings ProgressViewSettings(const TOrvSettings &settings)
{
    // Filled by position, so the order must match the fields of TProgressViewSettings.
    return {settings.ViewSettings.AutoWaitTime, settings.ViewSettings.PlaySound};
}

TStatusWaitPlan StatusWaitPlan(TResultStatus mode, int wait)
{
    TStatusWaitPlan plan;
    const bool failed = mode == TResultStatus::Cancel || mode == TResultStatus::Error;
    if (wait == 0) {
        plan.Shown = true;
    } else if (wait > 0) {
        plan.Shown = true;
        // The flag and the seconds share one number: 4106 is 4096 + 10. After a cancel or an error
        // the screen then stays until the user acts; after OK or Warning it counts down from 10.
        if (!(failed && (wait & WaitNoCountdownOnError) != 0)) {
            plan.Counting = true;
            plan.Countdown = wait & 4095;
        }
    } else if (wait == -1) {
        plan.Shown = false;
    } else {
        // Negative values other than -1, such as -2, show the screen only after a cancel or an
        // error; a warning does not count as failed.
        plan.Shown = failed;
    }
    return plan;
}

QString CountdownCaption(int seconds)
{
    return rsDone() + QStringLiteral(" (") + QString::number(seconds) + QStringLiteral(" s)");
}

// ---- texts ------------------------------------------------------------------------------

QString ElapsedTimeText(TDateTime elapsed)
{
    // The span is in days. Rounding to whole milliseconds before the integer division keeps a full
    // second, stored as a fraction slightly too small, from showing as one second less.
    qint64 secs = qint64(std::floor(elapsed * 86400000.0 + 0.5)) / 1000;
    if (secs < 0)
        secs = 0;
    const qint64 hours = secs / 3600;
    // Only minutes and seconds wrap; hours run on. 93784 seconds give 26:03:04.
    const int minutes = int(secs / 60 % 60);
    const int seconds = int(secs % 60);
    return QStringLiteral("%1:%2:%3")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'));
}

QString SourceTypeText(TSourceSelection source)
{
    switch (source) {
    case TSourceSelection::File: return rsSrcFile() + QLatin1Char(' ');
    case TSourceSelection::Dir: return rsSrcDirectory() + QLatin1Char(' ');
    case TSourceSelection::Zip: return rsSrcZip() + QLatin1Char(' ');
    case TSourceSelection::TempZip: return rsSrcTempZip() + QLatin1Char(' ');
    case TSourceSelection::None: break;
    }
    return QString();
}

QString ActionText(TFileAction action, const QString &current)
{
    switch (action) {
    case TFileAction::Copy: return rsIsCopied();
    case TFileAction::Compress: return rsIsCompressed();
    case TFileAction::Uncompress: return rsIsDecompressed();
    case TFileAction::Encrypt: return rsIsEncrypted();
    case TFileAction::Decrypt: return rsIsDecrypted();
    case TFileAction::Verify:
    case TFileAction::ZipVerify: return rsIsVerified();
    // Builds on the text already shown, so the copying or compressing action has to be set before
    // AddVerify.
    case TFileAction::AddVerify: return current + rsAndVerified();
    case TFileAction::FtpWrite: return rsIsFtpWritten();
    case TFileAction::FtpRead: return rsIsFtpRead();
    case TFileAction::Scan: return rsIsScanned();
    case TFileAction::ZipCopy:
    case TFileAction::SegmentCopy: return rsIsZipAdded();
    case TFileAction::Prepare: return rsIsPrepared();
    case TFileAction::None: break;
    }
    return QString();
}

QString SpeedLabelText(const QString &speed, const QString &elapsed)
{
    if (!speed.isEmpty() && !elapsed.isEmpty())
        return speed + QStringLiteral(" - ") + elapsed;
    return speed.isEmpty() ? elapsed : speed;
}

QString FilePercentText(int single, qint64 fsize, TFileAction action)
{
    if (fsize <= 0 || action == TFileAction::None)
        return QString();
    // For ZipVerify, fsize is a number of files, not bytes.
    const QString amount = action == TFileAction::ZipVerify ? CountText(rsNoFiles(), rsOneFile(), rsFiles(), fsize, true)
                                                 : SizeText(fsize);
    return QString::number(single) + QLatin1Char('%') + rsOf() + amount;
}

QString TotalPercentText(int total, const QString &amount)
{
    if (amount.isEmpty())
        return QString();
    return QString::number(total) + QLatin1Char('%') + rsOf() + amount;
}

QString ProgressInfoText(bool running, const QString &totalPercent, const QString &status1, const QString &status2)
{
    if (running)
        return rsTotalProgress() + QStringLiteral(": ") + totalPercent;
    QString s = rsBackupCompleted() + QStringLiteral(": ") + status1;
    if (!status2.isEmpty())
        s += QStringLiteral("\r\n") + status2;
    return s;
}

QString ShortenHintText(const QString &text, const TTextWidth &width, int maxWidth, bool *shortened)
{
    QString s = MinimizeName(text, width, maxWidth);
    bool cut = false;
    // Each pass removes three characters, so the loop ends with seven to nine left even if the
    // text is still too wide, or maxWidth is 0.
    while (width(s) > maxWidth && s.size() >= 10) {
        s.remove(0, 3);
        cut = true;
    }
    if (cut)
        s.prepend(QStringLiteral("..."));
    // Compared with the original text, so a change made by MinimizeName alone counts too. The
    // pointer may be null.
    if (shortened)
        *shortened = s != text;
    return s;
}

// ---- layout and placement -------------------------------------------------------------

int ProgressLayoutHeight(int buttonHeight, int progressPanelHeight, bool actionVisible, int actionHeight)
{
    // Multiplying before dividing keeps the half: a button height of 25 gives 37, not 25.
    return buttonHeight * 15 / 10 + progressPanelHeight + (actionVisible ? actionHeight : 0);
}

TActionGroupLayout ActionGroupLayout(int width, int designWidth, int designHeight)
{
    if (width >= designWidth)
        return {5, designHeight};
    return {3, designHeight * 3 / 2};
}

QPoint ProgressWindowPos(const QRect &workArea, QPoint saved, int clientWidth, int clientHeight)
{
    const int l = workArea.x(), t = workArea.y();
    // Computed from position and width because QRect::right() and bottom() lie one pixel short of
    // the real edge.
    const int r = workArea.x() + workArea.width(), b = workArea.y() + workArea.height();
    int left = saved.x(), top = saved.y();
    // With a work area from 0 to 1920 and a width of 600, a saved 1500 would end at 2100 and
    // becomes 1270. The left edge is checked afterwards, so a window too wide for the area still
    // starts 50 pixels inside it.
    if (left + clientWidth > r)
        left = r - clientWidth - 50;
    if (left <= l)
        left = l + 50;
    if (top + clientHeight > b)
        top = b - clientHeight - 50;
    if (top <= t)
        top = t + 50;
    return {left, top};
}

QPoint ProgressGridPos(int instance, const QRect &workArea, int windowWidth, int windowHeight)
{
    // Instances 0 and 1 both take the first cell.
    const int n = qMax(instance, 1) - 1;
    // At least one row, since the count is a divisor below. Cells fill column by column: with
    // height 1040 and windows of 400 by 250 there are 4 rows, and instance 6 lands in the second
    // column, second row, at (420, 270).
    const int rows = qMax(workArea.height() / (windowHeight + 10), 1);
    return {(n / rows) * (windowWidth + 10) + 10, (n % rows) * (windowHeight + 10) + 10};
}

// ---- the model ------------------------------------------------------------------------

void TProgressModel::Reset()
{
    UpdateStatus = TProgressDisplay();
    LastTotal = 0;
    // Source and action must be cleared along with the texts. Otherwise setting the same kind
    // again would count as no change and leave its text empty.
    FSource = TSourceSelection::None;
    FAction = TFileAction::None;
}

bool TProgressModel::SetSourceType(TSourceSelection source)
{
    if (source == FSource)
        return false;
    FSource = source;
    UpdateStatus.Subject = SourceTypeText(source);
    return true;
}

bool TProgressModel::SetAction(TFileAction action)
{
    if (action == FAction)
        return false;
    FAction = action;
    // The old text is passed in because AddVerify extends it.
    UpdateStatus.Action = ActionText(action, UpdateStatus.Action);
    return true;
}

void TProgressModel::SetActionHint(const QString &hint)
{
    if (hint.isEmpty())
        return;
    // Forgetting the action makes the next SetAction with a real action count as a change, so it
    // replaces the hint even if it was the action before.
    FAction = TFileAction::None;
    UpdateStatus.Action = hint;
}

void TProgressModel::SetStepProgress(int value)
{
    // qBound needs a minimum not above its maximum; with a reversed range the value settles on
    // StepMin.
    UpdateStatus.Single = qBound(StepMin, value, qMax(StepMin, StepMax));
}

void TProgressModel::SetTotalProgress(int value)
{
    // Capped so that a running job does not show 100 % too early. LastTotal is the base for the
    // next two setters.
    LastTotal = qMin(value, 99);
    UpdateStatus.Total = qBound(TotalMin, LastTotal, qMax(TotalMin, TotalMax));
}

void TProgressModel::SetTempTotalProgress(int value)
{
    // Leaves LastTotal unchanged, so values do not add up: from 40, a call with 5 shows 45 and a
    // following one with 8 shows 48.
    UpdateStatus.Total = qBound(TotalMin, qMin(value + LastTotal, 99), qMax(TotalMin, TotalMax));
}

void TProgressModel::UpdateTotalProgress(int value)
{
    // Moves the base itself, without the cap of 99: 95 plus 5 gives 100.
    LastTotal += value;
    UpdateStatus.Total = LastTotal;
}

void TProgressModel::WriteStatus(int index, const QString &text)
{
    // With swapped lines, index 1 written first lands in Status1; index 2 then overwrites it, and
    // from there on index 1 goes to Status2.
    const int first = SwappedStatus ? 2 : 1;
    if (index == first) {
        UpdateStatus.Status1 = text;
        UseFirstStatus = false;
    } else if (UseFirstStatus) {
        UpdateStatus.Status1 = text;
    } else {
        UpdateStatus.Status2 = text;
    }
}

void TProgressModel::UpdatePrompt(TSourceSelection source, const QString &hint, const QString &prompt,
                                  qint64 fileSize)
{
    SetSourceType(source);
    // An empty hint keeps the action text shown so far.
    SetActionHint(hint);
    UpdateStatus.FSize = fileSize;
    UpdateStatus.Hint = prompt;
}

// ---- status list window -----------------------------------------------------------------

std::optional<QPoint> StatusListWindowPos(TStatusListPos pos, const QSize &workArea, const QSize &window)
{
    // Leaves a gap of 5 pixels: a 300 wide window in a 1920 wide area starts at 1615.
    const int right = workArea.width() - window.width() - 5;
    const int bottom = workArea.height() - window.height() - 5;
    switch (pos) {
    case TStatusListPos::TopLeft: return QPoint(5, 5);
    case TStatusListPos::TopRight: return QPoint(right, 5);
    case TStatusListPos::BottomLeft: return QPoint(5, bottom);
    case TStatusListPos::BottomRight: return QPoint(right, bottom);
    case TStatusListPos::Center: break;
    }
    return std::nullopt;
}
