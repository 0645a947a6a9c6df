// The preferences pages "Log" and "Printer": their controls, what they load from the settings and
// store back.
#include "PrefsDialog.h"
#include "PrefsDialogParts.h"

#include "PrefsRules.h"
#include "foundation/GetText.h"
#include "foundation/OrvUtils.h"
#include "tasks/ui/OptionDlgKit.h"
#include "ui/Graphics.h"
#include "ui/OrvFormUtils.h"
#include <QComboBox>

using namespace optdlg;
using namespace prefsdlg;

// The page of the log settings (page 5).
void TPrefsDialog::createLogPage()
{
    // Nothing is loaded here: the controls start empty or unchecked, and loadLogPage fills them.
    // Widths are derived from PageW, so that a control starting at x with width W - x ends at the
    // right edge of the page.
    const int W = PageW;
    QWidget *p = newPage(Ord(TPrefsPage::Log), gtx("Log"), gtx("Log settings"));
    Label(p, "laLogMode", gtx("Mode"), 0, 3, 70);
    cbLogMode = new QComboBox(p);
    cbLogMode->setObjectName(QStringLiteral("cbLogMode"));
    cbLogMode->addItems({gtx("Off"), gtx("Short"), gtx("Long"), gtx("Verbose")});
    SetBounds(cbLogMode, 76, 0, 150, 23);
    // Connected after addItems, because filling an empty combo box selects its first entry and
    // emits the signal. At that moment cbWarning and the other controls that applyLogLevel touches
    // do not exist yet.
    connect(cbLogMode, &QComboBox::currentIndexChanged, this, [this] { applyLogLevel(); });
    cbWarning = Check(p, "cbWarning", QString(), 0, 28, W);
    QGroupBox *g = Group(p, "gbEnableLog", gtx("Enable logging"), 0, 52, W, 50);
    cbVerify = Check(g, "cbVerify", gtx("During verification"), 10, 22, 150);
    cbRestore = Check(g, "cbRestore", gtx("During restore"), 166, 22, 166);
    // 338 + (W - 348) = W - 10, which leaves a margin of 10 to the right edge of the group box.
    cbCleanup = Check(g, "cbCleanup", gtx("During cleanup"), 338, 22, W - 348);
    cbPrint = Check(p, "cbPrint", gtx("Print automatically after backup"), 0, 108, W);
    // The two radio buttons get a parent widget of their own. That makes them an exclusive pair
    // and lets applyLogLevel hide both with one call.
    paLogFile = new QWidget(p);
    paLogFile->setObjectName(QStringLiteral("paLogFile"));
    SetBounds(paLogFile, 0, 130, W, 22);
    rbDefLog = Radio(paLogFile, "rbDefLog", gtx("Default log file"), 0, 1, 220);
    rbTaskLog = Radio(paLogFile, "rbTaskLog", gtx("Task specific log file"), 230, 1, W - 230);
    // Deleting previous entries is tied to the task specific log file: choosing the default log
    // disables the option and clears its check mark. cbDelLog is created further down, so rbDefLog
    // must not be switched on before that.
    connect(rbDefLog, &QRadioButton::toggled, this, [this](bool on) {
        cbDelLog->setEnabled(!on);
        if (on)
            cbDelLog->setChecked(false);
    });
    cbDelLog = Check(p, "cbDelLog", gtx("Delete previous log entries"), 0, 154, W);
    Label(p, "laSize", gtx("Maximum file size"), 0, 183, 190);
    reSize = Range(p, "reSize", 50, 10000, 196, 180, 90);
    laSizeUnit = Label(p, "laSizeUnit", QString(), 292, 183, 60);
    g = Group(p, "gbUnits", gtx("Unit prefixes for file sizes"), 0, 208, W, 50);
    rbBinary = Radio(g, "rbBinary", gtx("Binary (KiB, MiB)"), 10, 22, 220);
    rbDecimal = Radio(g, "rbDecimal", gtx("Decimal (kB, MB)"), 240, 22, W - 250);
    // The label names the unit in which the maximum size is entered. Toggling changes the text
    // alone; the number in reSize is not converted.
    connect(rbDecimal, &QRadioButton::toggled, this,
            [this](bool on) { laSizeUnit->setText(on ? QStringLiteral("kb") : QStringLiteral("KiB")); });
    Label(p, "laMailPrefix", gtx("Prefix for mail attachments"), 0, 269, 250);
    edMailPrefix = Edit(p, "edMailPrefix", 256, 266, 100);
    Label(p, "laLogDel", gtx("Delete log files older than"), 0, 298, 250);
    reCount = Range(p, "reCount", 1, 999, 256, 295, 70);
    cbTimeUnit = new QComboBox(p);
    cbTimeUnit->setObjectName(QStringLiteral("cbTimeUnit"));
    cbTimeUnit->addItems(timeUnits());
    SetBounds(cbTimeUnit, 332, 295, W - 332, 23);
    // The hint of the count field names the selected unit. An index of -1, which loadLogPage sets
    // for an unknown mode, clears the hint.
    connect(cbTimeUnit, &QComboBox::currentIndexChanged, this, [this](int i) {
        SetHint(reCount, i >= 0 ? gtx("Number of ") + cbTimeUnit->itemText(i) : QString());
    });
    auto *paLogDel = new QWidget(p); // a radio pair of its own
    paLogDel->setObjectName(QStringLiteral("paLogDel"));
    SetBounds(paLogDel, 0, 325, W, 22);
    rbLogDelUser = Radio(paLogDel, "rbLogDelUser", gtx("On demand"), 0, 1, 200);
    rbLogDelAuto = Radio(paLogDel, "rbLogDelAuto", gtx("Automatically on startup"), 210, 1, W - 210);
}

