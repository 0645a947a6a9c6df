#include "PrefsDialog.h"

#include "PrefsRules.h"

#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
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
#include <QComboBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QListWidget>
#include <QPainter>
#include <QPrinterInfo>
#include <QStackedWidget>

using namespace optdlg;

namespace {

constexpr int ClientW = 660, ClientH = 470;
constexpr int ListW = 150;
constexpr int PageX = 8 + ListW + 8, PageY = 40, PageW = ClientW - PageX - 8, PageH = 372;

QColor colourOf(int bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }
int bgrOf(const QColor &c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

QFont boldFont(QFont f)
{
    f.setBold(true);
    return f;
}

QString marginText(int hundredths) { return QString::number(hundredths / 100.0, 'f', 2); }
int marginValue(const QString &text, int old)
{
    bool ok = false;
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    const double v = t.toDouble(&ok);
    return ok && v >= 0 ? qRound(v * 100) : old;
}

int rangeValue(TRangeEdit *e)
{
    qint64 v = e->StoredValue();
    bool ok = false;
    const qint64 typed = e->text().trimmed().toLongLong(&ok);
    if (ok)
        v = typed;
    return int(qBound(e->MinValue(), v, e->MaxValue()));
}

QStringList timeUnits() { return {gtx("day(s)"), gtx("week(s)"), gtx("month(s)"), gtx("year(s)")}; }

// Default dialogs of the hooks.
bool selectFolderDefault(const QString &title, const QString &start, const QString &home, QString &folder)
{
    QString dir = start;
    if (!SelectDirectory(title, false, false, home, dir))
        return false;
    folder = dir;
    return true;
}

bool pickDefaultTaskDefault(const QString &taskFolder, QString &taskFile)
{
    const QString start = taskFile.isEmpty() ? taskFolder : ExtractFilePath(taskFile);
    const QString host = QFileDialog::getOpenFileName(QApplication::activeWindow(), gtx("Select default backup task"),
                                                      win::toHostPath(start),
                                                      gtx("Backup tasks") + QStringLiteral(" (*.buj)"));
    if (host.isEmpty())
        return false;
    const QString w = win::fromHostPath(host);
    taskFile = w.isEmpty() ? host : w;
    return true;
}

bool pickColourDefault(int &colour, QString &customCols)
{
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
    size = qBound(6, chosen.pointSize(), 24);
    style = FontStyleOf(chosen);
    return true;
}

} // namespace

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
    bbHelp = Button(this, "bbHelp", gtx("Help"), QString(), ClientW - 8 - 3 * 90 - 10, ClientH - 38, 90, 27);
    bbOk = Button(this, "bbOk", dgtx("dialogs", "OK"), QString(), ClientW - 8 - 2 * 90 - 5, ClientH - 38, 90, 27);
    bbOk->SetModalResult(mrOk);
    bbOk->SetDefault(true);
    bbCancel = Button(this, "bbCancel", dgtx("dialogs", "Cancel"), QString(), ClientW - 8 - 90, ClientH - 38, 90, 27);
    bbCancel->SetModalResult(mrCancel);
    bbCancel->SetCancel(true);
    connect(bbHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(QStringLiteral("orv-prefs.html")); });

    createPages();
    connect(lbSettings, &QListWidget::currentRowChanged, this, [this](int row) { pageChanged(row); });
    m_printers = PrefsHooks().PrinterNames ? PrefsHooks().PrinterNames() : QStringList();
    cxPrinter->addItems(m_printers);
    // with a screen reader, static texts and read-only edits take the focus too
    if (m_program.ScreenReaderActive)
        SetReadOnlyTabStops(this, true);
}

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

// The page of the view settings (page 0).
void TPrefsDialog::createViewPage()
{
    const int W = PageW;
    QWidget *p = newPage(ppView, gtx("View"), gtx("View settings"));
    QGroupBox *g = Group(p, "gbProgress", gtx("Total progress"), 0, 0, 236, 72);
    rbFileCount = Radio(g, "rbFileCount", gtx("from file count"), 10, 22, 216);
    rbFileSize = Radio(g, "rbFileSize", gtx("from file size"), 10, 44, 216);
    g = Group(p, "gbStatus", gtx("Status window"), 246, 0, W - 246, 72);
    cbStatusOnTop = Check(g, "cbStatusOnTop", gtx("Show always on top"), 10, 22, W - 266);
    cbSound = Check(p, "cbSound", gtx("Play sound"), 0, 82, 236);
    cbShowTips = Check(p, "cbShowTips", gtx("Show tooltips"), 0, 106, 236);
    cbDarkMode = Check(p, "cbDarkMode", gtx("Allow dark mode"), 246, 82, W - 246);
    cbNotifications = Check(p, "cbNotifications", gtx("Show Windows notifications"), 246, 106, W - 246);
    Label(p, "laWait", gtx("Close on automatic backups after:"), 0, 142, 290);
    reWait = Range(p, "reWait", 1, 20, 296, 139, 70);
    Label(p, "laWaitUnit", gtx("seconds"), 372, 142, W - 372);
    g = Group(p, "gbComment", gtx("Colors for comments in backup task list"), 0, 176, W, 100);
    bbBgCol = Button(g, "bbBgCol", gtx("Background color"), QString(), 10, 26, 170, 27);
    bbFgCol = Button(g, "bbFgCol", gtx("Font color"), QString(), 10, 60, 170, 27);
    pbCommentColor = Label(g, "pbCommentColor", QString(), 192, 26, W - 204, 61);
    pbCommentColor->setAutoFillBackground(true);
    pbCommentColor->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    pbCommentColor->setFont(boldFont(pbCommentColor->font()));
    connect(bbBgCol, &QPushButton::clicked, this, [this] {
        if (PrefsHooks().PickColour && PrefsHooks().PickColour(FComBgCol, FCustomCols))
            paintCommentColors();
    });
    connect(bbFgCol, &QPushButton::clicked, this, [this] {
        if (PrefsHooks().PickColour && PrefsHooks().PickColour(FComFgCol, FCustomCols))
            paintCommentColors();
    });
}

