// Anchors and alignment of child controls, the way the form designer lays them out.
// A container keeps its children at their design bounds; when it is resized, aligned
// children are arranged first (top, bottom, left, right, then client, each in creation
// order) and anchored ones keep their distances to the anchored edges.
#pragma once

#include <QFlags>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

class QWidget;

enum class TAnchorKind { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
Q_DECLARE_FLAGS(TAnchors, TAnchorKind)
Q_DECLARE_OPERATORS_FOR_FLAGS(TAnchors)

inline constexpr TAnchors akLeftTop = TAnchors(TAnchorKind::akLeft) | TAnchorKind::akTop;
inline constexpr TAnchors akAll = TAnchors(TAnchorKind::akLeft) | TAnchorKind::akTop | TAnchorKind::akRight |
                                  TAnchorKind::akBottom;
inline constexpr TAnchors akRightBottom = TAnchors(TAnchorKind::akRight) | TAnchorKind::akBottom;

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

// One child as the arrangement sees it.
struct TLayoutItem
{
    QRect Design;          // bounds when the anchors were taken
    QSize DesignClient;    // parent's client size at that moment
    TAnchors Anchors = akLeftTop;
    TAlign Align = TAlign::alNone;
    bool Visible = true;
    QRect Result;          // bounds computed by ArrangeControls
};

// Computes the bounds of every item for a parent client of the given size.
// Pure function: no widgets involved.
void ArrangeControls(const QSize &client, QList<TLayoutItem> &items);

// Keeps the children of one container arranged. Created on demand by SetAnchors/SetAlign.
class TAnchorLayout : public QObject
{
    Q_OBJECT
public:
    explicit TAnchorLayout(QWidget *container);
    static TAnchorLayout *Of(QWidget *container);

    // Takes the child's current bounds and the container's current size as its design.
    void SetAnchors(QWidget *child, TAnchors anchors);
    void SetAlign(QWidget *child, TAlign align);
    // Re-reads the current bounds of a child as its design (after the caller moved it).
    void Rebase(QWidget *child);
    void Arrange();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry
    {
        QPointer<QWidget> Widget;
        TLayoutItem Item;
    };
    Entry &entryFor(QWidget *child);
    QWidget *m_container;
    QList<Entry> m_entries;
    bool m_arranging = false;
};

// Convenience: places a child at its design bounds (96-PPI design pixels, which are Qt's
// device-independent pixels) with anchors.
void SetBounds(QWidget *control, int left, int top, int width, int height);
void SetAnchors(QWidget *control, TAnchors anchors);
void SetAlign(QWidget *control, TAlign align);
