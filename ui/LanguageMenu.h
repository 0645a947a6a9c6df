// The language radio items of a menu: binds a TLanguageList to a QMenu. The binding is a child of
// the menu and goes with it.
//
//     auto *list = new TLanguageList(program.Identity->Folder, "Language.cfg");
//     auto *items = new TLanguageMenu(languageMenu, list);   // list->SetMenu(items)
//     list->SetOnLanguageItemClick([&](TLanguageMenuItems *, const TLangCodeString &code) { ... });
//     list->LoadLanguageNames(CurrentLangCode);
#pragma once

#include "foundation/LanguageList.h"

#include <QObject>
#include <QPointer>

class QAction;
class QActionGroup;
#include <QMenu>

class TLanguageMenu : public QObject, public TLanguageMenuItems
{
    Q_OBJECT
public:
    // Hands itself to the list as its parent menu.
    TLanguageMenu(QMenu *menu, TLanguageList *list);
    ~TLanguageMenu() override;

    QMenu *Menu() const { return m_menu; }

    int ItemCount() const override;
    void AddSeparator() override;
    void AddRadioItem(const QString &caption, int groupIndex, int tag, bool checked) override;
    void DeleteLastItem() override;
    void CheckItem(int position) override;
    void Detached() override { m_list = nullptr; }

private:
    QActionGroup *group(int groupIndex);
    QPointer<QMenu> m_menu;
    TLanguageList *m_list;
    QHash<int, QActionGroup *> m_groups;
};
