/*
 * Presses Tab through a window and reports the stops, or those that look the same with and without
 * the focus. Both functions share one walk, which calls them before and after each Tab.
 */
#include "TabWalk.h"

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QTest>
#include <QWidget>

namespace orvtest {

namespace {

QString nameOf(const QWidget *w)
{
    return w->objectName().isEmpty() ? QStringLiteral("<%1>").arg(QString::fromLatin1(w->metaObject()->className()))
                                     : w->objectName();
}

// The walk: Visit is called for each stop that has the focus, and again (After) once Tab has
// moved the focus on from it.
template <class F>
void walk(QWidget *from, int Max, F &&Visit)
{
    QWidget *window = from->window();
    from->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    QList<QWidget *> seen;
    for (int i = 0; i < Max; ++i) {
        // Handling the key may delete the control, so it is checked again before the second call.
        QPointer<QWidget> f = QApplication::focusWidget();
        // Any stop seen before ends the walk, not just the first: a, b, c, b gives a, b, c.
        if (!f || f->window() != window || seen.contains(f.data()))
            break;
        seen << f;
        Visit(f.data(), false);
        QTest::keyClick(f.data(), Qt::Key_Tab);
        QApplication::processEvents();
        if (f)
            Visit(f.data(), true);
    }
}

} // namespace

QStringList TabChain(QWidget *from, int Max)
{
    QStringList chain;
    walk(from, Max, [&](QWidget *w, bool after) {
        if (!after)
            chain << nameOf(w);
    });
    return chain;
}

QStringList StopsShowingNoFocus(QWidget *from, int Max)
{
    QStringList plain;
    QImage focused;
    walk(from, Max, [&](QWidget *w, bool after) {
        // The second call for a control compares against the picture its first call stored.
        const QImage now = w->grab().toImage();
        if (!after)
            focused = now;
        else if (now == focused)
            plain << nameOf(w);
    });
    return plain;
}

} // namespace orvtest
