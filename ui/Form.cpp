/*
 * Gives the dialogs their common window behaviour on top of QDialog: modal results, border styles,
 * placement on the screen, keyboard handling and hints. A TButton click hands its result to
 * SetModalResult of its form, which asks CloseQuery and then ends the loop that ShowModal is
 * waiting in. Showing a form runs FormShow, ApplyPosition and KeepFrameInWorkArea in that order.
 * Key presses pass through the form's filter on the application before they reach the focused
 * control, which is how F11, the key preview and the Tab rules work.
 */
#include "Form.h"

#include "StyleUtils.h"
#include "TabStops.h"
#include "FramePlacement.h"

#include "Application.h"
#include "ShowMessageDlg.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QButtonGroup>
#include <QDateTimeEdit>
#include <QHash>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QGuiApplication>

namespace {

// A default button is drawn with the frame that the style also gives the focus: when it has the
// focus it gets the dotted focus rectangle inside as well, so that the focus can be seen on it.
class TDefaultFocusMark : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        // The filter is installed in TButton's constructor, so the watched object is a
        // QPushButton.
        auto *b = static_cast<QPushButton *>(watched);
        if (!b->isDefault() || !b->hasFocus() || !b->window()->testAttribute(Qt::WA_KeyboardFocusChange))
            return false;
        // Calling event() directly does not go through the event filters again, so this does not
        // recurse. Returning true below keeps Qt from painting the button a second time over the
        // mark.
        watched->event(event); // the button as the style draws it
        QPainter p(b);
        p.setPen(QPen(b->palette().color(QPalette::ButtonText), 1, Qt::DotLine));
        // drawRect covers one pixel more than the width and height given, hence 5 against 4: a
        // button of 75 x 25 keeps a margin of 4 pixels on all sides.
        p.drawRect(b->rect().adjusted(4, 4, -5, -5));
        return true;
    }
};

QObject *defaultFocusMark()
{
    static auto *mark = new TDefaultFocusMark;
    return mark;
}

} // namespace

TButton::TButton(QWidget *parent, const QString &caption)
    : QPushButton(caption, parent)
{
    installEventFilter(defaultFocusMark());
    // Buttons in a QDialog start as auto-default, which would let the default mark wander with the
    // focus.
    setAutoDefault(false);
    QPushButton::setDefault(false);
    connect(this, &QPushButton::clicked, this, [this] {
        if (m_modalResult == mrNone)
            return;
        // The form is looked up at the click, so a button may sit in a nested container such as a
        // group box. This slot is connected first and therefore runs before click handlers a
        // dialog adds later.
        if (auto *form = qobject_cast<TForm *>(window()))
            form->SetModalResult(m_modalResult);
    });
}

void TButton::SetDefault(bool on)
{
    m_default = on;
    QPushButton::setDefault(on); // only the frame that marks the default button
    setAutoDefault(false);
}

void TButton::SetGlyph(const QPixmap &glyph)
{
    // Listening starts with the first real glyph; a button whose glyph was cleared and set again
    // comes by here twice, and UniqueConnection keeps it to one connection.
    if (m_glyph.isNull() && !glyph.isNull())
        connect(StyleNotifier(), &TStyleNotifier::StyleApplied, this, &TButton::applyGlyph, Qt::UniqueConnection);
    m_glyph = glyph;
    applyGlyph();
    // The size is in device independent pixels: a 32 pixel glyph with a ratio of 2 is shown at 16.
    if (!glyph.isNull())
        setIconSize(glyph.deviceIndependentSize().toSize());
}

void TButton::applyGlyph()
{
    setIcon(m_glyph.isNull() ? QIcon() : QIcon(StyleGlyph(m_glyph)));
}

void TButton::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    switch (event->type()) {
    case QEvent::StyleChange:
    case QEvent::PaletteChange:
    case QEvent::ApplicationPaletteChange:
        if (!m_glyph.isNull())
            applyGlyph();
        break;
    default:
        break;
    }
}

TForm::TForm(QWidget *parent)
    : QDialog(parent)
{
    setFont(MakeFont(QStringLiteral("Tahoma"), -11));
    applyBorder();
    // The filter sits on the application so that the form sees keys before its child controls do;
    // the destructor takes it off.
    qApp->installEventFilter(this);
}

