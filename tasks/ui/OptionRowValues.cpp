// What the option pages of "Miscellaneous" show of the task (ShowOptionsPage) and what "Apply
// changes" takes over into it (ApplyClick); the log mode's options as they follow the mode.
#include "OptionPages.h"
#include "OptionPagesParts.h"

#include "BackupForm.h"

#include "foundation/ExtSysUtils.h"
#include "foundation/LogNames.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "ui/OrvFormUtils.h"
#include "ui/PasswordDlg.h"
#include "ui/ShowMessageDlg.h"
#include "ui/WinUtils.h"
#include "foundation/ProgramContext.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStackedWidget>

using namespace OptionPagesConsts;
using namespace optionpages;

namespace {

// Path relative to Folder when it lies on Folder's drive ("..\" steps for places outside it);
// other paths as they are.
QString relativeToFolder(const QString &Folder, const QString &Path)
{
    // A name without a drive, such as a plain file name, is returned unchanged, as is one on
    // another drive, which no "..\" steps could reach.
    const QString drive = ExtractFileDrive(Path);
    if (drive.isEmpty() || drive.compare(ExtractFileDrive(Folder), Qt::CaseInsensitive) != 0)
        return Path;
    const QStringList base = Folder.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    const QStringList target = Path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    int common = 0;
    // The last part of the path is never counted as common, so the file name always remains in the
    // result. With folder C:\Data\Logs and path C:\Data\Other\x.log, two parts match, one folder
    // part is left over and gives one "..", and the result is ..\Other\x.log.
    while (common < base.size() && common < target.size() - 1
           && base[common].compare(target[common], Qt::CaseInsensitive) == 0)
        ++common;
    QStringList out;
    for (int i = common; i < base.size(); ++i)
        out << QStringLiteral("..");
    out << target.mid(common);
    return out.join(QLatin1Char('\\'));
}

QString rsTaskPwdTitle() { return gtx("Password protection of task file"); }

} // namespace

// ---- option pages ---------------------------------------------------------------------------

void TOptionPages::showLogOptions(int Mode)
{
    // Bits 0 and 1 hold the level, 0x4 the warning box, 0x40 printing and 0x80 the error summary;
    // 0x100 belongs to the log file page and is ignored here. For 0x147 this selects Verbose and
    // ticks printing; the warning box is hidden and cleared despite its bit, and the summary is
    // shown without a tick.
    const int level = Mode & 3;
    QRadioButton *const levels[] = {rbLogOff, rbLogShort, rbLogLong, rbLogVerbose};
    levels[level]->setChecked(true);
    cbPrint->setChecked(Mode & 0x40);
    gbLogOptions->setVisible(level != 0);
    cbWarning->setVisible(level < 3);
    // One bit has two meanings: warnings in the short log, skipped files in the long one. Verbose
    // does not offer the box.
    cbWarning->setText(level == 1 ? Gs("Show warnings and detailed error messages") : Gs("Show skipped files in log"));
    cbWarning->setChecked(level < 3 && (Mode & 0x4));
    cbErrSummary->setVisible(level >= 2);
    cbErrSummary->setChecked(level >= 2 && (Mode & 0x80));
}

// Follows a click on a mode, whereas showLogOptions displays a stored value. The warning box is
// cleared because its meaning changes with the mode. The summary survives a switch between Long
// and Verbose and is cleared below them; printing keeps its tick.
void TOptionPages::logModeClick(int Mode)
{
    gbLogOptions->setVisible(Mode != 0);
    cbWarning->setVisible(Mode < 3);
    cbWarning->setText(Mode == 1 ? Gs("Show warnings and detailed error messages") : Gs("Show skipped files in log"));
    cbWarning->setChecked(false);
    cbErrSummary->setVisible(Mode >= 2);
    if (Mode < 2)
        cbErrSummary->setChecked(false);
    optionsChange();
}

