/*
 * Maintains a bounded list of recent entries, with an attached object for each, and mirrors it
 * into the tail of a menu, a second menu and a string list. m_items and m_objects run in parallel
 * and must change together. Adding or removing an entry takes the old menu items out, changes the
 * entries, then builds the items anew; the string list is refreshed in the same way. The sizes
 * noted when a menu or string list is attached mark where the foreign content ends, so only the
 * tail behind them is replaced. A click finds its entry through the number at the start of the
 * caption.
 */
#include "HistoryList.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QRegularExpression>

namespace {
const QString HistoryKey = QStringLiteral("History");
constexpr int RadioGroupIndex = 99;
} // namespace

QString HistoryMenuCaption(int index, const QString &text, bool showHotKeys)
{
    // Index 9 gives "A text" and index 15 gives "10 text". With hot keys shown, a "&" in the text
    // stays a mnemonic mark for the menu; doubled, it appears as a plain ampersand.
    QString caption = QString::number(index + 1, 16).toUpper() + u' ' + text;
    if (!showHotKeys)
        caption.replace(QStringLiteral("&"), QStringLiteral("&&"));
    return caption;
}

int HistoryIndexOfCaption(const QString &caption)
{
    // A mnemonic mark within the number would make the conversion fail, so it is taken out first:
    // "&A notes" becomes "A", which is 10, and the result is 9.
    QString head = caption.section(u' ', 0, 0);
    const qsizetype amp = head.indexOf(u'&');
    if (amp >= 0)
        head.remove(amp, 1);
    bool ok = false;
    const int n = head.toInt(&ok, 16);
    return ok && n > 0 ? n - 1 : -1;
}

QString HistoryValueToIni(const QString &entry)
{
    return entry == u" " ? QStringLiteral("?") : entry;
}

QString HistoryValueFromIni(const QString &value)
{
    return value == u"?" ? QStringLiteral(" ") : value;
}

void SaveHistoryEntries(TMemIniFile &ini, const QString &section, const QStringList &entries, bool erase)
{
    if (erase) {
        ini.EraseSection(section);
    } else {
        // Only keys in the form written below match, so "History01" is left alone. With three
        // entries, "History3" and higher are deleted, while 0 to 2 are overwritten. A number too
        // large to convert counts as beyond the entries.
        static const QRegularExpression key(QStringLiteral("^History(0|[1-9][0-9]*)$"),
                                            QRegularExpression::CaseInsensitiveOption);
        for (const QString &k : ini.ReadSection(section)) {
            const QRegularExpressionMatch m = key.match(k);
            if (m.hasMatch()) {
                bool ok = false;
                const qlonglong index = m.captured(1).toLongLong(&ok);
                if (!ok || index >= entries.size())
                    ini.DeleteKey(section, k);
            }
        }
    }
    for (int i = 0; i < entries.size(); ++i)
        ini.WriteString(section, HistoryKey + QString::number(i), HistoryValueToIni(entries[i]));
}

QStringList LoadHistoryEntries(const TMemIniFile &ini, const QString &section, int maximum)
{
    QStringList entries;
    // A gap does not end the reading: with only "History0" and "History2" filled, the result has
    // two entries, at 0 and 1.
    for (int i = 0; i < maximum; ++i) {
        const QString v = ini.ReadString(section, HistoryKey + QString::number(i), QString());
        if (!v.isEmpty())
            entries.append(HistoryValueFromIni(v));
    }
    return entries;
}

// --- THistoryList --------------------------------------------------------------------------

THistoryList::THistoryList(QObject *owner) : QObject(owner) {}

THistoryList::~THistoryList()
{
    // The menus may outlive the list, so its items are taken out of them; the QPointers are null
    // if a menu was deleted first.
    removeMenuItems();
}

void THistoryList::SetObject(int i, QObject *object)
{
    if (i >= 0 && i < m_objects.size())
        m_objects[i] = object;
}

