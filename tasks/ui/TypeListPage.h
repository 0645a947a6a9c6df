// The "Type lists" page of the task window's folder tool: named type lists made from the type
// selection of the selected entry, applied to another entry, removed, and exchanged as type-list
// files ("but"). The lists are the window's settings; the rules live in tasks/NamedTypeLists.h.
#pragma once

#include "tasks/NamedTypeLists.h"
#include "tasks/TaskEditor.h"

#include <QObject>

#include <functional>

class QComboBox;
class QLabel;
class QListWidget;
class QWidget;
class TButton;

class TTypeListPage : public QObject
{
    Q_OBJECT
public:
    // Lists: the window's settings (null: lists of this page alone).
    TTypeListPage(TTaskEditor &Editor, QWidget *Page, TNamedTypeLists *Lists);
    TNamedTypeLists &Lists() { return m_lists; }

    // The selected entry took a list: its text, totals and type pages are to be renewed.
    std::function<void()> OnEntryChanged;
    // File pickers (Windows paths, empty when cancelled); tests replace them.
    std::function<QString(const QString &title, const QString &folder, const QString &name)> PickSaveFile;
    std::function<QString(const QString &title, const QString &folder)> PickOpenFile;
    // The name of a new list; empty when cancelled. Default: the text-input dialog.
    std::function<QString(const QPoint &pos)> AskName;

    // Refills the combo box from the lists and shows the current one.
    void FillLists(int Current);
    void FilterListBoxChange();
    void NewFilterBtnClick();
    void UpdateFilterBtnClick();
    void DelFilterClick();
    void UseFilterClick();
    void SaveFilterBtnClick();
    void LoadFilterBtnClick();
    int Current() const;

    QComboBox *FilterListBox;
    QListWidget *TypesList;
    QLabel *FilterTyp;
    TButton *NewFilterBtn, *UpdateFilterBtn, *DelFilterBtn, *UseFilterBtn, *LoadFilterBtn, *SaveFilterBtn;

private:
    TExtensionList *entry() const;
    QString typeFilter() const;

    TTaskEditor &m_editor;
    QWidget *m_page;
    TNamedTypeLists m_own;
    TNamedTypeLists &m_lists;
};
