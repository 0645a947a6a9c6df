/*
 * Shows a text file in a read-only editor window, where the user can search, jump between section
 * and error markers, change font or code page, delete text and print. The free functions at the
 * end are the way in: they obtain a viewer, usually the one held in ShowTextDialog, and Execute
 * stores the request before the window opens. FormShow then loads the file named by TextName, so
 * TextName, LPos and the code page must be set before the window is shown. Reading goes from bytes
 * through decoding to lines and into Memo, and saving and printing take their lines back out of
 * Memo. Positions inside the class are zero-based block numbers, while LPos and the status line
 * count from one.
 */
#include "ShowMemo.h"

#include "Application.h"
#include "ListSelectDlg.h"
#include "ShowMemoConsts.h"
#include "ShowMessageDlg.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/MemIniFile.h"
#include "foundation/PathUtils.h"
#include "foundation/ProgramContext.h"
#include "foundation/TextViewUtils.h"
#include "platform/WinError.h"
#include "platform/WinFile.h"
#include "platform/WinPath.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <cmath>

// The shared viewer. QPointer turns null as soon as the object is deleted, wherever that happens,
// and sharedViewer relies on this to know when to build a new one.
QPointer<TShowTextDialog> ShowTextDialog;

namespace {
QString g_printFile;
const QString kPdfPrinter = QStringLiteral("PDF");
const QString kViewSection = QStringLiteral("View");
// Exclusive limit: a file of exactly 2147483648 bytes is refused. Positions in a QTextDocument are
// int, so larger texts could not be addressed anyway.
constexpr qint64 kMaxFileSize = qint64(2) * 1024 * 1024 * 1024;

// Reads the file in as many pieces as readFile needs. On a failed read the result is false, but
// data still holds the bytes that arrived before it, so callers must not use data without checking
// the result.
bool readWholeFile(const QString &path, QByteArray &data)
{
    win::Handle h = win::createFile(path, win::GenericRead, win::ShareAll, win::OpenExisting);
    if (h == win::InvalidHandle)
        return false;
    qint64 size = 0;
    bool ok = win::getFileSize(h, &size) && size < kMaxFileSize;
    if (ok) {
        data.resize(size);
        qint64 done = 0;
        while (ok && done < size) {
            qint64 got = 0;
            ok = win::readFile(h, data.data() + done, size - done, &got);
            // A file that became shorter after its size was taken delivers zero bytes without an
            // error. Leaving the loop here keeps it from spinning forever, and the resize below
            // cuts the buffer to what was really read.
            if (got == 0)
                break;
            done += got;
        }
        data.resize(done);
    }
    win::closeHandle(h);
    return ok;
}

// Replaces the whole content. CreateAlways empties an existing file on opening, so after a failed
// write the old content is gone as well.
bool writeWholeFile(const QString &path, const QByteArray &data)
{
    win::Handle h = win::createFile(path, win::GenericWrite, win::ShareRead, win::CreateAlways);
    if (h == win::InvalidHandle)
        return false;
    qint64 written = 0;
    bool ok = win::writeFile(h, data.constData(), data.size(), &written) && written == data.size();
    // Taken before closeHandle, which may overwrite the thread's last error; saveLines builds its
    // message from this value after the function returns.
    const quint32 err = win::lastError();
    win::closeHandle(h);
    // A write that came up short may leave no error code. Putting 29 in place of 0 keeps the
    // caller from reporting a failure with the text for success.
    if (!ok)
        win::setLastError(err ? err : 29);
    return ok;
}

// "Text files|*.txt|All files|*.*" as the file dialog wants it.
QString qtFilter(const QString &filter)
{
    // The parts come in pairs of name and patterns, and a last part without a partner is dropped.
    // The example above becomes "Text files (*.txt);;All files (*.*)", and patterns such as
    // "*.txt;*.log" become "*.txt *.log", because Qt separates them by spaces. An empty filter
    // gives an empty string.
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out.append(QStringLiteral("%1 (%2)").arg(parts[i], patterns));
    }
    return out.join(QStringLiteral(";;"));
}

// The parent owns the button. SP_CustomBase serves as the mark for "no icon", and an empty hint
// sets none.
TButton *makeButton(QWidget *parent, const QString &name, const QString &caption, const QString &hint,
                    QStyle::StandardPixmap icon)
{
    auto *b = new TButton(parent, caption);
    b->setObjectName(name);
    if (!hint.isEmpty())
        SetHint(b, hint);
    if (icon != QStyle::SP_CustomBase)
        b->setIcon(parent->style()->standardIcon(icon));
    return b;
}

// Size in whole points, also for a font that was set in pixels, where Qt reports a point size of
// -1. At 96 pixels per inch 11 pixels are 8.25 points, so the result is 8; it never falls below 1.
int fontSizeOf(const QFont &f)
{
    if (f.pointSize() > 0)
        return f.pointSize();
    return qMax(1, int(std::lround(f.pixelSize() * 72.0 / 96.0)));
}

} // namespace

// While a name is set, selectPrinter offers nothing but the PDF entry and PrintText writes to this
// file. An empty name brings the real printers back. The setting holds for every viewer, as it is
// not kept in the object.
void SetPrintToFile(const QString &pdfFileName)
{
    g_printFile = pdfFileName;
}

// ---- find dialog ------------------------------------------------------------------------------

