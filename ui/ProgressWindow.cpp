/*
 * Shows a running job's progress and then its result in one reusable window, which sends its
 * commands to the engine's window as posted messages. ShowProgress opens a run, the progress
 * setters mostly store values in Model, and a 100 ms timer has UpdateView copy Model.UpdateStatus
 * into the labels and bars. A run ends with ShowStatus, which waits in its own event loop until
 * CloseWin is set, or with Terminate, which asks nothing. FLockStatus, AutoUpdate, IsActive and
 * the button's Cancel state decide what a click or a close does at a given moment. ResetView
 * returns the window to idle between runs, and closing it stores its position and width for the
 * next one.
 */
#include "ProgressWindow.h"

#include "Application.h"
#include "NewProgressBar.h"
#include "PasswordDlg.h"
#include "foundation/ProgressConsts.h"
#include "SelectDlg.h"
#include "ShowMessageDlg.h"
#include "StyleUtils.h"
#include "WinUtils.h"

#include "foundation/ProgramSettings.h"
#include "foundation/GetText.h"
#include "foundation/MemIniFile.h"
#include "foundation/OrvUtils.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QThread>
#include <QWindow>


using namespace ProgressConsts;



// The destructor clears this when it points at the window being destroyed, so it is not left
// dangling.
TProgressWindow *ActiveProgressWindow = nullptr;

namespace {
// LoadFromIni and SaveToIni share this section; under another name, positions already saved would
// no longer be found.
const QString IniSection = QStringLiteral("StatusWindow");

// An icon centred in an image of the list's size.
QPixmap centredIcon(const QIcon &icon, int width, int height)
{
    QPixmap pm(width, height);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    // The icon stays square: in a 40 x 20 image the side is 20 and painting starts at x = 10, y =
    // 0, which leaves 10 transparent pixels on either side.
    const int side = qMin(width, height);
    icon.paint(&p, QRect((width - side) / 2, (height - side) / 2, side, side));
    return pm;
}

// The minimise glyph: a black bar low in the square, as on a window's minimise box (the
// button's glyph mapping lightens it for a dark style).
QPixmap minimizeGlyph(int side)
{
    QPixmap pm(side, side);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    // For a side of 20 the bar is at x = 5, y = 12 and measures 10 x 3. Since 20 / 7 gives only 2,
    // the minimum of 3 applies and keeps the bar from getting too thin.
    p.fillRect(QRect(side / 4, side * 2 / 3 - 1, side / 2, qMax(3, side / 7)), Qt::black);
    return pm;
}

QLabel *newLabel(QWidget *parent, const char *name, int left, int top, bool bold = false)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    // File names and messages go into these labels; as plain text, anything in them that looks
    // like markup is shown literally.
    l->setTextFormat(Qt::PlainText);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    l->move(left, top);
    // The label has no width until one of the text or layout helpers gives it some.
    l->resize(0, 15);
    return l;
}

// An auto-sized label: as wide as its text.
void setAutoText(QLabel *label, const QString &text)
{
    label->setText(text);
    // The 2 extra pixels keep the last character from being cut off. Empty text collapses the
    // label to width 0, so whatever is placed after it moves up to its left edge.
    label->resize(text.isEmpty() ? 0 : label->fontMetrics().horizontalAdvance(text) + 2, label->height());
}

// An auto-sized, right-aligned label whose right edge stays at Right.
void setRightText(QLabel *label, const QString &text, int right)
{
    setAutoText(label, text);
    // The width has to be set first, as the left edge is derived from it: a right edge of 560 and
    // a width of 32 put the label at x = 528.
    label->move(right - label->width(), label->y());
}

} // namespace

