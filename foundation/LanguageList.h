// The list of languages the program offers, with the radio items of a language menu.
//
// The list file holds one entry a line: code "=" name, optionally followed by "#" and a comment.
// Lines are trimmed; empty lines and lines starting with "#" are skipped; the code is the text
// before the first "=" cut to two characters, the name the trimmed text after it up to the first
// "#"; an entry needs both. "&System default" (code 0) always leads the list, which is sorted by
// name. Codes are kept packed: first character in bits 0-7, second in bits 8-15, 0 for a code
// shorter than two characters (the system default).
#pragma once

#include "LangUtils.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// What the list needs of the parent menu that receives its items; the form kit binds it to a
// real menu. Positions count every item of the parent menu from 0.
class TLanguageMenuItems
{
public:
    virtual ~TLanguageMenuItems() = default;
    virtual int ItemCount() const = 0;
    virtual void AddSeparator() = 0;
    // Appends a radio item of a group; clicks on it are to call TLanguageList::LangItemClick(tag).
    virtual void AddRadioItem(const QString &caption, int groupIndex, int tag, bool checked) = 0;
    virtual void DeleteLastItem() = 0;
    // Checks the radio item at a position (the others of its group lose the check).
    virtual void CheckItem(int position) = 0;
    // The list no longer uses this menu (another menu was set, or the list is gone).
    virtual void Detached() {}
};

// Called with the parent menu and the code of the language picked.
using TLanguageMenuEvent = std::function<void(TLanguageMenuItems *sender, const TLangCodeString &code)>;

class TLanguageList
{
public:
    // Group index of the language radio items.
    static constexpr int LanguageGroupIndex = 123;

    // Path: folder of the list file; FileName: the list file, or empty for the list built into the
    // program (the resource ":/IDR_LANGUAGES", when the program has one).
    TLanguageList(const QString &path, const QString &fileName);
    virtual ~TLanguageList();
    TLanguageList(const TLanguageList &) = delete;
    TLanguageList &operator=(const TLanguageList &) = delete;

    int Count() const { return int(m_entries.size()); }
    QString Name(int index) const { return m_entries.value(index).Name; }
    int PackedCode(int index) const { return m_entries.value(index).Code; }
    TLangCodeString GetLangCode(int index) const;

    TLanguageMenuItems *Menu() const { return m_menu; }
    // Removes the language items from the old parent menu, remembers how many items the new
    // one has and appends the language items to it (null: no menu).
    void SetMenu(TLanguageMenuItems *menu);
    int MenuSizeBefore() const { return m_menuSizeBefore; }

    // Reads the list again with the names in the language of Code, sorts it, rebuilds the menu
    // items and selects Code. Nothing for an empty code. True when names in that language were
    // found.
    bool LoadLanguageNames(const TLangCodeString &code);

    TLangCodeString LangCode() const { return m_langCode; }
    QString CurrentLanguage() const { return m_currentLanguage; }

    TLanguageMenuEvent OnLanguageItemClick() const { return m_onLangItemClick; }
    void SetOnLanguageItemClick(TLanguageMenuEvent handler) { m_onLangItemClick = std::move(handler); }

    // The click on the language item with this tag (entry index + 1).
    virtual void LangItemClick(int tag);

    static int PackLangCode(const QString &code);
    static TLangCodeString UnpackLangCode(int packed);
    // Parses the lines of a list file into (packed code, name) pairs.
    static QList<std::pair<int, QString>> ParseEntries(const QStringList &lines);

protected:
    struct TEntry
    {
        QString Name;
        int Code = 0;
    };

    // Reads the list file (or resource) into the list; false, with the list left as it was, when
    // there was nothing to read.
    bool ReadList();
    void Sort();
    void RemoveMenuItems();
    void BuildMenuItems();
    void SelectCode(const TLangCodeString &code);
    int ItemPosition(int index) const;

    QList<TEntry> m_entries;

private:
    TLanguageMenuItems *m_menu = nullptr;
    int m_menuSizeBefore = 0;
    TLangCodeString m_langCode;
    TLanguageMenuEvent m_onLangItemClick;
    QString m_currentLanguage;
    QString m_path;
    QString m_langName;
};
