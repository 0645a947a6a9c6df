/*
 * Walks through windows of the running application, checks the layout and keyboard handling of the
 * states it brings up and saves a picture of them. open() runs the caller's function while a timer
 * looks for a window that was not there before, hands it to visit() and then closes it. visit()
 * shoots the pages and lets followButtons() press buttons, which calls open() again with a smaller
 * depth, so the recursion ends at depth 0. Seen windows, pressed buttons and written shots are
 * kept for the life of the Gallery, so earlier calls change what later ones visit. Event loops run
 * inside most steps and a window can vanish in them, hence the QPointer guards.
 */
#include "Gallery.h"
#include "ModalDriver.h"
#include "ShotChecks.h"

#include "ui/Form.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QFontMetrics>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace orvtest {

namespace {

// Ends up in failure messages and in the names of the PNGs, so widgets without an object name
// share their class name there.
QString label(QWidget *w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

bool shown(QWidget *w, QWidget *window) { return w->isVisibleTo(window) && w->isVisible(); }

// Answers every modal window that shows while it lives, except those open when it started, with
// Cancel: a question a check raises must not block the test.
class ModalCloser
{
public:
    // Remembers the windows already open, and keep even if it is not visible yet, so that the
    // window under test is not itself dismissed when it is modal.
    explicit ModalCloser(QWidget *keep)
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible())
                m_keep.insert(w);
        m_keep.insert(keep);
        m_timer.setInterval(50);
        // The timer fires inside the event loop of a blocking exec() too, which is what lets it
        // end a question that the caller is still waiting on.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget *w = QApplication::activeModalWidget();
            if (!w || m_keep.contains(w))
                return;
            titles << w->windowTitle();
            if (auto *d = qobject_cast<QDialog *>(w))
                d->done(QDialog::Rejected);
            // Covers modal windows that are not a QDialog, and dialogs still visible after done().
            if (w->isVisible())
                w->hide();
        });
        m_timer.start();
    }
    // The windows answered so far, in order; checkKeyboard() fails when Tab raised one.
    QStringList titles;

private:
    // Compared by address, not dereferenced, so a window destroyed in the meantime does no harm
    // here.
    QSet<QWidget *> m_keep;
    QTimer m_timer;
};

// A visible top-level window that was not there before (the active modal one first).
QWidget *newWindow(const QSet<QWidget *> &before)
{
    // The modal window comes first because it blocks input to the others: with two new windows,
    // the walk has to deal with that one.
    if (QWidget *m = QApplication::activeModalWidget(); m && !before.contains(m) && m->isVisible())
        return m;
    // Menus, tooltips and popups are top-level widgets as well, but they are not windows to visit.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && !before.contains(w) && !qobject_cast<QMenu *>(w)
            && !w->inherits("QTipLabel") && w->windowType() != Qt::ToolTip && w->windowType() != Qt::Popup)
            return w;
    return nullptr;
}

// Containers such as frames and group boxes do not count, since they may lie around or behind
// other widgets; neither do labels without text.
bool isControl(QWidget *w)
{
    return qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w)
           || qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QAbstractItemView *>(w)
           || qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QTextEdit *>(w)
           || (qobject_cast<QLabel *>(w) && !qobject_cast<QLabel *>(w)->text().isEmpty());
}

// The part of a control that shows something: a check box, a radio button or a label shows its
// text from the left and leaves the rest of its room empty.
QRect inked(QWidget *w)
{
    // In the parent's coordinates, so results can be compared between siblings but not across
    // parents.
    QRect r = w->geometry();
    const QFontMetrics fm(w->font());
    // The ampersand that marks an accelerator takes no room on the screen, so it is removed before
    // measuring.
    auto plain = [](QString t) { return t.remove(QLatin1Char('&')); };
    if (qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w)) {
        const QString t = plain(static_cast<QAbstractButton *>(w)->text());
        // A check box 300 pixels wide whose text measures 80 counts as 22 + 80 = 102 wide; qMin
        // keeps a cramped one at its real width.
        r.setWidth(qMin(r.width(), 22 + fm.horizontalAdvance(t)));
    } else if (auto *l = qobject_cast<QLabel *>(w); l && !l->wordWrap() && (l->alignment() & Qt::AlignLeft)) {
        int widest = 0;
        for (const QString &line : plain(l->text()).split(QLatin1Char('\n')))
            widest = qMax(widest, fm.horizontalAdvance(line));
        r.setWidth(qMin(r.width(), widest + 2));
    }
    return r;
}

