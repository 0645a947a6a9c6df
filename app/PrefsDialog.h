// The "Program preferences" dialog: nine pages (view, program start, shutdown, copy, security
// copies, log, printer, directories, other) over a copy of the program settings record. OK
// stores the pages back into the record (and writes the registry values of the settings folder
// and of the folder context-menu entry); Cancel leaves the record and the registry as they were.
// The rules without widgets live in PrefsRules.h; the pages in PrefsViewPages.cpp,
// PrefsCopyPages.cpp, PrefsLogPages.cpp and PrefsFolderPages.cpp.
#pragma once

#include "foundation/ProgramSettings.h"

#include "ui/Form.h"

#include <QString>

#include <functional>

struct TProgramContext;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QStackedWidget;
class TRangeEdit;

// What the dialog takes from the program besides the record.
struct TPrefsContext
{
    QString DefTaskDir;                        // the main window's default task folder
    QString UserDataDir;                           // the per-user settings folder (the default one)
    QString ProgramName = QStringLiteral("orvane");
};

// The outside dialogs the preferences open; tests replace them. Each returns false on cancel.
struct TPrefsHooks
{
    std::function<bool(const QString &title, const QString &start, const QString &home, QString &folder)> SelectFolder;
    // taskFolder: the program's task folder, where a pick without a task file starts.
    std::function<bool(const QString &taskFolder, QString &taskFile)> PickDefaultTask;
    std::function<bool(int &colour, QString &customCols)> PickColour;
    std::function<bool(QString &name, int &size, TFontStyles &style)> PickFont;
    std::function<QStringList()> PrinterNames;
    // Windows 8 and later: "Allow hybrid sleep" is offered.
    bool HybridShown = true;
};
TPrefsHooks &PrefsHooks();

enum class TPrefsPage : int { View, Start, Shutdown, Copy, SecCopies, Log, Printer, Directories, Other };

class TPrefsDialog : public TForm
{
    Q_OBJECT
public:
    // program: the running program's folders and what the start learned of the system.
    explicit TPrefsDialog(TProgramContext &program, const TPrefsContext &context = {});

    // Loads the controls from the record, shows page index modally and, on OK only, stores
    // the controls back. True for OK.
    bool Execute(int index, TOrvSettings &settings);
    void LoadFromIni() {}

    // Loading and storing without the modal run (Execute does both).
    void LoadSettings(const TOrvSettings &settings);
    void StoreSettings(TOrvSettings &settings);
    void ShowPage(int index);
    int PageIndex() const;

