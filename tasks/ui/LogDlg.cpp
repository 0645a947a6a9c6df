/*
 * Edits a log mode, a set of bits made of a level and flags, and optionally the name of a log
 * file. Execute unpacks the bits into the controls through ShowSettings, runs the form and packs
 * them again on OK. In between, ModeClick and logFileChanged keep the dependent controls in step
 * with the level and with the choice of log file. LogOptionsViewOf decides for both loading and
 * clicking which options a level offers, so the two paths agree.
 */
#include "LogDlg.h"

#include "OptionDlgKit.h"

#include "foundation/ProgramSettings.h"
#include "foundation/GetText.h"
#include "foundation/OrvUtils.h"
#include "ui/PlaceholderDlg.h"
#include "ui/WinUtils.h"
#include "foundation/ProgramContext.h"

using namespace optdlg;

namespace {

QString rsWarnings() { return gtx("Show &warnings and detailed error messages"); }
QString rsSkipped() { return gtx("Show &skipped files in log"); }

} // namespace

TLogDialog::TLogDialog(const TProgramContext &Program, QWidget *parent) : TForm(parent), m_program(Program)
{
    setObjectName(QStringLiteral("LogDialog"));
    SetBorderStyle(TFormBorderStyle::bsDialog);
    setWindowTitle(LogDialogCaption(TLogKind::Backup));
    SetClientSize(440, 346);
    LogFolder = GetLogFolder(m_program);

    rgMode = new TRadioGroup(this, gtx("Mode:"));
    rgMode->setObjectName(QStringLiteral("rgMode"));
    rgMode->SetItems({gtx("&Off"), gtx("S&hort"), gtx("&Long"), gtx("&Verbose")});
    SetBounds(rgMode, 8, 6, 120, 132);
    gbOptions = Group(this, "gbOptions", gtx("Options:"), 136, 6, 296, 132);
    cbWarning = Check(gbOptions, "cbWarning", rsWarnings(), 10, 24, 280);
    cbPrint = Check(gbOptions, "cbPrint", gtx("&Print automatically after action"), 10, 52, 280);
    cbErrSummary = Check(gbOptions, "cbErrSummary", gtx("&Error summary"), 10, 80, 280);

    gbLogFile = Group(this, "gbLogFile", gtx("Log file"), 8, 144, 424, 160);
    rbDefLog = Radio(gbLogFile, "rbDefLog", gtx("Use &default log file"), 10, 22, 400);
    rbTaskLog = Radio(gbLogFile, "rbTaskLog", gtx("Use following log &file for current task"), 10, 46, 400);
    edLogname = Edit(gbLogFile, "edLogname", 28, 70, 316);
    SetHint(edLogname, gtx("Name of log file"));
    btLogPh = Button(gbLogFile, "btLogPh", QStringLiteral("%"), gtx("Insert placeholder"), 348, 69, 30);
    btLogReset = Button(gbLogFile, "btLogReset", gtx("&Task"), gtx("Set to name of task"), 382, 69, 34);
    cbDelLog = Check(gbLogFile, "cbDelLog", gtx("Delete p&revious log entries"), 28, 98, 380);
    laDirectory = Label(gbLogFile, "laDirectory", gtx("Directory:"), 10, 128, 80);
    laLogDir = Label(gbLogFile, "laLogDir", QString(), 92, 128, 322);
    laLogDir->setTextFormat(Qt::PlainText);

    bbPrefs = Button(this, "bbPrefs", gtx("Set values to &global preferences"), QString(), 8, 314, 230);
    OkCancel(this, OKBtn, CancelBtn, 440, 314);
    // The full height, from which Execute subtracts when the log file group is hidden.
    OHeight = 346;

    connect(rgMode, &TRadioGroup::Clicked, this, [this](int) { ModeClick(); });
    connect(cbWarning, &QCheckBox::clicked, this, [this](bool on) {
        // Ticking the warnings while the log is off switches to the short level. ModeClick clears
        // the box for the new level, so the tick has to be set again afterwards. The clicked
        // signal comes from the user and not from setChecked, so this does not call itself.
        if (on && rgMode->ItemIndex() == 0) {
            rgMode->SetItemIndex(1);
            ModeClick();
            cbWarning->setChecked(true);
        }
    });
    connect(rbDefLog, &QRadioButton::clicked, this, [this] { logFileChanged(); });
    connect(rbTaskLog, &QRadioButton::clicked, this, [this] { logFileChanged(); });
    connect(btLogReset, &QPushButton::clicked, this, [this] { ResetClick(); });
    connect(bbPrefs, &QPushButton::clicked, this, [this] { PrefsClick(); });
    // The signal also fires when the code sets or clears the text, so the folder line follows
    // those changes too.
    connect(edLogname, &QLineEdit::textChanged, this, [this](const QString &t) { showFolder(t); });
    connect(btLogPh, &QPushButton::clicked, this, [this] {
        const QString ph = ShowPlaceholderDialog(btLogPh->mapToGlobal(btLogPh->rect().bottomRight()),
                                                 lk == TLogKind::Backup ? TPhType::BuLog : TPhType::OtherLog);
        if (ph.isEmpty())
            return;
        edLogname->insert(ph);
        edLogname->deselect();
        edLogname->setFocus();
    });
}