// The page of the program start settings (page 1).
void TPrefsDialog::createStartPage()
{
    const int W = PageW;
    QWidget *p = newPage(ppStart, gtx("Program start"), gtx("Settings for program start"));
    QGroupBox *g = Group(p, "gbNormalStart", gtx("Normal start"), 0, 0, W, 72);
    cbSplash = Check(g, "cbSplash", gtx("Without splash screen"), 10, 22, W - 20);
    cbScan = Check(g, "cbScan", gtx("Always scan directories on opening the task editor"), 10, 44, W - 20);
    g = Group(p, "gbAutoStart", gtx("Automatic backups"), 0, 80, W, 76);
    Label(g, "laStartup", gtx("Delay after start:"), 10, 25, 190);
    reStartup = Range(g, "reStartup", 5, 3600, 206, 22, 80);
    Label(g, "laStartupUnit", gtx("seconds"), 292, 25, W - 302);
    cbNotify = Check(g, "cbNotify", gtx("Notification of failed backup on last logoff"), 10, 50, W - 20);
    g = Group(p, "gbUpdates", gtx("Automatic program updates"), 0, 164, W, 150);
    cbUpdate = Check(g, "cbUpdate", gtx("Check for updates"), 10, 22, 220);
    cbProxy = Check(g, "cbProxy", gtx("Use proxy for updates"), 240, 22, W - 250);
    Label(g, "laProxy", gtx("Server name:"), 10, 55, 120);
    edProxy = Edit(g, "edProxy", 136, 52, 190);
    Label(g, "laPort", gtx("Port:"), 336, 55, 50);
    rePort = Range(g, "rePort", 0, 65535, 388, 52, W - 398);
    Label(g, "laUser", gtx("User name:"), 10, 85, 120);
    edUser = Edit(g, "edUser", 136, 82, 190);
    Label(g, "laProxyPwd", gtx("Password:"), 10, 115, 120);
    edProxyPwd = Edit(g, "edProxyPwd", 136, 112, 190);
    edProxyPwd->setReadOnly(true);
    bbPassword = Button(g, "bbPassword", gtx("Specify password"), QString(), 336, 110, W - 346, 27);
    connect(bbPassword, &QPushButton::clicked, this, [this] {
        QString pwd = ProxyPwd;
        if (InputNewPassword(ControlTopLeft(bbPassword), windowTitle(), pwd)) {
            ProxyPwd = pwd;
            showProxyPassword();
        }
    });
    laEventLog = Label(p, "laEventLog", gtx("Event logging enabled"), 0, 324, W);
}

// The page of the shutdown settings (page 2).
void TPrefsDialog::createShutdownPage()
{
    const int W = PageW;
    QWidget *p = newPage(ppShutdown, gtx("Shutdown"), gtx("Settings for backups on shutdown"));
    QGroupBox *g = Group(p, "gbDownMode", gtx("Default action after backup"), 0, 0, W, 96);
    rbPowerOff = Radio(g, "rbPowerOff", gtx("Power off"), 10, 22, W - 20);
    rbRestart = Radio(g, "rbRestart", gtx("Restart"), 10, 44, W - 20);
    rbHybrid = Radio(g, "rbHybrid", gtx("Allow hybrid sleep"), 10, 66, W - 20);
    g = Group(p, "gbSecurity", gtx("Security"), 0, 104, W, 50);
    cbLock = Check(g, "cbLock", gtx("Lock computer during backups on logoff/shutdown"), 10, 22, W - 20);
    connect(cbLock, &QCheckBox::toggled, this, [this] { lockClicked(); });
    Label(p, "laDownDelay", gtx("Delay after backup on logoff/shutdown"), 0, 162, 300, 34)->setWordWrap(true);
    reDownDelay = Range(p, "reDownDelay", 0, 600, 306, 165, 80);
    Label(p, "laDownDelayUnit", gtx("seconds"), 392, 168, W - 392);
}

// The page of the copy settings (page 3).
void TPrefsDialog::createCopyPage()
{
    const int W = PageW;
    QWidget *p = newPage(ppCopy, gtx("Copy"), gtx("Copy settings"));
    Label(p, "laNoComp", gtx("File types not to be compressed"), 0, 0, W);
    lbNoCompList = new QListWidget(p);
    lbNoCompList->setObjectName(QStringLiteral("lbNoCompList"));
    lbNoCompList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lbNoCompList->setFlow(QListView::TopToBottom);
    lbNoCompList->setWrapping(true);
    lbNoCompList->setResizeMode(QListView::Adjust);
    lbNoCompList->setGridSize(QSize((W - 130) / 8, 18));
    lbNoCompList->setSortingEnabled(true);
    SetBounds(lbNoCompList, 0, 20, W - 120, 176);
    bbInsert = Button(p, "bbInsert", gtx("Add"), QString(), W - 110, 20, 110);
    bbDelete = Button(p, "bbDelete", gtx("Remove"), QString(), W - 110, 52, 110);
    bbEdit = Button(p, "bbEdit", gtx("Change"), QString(), W - 110, 84, 110);
    bbDefault = Button(p, "bbDefault", gtx("Default"), QString(), W - 110, 116, 110);
    connect(bbInsert, &QPushButton::clicked, this, [this] { addFileType(); });
    connect(bbDelete, &QPushButton::clicked, this, [this] { removeFileTypes(); });
    connect(bbEdit, &QPushButton::clicked, this, [this] { editFileType(); });
    connect(bbDefault, &QPushButton::clicked, this, [this] { defaultFileTypes(); });
    QGroupBox *g = Group(p, "gbBuffers", gtx("Size of copy buffers:"), 0, 206, W, 56);
    Label(g, "laBufSize", gtx("Windows:"), 10, 25, 90);
    reBufSize = Range(g, "reBufSize", 64, 16384, 104, 22, 90);
    Label(g, "laBufUnit", gtx("KiB"), 198, 25, 40);
    Label(g, "laFtpBufSize", gtx("FTP transfer:"), 244, 25, 110);
    reFtpBufSize = Range(g, "reFtpBufSize", 64, 16384, 358, 22, 76);
    Label(g, "laFtpBufUnit", gtx("KiB"), 438, 25, W - 448);
    g = Group(p, "gbCompMode", gtx("Default setting for new tasks"), 0, 270, W, 52);
    rbNoComp = Radio(g, "rbNoComp", gtx("No compression"), 10, 22, 150);
    rbZipComp = Radio(g, "rbZipComp", gtx("Compress as zip"), 166, 22, 150);
    rbGzComp = Radio(g, "rbGzComp", gtx("Compress as gz"), 322, 22, W - 332);
}