void TPrefsDialog::loadLogPage(const TOrvSettings &s)
{
    // The combined LogMode value is split into single flags by LogPageStateOf, and storeLogPage
    // joins them again with LogModeOf.
    const TOrvLogSettings &ls = s.LogSettings;
    const TLogPageState st = LogPageStateOf(ls.LogMode);
    cbLogMode->setCurrentIndex(st.Level);
    cbWarning->setChecked(st.Warning);
    cbVerify->setChecked(st.Verify);
    cbRestore->setChecked(st.Restore);
    cbCleanup->setChecked(st.Cleanup);
    cbPrint->setChecked(st.Print);
    (st.TaskLog ? rbTaskLog : rbDefLog)->setChecked(true);
    // Set directly as well, because toggled is not emitted when the radio button already had the
    // wanted state.
    cbDelLog->setEnabled(st.TaskLog);
    // A DelLog flag stored without TaskLog is shown unchecked.
    cbDelLog->setChecked(st.TaskLog && st.DelLog);
    // Needed although the combo box is connected: with level 0 on a new page the index stays 0, no
    // signal comes, and the controls that belong to higher levels would remain visible.
    applyLogLevel();
    reSize->SetValue(ls.LogSize);
    (ls.DecimalSizes ? rbDecimal : rbBinary)->setChecked(true);
    // The label starts out empty, and rbDecimal emits nothing if it stays unchecked, so the unit
    // is written here too.
    laSizeUnit->setText(ls.DecimalSizes ? QStringLiteral("kb") : QStringLiteral("KiB"));
    edMailPrefix->setText(ls.MailLogPrefix);
    reCount->SetValue(ls.LogDelSettings.Count);
    // Modes count from 1, combo entries from 0: mode 3 selects index 2, and storeLogPage turns it
    // back into 3. A mode outside 1 to 4 leaves the box without a selection.
    cbTimeUnit->setCurrentIndex(ls.LogDelSettings.Mode >= 1 && ls.LogDelSettings.Mode <= 4 ? ls.LogDelSettings.Mode - 1
                                                                                           : -1);
    (ls.LogDelSettings.Auto == 2 ? rbLogDelAuto : rbLogDelUser)->setChecked(true);
}

void TPrefsDialog::storeLogPage(TOrvSettings &s)
{
    TOrvLogSettings &ls = s.LogSettings;
    TLogPageState st;
    // Without a selection the index is -1, which is stored as level 0.
    st.Level = qMax(0, cbLogMode->currentIndex());
    st.Warning = cbWarning->isChecked();
    st.Verify = cbVerify->isChecked();
    st.Restore = cbRestore->isChecked();
    st.Cleanup = cbCleanup->isChecked();
    st.Print = cbPrint->isChecked();
    st.TaskLog = rbTaskLog->isChecked();
    st.DelLog = cbDelLog->isChecked();
    // Options hidden at the chosen level may still be checked; LogModeOf leaves them out. With
    // level 0 and cbPrint checked, for example, the print flag is not stored.
    ls.LogMode = LogModeOf(st);
    ls.LogSize = rangeValue(reSize);
    ls.DecimalSizes = rbDecimal->isChecked();
    ls.MailLogPrefix = edMailPrefix->text();
    ls.LogDelSettings.Count = rangeValue(reCount);
    // Without a selection the stored mode is kept, so a value the page could not show survives
    // pressing OK.
    if (cbTimeUnit->currentIndex() >= 0)
        ls.LogDelSettings.Mode = cbTimeUnit->currentIndex() + 1;
    // Loading treats 2 as automatic and other values as on demand; from here on those others
    // become 1.
    ls.LogDelSettings.Auto = rbLogDelAuto->isChecked() ? 2 : 1;
}