// Shows the folder the log goes to: the log folder for the default file, otherwise the one
// LogNameFolder finds for the name. The label is shortened to the space left in the group, and the
// hint carries the full path only when something was cut. An empty folder hides both labels.
void TLogDialog::showFolder(const QString &Name)
{
    const QString folder = rbDefLog->isChecked() ? LogFolder : LogNameFolder(Name, LogFolder);
    laDirectory->setVisible(!folder.isEmpty());
    laLogDir->setVisible(!folder.isEmpty());
    const int width = gbLogFile->width() - laLogDir->x() - 10;
    const QString shown = MinimizeName(folder, laLogDir->fontMetrics(), width);
    laLogDir->setText(shown);
    SetHint(laLogDir, shown == folder ? QString() : folder);
}

// Takes the level from the masked bits and the ticks from the flags. An empty Name stands for the
// default log file. An option the level does not offer is hidden and unticked, whatever its flag
// says.
void TLogDialog::ShowSettings(int Mode, const QString &Name)
{
    const int level = Mode & lmLevelMask;
    rgMode->SetItemIndex(level);
    cbPrint->setChecked(Mode & lmPrint);
    const TLogOptionsView v = LogOptionsViewOf(level, lk);
    gbOptions->setVisible(v.OptionsVisible);
    cbWarning->setText(v.WarningShortCaption ? rsSkipped() : rsWarnings());
    cbWarning->setVisible(v.WarningVisible);
    cbWarning->setChecked(v.WarningVisible && (Mode & lmDetails));
    cbErrSummary->setVisible(v.SummaryVisible);
    cbErrSummary->setChecked(v.SummaryVisible && (Mode & lmErrorSummary));
    if (!Name.isEmpty()) {
        rbTaskLog->setChecked(true);
        edLogname->setText(Name);
        cbDelLog->setEnabled(true);
        cbDelLog->setChecked(Mode & lmDeletePrevious);
    } else {
        rbDefLog->setChecked(true);
        edLogname->clear();
        cbDelLog->setEnabled(false);
        cbDelLog->setChecked(false);
    }
    edLogname->setEnabled(!Name.isEmpty());
    btLogPh->setEnabled(!Name.isEmpty());
    showFolder(Name);
}