// The page of the security copy settings (page 4).
void TPrefsDialog::createSecCopiesPage()
{
    const int W = PageW;
    QWidget *p = newPage(ppSecCopies, gtx("Security copies"), gtx("Settings for security copies"));
    QGroupBox *g = Group(p, "gbBakSec", gtx("Security copies during backups"), 0, 0, W, 88);
    Label(g, "laBakPrefix", gtx("Default directory prefix:"), 10, 27, 250);
    edBakPrefix = Edit(g, "edBakPrefix", 266, 24, 140);
    Label(g, "laBakSuffix", gtx("Default filename suffix:"), 10, 57, 250);
    edBakSuffix = Edit(g, "edBakSuffix", 266, 54, 140);
    g = Group(p, "gbSyncSec", gtx("Security copies during synchronization"), 0, 96, W, 88);
    Label(g, "laSyncPrefix", gtx("Default directory prefix:"), 10, 27, 250);
    edSyncPrefix = Edit(g, "edSyncPrefix", 266, 24, 140);
    Label(g, "laSyncSuffix", gtx("Default filename suffix:"), 10, 57, 250);
    edSyncSuffix = Edit(g, "edSyncSuffix", 266, 54, 140);
}

// The page of the log settings (page 5).
void TPrefsDialog::createLogPage()
{
    const int W = PageW;
    QWidget *p = newPage(ppLog, gtx("Log"), gtx("Log settings"));
    Label(p, "laLogMode", gtx("Mode"), 0, 3, 70);
    cbLogMode = new QComboBox(p);
    cbLogMode->setObjectName(QStringLiteral("cbLogMode"));
    cbLogMode->addItems({gtx("Off"), gtx("Short"), gtx("Long"), gtx("Verbose")});
    SetBounds(cbLogMode, 76, 0, 150, 23);
    connect(cbLogMode, &QComboBox::currentIndexChanged, this, [this] { applyLogLevel(); });
    cbWarning = Check(p, "cbWarning", QString(), 0, 28, W);
    QGroupBox *g = Group(p, "gbEnableLog", gtx("Enable logging"), 0, 52, W, 50);
    cbVerify = Check(g, "cbVerify", gtx("During verification"), 10, 22, 150);
    cbRestore = Check(g, "cbRestore", gtx("During restore"), 166, 22, 166);
    cbCleanup = Check(g, "cbCleanup", gtx("During cleanup"), 338, 22, W - 348);
    cbPrint = Check(p, "cbPrint", gtx("Print automatically after backup"), 0, 108, W);
    paLogFile = new QWidget(p);
    paLogFile->setObjectName(QStringLiteral("paLogFile"));
    SetBounds(paLogFile, 0, 130, W, 22);
    rbDefLog = Radio(paLogFile, "rbDefLog", gtx("Default log file"), 0, 1, 220);
    rbTaskLog = Radio(paLogFile, "rbTaskLog", gtx("Task specific log file"), 230, 1, W - 230);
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
    connect(cbTimeUnit, &QComboBox::currentIndexChanged, this, [this](int i) {
        SetHint(reCount, i >= 0 ? gtx("Number of ") + cbTimeUnit->itemText(i) : QString());
    });
    auto *paLogDel = new QWidget(p); // a radio pair of its own
    paLogDel->setObjectName(QStringLiteral("paLogDel"));
    SetBounds(paLogDel, 0, 325, W, 22);
    rbLogDelUser = Radio(paLogDel, "rbLogDelUser", gtx("On demand"), 0, 1, 200);
    rbLogDelAuto = Radio(paLogDel, "rbLogDelAuto", gtx("Automatically on startup"), 210, 1, W - 210);
}

// The page of the printer settings (page 6).
void TPrefsDialog::createPrinterPage()
{
    const int W = PageW;
    QWidget *p = newPage(ppPrinter, gtx("Printer"), gtx("Printer settings"));
    Label(p, "laPrinter", gtx("Printer"), 0, 0, W);
    cxPrinter = new QComboBox(p);
    cxPrinter->setObjectName(QStringLiteral("cxPrinter"));
    SetBounds(cxPrinter, 0, 20, W, 23);
    QGroupBox *g = Group(p, "gbOrientation", gtx("Orientation"), 0, 54, W, 50);
    rbPortrait = Radio(g, "rbPortrait", gtx("Portrait"), 10, 22, 180);
    rbLandscape = Radio(g, "rbLandscape", gtx("Landscape"), 200, 22, W - 210);
    g = Group(p, "gbMargins", gtx("Page margins"), 0, 112, W, 86);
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
        Label(g, (QByteArray(m.name) + "Unit").constData(), gtx("cm"), m.x + 170, m.y + 3, 40);
    }
    Label(p, "laFont", gtx("Font"), 0, 210, W);
    edFont = Edit(p, "edFont", 0, 230, W - 160);
    edFont->setReadOnly(true);
    bbFont = Button(p, "bbFont", gtx("Select font"), QString(), W - 150, 228, 150, 27);
    connect(bbFont, &QPushButton::clicked, this, [this] {
        if (PrefsHooks().PickFont && PrefsHooks().PickFont(FFontName, FFontSize, FFontStyle))
            showFont();
    });
}