// The page widget of a stack that holds w (w itself or one of its ancestors).
void bringForward(QWidget *w)
{
    // Goes on up to the window instead of stopping at the first stack, because a page may sit in a
    // stack that is itself on a hidden page of another.
    for (QWidget *p = w; p && !p->isWindow(); p = p->parentWidget())
        if (auto *stack = qobject_cast<QStackedWidget *>(p->parentWidget()))
            stack->setCurrentWidget(p);
}

} // namespace

void checkNoOverlap(QWidget *window)
{
    // Children are compared per parent, the window first, since their geometries share one
    // coordinate system only there.
    QList<QWidget *> parents{window};
    for (QWidget *w : window->findChildren<QWidget *>())
        if (!w->isWindow())
            parents << w;
    for (QWidget *parent : parents) {
        QList<QWidget *> kids;
        for (QObject *o : parent->children())
            if (auto *w = qobject_cast<QWidget *>(o); w && !w->isWindow() && shown(w, window) && isControl(w))
                kids << w;
        for (int i = 0; i < kids.size(); ++i)
            for (int j = i + 1; j < kids.size(); ++j) {
                // Up to 2 pixels of overlap in either direction pass. Controls at x 0 and x 97,
                // the first 100 wide, share 3 columns and fail if they also share more than 2
                // rows; at x 98 they share 2 and pass.
                const QRect common = inked(kids[i]).intersected(inked(kids[j]));
                EXPECT_FALSE(common.width() > 2 && common.height() > 2)
                    << label(window).toStdString() << ": " << label(kids[i]).toStdString() << " and "
                    << label(kids[j]).toStdString() << " overlap";
            }
    }
}

