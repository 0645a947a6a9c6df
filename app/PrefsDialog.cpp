/*
 * Builds and runs the modal preferences dialog: the list on the left picks a page of the stacked
 * widget, and the title above the page follows. The constructor lays out the frame, creates the
 * pages in TPrefsPage order and then fills the printer list. Execute() loads the pages from the
 * settings record, shows the wanted one, runs modally and stores back on OK alone. Row changes of
 * the list are handled by pageChanged(), which refuses the printer page when there is no printer.
 * Questions to the user and the system go through the hooks held by PrefsHooks().
 */
#include "PrefsDialog.h"
#include "PrefsDialogParts.h"

#include "PrefsRules.h"

#include "foundation/ExtSysUtils.h"
#include "foundation/GetText.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "platform/WinPath.h"
#include "tasks/ui/OptionDlgKit.h"
#include "ui/Graphics.h"
#include "ui/InputTextDlg.h"
#include "ui/NewPwdDlg.h"
#include "ui/OrvFormUtils.h"
#include "ui/ShellDirDlg.h"
#include "ui/ShowMessageDlg.h"
#include "ui/WinUtils.h"
#include "foundation/ProgramContext.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QListWidget>
#include <QPrinterInfo>
#include <QStackedWidget>

using namespace optdlg;
using namespace prefsdlg;

namespace {

// Default dialogs of the hooks.
bool selectFolderDefault(const QString &title, const QString &start, const QString &home, QString &folder)
{
    // SelectDirectory() works on a copy, so the caller's folder keeps its value on cancel.
    QString dir = start;
    if (!SelectDirectory(title, false, false, home, dir))
        return false;
    folder = dir;
    return true;
}

bool pickDefaultTaskDefault(const QString &taskFolder, QString &taskFile)
{
    // The file dialog opens in the folder of the present task; without one it opens in the
    // program's task folder.
    const QString start = taskFile.isEmpty() ? taskFolder : ExtractFilePath(taskFile);
    const QString host = QFileDialog::getOpenFileName(QApplication::activeWindow(), gtx("Select default backup task"),
                                                      win::toHostPath(start),
                                                      gtx("Backup tasks") + QStringLiteral(" (*.buj)"));
    if (host.isEmpty())
        return false;
    // A path that has no counterpart on the program's side comes back empty; the host path is then
    // kept as picked.
    const QString w = win::fromHostPath(host);
    taskFile = w.isEmpty() ? host : w;
    return true;
}

bool pickColourDefault(int &colour, QString &customCols)
{
    // Each entry is a hexadecimal BGR value, with or without a "name=" part: indexOf() gives -1
    // without "=", so mid(0) takes the whole entry. "x=FF0000" is pure blue. An unreadable entry
    // leaves its slot unchanged, but the following entries still go to their own slots.
    const QStringList entries = customCols.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (int i = 0; i < entries.size() && i < QColorDialog::customCount(); ++i) {
        const QString v = entries[i].mid(entries[i].indexOf(QLatin1Char('=')) + 1);
        bool ok = false;
        const uint bgr = v.toUInt(&ok, 16);
        if (ok && bgr <= 0xFFFFFF)
            QColorDialog::setCustomColor(i, colourOf(int(bgr)));
    }
    const QColor c = QColorDialog::getColor(colourOf(colour), QApplication::activeWindow());
    if (!c.isValid())
        return false;
    colour = bgrOf(c);
    return true;
}

bool pickFontDefault(QString &name, int &size, TFontStyles &style)
{
    bool ok = false;
    QFont f(name, size);
    SetFontStyle(f, style);
    const QFont chosen = QFontDialog::getFont(&ok, f, QApplication::activeWindow());
    if (!ok)
        return false;
    name = chosen.family();
    // The size is held between 6 and 24 points, so a choice of 30 becomes 24. A font set in pixels
    // reports -1 and becomes 6.
    size = qBound(6, chosen.pointSize(), 24);
    style = FontStyleOf(chosen);
    return true;
}

} // namespace

