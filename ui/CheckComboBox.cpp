/*
 * Keeps a check state in the item data of a combo box and draws both the open list and the closed
 * box from it. A click or the space bar in the list reaches eventFilter, which toggles the item
 * through SetChecked. The texts, hint and count are cached: markTexts only flags them as stale,
 * and calcText rebuilds them when DisplayText or CheckedCount next needs them. The same calcText
 * ticks the default item when the count it finds from before is zero. The list is hooked just
 * before it opens, and the current index is reset when it closes.
 */
#include "CheckComboBox.h"

#include "StyleUtils.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>

// Only the first bar separates: "a|b|c" has the long text "a" and the short text "b|c".
QString CheckItemLongText(const QString &item)
{
    const qsizetype bar = item.indexOf(u'|');
    return bar < 0 ? item : item.left(bar);
}

QString CheckItemShortText(const QString &item)
{
    const qsizetype bar = item.indexOf(u'|');
    return bar < 0 ? item : item.mid(bar + 1);
}

// The state list may be shorter than the item list; items beyond its end count as unchecked.
// "Monday|Mo", "Tuesday|Tu", "Friday|Fr" with true, false, true give a count of 2, "Mo,Fr" and
// "Monday,Friday".
TCheckComboTexts CheckComboTexts(const QStringList &items, const QList<bool> &checked)
{
    TCheckComboTexts t;
    QStringList shorts, longs;
    for (int i = 0; i < items.size(); ++i) {
        if (i < checked.size() && checked[i]) {
            ++t.CheckedCount;
            shorts.append(CheckItemShortText(items[i]));
            longs.append(CheckItemLongText(items[i]));
        }
    }
    t.ShortTexts = shorts.join(u',');
    t.LongTexts = longs.join(u',');
    return t;
}

// States true, false, true give 1 + 4 = 5. The limit of 32 also keeps the shift defined, as
// shifting a 32-bit value by 32 or more is not.
quint32 CheckMaskOf(const QList<bool> &checked)
{
    quint32 mask = 0;
    for (int i = 0; i < checked.size() && i < 32; ++i) {
        if (checked[i])
            mask |= quint32(1) << i;
    }
    return mask;
}

// Starts from a copy so that items from index 32 on keep their state; those are not counted. With
// mask 5 and two items, bit 0 ticks the first, bit 2 has no item, and count is 1.
QList<bool> ChecksFromMask(const QList<bool> &checked, quint32 mask, int &count)
{
    QList<bool> result = checked;
    count = 0;
    for (int i = 0; i < result.size() && i < 32; ++i) {
        result[i] = (mask >> i) & 1;
        if (result[i])
            ++count;
    }
    return result;
}

namespace {

// The state is stored as 1 or 0 under this role. It is also the default role of
// QComboBox::itemData and setItemData, so an item cannot carry other user data there without
// losing its check state.
constexpr int CheckRole = Qt::UserRole;

int checkMarkSize(const QWidget *w)
{
    return w->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w);
}

// Draws the items of the open list: a flat check box and the long text.
class CheckItemDelegate : public QStyledItemDelegate
{
public:
    explicit CheckItemDelegate(TCheckComboBox *combo) : QStyledItemDelegate(combo), m_combo(combo) {}

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool styled = StyleIsActive();
        TColor back = clWindow;
        TColor text = m_combo->isEnabled() ? clWindowText : clBtnShadow;
        if (styled) {
            back = StyleColor(TStyleColor::ButtonNormal, back);
            text = StyleFontColor(m_combo->isEnabled() ? TStyleFont::ComboBoxItemNormal : TStyleFont::ComboBoxItemDisabled, text);
        }
        const QRect r = option.rect;
        p->fillRect(r, ColorToQColor(back));
        // The current row is marked by a focus frame alone; its background stays that of the other
        // rows, so the check box keeps its contrast.
        if (option.state & QStyle::State_HasFocus || option.state & QStyle::State_Selected) {
            QStyleOptionFocusRect fr;
            fr.rect = r;
            fr.state = QStyle::State_KeyboardFocusChange;
            m_combo->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &fr, p, m_combo);
        }
        const int size = checkMarkSize(m_combo);
        QStyleOptionButton box;
        // Two pixels from the left and centred vertically: a 13 pixel mark in a 20 pixel row
        // starts (20 - 13) / 2 = 3 pixels down.
        box.rect = QRect(r.left() + 2, r.top() + (r.height() - size) / 2, size, size);
        box.state = (index.data(CheckRole).toInt() == 1 ? QStyle::State_On : QStyle::State_Off) |
                    (m_combo->isEnabled() ? QStyle::State_Enabled : QStyle::State_None);
        m_combo->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, p, m_combo);
        p->setPen(ColorToQColor(text));
        const QRect tr(r.left() + 2 + size, r.top(), r.width() - 2 - size, r.height());
        p->drawText(tr, Qt::AlignLeft | Qt::AlignVCenter,
                    u' ' + CheckItemLongText(index.data(Qt::DisplayRole).toString()));
    }

    // At least the mark plus 4 pixels, so a small font cannot make the rows too low for the check
    // box.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(qMax(s.height(), checkMarkSize(m_combo) + 4));
        return s;
    }