void checkKeyboard(QWidget *window)
{
    const std::string name = label(window).toStdString();
    // Enter: only the button with the Default role, never an auto-default one
    if (qobject_cast<TForm *>(window)) {
        int defaults = 0;
        for (QPushButton *b : window->findChildren<QPushButton *>()) {
            // findChildren() also returns the buttons of dialogs owned by this window; those are
            // judged when their own window is checked.
            if (b->window() != window || !shown(b, window))
                continue;
            EXPECT_FALSE(b->autoDefault()) << name << ": " << label(b).toStdString() << " is auto-default";
            if (auto *tb = qobject_cast<TButton *>(b); tb && tb->Default())
                ++defaults;
        }
        EXPECT_LE(defaults, 1) << name << ": more than one button has the Default role";
    }

    // Tab: every enabled control that takes focus, once
    // Tab reaches one button of a group of exclusive buttons (radio buttons); the arrows move
    // within the group
    auto stop = [](QWidget *w) -> QObject * {
        // Maps a widget to the object that stands for its Tab stop: the exclusive group, the
        // parent of auto-exclusive buttons, or the widget itself. Three radio buttons in one box
        // thus share a key, and reaching one of them counts for the three.
        auto *b = qobject_cast<QAbstractButton *>(w);
        if (!b || !b->isCheckable())
            return w;
        if (b->group() && b->group()->exclusive())
            return b->group();
        return b->autoExclusive() ? b->parent() : w;
    };
    QList<QWidget *> expected;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        // A widget with a focus proxy passes the focus on and would not show up as the focus
        // widget, so it is not expected.
        if (w->window() != window || !shown(w, window) || !w->isEnabled() || w->focusProxy()
            || (w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus)
            continue;
        expected << w;
    }
    if (expected.isEmpty())
        return;
    // Leaving a field may raise a question; it is cancelled so the walk goes on, and its title is
    // reported below.
    ModalCloser closer(window);
    QPointer<QWidget> keep = window;
    window->activateWindow();
    QTest::qWaitForWindowActive(window, 2000);
    expected.first()->setFocus(Qt::TabFocusReason);
    QList<QWidget *> reached;
    // the walk ends where it comes back; a radio group's stop may be another button than the one
    // counted above, so the bound is every widget of the window
    const qsizetype bound = window->findChildren<QWidget *>().size() + 2;
    for (qsizetype i = 0; i < bound && keep; ++i) {
        QWidget *f = QApplication::focusWidget();
        // Without focus, or with the focus in another window, further Tabs would say nothing about
        // this window.
        if (!f || f->window() != window)
            break;
        if (reached.contains(f))
            break;
        reached << f;
        QTest::keyClick(f, Qt::Key_Tab);
    }
    // The widgets collected in expected and reached went with the window, so they must not be
    // touched any more.
    if (!keep)
        return;
    QSet<QObject *> stopsReached;
    for (QWidget *w : reached)
        stopsReached.insert(stop(w));
    QStringList missing;
    for (QWidget *w : expected)
        if (!stopsReached.contains(stop(w)))
            missing << label(w);
    // Unnamed widgets are listed by class name, which can repeat.
    missing.removeDuplicates();
    EXPECT_TRUE(missing.isEmpty()) << name << ": Tab does not reach " << missing.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(closer.titles.isEmpty())
        << name << ": Tab raised " << closer.titles.join(QStringLiteral(", ")).toStdString();
    // Leaves the focus at a known place; shootOne() takes its picture after this.
    expected.first()->setFocus(Qt::TabFocusReason);
}

Gallery::Gallery(const QString &tag) : m_tag(tag) {}

void Gallery::shootOne(QWidget *window, const QString &name)
{
    SCOPED_TRACE(name.toStdString());
    // Lets pending layout and show events take effect before positions are measured, notably after
    // a page was turned.
    QApplication::processEvents();
    {
        // the checks' findings, less those listed as known
        ::testing::TestPartResultArray found;
        {
            ::testing::ScopedFakeTestPartResultReporter catcher(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &found);
            // The catcher lives for this inner block only. It must be gone before the findings are
            // reported again below, or they would land in the array instead of failing the test.
            checkReadable(window);
            checkNoOverlap(window);
            checkKeyboard(window);
        }
        for (int i = 0; i < found.size(); ++i) {
            const ::testing::TestPartResult &r = found.GetTestPartResult(i);
            const QString text = QString::fromUtf8(r.message());
            bool isKnown = false;
            // One entry of known is enough, and it may match anywhere in the message.
            for (const QString &k : known)
                isKnown = isKnown || text.contains(k);
            if (isKnown)
                fprintf(stderr, "gallery: known fault: %s\n", qPrintable(text.section(QLatin1Char('\n'), -1)));
            else
                ADD_FAILURE_AT(r.file_name() ? r.file_name() : "", r.line_number()) << r.message();
        }
    }
    const QString dir = ModalDriver::screenshotDir() + QStringLiteral("/gallery");
    QDir().mkpath(dir);
    const QString file = m_tag + QLatin1Char('-') + name + QLatin1Char('-') + scaleTag() + QStringLiteral(".png");
    EXPECT_TRUE(window->grab().save(dir + QLatin1Char('/') + file)) << file.toStdString();
    m_shots << file;
}

