/*
 * Keeps an ordered list of captions and program files and converts it to and from numbered keys of
 * an ini section. Positions are plain list indexes, so a deletion or a skipped entry on loading
 * renumbers what follows, and saving writes the keys afresh from 00. The same index is carried in
 * menu item names, which the last two functions build and parse.
 */
#include "AppList.h"

#include "foundation/FileUtils.h"
#include "foundation/UnicodeIniFile.h"

#include <QRegularExpression>

// Appends without looking for duplicates and returns the new entry's index, which the dialog uses
// to select it.
int TAppList::AddApp(const QString &caption, const QString &appPath)
{
    m_items.append({caption, appPath});
    return int(m_items.size()) - 1;
}

void TAppList::PutCaption(int index, const QString &caption)
{
    if (index >= 0 && index < Count())
        m_items[index].Caption = caption;
}

void TAppList::PutApp(int index, const QString &appPath)
{
    if (index >= 0 && index < Count())
        m_items[index].AppPath = appPath;
}

void TAppList::Delete(int index)
{
    if (index >= 0 && index < Count())
        m_items.removeAt(index);
}

void TAppList::Exchange(int a, int b)
{
    if (a >= 0 && b >= 0 && a < Count() && b < Count())
        m_items.swapItemsAt(a, b);
}

void TAppList::LoadFromIni(const TUnicodeIniFile &ini, const QString &section)
{
    m_items.clear();
    const int n = ini.ReadInteger(section, QStringLiteral("Count"), 0);
    for (int i : PresentEntryNumbers(n, ini.ReadSection(section), QStringLiteral("App"), 2)) {
        const QString value = ini.ReadString(section, QStringLiteral("App%1").arg(i, 2, 10, QLatin1Char('0')), QString());
        const qsizetype bar = value.indexOf(QLatin1Char('|'));
        // For "Editor|C:\ed.exe" the bar is at 6, giving the caption "Editor" and the rest as the
        // file. A result of -1 means no bar, 0 an empty caption.
        if (bar <= 0)
            continue; // no caption, or no program file
        const QString file = value.mid(bar + 1);
        if (!file.isEmpty() && FileExists(file))
            m_items.append({value.left(bar), file});
    }
}

bool TAppList::LoadFromIni(const QString &fileName, const QString &section)
{
    m_items.clear();
    if (!FileExists(fileName))
        return false;
    TUnicodeIniFile ini(fileName, TUnicodeIniFile::TOpenMode::Read);
    LoadFromIni(ini, section);
    return true;
}

void TAppList::SaveToIni(TUnicodeIniFile &ini, const QString &section) const
{
    // The section holds other programs' keys too (the viewer and the compare program of the
    // overwrite confirmation): only the list's own keys are replaced.
    static const QRegularExpression own(QStringLiteral("^App\\d\\d+$"), QRegularExpression::CaseInsensitiveOption);
    // Old keys go first so that a shortened list leaves none behind: going from five entries to
    // three, App03 and App04 would otherwise remain.
    for (const QString &key : ini.ReadSection(section))
        if (own.match(key).hasMatch())
            ini.DeleteKey(section, key);
    ini.WriteInteger(section, QStringLiteral("Count"), Count());
    for (int i = 0; i < Count(); ++i)
        ini.WriteString(section, QStringLiteral("App%1").arg(i, 2, 10, QLatin1Char('0')),
                        m_items[i].Caption + QLatin1Char('|') + m_items[i].AppPath);
}

void TAppList::SaveToIni(const QString &fileName, const QString &section) const
{
    TUnicodeIniFile ini(fileName, TUnicodeIniFile::TOpenMode::Write);
    SaveToIni(ini, section);
    ini.UpdateFile();
}

QString AppMenuItemName(int index) { return QStringLiteral("miApp%1").arg(index, 2, 10, QLatin1Char('0')); }

// "miApp07" gives 7, since toInt reads decimal despite the leading zero. A bare "miApp" has no
// number to parse and gives -1.
int AppMenuItemIndex(const QString &name)
{
    bool ok = false;
    const int index = name.mid(5).toInt(&ok);
    return ok && name.startsWith(QLatin1String("miApp")) ? index : -1;
}