// The page of the program's folders (page 7).
void TPrefsDialog::createDirectoriesPage()
{
    QWidget *p = newPage(ppDirectories, gtx("Directories"), gtx("Directories"));
    createDirRow(p, 0, gtx("Task directory"), 0);
    createDirRow(p, 1, gtx("Directory for log files"), 92);
    createDirRow(p, 2, gtx("Temporary directory"), 184);
    createDirRow(p, 3, gtx("Ini directory"), 276);
}

// The page of the remaining settings (page 8).
void TPrefsDialog::createOtherPage()
{
    const int W = PageW;
    QWidget *p = newPage(ppOther, gtx("Other"), gtx("Other settings"));
    Label(p, "laMinPwd", gtx("Mininum password length for encryption"), 0, 3, 330);
    reMinPwd = Range(p, "reMinPwd", 5, 64, 336, 0, 70);
    QGroupBox *g = Group(p, "gbUi", gtx("User interface"), 0, 30, W, 50);
    cbWizard = Check(g, "cbWizard", gtx("Use wizard for new tasks"), 10, 22, W - 20);
    g = Group(p, "gbOtherLogs", gtx("Other logs"), 0, 88, W, 50);
    cbSmtpLog = Check(g, "cbSmtpLog", gtx("Create SMTP log"), 10, 22, 220);
    cbVssLog = Check(g, "cbVssLog", gtx("Create VSS log"), 240, 22, W - 250);
    Label(p, "laDefaultTask", gtx("Default backup task"), 0, 148, W);
    edDefaultTask = Edit(p, "edDefaultTask", 0, 168, W - 36);
    edDefaultTask->setPlaceholderText(gtx("Not specified"));
    bbDefaultTask = Button(p, "bbDefaultTask", QStringLiteral("..."), gtx("Select default backup task"), W - 30, 167,
                           30, 25);
    connect(bbDefaultTask, &QPushButton::clicked, this, [this] {
        QString file = edDefaultTask->text();
        if (PrefsHooks().PickDefaultTask && PrefsHooks().PickDefaultTask(m_program.TaskFolder, file))
            edDefaultTask->setText(file);
    });
    cbContextMenu = Check(p, "cbContextMenu", gtx("Insert entry in folder context menu"), 0, 198, W);
    connect(cbContextMenu, &QCheckBox::clicked, this, [this] { contextMenuClicked(); });
    Label(p, "laMaxWait", gtx("Maximum retry time to repeat failed file operations"), 0, 226, 370, 34)->setWordWrap(true);
    reMaxWait = Range(p, "reMaxWait", 1, 60, 376, 228, 70);
    Label(p, "laMaxWaitUnit", gtx("s"), 452, 231, W - 452);
    Label(p, "laDriveId", gtx("Drive identifier"), 0, 273, 200);
    edDriveId = Edit(p, "edDriveId", 206, 270, 150);
    Label(p, "laDriveIdNote", gtx("Use ? as placeholder for drive letter"), 0, 300, W);
}

void TPrefsDialog::createDirRow(QWidget *page, int row, const QString &caption, int y)
{
    static const char *const names[4] = {"TaskDir", "LogDir", "TempDir", "IniDir"};
    static const char *const hints[4] = {"Select folder for backup tasks", "Select log directory",
                                         "Select folder for temporary files", "Select folder for ini and log files"};
    TDirRow &r = DirRows[row];
    const QByteArray n(names[row]);
    r.Panel = new QWidget(page);
    r.Panel->setObjectName(QLatin1String("pa" + n));
    SetBounds(r.Panel, 0, y, PageW, 88);
    QLabel *l = Label(r.Panel, ("la" + n).constData(), caption, 0, 0, PageW);
    l->setFont(boldFont(l->font()));
    r.rbDef = Radio(r.Panel, ("rbDef" + n).constData(), gtx("Default"), 0, 22, 100);
    r.rbSel = Radio(r.Panel, ("rbSel" + n).constData(), gtx("Selected"), 0, 44, 100);
    // the edits begin right of the wider radio button
    const int x = qMax(r.rbDef->sizeHint().width(), r.rbSel->sizeHint().width()) + 5;
    r.ed = Edit(r.Panel, ("ed" + n).constData(), x, 32, PageW - x - 36 - 5);
    r.bb = Button(r.Panel, ("bb" + n).constData(), QStringLiteral("..."), gtx(hints[row]), PageW - 36, 31, 36, 25);
    r.Title = gtx(hints[row]);
    r.note = Label(r.Panel, ("laNote" + n).constData(), QString(), x, 58, PageW - x, 30);
    r.note->setWordWrap(true);
    r.note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    connect(r.rbDef, &QRadioButton::clicked, this, [this, row] { dirDefaultClicked(row); });
    connect(r.rbSel, &QRadioButton::clicked, this, [this, row] { dirSelectedClicked(row); });
    connect(r.bb, &QPushButton::clicked, this, [this, row] { dirBrowseClicked(row); });
}

// ---- page switching ----------------------------------------------------------------------------

int TPrefsDialog::PageIndex() const { return pages->currentIndex(); }

void TPrefsDialog::ShowPage(int index)
{
    if (index < 0 || index >= pages->count())
        index = 0;
    if (lbSettings->currentRow() == index)
        pageChanged(index);
    else
        lbSettings->setCurrentRow(index);
}

bool TPrefsDialog::hasPrinters() const { return !m_printers.isEmpty(); }