private:
    TCheckComboBox *m_combo;
};

} // namespace

TCheckComboBox::TCheckComboBox(QWidget *parent) : QComboBox(parent)
{
    setEditable(false);
    setItemDelegate(new CheckItemDelegate(this));
    setToolTipDuration(-1);
}

// With m_listHandle null, eventFilter skips both its mouse and its key branch until hookList has
// run again.
void TCheckComboBox::Init()
{
    if (m_listHandle)
        m_listHandle->removeEventFilter(this);
    m_listHandle = nullptr;
}

// Runs at each opening and returns at once while the same viewport is still hooked. Two filters
// are needed because mouse events arrive at the viewport but key events at the view itself.
void TCheckComboBox::hookList()
{
    QObject *list = view() ? view()->viewport() : nullptr;
    if (!list || list == m_listHandle)
        return;
    Init();
    // installed last, so it sees the list's mouse and keys before the combo box does
    list->installEventFilter(this);
    view()->installEventFilter(this);
    m_listHandle = list;
}

int TCheckComboBox::AddChecked(const QString &value, bool checked)
{
    addItem(value);
    const int index = count() - 1;
    if (index >= 0) {
        setItemData(index, checked ? 1 : 0, CheckRole);
        markTexts();
    }
    return index;
}

// Stores the state only; it neither marks the texts as stale nor calls the click handler.
void TCheckComboBox::setState(int index, bool checked)
{
    setItemData(index, checked ? 1 : 0, CheckRole);
}

// The handler runs last, so one that asks for CheckedCount or DisplayText gets values that include
// this change. It is called even if the item already had that state.
void TCheckComboBox::SetChecked(int index, bool checked)
{
    if (index < 0 || index >= count())
        return;
    setState(index, checked);
    markTexts();
    if (m_onCheckClick)
        m_onCheckClick(this);
}

bool TCheckComboBox::IsChecked(int index) const
{
    return index >= 0 && index < count() && itemData(index, CheckRole).toInt() == 1;
}

// Unlike SetChecked, this does not call the click handler.
void TCheckComboBox::CheckAll(bool checked)
{
    for (int i = 0; i < count(); ++i)
        setState(i, checked);
    markTexts();
}

QString TCheckComboBox::GetLongString(int index) const
{
    return CheckItemLongText(itemText(index));
}

QString TCheckComboBox::GetShortString(int index) const
{
    return CheckItemShortText(itemText(index));
}

// Not const, because a stale cache is rebuilt first, and that may tick the default item.
int TCheckComboBox::CheckedCount()
{
    if (m_calcText)
        calcText();
    return m_checkedCount;
}

QList<bool> TCheckComboBox::checks() const
{
    QList<bool> c;
    for (int i = 0; i < count(); ++i)
        c.append(IsChecked(i));
    return c;
}

TSelected TCheckComboBox::SelectedIndexes() const
{
    TSelected set;
    // The set holds 8-bit indexes, so items from 256 on cannot be represented.
    for (int i = 0; i < count() && i < 256; ++i) {
        if (IsChecked(i))
            set.insert(quint8(i));
    }
    return set;
}

void TCheckComboBox::SetSelectedIndexes(const TSelected &set)
{
    if (set == SelectedIndexes())
        return;
    for (int i = 0; i < count() && i < 256; ++i)
        setState(i, set.contains(quint8(i)));
}

quint32 TCheckComboBox::Selected()
{
    const quint32 mask = CheckMaskOf(checks());
    markTexts();
    return mask;
}

void TCheckComboBox::SetSelected(quint32 mask)
{
    int n = 0;
    const QList<bool> c = ChecksFromMask(checks(), mask, n);
    for (int i = 0; i < c.size() && i < 32; ++i)
        setState(i, c[i]);
    // Stored ahead of the recount because calcText tests it: mask 0 gives n = 0, so the default
    // item, if there is one, is ticked at the next calculation.
    m_checkedCount = n;
    markTexts();
}

void TCheckComboBox::SetColorFocus(TColor c)
{
    m_colorFocus = c;
    update();
}

void TCheckComboBox::SetColorNotFocus(TColor c)
{
    m_colorNotFocus = c;
    update();
}

