#include "tools/FileTransferList.h"

#include "foundation/DateTimeUtils.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

// Where the name part of a target starts (after its last "\\" or ":").
qsizetype destNameAt(const QString &path)
{
    return std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u':')) + 1;
}

// The same for a source, whose location may separate its folders by "/".
qsizetype sourceNameAt(const QString &path)
{
    return std::max({path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'), path.lastIndexOf(u':')}) + 1;
}

bool sameText(const QString &a, const QString &b)
{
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

QString TFileTransferInfo::Source() const
{
    return m_folder ? m_folder->Source + m_sourceName : m_sourceName;
}

QString TFileTransferInfo::Dest() const
{
    return m_folder ? m_folder->Dest + m_name : m_name;
}

TFileTransferList::TFileTransferList() : m_noItem(std::make_unique<TFileTransferInfo>())
{
    m_noItem->FTimeStamp = Now();
}

TFileTransferList::~TFileTransferList() = default;

void TFileTransferList::Clear()
{
    m_names.clear();
    m_items.clear();
    m_folderIndex.clear();
    m_lastFolder = nullptr;
    m_folders.clear();
}

void TFileTransferList::SetString(int Index, const QString &Name)
{
    if (valid(Index))
        m_names[Index] = Name;
}

const TTransferFolder *TFileTransferList::folderOf(QStringView Source, QStringView Dest)
{
    // the entries of one folder mostly follow each other
    if (m_lastFolder && m_lastFolder->Source == Source && m_lastFolder->Dest == Dest)
        return m_lastFolder;
    QString key;
    key.reserve(Source.size() + 1 + Dest.size());
    key.append(Source).append(QChar()).append(Dest);
    const TTransferFolder *&f = m_folderIndex[key];
    if (!f)
        f = &m_folders.emplace_back(TTransferFolder{Source.toString(), Dest.toString()});
    m_lastFolder = f;
    return f;
}

void TFileTransferList::setPaths(TFileTransferInfo &e, const QString &ASource, const QString &ADest)
{
    const qsizetype source = sourceNameAt(ASource), dest = destNameAt(ADest);
    e.m_folder = folderOf(QStringView(ASource).left(source), QStringView(ADest).left(dest));
    e.m_name = ADest.mid(dest);
    const QStringView sourceName = QStringView(ASource).mid(source);
    // a file keeps its name in its backup: one text for both
    e.m_sourceName = sourceName == e.m_name ? e.m_name : sourceName.toString();
}

TFileTransferInfo TFileTransferList::makeEntry(TFileType AType, const QString &ASource, const QString &ADest,
                                               TDateTime ATmSt, int AAttr, int AIndex, qint64 AUSize, qint64 AFSize,
                                               bool AComp, bool AZip, bool AEnc, bool ASel)
{
    TFileTransferInfo e;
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
    setPaths(e, ASource, ADest);
    return e;
}

int TFileTransferList::append(const QString &name, TFileTransferInfo info)
{
    // the entry's file name is mostly its list string: one text for both in a list of any length
    if (info.m_name == name)
        info.m_name = name;
    if (info.m_sourceName == name)
        info.m_sourceName = name;
    m_names.append(name);
    m_items.push_back(std::move(info));
    return Count() - 1;
}

int TFileTransferList::AddString(const QString &AName)
{
    return append(AName, TFileTransferInfo());
}

int TFileTransferList::AddItem(const QString &AName, TFileType AType, const QString &ASource, const QString &ADest,
                               TDateTime ATmSt, int AAttr, int AIndex, qint64 AUSize, qint64 AFSize, bool AComp,
                               bool AZip, bool AEnc, bool ASel)
{
    return append(AName,
                  makeEntry(AType, ASource, ADest, ATmSt, AAttr, AIndex, AUSize, AFSize, AComp, AZip, AEnc, ASel));
}

int TFileTransferList::AddItem(const QString &AName, TFileType AType, const QString &ASource, const QString &ADest,
                               TDateTime ATmSt, int AAttr)
{
    return AddItem(AName, AType, ASource, ADest, ATmSt, AAttr, 0, 0, 0, false, false, false, false);
}

int TFileTransferList::AddItem(const QString &AName, TFileType AType, const QString &ASource, TDateTime ATmSt,
                               qint64 AFSize, int AAttr)
{
    return append(AName, makeEntry(AType, ASource, QString(), ATmSt, AAttr, 0, 0, AFSize, false, false, false, false));
}

int TFileTransferList::AddAndSelectItem(const QString &AName, TFileType AType, const QString &ASource,
                                        const QString &ADest, TDateTime ATmSt, int AAttr, bool AComp)
{
    return append(AName, makeEntry(AType, ASource, ADest, ATmSt, AAttr, 0, 0, 0, AComp, false, false, true));
}

int TFileTransferList::AddError(const QString &AMsg)
{
    return AddItem(AMsg, TFileType::Error, QString(), QString(), 0, 0);
}

void TFileTransferList::SetPaths(int Index, const QString &ASource, const QString &ADest)
{
    if (present(Index))
        setPaths(m_items[size_t(Index)], ASource, ADest);
}

void TFileTransferList::UpdateItem(int FIndex, const QString &ASource, TDateTime ATmSt, int AAttr, int AIndex,
                                   qint64 AUSize, qint64 AFSize, bool AComp, bool AZip, bool AEnc)
{
    if (!present(FIndex))
        return;
    TFileTransferInfo &e = m_items[size_t(FIndex)];
    if (!(ATmSt > e.FTimeStamp))
        return;
    setPaths(e, ASource, e.Dest());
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
    if (present(FIndex))
        m_items[size_t(FIndex)].FType = TFileType::Error;
    else
        m_items[size_t(FIndex)] = makeEntry(TFileType::Error, QString(), QString(), 0, 0, 0, 0, 0, false, false, false, false);
    m_names[FIndex] = AMsg;
}

void TFileTransferList::UpdateIndex(int FIndex, int AIndex)
{
    if (present(FIndex))
        m_items[size_t(FIndex)].DirIndex = AIndex;
}

void TFileTransferList::RemoveEntry(int Index)
{
    if (!valid(Index))
        return;
    m_names.removeAt(Index);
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
    for (int i = 0; i < Count(); ++i)
        if (present(i) && sameText(m_items[size_t(i)].Dest(), FileName))
            return i;
    return -1;
}

int TFileTransferList::IndexOfSourceFile(const QString &FileName, int MaxCount) const
{
    const int n = MaxCount < 0 || MaxCount > Count() ? Count() : MaxCount;
    for (int i = 0; i < n; ++i)
        if (present(i) && sameText(m_items[size_t(i)].Source(), FileName))
            return i;
    return -1;
}

namespace {

template <class Less>
void sortList(QList<QString> &names, std::deque<TFileTransferInfo> &items, Less less)
{
    std::vector<int> order(items.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return less(items[size_t(a)], items[size_t(b)]); });
    QList<QString> n;
    std::deque<TFileTransferInfo> v;
    n.reserve(names.size());
    for (int i : order) {
        n.append(names.at(i));
        v.push_back(std::move(items[size_t(i)]));
    }
    names = n;
    items = std::move(v);
}

} // namespace

void TFileTransferList::SortByDate()
{
    constexpr double oneMs = 1.0 / 86400000.0;
    // (a slot without entry has time 0 and size 0)
    sortList(m_names, m_items, [&](const TFileTransferInfo &a, const TFileTransferInfo &b) {
        return b.FTimeStamp - a.FTimeStamp > oneMs;
    });
}

void TFileTransferList::SortBySize()
{
    sortList(m_names, m_items, [](const TFileTransferInfo &a, const TFileTransferInfo &b) {
        return a.FSize > b.FSize;
    });
}
