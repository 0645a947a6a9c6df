// The user's list of utility programs shown at the end of the utilities menu: a caption and a
// program file per entry, in menu order, kept in the section "Utilities" of the main
// configuration file ("Count", then "App00", "App01", ... = caption + "|" + program file).
// No widgets: AppListMenu.h builds the menu items and AppListDlg.h edits the list.
#pragma once

#include <QList>
#include <QString>

class TUnicodeIniFile;

struct TAppDesc
{
    QString Caption; // the text shown in the menu
    QString AppPath; // full file name of the program
    bool operator==(const TAppDesc &) const = default;
};

class TAppList
{
public:
    int Count() const { return int(m_items.size()); }
    int AddApp(const QString &caption, const QString &appPath);
    QString GetCaption(int index) const { return m_items.value(index).Caption; }
    void PutCaption(int index, const QString &caption);
    QString GetApp(int index) const { return m_items.value(index).AppPath; }
    void PutApp(int index, const QString &appPath);
    void Delete(int index);
    // Exchanges two entries (both must be inside the list).
    void Exchange(int a, int b);
    void Clear() { m_items.clear(); }
    const QList<TAppDesc> &Items() const { return m_items; }
    bool operator==(const TAppList &) const = default;

    // Reads the stored form; an entry is kept only when its caption is not empty and its program
    // file exists. The file form returns false (and leaves the list empty) when there is no file.
    void LoadFromIni(const TUnicodeIniFile &ini, const QString &section);
    bool LoadFromIni(const QString &fileName, const QString &section);
    // Writes the stored form (the section's other keys stay); the file form saves the file.
    void SaveToIni(TUnicodeIniFile &ini, const QString &section) const;
    void SaveToIni(const QString &fileName, const QString &section) const;

private:
    QList<TAppDesc> m_items;
};

// The menu item name of entry index ("miApp" + two digits) and back (-1: not such a name).
QString AppMenuItemName(int index);
int AppMenuItemIndex(const QString &name);
