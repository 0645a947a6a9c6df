// The most-recent-first list behind every list of recently used items: recent task files
// in the windows, and the history of each THistoryCombo. It keeps its entries in order of
// last use, limits their number, mirrors them as numbered items under a menu (and, if asked,
// a second menu and a further string list) and reads and writes them as numbered keys
// "History0", "History1", ... of a settings-file section.
#pragma once

#include "foundation/MemIniFile.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

#include <QMenu>

// --- rules (no widgets) ----------------------------------------------------------------------

// Caption of the menu item of entry index (from 0): its number from 1 in upper-case
// hexadecimal, a blank and the text; "&" doubled when hot keys are not shown.
QString HistoryMenuCaption(int index, const QString &text, bool showHotKeys);
// The entry index a caption stands for (its leading hexadecimal number minus 1); -1 when
// the caption has no such number.
int HistoryIndexOfCaption(const QString &caption);
// Stored form of an entry: a single blank is stored as "?" (and read back as a blank).
QString HistoryValueToIni(const QString &entry);
QString HistoryValueFromIni(const QString &value);
// Writes the entries as "History" + index into the section. Erase: the whole section goes
// first; otherwise only "History" keys beyond the entries are removed, so an entry taken out
// of the list does not come back from an older save.
void SaveHistoryEntries(TMemIniFile &ini, const QString &section, const QStringList &entries, bool erase);
// Reads the non-empty values of "History0" .. "History" + (maximum - 1) in key order.
QStringList LoadHistoryEntries(const TMemIniFile &ini, const QString &section, int maximum);

// --- the list ----------------------------------------------------------------------------------

class THistoryList : public QObject
{
    Q_OBJECT
public:
    using TListMenuEvent = std::function<void(QObject *sender, const QString &menuText)>;
    using TListMenuEventIndex = std::function<void(QObject *sender, int index)>;

    explicit THistoryList(QObject *owner = nullptr);
    ~THistoryList() override;

    // The entries, most recent first.
    const QStringList &Strings() const { return m_items; }
    int Count() const { return int(m_items.size()); }
    QString operator[](int i) const { return m_items.value(i); }
    // Object attached to an entry (not owned).
    QObject *Objects(int i) const { return m_objects.value(i); }
    void SetObject(int i, QObject *object);
    // Index of the entry equal to s ignoring case; -1 when none.
    int IndexOf(const QString &s) const;

    void AddString(const QString &s);
    void AddStringObject(const QString &s, QObject *object);
    void RemString(const QString &s);
    void ClearAll();
    bool SelectMenuItem(const QString &s);

    void SaveToIni(TMemIniFile &ini, const QString &section, bool erase);
    // Through the settings file named, which is written back (it keeps its encoding).
    void SaveToIni(const QString &iniName, const QString &section, bool erase);
    void LoadFromIni(const TMemIniFile &ini, const QString &section);
    void LoadFromIni(const QString &iniName, const QString &section);
    void AssignList(const QStringList &list);

    int MaxLen() const { return m_maxLen; }
    // 1 to 100; other values are ignored.
    void SetMaxLen(int n);
    QMenu *Menu() const { return m_menu; }
    void SetMenu(QMenu *menu);
    QMenu *Menu2() const { return m_menu2; }
    void SetMenu2(QMenu *menu) { m_menu2 = menu; }
    QStringList *StrList() const { return m_list; }
    void SetStrList(QStringList *list);
    bool ShowHotKeys() const { return m_showHotKeys; }
    void SetShowHotKeys(bool on);
    bool RadioMenu() const { return m_radioMenu; }
    void SetRadioMenu(bool on);
    void SetOnAutoItemClick(TListMenuEvent e) { m_onAutoItemClick = std::move(e); }
    void SetOnAutoItemClickIndex(TListMenuEventIndex e) { m_onAutoItemClickIndex = std::move(e); }

    int SeparatorCount() const { return m_separatorCount; }
    int MenuSizeBefore() const { return m_menuSizeBefore; }
    int ListSizeBefore() const { return m_listSizeBefore; }

    // The click handler of every entry item.
    virtual void ItemClick(QAction *sender);

private:
    void removeMenuItems();
    void buildMenuItems();
    void removeListStrings();
    void appendListStrings();
    void deleteAt(int i);
    void clearStrings();

    QPointer<QMenu> m_menu;
    QPointer<QMenu> m_menu2;
    QStringList *m_list = nullptr;
    int m_separatorCount = 0;
    int m_listSizeBefore = 0;
    int m_menuSizeBefore = 0;
    int m_appended = 0;
    TListMenuEvent m_onAutoItemClick;
    TListMenuEventIndex m_onAutoItemClickIndex;
    bool m_showHotKeys = true;
    bool m_radioMenu = false;
    QString m_checkedItem;
    int m_maxLen = 15;
    QStringList m_items;
    QList<QObject *> m_objects;
    // the entries as they stood when the menu items were last built
    QStringList m_menuItems;
};

// Frees every object attached to an entry; the entries stay.
void FreeListObjects(THistoryList &list);