// Builds the controls at their design coordinates for a 571 x 241 client area, where the three
// stacked parts add up as 136 + 46 + 59 = 241. ResetView comes near the end because it touches
// labels, bars, a timer and the button, which must all exist by then.
TProgressWindow::TProgressWindow(QWidget *parent, bool ScreenReader)
    : TForm(parent)
{
    setObjectName(QStringLiteral("ProgressWindow"));
    SetBorderStyle(TFormBorderStyle::bsSizeable);
    applyWindowFlags();
    // Showing the window must not take the keyboard from whatever the user is working in;
    // ShowStatus activates it explicitly when it needs an answer.
    setAttribute(Qt::WA_ShowWithoutActivating);
    SetDefaultMonitor(TDefaultMonitor::Desktop);
    SetKeyPreview(true);
    SetF11Hints(false);
    SetClientSize(571, 241);

    QStyle *st = style();
    // The order of these five additions fixes the indexes passed to glyph(): 0 cancel, 1 warning,
    // 2 done, 3 continue, 4 pause.
    imlIcons.Add(centredIcon(st->standardIcon(QStyle::SP_DialogCancelButton), 40, 20));
    imlIcons.Add(centredIcon(st->standardIcon(QStyle::SP_MessageBoxWarning), 40, 20));
    imlIcons.Add(centredIcon(st->standardIcon(QStyle::SP_DialogApplyButton), 40, 20));
    imlIcons.Add(centredIcon(st->standardIcon(QStyle::SP_MediaPlay), 40, 20));
    imlIcons.Add(centredIcon(st->standardIcon(QStyle::SP_MediaPause), 40, 20));

    // ---- progress part ----
    pnProgress = new QWidget(this);
    pnProgress->setObjectName(QStringLiteral("pnProgress"));
    SetBounds(pnProgress, 0, 0, 571, 136);
    SetAlign(pnProgress, TAlign::alTop);

    laDesc = newLabel(pnProgress, "laDesc", 10, 10, true);
    DestLabel = newLabel(pnProgress, "DestLabel", 20, 10);
    FileLabel = newLabel(pnProgress, "FileLabel", 10, 30, true);
    ActionLabel = newLabel(pnProgress, "ActionLabel", 10, 30, true);
    // The left position is only a start value: UpdateView right-aligns this label and the two
    // percentage labels each time it runs.
    SpeedLabel = newLabel(pnProgress, "SpeedLabel", 560, 30);
    HintLabel = newLabel(pnProgress, "HintLabel", 10, 46);
    FilePercentLabel = newLabel(pnProgress, "FilePercentLabel", 555, 45);
    FileBar = new TNewProgressBar(pnProgress);
    FileBar->setObjectName(QStringLiteral("FileBar"));
    SetBounds(FileBar, 10, 65, 550, 11);
    TotalLabel = newLabel(pnProgress, "TotalLabel", 10, 83, true);
    StatusLabel1 = newLabel(pnProgress, "StatusLabel1", 60, 83);
    StatusLabel2 = newLabel(pnProgress, "StatusLabel2", 60, 100);
    cbRepeat = new QCheckBox(rsRepeat(), pnProgress);
    cbRepeat->setObjectName(QStringLiteral("cbRepeat"));
    SetBounds(cbRepeat, 475, 83, 90, 17);
    TotalPercentLabel = newLabel(pnProgress, "TotalPercentLabel", 555, 100);
    TotalBar = new TNewProgressBar(pnProgress);
    TotalBar->setObjectName(QStringLiteral("TotalBar"));
    SetBounds(TotalBar, 10, 120, 550, 11);
    for (TNewProgressBar *bar : {FileBar, TotalBar}) {
        bar->SetBackColor(clBtnHighlight);
        bar->SetBarWidth(50);
        bar->SetBorder(0);
        bar->SetInterval(10);
        bar->SetStyle(TNewProgressBarStyle::Normal);
        // Both bars stretch with the window, and their right edge is what UpdateView and
        // placeStatusLines align to.
        SetAnchors(bar, TAnchors(TAnchorKind::akLeft) | TAnchorKind::akTop | TAnchorKind::akRight);
    }
    Model.StepMin = FileBar->Min();
    Model.StepMax = FileBar->Max();
    Model.TotalMin = TotalBar->Min();
    Model.TotalMax = TotalBar->Max();

    // ---- subsequent action ----
    rgAction = new TRadioGroup(this, rsSubsequentAction());
    rgAction->setObjectName(QStringLiteral("rgAction"));
    SetBounds(rgAction, 0, 136, 571, 46);
    // The item order matters, since ItemIndex() is handed to StatusResultCode and
    // ActionResultCode. Index 0, no action, is also what ShowProgress selects when a run doesn't
    // offer the choice.
    rgAction->SetItems({rsActionNone(), rsActionShutdown(), rsActionLogoff(), rsActionStandby(), rsActionHibernate()});
    rgAction->SetColumns(5);
    SetAlign(rgAction, TAlign::alTop);

    // ---- buttons ----
    pnButton = new QWidget(this);
    pnButton->setObjectName(QStringLiteral("pnButton"));
    SetBounds(pnButton, 0, 182, 571, 59);
    SetAlign(pnButton, TAlign::alClient);
    VersionLabel = newLabel(pnButton, "VersionLabel", 10, 23);
    UserLabel = newLabel(pnButton, "UserLabel", 10, 38);
    Button = new TButton(pnButton, rsCancel());
    Button->setObjectName(QStringLiteral("Button"));
    SetBounds(Button, 222, 9, 126, 41);
    ViewLog = new TButton(pnButton, rsLog());
    ViewLog->setObjectName(QStringLiteral("ViewLog"));
    // This button covers the same corner as the minimise and pause buttons (470 to 561 against 494
    // to 561). It is hidden during a run and shown only after ShowStatus has hidden those two.
    SetBounds(ViewLog, 470, 9, 91, 41);
    ViewLog->SetGlyph(centredIcon(st->standardIcon(QStyle::SP_FileDialogDetailedView), 20, 20));
    MinimizeBtn = new TButton(pnButton);
    MinimizeBtn->setObjectName(QStringLiteral("MinimizeBtn"));
    SetBounds(MinimizeBtn, 494, 14, 31, 31);
    MinimizeBtn->SetGlyph(minimizeGlyph(20));
    SetHint(MinimizeBtn, rsMinimize());
    PauseBtn = new TButton(pnButton);
    PauseBtn->setObjectName(QStringLiteral("PauseBtn"));
    SetBounds(PauseBtn, 530, 14, 31, 31);
    SetHint(PauseBtn, rsPause());
    connect(Button, &QPushButton::clicked, this, [this] { Application().Guard([this] { ButtonClick(); }); });
    connect(PauseBtn, &QPushButton::clicked, this, [this] { PauseBtnClick(); });
    connect(MinimizeBtn, &QPushButton::clicked, this, [this] { MinimizeBtnClick(); });
    connect(ViewLog, &QPushButton::clicked, this, [this] { ViewLogClick(); });

    // One timer counts down the result screen in seconds, the other refreshes the display during a
    // run. Both stay off until ShowStatus or ShowProgress starts them.
    tmWait = new TTimer(this, 1000);
    tmWait->SetEnabled(false);
    tmWait->SetOnTimer([this] { tmWaitTimer(); });
    tmUpdate = new TTimer(this, 100);
    tmUpdate->SetEnabled(false);
    tmUpdate->SetOnTimer([this] { tmUpdateTimer(); });

    // ---- state ----
    AppTitle = Application().Title();
    SetReadOnlyTabStops(this, ScreenReader);
    // Two positions are kept, the first for a single screen and the second for two or more, so
    // that changing the number of screens does not overwrite the other one. LoadFromIni may
    // replace both.
    Top1 = Top2 = geometry().y();
    Left1 = Left2 = geometry().x();
    // These sizes are the reference for ResetSize and for the action group's layout, so they are
    // taken before any layout can change them; screenChanged keeps them in step with the screen's
    // resolution.
    DefWidth = ClientWidth();
    ActHeight = rgAction->height();
    ActWidth = rgAction->width();
    Model.UseFirstStatus = true;
    FPpi = MonitorPpi(screen());
    if (Application().Tag() == 0)
        ScaleButtonGlyphs(this, DesignPpi, FPpi);
    ResetView();
    ViewLog->hide();
    cbRepeat->hide();
}