TMemoFindDialog::TMemoFindDialog(QWidget *parent) : TForm(parent)
{
    SetBorderStyle(TFormBorderStyle::bsDialog);
    setWindowTitle(ShowMemoConsts::Find());
    setModal(false);
    SetClientSize(360, 110);
    auto *label = new QLabel(ShowMemoConsts::FindWhat(), this);
    SetBounds(label, 8, 12, 70, 17);
    edFind = new QLineEdit(this);
    edFind->setObjectName(QStringLiteral("edFind"));
    label->setBuddy(edFind);
    SetBounds(edFind, 80, 9, 180, 22);
    cbWord = new QCheckBox(ShowMemoConsts::WholeWord(), this);
    SetBounds(cbWord, 8, 44, 150, 20);
    cbCase = new QCheckBox(ShowMemoConsts::MatchCase(), this);
    SetBounds(cbCase, 8, 70, 150, 20);
    auto *group = new QGroupBox(ShowMemoConsts::Direction(), this);
    SetBounds(group, 165, 38, 95, 60);
    rbUp = new QRadioButton(ShowMemoConsts::Up(), group);
    SetBounds(rbUp, 8, 22, 40, 20);
    rbDown = new QRadioButton(ShowMemoConsts::Down(), group);
    SetBounds(rbDown, 48, 22, 45, 20);
    // Both radio buttons share the group box as parent, so Qt makes them exclusive: checking one
    // unchecks the other, which SetDown depends on too.
    rbDown->setChecked(true);
    btFind = new TButton(this, ShowMemoConsts::FindNext());
    btFind->SetDefault(true);
    SetBounds(btFind, 270, 8, 82, 25);
    btCancel = new TButton(this, ShowMemoConsts::Cancel());
    btCancel->SetCancel(true);
    SetBounds(btCancel, 270, 40, 82, 25);
    // The dialog does not search by itself. It emits Find and the viewer's FindClick does the
    // work, reading text and options back from here. Cancel merely hides the dialog, so its text
    // and options last until the next search.
    connect(btFind, &QPushButton::clicked, this, [this] {
        if (!edFind->text().isEmpty())
            emit Find();
    });
    connect(btCancel, &QPushButton::clicked, this, [this] { hide(); });
}

void TMemoFindDialog::SetDown(bool down)
{
    (down ? rbDown : rbUp)->setChecked(true);
}

// ---- viewer -----------------------------------------------------------------------------------

TShowTextDialog::TShowTextDialog(QWidget *parent) : TForm(parent)
{
    SetBorderStyle(TFormBorderStyle::bsSizeable);
    SetDefaultMonitor(TDefaultMonitor::Desktop);
    SetKeyPreview(true);
    setModal(false);
    SetClientSize(845, 512);

    TopPanel = new QWidget(this);
    TopPanel->setObjectName(QStringLiteral("TopPanel"));
    SetBounds(TopPanel, 0, 0, 845, 46);
    SetAlign(TopPanel, TAlign::alTop);
    OpenBtn = makeButton(TopPanel, QStringLiteral("OpenBtn"), ShowMemoConsts::Open(), QString(),
                         QStyle::SP_DialogOpenButton);
    UpdateBtn = makeButton(TopPanel, QStringLiteral("UpdateBtn"), QString(), ShowMemoConsts::UpdateHint(),
                           QStyle::SP_BrowserReload);
    FontBtn = makeButton(TopPanel, QStringLiteral("FontBtn"), QStringLiteral("A"), ShowMemoConsts::FontHint(),
                         QStyle::SP_CustomBase);
    EncBtn = makeButton(TopPanel, QStringLiteral("EncBtn"), QStringLiteral("CP"), ShowMemoConsts::CodePageHint(),
                        QStyle::SP_CustomBase);
    PrintBtn = makeButton(TopPanel, QStringLiteral("PrintBtn"), ShowMemoConsts::Print(), QString(),
                          QStyle::SP_FileIcon);
    DeleteBtn = makeButton(TopPanel, QStringLiteral("DeleteBtn"), ShowMemoConsts::Delete(), QString(),
                           QStyle::SP_TrashIcon);
    SearchBtn = makeButton(TopPanel, QStringLiteral("SearchBtn"), ShowMemoConsts::Search(), QString(),
                           QStyle::SP_FileDialogContentsView);
    PrevSectBtn = makeButton(TopPanel, QStringLiteral("PrevSectBtn"), QString(), ShowMemoConsts::PrevSection(),
                             QStyle::SP_ArrowUp);
    NextSectBtn = makeButton(TopPanel, QStringLiteral("NextSectBtn"), QString(), ShowMemoConsts::NextSection(),
                             QStyle::SP_ArrowDown);
    PrevErrBtn = makeButton(TopPanel, QStringLiteral("PrevErrBtn"), QString(), ShowMemoConsts::PrevError(),
                            QStyle::SP_MessageBoxWarning);
    NextErrBtn = makeButton(TopPanel, QStringLiteral("NextErrBtn"), QString(), ShowMemoConsts::NextError(),
                            QStyle::SP_MessageBoxCritical);
    CloseBtn = makeButton(TopPanel, QStringLiteral("CloseBtn"), ShowMemoConsts::Close(), QString(),
                         QStyle::SP_DialogCloseButton);
    CloseBtn->SetModalResult(mrCancel);
    CloseBtn->SetCancel(true);
    SetBounds(CloseBtn, 845 - 2 - 85, 3, 85, 40);
    SetAnchors(CloseBtn, TAnchors(TAnchorKind::akRight) | TAnchorKind::akTop);

    StatusBar = new QWidget(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    SetBounds(StatusBar, 0, 512 - 20, 845, 20);
    SetAlign(StatusBar, TAlign::alBottom);
    StatusPanel0 = new QLabel(StatusBar);
    StatusPanel0->setFrameShape(QFrame::StyledPanel);
    SetBounds(StatusPanel0, 0, 0, 200, 20);
    StatusPanel1 = new QLabel(StatusBar);
    StatusPanel1->setFrameShape(QFrame::StyledPanel);
    SetBounds(StatusPanel1, 200, 0, 645, 20);
    SetAnchors(StatusPanel1, TAnchors(TAnchorKind::akLeft) | TAnchorKind::akTop | TAnchorKind::akRight);

    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setReadOnly(true);
    // Read-only mode alone leaves selection by mouse. The keyboard flag adds a caret that can be
    // moved with the keys, which the status line follows and searches start from.
    Memo->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo->setFont(MakeFont(QStringLiteral("Courier New"), -11));
    SetBounds(Memo, 0, 46, 845, 512 - 46 - 20);
    SetAlign(Memo, TAlign::alClient);
    // A read-only editor does nothing on Delete, so eventFilter has to catch that key for it.
    Memo->installEventFilter(this);

    FindDialog = new TMemoFindDialog(this);

    connect(Memo, &QPlainTextEdit::cursorPositionChanged, this, [this] { updateStatus(); });
    connect(Memo, &QPlainTextEdit::textChanged, this, [this] { updateStatus(); });
    connect(FindDialog, &TMemoFindDialog::Find, this, [this] { FindClick(false); });
    // In a modal run the button's modal result ends the dialog; closing here is for the viewer
    // shown non-modally.
    connect(CloseBtn, &QPushButton::clicked, this, [this] {
        if (!InModal())
            close();
    });
    connect(OpenBtn, &QPushButton::clicked, this, [this] { Application().Guard([this] { openClick(); }); });
    connect(UpdateBtn, &QPushButton::clicked, this, [this] { LoadText(QString()); });
    connect(FontBtn, &QPushButton::clicked, this, [this] { fontClick(); });
    connect(EncBtn, &QPushButton::clicked, this, [this] { CodePageClick(); });
    connect(PrintBtn, &QPushButton::clicked, this, [this] { Application().Guard([this] { PrintClick(); }); });
    connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteClick(false); });
    connect(SearchBtn, &QPushButton::clicked, this, [this] { showFind(); });
    connect(PrevSectBtn, &QPushButton::clicked, this, [this] { PrevSectClick(); });
    connect(NextSectBtn, &QPushButton::clicked, this, [this] { NextSectClick(); });
    connect(PrevErrBtn, &QPushButton::clicked, this, [this] { PrevErrClick(); });
    connect(NextErrBtn, &QPushButton::clicked, this, [this] { NextErrClick(); });
    PrinterSettings = PrintLayoutOf(DefaultPrinterSettings());
    // An empty set hides every optional button until Execute passes the real one. CloseBtn is not
    // part of the layout and stays visible.
    layoutButtons(TShowDlgButtons());
    // a screen reader reaches the static texts with the Tab key (the status line's panels too,
    // which are filled only when a file is shown)
    if (ProgramContext().ScreenReaderActive) {
        SetReadOnlyTabStops(this, true);
        for (QLabel *panel : {StatusPanel0, StatusPanel1})
            panel->setFocusPolicy(Qt::TabFocus);
    }
    // the glyphs follow the monitor's pixels per inch unless the program was started with "noscale"
    if (Application().Tag() == 0)
        ScaleButtonGlyphs(this, DesignPpi, MonitorPpi(screen()));
}