void TPrefsDialog::pageChanged(int index)
{
    if (index < 0)
        return;
    if (index == ppPrinter && !hasPrinters()) {
        InfoDialog(gtx("No printers available on this system!"));
        const int back = OldPageIndex >= 0 && OldPageIndex != ppPrinter ? OldPageIndex : 0;
        QSignalBlocker block(lbSettings);
        lbSettings->setCurrentRow(back);
        index = back;
    }
    pages->setCurrentIndex(index);
    paTitle->setText(m_captions.value(index));
    if (index == ppCopy && lbNoCompList->count() > 0) {
        lbNoCompList->clearSelection();
        lbNoCompList->setCurrentRow(0);
    }
    OldPageIndex = index;
}

void TPrefsDialog::FormShow()
{
    if (lbSettings->currentRow() >= 0)
        pageChanged(lbSettings->currentRow());
}

// ---- page rules --------------------------------------------------------------------------------

void TPrefsDialog::applyLogLevel()
{
    const TLogPageView v = LogPageViewOf(cbLogMode->currentIndex());
    cbWarning->setVisible(v.WarningShown);
    cbWarning->setText(gtx(v.WarningCaption));
    cbPrint->setVisible(v.PrintShown);
    paLogFile->setVisible(v.LogFileShown);
    cbDelLog->setVisible(v.DelLogShown);
}

void TPrefsDialog::lockClicked()
{
    rbHybrid->setEnabled(!cbLock->isChecked());
    if (cbLock->isChecked() && rbHybrid->isChecked())
        rbPowerOff->setChecked(true);
}

void TPrefsDialog::paintCommentColors()
{
    QPalette pal = pbCommentColor->palette();
    pal.setColor(QPalette::Window, colourOf(FComBgCol));
    pal.setColor(QPalette::WindowText, colourOf(FComFgCol));
    pbCommentColor->setPalette(pal);
    pbCommentColor->setContentsMargins(1, 1, 0, 0);
    pbCommentColor->setText(QStringLiteral("==> ") + gtx("Comment line"));
}

void TPrefsDialog::showFont()
{
    edFont->setText(FFontName + QStringLiteral(" - ") + QString::number(FFontSize) + QStringLiteral("pt"));
    QFont f = edFont->font();
    f.setFamily(FFontName);
    SetFontStyle(f, FFontStyle);
    edFont->setFont(f);
}

void TPrefsDialog::showProxyPassword() { edProxyPwd->setText(QString(ProxyPwd.size(), QChar(0x25CF))); }

// ---- file types --------------------------------------------------------------------------------

void TPrefsDialog::addFileType()
{
    QString text;
    if (!InputText(ControlBottomRight(bbInsert), gtx("File types not to be compressed"), gtx("Add file type"), false,
                   text))
        return;
    const QString entry = AddedFileType(text);
    auto *item = new QListWidgetItem(entry);
    lbNoCompList->addItem(item);
    lbNoCompList->clearSelection();
    lbNoCompList->setCurrentItem(item);
}

void TPrefsDialog::editFileType()
{
    QListWidgetItem *item = lbNoCompList->currentItem();
    if (!item)
        return;
    QString text = item->text();
    if (!InputText(ControlBottomRight(bbEdit), gtx("File types not to be compressed"), gtx("Edit file type"), false,
                   text))
        return;
    item->setText(text);
    lbNoCompList->sortItems();
    lbNoCompList->setCurrentItem(item);
}

void TPrefsDialog::removeFileTypes()
{
    const QList<QListWidgetItem *> selected = lbNoCompList->selectedItems();
    if (selected.isEmpty())
        return;
    const QString caption = gtx("File types not to be compressed");
    if (selected.size() != 1) {
        if (!ConfirmDialogAt(ControlBottomRight(bbDelete),
                             caption + QStringLiteral("\r\n") + gtx("Remove all selected file types from list?")))
            return;
        qDeleteAll(selected);
        if (lbNoCompList->count() > 0)
            lbNoCompList->setCurrentRow(0);
        return;
    }
    QListWidgetItem *item = selected.first();
    if (!ConfirmDialogAt(ControlBottomRight(bbDelete),
                         SafeFormat(gtx("Remove file type \"%s\" from list?"), item->text())))
        return;
    const int row = lbNoCompList->row(item);
    delete item;
    const int next = RowAfterRemoval(row, lbNoCompList->count());
    if (next >= 0)
        lbNoCompList->setCurrentRow(next);
}

void TPrefsDialog::defaultFileTypes()
{
    if (!ConfirmDialogAt(ControlBottomRight(bbDefault),
                         gtx("File types not to be compressed") + QStringLiteral("\r\n") + gtx("Reset to default values?")))
        return;
    lbNoCompList->clear();
    lbNoCompList->addItems(NoCompressEntries(DefaultNoCompress));
    lbNoCompList->setCurrentRow(0);
}

// ---- directories -------------------------------------------------------------------------------

void TPrefsDialog::dirDefaultClicked(int row)
{
    TDirRow &r = DirRows[row];
    if (!r.ed->isReadOnly())
        r.Remembered = r.ed->text();
    r.ed->setReadOnly(true);
    r.ed->setText(r.DefaultFolder);
}

void TPrefsDialog::dirSelectedClicked(int row)
{
    TDirRow &r = DirRows[row];
    if (r.Browsing)
        return;
    r.ed->setReadOnly(false);
    if (r.Remembered.isEmpty()) {
        QString folder;
        if (!PrefsHooks().SelectFolder || !PrefsHooks().SelectFolder(r.Title, r.StartFolder, r.HomeFolder, folder)) {
            r.rbDef->setChecked(true);
            r.ed->setReadOnly(true);
            r.ed->setText(r.DefaultFolder);
            return;
        }
        r.Remembered = folder;
    }
    r.ed->setText(r.Remembered);
}