TProgressWindow::~TProgressWindow()
{
    if (ActiveProgressWindow == this)
        ActiveProgressWindow = nullptr;
}

QPixmap TProgressWindow::glyph(int index) const
{
    return imlIcons.Get(index);
}

void TProgressWindow::applyWindowFlags()
{
    // No system menu and no close box: the run ends the window, not the user.
    Qt::WindowFlags f = Qt::Window | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint | Qt::CustomizeWindowHint;
    if (ShowOnTop)
        f |= Qt::WindowStaysOnTopHint;
    // setWindowFlags hides a visible window, so its state is noted first and the window is shown
    // again afterwards.
    const bool wasVisible = isVisible();
    setWindowFlags(f);
    if (wasVisible)
        show();
}

void TProgressWindow::SetShowOnTop(bool value)
{
    // An unchanged value returns early, which spares a visible window the hide and show that new
    // flags cost.
    if (value == ShowOnTop)
        return;
    ShowOnTop = value;
    applyWindowFlags();
}

void TProgressWindow::setTaskBarState(int state)
{
    // The host is optional: without one, the window works but reports nothing to the task bar.
    if (FHost)
        FHost->SetTaskBarState(state);
}

// ---- layout -----------------------------------------------------------------------------

int TProgressWindow::layoutHeight() const
{
    // isHidden() is used and not isVisible(), because the height is also needed before the window
    // is shown, when every child still counts as not visible.
    return ProgressLayoutHeight(Button->height(), pnProgress->height(), !rgAction->isHidden(), rgAction->height());
}

void TProgressWindow::doLayout()
{
    const int w = ClientWidth();
    // With a client width of 571 and a button width of 126 this gives (571 - 126) / 2 = 222, the
    // design position.
    Button->move((w - Button->width()) / 2, Button->y());
    const int right = w - ScaleToForm(10, this);
    ViewLog->move(right - ViewLog->width(), ViewLog->y());
    PauseBtn->move(right - PauseBtn->width(), PauseBtn->y());
    // At design scale the right limit is 571 - 10 = 561, so the pause button lands at 530 and this
    // one at 530 - 5 - 31 = 494. The pause button must be moved first, as this position is derived
    // from it.
    MinimizeBtn->move(PauseBtn->x() - ScaleToForm(5, this) - MinimizeBtn->width(), MinimizeBtn->y());
    if (!rgAction->isHidden()) {
        // A narrower or wider window can need another number of columns and thus another group
        // height, so this must be settled before the window's height is computed.
        const TActionGroupLayout lay = ActionGroupLayout(rgAction->width() > 0 ? w : 0, ActWidth, ActHeight);
        rgAction->SetColumns(lay.Columns);
        if (rgAction->height() != lay.Height) {
            rgAction->resize(rgAction->width(), lay.Height);
            TAnchorLayout::Of(this)->Rebase(rgAction);
        }
    }
    const int h = layoutHeight();
    // The height follows the contents, so only a change of width by the user lasts. Comparing
    // first avoids a needless resize event.
    if (ClientHeight() != h)
        SetClientHeight(h);
    TAnchorLayout::Of(this)->Arrange();
}

void TProgressWindow::resizeEvent(QResizeEvent *event)
{
    TForm::resizeEvent(event);
    // doLayout may change the height and so cause another resize event while it is still running.
    // The flag lets that nested event through to TForm but stops it from starting the layout
    // again.
    static thread_local bool inLayout = false;
    if (inLayout)
        return;
    inLayout = true;
    doLayout();
    inLayout = false;
}

void TProgressWindow::placeStatusLines()
{
    // The lines start right of the caption, so this must run again whenever TotalLabel's text
    // changes, as ResetView and ShowStatus do. With the caption at 10 and 40 wide, a gap of 10 and
    // the bar ending at 560, they start at 60 and are 500 wide.
    const int left = TotalLabel->x() + TotalLabel->width() + ScaleToForm(10, this);
    const int right = TotalBar->x() + TotalBar->width();
    for (QLabel *l : {StatusLabel1, StatusLabel2})
        l->setGeometry(left, l->y(), qMax(right - left, 0), l->height());
}

void TProgressWindow::screenChanged()
{
    const int ppi = MonitorPpi(screen());
    // The old resolution is the divisor below, so zero or less is turned away along with an
    // unchanged value. Going from 96 to 144 turns an action height of 46 into 69.
    if (ppi == FPpi || FPpi <= 0)
        return;
    DefWidth = MulDiv(DefWidth, ppi, FPpi);
    ActWidth = MulDiv(ActWidth, ppi, FPpi);
    ActHeight = MulDiv(ActHeight, ppi, FPpi);
    FPpi = ppi;
}