// Stores the view settings, but only in a settings file that already exists; none is created here.
// A viewer for which LoadViewSettings was not called has no file name and writes nothing.
TShowTextDialog::~TShowTextDialog()
{
    if (!m_iniName.isEmpty() && FileExists(m_iniName)) {
        try {
            TMemIniFile ini(m_iniName);
            ini.WriteInteger(kViewSection, QStringLiteral("Top"), Top());
            ini.WriteInteger(kViewSection, QStringLiteral("Left"), Left());
            ini.WriteInteger(kViewSection, QStringLiteral("Height"), ClientHeight());
            ini.WriteInteger(kViewSection, QStringLiteral("Width"), ClientWidth());
            ini.WriteString(kViewSection, QStringLiteral("FontName"), Memo->font().family());
            ini.WriteInteger(kViewSection, QStringLiteral("FontSize"), fontSizeOf(Memo->font()));
            ini.WriteInteger(kViewSection, QStringLiteral("FontStyle"), int(FontStyleOf(Memo->font()).toInt()));
            // Nothing may escape from a destructor, as an exception leaving it would end the
            // program.
            ini.UpdateFile();
        } catch (...) {
            // a settings file that cannot be written keeps its old view settings
        }
    }
    // Created in FormShow without a parent, so Qt does not free it along with this window.
    delete ListSelectDialog;
}

// Takes over the stored position, size and font, with the present values standing in for missing
// entries. The name is kept even when the file does not exist yet, so the destructor can still
// save if it has appeared by then.
void TShowTextDialog::LoadViewSettings(const QString &AIniName)
{
    m_iniName = AIniName;
    if (m_iniName.isEmpty() || !FileExists(m_iniName))
        return;
    try {
        TMemIniFile ini(m_iniName);
        const int top = ini.ReadInteger(kViewSection, QStringLiteral("Top"), Top());
        const int left = ini.ReadInteger(kViewSection, QStringLiteral("Left"), Left());
        const int height = ini.ReadInteger(kViewSection, QStringLiteral("Height"), ClientHeight());
        const int width = ini.ReadInteger(kViewSection, QStringLiteral("Width"), ClientWidth());
        SetClientSize(width, height);
        // FormShow sets the client width from LWidth again, so the stored width has to be noted
        // here as well.
        LWidth = width;
        SetLeftTop(left, top);
        QFont f = Memo->font();
        f.setFamily(ini.ReadString(kViewSection, QStringLiteral("FontName"), f.family()));
        f.setPointSize(ini.ReadInteger(kViewSection, QStringLiteral("FontSize"), fontSizeOf(f)));
        SetFontStyle(f, TFontStyles::fromInt(ini.ReadInteger(kViewSection, QStringLiteral("FontStyle"), 0)));
        Memo->setFont(f);
        // Tells Execute to leave the window where it is instead of placing it at APos. Being the
        // last step, it is skipped when reading throws, and Execute then places the window as
        // usual.
        PosFromIni = true;
    } catch (...) {
    }
}