void TPrefsDialog::dirBrowseClicked(int row)
{
    TDirRow &r = DirRows[row];
    QString start;
    if (r.rbDef->isChecked())
        start = r.Remembered.isEmpty() ? r.StartFolder : r.Remembered;
    else
        start = r.ed->text();
    start = GetExistingDir(start, r.HomeFolder);
    QString folder;
    if (!PrefsHooks().SelectFolder || !PrefsHooks().SelectFolder(r.Title, start, r.HomeFolder, folder))
        return;
    if (r.rbSel->isChecked())
        r.Remembered = folder;
    r.Browsing = true;
    r.rbSel->setChecked(true);
    r.Browsing = false;
    r.ed->setReadOnly(false);
    r.ed->setText(folder);
}

void TPrefsDialog::contextMenuClicked()
{
    if (!cbContextMenu->isChecked() || !isVisible())
        return;
    const QString task = edDefaultTask->text();
    if (!task.isEmpty() && FileExists(task))
        return;
    QString file = task;
    if (PrefsHooks().PickDefaultTask && PrefsHooks().PickDefaultTask(m_program.TaskFolder, file))
        edDefaultTask->setText(file);
}

// ---- loading and storing -----------------------------------------------------------------------

void TPrefsDialog::LoadSettings(const TOrvSettings &s)
{
    // view
    const TOrvViewSettings &vs = s.ViewSettings;
    (vs.SizeProgress ? rbFileSize : rbFileCount)->setChecked(true);
    cbStatusOnTop->setChecked(vs.StatusOnTop);
    cbSound->setChecked(vs.PlaySound);
    cbShowTips->setChecked(vs.ShowToolTips);
    cbDarkMode->setChecked(vs.DarkMode);
    cbNotifications->setChecked(vs.ShowNotifications);
    reWait->SetValue(vs.AutoWaitTime);
    FComBgCol = vs.ComBgCol;
    FComFgCol = vs.ComFgCol;
    FCustomCols = vs.CustomCols;
    paintCommentColors();

    // program start
    const TOrvStartSettings &ss = s.StartSettings;
    cbSplash->setChecked(ss.NoSplashScreen);
    reStartup->SetValue(ss.StartupDelay);
    cbNotify->setChecked(ss.FailNotification);
    cbScan->setChecked(ss.ScanOnStart);
    laEventLog->setVisible(m_program.UseEventLog);
    cbUpdate->setChecked(ss.CheckUpdates);
    cbProxy->setChecked(ss.ProxySettings.UseProxy);
    edProxy->setText(ss.ProxySettings.Server);
    edProxy->setModified(false);
    rePort->SetValue(ss.ProxySettings.Port);
    edUser->setText(ss.ProxySettings.Username);
    edUser->setModified(false);
    ProxyPwd = ss.ProxySettings.Password;
    showProxyPassword();

    // shutdown
    rbHybrid->setVisible(PrefsHooks().HybridShown);
    const TShutdownChoice choice = ShutdownChoiceOf(s.ShutdownSettings.DownMode, PrefsHooks().HybridShown);
    (choice == scRestart ? rbRestart : choice == scHybrid ? rbHybrid : rbPowerOff)->setChecked(true);
    cbLock->setChecked(s.ShutdownSettings.LockComputer);
    lockClicked();
    reDownDelay->SetValue(s.ShutdownSettings.ShutdownDelay);

    // copy
    lbNoCompList->clear();
    lbNoCompList->addItems(NoCompressEntries(s.CopySettings.NoCompress));
    reBufSize->SetValue(BufferKiB(s.CopySettings.BufferSize));
    reFtpBufSize->SetValue(BufferKiB(s.CopySettings.FTPBufferSize));
    const int comp = CompChoiceOf(s.CopySettings.CompMode);
    (comp == 0 ? rbNoComp : comp == 2 ? rbGzComp : rbZipComp)->setChecked(true);

    // security copies
    edBakPrefix->setText(s.SecCopySettings.BakPrefix);
    edBakSuffix->setText(s.SecCopySettings.BakSuffix);
    edSyncPrefix->setText(s.SecCopySettings.SyncPrefix);
    edSyncSuffix->setText(s.SecCopySettings.SyncSuffix);

    // log
    const TOrvLogSettings &ls = s.LogSettings;
    const TLogPageState st = LogPageStateOf(ls.LogMode);
    cbLogMode->setCurrentIndex(st.Level);
    cbWarning->setChecked(st.Warning);
    cbVerify->setChecked(st.Verify);
    cbRestore->setChecked(st.Restore);
    cbCleanup->setChecked(st.Cleanup);
    cbPrint->setChecked(st.Print);
    (st.TaskLog ? rbTaskLog : rbDefLog)->setChecked(true);
    cbDelLog->setEnabled(st.TaskLog);
    cbDelLog->setChecked(st.TaskLog && st.DelLog);
    applyLogLevel();
    reSize->SetValue(ls.LogSize);
    (ls.DecimalSizes ? rbDecimal : rbBinary)->setChecked(true);
    laSizeUnit->setText(ls.DecimalSizes ? QStringLiteral("kb") : QStringLiteral("KiB"));
    edMailPrefix->setText(ls.MailLogPrefix);
    reCount->SetValue(ls.LogDelSettings.Count);
    cbTimeUnit->setCurrentIndex(ls.LogDelSettings.Mode >= 1 && ls.LogDelSettings.Mode <= 4 ? ls.LogDelSettings.Mode - 1
                                                                                           : -1);
    (ls.LogDelSettings.Auto == 2 ? rbLogDelAuto : rbLogDelUser)->setChecked(true);

    // printer
    const TPrinterSettings &ps = s.PrinterSettings;
    if (hasPrinters()) {
        cxPrinter->setCurrentIndex(m_printers.indexOf(ps.PrtName));
        (ps.Orientation == poLandscape ? rbLandscape : rbPortrait)->setChecked(true);
        edLeft->setText(marginText(ps.Margins.left()));
        edTop->setText(marginText(ps.Margins.top()));
        edRight->setText(marginText(ps.Margins.right()));
        edBottom->setText(marginText(ps.Margins.bottom()));
        FFontName = ps.FontName;
        FFontSize = ps.FontSize;
        FFontStyle = ps.FontStyle;
        showFont();
    }

    // directories
    const TOrvDirectories &d = s.Directories;
    const QString fields[3] = {d.TaskDir, d.LogDir, d.TempDir};
    const bool use[3] = {d.UseTaskDir, d.UseLogDir, d.UseTempDir};
    const QString defaults[3] = {m_context.DefTaskDir, m_program.IniDir, m_program.ProgTempDir};
    const QString starts[4] = {m_program.TaskFolder, m_program.IniDir, m_program.TaskFolder, m_program.UserDocsDir};
    const QString homes[4] = {m_program.UserDocsDir, m_program.IniDir, m_program.ProgTempDir, m_program.IniDir};
    const QString fixedNote = gtx("The path was specified in the command line and cannot be changed");
    for (int i = 0; i < 4; ++i) {
        TDirRow &r = DirRows[i];
        r.StartFolder = starts[i];
        r.HomeFolder = homes[i];
        r.Remembered.clear();
    }
    for (int i = 0; i < 3; ++i) {
        TDirRow &r = DirRows[i];
        r.DefaultFolder = defaults[i];
        r.Fixed = !use[i];
        r.rbDef->setVisible(!r.Fixed);
        r.rbSel->setVisible(!r.Fixed);
        r.bb->setVisible(!r.Fixed);
        r.note->setVisible(r.Fixed);
        if (r.Fixed) {
            r.ed->setReadOnly(true);
            r.ed->setText(fields[i]);
            r.note->setText(fixedNote);
            continue;
        }
        r.Remembered = fields[i];
        (fields[i].isEmpty() ? r.rbDef : r.rbSel)->setChecked(true);
        r.ed->setReadOnly(fields[i].isEmpty());
        r.ed->setText(fields[i].isEmpty() ? r.DefaultFolder : fields[i]);
    }
    TDirRow &ini = DirRows[3];
    ini.DefaultFolder = m_program.IniDir;
    ini.Fixed = d.IniLoc == ilCommand;
    ini.rbDef->setVisible(!ini.Fixed);
    ini.rbSel->setVisible(!ini.Fixed);
    ini.bb->setVisible(!ini.Fixed);
    ini.note->setVisible(true);
    m_oldIniDir.clear();
    if (ini.Fixed) {
        ini.ed->setReadOnly(true);
        ini.ed->setText(ExtractFilePath(m_program.IniName));
        ini.note->setText(fixedNote);
    } else {
        ini.Remembered = d.IniLoc == ilRegistry ? ReadIniPathSetting() : QString();
        if (!ini.Remembered.isEmpty() && !DirectoryExists(ini.Remembered))
            ini.Remembered.clear();
        m_oldIniDir = ini.Remembered;
        (ini.Remembered.isEmpty() ? ini.rbDef : ini.rbSel)->setChecked(true);
        ini.ed->setReadOnly(ini.Remembered.isEmpty());
        ini.ed->setText(ini.Remembered.isEmpty() ? m_program.IniDir : ini.Remembered);
        ini.note->setText(gtx("Note: a user selected ini directory will be stored in the Windows registry"));
    }

    // other
    const TOrvOtherSettings &os = s.OtherSettings;
    reMinPwd->SetValue(os.MinPwdLength);
    cbWizard->setChecked(os.UseWizard);
    cbSmtpLog->setChecked(os.SMTPLog);
    cbVssLog->setChecked(os.VssLog);
    edDefaultTask->setText(os.DefaultTask);
    reMaxWait->SetValue(os.MaxWaitTime);
    edDriveId->setText(os.DefDriveId);
    m_oldContextMenu = FolderVerbExists() && !os.DefaultTask.isEmpty() && FileExists(os.DefaultTask);
    cbContextMenu->setEnabled(!FolderVerbExistsForAllUsers());
    cbContextMenu->setChecked(cbContextMenu->isEnabled() && m_oldContextMenu);
}

