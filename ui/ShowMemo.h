// The text and log viewer: a read-only editor with a button bar to open another file, reload,
// choose the font and the code page, print, delete, search and jump to the previous or next
// section and error line. The caller chooses the buttons and the two marker texts that start a
// section and an error line. One shared viewer serves the program. The module also keeps the
// printer settings and prints a text file without showing it.
#pragma once

#include "Form.h"
#include "WinUtils.h"
#include "foundation/EnumSet.h"
#include "foundation/TextViewUtils.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>

class TListSelectDialog;
class QPrinter;

enum class TShowDlgType { Show, Modal };
enum class TShowDlgBtn : quint8 { Open = 0, Erase = 1, Print = 2, Search = 3, Section = 4, Error = 5, Font = 6, Codepage = 7 };
using TShowDlgButtons = TEnumSet<TShowDlgBtn>;

// The find dialog of the viewer (non-modal): the text, whole words, case, direction.
class TMemoFindDialog : public TForm
{
    Q_OBJECT
public:
    explicit TMemoFindDialog(QWidget *parent = nullptr);

    QString FindText() const { return edFind->text(); }
    void SetFindText(const QString &text) { edFind->setText(text); }
    bool Down() const { return rbDown->isChecked(); }
    void SetDown(bool down);
    bool MatchCase() const { return cbCase->isChecked(); }
    bool WholeWord() const { return cbWord->isChecked(); }

    QLineEdit *edFind;
    QCheckBox *cbWord;
    QCheckBox *cbCase;
    QRadioButton *rbUp;
    QRadioButton *rbDown;
    TButton *btFind;
    TButton *btCancel;

signals:
    void Find();
};

class TShowTextDialog : public TForm
{
    Q_OBJECT
public:
    explicit TShowTextDialog(QWidget *parent = nullptr);
    ~TShowTextDialog() override;

    TModalResult Execute(const QString &Title, const QString &TextFile, const QString &PrevCap1,
                         const QString &NextCap1, const QString &SrchText1, const QString &PrevCap2,
                         const QString &NextCap2, const QString &SrchText2, const QString &Filter, const QPoint &APos,
                         int Line, TShowDlgType DlgType, TShowDlgButtons Buttons, const TPrinterSettings &PrtSettings,
                         int CodePage);
    TModalResult Execute(const QString &Title, const QString &TextFile, const QString &PrevCap1,
                         const QString &NextCap1, const QString &SrchText1, const QString &PrevCap2,
                         const QString &NextCap2, const QString &SrchText2, const QString &Filter, const QPoint &APos,
                         int Line, TShowDlgType DlgType, TShowDlgButtons Buttons, int CodePage);
    void LoadViewSettings(const QString &AIniName);
    // Reloads the file when the viewer is visible.
    void ReloadText();

    // Loads a file into the editor (FileName empty: the shown file again).
    bool LoadFile(const QString &FileName);
    // LoadFile, then the caret on the target line; an error line when loading failed.
    void LoadText(const QString &FileName);
    // Prints all lines or the selected ones; without NoDialog the print dialog runs first.
    bool PrintText(bool NoDialog, bool Selection);
    // Searches the editor from its selection; true when found (the hit is selected).
    bool SearchMemoText(const QString &text, bool down, bool matchCase, bool wholeWord, bool scrollExtra);

    // Button actions.
    void FindClick(bool backward);
    void PrevSectClick();
    void NextSectClick();
    void PrevErrClick();
    void NextErrClick();
    void DeleteClick(bool fromKey);
    void PrintClick();
    void CodePageClick();
    void SelectCodePage(int index);

    QString StatusText(int panel) const;
    // The editor's text as a string list holds it.
    QStringList Lines() const;
    // The number of lines of Lines(), without building them.
    int LineCount() const;
    int CaretLine() const;

    QWidget *TopPanel;
    TButton *OpenBtn;
    TButton *UpdateBtn;
    TButton *FontBtn;
    TButton *EncBtn;
    TButton *PrintBtn;
    TButton *DeleteBtn;
    TButton *SearchBtn;
    TButton *PrevSectBtn;
    TButton *NextSectBtn;
    TButton *PrevErrBtn;
    TButton *NextErrBtn;
    TButton *CloseBtn;
    QPlainTextEdit *Memo;
    QWidget *StatusBar;
    QLabel *StatusPanel0;
    QLabel *StatusPanel1;
    TMemoFindDialog *FindDialog;

    int LPos = 0;
    QString m_iniName;
    QString m_title;
    QString m_filter;
    QString SectText;
    QString ErrText;
    bool PosFromIni = false;
    TShowDlgType m_dlgType = TShowDlgType::Show;
    int LWidth = 0;
    int m_codePage = 0;
    QList<TCodePageEntry> CodePageList;
    TListSelectDialog *ListSelectDialog = nullptr;
    QString TextName;
    TPrintLayout PrinterSettings;

protected:
    void FormShow() override;
    void KeyDown(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutButtons(TShowDlgButtons buttons);
    void updateStatus();
    void navigate(const QString &marker, bool down, const QString &noMore);
    void moveCaretToLine(int line, bool scrollToBottom);
    bool saveLines();
    void openClick();
    void fontClick();
    void showFind();
    void selectPrinter();
    void printPages(QPrinter &printer, const QStringList &lines);
    bool m_codePageChosen = false;
    QString PrtName;
};

// The shared viewer; null while none exists.
extern QPointer<TShowTextDialog> ShowTextDialog;

void ShowTextFile(const QString &Title, const QString &TextFile, const QString &PrevCap1, const QString &NextCap1,
                  const QString &SrchText1, const QString &PrevCap2, const QString &NextCap2,
                  const QString &SrchText2, const QString &Filter, const QPoint &APos, int Line,
                  TShowDlgType DlgType, TShowDlgButtons Buttons, const TPrinterSettings &PrtSettings, int CodePage);
void ShowTextFileSimple(const QString &Title, const QString &TextFile, const QPoint &APos, TShowDlgType DlgType,
                        TShowDlgButtons Buttons, const TPrinterSettings &PrtSettings, bool AtEnd, int CodePage);
// Prints a text file without showing it; nothing for a missing file.
void PrintTextFile(const QString &FileName, const TPrinterSettings &PrtSettings, int CodePage);
// InitPrinterSettings, LoadPrinterSettings, SavePrinterSettings and ViewerIniName: TextViewUtils.h.

// Printing goes to this PDF file instead of a printer while it is set (print previews and
// tests); the viewer then offers printing as if a printer existed. Empty: the printers.
void SetPrintToFile(const QString &pdfFileName);
