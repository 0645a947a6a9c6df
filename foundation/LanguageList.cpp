/*
 * Keeps a sorted list of languages and mirrors it as radio items at the end of a menu that it does
 * not own. Entries come from a list file or the built-in resource; their names can then be
 * replaced by translated ones, after which the list is sorted again and the menu rebuilt. Items
 * and entries are tied by index alone, so a new order needs a rebuild before an item is checked.
 * The item count taken when the menu was set separates the menu's own items from the language
 * items.
 */
#include "LanguageList.h"

#include "GetText.h"
#include "PathUtils.h"
#include "WholeFiles.h"

#include <QCollator>
#include <QResource>
#include <QLocale>

#include <algorithm>

namespace {

// The lines of a text file in the system's code page (UTF-8), a byte order mark dropped; false
// when the file cannot be read.
void splitLines(QByteArray data, QStringList &lines)
{
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    // Splitting at the line feed leaves a carriage return at the end of Windows lines;
    // ParseEntries trims it away.
    lines = QString::fromUtf8(data).split(QLatin1Char('\n'));
}

// The list built into the program.
bool readBuiltInList(QStringList &lines)
{
    QResource list(QStringLiteral(":/IDR_LANGUAGES"));
    if (!list.isValid())
        return false;
    splitLines(list.uncompressedData(), lines);
    return true;
}

bool readWindowsFile(const QString &windowsPath, QStringList &lines)
{
    QByteArray data;
    if (ReadWholeFile(windowsPath, data) != 0)
        return false;
    splitLines(data, lines);
    return true;
}

// A language code that can stand in a folder name.
bool plainCode(const QString &code)
{
    // Without backslashes, dots or colons the code stays a single folder name in the path that
    // LoadLanguageNames builds.
    return std::all_of(code.begin(), code.end(), [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'-'; });
}

} // namespace

TLanguageList::TLanguageList(const QString &path, const QString &fileName)
    : m_path(AddPathDelimiter(path)), m_langName(fileName)
{
    ReadList();
}

TLanguageList::~TLanguageList()
{
    // The list still calls the menu here, so the menu has to outlive the list or be released
    // before with SetMenu(nullptr).
    RemoveMenuItems();
    if (m_menu)
        m_menu->Detached();
}

int TLanguageList::PackLangCode(const QString &code)
{
    // Only the first two characters count: "de" and "DE" both give 0x6564, with "d" (0x64) in the
    // low byte, and "pt_BR" packs like "pt".
    if (code.size() < 2)
        return 0;
    // codes match without regard to case
    return (code[0].toLower().unicode() & 0xff) | (code[1].toLower().unicode() & 0xff) << 8;
}

TLangCodeString TLanguageList::UnpackLangCode(int packed)
{
    if (packed == 0)
        return {};
    return QString(QChar(packed & 0xff)) + QChar((packed >> 8) & 0xff);
}

TLangCodeString TLanguageList::GetLangCode(int index) const
{
    // An index outside the list reads as a default entry with code 0 and so gives an empty code.
    return UnpackLangCode(PackedCode(index));
}

QList<std::pair<int, QString>> TLanguageList::ParseEntries(const QStringList &lines)
{
    QList<std::pair<int, QString>> result;
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        // "pt_BR=Portuguese # note" yields the code "pt" and the name "Portuguese".
        const QString code = line.left(eq).left(2);
        QString name = line.mid(eq + 1);
        if (const qsizetype hash = name.indexOf(u'#'); hash >= 0)
            name.truncate(hash);
        name = name.trimmed();
        if (code.isEmpty() || name.isEmpty())
            continue;
        result.append({PackLangCode(code), name});
    }
    return result;
}

bool TLanguageList::ReadList()
{
    QStringList lines;
    bool loaded = false;
    if (m_langName.isEmpty())
        loaded = readBuiltInList(lines);
    else
        loaded = readWindowsFile(m_path + m_langName, lines);
    if (!loaded)
        return false;
    // Cleared only after the lines were read, so a failed read keeps the old entries.
    m_entries.clear();
    m_entries.append({gtx("&System default"), 0});
    for (const auto &[code, name] : ParseEntries(lines))
        m_entries.append({name, code});
    Sort();
    if (m_menu)
        BuildMenuItems();
    return true;
}