// Returns the one shared set by reference, so a hook can be replaced for the whole program. The
// constructor of TPrefsDialog asks for the printer names, so that hook has to be replaced before a
// dialog is created. The initialisers below go by position and must follow the field order of
// TPrefsHooks.
TPrefsHooks &PrefsHooks()
{
    static TPrefsHooks hooks{selectFolderDefault, pickDefaultTaskDefault, pickColourDefault, pickFontDefault,
                             [] { return QPrinterInfo::availablePrinterNames(); }, IsWin8Up};
    return hooks;
}

// ---- construction ------------------------------------------------------------------------------

TPrefsDialog::TPrefsDialog(TProgramContext &program, const TPrefsContext &context)
    : m_program(program), m_context(context)
{
    setObjectName(QStringLiteral("PrefsDialog"));
    SetBorderStyle(TFormBorderStyle::bsDialog);
    setWindowTitle(gtx("Program preferences"));
    SetClientSize(ClientW, ClientH);

    lbSettings = new QListWidget(this);
    lbSettings->setObjectName(QStringLiteral("lbSettings"));
    // The list ends level with the pages: 8 + (40 + 372 - 8) = 412 = PageY + PageH.
    SetBounds(lbSettings, 8, 8, ListW, PageY + PageH - 8);
    paTitle = new QLabel(this);
    paTitle->setObjectName(QStringLiteral("paTitle"));
    QFont bold = paTitle->font();
    bold.setBold(true);
    paTitle->setFont(bold);
    paTitle->setAutoFillBackground(true);
    paTitle->setBackgroundRole(QPalette::Highlight);
    paTitle->setForegroundRole(QPalette::HighlightedText);
    paTitle->setIndent(8);
    SetBounds(paTitle, PageX, 8, PageW, 24);
    pages = new QStackedWidget(this);
    pages->setObjectName(QStringLiteral("pages"));
    SetBounds(pages, PageX, PageY, PageW, PageH);

    laProg = Label(this, "laProg", ProgramVersionText(3), 8, ClientH - 34, 300, 20);
    // The buttons are placed from the right edge, 90 wide with gaps of 5: Help at 372, OK at 467,
    // Cancel at 562.
    bbHelp = Button(this, "bbHelp", gtx("Help"), QString(), ClientW - 8 - 3 * 90 - 10, ClientH - 38, 90, 27);
    bbOk = Button(this, "bbOk", dgtx("dialogs", "OK"), QString(), ClientW - 8 - 2 * 90 - 5, ClientH - 38, 90, 27);
    bbOk->SetModalResult(mrOk);
    bbOk->SetDefault(true);
    bbCancel = Button(this, "bbCancel", dgtx("dialogs", "Cancel"), QString(), ClientW - 8 - 90, ClientH - 38, 90, 27);
    bbCancel->SetModalResult(mrCancel);
    bbCancel->SetCancel(true);
    connect(bbHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(QStringLiteral("orv-prefs.html")); });

    // The row signal is connected after the pages exist, so pageChanged() can't run on a
    // half-built dialog. The printer names have to wait too, as cxPrinter is null until its page
    // is created.
    createPages();
    connect(lbSettings, &QListWidget::currentRowChanged, this, [this](int row) { pageChanged(row); });
    m_printers = PrefsHooks().PrinterNames ? PrefsHooks().PrinterNames() : QStringList();
    cxPrinter->addItems(m_printers);
    // with a screen reader, static texts and read-only edits take the focus too
    if (m_program.ScreenReaderActive)
        SetReadOnlyTabStops(this, true);
}

// The index goes into the object name only. The list row, the stack position and the caption all
// come from the order of the calls, so createPages() must keep to the order of TPrefsPage.
QWidget *TPrefsDialog::newPage(int index, const QString &entry, const QString &caption)
{
    auto *page = new QWidget(pages);
    page->setObjectName(QStringLiteral("page%1").arg(index));
    pages->addWidget(page);
    lbSettings->addItem(entry);
    m_captions << caption;
    return page;
}