void TProgressWindow::FormShow()
{
    // The native window exists only once the form is being shown, so the signal can't be connected
    // in the constructor. The mark sits on the window object itself: repeated shows don't connect
    // twice, while a newly created native window gets its own connection.
    if (windowHandle()) {
        static const char *connected = "orvScreenConnected";
        if (!windowHandle()->property(connected).toBool()) {
            windowHandle()->setProperty(connected, true);
            connect(windowHandle(), &QWindow::screenChanged, this, [this] { screenChanged(); });
        }
    }
    // The height must be right before the position is computed, since ProgressWindowPos is given
    // the client height.
    SetClientHeight(layoutHeight());
    QPoint saved;
    QScreen *s;
    if (QGuiApplication::screens().size() < 2) {
        saved = QPoint(Left1, Top1);
        s = QGuiApplication::primaryScreen();
    } else {
        saved = QPoint(Left2, Top2);
        s = ScreenNearest(saved);
    }
    // If no screen is reported, a 1024 x 768 area stands in, so that a position can still be
    // computed.
    const QRect area = s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
    QPoint pos = ProgressWindowPos(area, saved, ClientWidth(), ClientHeight());
    const int instance = FHost ? FHost->OrvInstance() : 0;
    // Instances numbered 1 and up are placed on a grid and ignore the saved position; closeEvent
    // in turn does not save theirs.
    if (instance >= 1)
        pos = ProgressGridPos(instance, area, OuterWidth(), OuterHeight());
    doLayout();
    Minimized = false;
    UpdateView();
    // The client area's position is saved and restored: the frame's width is a fraction of a
    // device-independent pixel on a scaled screen, and going through it moved the window a
    // pixel on every open.
    setGeometry(QRect(pos, size()));
    FitControlToWorkArea(this);
    // The engine's window takes no input while this one is open. closeEvent enables it again, so
    // every path that ends a run has to close a visible window.
    if (auto *engine = qobject_cast<QWidget *>(FHandle.data()))
        engine->setEnabled(false);
}

bool TProgressWindow::CloseQuery()
{
    // During a run a close request becomes a click on Cancel and is itself refused; the run then
    // ends through the posted message. Once IsActive is false or ShowStatus has cleared
    // AutoUpdate, the window closes at once.
    if (!(IsActive && AutoUpdate && Button->Cancel()))
        return true;
    ButtonClick();
    return false;
}

void TProgressWindow::closeEvent(QCloseEvent *event)
{
    TForm::closeEvent(event);
    // A refused close must leave title, position and the engine's window untouched, as the run
    // goes on.
    if (!event->isAccepted())
        return;
    Application().SetTitle(AppTitle);
    if (QGuiApplication::screens().size() < 2) {
        Left1 = geometry().x();
        Top1 = geometry().y();
    } else {
        Left2 = geometry().x();
        Top2 = geometry().y();
    }
    if (!FHost || FHost->OrvInstance() == 0)
        SaveToIni();
    // This ends the wait loop in ShowStatus, whichever way the window was closed.
    CloseWin = true;
    if (auto *engine = qobject_cast<QWidget *>(FHandle.data()))
        engine->setEnabled(true);
}

// ---- run protocol -----------------------------------------------------------------------

void TProgressWindow::ResetView()
{
    // Runs in the constructor, at the start of a run and after its end, so each run begins with
    // empty texts and bars at 0, whatever the last one left behind.
    RunIncomplete = false;
    FileBar->SetPosition(0);
    TotalBar->SetPosition(0);
    Model.Reset();
    setAutoText(TotalLabel, rsTotal());
    for (QLabel *l : {StatusLabel1, StatusLabel2}) {
        l->setPalette(QPalette()); // the window's text colour again, whichever style is active
        l->clear();
    }
    // Must follow the new TotalLabel text, whose width decides where the lines start.
    placeStatusLines();
    StatusLabel2->show();
    tmWait->SetEnabled(false);
    CloseCount = 0;
    setAutoText(FileLabel, QString());
    setAutoText(ActionLabel, QString());
    SpeedLabel->clear();
    // ShowStatus hides this label for its result screen, so it has to be brought back here.
    HintLabel->show();
    HintLabel->clear();
    SetHint(HintLabel, QString());
    Button->setText(rsCancel());
    // The Cancel state doubles as the mark of a run in progress: ButtonClick, CloseQuery and
    // KeyDown read it, and ShowStatus turns it off.
    Button->SetCancel(true);
    Button->SetDefault(false);
    Button->SetGlyph(glyph(0));
}