int THistoryList::IndexOf(const QString &s) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items[i].compare(s, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void THistoryList::deleteAt(int i)
{
    m_items.removeAt(i);
    m_objects.removeAt(i);
}

void THistoryList::clearStrings()
{
    m_items.clear();
    m_objects.clear();
}

void THistoryList::AddString(const QString &s)
{
    AddStringObject(s, nullptr);
}

void THistoryList::AddStringObject(const QString &s, QObject *object)
{
    if (s.isEmpty())
        return;
    // Equality ignores case, so the new spelling and object replace the old ones. With a limit of
    // 3, adding "B" to a, b, c gives B, a, c; adding "d" then gives d, B, a. A replaced or dropped
    // object is not freed here.
    const int found = IndexOf(s);
    removeMenuItems();
    if (found >= 0)
        deleteAt(found);
    m_items.insert(0, s);
    m_objects.insert(0, object);
    // The list was within its limit before the insertion, so removing one entry is enough.
    if (m_items.size() > m_maxLen)
        deleteAt(int(m_items.size()) - 1);
    buildMenuItems();
    removeListStrings();
    appendListStrings();
}

void THistoryList::RemString(const QString &s)
{
    const int found = IndexOf(s);
    if (found < 0)
        return;
    removeMenuItems();
    deleteAt(found);
    buildMenuItems();
    removeListStrings();
    appendListStrings();
}

void THistoryList::ClearAll()
{
    removeMenuItems();
    removeListStrings();
    clearStrings();
}

bool THistoryList::SelectMenuItem(const QString &s)
{
    if (!m_menu)
        return false;
    const int found = IndexOf(s);
    if (found < 0)
        return false;
    const QList<QAction *> actions = m_menu->actions();
    // Entry items follow the menu's own items and the separator: with 4 own items and 1 separator,
    // entry 2 is at position 7.
    const int pos = found + m_menuSizeBefore + m_separatorCount;
    if (pos < actions.size()) {
        actions[pos]->setCheckable(true);
        actions[pos]->setChecked(true);
    }
    return true;
}

void THistoryList::SaveToIni(TMemIniFile &ini, const QString &section, bool erase)
{
    SaveHistoryEntries(ini, section, m_items, erase);
}

void THistoryList::SaveToIni(const QString &iniName, const QString &section, bool erase)
{
    TMemIniFile ini(iniName);
    SaveToIni(ini, section, erase);
    ini.UpdateFile();
}

void THistoryList::LoadFromIni(const TMemIniFile &ini, const QString &section)
{
    // Only the entries are replaced here; the menus and the string list show them after their next
    // rebuild, for example through SetMenu and SetStrList.
    clearStrings();
    for (const QString &e : LoadHistoryEntries(ini, section, m_maxLen)) {
        m_items.append(e);
        m_objects.append(nullptr);
    }
}

void THistoryList::LoadFromIni(const QString &iniName, const QString &section)
{
    const TMemIniFile ini(iniName);
    LoadFromIni(ini, section);
}

void THistoryList::AssignList(const QStringList &list)
{
    clearStrings();
    for (int i = 0; i < list.size() && i < m_maxLen; ++i) {
        m_items.append(list[i]);
        m_objects.append(nullptr);
    }
}

void THistoryList::SetMaxLen(int n)
{
    if (n < 1 || n > 100)
        return;
    m_maxLen = n;
    while (m_items.size() > m_maxLen)
        deleteAt(int(m_items.size()) - 1);
}

void THistoryList::SetMenu(QMenu *menu)
{
    if (!menu)
        return;
    // The old items must go while m_menu, m_menuSizeBefore and m_separatorCount still describe the
    // old menu. This also keeps them out of the new count when the same menu is set again.
    removeMenuItems();
    m_menu = menu;
    m_separatorCount = 0;
    m_menuSizeBefore = int(menu->actions().size());
    buildMenuItems();
}

void THistoryList::SetStrList(QStringList *list)
{
    // The entries leave the old string list before the pointer changes. The list is not owned and
    // must stay alive while it is attached; null detaches it.
    removeListStrings();
    m_list = list;
    m_listSizeBefore = list ? int(list->size()) : 0;
    appendListStrings();
}

void THistoryList::SetShowHotKeys(bool on)
{
    if (on != m_showHotKeys) {
        m_showHotKeys = on;
        removeMenuItems();
        buildMenuItems();
    }
}

void THistoryList::SetRadioMenu(bool on)
{
    if (on != m_radioMenu) {
        m_radioMenu = on;
        removeMenuItems();
        buildMenuItems();
    }
}

// Cuts the menu back to its own items and empties the second menu entirely, so that one must hold
// nothing else. The text of a checked entry is kept in m_checkedItem for buildMenuItems to check
// it again.
void THistoryList::removeMenuItems()
{
    m_checkedItem.clear();
    if (m_menu) {
        QList<QAction *> actions = m_menu->actions();
        while (actions.size() > m_menuSizeBefore) {
            QAction *a = actions.takeLast();
            // After takeLast the size equals the position of the removed action. With 3 own items
            // and 1 separator, position 5 is entry 1; the separator gives -1 and is passed over.
            // m_menuItems supplies the text because m_items may have changed since the build.
            const int index = int(actions.size()) - m_menuSizeBefore - m_separatorCount;
            if (a->isChecked() && index >= 0 && index < m_menuItems.size())
                m_checkedItem = m_menuItems[index];
            m_menu->removeAction(a);
            delete a;
        }
    }
    if (m_menu2) {
        for (QAction *a : m_menu2->actions()) {
            m_menu2->removeAction(a);
            delete a;
        }
    }
}

// Expects the previous items to be gone already, as it only appends. The separator is added only
// when the menu has items of its own.
void THistoryList::buildMenuItems()
{
    if (!m_menu)
        return;
    if (m_menuSizeBefore > 0) {
        m_menu->addSeparator();
        m_separatorCount = 1;
    }
    QActionGroup *group = nullptr;
    if (m_radioMenu) {
        group = new QActionGroup(m_menu);
        group->setObjectName(QStringLiteral("historyGroup%1").arg(RadioGroupIndex));
    }
    for (int i = 0; i < m_items.size(); ++i) {
        auto *a = new QAction(HistoryMenuCaption(i, m_items[i], m_showHotKeys), m_menu);
        a->setEnabled(true);
        if (m_radioMenu) {
            a->setCheckable(true);
            a->setActionGroup(group);
            a->setChecked(m_items[i] == m_checkedItem);
        }
        // With the list as context object, the connection ends when either the action or the list
        // is destroyed.
        connect(a, &QAction::triggered, this, [this, a] { ItemClick(a); });
        m_menu->addAction(a);
    }
    m_menuItems = m_items;
    if (m_menu2) {
        // The second menu gets copies of everything behind the first menu's own items, the
        // separator included. The captions are the same, so ItemClick finds the same entry from
        // either menu.
        const QList<QAction *> actions = m_menu->actions();
        for (int i = m_menuSizeBefore; i < actions.size(); ++i) {
            const QAction *src = actions[i];
            auto *copy = new QAction(src->text(), m_menu2);
            copy->setSeparator(src->isSeparator());
            copy->setShortcut(src->shortcut());
            copy->setCheckable(src->isCheckable());
            copy->setChecked(src->isChecked());
            copy->setEnabled(src->isEnabled());
            copy->setVisible(src->isVisible());
            copy->setToolTip(src->toolTip());
            copy->setStatusTip(src->statusTip());
            if (!src->isSeparator())
                connect(copy, &QAction::triggered, this, [this, copy] { ItemClick(copy); });
            m_menu2->addAction(copy);
        }
    }
}

void THistoryList::removeListStrings()
{
    if (!m_list)
        return;
    // Both tests are needed: the count keeps foreign strings in place, and the size keeps the
    // original part intact if the list was shortened elsewhere.
    while (m_appended > 0 && m_list->size() > m_listSizeBefore) {
        m_list->removeLast();
        --m_appended;
    }
    m_appended = 0;
}

void THistoryList::appendListStrings()
{
    if (!m_list)
        return;
    m_list->append(m_items);
    m_appended = int(m_items.size());
}

void THistoryList::ItemClick(QAction *sender)
{
    // Triggering a checkable action toggles it, and the copies in the second menu belong to no
    // group, so a click on a checked one would otherwise uncheck it.
    if (sender->isCheckable())
        sender->setChecked(true);
    const int index = HistoryIndexOfCaption(sender->text());
    if (index < 0)
        return;
    // The text handler takes precedence; the index handler is called only when no text handler is
    // set. Both receive the first menu as sender, even for a click in the second.
    if (m_onAutoItemClick)
        m_onAutoItemClick(m_menu.data(), m_items.value(index));
    else if (m_onAutoItemClickIndex)
        m_onAutoItemClickIndex(m_menu.data(), index);
}

void FreeListObjects(THistoryList &list)
{
    // The slot is set to null after the deletion so that no dangling pointer stays behind. An
    // object must be attached to one entry only, or it would be deleted twice.
    for (int i = 0; i < list.Count(); ++i) {
        delete list.Objects(i);
        list.SetObject(i, nullptr);
    }
}