void TPrefsDialog::createPages()
{
    createViewPage();
    createStartPage();
    createShutdownPage();
    createCopyPage();
    createSecCopiesPage();
    createLogPage();
    createPrinterPage();
    createDirectoriesPage();
    createOtherPage();
}

// ---- page switching ----------------------------------------------------------------------------

int TPrefsDialog::PageIndex() const { return pages->currentIndex(); }

void TPrefsDialog::ShowPage(int index)
{
    if (index < 0 || index >= pages->count())
        index = 0;
    // Setting the row that is already current emits no signal, so the page is then updated by a
    // direct call.
    if (lbSettings->currentRow() == index)
        pageChanged(index);
    else
        lbSettings->setCurrentRow(index);
}

void TPrefsDialog::pageChanged(int index)
{
    if (index < 0)
        return;
    // Without printers the dialog returns to the page shown before: from Copy (3) a click on
    // Printer (6) leads back to 3. If no page was shown yet, OldPageIndex is -1 and the first page
    // is taken.
    if (index == Ord(TPrefsPage::Printer) && !hasPrinters()) {
        InfoDialog(gtx("No printers available on this system!"));
        const int back = OldPageIndex >= 0 && OldPageIndex != Ord(TPrefsPage::Printer) ? OldPageIndex : 0;
        // With the signal blocked, resetting the row doesn't call this method a second time; the
        // rest of this call shows the page.
        QSignalBlocker block(lbSettings);
        lbSettings->setCurrentRow(back);
        index = back;
    }
    pages->setCurrentIndex(index);
    paTitle->setText(m_captions.value(index));
    if (index == Ord(TPrefsPage::Copy) && lbNoCompList->count() > 0) {
        lbNoCompList->clearSelection();
        lbNoCompList->setCurrentRow(0);
    }
    OldPageIndex = index;
}

void TPrefsDialog::FormShow()
{
    // ShowPage() has normally set the row before the form appears; a row of -1 means that no page
    // was chosen yet.
    if (lbSettings->currentRow() >= 0)
        pageChanged(lbSettings->currentRow());
}

// ---- loading and storing -----------------------------------------------------------------------

void TPrefsDialog::LoadSettings(const TOrvSettings &s)
{
    loadViewPage(s);
    loadStartPage(s);
    loadShutdownPage(s);
    loadCopyPage(s);
    loadSecCopiesPage(s);
    loadLogPage(s);
    loadPrinterPage(s);
    loadDirectoriesPage(s);
    loadOtherPage(s);
}

void TPrefsDialog::StoreSettings(TOrvSettings &s)
{
    storeCopyPage(s);
    storeSecCopiesPage(s);
    storeViewPage(s);
    storeStartPage(s);
    storeShutdownPage(s);
    storePrinterPage(s);
    storeLogPage(s);
    // the folder entry (other) before the settings folder (directories)
    storeOtherPage(s);
    storeDirectoriesPage(s);
}

bool TPrefsDialog::Execute(int index, TOrvSettings &settings)
{
    PlaceForm(this, CenterMainFormPos);
    laProg->setText(ProgramVersionText(3));
    LoadSettings(settings);
    ShowPage(index);
    // Closing the window in some other way than with OK also ends here, before the record is
    // touched.
    if (ShowModal() != mrOk)
        return false;
    StoreSettings(settings);
    return true;
}

bool ShowPrefsDialog(int index, TProgramContext &program, const TPrefsContext &context)
{
    // Execute() gets the program's own record by reference, so the values stored on OK are in
    // force in program.Settings at once.
    TPrefsDialog dlg(program, context);
    dlg.LoadFromIni();
    return dlg.Execute(index, program.Settings);
}