// Shows the chosen buttons from left to right without gaps for the hidden ones. Those without text
// are 40 wide, the others 85, with one pixel between them: Open and Font together put OpenBtn at
// 2, UpdateBtn at 88 and FontBtn, which has the text "A", at 129.
void TShowTextDialog::layoutButtons(TShowDlgButtons buttons)
{
    QList<TButton *> shown;
    auto add = [&](bool on, std::initializer_list<TButton *> list) {
        for (TButton *b : list) {
            b->setVisible(on);
            if (on)
                shown.append(b);
        }
    };
    add(buttons.contains(TShowDlgBtn::Open), {OpenBtn, UpdateBtn});
    add(buttons.contains(TShowDlgBtn::Font), {FontBtn});
    add(buttons.contains(TShowDlgBtn::Codepage), {EncBtn});
    add(buttons.contains(TShowDlgBtn::Print), {PrintBtn});
    add(buttons.contains(TShowDlgBtn::Erase), {DeleteBtn});
    add(buttons.contains(TShowDlgBtn::Search), {SearchBtn});
    add(buttons.contains(TShowDlgBtn::Section), {PrevSectBtn, NextSectBtn});
    add(buttons.contains(TShowDlgBtn::Error), {PrevErrBtn, NextErrBtn});
    int x = 2;
    for (TButton *b : shown) {
        const int w = b->text().isEmpty() ? 40 : 85;
        b->setGeometry(x, 3, w, 40);
        x += w + 1;
    }
}

TModalResult TShowTextDialog::Execute(const QString &Title, const QString &TextFile, const QString &PrevCap1,
                                      const QString &NextCap1, const QString &SrchText1, const QString &PrevCap2,
                                      const QString &NextCap2, const QString &SrchText2, const QString &Filter,
                                      const QPoint &APos, int Line, TShowDlgType DlgType, TShowDlgButtons Buttons,
                                      const TPrinterSettings &PrtSettings, int CodePage)
{
    // Must come before the call, because selectPrinter, run from FormShow, looks up the printer
    // named in these settings.
    PrinterSettings = PrintLayoutOf(PrtSettings);
    return Execute(Title, TextFile, PrevCap1, NextCap1, SrchText1, PrevCap2, NextCap2, SrchText2, Filter, APos,
                   Line, DlgType, Buttons, CodePage);
}

// Prepares the window for one file and shows it. The result is that of ShowModal for a modal run,
// mrNone when the viewer is shown non-modally or was already open, and mrCancel when the file does
// not exist.
TModalResult TShowTextDialog::Execute(const QString &Title, const QString &TextFile, const QString &PrevCap1,
                                      const QString &NextCap1, const QString &SrchText1, const QString &PrevCap2,
                                      const QString &NextCap2, const QString &SrchText2, const QString &Filter,
                                      const QPoint &APos, int Line, TShowDlgType DlgType, TShowDlgButtons Buttons,
                                      int CodePage)
{
    if (isVisible()) {
        // an open viewer only takes the new file
        if (FileExists(TextFile))
            LoadText(TextFile);
        raise();
        activateWindow();
        return mrNone;
    }
    // Stored view settings win over the position the caller asks for.
    if (!PosFromIni)
        PlaceForm(this, APos);
    m_title = Title;
    setWindowTitle(Title + QStringLiteral(" [") + TextFile + QLatin1Char(']'));
    m_filter = Filter;
    LPos = Line;
    if (Buttons.contains(TShowDlgBtn::Section)) {
        SectText = SrchText1;
        SetHint(PrevSectBtn, PrevCap1);
        SetHint(NextSectBtn, NextCap1);
    }
    if (Buttons.contains(TShowDlgBtn::Error)) {
        ErrText = SrchText2;
        SetHint(PrevErrBtn, PrevCap2);
        SetHint(NextErrBtn, NextCap2);
    }
    layoutButtons(Buttons);
    // The list is built once, on the first request that includes the code page button, and kept
    // for the life of the viewer.
    if (Buttons.contains(TShowDlgBtn::Codepage) && CodePageList.isEmpty()) {
        GetCodePageList(CodePageList, ShowMemoConsts::Automatic());
        // "Automatic" is the first entry
        for (int i = 0; i < CodePageList.size(); ++i)
            if (CodePageList[i].CodePage == 0 && i > 0) {
                CodePageList.move(i, 0);
                break;
            }
    }
    // Once the user has picked a code page in this viewer, it outranks whatever later callers
    // pass.
    if (!m_codePageChosen)
        m_codePage = CodePage;
    m_dlgType = DlgType;
    if (!FileExists(TextFile)) {
        ErrorDialog(ShowMemoConsts::FileLabel() + SafeFormat(ShowMemoConsts::NotFound(), TextFile));
        return mrCancel;
    }
    // Execute does not load the text of a newly opened window. FormShow does, with an empty name
    // that stands for TextName, so this has to be set before show or ShowModal.
    TextName = TextFile;
    if (DlgType == TShowDlgType::Show) {
        show();
        return mrNone;
    }
    return ShowModal();
}

// Settles on a printer that exists: the one from the settings if it is installed, else the system
// default, else the first in the list. With a PDF target set, the only candidate is the PDF entry.
// The choice is written back to PrinterSettings, and without any printer the Print button is
// disabled.
void TShowTextDialog::selectPrinter()
{
    QStringList names = QPrinterInfo::availablePrinterNames();
    if (!g_printFile.isEmpty())
        names = {kPdfPrinter};
    if (names.isEmpty()) {
        PrtName.clear();
    } else if (names.contains(PrinterSettings.PrtName)) {
        PrtName = PrinterSettings.PrtName;
    } else {
        PrtName = g_printFile.isEmpty() ? QPrinterInfo::defaultPrinterName() : kPdfPrinter;
        if (PrtName.isEmpty())
            PrtName = names.first();
    }
    PrinterSettings.PrtName = PrtName;
    PrintBtn->setEnabled(!PrtName.isEmpty());
}