void TProgressWindow::ShowProgress(const TWindowHandle &CfHandle, const QString &Task, const QString &Desc,
                                    const QString &Dest, TProgressOptions AOptions, int SelectedAction, int Wait,
                                    bool Swapped)
{
    // Prepares a run whose messages go to CfHandle. Only the sign of Wait counts here: a negative
    // value sets everything up but leaves the window unshown and IsActive unchanged, while 0 or
    // more shows it.
    SetModalResult(mrNone);
    FHandle = CfHandle;
    CloseWin = false;
    setWindowTitle(ProgramVersionText(0) + QStringLiteral(" => ") + Task);
    TaskDesc = Task;
    DestLabel->setText(Dest);
    SetDescription(Desc + QLatin1Char(':'));
    // SetDescription has just moved this label, so its width can be worked out only now: a 550
    // wide bar and a label at x = 110 leave 440 pixels.
    DestLabel->resize(qMax(FileBar->width() - DestLabel->x(), 0), DestLabel->height());
    Model.SwappedStatus = Swapped;
    FilePercentLabel->clear();
    TotalPercentLabel->clear();
    FilePercentLabel->show();
    TotalPercentLabel->show();
    Stopped = false;
    Paused = false;
    IsBackup = AOptions.contains(TProgressOption::Backup);
    IsAutoTask = AOptions.contains(TProgressOption::AutoTask);
    SelAction = SelectedAction;
    rgAction->setVisible(AOptions.contains(TProgressOption::Action));
    // Without the option the index goes back to 0, so a choice made in an earlier run can't end up
    // in this run's result code.
    rgAction->SetItemIndex(AOptions.contains(TProgressOption::Action) ? SelAction : 0);
    TAnchorLayout::Of(this)->Arrange();
    // Showing or hiding the action group changes the height the window needs.
    SetClientHeight(layoutHeight());
    ViewLog->hide();
    cbRepeat->hide();
    PauseBtn->SetGlyph(glyph(4));
    SetHint(PauseBtn, rsPause());
    PauseBtn->setVisible(AOptions.contains(TProgressOption::Pause));
    MinimizeBtn->setVisible(AOptions.contains(TProgressOption::Minimize));
    setTaskBarState(tbpsIndeterminate);
    ResetView();
    Button->setEnabled(true);
    tmUpdate->SetEnabled(true);
    if (Wait >= 0) {
        // The display is refreshed before the window appears, so that nothing from the previous
        // run flashes up.
        UpdateView();
        AutoUpdate = true;
        IsActive = true;
        showForInput();
    }
}

void TProgressWindow::showForInput()
{
    // Qt gives keys and clicks only to the topmost modal window: shown while one is open (a tool
    // window runs its restore), the progress window is modal itself, so that its buttons work.
    QWidget *modal = QApplication::activeModalWidget();
    const Qt::WindowModality wanted = modal && modal != this ? Qt::ApplicationModal : Qt::NonModal;
    if (windowModality() != wanted) {
        const bool wasVisible = isVisible();
        // Qt applies a new modality only when a window is shown, so a visible one has to be hidden
        // and shown again.
        if (wasVisible)
            hide();
        setWindowModality(wanted);
        if (wasVisible)
            show();
    }
    show();
}

void TProgressWindow::SetDescription(const QString &value)
{
    setAutoText(laDesc, value);
    // The destination follows the description on the same line, so a new description moves it.
    DestLabel->move(laDesc->x() + laDesc->width() + ScaleToForm(10, this), DestLabel->y());
}

void TProgressWindow::SetDestination(const QString &value)
{
    // The room depends on where the description ends, so the description should be set first. A
    // name too long for it is shortened by MinimizeName.
    const int maxWidth = FileBar->width() - DestLabel->x();
    const QString text = MinimizeName(value, DestLabel->fontMetrics(), maxWidth);
    DestLabel->setText(text);
    DestLabel->resize(qMax(maxWidth, 0), DestLabel->height());
}

void TProgressWindow::SetSourceType(TSourceSelection value)
{
    Model.SetSourceType(value);
}

void TProgressWindow::SetAction(TFileAction value)
{
    if (Model.SetAction(value) && value == TFileAction::Scan)
        FilePercentLabel->clear();
}

void TProgressWindow::SetActionHint(const QString &value)
{
    Model.SetActionHint(value);
}

TNewProgressBarStyle TProgressWindow::StepStyle() const
{
    return FileBar->Style();
}

void TProgressWindow::SetStepStyle(TNewProgressBarStyle value)
{
    FileBar->SetStyle(value);
}

void TProgressWindow::SetStepProgress(int value)
{
    // Model keeps its own copy of the bar's limits; copying them before each value keeps the two
    // in step when the bar's range has changed.
    Model.StepMin = FileBar->Min();
    Model.StepMax = FileBar->Max();
    Model.SetStepProgress(value);
}

void TProgressWindow::SetTotalProgress(int value)
{
    Model.TotalMin = TotalBar->Min();
    Model.TotalMax = TotalBar->Max();
    Model.SetTotalProgress(value);
}

void TProgressWindow::SetTempTotalProgress(int value)
{
    Model.TotalMin = TotalBar->Min();
    Model.TotalMax = TotalBar->Max();
    Model.SetTempTotalProgress(value);
}

void TProgressWindow::SetPauseEnabled(bool value)
{
    PauseBtn->setEnabled(value);
}

void TProgressWindow::UpdatePrompt(TSourceSelection ASource, const QString &AHint, const QString &APrompt,
                                    qint64 FileSize)
{
    Model.UpdatePrompt(ASource, AHint, APrompt, FileSize);
    // This shows the new prompt at once in a visible window, where most setters leave it to the
    // next timer tick.
    if (isVisible())
        UpdateView();
}

