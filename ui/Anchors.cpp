/*
 * Lays out child widgets when their container changes size. The free functions record a child's
 * bounds, anchors or alignment in the one TAnchorLayout that its parent owns. That object filters
 * the container's events and, on a resize or layout request, hands copies of its entries to
 * ArrangeControls, then applies the computed rectangles. Results are worked out from the recorded
 * design and not from the last position, so a child moved by other code must be rebased or the
 * next arrangement puts it back.
 */
#include "Anchors.h"

#include <QEvent>
#include <QWidget>

void ArrangeControls(const QSize &client, QList<TLayoutItem> &items)
{
    // The space not yet taken by aligned items. QRect's right() and bottom() are inclusive, one
    // less than left plus width or top plus height, hence the + 1 below.
    QRect free(0, 0, client.width(), client.height());
    static constexpr TAlign order[] = {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight,
                                       TAlign::alClient};
    for (TAlign kind : order) {
        for (TLayoutItem &it : items) {
            if (it.Align != kind)
                continue;
            // A hidden item takes no space, so the items after it close the gap.
            if (!it.Visible) {
                it.Result = it.Design;
                continue;
            }
            const int w = it.Design.width();
            const int h = it.Design.height();
            switch (kind) {
            case TAlign::alTop:
                it.Result = QRect(free.left(), free.top(), free.width(), h);
                free.setTop(free.top() + h);
                break;
            case TAlign::alBottom:
                // With a client height of 176, bottom() is 175, so an item 40 high starts at 136
                // and the free area then ends at 135.
                it.Result = QRect(free.left(), free.bottom() + 1 - h, free.width(), h);
                free.setBottom(free.bottom() - h);
                break;
            case TAlign::alLeft:
                it.Result = QRect(free.left(), free.top(), w, free.height());
                free.setLeft(free.left() + w);
                break;
            case TAlign::alRight:
                it.Result = QRect(free.right() + 1 - w, free.top(), w, free.height());
                free.setRight(free.right() - w);
                break;
            case TAlign::alClient:
                // Client items do not reduce the free area, so several of them get the same
                // rectangle. The size is 0 when the edges have used up the space.
                it.Result = QRect(free.topLeft(), QSize(qMax(0, free.width()), qMax(0, free.height())));
                break;
            case TAlign::alNone:
                break;
            }
            it.Result.setWidth(qMax(0, it.Result.width()));
            it.Result.setHeight(qMax(0, it.Result.height()));
        }
    }
    for (TLayoutItem &it : items) {
        if (it.Align != TAlign::alNone)
            continue;
        const int dw = client.width() - it.DesignClient.width();
        const int dh = client.height() - it.DesignClient.height();
        QRect r = it.Design;
        const bool l = it.Anchors.testFlag(TAnchorKind::akLeft);
        const bool rt = it.Anchors.testFlag(TAnchorKind::akRight);
        const bool t = it.Anchors.testFlag(TAnchorKind::akTop);
        const bool b = it.Anchors.testFlag(TAnchorKind::akBottom);
        int x = r.x(), y = r.y(), w = r.width(), h = r.height();
        // For x 10, width 300 and a client grown from 320 to 400, dw is 80: both edges give width
        // 380, right alone gives x 90, neither gives x 50. Left alone changes nothing.
        if (l && rt)
            w = qMax(0, w + dw);
        else if (rt)
            x += dw;
        else if (!l)
            x += dw / 2; // neither edge: keeps its relative position
        if (t && b)
            h = qMax(0, h + dh);
        else if (b)
            y += dh;
        else if (!t)
            y += dh / 2;
        it.Result = QRect(x, y, w, h);
    }
}

TAnchorLayout::TAnchorLayout(QWidget *container)
    : QObject(container), m_container(container)
{
    setObjectName(QStringLiteral("orvAnchorLayout"));
    container->installEventFilter(this);
}

TAnchorLayout *TAnchorLayout::Of(QWidget *container)
{
    if (!container)
        return nullptr;
    // The layout is a child of its container, so it is found again by name and destroyed with it.
    auto *l = container->findChild<TAnchorLayout *>(QStringLiteral("orvAnchorLayout"), Qt::FindDirectChildrenOnly);
    return l ? l : new TAnchorLayout(container);
}

// The reference points into m_entries and holds only until the list next changes.
TAnchorLayout::Entry &TAnchorLayout::entryFor(QWidget *child)
{
    for (Entry &e : m_entries)
        if (e.Widget == child)
            return e;
    Entry e;
    e.Widget = child;
    e.Item.Design = child->geometry();
    e.Item.DesignClient = m_container->size();
    m_entries.append(e);
    return m_entries.last();
}

void TAnchorLayout::SetAnchors(QWidget *child, TAnchors anchors)
{
    Entry &e = entryFor(child);
    e.Item.Anchors = anchors;
    e.Item.Design = child->geometry();
    e.Item.DesignClient = m_container->size();
}

void TAnchorLayout::SetAlign(QWidget *child, TAlign align)
{
    Entry &e = entryFor(child);
    e.Item.Align = align;
    e.Item.Design = child->geometry();
    e.Item.DesignClient = m_container->size();
    // Alignment can change the bounds at once, while newly set anchors match the current geometry
    // and need no arranging.
    Arrange();
}

void TAnchorLayout::Rebase(QWidget *child)
{
    Entry &e = entryFor(child);
    e.Item.Design = child->geometry();
    e.Item.DesignClient = m_container->size();
}

void TAnchorLayout::Arrange()
{
    // Moving children can cause a further request for this container; it is dropped while the loop
    // below runs.
    if (m_arranging)
        return;
    m_arranging = true;
    // Destroyed widgets have become null and must go before the loops below dereference them.
    m_entries.removeIf([](const Entry &e) { return e.Widget.isNull(); });
    QList<TLayoutItem> items;
    for (const Entry &e : m_entries) {
        TLayoutItem it = e.Item;
        // isHidden reports an explicit hide only. isVisible would also be false for every child of
        // a window not yet shown.
        it.Visible = !e.Widget->isHidden();
        items.append(it);
    }
    ArrangeControls(m_container->size(), items);
    for (qsizetype i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].Widget->geometry() != items[i].Result)
            m_entries[i].Widget->setGeometry(items[i].Result);
    m_arranging = false;
}

bool TAnchorLayout::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_container && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        Arrange();
    return QObject::eventFilter(watched, event);
}

void SetBounds(QWidget *control, int left, int top, int width, int height)
{
    control->setGeometry(left, top, width, height);
    // Only an existing layout is told of the new bounds; none is created here. Without the rebase
    // the next arrangement would restore the old ones.
    if (QWidget *p = control->parentWidget())
        if (auto *l = p->findChild<TAnchorLayout *>(QStringLiteral("orvAnchorLayout"), Qt::FindDirectChildrenOnly))
            l->Rebase(control);
}

void SetAnchors(QWidget *control, TAnchors anchors)
{
    if (QWidget *p = control->parentWidget())
        TAnchorLayout::Of(p)->SetAnchors(control, anchors);
}

void SetAlign(QWidget *control, TAlign align)
{
    if (QWidget *p = control->parentWidget())
        TAnchorLayout::Of(p)->SetAlign(control, align);
}