void TShowTextDialog::FormShow()
{
    if (!ListSelectDialog) {
        ListSelectDialog = new TListSelectDialog();
        // The row number is used directly as index into CodePageList by SelectCodePage, so the
        // rows must keep the order in which they are added.
        ListSelectDialog->SetSorted(false);
        ListSelectDialog->SetOnSelect([this](int index) { SelectCodePage(index); });
    }
    selectPrinter();
    if (LWidth > 0)
        SetClientWidth(LWidth);
    // Follows the width change, so that the final size is what gets fitted to the screen.
    FitControlToWorkArea(this);
    LoadText(QString());
    raise();
    Memo->setFocus();
}

void TShowTextDialog::closeEvent(QCloseEvent *event)
{
    TForm::closeEvent(event);
    // A refused close leaves the window open, so the width is noted and the find dialog hidden
    // only once the event is accepted.
    if (event->isAccepted()) {
        LWidth = ClientWidth();
        FindDialog->hide();
    }
}

// Puts the decoded file into Memo; an empty name reloads the current one. A new name is kept in
// TextName even if loading fails, so the error text names it and Update tries it again. On failure
// Memo is left as it was.
bool TShowTextDialog::LoadFile(const QString &FileName)
{
    if (!FileName.isEmpty())
        TextName = FileName;
    if (!FileExists(TextName))
        return false;
    QByteArray bytes;
    if (!readWholeFile(TextName, bytes))
        return false;
    const QStringList lines = SplitTextLines(DecodeTextBytes(bytes, m_codePage));
    QString text = lines.join(QLatin1Char('\n'));
    // The closing line break gives the editor an empty block after the last line: three lines make
    // four blocks. LineCount leaves that block out again, and LoadText uses it as the end
    // position.
    if (!lines.isEmpty())
        text += QLatin1Char('\n');
    Memo->setPlainText(text);
    return true;
}

// Takes a zero-based block number. A number outside the document falls back to the last block, so
// callers may pass a position past the end.
void TShowTextDialog::moveCaretToLine(int line, bool scrollToBottom)
{
    QTextBlock block = Memo->document()->findBlockByNumber(line);
    if (!block.isValid())
        block = Memo->document()->lastBlock();
    QTextCursor c(block);
    Memo->setTextCursor(c);
    if (scrollToBottom)
        Memo->verticalScrollBar()->setValue(Memo->verticalScrollBar()->maximum());
    Memo->ensureCursorVisible();
}

// Loads the file and puts the caret on line LPos, which counts from one. In a file of 100 lines
// LPos 5 goes to block 4 and shows 5 of 101; values below 1 or from 100 upwards go to block 100,
// the empty one at the end, and scroll down fully.
void TShowTextDialog::LoadText(const QString &FileName)
{
    if (LoadFile(FileName)) {
        const int count = LineCount();
        const bool inside = LPos > 0 && LPos < count;
        const int target = inside ? LPos - 1 : count;
        moveCaretToLine(target, !inside);
        StatusPanel0->setText(SafeFormat(ShowMemoConsts::LinePos(), target + 1, count + 1));
        // After each successful load the find dialog searches upwards, whatever direction was
        // chosen before.
        FindDialog->SetDown(false);
    } else {
        Memo->setPlainText(QStringLiteral("*** ") + SafeFormat(ShowMemoConsts::ErrorLoading(), TextName));
    }
}

// A hidden viewer needs no reload, since FormShow reads the file afresh.
void TShowTextDialog::ReloadText()
{
    if (isVisible())
        LoadText(QString());
}

QStringList TShowTextDialog::Lines() const
{
    return SplitTextLines(Memo->toPlainText());
}

int TShowTextDialog::LineCount() const
{
    // the editor's blocks, without the empty one after a closing line break: what Lines() holds,
    // counted without copying the text (the status line asks after every caret move)
    const QTextDocument *doc = Memo->document();
    const int blocks = doc->blockCount();
    // A block's length includes its separator, so an empty block has length 1. The text "a", "b"
    // with a closing line break has three blocks and counts as 2; an empty document counts as 0.
    return blocks > 0 && doc->lastBlock().length() <= 1 ? blocks - 1 : blocks;
}

// Zero-based, and measured at the start of the selection rather than at the caret, so a selection
// over several lines reports its first one.
int TShowTextDialog::CaretLine() const
{
    return Memo->document()->findBlock(Memo->textCursor().selectionStart()).blockNumber();
}

QString TShowTextDialog::StatusText(int panel) const
{
    return panel == 0 ? StatusPanel0->text() : StatusPanel1->text();
}

void TShowTextDialog::updateStatus()
{
    StatusPanel0->setText(SafeFormat(ShowMemoConsts::LinePos(), CaretLine() + 1, LineCount() + 1));
}

// Looks for the text relative to the current selection and selects the hit, which makes the hit
// the starting point of the next search. Without a hit, or with an empty text or document, it
// returns false and leaves the selection alone.
bool TShowTextDialog::SearchMemoText(const QString &text, bool down, bool matchCase, bool wholeWord,
                                     bool scrollExtra)
{
    const QString all = Memo->toPlainText();
    if (text.isEmpty() || all.isEmpty())
        return false;
    const QTextCursor cur = Memo->textCursor();
    const int start = cur.selectionStart();
    const int hit = SearchBuffer(all, start, cur.selectionEnd() - start, text, down, matchCase, wholeWord);
    if (hit < 0)
        return false;
    QTextCursor c(Memo->document());
    // Offsets in the plain text can be used as document positions, because each line break takes
    // exactly one character in both.
    c.setPosition(hit);
    c.setPosition(hit + int(text.size()), QTextCursor::KeepAnchor);
    Memo->setTextCursor(c);
    Memo->ensureCursorVisible();
    if (scrollExtra) {
        // Without line wrapping the scroll bar counts lines, so its value is the top visible line
        // and can be compared with a block number. A hit below the top line moves the view on by
        // two lines: with 40 on top and the hit at 60, the top becomes 42.
        const int hitLine = c.block().blockNumber();
        QScrollBar *bar = Memo->verticalScrollBar();
        if (bar->value() < hitLine)
            bar->setValue(bar->value() + 2);
    }
    return true;
}