void TOptionPages::ShowOptionsPage(int Row)
{
    // A row outside the range, such as the -1 a list reports without a selection, falls back to
    // the description page.
    if (Row < 0 || Row > 14)
        Row = 0;
    // Filling texts and spin boxes emits change signals; the counter keeps optionsChange from
    // taking them for edits. It must be lowered again on each way out, so a return inside the
    // switch would leave Apply disabled for good.
    ++m_loading;
    // ApplyClick stores the page remembered here and does not ask the list for its current row.
    m_optionRow = Row;
    lbOptions->setCurrentRow(Row);
    pcOptions->setCurrentIndex(Row);
    const TTaskSettings &s = settings();
    const bool ftp = s.BuFtp();
    switch (Row) {
    case 0:
        // The note is stored as comma text with one element per line; ApplyClick turns the lines
        // back into that form.
        meDesc->setPlainText(SplitCommaText(s.TaskNote).join(QLatin1Char('\n')));
        break;
    case 1:
        // Both fields receive the stored password, so applying the page without a change passes
        // the comparison and asks for no confirmation.
        edTaskPwd->setText(s.TaskPwd);
        edConfPwd->setText(s.TaskPwd);
        break;
    case 2: {
        // An empty log name stands for the default log; there is no separate flag.
        const bool task = !s.TaskLogName.isEmpty();
        (task ? rbTaskLog : rbDefLog)->setChecked(true);
        edLogname->setText(s.TaskLogName);
        edLogname->setEnabled(task);
        btLogPh->setEnabled(task);
        cbDelLog->setEnabled(task);
        cbDelLog->setChecked(task && (s.TaskLogMode & 0x100));
        QString folder = GetLogFolder(m_form->Program);
        if (task) {
            // The log folder is shown for the default log and for relative names. A name that has
            // a drive or starts with a backslash once its placeholders are expanded does not lie
            // below that folder, so the folder line and its label are hidden.
            const QString expanded = ExpandLogPlaceholders(s.TaskLogName, ftp ? QString() : m_form->DestCombo->currentText());
            if (!ExtractFileDrive(expanded).isEmpty() || expanded.startsWith(QLatin1Char('\\')))
                folder.clear();
        }
        laLogDir->setText(folder);
        laLogDir->setVisible(!folder.isEmpty());
        if (QLabel *l = pcOptions->currentWidget()->findChild<QLabel *>(QStringLiteral("laDirLabel")))
            l->setVisible(!folder.isEmpty());
        // The path is shortened to the width of the page; the full path goes into the hint only if
        // something was cut.
        const QString shown = MinimizeName(folder, QFontMetrics(laLogDir->font()), pcOptions->width() - 20);
        laLogDir->setText(shown);
        SetHint(laLogDir, shown != folder ? folder : QString());
        break;
    }
    case 3:
        showLogOptions(s.TaskLogMode);
        break;
    case 4: {
        // FTP destinations keep their own case setting in FtpPar, apart from FnMode. ApplyClick
        // makes the same distinction when it stores.
        const TTextChange c = ftp ? s.FtpPar.CaseMode : s.FnMode;
        (c == TTextChange::Lower ? rbChgLower : c == TTextChange::Upper ? rbChgUpper : rbChgNot)->setChecked(true);
        (s.ReplMode == TCharRepl::None ? rbNoRepl : rbRepl)->setChecked(true);
        edReplChar->setText(QString(QChar(s.ReplChar)));
        edReplChar->setEnabled(s.ReplMode != TCharRepl::None);
        gbReplMode->setVisible(!ftp);
        break;
    }
    case 5: {
        cbIgnoreJunctions->setChecked(s.IgnoreJunctions);
        cbJunctions->setEnabled(!s.IgnoreJunctions);
        cbJunctions->setChecked(s.UseJunctions);
        const bool follow = s.UseJunctions && s.DestMode.HasDriveFolders() && !ftp;
        cbFollowJunction->setEnabled(follow);
        cbFollowJunction->setChecked(follow && s.FollowJunctions);
        break;
    }
    case 6: {
        laBuffer->setText(ftp ? Gs("Size of FTP buffer:") : Gs("Size of Windows buffer:"));
        const int max = ftp ? 16384 : 524288;
        // The maximum comes before the value, or the limit of the previous destination type could
        // cut it. A stored 33554432 bytes is 32768 KiB and shows as 16384 for FTP.
        reBuffer->setMaximum(max);
        reBuffer->setValue(qMin(s.TaskBufferSize / 1024, max));
        cbUseCache->setVisible(!ftp);
        // The box says the opposite of the field. It is loaded even while hidden for FTP, because
        // ApplyClick reads it in either case and so writes the old value back.
        cbUseCache->setChecked(!s.NoWriteCache);
        break;
    }
    case 7:
        reTimeout->setValue(s.CopyTimeout);
        reTimeoutMax->setValue(s.TimeOutMax);
        reTimeoutMax->setEnabled(s.CopyTimeout != 0);
        break;
    case 8: {
        // A priority without a case of its own shows as Normal.
        QRadioButton *b = rbPrioNormal;
        switch (s.TaskPriority) {
        case TThreadPriority::Lowest: b = rbPrioVeryLow; break;
        case TThreadPriority::Lower: b = rbPrioLow; break;
        case TThreadPriority::Higher: b = rbPrioHigh; break;
        case TThreadPriority::Highest: b = rbPrioVeryHigh; break;
        default: break;
        }
        b->setChecked(true);
        cbReduceLoad->setChecked(!s.FullSpeed);
        break;
    }
    case 9: reSpeed->setValue(s.MaxRate); break;
    case 10: cbTimestamp->setChecked(s.WriteTsFile); break;
    case 11: cbSkipDir->setChecked(s.SkipDir); break;
    case 12: cbScanDirs->setChecked(s.ScanDirs); break;
    case 13:
        cbNoDisplay->setChecked(s.DisplayOff);
        cbErrorList->setChecked(s.ShowErrors);
        break;
    case 14: cbNoVolume->setChecked(s.NoVolCheck); break;
    }
    // Changes on the previously shown page that were not applied are dropped, so Apply starts
    // disabled for the new one.
    btnApply->setEnabled(false);
    --m_loading;
}