void TLanguageList::Sort()
{
    // Locale-aware and without regard to case; the C locale compares the folded texts.
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const bool plain = QLocale().language() == QLocale::C;
    // The stable sort leaves entries whose names compare equal in their previous order.
    std::stable_sort(m_entries.begin(), m_entries.end(), [&](const TEntry &a, const TEntry &b) {
        return plain ? QString::compare(a.Name, b.Name, Qt::CaseInsensitive) < 0 : collator.compare(a.Name, b.Name) < 0;
    });
}

int TLanguageList::ItemPosition(int index) const
{
    // The separator takes one position, but is added only below existing items. With 5 items
    // before, it stands at 5 and entry 0 at 6; in an empty menu entry 0 stands at 0.
    return m_menuSizeBefore + (m_menuSizeBefore > 0 ? 1 : 0) + index;
}

void TLanguageList::RemoveMenuItems()
{
    if (!m_menu)
        return;
    // Counts down from the end, so items that other code appends after SetMenu are removed as
    // well.
    while (m_menu->ItemCount() > m_menuSizeBefore)
        m_menu->DeleteLastItem();
}

void TLanguageList::BuildMenuItems()
{
    if (!m_menu)
        return;
    RemoveMenuItems();
    if (m_menuSizeBefore > 0)
        m_menu->AddSeparator();
    // Until a language is selected m_langCode is empty and packs to 0, which checks the system
    // default.
    const int selected = PackLangCode(m_langCode);
    for (int i = 0; i < m_entries.size(); ++i)
        m_menu->AddRadioItem(m_entries[i].Name, LanguageGroupIndex, i + 1, m_entries[i].Code == selected);
}

void TLanguageList::SetMenu(TLanguageMenuItems *menu)
{
    // Has to run while m_menu and m_menuSizeBefore still describe the old menu. When the same menu
    // is set again, it also keeps the language items out of the new count.
    RemoveMenuItems();
    if (m_menu && m_menu != menu)
        m_menu->Detached();
    m_menu = menu;
    m_menuSizeBefore = menu ? menu->ItemCount() : 0;
    BuildMenuItems();
}

// A code that is not in the list changes nothing: the check, the code and the name stay as they
// were.
void TLanguageList::SelectCode(const TLangCodeString &code)
{
    const int packed = PackLangCode(code);
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].Code != packed)
            continue;
        if (m_menu)
            m_menu->CheckItem(ItemPosition(i));
        m_langCode = code;
        m_currentLanguage = m_entries[i].Name;
        return;
    }
}

bool TLanguageList::LoadLanguageNames(const TLangCodeString &code)
{
    if (code.isEmpty())
        return false;
    ReadList();
    bool translated = false;
    if (m_langName.isEmpty()) {
        for (int i = 1; i < m_entries.size(); ++i)
            m_entries[i].Name = dgtx(QStringLiteral("languages"), m_entries[i].Name);
        translated = m_entries.size() > 1;
    } else if (plainCode(code)) {
        QStringList lines;
        if (readWindowsFile(m_path + QStringLiteral("locale\\") + code + QStringLiteral("\\LC_MESSAGES\\") + m_langName,
                            lines)) {
            translated = true;
            for (const auto &[packed, name] : ParseEntries(lines))
                for (TEntry &e : m_entries)
                    if (e.Code == packed)
                        e.Name = name;
        }
    }
    // The new names change the order, so sorting, rebuilding and selecting have to follow in this
    // sequence; SelectCode checks an item by its index in the sorted list.
    Sort();
    BuildMenuItems();
    SelectCode(code);
    return translated;
}

void TLanguageList::LangItemClick(int tag)
{
    // The click itself leaves m_langCode and m_currentLanguage unchanged and only passes the code
    // to the handler; without a handler the check mark is not moved either.
    if (!m_onLangItemClick)
        return;
    if (m_menu && tag > 0)
        m_menu->CheckItem(ItemPosition(tag - 1));
    if (tag > 0 && tag <= m_entries.size())
        m_onLangItemClick(m_menu, GetLangCode(tag - 1));
}