void TPrefsDialog::StoreSettings(TOrvSettings &s)
{
    // copy
    QStringList types;
    for (int i = 0; i < lbNoCompList->count(); ++i)
        types << lbNoCompList->item(i)->text();
    s.CopySettings.NoCompress = NoCompressText(types);
    s.CopySettings.BufferSize = BufferBytes(rangeValue(reBufSize));
    s.CopySettings.FTPBufferSize = BufferBytes(rangeValue(reFtpBufSize));
    s.CopySettings.CompMode = rbNoComp->isChecked() ? 0 : rbGzComp->isChecked() ? 2 : 1;

    // security copies
    s.SecCopySettings.BakPrefix = TextOrDefault(edBakPrefix->text(), QStringLiteral("~"));
    s.SecCopySettings.BakSuffix = TextOrDefault(edBakSuffix->text(), QStringLiteral("bak"));
    s.SecCopySettings.SyncPrefix = TextOrDefault(edSyncPrefix->text(), QStringLiteral("_"));
    s.SecCopySettings.SyncSuffix = TextOrDefault(edSyncSuffix->text(), QStringLiteral("sync"));

    // view
    TOrvViewSettings &vs = s.ViewSettings;
    vs.SizeProgress = rbFileSize->isChecked();
    vs.StatusOnTop = cbStatusOnTop->isChecked();
    vs.PlaySound = cbSound->isChecked();
    vs.WindowActions = {};
    if (cbShowTips->isChecked() != vs.ShowToolTips)
        vs.WindowActions.include(waToolTips);
    vs.ShowToolTips = cbShowTips->isChecked();
    vs.DarkMode = cbDarkMode->isChecked();
    vs.ShowNotifications = cbNotifications->isChecked();
    vs.AutoWaitTime = rangeValue(reWait);
    vs.ComBgCol = FComBgCol;
    vs.ComFgCol = FComFgCol;
    FCustomCols = AddCustomColor(FCustomCols, FComBgCol, 0);
    FCustomCols = AddCustomColor(FCustomCols, FComFgCol, 1);
    vs.CustomCols = FCustomCols;

    // program start
    TOrvStartSettings &ss = s.StartSettings;
    ss.NoSplashScreen = cbSplash->isChecked();
    ss.StartupDelay = rangeValue(reStartup);
    ss.FailNotification = cbNotify->isChecked();
    ss.ScanOnStart = cbScan->isChecked();
    TProxyEdits edits;
    edits.CheckUpdates = cbUpdate->isChecked();
    edits.UseProxy = cbProxy->isChecked();
    edits.Server = edProxy->text();
    edits.ServerModified = edProxy->isModified();
    edits.Port = rangeValue(rePort);
    edits.Username = edUser->text();
    edits.UserModified = edUser->isModified();
    edits.Password = ProxyPwd;
    ss.UpdateChg = UpdateSettingsChanged(ss, edits);
    ss.ProxySettings.UseProxy = edits.UseProxy;
    ss.ProxySettings.Server = edits.Server;
    ss.ProxySettings.Port = edits.Port;
    ss.ProxySettings.Username = edits.Username;
    ss.ProxySettings.Password = edits.Password;
    ss.CheckUpdates = edits.CheckUpdates;

    // shutdown
    s.ShutdownSettings.DownMode = DownModeOf(rbRestart->isChecked()                          ? scRestart
                                             : rbHybrid->isChecked() && !rbHybrid->isHidden() ? scHybrid
                                                                                              : scPowerOff);
    s.ShutdownSettings.LockComputer = cbLock->isChecked();
    s.ShutdownSettings.ShutdownDelay = rangeValue(reDownDelay);

    // printer
    TPrinterSettings &ps = s.PrinterSettings;
    if (!hasPrinters()) {
        ps.PrtName.clear();
    } else {
        const int i = cxPrinter->currentIndex();
        ps.PrtName = i >= 0 ? m_printers.value(i) : QString();
        ps.Orientation = rbLandscape->isChecked() ? poLandscape : poPortrait;
        ps.Margins = QMargins(marginValue(edLeft->text(), ps.Margins.left()), marginValue(edTop->text(), ps.Margins.top()),
                              marginValue(edRight->text(), ps.Margins.right()),
                              marginValue(edBottom->text(), ps.Margins.bottom()));
        ps.FontName = FFontName;
        ps.FontSize = FFontSize;
        ps.FontStyle = FFontStyle;
    }

    // log
    TOrvLogSettings &ls = s.LogSettings;
    TLogPageState st;
    st.Level = qMax(0, cbLogMode->currentIndex());
    st.Warning = cbWarning->isChecked();
    st.Verify = cbVerify->isChecked();
    st.Restore = cbRestore->isChecked();
    st.Cleanup = cbCleanup->isChecked();
    st.Print = cbPrint->isChecked();
    st.TaskLog = rbTaskLog->isChecked();
    st.DelLog = cbDelLog->isChecked();
    ls.LogMode = LogModeOf(st);
    ls.LogSize = rangeValue(reSize);
    ls.DecimalSizes = rbDecimal->isChecked();
    ls.MailLogPrefix = edMailPrefix->text();
    ls.LogDelSettings.Count = rangeValue(reCount);
    if (cbTimeUnit->currentIndex() >= 0)
        ls.LogDelSettings.Mode = cbTimeUnit->currentIndex() + 1;
    ls.LogDelSettings.Auto = rbLogDelAuto->isChecked() ? 2 : 1;

    // other
    TOrvOtherSettings &os = s.OtherSettings;
    os.MinPwdLength = rangeValue(reMinPwd);
    os.UseWizard = cbWizard->isChecked();
    os.SMTPLog = cbSmtpLog->isChecked();
    os.VssLog = cbVssLog->isChecked();
    os.DefaultTask = edDefaultTask->text();
    os.MaxWaitTime = rangeValue(reMaxWait);
    os.DefDriveId = StoredDriveId(edDriveId->text());
    // the folder entry first, then the settings folder
    if (cbContextMenu->isEnabled() && cbContextMenu->isChecked() != m_oldContextMenu)
        RegisterFolderVerb(m_oldContextMenu);
    os.ContextMenu = cbContextMenu->isChecked();

    // directories
    TOrvDirectories &d = s.Directories;
    QString *fields[3] = {&d.TaskDir, &d.LogDir, &d.TempDir};
    for (int i = 0; i < 3; ++i) {
        const TDirRow &r = DirRows[i];
        if (!r.Fixed)
            *fields[i] = r.rbSel->isChecked() ? r.ed->text().trimmed() : QString();
    }
    if (d.IniLoc != ilCommand) {
        const TDirRow &r = DirRows[3];
        QString newDir;
        if (r.rbSel->isChecked() && !r.ed->text().trimmed().isEmpty()) {
            d.IniLoc = ilRegistry;
            newDir = r.ed->text().trimmed();
        } else {
            d.IniLoc = ilNormal;
        }
        if (newDir.compare(m_oldIniDir, Qt::CaseInsensitive) != 0)
            WriteIniPathSetting(m_program, newDir, m_context.UserDataDir, m_context.ProgramName);
    }
}

bool TPrefsDialog::Execute(int index, TOrvSettings &settings)
{
    PlaceForm(this, CenterMainFormPos);
    laProg->setText(ProgramVersionText(3));
    LoadSettings(settings);
    ShowPage(index);
    if (ShowModal() != mrOk)
        return false;
    StoreSettings(settings);
    return true;
}

bool ShowPrefsDialog(int index, TProgramContext &program, const TPrefsContext &context)
{
    TPrefsDialog dlg(program, context);
    dlg.LoadFromIni();
    return dlg.Execute(index, program.Settings);
}
