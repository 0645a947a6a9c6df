/*
 * Carries out the item requests of a TLanguageList on a QMenu and sends clicks back to the list
 * with the item's tag. Either side may vanish first: the QPointer clears itself with the menu, and
 * Detached clears m_list, so the methods test the pointer before using it.
 */
#include "LanguageMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

TLanguageMenu::TLanguageMenu(QMenu *menu, TLanguageList *list) : QObject(menu), m_menu(menu), m_list(list)
{
    if (m_list)
        m_list->SetMenu(this);
}

TLanguageMenu::~TLanguageMenu()
{
    // The menu may be going with us: leave its items alone.
    m_menu = nullptr;
    // Another binding may have taken over the list since; its registration must stay.
    if (m_list && m_list->Menu() == this)
        m_list->SetMenu(nullptr);
}

int TLanguageMenu::ItemCount() const { return m_menu ? int(m_menu->actions().size()) : 0; }

void TLanguageMenu::AddSeparator()
{
    if (m_menu)
        m_menu->addSeparator();
}

QActionGroup *TLanguageMenu::group(int groupIndex)
{
    // The reference points into the map, where a new index starts as null, so assigning g below
    // also stores the group.
    QActionGroup *&g = m_groups[groupIndex];
    if (!g) {
        g = new QActionGroup(this);
        g->setExclusive(true);
    }
    return g;
}

void TLanguageMenu::AddRadioItem(const QString &caption, int groupIndex, int tag, bool checked)
{
    if (!m_menu)
        return;
    auto *action = new QAction(caption, m_menu);
    action->setCheckable(true);
    action->setData(tag);
    group(groupIndex)->addAction(action);
    action->setChecked(checked);
    connect(action, &QAction::triggered, this, [this, tag] {
        if (m_list)
            m_list->LangItemClick(tag);
    });
    m_menu->addAction(action);
}

void TLanguageMenu::DeleteLastItem()
{
    if (!m_menu || m_menu->actions().isEmpty())
        return;
    QAction *last = m_menu->actions().constLast();
    m_menu->removeAction(last);
    // Items this binding made (and separators) belong to the menu; others are only taken off.
    if (last->parent() == m_menu)
        delete last;
}

void TLanguageMenu::CheckItem(int position)
{
    if (!m_menu)
        return;
    // Positions count separators too: after two items and a separator, the next item is 3.
    const QList<QAction *> actions = m_menu->actions();
    if (position >= 0 && position < actions.size() && actions[position]->isCheckable())
        actions[position]->setChecked(true);
}