TForm::~TForm()
{
    // qApp is null when the application object is gone before the form.
    if (qApp)
        qApp->removeEventFilter(this);
}

TModalResult TForm::ShowModal()
{
    m_modalResult = mrNone;
    m_inModal = true;
    setModal(true);
    exec();
    m_inModal = false;
    // The loop can end without a result being set, for instance through QDialog::reject; that
    // counts as cancelled.
    if (m_modalResult == mrNone)
        m_modalResult = mrCancel;
    return m_modalResult;
}

void TForm::SetModalResult(TModalResult mr)
{
    // Set before CloseQuery, because overrides decide by ModalResult. Outside ShowModal the value
    // is just stored and nothing closes.
    m_modalResult = mr;
    if (mr == mrNone || !m_inModal)
        return;
    if (!CloseQuery()) {
        // After a refusal the form is as if nothing was pressed. Were mrOk left here, closing by
        // the title bar would be checked as another OK.
        m_modalResult = mrNone;
        return;
    }
    QDialog::done(mr);
}

void TForm::SetClientSize(int width, int height)
{
    if (m_borderStyle == TFormBorderStyle::bsSizeable || m_borderStyle == TFormBorderStyle::bsSizeToolWin) {
        resize(width, height);
    } else {
        // A fixed size set earlier would clamp the resize, so the limits are opened first and
        // closed again on the new size.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        resize(width, height);
        setFixedSize(width, height);
    }
    if (auto *l = findChild<TAnchorLayout *>(QStringLiteral("orvAnchorLayout"), Qt::FindDirectChildrenOnly))
        l->Arrange();
}

// These four include the window frame. move() in SetLeftTop also counts from the frame, so
// positions read here can be put back there.
int TForm::Left() const { return frameGeometry().x(); }
int TForm::Top() const { return frameGeometry().y(); }
int TForm::OuterWidth() const { return frameGeometry().width(); }
int TForm::OuterHeight() const { return frameGeometry().height(); }

void TForm::SetLeftTop(int left, int top)
{
    move(left, top);
}

void TForm::SetBorderStyle(TFormBorderStyle style)
{
    m_borderStyle = style;
    applyBorder();
}

void TForm::SetStayOnTop(bool on)
{
    m_stayOnTop = on;
    applyBorder();
}