// Stores the fields of one page only, then marks the task as changed and runs the rules again,
// since a stored value can affect other controls. A failed password check returns early: nothing
// is stored and Apply stays enabled for another try.
void TOptionPages::ApplyClick()
{
    TTaskSettings &s = settings();
    const QPoint pos = at(btnApply, true, true);
    switch (m_optionRow) {
    case 0: {
        QStringList lines = meDesc->toPlainText().split(QLatin1Char('\n'));
        // Empty lines at the end are dropped, those between texts are kept.
        while (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        s.TaskNote = CommaTextOf(lines);
        const TTaskCaption c = m_form->Editor.Caption();
        m_form->laTaskName->setText(c.Label);
        SetHint(m_form->paTop, c.Hint);
        break;
    }
    case 1: {
        const QString pwd = edTaskPwd->text();
        if (pwd != edConfPwd->text()) {
            ErrorDialogAt(pos, rsPwdMismatch());
            edTaskPwd->setFocus();
            return;
        }
        // Changing or removing an existing password requires typing the current one; setting the
        // first one does not. Cancelling the prompt counts as a wrong password.
        if (!s.TaskPwd.isEmpty() && pwd != s.TaskPwd) {
            QString typed;
            if (!InputPasswordStrAt(pos, rsTaskPwdTitle(), rsConfirmChange(), typed) || typed != s.TaskPwd) {
                ErrorDialogAt(pos, rsPwdUnauthorized());
                return;
            }
        }
        s.TaskPwd = pwd;
        break;
    }
    case 2:
        if (rbDefLog->isChecked()) {
            s.TaskLogName.clear();
            s.TaskLogMode &= ~0x100;
        } else {
            QString name = edLogname->text().trimmed();
            // A name without an extension gets one, so "backup" becomes "backup.log". On the log
            // folder's drive a full path is then stored relative to that folder: C:\Logs\x.log
            // with folder C:\Logs becomes x.log.
            if (GetExt(name).isEmpty())
                name += QStringLiteral(".log");
            s.TaskLogName = relativeToFolder(GetLogFolder(m_form->Program), name);
            s.TaskLogMode = cbDelLog->isChecked() ? (s.TaskLogMode | 0x100) : (s.TaskLogMode & ~0x100);
        }
        break;
    case 3: {
        int mode = rbLogShort->isChecked() ? 1 : rbLogLong->isChecked() ? 2 : rbLogVerbose->isChecked() ? 3 : 0;
        // isVisible is also false when the surrounding container is hidden, so ticks the current
        // mode does not offer are not stored. Long with both boxes ticked gives 2 + 0x4 + 0x80 =
        // 0x86; a delete flag already set makes it 0x186.
        if (cbWarning->isVisible() && cbWarning->isChecked())
            mode |= 0x4;
        if (cbPrint->isChecked() && mode != 0)
            mode |= 0x40;
        if (cbErrSummary->isVisible() && cbErrSummary->isChecked())
            mode |= 0x80;
        // the log-file page's "delete previous entries" is not this page's to change
        s.TaskLogMode = mode | (s.TaskLogMode & 0x100);
        break;
    }
    case 4: {
        const TTextChange c = rbChgLower->isChecked() ? TTextChange::Lower : rbChgUpper->isChecked() ? TTextChange::Upper : TTextChange::None;
        (s.BuFtp() ? s.FtpPar.CaseMode : s.FnMode) = c;
        s.ReplMode = rbNoRepl->isChecked() ? TCharRepl::None : TCharRepl::Simple;
        // An empty field keeps the previous character.
        if (rbRepl->isChecked() && !edReplChar->text().isEmpty())
            s.ReplChar = edReplChar->text().at(0).unicode();
        break;
    }
    case 5:
        s.IgnoreJunctions = cbIgnoreJunctions->isChecked();
        s.UseJunctions = !s.IgnoreJunctions && cbJunctions->isChecked();
        s.FollowJunctions = cbFollowJunction->isEnabled() && cbFollowJunction->isChecked();
        break;
    case 6:
        s.TaskBufferSize = reBuffer->value() * 1024;
        s.NoWriteCache = !cbUseCache->isChecked();
        break;
    case 7:
        s.CopyTimeout = reTimeout->value();
        s.TimeOutMax = reTimeoutMax->value();
        break;
    case 8:
        s.TaskPriority = rbPrioVeryLow->isChecked() ? TThreadPriority::Lowest
                         : rbPrioLow->isChecked()   ? TThreadPriority::Lower
                         : rbPrioHigh->isChecked()  ? TThreadPriority::Higher
                         : rbPrioVeryHigh->isChecked() ? TThreadPriority::Highest
                                                       : TThreadPriority::Normal;
        s.FullSpeed = !cbReduceLoad->isChecked();
        break;
    case 9: s.MaxRate = reSpeed->value(); break;
    case 10: s.WriteTsFile = cbTimestamp->isChecked(); break;
    case 11: s.SkipDir = cbSkipDir->isChecked(); break;
    case 12: s.ScanDirs = cbScanDirs->isChecked(); break;
    case 13:
        s.DisplayOff = cbNoDisplay->isChecked();
        // Switching the error list on also turns on the error summary of the log, but only at the
        // change from off to on, so a summary switched off later stays off when this page is
        // applied again. The test needs the old ShowErrors and must precede its assignment.
        if (cbErrorList->isChecked() && !s.ShowErrors)
            s.TaskLogMode |= 0x80;
        s.ShowErrors = cbErrorList->isChecked();
        break;
    case 14:
        s.NoVolCheck = cbNoVolume->isChecked();
        // The source entries are evaluated again under the new setting before the list is refilled
        // from them.
        m_form->UpdateSourceStates();
        m_form->FillSourceList();
        break;
    }
    m_form->Editor.Changed();
    btnApply->setEnabled(false);
    UpdateSettingsView();
}