// The page of the printer settings (page 6).
void TPrefsDialog::createPrinterPage()
{
    const int W = PageW;
    QWidget *p = newPage(Ord(TPrefsPage::Printer), gtx("Printer"), gtx("Printer settings"));
    Label(p, "laPrinter", gtx("Printer"), 0, 0, W);
    cxPrinter = new QComboBox(p);
    cxPrinter->setObjectName(QStringLiteral("cxPrinter"));
    SetBounds(cxPrinter, 0, 20, W, 23);
    QGroupBox *g = Group(p, "gbOrientation", gtx("Orientation"), 0, 54, W, 50);
    rbPortrait = Radio(g, "rbPortrait", gtx("Portrait"), 10, 22, 180);
    rbLandscape = Radio(g, "rbLandscape", gtx("Landscape"), 200, 22, W - 210);
    g = Group(p, "gbMargins", gtx("Page margins"), 0, 112, W, 86);
    // The four margin fields differ in name, caption and position. The table also holds the
    // address of the member pointer that receives the created field.
    const struct
    {
        const char *name, *label, *caption;
        int x, y;
        QLineEdit **edit;
    } margins[] = {{"edLeft", "laLeft", "Left:", 10, 24, &edLeft},
                   {"edTop", "laTop", "Top:", 240, 24, &edTop},
                   {"edRight", "laRight", "Right:", 10, 54, &edRight},
                   {"edBottom", "laBottom", "Bottom:", 240, 54, &edBottom}};
    for (const auto &m : margins) {
        Label(g, m.label, gtx(m.caption), m.x, m.y + 3, 90);
        *m.edit = Edit(g, m.name, m.x + 94, m.y, 70);
        (*m.edit)->setAlignment(Qt::AlignRight);
        // The unit label is named after its field, such as "edLeftUnit". The temporary byte array
        // lives until the end of the statement, so its pointer is valid during the call.
        Label(g, (QByteArray(m.name) + "Unit").constData(), gtx("cm"), m.x + 170, m.y + 3, 40);
    }
    Label(p, "laFont", gtx("Font"), 0, 210, W);
    edFont = Edit(p, "edFont", 0, 230, W - 160);
    edFont->setReadOnly(true);
    bbFont = Button(p, "bbFont", gtx("Select font"), QString(), W - 150, 228, 150, 27);
    // The hook may be unset, in which case the button does nothing. The preview is redrawn when
    // the hook returns true.
    connect(bbFont, &QPushButton::clicked, this, [this] {
        if (PrefsHooks().PickFont && PrefsHooks().PickFont(FFontName, FFontSize, FFontStyle))
            showFont();
    });
}

void TPrefsDialog::loadPrinterPage(const TOrvSettings &s)
{
    const TPrinterSettings &ps = s.PrinterSettings;
    if (hasPrinters()) {
        // The selection goes by position, so the entries of cxPrinter must have the same order as
        // m_printers. A printer that is not in the list gives -1, no selection.
        cxPrinter->setCurrentIndex(m_printers.indexOf(ps.PrtName));
        (ps.Orientation == TPrinterOrientation::Landscape ? rbLandscape : rbPortrait)->setChecked(true);
        edLeft->setText(marginText(ps.Margins.left()));
        edTop->setText(marginText(ps.Margins.top()));
        edRight->setText(marginText(ps.Margins.right()));
        edBottom->setText(marginText(ps.Margins.bottom()));
        FFontName = ps.FontName;
        FFontSize = ps.FontSize;
        FFontStyle = ps.FontStyle;
        showFont();
    }
}

void TPrefsDialog::storePrinterPage(TOrvSettings &s)
{
    TPrinterSettings &ps = s.PrinterSettings;
    // Without printers loadPrinterPage has filled nothing, so orientation, margins and font in the
    // settings are left alone and just the printer name is cleared.
    if (!hasPrinters()) {
        ps.PrtName.clear();
    } else {
        const int i = cxPrinter->currentIndex();
        ps.PrtName = i >= 0 ? m_printers.value(i) : QString();
        ps.Orientation = rbLandscape->isChecked() ? TPrinterOrientation::Landscape : TPrinterOrientation::Portrait;
        // QMargins takes left, top, right, bottom. The old margins are still readable here, since
        // the assignment happens after all four values are computed.
        ps.Margins = QMargins(marginValue(edLeft->text(), ps.Margins.left()), marginValue(edTop->text(), ps.Margins.top()),
                              marginValue(edRight->text(), ps.Margins.right()),
                              marginValue(edBottom->text(), ps.Margins.bottom()));
        ps.FontName = FFontName;
        ps.FontSize = FFontSize;
        ps.FontStyle = FFontStyle;
    }
}

void TPrefsDialog::applyLogLevel()
{
    // Hiding does not uncheck anything, so an option reappears as it was when the user returns to
    // a level that has it.
    const TLogPageView v = LogPageViewOf(cbLogMode->currentIndex());
    cbWarning->setVisible(v.WarningShown);
    // The caption depends on the level and arrives untranslated, hence gtx at this point.
    cbWarning->setText(gtx(v.WarningCaption));
    cbPrint->setVisible(v.PrintShown);
    paLogFile->setVisible(v.LogFileShown);
    cbDelLog->setVisible(v.DelLogShown);
}

bool TPrefsDialog::hasPrinters() const { return !m_printers.isEmpty(); }

void TPrefsDialog::showFont()
{
    // The size appears in the text alone. The preview takes over family and style, while no point
    // size is set on the field's font.
    edFont->setText(FFontName + QStringLiteral(" - ") + QString::number(FFontSize) + QStringLiteral("pt"));
    QFont f = edFont->font();
    f.setFamily(FFontName);
    SetFontStyle(f, FFontStyle);
    edFont->setFont(f);
}