// The former default loses its tick. Setting the count to zero makes the next calcText tick the
// new default; the true count is taken right after that, so other ticked items are included again.
void TCheckComboBox::SetDefaultIndex(int index)
{
    if (index == m_defaultIndex)
        return;
    if (m_defaultIndex >= 0 && m_defaultIndex < count())
        setState(m_defaultIndex, false);
    m_defaultIndex = index;
    m_checkedCount = 0;
    markTexts();
}

void TCheckComboBox::SetCaption(const QString &text)
{
    if (text != m_fixedText) {
        m_fixedText = text;
        markTexts();
    }
}

void TCheckComboBox::SetHintPrefix(const QString &prefix)
{
    if (prefix != m_hintPrefix) {
        m_hintPrefix = prefix;
        markTexts();
    }
}

void TCheckComboBox::markTexts()
{
    m_calcText = true;
    update();
}

// Order matters: the default item is ticked first so that the count and texts gathered below
// include it. It uses setState, since SetChecked would mark the texts stale again and report a
// click the user never made.
void TCheckComboBox::calcText()
{
    // At this point m_checkedCount is still the value from before this calculation, or one preset
    // by SetSelected or SetDefaultIndex.
    if (m_checkedCount == 0 && m_defaultIndex >= 0 && m_defaultIndex < count())
        setState(m_defaultIndex, true);
    QStringList items;
    for (int i = 0; i < count(); ++i)
        items.append(itemText(i));
    const TCheckComboTexts t = CheckComboTexts(items, checks());
    m_checkedCount = t.CheckedCount;
    m_sHint = t.ShortTexts;
    setToolTip(m_hintPrefix + t.LongTexts);
    m_calcText = false;
}

// Recalculates even when a caption hides the result, because the hint is set there too.
QString TCheckComboBox::DisplayText()
{
    if (m_calcText)
        calcText();
    return m_fixedText.isEmpty() ? m_sHint : m_fixedText;
}

void TCheckComboBox::showPopup()
{
    hookList();
    QComboBox::showPopup();
}

void TCheckComboBox::hidePopup()
{
    QComboBox::hidePopup();
    // the box never takes an item into its field
    setCurrentIndex(-1);
    // CheckedCount may just have rebuilt the cache and found zero, too late for that pass to tick
    // the default. Marking again gives calcText a second pass that starts from zero. With no
    // default index the box simply stays empty.
    if (CheckedCount() == 0)
        markTexts(); // checks the default item

}

void TCheckComboBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    // The style draws only the frame and arrow; the field and its text are painted over it below.
    opt.currentText.clear();
    style()->drawComplexControl(QStyle::CC_ComboBox, &opt, &p, this);

    TColor fieldColor = hasFocus() ? m_colorFocus : m_colorNotFocus;
    TColor textColor = isEnabled() ? QColorToColor(palette().color(QPalette::Text)) : clBtnShadow;
    if (StyleIsActive()) {
        fieldColor = hasFocus() ? StyleColor(TStyleColor::HintGradientEnd, fieldColor) : StyleColor(TStyleColor::ComboBox, fieldColor);
        textColor = StyleFontColor(isEnabled() ? TStyleFont::ComboBoxItemNormal : TStyleFont::ComboBoxItemDisabled, textColor);
    }
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    p.fillRect(field, ColorToQColor(fieldColor));
    p.setPen(ColorToQColor(textColor));
    // DisplayText may recalculate here, so a paint is often where a change marked earlier takes
    // effect.
    p.drawText(field, Qt::AlignLeft | Qt::AlignVCenter, u' ' + DisplayText());
    if (hasFocus()) {
        QStyleOptionFocusRect fr;
        fr.initFrom(this);
        fr.rect = field;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &fr, &p, this);
    }
}

bool TCheckComboBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_listHandle) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto *me = static_cast<QMouseEvent *>(event);
            if (me->button() == Qt::LeftButton) {
                // The filter sits on the viewport, so the position is already in the coordinates
                // indexAt and visualRect expect.
                const QModelIndex index = view()->indexAt(me->position().toPoint());
                if (index.isValid() && view()->visualRect(index).contains(me->position().toPoint())) {
                    SetChecked(index.row(), !IsChecked(index.row()));
                    view()->viewport()->update(view()->visualRect(index));
                }
            }
            // Passed on, so that the list still handles the press itself.
            return false;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            // a click does not close the list
            return static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
        }
    } else if (m_listHandle && watched == view() && event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        if (ke->key() == Qt::Key_Space) {
            const QModelIndex index = view()->currentIndex();
            if (index.isValid()) {
                SetChecked(index.row(), !IsChecked(index.row()));
                view()->viewport()->update(view()->visualRect(index));
            }
            // Swallowed even without a current row, so the space bar never reaches the list's own
            // key handling.
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}
