/*
 * Keeps the rows of a transfer list in compact form and rebuilds their full paths on demand.
 * Adding a row or changing its texts ends in setTexts, which splits each path into folder and
 * name, has folderOf find or create the shared folder record, and appends the remaining parts to
 * one text pool. Reading goes the other way: an entry finds its parts by their offsets and puts
 * the folder's text in front. A slot with a null m_folder is a plain string, and present() keeps
 * it out of the methods that need an entry.
 */
#include "tools/FileTransferList.h"

#include "foundation/DateTimeUtils.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

// Where the name part of a target starts (after its last "\\" or ":").
qsizetype destNameAt(const QString &path)
{
    // lastIndexOf gives -1 for a missing character, so a bare name starts at 0. In "C:\a\b.txt"
    // the last "\" is at 4 and the name starts at 5.
    return std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u':')) + 1;
}

// The same for a source, whose location may separate its folders by "/".
qsizetype sourceNameAt(const QString &path)
{
    return std::max({path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'), path.lastIndexOf(u':')}) + 1;
}

QString joined(const QString &folder, QStringView name)
{
    QString s;
    s.reserve(folder.size() + name.size());
    return s.append(folder).append(name);
}

bool sameText(const QString &a, const QString &b)
{
    // Case folding can change a string's length, so strings of unequal size may still match and
    // are folded in full first.
    return a.size() == b.size() ? a.compare(b, Qt::CaseInsensitive) == 0 : a.toCaseFolded() == b.toCaseFolded();
}

} // namespace

bool IsFileEntry(TFileType kind)
{
    return kind == TFileType::File || kind == TFileType::Link;
}

bool IsDirEntry(TFileType kind, bool EmptyDirs)
{
    return kind == TFileType::Dir || (EmptyDirs && kind == TFileType::Empty);
}

QStringView TFileTransferInfo::text(qint64 at, quint32 size) const
{
    // The view points into the pool, which may move when setTexts appends to it: copy the text
    // before changing the list.
    return m_folder ? QStringView(m_folder->List->m_text.data() + at, qsizetype(size)) : QStringView();
}

QStringView TFileTransferInfo::nameText() const
{
    return m_nameIsString ? text(m_textAt, m_stringSize) : text(m_textAt + m_stringSize, m_nameSize);
}

QString TFileTransferInfo::Name() const
{
    return nameText().toString();
}

QString TFileTransferInfo::Source() const
{
    if (!m_folder)
        return QString();
    // Skips the list string and, where it is stored separately, the name. With m_textAt 100,
    // string "x" and name "a.txt", the source name starts at 100 + 1 + 5 = 106.
    const QStringView own =
        m_sourceIsName ? nameText() : text(m_textAt + m_stringSize + (m_nameIsString ? 0 : m_nameSize), m_sourceSize);
    return joined(m_folder->Source, own);
}

QString TFileTransferInfo::Dest() const
{
    return m_folder ? joined(m_folder->Dest, nameText()) : QString();
}

// One placeholder serves every failed lookup and is handed out as a writable pointer, so a value
// written there shows up in later failed lookups.
TFileTransferList::TFileTransferList() : m_noItem(std::make_unique<TFileTransferInfo>())
{
    m_noItem->FTimeStamp = Now();
}

TFileTransferList::~TFileTransferList() = default;

void TFileTransferList::Clear()
{
    m_items.clear();
    m_text.clear();
    m_folderIndex.clear();
    // This points into m_folders, as the index and the entries do, so all of them go together; if
    // it were kept, folderOf would read a destroyed record.
    m_lastFolder = nullptr;
    m_folders.clear();
}

QStringView TFileTransferList::StringView(int Index) const
{
    if (!valid(Index))
        return QStringView();
    // Reads the pool directly, because text() gives nothing for a slot without a folder and plain
    // strings must be readable here.
    const TFileTransferInfo &e = m_items[size_t(Index)];
    return QStringView(m_text.data() + e.m_textAt, qsizetype(e.m_stringSize));
}

void TFileTransferList::SetString(int Index, const QString &Name)
{
    if (!valid(Index))
        return;
    TFileTransferInfo &e = m_items[size_t(Index)];
    // Source() and Dest() return finished copies before setTexts changes the folder and offsets
    // they are built from.
    setTexts(e, e.m_folder != nullptr, Name, e.Source(), e.Dest());
}

const TTransferFolder *TFileTransferList::folderOf(QStringView Source, QStringView Dest)
{
    // the entries of one folder mostly follow each other
    if (m_lastFolder && m_lastFolder->Source == Source && m_lastFolder->Dest == Dest)
        return m_lastFolder;
    // The null keeps the pairs apart: "ab" with "c" and "a" with "bc" would otherwise share a key.
    // Case counts, so paths come back spelled as they were given.
    QString key;
    key.reserve(Source.size() + 1 + Dest.size());
    key.append(Source).append(QChar()).append(Dest);
    // A new key starts with a null pointer, which is filled in at once. Appending to a deque
    // leaves its elements in place, and the entries' m_folder pointers rely on that.
    const TTransferFolder *&f = m_folderIndex[key];
    if (!f)
        f = &m_folders.emplace_back(TTransferFolder{Source.toString(), Dest.toString(), this});
    m_lastFolder = f;
    return f;
}

void TFileTransferList::setTexts(TFileTransferInfo &e, bool Entry, const QString &String, const QString &ASource,
                                 const QString &ADest)
{
    const qsizetype source = sourceNameAt(ASource), dest = destNameAt(ADest);
    e.m_folder = Entry ? folderOf(QStringView(ASource).left(source), QStringView(ADest).left(dest)) : nullptr;
    const QStringView name = QStringView(ADest).mid(dest), sourceName = QStringView(ASource).mid(source);
    // a file's list string is mostly its name, and a file keeps its name in its backup: one
    // text for all three
    e.m_nameIsString = name == String;
    // With list string "b.txt", source "D:\x\b.txt.gz" and target "C:\y\b.txt", the name is the
    // string but the source name is not, so 5 + 8 = 13 characters are stored.
    e.m_sourceIsName = sourceName == name;
    // Taken before anything is appended. It is an offset and not a pointer because the vector may
    // move its data as it grows.
    e.m_textAt = qint64(m_text.size());
    e.m_stringSize = quint32(String.size());
    e.m_nameSize = e.m_nameIsString ? 0 : quint32(name.size());
    e.m_sourceSize = e.m_sourceIsName ? 0 : quint32(sourceName.size());
    auto put = [this](QStringView t) { m_text.insert(m_text.end(), t.utf16(), t.utf16() + t.size()); };
    // The order string, name, source name must match the offsets worked out in nameText() and
    // Source().
    put(String);
    if (!e.m_nameIsString)
        put(name);
    if (!e.m_sourceIsName)
        put(sourceName);
}

int TFileTransferList::append(const QString &AName, TFileType AType, const QString &ASource, const QString &ADest,
                              TDateTime ATmSt, int AAttr, int AIndex, qint64 AUSize, qint64 AFSize, bool AComp,
                              bool AZip, bool AEnc, bool ASel)
{
    TFileTransferInfo &e = m_items.emplace_back();
    // An archive's member becomes a File, so tests for File find it too; FromZip tells the two
    // apart.
    e.FType = AType == TFileType::ZipFile ? TFileType::File : AType;
    e.IsSelected = ASel;
    e.Compressed = AComp;
    e.ZipCompressed = AZip;
    e.Encrypted = AEnc;
    e.FromZip = AType == TFileType::ZipFile;
    e.DirIndex = AIndex;
    e.FAttr = AAttr;
    e.FTimeStamp = ATmSt;
    e.USize = AUSize;
    e.FSize = AFSize;
    // Passing true gives the row a folder record even when both paths are empty, so present()
    // holds for error rows as well.
    setTexts(e, true, AName, ASource, ADest);
    return Count() - 1;
}

int TFileTransferList::AddString(const QString &AName)
{
    setTexts(m_items.emplace_back(), false, AName, QString(), QString());
    return Count() - 1;
}

int TFileTransferList::AddItem(const QString &AName, TFileType AType, const QString &ASource, const QString &ADest,
                               TDateTime ATmSt, int AAttr, int AIndex, qint64 AUSize, qint64 AFSize, bool AComp,
                               bool AZip, bool AEnc, bool ASel)
{
    return append(AName, AType, ASource, ADest, ATmSt, AAttr, AIndex, AUSize, AFSize, AComp, AZip, AEnc, ASel);
}

int TFileTransferList::AddItem(const QString &AName, TFileType AType, const QString &ASource, const QString &ADest,
                               TDateTime ATmSt, int AAttr)
{
    return append(AName, AType, ASource, ADest, ATmSt, AAttr, 0, 0, 0, false, false, false, false);
}

int TFileTransferList::AddItem(const QString &AName, TFileType AType, const QString &ASource, TDateTime ATmSt,
                               qint64 AFSize, int AAttr)
{
    // Without a target, Dest() and Name() are empty. The size given is the stored one; USize stays
    // 0.
    return append(AName, AType, ASource, QString(), ATmSt, AAttr, 0, 0, AFSize, false, false, false, false);
}

int TFileTransferList::AddAndSelectItem(const QString &AName, TFileType AType, const QString &ASource,
                                        const QString &ADest, TDateTime ATmSt, int AAttr, bool AComp)
{
    return append(AName, AType, ASource, ADest, ATmSt, AAttr, 0, 0, 0, AComp, false, false, true);
}

int TFileTransferList::AddError(const QString &AMsg)
{
    return AddItem(AMsg, TFileType::Error, QString(), QString(), 0, 0);
}

void TFileTransferList::SetPaths(int Index, const QString &ASource, const QString &ADest)
{
    if (present(Index))
        setTexts(m_items[size_t(Index)], true, Strings(Index), ASource, ADest);
}

void TFileTransferList::UpdateItem(int FIndex, const QString &ASource, TDateTime ATmSt, int AAttr, int AIndex,
                                   qint64 AUSize, qint64 AFSize, bool AComp, bool AZip, bool AEnc)
{
    if (!present(FIndex))
        return;
    TFileTransferInfo &e = m_items[size_t(FIndex)];
    // An equal time stamp changes nothing, so the first of two equally old versions stays.
    if (!(ATmSt > e.FTimeStamp))
        return;
    // The new source may lie in another folder, which moves the entry to another folder record.
    // Its kind, FromZip and selection are left alone.
    setTexts(e, true, Strings(FIndex), ASource, e.Dest());
    e.FTimeStamp = ATmSt;
    e.FAttr = AAttr;
    e.DirIndex = AIndex;
    e.USize = AUSize;
    e.FSize = AFSize;
    e.Compressed = AComp;
    e.ZipCompressed = AZip;
    e.Encrypted = AEnc;
}

void TFileTransferList::SetError(int FIndex, const QString &AMsg)
{
    if (!valid(FIndex))
        return;
    TFileTransferInfo &e = m_items[size_t(FIndex)];
    if (present(FIndex)) {
        e.FType = TFileType::Error;
        setTexts(e, true, AMsg, e.Source(), e.Dest());
    } else {
        // A plain string turns into an entry here: it gets a folder record with empty paths, and
        // the setters reach it from now on.
        e = TFileTransferInfo();
        e.FType = TFileType::Error;
        setTexts(e, true, AMsg, QString(), QString());
    }
}

void TFileTransferList::UpdateIndex(int FIndex, int AIndex)
{
    if (present(FIndex))
        m_items[size_t(FIndex)].DirIndex = AIndex;
}

void TFileTransferList::RemoveEntry(int Index)
{
    // Later entries move down by one index, and pointers got from GetFileTransferInfo must not be
    // used afterwards. The entry's text stays in the pool.
    if (valid(Index))
        m_items.erase(m_items.begin() + Index);
}

void TFileTransferList::SetFileType(int Index, TFileType ft)
{
    if (present(Index))
        m_items[size_t(Index)].FType = ft;
}

void TFileTransferList::SetSelected(int Index, bool sel)
{
    if (present(Index))
        m_items[size_t(Index)].IsSelected = sel;
}

TFileTransferInfo *TFileTransferList::GetFileTransferInfo(int Index) const
{
    if (!present(Index))
        return m_noItem.get();
    return const_cast<TFileTransferInfo *>(&m_items[size_t(Index)]);
}

TFileType TFileTransferList::GetFileType(int Index) const
{
    return present(Index) ? m_items[size_t(Index)].FType : TFileType::NoEntry;
}

bool TFileTransferList::GetSelected(int Index) const
{
    return present(Index) && m_items[size_t(Index)].IsSelected;
}

int TFileTransferList::IndexOfDestFile(const QString &FileName) const
{
    // Builds the full path of one entry after another, so the cost grows with the list. An empty
    // FileName finds the first entry without a target.
    for (int i = 0; i < Count(); ++i)
        if (present(i) && sameText(m_items[size_t(i)].Dest(), FileName))
            return i;
    return -1;
}

int TFileTransferList::IndexOfSourceFile(const QString &FileName, int MaxCount) const
{
    // A negative or too large MaxCount means the whole list, 0 searches nothing, and 3 looks at
    // indices 0 to 2.
    const int n = MaxCount < 0 || MaxCount > Count() ? Count() : MaxCount;
    for (int i = 0; i < n; ++i)
        if (present(i) && sameText(m_items[size_t(i)].Source(), FileName))
            return i;
    return -1;
}

namespace {

template <class Less>
void sortList(std::deque<TFileTransferInfo> &items, Less less)
{
    // Indices are sorted first and each entry is then moved once. Pool offsets and folder pointers
    // do not depend on an entry's place, so they stay correct.
    std::vector<int> order(items.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return less(items[size_t(a)], items[size_t(b)]); });
    std::deque<TFileTransferInfo> v;
    for (int i : order)
        v.push_back(std::move(items[size_t(i)]));
    items = std::move(v);
}

} // namespace

// Rows of every kind are sorted alike, so a directory's files need not follow it afterwards, and
// indices taken before no longer fit.
void TFileTransferList::SortByDate()
{
    // Time stamps count in days, and a day has 24 * 60 * 60 * 1000 milliseconds.
    constexpr double oneMs = 1.0 / 86400000.0;
    // (a slot without entry has time 0 and size 0)
    sortList(m_items, [&](const TFileTransferInfo &a, const TFileTransferInfo &b) {
        return b.FTimeStamp - a.FTimeStamp > oneMs;
    });
}

void TFileTransferList::SortBySize()
{
    sortList(m_items, [](const TFileTransferInfo &a, const TFileTransferInfo &b) {
        // Entries of equal size keep their order, as the sort is stable.
        return a.FSize > b.FSize;
    });
}