// Applies a level picked by the user. The warnings box starts unticked each time, since its
// caption, and with it the meaning of the tick, can differ between levels; the error summary keeps
// its tick as long as the new level offers it.
void TLogDialog::ModeClick()
{
    const int level = rgMode->ItemIndex();
    const TLogOptionsView v = LogOptionsViewOf(level, lk);
    gbOptions->setVisible(v.OptionsVisible);
    cbWarning->setText(v.WarningShortCaption ? rsSkipped() : rsWarnings());
    cbWarning->setVisible(v.WarningVisible);
    cbWarning->setChecked(false);
    if (!v.SummaryVisible)
        cbErrSummary->setChecked(false);
    cbErrSummary->setVisible(v.SummaryVisible);
}

void TLogDialog::logFileChanged()
{
    const bool own = rbTaskLog->isChecked();
    edLogname->setEnabled(own);
    btLogPh->setEnabled(own);
    cbDelLog->setEnabled(own);
    // The default file has neither a name nor a delete option, so both are cleared. Going to an
    // own file proposes a name only when the field is empty, which keeps one already typed.
    if (!own) {
        edLogname->clear();
        cbDelLog->setChecked(false);
    } else if (edLogname->text().isEmpty()) {
        edLogname->setText(TaskLogNameOf(lk));
    }
    showFolder(edLogname->text());
}

void TLogDialog::ResetClick()
{
    rbTaskLog->setChecked(true);
    // Enables the name field first, as an edit that is disabled cannot take the focus. The name is
    // then set outright, replacing one that logFileChanged would have kept.
    logFileChanged();
    edLogname->setText(TaskLogNameOf(lk));
    edLogname->setFocus();
}

void TLogDialog::PrefsClick()
{
    const int mode = m_program.Settings.LogSettings.LogMode;
    // isHidden tells whether the group itself was hidden by Execute. Without the group no name is
    // passed, even if the preferences ask for a task log.
    ShowSettings(mode, (mode & lmTaskLog) && !gbLogFile->isHidden() ? QStringLiteral("%taskname%.log") : QString());
}

bool TLogDialog::Execute(const QPoint &Pos, TLogKind Kind, bool WithFile, int &Mode, QString &Name)
{
    lk = Kind;
    setWindowTitle(LogDialogCaption(Kind));
    gbLogFile->setVisible(WithFile);
    if (!WithFile) {
        // Closes the gap left by the group: with its height of 160 the shift is 165, so the
        // buttons go from 314 to 149 and the client height from 346 to 181. The move is relative
        // to the present place, which suits the two functions below, as they build a new dialog
        // for each call.
        const int shift = gbLogFile->height() + 5;
        for (QWidget *w : {static_cast<QWidget *>(bbPrefs), static_cast<QWidget *>(OKBtn),
                           static_cast<QWidget *>(CancelBtn)})
            w->move(w->x(), w->y() - shift);
        SetClientHeight(OHeight - shift);
    }
    ShowSettings(Mode, WithFile ? Name : QString());
    PlaceForm(this, Pos);
    if (ShowModal() != mrOk)
        return false;
    // A blank name counts as the default file, even with the task log chosen. The delete flag is
    // then dropped as well.
    const bool own = WithFile && rbTaskLog->isChecked() && !edLogname->text().trimmed().isEmpty();
    const int level = qMax(0, rgMode->ItemIndex());
    Mode = LogModeFromControls(level, !cbWarning->isHidden() && cbWarning->isChecked(), cbPrint->isChecked(),
                               !cbErrSummary->isHidden() && cbErrSummary->isChecked(), own && cbDelLog->isChecked());
    // Without the file group the caller's Name is left alone.
    if (WithFile)
        Name = own ? StoredLogName(edLogname->text(), LogFolder) : QString();
    return true;
}

bool ShowLogDialog(const TProgramContext &Program, const QPoint &Pos, TLogKind Kind, int &Mode, QString &Name)
{
    TLogDialog dlg(Program);
    return dlg.Execute(Pos, Kind, true, Mode, Name);
}

bool ShowLogModeDialog(const TProgramContext &Program, const QPoint &Pos, TLogKind Kind, int &Mode)
{
    TLogDialog dlg(Program);
    QString none;
    return dlg.Execute(Pos, Kind, false, Mode, none);
}