void Gallery::shootAll(QWidget *window, const QString &name)
{
    shootOne(window, name);
    // every page of its tabs and page stacks (not Qt's own stacks inside a tab widget)
    QList<QWidget *> switchers;
    // Named widgets only: the name becomes part of the shot's file name, and Qt's internal stacks
    // have names beginning with "qt_".
    for (QWidget *w : window->findChildren<QWidget *>())
        if (w->window() == window && !w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
            if (qobject_cast<QTabWidget *>(w) || qobject_cast<QStackedWidget *>(w))
                switchers << w;
    for (QWidget *s : switchers) {
        auto *tabs = qobject_cast<QTabWidget *>(s);
        auto *stack = qobject_cast<QStackedWidget *>(s);
        const int count = tabs ? tabs->count() : stack->count();
        const int was = tabs ? tabs->currentIndex() : stack->currentIndex();
        if (count < 2)
            continue;
        bringForward(s);
        for (int i = 0; i < count; ++i) {
            // The current page was already in front for a shot of the window as it stood.
            if (i == was)
                continue;
            if (tabs) {
                if (!tabs->isTabEnabled(i) || !tabs->isTabVisible(i))
                    continue;
                tabs->setCurrentIndex(i);
            } else {
                stack->setCurrentIndex(i);
            }
            if (!shown(s, window))
                continue;
            // Page 2, counted from 0, of a stack named "pages" in "prefs" is shot as
            // "prefs-pages2".
            shootOne(window, name + QLatin1Char('-') + label(s) + QString::number(i));
        }
        if (tabs)
            tabs->setCurrentIndex(was);
        else
            stack->setCurrentIndex(was);
    }
}

void Gallery::followButtons(QWidget *window, const QString &name, int depth)
{
    // With depth 2, buttons of the visited window open windows at depth 1, whose buttons open
    // windows at depth 0; those are still shot, but their buttons are not pressed.
    if (depth <= 0)
        return;
    // Guarded pointers, because a click can destroy buttons that are still to come in the list.
    QList<QPointer<QAbstractButton>> buttons;
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
        if (b->window() == window)
            buttons << b;
    for (const QPointer<QAbstractButton> &b : buttons) {
        // visit() calls this once per tab page, so a button outside the tabs comes up again each
        // time; m_pressed keeps it from being pressed twice.
        if (!b || !shown(b, window) || !b->isEnabled() || m_pressed.contains(b))
            continue;
        const QString text = b->text().remove(QLatin1Char('&')).trimmed();
        // Accepts three dots or the single ellipsis character: "&Add..." is tested as "Add...".
        // The skip callback is asked afterwards and so overrules follow.
        if (!text.endsWith(QLatin1String("...")) && !text.endsWith(QChar(0x2026)) && !(follow && follow(b)))
            continue;
        if (skip && skip(b))
            continue;
        m_pressed.insert(b);
        QPointer<QAbstractButton> button = b;
        open([button] {
            if (button)
                button->click();
        }, name + QLatin1Char('.') + label(b), depth - 1);
        // newWindow() passes over menus, so one that a button dropped is still open here and would
        // take the next input.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *menu = qobject_cast<QMenu *>(w); menu && menu->isVisible())
                menu->hide();
        if (!window->isVisible())
            return;
    }
}

void Gallery::visit(QWidget *window, const QString &name, int depth)
{
    // Shots come before the buttons, so the pictures show the window before any of them has
    // changed it.
    shootAll(window, name);
    followButtons(window, name, depth);
    // the pages behind tabs and stacks hold buttons too
    for (QTabWidget *tabs : window->findChildren<QTabWidget *>()) {
        if (tabs->window() != window || tabs->objectName().isEmpty())
            continue;
        const int was = tabs->currentIndex();
        bringForward(tabs);
        for (int i = 0; i < tabs->count() && window->isVisible(); ++i) {
            // The page at was had its turn in the call before this loop; followButtons() ignores
            // buttons on hidden pages, hence a call per page.
            if (i == was || !tabs->isTabEnabled(i))
                continue;
            tabs->setCurrentIndex(i);
            followButtons(window, name, depth);
        }
        if (window->isVisible())
            tabs->setCurrentIndex(was);
    }
}

bool Gallery::open(const std::function<void()> &opener, const QString &name, int depth)
{
    // Taken before the opener runs; what is visible later and not in this set counts as opened by
    // it.
    QSet<QWidget *> before;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            before.insert(w);
    bool visited = false;
    QTimer poll;
    poll.setInterval(20);
    // Has to be a timer: an opener that calls exec() does not return until the window closes, so
    // the visit and the closing happen from within its event loop.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (visited)
            return;
        QWidget *w = newWindow(before);
        if (!w)
            return;
        // The visit runs event loops of its own; a poll still ticking would fire during them.
        poll.stop();
        visited = true;
        QPointer<QWidget> window = w;
        QTest::qWaitForWindowExposed(w, 2000);
        w->activateWindow();
        QTest::qWaitForWindowActive(w, 2000);
        // a nested window reached from several places is shot once
        const QString key = QString::fromLatin1(w->metaObject()->className()) + w->windowTitle();
        // At the default depth, a window opened directly by a test is visited even if seen before,
        // while one behind a button arrives with depth 1 and is visited once. The Esc check and
        // the closing below happen either way.
        if (!m_seen.contains(key) || depth >= 2) {
            m_seen.insert(key);
            visit(w, name, depth);
        }
        if (!window)
            return;
        // Esc, as the form kit defines it: it closes a form with a visible Cancel button
        auto *form = qobject_cast<TForm *>(window.data());
        // A TForm without a Cancel button may stay open on Esc; other dialogs are expected to
        // close.
        const bool cancels = !form || form->CancelButton() != nullptr;
        {
            // Esc may bring up a question about unsaved changes, which would otherwise block here.
            ModalCloser closer(window);
            window->activateWindow();
            QWidget *target = QApplication::focusWidget();
            if (!target || target->window() != window)
                target = window;
            QTest::keyClick(target, Qt::Key_Escape);
            QApplication::processEvents();
        }
        if (window && cancels && qobject_cast<QDialog *>(window.data())) {
            EXPECT_FALSE(window->isVisible()) << name.toStdString() << ": Esc does not close the window";
        }
        if (window && window->isVisible()) {
            // Goes from mild to forceful: done() for dialogs, then close(), which a window can
            // refuse, then hide(), which it cannot.
            ModalCloser closer(window);
            if (auto *d = qobject_cast<QDialog *>(window.data()))
                d->done(QDialog::Rejected);
            if (window && window->isVisible())
                window->close();
            if (window && window->isVisible())
                window->hide();
        }
    });
    poll.start();
    // a window that blocks the walk (a question nobody answers) is closed and fails the test
    QTimer watchdog;
    // The 30 seconds run over the whole call, including the visit and the windows nested in it.
    watchdog.setInterval(30000);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        ADD_FAILURE() << name.toStdString() << ": a window was left open: "
                      << (QApplication::activeModalWidget() ? QApplication::activeModalWidget()->windowTitle()
                                                            : QString())
                             .toStdString();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && !before.contains(w)) {
                if (auto *d = qobject_cast<QDialog *>(w))
                    d->done(QDialog::Rejected);
                if (w->isVisible())
                    w->hide();
            }
        // After the first alarm it checks twice a second, so further windows that appear while the
        // blocked calls unwind are closed quickly.
        watchdog.setInterval(500);
    });
    watchdog.start();
    fprintf(stderr, "gallery: %s\n", qPrintable(name));
    opener();
    // After a modal opener visited is already set and this returns at once; for a window opened
    // without blocking, this wait is the event loop in which the poll finds it, within 1.5
    // seconds.
    QTest::qWaitFor([&] { return visited; }, 1500);
    poll.stop();
    // a window the opener left behind (a second one) is closed
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && !before.contains(w) && !qobject_cast<QMenu *>(w)) {
            if (auto *d = qobject_cast<QDialog *>(w))
                d->done(QDialog::Rejected);
            if (w->isVisible())
                w->hide();
        }
    // Also true for a window that was recognised as seen and merely closed.
    return visited;
}

} // namespace orvtest