void TShowTextDialog::FindClick(bool backward)
{
    const QString what = FindDialog->FindText();
    if (what.isEmpty())
        return;
    // Backward reverses the direction set in the dialog instead of always meaning up: with Down
    // checked, Shift+F3 searches up, and with Up checked it searches down.
    const bool down = FindDialog->Down() != backward;
    if (!SearchMemoText(what, down, FindDialog->MatchCase(), FindDialog->WholeWord(), false))
        MessageDialog(SafeFormat(ShowMemoConsts::NotFound(), what), TMsgDialogType::Information);
}

// Common part of the section and error buttons, which differ in marker, direction and message.
// Case and whole-word options come from the find dialog here too.
void TShowTextDialog::navigate(const QString &marker, bool down, const QString &noMore)
{
    // Leaves the marker in the find dialog, so F3 goes on with the same search.
    FindDialog->SetFindText(marker);
    if (SearchMemoText(marker, down, FindDialog->MatchCase(), FindDialog->WholeWord(), down)) {
        StatusPanel1->clear();
        return;
    }
    // With no further hit the caret goes to the end of the text in that direction, so a search the
    // other way then covers the whole text.
    if (down)
        moveCaretToLine(Memo->document()->blockCount() - 1, true);
    else {
        Memo->setTextCursor(QTextCursor(Memo->document()));
        Memo->verticalScrollBar()->setValue(0);
    }
    StatusPanel1->setText(noMore);
}

void TShowTextDialog::PrevSectClick()
{
    navigate(SectText, false, ShowMemoConsts::NoFurtherSections());
}

void TShowTextDialog::NextSectClick()
{
    navigate(SectText, true, ShowMemoConsts::NoFurtherSections());
}

void TShowTextDialog::PrevErrClick()
{
    navigate(ErrText, false, ShowMemoConsts::NoFurtherErrors());
}

void TShowTextDialog::NextErrClick()
{
    navigate(ErrText, true, ShowMemoConsts::NoFurtherErrors());
}

void TShowTextDialog::showFind()
{
    const QPoint p = ControlBottomLeft(SearchBtn);
    FindDialog->move(p);
    FindDialog->show();
    FindDialog->raise();
    FindDialog->activateWindow();
    FindDialog->edFind->setFocus();
}

// Writes the editor's content over the file TextName. The error text depends on writeWholeFile
// having put the write's error code back after closing the handle.
bool TShowTextDialog::saveLines()
{
    // always UTF-8 with a byte-order mark: a narrower encoding would lose characters
    if (writeWholeFile(TextName, EncodeLinesUtf8Bom(Lines())))
        return true;
    ErrorDialog(SystemErrorText(win::lastError()));
    return false;
}

// Does one of two things. With a selection it removes that text and saves the file at once;
// without one it offers to delete the file itself. Both ask first.
void TShowTextDialog::DeleteClick(bool fromKey)
{
    const QPoint at(Left() + 200, Top() + 100);
    QTextCursor cur = Memo->textCursor();
    if (cur.hasSelection()) {
        if (!ConfirmDialogAt(at, ShowMemoConsts::DeleteSelection(), TMsgDlgBtn::Yes))
            return;
        // Read-only mode blocks user input, not changes made through a cursor, so this works
        // although Memo cannot be edited.
        cur.removeSelectedText();
        Memo->setTextCursor(cur);
        saveLines();
        return;
    }
    // The Delete key must never lead to the file being deleted; that is left to the button.
    if (fromKey)
        return;
    if (ConfirmDialogAt(at, SafeFormat(ShowMemoConsts::DeleteFileQuery(), TextName), TMsgDlgBtn::Yes)) {
        if (win::deleteFile(TextName))
            Memo->clear();
        else
            ErrorDialog(SystemErrorText(win::lastError()));
    }
    SetModalResult(mrCancel);
}

void TShowTextDialog::KeyDown(QKeyEvent *event)
{
    // Qt sets an extra flag for keys of the numeric pad. Masking it out lets the exact comparisons
    // below match these keys as well.
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_F3 && (mods == Qt::NoModifier || mods == Qt::ShiftModifier)) {
        FindClick(mods == Qt::ShiftModifier);
        event->accept();
    } else if (event->key() == Qt::Key_F && mods == Qt::ControlModifier) {
        showFind();
        event->accept();
    } else if (event->key() == Qt::Key_Escape && mods == Qt::NoModifier && m_dlgType == TShowDlgType::Show && !InModal()) {
        close();
        event->accept();
    }
}

bool TShowTextDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Memo) {
        if (event->type() == QEvent::KeyRelease) {
            auto *key = static_cast<QKeyEvent *>(event);
            // The question appears when the key is released, and releases produced by auto-repeat
            // are ignored, so holding Delete down asks just once. Without a selection the event
            // takes its normal way.
            if (key->key() == Qt::Key_Delete && !key->isAutoRepeat() && Memo->textCursor().hasSelection()) {
                DeleteClick(true);
                return true;
            }
        } else if (event->type() == QEvent::FocusIn) {
            updateStatus();
        }
    }
    return TForm::eventFilter(watched, event);
}