void TForm::applyBorder()
{
    Qt::WindowFlags f;
    switch (m_borderStyle) {
    case TFormBorderStyle::bsNone:
        f = Qt::Dialog | Qt::FramelessWindowHint;
        break;
    case TFormBorderStyle::bsDialog:
        f = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint;
        break;
    case TFormBorderStyle::bsToolWindow:
    case TFormBorderStyle::bsSizeToolWin:
        f = Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint;
        break;
    case TFormBorderStyle::bsSingle:
    case TFormBorderStyle::bsSizeable:
        f = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
            Qt::WindowCloseButtonHint;
        break;
    }
    if (m_stayOnTop)
        f |= Qt::WindowStaysOnTopHint;
    // setWindowFlags hides a visible window, so the state is read before it and show() is called
    // again afterwards.
    const bool wasVisible = isVisible();
    setWindowFlags(f);
    const bool fixed = m_borderStyle != TFormBorderStyle::bsSizeable && m_borderStyle != TFormBorderStyle::bsSizeToolWin;
    if (fixed)
        setFixedSize(size());
    else {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    if (wasVisible)
        show();
}

QScreen *TForm::DefaultScreen() const
{
    QWidget *w = nullptr;
    switch (m_defaultMonitor) {
    case TDefaultMonitor::Desktop:
    case TDefaultMonitor::Primary:
        break;
    case TDefaultMonitor::ActiveForm:
        w = QApplication::activeWindow();
        if (w == this)
            w = nullptr;
        if (!w)
            w = Application().MainForm();
        break;
    case TDefaultMonitor::MainForm:
        w = Application().MainForm();
        break;
    }
    if (w && w != this && w->screen())
        return w->screen();
    return QGuiApplication::primaryScreen();
}

QRect CenterRect(const QRect &outer, const QSize &size)
{
    // An outer area of 1920 x 1080 at 0, 0 and a size of 380 x 150 give the corner 770, 465. A
    // size larger than the area yields a corner left of or above it.
    return QRect(outer.x() + (outer.width() - size.width()) / 2, outer.y() + (outer.height() - size.height()) / 2,
                 size.width(), size.height());
}

QPoint FrameInsideArea(const QRect &frame, const QRect &area)
{
    QPoint p = frame.topLeft();
    if (area.isEmpty())
        return p;
    // Right and bottom come first and left and top last, so a frame too large for the area keeps
    // its upper left corner visible. For an area of 1920 x 1040 at 0, 0, a frame of 400 x 300 at
    // 1700, -20 goes to 1520, 0.
    if (p.x() + frame.width() > area.x() + area.width())
        p.setX(area.x() + area.width() - frame.width());
    if (p.x() < area.x())
        p.setX(area.x());
    if (p.y() + frame.height() > area.y() + area.height())
        p.setY(area.y() + area.height() - frame.height());
    if (p.y() < area.y())
        p.setY(area.y());
    return p;
}

namespace {

// The watch of KeepFrameInWorkArea: an event filter on the window that removes itself once the
// frame is known and inside, or after a few seconds (a platform without frames never knows one).
class TFrameWatch : public QObject
{
public:
    explicit TFrameWatch(QWidget *window) : QObject(window), m_window(window)
    {
        window->installEventFilter(this);
        // the frame may become known without a move of the window: it is looked at now and then
        auto *poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [this] { check(); });
        poll->start(100);
        QTimer::singleShot(5000, this, [this] { deleteLater(); });
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
            check();
        return false;
    }
    void check()
    {
        QWidget *w = m_window;
        // A hidden, maximised, full screen or minimised window is left alone, and the watch stays
        // for a later call.
        if (m_done || !w->isVisible() || (w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
            return;
        // the margins as the window system knows them now (the widget's own may lag behind)
        const QMargins margins = w->windowHandle() ? w->windowHandle()->frameMargins() : QMargins();
        const QRect client = w->geometry();
        const QRect frame = client.marginsAdded(margins);
        QScreen *s = QGuiApplication::screenAt(frame.center());
        if (!s)
            s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
        if (!s)
            return;
        // The shift is found for the frame but applied to the client rectangle, as setGeometry
        // works without the frame. On a screen area starting at 0, a client at y 10 with a top
        // margin of 31 has its frame at -21, so the client moves by 21 to 31.
        const QPoint target = FrameInsideArea(frame, s->availableGeometry());
        if (target != frame.topLeft())
            w->setGeometry(QRect(client.topLeft() + (target - frame.topLeft()), client.size()));
        // the frame is known once the window manager has drawn one; a frameless window has none
        if (!margins.isNull() || (w->windowFlags() & Qt::FramelessWindowHint)) {
            // deleteLater takes effect once control is back in the event loop, so m_done stops
            // further checks until then.
            m_done = true;
            deleteLater();
        }
    }

private:
    QWidget *m_window;
    bool m_done = false;
};

} // namespace

void KeepFrameInWorkArea(QWidget *window)
{
    if (!window || !window->isWindow())
        return;
    // A copy of the child list, since deleting a watch changes the window's own list during the
    // loop.
    const QObjectList kids = window->children();
    for (QObject *c : kids)
        if (dynamic_cast<TFrameWatch *>(c))
            delete c; // one watch, started again
    (new TFrameWatch(window))->check();
}

void TForm::ApplyPosition()
{
    // Before a window was first shown this size may lack the frame; KeepFrameInWorkArea, called
    // next by showEvent, moves back what then sticks out.
    const QSize outer = frameGeometry().size();
    QScreen *screen = DefaultScreen();
    if (!screen)
        return;
    QRect target;
    switch (m_position) {
    case TPosition::poDesigned:
    case TPosition::poDefault:
        return;
    case TPosition::poScreenCenter:
    case TPosition::poDesktopCenter:
        target = CenterRect(screen->availableGeometry(), outer);
        break;
    case TPosition::poMainFormCenter:
    case TPosition::poOwnerFormCenter: {
        // A form without a parent falls back to the main form, and one without a visible reference
        // to the middle of the screen.
        QWidget *ref = m_position == TPosition::poOwnerFormCenter && parentWidget() ? parentWidget()->window()
                                                                                    : Application().MainForm();
        if (ref && ref != this && ref->isVisible()) {
            target = CenterRect(ref->frameGeometry(), outer);
            const QRect area = (ref->screen() ? ref->screen() : screen)->availableGeometry();
            if (target.right() > area.right())
                target.moveRight(area.right());
            if (target.bottom() > area.bottom())
                target.moveBottom(area.bottom());
            if (target.left() < area.left())
                target.moveLeft(area.left());
            if (target.top() < area.top())
                target.moveTop(area.top());
        } else {
            target = CenterRect(screen->availableGeometry(), outer);
        }
        break;
    }
    }
    move(target.topLeft());
}

void TForm::showEvent(QShowEvent *event)
{
    // Spontaneous show events come from the window system, such as after minimising. Placing the
    // form again then would undo a move by the user.
    if (!event->spontaneous()) {
        FormShow();
        ApplyPosition();
        KeepFrameInWorkArea(this);
        // the control that has the focus shows it from the start, not only once Tab was pressed:
        // whoever uses the keyboard sees where Enter and Space go
        setAttribute(Qt::WA_KeyboardFocusChange);
    }
    QDialog::showEvent(event);
}

TButton *TForm::CancelButton() const
{
    for (TButton *b : findChildren<TButton *>())
        if (b->Cancel() && b->isVisible() && b->isEnabled())
            return b;
    return nullptr;
}

TButton *TForm::DefaultButton() const
{
    for (TButton *b : findChildren<TButton *>())
        if (b->Default() && b->isVisible() && b->isEnabled())
            return b;
    return nullptr;
}

void TForm::keyPressEvent(QKeyEvent *event)
{
    // Enter on the numeric pad carries KeypadModifier, which must not make it count as a modified
    // key.
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Escape && mods == Qt::NoModifier) {
        if (TButton *b = CancelButton())
            b->click();
        // Accepted even without a cancel button, and not passed to QDialog, whose own Escape
        // handling would reject the dialog.
        event->accept();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
        // A focused button wins over the default button, so Enter on No does not press Yes.
        auto *focused = qobject_cast<QPushButton *>(QApplication::focusWidget());
        if (focused && focused->window() == this && focused->isVisible() && focused->isEnabled()) {
            focused->click();
            event->accept();
            return;
        }
        if (TButton *b = DefaultButton()) {
            b->click();
            event->accept();
            return;
        }
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TForm::closeEvent(QCloseEvent *event)
{
    if (!CloseQuery()) {
        event->ignore();
        return;
    }
    if (m_inModal) {
        // Closing by the title bar sets no result beforehand, so it is recorded as cancelled.
        if (m_modalResult == mrNone)
            m_modalResult = mrCancel;
        QDialog::done(m_modalResult);
    }
    event->accept();
}

bool TForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyRelease) {
        m_lastPreviewed = nullptr;
        return false;
    }
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto *w = static_cast<QWidget *>(watched);
    auto *key = static_cast<QKeyEvent *>(event);
    // The same event object on its way up to the parents is previewed once. A new event may be
    // built at the address of the last one (a key pressed while a modifier is held has no
    // release in between), so the key and its time tell them apart.
    const bool again = event == m_lastPreviewed && key->key() == m_lastKey && key->modifiers() == m_lastModifiers
                       && key->timestamp() == m_lastTimestamp;
    if (w->window() != this || again)
        return false; // another window's key, or this key again on its way up to the parents
    m_lastPreviewed = event;
    m_lastKey = key->key();
    m_lastModifiers = key->modifiers();
    m_lastTimestamp = key->timestamp();
    if (m_f11Hints && key->key() == Qt::Key_F11 && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        QWidget *focused = QApplication::focusWidget();
        ShowHintBox(HintOf(focused && focused->window() == this ? focused : nullptr));
        return true;
    }
    if (m_keyPreview) {
        const bool wasAccepted = key->isAccepted();
        // Key events arrive accepted, so the flag is cleared to find out whether KeyDown took the
        // key; if not, the old state is put back for the control.
        key->ignore();
        KeyDown(key);
        if (key->isAccepted())
            return true;
        key->setAccepted(wasAccepted);
    }
    // Tab and Shift+Tab: radio groups are one stop each, and no control keeps the key for itself
    if ((key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
        || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    // The checked button of a group can have changed since the last Tab, so the stops are worked
    // out before the focus moves.
    SetRadioTabStops(this);
    if (!PassesTabOn(QApplication::focusWidget()))
        return false;
    focusNextPrevChild(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
    return true;
}

// An empty view leaves the Tab order but can still be clicked. The model has to be in place before
// the call, because the signals are connected to that model object.
void TabStopWhileFilled(QAbstractItemView *view)
{
    const auto update = [view] {
        if (QAbstractItemModel *m = view->model())
            view->setFocusPolicy(m->rowCount(view->rootIndex()) > 0 ? Qt::StrongFocus : Qt::ClickFocus);
    };
    if (QAbstractItemModel *m = view->model()) {
        QObject::connect(m, &QAbstractItemModel::rowsInserted, view, update);
        QObject::connect(m, &QAbstractItemModel::rowsRemoved, view, update);
        QObject::connect(m, &QAbstractItemModel::modelReset, view, update);
        QObject::connect(m, &QAbstractItemModel::layoutChanged, view, update);
    }
    update();
}

bool PassesTabOn(QWidget *focused)
{
    // Goes up from the focused widget, since the focus can sit on an inner part of the control.
    // Read-only text editors give false and leave Tab to Qt.
    for (QWidget *w = focused; w && !w->isWindow(); w = w->parentWidget()) {
        if (qobject_cast<QDateTimeEdit *>(w))
            return true;
        if (auto *p = qobject_cast<QPlainTextEdit *>(w))
            return !p->isReadOnly();
        if (auto *t = qobject_cast<QTextEdit *>(w))
            return !t->isReadOnly();
    }
    return false;
}

int RadioTabStop(const QList<TRadioStopState> &group)
{
    // Three passes in falling priority: checked, focused, then the first enabled button. If button
    // 0 is checked but disabled and none has the focus, button 1 is returned when enabled; -1
    // means the group has no stop.
    for (bool (*pick)(const TRadioStopState &) : {+[](const TRadioStopState &s) { return s.Checked; },
                                                  +[](const TRadioStopState &s) { return s.Focused; },
                                                  +[](const TRadioStopState &) { return true; }})
        for (int i = 0; i < group.size(); ++i)
            if (group[i].Enabled && pick(group[i]))
                return i;
    return -1;
}

void SetRadioTabStops(QWidget *window)
{
    // the groups: exclusive button groups, else the auto-exclusive radio buttons of one parent
    QList<QObject *> keys;
    QHash<QObject *, QList<QRadioButton *>> groups;
    for (QRadioButton *b : window->findChildren<QRadioButton *>()) {
        if (b->window() != window)
            continue;
        // Buttons in a non-exclusive group, or with no exclusivity at all, get no key and keep
        // their own Tab stops.
        QObject *key = b->group() && b->group()->exclusive() ? static_cast<QObject *>(b->group())
                       : b->autoExclusive() && !b->group() ? b->parent()
                                                           : nullptr;
        if (!key)
            continue;
        if (!groups.contains(key))
            keys << key;
        groups[key] << b;
    }
    QWidget *focused = QApplication::focusWidget();
    for (QObject *key : keys) {
        const QList<QRadioButton *> &buttons = groups[key];
        QList<TRadioStopState> states;
        for (QRadioButton *b : buttons)
            states.append({b->isChecked(), b->isEnabled() && b->isVisibleTo(window), b == focused});
        const int stop = RadioTabStop(states);
        for (int i = 0; i < buttons.size(); ++i) {
            const Qt::FocusPolicy was = buttons[i]->focusPolicy();
            if (was == Qt::NoFocus)
                continue;
            // Just the Tab bit changes, so focus by mouse click stays: StrongFocus, 11, becomes 10
            // without the bit and returns to 11 when the button is the stop again.
            buttons[i]->setFocusPolicy(Qt::FocusPolicy(i == stop ? (was | Qt::TabFocus) : (was & ~Qt::TabFocus)));
        }
    }
}

QString TForm::HintOf(QWidget *control) const
{
    return control ? Hint(control) : QString();
}

void TForm::ShowHintBox(const QString &text)
{
    if (!text.isEmpty())
        MessageDialog(text, TMsgDialogType::Custom);
}

void SetHint(QWidget *control, const QString &hint)
{
    // The tool tip is the store that Hint reads, so a text set with setToolTip directly counts as
    // a hint too.
    control->setToolTip(hint);
}

QString Hint(const QWidget *control)
{
    return control ? control->toolTip() : QString();
}