    // ---- controls -------------------------------------------------------------------------------
    QListWidget *lbSettings = nullptr;
    QLabel *paTitle = nullptr, *laProg = nullptr;
    QStackedWidget *pages = nullptr;
    TButton *bbOk = nullptr, *bbCancel = nullptr, *bbHelp = nullptr;
    // view
    QRadioButton *rbFileCount = nullptr, *rbFileSize = nullptr;
    QCheckBox *cbStatusOnTop = nullptr, *cbSound = nullptr, *cbShowTips = nullptr, *cbDarkMode = nullptr,
              *cbNotifications = nullptr;
    TRangeEdit *reWait = nullptr;
    TButton *bbBgCol = nullptr, *bbFgCol = nullptr;
    QLabel *pbCommentColor = nullptr;
    // program start
    QCheckBox *cbSplash = nullptr, *cbNotify = nullptr, *cbScan = nullptr, *cbUpdate = nullptr, *cbProxy = nullptr;
    TRangeEdit *reStartup = nullptr, *rePort = nullptr;
    QLabel *laEventLog = nullptr;
    QLineEdit *edProxy = nullptr, *edUser = nullptr, *edProxyPwd = nullptr;
    TButton *bbPassword = nullptr;
    // shutdown
    QRadioButton *rbPowerOff = nullptr, *rbRestart = nullptr, *rbHybrid = nullptr;
    QCheckBox *cbLock = nullptr;
    TRangeEdit *reDownDelay = nullptr;
    // copy
    QListWidget *lbNoCompList = nullptr;
    TButton *bbInsert = nullptr, *bbDelete = nullptr, *bbEdit = nullptr, *bbDefault = nullptr;
    TRangeEdit *reBufSize = nullptr, *reFtpBufSize = nullptr;
    QRadioButton *rbNoComp = nullptr, *rbZipComp = nullptr, *rbGzComp = nullptr;
    // security copies
    QLineEdit *edBakPrefix = nullptr, *edBakSuffix = nullptr, *edSyncPrefix = nullptr, *edSyncSuffix = nullptr;
    // log
    QComboBox *cbLogMode = nullptr, *cbTimeUnit = nullptr;
    QCheckBox *cbWarning = nullptr, *cbVerify = nullptr, *cbRestore = nullptr, *cbCleanup = nullptr,
              *cbPrint = nullptr, *cbDelLog = nullptr;
    QWidget *paLogFile = nullptr;
    QRadioButton *rbDefLog = nullptr, *rbTaskLog = nullptr, *rbBinary = nullptr, *rbDecimal = nullptr,
                 *rbLogDelUser = nullptr, *rbLogDelAuto = nullptr;
    TRangeEdit *reSize = nullptr, *reCount = nullptr;
    QLabel *laSizeUnit = nullptr;
    QLineEdit *edMailPrefix = nullptr;
    // printer
    QComboBox *cxPrinter = nullptr;
    QRadioButton *rbPortrait = nullptr, *rbLandscape = nullptr;
    QLineEdit *edLeft = nullptr, *edTop = nullptr, *edRight = nullptr, *edBottom = nullptr, *edFont = nullptr;
    TButton *bbFont = nullptr;
    // directories: rows 0 task, 1 log, 2 temporary, 3 settings folder
    struct TDirRow
    {
        QWidget *Panel = nullptr;
        QRadioButton *rbDef = nullptr, *rbSel = nullptr;
        QLineEdit *ed = nullptr;
        TButton *bb = nullptr;
        QLabel *note = nullptr;
        QString Remembered, DefaultFolder, Title, StartFolder, HomeFolder;
        bool Fixed = false; // from the command line: shown only
        bool Browsing = false;
    };
    TDirRow DirRows[4];
    // other
    TRangeEdit *reMinPwd = nullptr, *reMaxWait = nullptr;
    QCheckBox *cbWizard = nullptr, *cbSmtpLog = nullptr, *cbVssLog = nullptr, *cbContextMenu = nullptr;
    QLineEdit *edDefaultTask = nullptr, *edDriveId = nullptr;
    TButton *bbDefaultTask = nullptr;

protected:
    void FormShow() override;

private:
    void createPages();
    void createViewPage();
    void createStartPage();
    void createShutdownPage();
    void createCopyPage();
    void createSecCopiesPage();
    void createLogPage();
    void createPrinterPage();
    void createDirectoriesPage();
    void createOtherPage();
    QWidget *newPage(int index, const QString &entry, const QString &caption);
    void createDirRow(QWidget *page, int row, const QString &caption, int y);
    void pageChanged(int index);
    void applyLogLevel();
    void lockClicked();
    void paintCommentColors();
    void showFont();
    void showProxyPassword();
    void dirDefaultClicked(int row);
    void dirSelectedClicked(int row);
    void dirBrowseClicked(int row);
    void contextMenuClicked();
    void addFileType();
    void editFileType();
    void removeFileTypes();
    void defaultFileTypes();
    bool hasPrinters() const;
    // Each page loads its controls from the settings and stores them back.
    void loadViewPage(const TOrvSettings &s);
    void loadStartPage(const TOrvSettings &s);
    void loadShutdownPage(const TOrvSettings &s);
    void loadCopyPage(const TOrvSettings &s);
    void loadSecCopiesPage(const TOrvSettings &s);
    void loadLogPage(const TOrvSettings &s);
    void loadPrinterPage(const TOrvSettings &s);
    void loadDirectoriesPage(const TOrvSettings &s);
    void loadIniDirRow(const TOrvDirectories &d, const QString &fixedNote);
    void loadOtherPage(const TOrvSettings &s);
    void storeViewPage(TOrvSettings &s);
    void storeStartPage(TOrvSettings &s);
    void storeShutdownPage(TOrvSettings &s);
    void storeCopyPage(TOrvSettings &s);
    void storeSecCopiesPage(TOrvSettings &s);
    void storeLogPage(TOrvSettings &s);
    void storePrinterPage(TOrvSettings &s);
    void storeDirectoriesPage(TOrvSettings &s);
    void storeOtherPage(TOrvSettings &s);

    TProgramContext &m_program;
    TPrefsContext m_context;
    QStringList m_captions;
    int OldPageIndex = -1;
    QString FFontName;
    int FFontSize = 10;
    TFontStyles FFontStyle;
    int FComBgCol = 0, FComFgCol = 0;
    QString FCustomCols;
    QString ProxyPwd;
    QString m_oldIniDir;
    bool m_oldContextMenu = false;
    QStringList m_printers;
    QString m_oldServer, m_oldUser;
};

// Runs the dialog on a page with the record; true for OK (the record changed only then).
bool ShowPrefsDialog(int index, TProgramContext &program, const TPrefsContext &context = {});