// Fills the list anew each time, in the order of CodePageList, and marks the code page in use; -1
// is passed when it is not in the list. Nothing happens while the list is empty, that is, before a
// request included the code page button.
void TShowTextDialog::CodePageClick()
{
    if (!ListSelectDialog || CodePageList.isEmpty())
        return;
    ListSelectDialog->Clear();
    for (const TCodePageEntry &e : CodePageList)
        ListSelectDialog->Add(e.Text.trimmed());
    int current = -1;
    for (int i = 0; i < CodePageList.size(); ++i)
        if (CodePageList[i].CodePage == m_codePage)
            current = i;
    ListSelectDialog->SelectTag(current);
    ListSelectDialog->ShowList(ControlBottomLeftPt(EncBtn, QPoint(0, 2)), Memo->height());
}

void TShowTextDialog::SelectCodePage(int index)
{
    if (index < 0 || index >= CodePageList.size())
        return;
    m_codePage = CodePageList[index].CodePage;
    // From now on Execute ignores the code page its callers pass. The reload decodes the same file
    // again and puts the caret back on the line LPos asks for.
    m_codePageChosen = true;
    LoadText(QString());
}

void TShowTextDialog::fontClick()
{
    bool ok = false;
    QFont f = QFontDialog::getFont(&ok, Memo->font(), this, QString(), QFontDialog::MonospacedFonts);
    if (!ok)
        return;
    // Whatever the dialog returns is kept between 6 and 24 points, so a choice of 30 becomes 24.
    // The destructor stores the result with the view settings.
    f.setPointSize(qBound(6, fontSizeOf(f), 24));
    Memo->setFont(f);
}

// The file dialog works with host paths, the rest of the class with the program's own, so the
// folder is converted on the way in and the chosen file on the way back. Cancelling, or a file
// whose path converts to nothing, leaves the text as it is.
void TShowTextDialog::openClick()
{
    const QString folder = win::toHostPath(ExtractFilePath(TextName));
    const QString host = QFileDialog::getOpenFileName(this, m_title, folder, qtFilter(m_filter));
    if (host.isEmpty())
        return;
    const QString file = win::fromHostPath(host);
    if (file.isEmpty())
        return;
    LoadText(file);
    setWindowTitle(m_title + QStringLiteral(" [") + file + QLatin1Char(']'));
}

void TShowTextDialog::PrintClick()
{
    bool selection = false;
    if (Memo->textCursor().hasSelection())
        selection = ConfirmDialog(ShowMemoConsts::PrintSelection());
    PrintText(false, selection);
    Memo->setFocus();
}

// Prints the text as it stands in Memo, not the file. A set PDF target goes before the chosen
// printer. False means the user cancelled the print dialog.
bool TShowTextDialog::PrintText(bool NoDialog, bool Selection)
{
    QPrinter printer(QPrinter::HighResolution);
    if (!g_printFile.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(g_printFile);
    } else if (!PrtName.isEmpty()) {
        printer.setPrinterName(PrtName);
    }
    printer.setPageOrientation(PrinterSettings.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    if (!NoDialog) {
        QPrintDialog dlg(&printer, this);
        if (dlg.exec() != QDialog::Accepted)
            return false;
    }
    QStringList lines = Lines();
    if (Selection) {
        const QTextCursor cur = Memo->textCursor();
        const int first = Memo->document()->findBlock(cur.selectionStart()).blockNumber();
        const int last = Memo->document()->findBlock(cur.selectionEnd()).blockNumber();
        // The selection is widened to whole lines: from the middle of block 4 into block 6 gives
        // mid(4, 3), so blocks 4, 5 and 6 are printed in full.
        lines = lines.mid(first, last - first + 1);
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    printPages(printer, lines);
    QApplication::restoreOverrideCursor();
    return true;
}

void TShowTextDialog::printPages(QPrinter &printer, const QStringList &lines)
{
    // The origin is the corner of the paper, not of the printable area, so the margins have to be
    // applied below by hand.
    printer.setFullPage(true);
    printer.setDocName(windowTitle());
    const QRectF paperMm = printer.pageLayout().fullRect(QPageLayout::Millimeter);
    // Tenths of a millimetre: A4 upright gives 2100 by 2970. The fixed size further down steps in
    // when the printer reports no usable paper size, which would otherwise mean dividing by zero
    // in the scaling.
    int pageW = int(std::lround(paperMm.width() * 10));
    int pageH = int(std::lround(paperMm.height() * 10));
    if (pageW <= 0 || pageH <= 0) {
        pageW = 2000;
        pageH = 2900;
    }
    QPainter p;
    if (!p.begin(&printer))
        return;
    // units of 0.1 mm, y growing downwards
    const QRect device = printer.pageLayout().fullRectPixels(printer.resolution());
    p.scale(double(device.width()) / pageW, double(device.height()) / pageH);
    // One point is about 0.353 mm, or 3.53 units, so 10 points give a height of 35. As the painter
    // is scaled, the pixel size of the font is in these units too.
    const int fontHeight = int(std::lround(PrinterSettings.FontSize * 3.53));
    QFont font(PrinterSettings.FontName);
    font.setPixelSize(qMax(1, fontHeight));
    // The style from the settings is used for the page header, with bold added; the text lines are
    // printed plain.
    const TFontStyles style = TFontStyles::fromInt(PrinterSettings.FontStyle & 0xF);
    const int L = fontHeight;
    const QMargins &m = PrinterSettings.Margins;
    const int left = m.left();
    const int right = pageW - m.right();
    const int bottom = pageH - m.bottom();
    const int usable = right - left;
    p.setBrush(Qt::white);
    // Starting at the lower edge makes the first call of newPageIfNeeded open page 1, so the first
    // page needs no code of its own.
    int y = bottom;
    int page = 0;
    const QString fileLabel = ShowMemoConsts::FileLabel();
    // Starts a page with its header once y has reached the bottom margin, and otherwise does
    // nothing. It must be called before each line is drawn and leaves the plain font set for the
    // text.
    auto newPageIfNeeded = [&]() {
        if (y < bottom)
            return;
        // The painter already stands on the first page after begin, so asking for another there
        // would put out a blank sheet.
        if (page > 0)
            printer.newPage();
        ++page;
        y = m.top();
        QFont bold = font;
        SetFontStyle(bold, style | TFontStyle::Bold);
        p.setFont(bold);
        p.drawText(QRect(left, y, usable, L + 3), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, m_title);
        p.drawText(QRect(left, y, usable, L + 3), Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine,
                   SafeFormat(ShowMemoConsts::Page(), page));
        y += L + 3;
        p.drawText(QRect(left, y, usable, L + 3), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                   fileLabel + ShortenPath(TextName, 80 - int(fileLabel.size())));
        y += L + 3;
        p.drawLine(left, y, right, y);
        // Two millimetres below the rule. With a font height of 35 the text starts 2 * 38 + 20 =
        // 96 units below the top margin.
        y += 20;
        QFont plain = font;
        SetFontStyle(plain, TFontStyles());
        p.setFont(plain);
    };
    QFont plain = font;
    SetFontStyle(plain, TFontStyles());
    // Must use the same font as the text lines, since WrapPrintLine breaks them by these widths.
    // They are in the painter's units and so can be compared with usable directly.
    const QFontMetrics metrics(plain, &printer);
    const auto width = [&](const QString &s) { return metrics.horizontalAdvance(s); };
    for (const QString &line : lines) {
        for (const QString &out : WrapPrintLine(line, width, usable)) {
            newPageIfNeeded();
            p.drawText(QRect(left, y, usable + L, L + 3),
                       Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextExpandTabs, out);
            y += L + 3;
        }
    }
    // No line was printed, so an empty text still gives one page with its header.
    if (page == 0)
        newPageIfNeeded();
    p.end();
}

// ---- functions --------------------------------------------------------------------------------

namespace {
// Deletes the shared viewer while the application object still exists, which also lets its
// destructor save the view settings. The viewer may be created many times, but the connection is
// made once; without an application object it is tried again at the next creation.
void freeViewerAtExit()
{
    static bool hooked = false;
    if (hooked || !qApp)
        return;
    hooked = true;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
        delete ShowTextDialog.data();
        ViewerIniName.clear();
    });
}

// Returns the shared viewer and builds it if there is none. An existing one keeps its present
// view, whatever loadView says.
TShowTextDialog *sharedViewer(bool loadView)
{
    if (!ShowTextDialog) {
        ShowTextDialog = new TShowTextDialog();
        freeViewerAtExit();
        if (loadView)
            ShowTextDialog->LoadViewSettings(ViewerIniName);
    }
    return ShowTextDialog;
}
} // namespace