void TProgressWindow::UpdateView()
{
    // The order below matters: the percentage label must have its width before the room for the
    // hint is computed, and the subject must have its own before the action is placed after it.
    const TProgressDisplay &u = Model.UpdateStatus;
    setAutoText(FileLabel, u.Subject);
    StatusLabel1->setText(u.Status1);
    StatusLabel2->setText(u.Status2);
    const int barRight = FileBar->x() + FileBar->width();
    setRightText(SpeedLabel, SpeedLabelText(u.Speed, u.ElapsedTime), barRight);
    FileBar->SetPosition(u.Single);
    setRightText(FilePercentLabel, FilePercentText(u.Single, u.FSize, Model.FAction),
                 barRight - ScaleToForm(5, this));
    TotalBar->SetPosition(u.Total);
    setRightText(TotalPercentLabel, TotalPercentText(u.Total, u.TotAmount), barRight);
    // The current item, shortened to the room left of the file percentage.
    const int room = FileBar->width() - FilePercentLabel->width() - ScaleToForm(10, this);
    const QFontMetrics fm = HintLabel->fontMetrics();
    bool shortened = false;
    // With a 550 wide bar, a 30 wide percentage and a gap of 10, the hint gets 510 pixels. When it
    // has to be shortened, the full text goes into the tooltip; otherwise the tooltip is emptied.
    const QString hint = ShortenHintText(
        u.Hint, [&fm](const QString &s) { return fm.horizontalAdvance(s); }, room, &shortened);
    HintLabel->setText(hint);
    HintLabel->resize(qMax(room, 0), HintLabel->height());
    SetHint(HintLabel, shortened ? u.Hint : QString());
    // The action follows the subject.
    const int actionLeft = FileLabel->text().isEmpty()
                               ? FileLabel->x()
                               : FileLabel->x() + FileLabel->width() - ScaleToForm(3, this);
    // With the subject at 10 and 82 wide, the action starts at 10 + 82 - 3 = 89; with no subject
    // it takes the place at 10 itself.
    ActionLabel->move(actionLeft, ActionLabel->y());
    setAutoText(ActionLabel, u.Action);
    // An on-top window is brought forward again on each refresh, but not over a question that is
    // open, nor after the user has minimised it.
    if (isVisible() && FLockStatus == lsNormal && !Minimized && ShowOnTop)
        raise();
}

void TProgressWindow::tmUpdateTimer()
{
    if (isVisible() && AutoUpdate)
        UpdateView();
    // While the user works in another application, the title carries the progress, such as "42% =>
    // " and the destination; once this application is active, it goes back to the plain title.
    if (QGuiApplication::applicationState() == Qt::ApplicationActive)
        Application().SetTitle(AppTitle);
    else
        Application().SetTitle(QString::number(Model.UpdateStatus.Total) + QStringLiteral("% => ") +
                               DestLabel->text());
    // The host takes unsigned numbers, and a negative value converted directly would turn into a
    // huge one, hence the floor at 0.
    if (FHost)
        FHost->UpdateTaskBar(unsigned(qMax(Model.UpdateStatus.Total, 0)), unsigned(qMax(TotalBar->Max(), 0)));
}

// ---- buttons ----------------------------------------------------------------------------

void TProgressWindow::ButtonClick()
{
    if (FLockStatus == lsQuestion)
        return;
    // On the result screen the same button means "done": setting CloseWin is enough to end the
    // loop in ShowStatus.
    if (!Button->Cancel()) {
        CloseWin = true;
        return;
    }
    // In this state the engine is told to stop without a question first.
    if (FLockStatus == lsExternal) {
        PostMessage(FHandle, WM_STOPPROGRAM, 1);
        return;
    }
    if (IsBackup && FHost && FHost->IdleBackup())
        return;
    // The engine is paused before the question appears, so the run doesn't go on while the user
    // decides. Each answer below posts a message that follows this up: cancel, or pause with 0 to
    // resume.
    PostMessage(FHandle, WM_PAUSEBACKUP, 1);
    tmUpdate->SetEnabled(false);
    bool confirmed;
    int which = 0;
    if (IsAutoTask) {
        const int r = ShowSelectDialogAt(ControlBottomRightPt(Button, QPoint(10, 50)), windowTitle(), rsAutoCancel(),
                                         TMsgDlgType::Confirmation, TFontStyle::Bold, {rsOnlyCurrent(), rsCancelAll()},
                                         QString(), 0, 0, rsContinue());
        // A negative result means the user chose to continue. Otherwise the number of the choice
        // travels with WM_CANCELBACKUP, so the engine can tell the current task from all of them;
        // the plain question sends 0.
        confirmed = r >= 0;
        which = r;
    } else {
        confirmed = ConfirmDialogAt(ControlTopRightPt(Button, QPoint(10, -100)), rsConfirmCancel(), TMsgDlgBtn::No);
    }
    if (confirmed) {
        Stopped = true;
        PostMessage(FHandle, WM_CANCELBACKUP, which);
    } else {
        PostMessage(FHandle, WM_PAUSEBACKUP, 0);
    }
    tmUpdate->SetEnabled(true);
}

void TProgressWindow::PauseBtnClick()
{
    if (FLockStatus != lsNormal)
        return;
    Paused = !Paused;
    PostMessage(FHandle, WM_PAUSEBACKUP, Paused ? 1 : 0);
    if (Paused) {
        SetHint(PauseBtn, rsContinue());
        PauseBtn->SetGlyph(glyph(3));
        setTaskBarState(tbpsPaused);
    } else {
        SetHint(PauseBtn, rsPause());
        PauseBtn->SetGlyph(glyph(4));
        setTaskBarState(tbpsNormal);
    }
    // While paused, cancelling is disabled and the display stands still; the timer follows the
    // button's state, so resuming brings both back.
    Button->setEnabled(!Paused);
    tmUpdate->SetEnabled(Button->isEnabled());
}

void TProgressWindow::MinimizeBtnClick()
{
    if (FLockStatus != lsNormal || FHandle.isNull())
        return;
    // The window does not minimise itself: it asks the engine, passing on whether the run is
    // paused. The flag set below keeps UpdateView from raising the window until FormShow clears
    // it.
    PostMessage(FHandle, WM_MINIMIZEBACKUP, Paused ? 1 : 0);
    Minimized = true;
}

void TProgressWindow::ViewLogClick()
{
    // Ends the wait in ShowStatus just as the done button does, with ShowLog making the difference
    // in the result code.
    CloseWin = true;
    ShowLog = true;
}