void ShowTextFile(const QString &Title, const QString &TextFile, const QString &PrevCap1, const QString &NextCap1,
                  const QString &SrchText1, const QString &PrevCap2, const QString &NextCap2,
                  const QString &SrchText2, const QString &Filter, const QPoint &APos, int Line,
                  TShowDlgType DlgType, TShowDlgButtons Buttons, const TPrinterSettings &PrtSettings, int CodePage)
{
    // The position (0, -1) is a mark: a viewer created for it does not load the stored view
    // settings.
    TShowTextDialog *viewer = sharedViewer(APos != QPoint(0, -1));
    viewer->Execute(Title, TextFile, PrevCap1, NextCap1, SrchText1, PrevCap2, NextCap2, SrchText2, Filter, APos, Line,
                    DlgType, Buttons, PrtSettings, CodePage);
    // A modal viewer is used up once it closes. The pointer comparison covers a viewer that was
    // deleted while the dialog ran, and the visibility test one that was already open and merely
    // took the new file.
    if (DlgType == TShowDlgType::Modal && ShowTextDialog == viewer && !viewer->isVisible())
        delete viewer;
}

void ShowTextFileSimple(const QString &Title, const QString &TextFile, const QPoint &APos, TShowDlgType DlgType,
                        TShowDlgButtons Buttons, const TPrinterSettings &PrtSettings, bool AtEnd, int CodePage)
{
    // No markers, hints or filter. Line -1 makes LoadText go to the end, while 1 means the first
    // line; in a file of a single line both end up behind it, since 1 is not less than the count.
    ShowTextFile(Title, TextFile, QString(), QString(), QString(), QString(), QString(), QString(), QString(), APos,
                 AtEnd ? -1 : 1, DlgType, Buttons, PrtSettings, CodePage);
}

// Prints without showing a window or a dialog; a file that is missing or cannot be read is passed
// over silently. The viewer used is deleted afterwards, even a hidden shared one, and the next
// ShowTextFile then creates another.
void PrintTextFile(const QString &FileName, const TPrinterSettings &PrtSettings, int CodePage)
{
    if (!FileExists(FileName))
        return;
    // an open viewer keeps its window and file: printing then uses a viewer of its own
    const bool own = ShowTextDialog && ShowTextDialog->isVisible();
    TShowTextDialog *viewer = own ? new TShowTextDialog() : sharedViewer(false);
    viewer->PrinterSettings = PrintLayoutOf(PrtSettings);
    // Has to be set before LoadFile, which decodes with it. Values below 1 become 0, the entry for
    // automatic choice.
    viewer->m_codePage = CodePage >= 1 ? CodePage : 0;
    if (!viewer->LoadFile(FileName)) {
        delete viewer;
        return;
    }
    // printPages takes the window title as the name of the print job.
    viewer->setWindowTitle(ExtractFileName(FileName));
    viewer->PrintText(true, false);
    delete viewer;
}