void TProgressWindow::KeyDown(QKeyEvent *event)
{
    // Only F11 on its own counts. The keypad modifier is masked out because it is not a key the
    // user holds down, while Shift, Ctrl or Alt make this another key combination.
    if (event->key() != Qt::Key_F11 || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return;
    event->accept();
    InfoDialog(ProgressInfoText(Button->Cancel(), TotalPercentLabel->text(), StatusLabel1->text(),
                                StatusLabel2->text()),
               0);
}

// ---- questions --------------------------------------------------------------------------

bool TProgressWindow::Confirm(const QString &Msg)
{
    // While a dialog is open, this state makes the window's cancel, pause and minimise buttons
    // ignore clicks and stops UpdateView from raising the window over the dialog. ShowError and
    // GetPassword do the same.
    FLockStatus = lsQuestion;
    const bool r = ConfirmDialog(Msg);
    FLockStatus = lsNormal;
    return r;
}

void TProgressWindow::ShowError(const QString &Msg)
{
    FLockStatus = lsQuestion;
    ErrorDialog(Msg, 0);
    FLockStatus = lsNormal;
}

TModalResult TProgressWindow::GetPassword(const QString &Title, const QString &Prompt, bool Skip, QByteArray &Pwd)
{
    FLockStatus = lsQuestion;
    const TModalResult r = InputPassword(Title, Prompt, Skip, Pwd);
    FLockStatus = lsNormal;
    return r;
}

TModalResult TProgressWindow::GetPassword(const QString &Title, const QString &Prompt, bool Skip, bool Enc,
                                           QByteArray &Pwd, int &EncMode)
{
    // This overload asks for the password alone: Enc has no effect, and EncMode keeps the value
    // the caller gave it.
    Q_UNUSED(Enc);
    Q_UNUSED(EncMode);
    return GetPassword(Title, Prompt, Skip, Pwd);
}

// ---- end of a run -----------------------------------------------------------------------

int TProgressWindow::ShowStatus(TResultStatus Mode, const QString &Hint, const QString &AStatus1,
                                 const QString &AStatus2, TColor AColor, int Wait)
{
    // Turns the progress window into a result screen, waits if the plan asks for it, closes the
    // window and returns the user's choices as one code. The refresh timer is stopped first, so no
    // tick can overwrite the result texts.
    SetModalResult(mrNone);
    tmUpdate->SetEnabled(false);
    // A run that ended its progress first (Terminate, as a cancelled run does) closed the
    // window: that close is no answer to this screen.
    CloseWin = false;
    IsActive = true;
    // From here on CloseStatus takes effect and CloseQuery no longer turns a close into a cancel
    // question.
    AutoUpdate = false;
    FLockStatus = lsNormal;
    TProgressDisplay &u = Model.UpdateStatus;
    // A run that got through shows 100 even if its last reported value was lower; a cancelled or
    // incomplete one keeps the figure it reached.
    if (Mode != TResultStatus::Cancel && !RunIncomplete)
        u.Total = 100;
    Application().SetTitle(AppTitle);
    if (FHost)
        FHost->UpdateTaskBar(unsigned(qMax(u.Total, 0)), unsigned(qMax(TotalBar->Max(), 0)));
    Model.SetSourceType(TSourceSelection::None);
    Model.SetAction(TFileAction::None);
    if (!Hint.isEmpty())
        u.Action = Hint;
    HintLabel->hide();
    setAutoText(TotalLabel, rsStatus());
    u.Status1 = AStatus1;
    // An empty second line keeps the text already there, whereas the first line is replaced in
    // every case.
    if (!AStatus2.isEmpty())
        u.Status2 = AStatus2;
    // The caller's colour, made readable under the active style.
    for (QLabel *l : {StatusLabel1, StatusLabel2})
        SetStyledFontColor(l, AColor);
    placeStatusLines();
    UpdateView();
    Model.UseFirstStatus = true;
    // Must come after UpdateView, which sets this bar from the model and would undo it.
    FileBar->SetPosition(0);

    unsigned beep;
    int glyphIndex;
    switch (Mode) {
    case TResultStatus::OK: beep = 0; glyphIndex = 2; break;
    case TResultStatus::Error:
    case TResultStatus::Warning: beep = 0x30; glyphIndex = 1; break; // MB_ICONEXCLAMATION
    default: beep = 0x10; glyphIndex = 0; break;        // MB_ICONHAND
    }
    PauseBtn->hide();
    MinimizeBtn->hide();
    Button->setText(rsDone());
    // With Cancel off, a click ends the wait and asks nothing; as the default button it also
    // answers to Enter.
    Button->SetCancel(false);
    Button->SetDefault(true);
    Button->SetGlyph(glyph(glyphIndex));
    Button->setEnabled(true);

    const TProgressViewSettings view = FHost ? FHost->ViewSettings() : TProgressViewSettings{};
    // The caller's wait is only a proposal: the result, the action chosen now, the one preset in
    // ShowProgress and the host's setting all have a say. The plan below must be made from the
    // adjusted value.
    Wait = EffectiveStatusWait(Mode, Wait, !rgAction->isHidden(), rgAction->ItemIndex(), SelAction,
                               view.AutoWaitTime);
    if (view.PlaySound && (!FHost || FHost->SoundOn()))
        MessageBeep(beep);

    const TStatusWaitPlan plan = StatusWaitPlan(Mode, Wait);
    // Both are answers read after the loop, so anything left from an earlier result screen is
    // cleared first.
    ShowLog = false;
    cbRepeat->setChecked(false);
    if (plan.Shown) {
        if (plan.Counting) {
            // The caption reads "Done" until the first tick shows the seconds left.
            CloseCount = plan.Countdown;
            tmWait->SetEnabled(true);
        }
        // A screen that closes by itself offers neither the log nor a repeat; those appear only
        // when it waits for the user.
        ViewLog->setVisible(!plan.Counting);
        cbRepeat->setVisible(!plan.Counting && Mode != TResultStatus::OK);
        // right-aligned by its text, and never wider than the room left of the window's edge
        const int room = cbRepeat->fontMetrics().horizontalAdvance(cbRepeat->text()) + 45;
        // A text 60 pixels wide gives a room of 105, so in a window 571 wide the box starts at
        // 466.
        cbRepeat->setGeometry(width() - room, cbRepeat->y(), room, cbRepeat->height());
        if (!isVisible())
            showForInput();
        if (!plan.Counting) {
            // It waits for its user: it takes the keyboard, so Enter presses its button.
            raise();
            activateWindow();
            Button->setFocus(Qt::ActiveWindowFocusReason);
        }
        QApplication::processEvents();
        // The window waits for its user in a loop of its own: it says so, so that a test's
        // modal driver finds it (and its watchdog closes it) as it does a modal dialog.
        setProperty("orvWaitLoop", true);
        // CloseWin is set by the done and log buttons, by CloseStatus and by closeEvent, which
        // also covers the countdown. Events are handled about every 100 ms, so a click takes
        // effect with hardly any delay and the loop uses little processor time. Sleep, when set,
        // replaces the thread's own sleep.
        while (!CloseWin) {
            if (Sleep)
                Sleep(100);
            else
                QThread::msleep(100);
            QApplication::processEvents();
        }
        setProperty("orvWaitLoop", false);
    }
    // Cleared before close(), so that CloseQuery lets the window go.
    IsActive = false;
    tmWait->SetEnabled(false);
    if (isVisible())
        close();

    const int result = StatusResultCode(Mode, cbRepeat->isChecked(), rgAction->ItemIndex(), ShowLog);
    ResetView();
    setTaskBarState(tbpsNoProgress);
    return result;
}

void TProgressWindow::tmWaitTimer()
{
    // With a countdown of 10 the first tick, a second later, shows 9. At 0 the timer stops and
    // close() leads through closeEvent to CloseWin, which releases the loop in ShowStatus.
    --CloseCount;
    Button->setText(CountdownCaption(CloseCount));
    if (CloseCount <= 0) {
        tmWait->SetEnabled(false);
        close();
    }
}

int TProgressWindow::Terminate()
{
    setTaskBarState(tbpsNoProgress);
    const int result = ActionResultCode(rgAction->ItemIndex());
    // Back to idle: a window left open would keep the engine's window disabled.
    tmUpdate->SetEnabled(false);
    // Must come before close(): with IsActive still set, CloseQuery would ask about cancelling and
    // refuse to close.
    IsActive = false;
    if (isVisible())
        close();
    ResetView();
    return result;
}

void TProgressWindow::CloseStatus()
{
    // During a run AutoUpdate is on and the call does nothing; it dismisses only a result screen.
    if (!AutoUpdate)
        CloseWin = true;
}

// ---- position and texts ----------------------------------------------------------------

void TProgressWindow::LoadFromIni(const QString &AIniName)
{
    // The name is remembered for SaveToIni; an empty one turns off both loading and saving.
    FIniName = AIniName;
    if (FIniName.isEmpty())
        return;
    try {
        TMemIniFile ini(FIniName);
        // Missing entries fall back to the present position. The values are only stored here;
        // FormShow picks the pair that fits the number of screens and applies it.
        Top1 = ini.ReadInteger(IniSection, QStringLiteral("Top"), geometry().y());
        Top2 = ini.ReadInteger(IniSection, QStringLiteral("Top2"), geometry().y());
        Left1 = ini.ReadInteger(IniSection, QStringLiteral("Left"), geometry().x());
        Left2 = ini.ReadInteger(IniSection, QStringLiteral("Left2"), geometry().x());
        const int w = ini.ReadInteger(IniSection, QStringLiteral("Width"), ClientWidth());
        // A width under half the present one is ignored, so a damaged or tiny entry can't make the
        // window unusable: at 571 the limit is 285, so 284 is dropped and 285 accepted.
        if (w >= ClientWidth() / 2)
            SetClientWidth(w);
    } catch (const std::exception &) {
        // An unreadable settings file leaves the window where it is.
    }
}

void TProgressWindow::SaveToIni()
{
    if (FIniName.isEmpty())
        return;
    try {
        TMemIniFile ini(FIniName);
        // Both pairs are written, though closeEvent has updated just one of them, so the position
        // for the other number of screens is kept.
        ini.WriteInteger(IniSection, QStringLiteral("Top"), Top1);
        ini.WriteInteger(IniSection, QStringLiteral("Top2"), Top2);
        ini.WriteInteger(IniSection, QStringLiteral("Left"), Left1);
        ini.WriteInteger(IniSection, QStringLiteral("Left2"), Left2);
        ini.WriteInteger(IniSection, QStringLiteral("Width"), ClientWidth());
        // The values are held in memory until this call writes them to disk.
        ini.UpdateFile();
    } catch (const std::exception &) {
        // The position is a convenience: a failed save must not end the run.
    }
}

void TProgressWindow::ResetPosition()
{
    SetLeftTop(50, 50);
}

void TProgressWindow::ResetSize()
{
    // The width is the original one, converted by screenChanged if the screen's resolution
    // differs, while the height comes from the parts shown at the moment.
    SetClientSize(DefWidth, layoutHeight());
}

void TProgressWindow::WriteVersion(const QString &AVersion, const QString &AUser)
{
    setAutoText(VersionLabel, AVersion);
    setAutoText(UserLabel, AUser);
}
