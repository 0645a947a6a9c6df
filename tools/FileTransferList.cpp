#include "tools/FileTransferList.h"

#include "foundation/DateTimeUtils.h"

#include <algorithm>
#include <numeric>

namespace {

QString namePart(const QString &path)
{
    const int i = std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u':'));
    return path.mid(i + 1);
}

bool sameText(const QString &a, const QString &b)
{
    return a.size() == b.size() ? a.compare(b, Qt::CaseInsensitive) == 0 : a.toCaseFolded() == b.toCaseFolded();
}

} // namespace

bool IsFileEntry(TFileType kind)
{
    return kind == ftFile || kind == ftLink;
}

bool IsDirEntry(TFileType kind, bool EmptyDirs)
{
    return kind == ftDir || (EmptyDirs && kind == ftEmpty);
}

TFileTransferInfo::TFileTransferInfo(TFileType AType, const QString &ASource, const QString &ADest,
                                     TDateTime ATmSt, int AAttr, int AIndex, qint64 AUSize, qint64 AFSize,
                                     bool AComp, bool AZip, bool AEnc, bool ASel)
    : FType(AType == ftZipFile ? ftFile : AType),
      IsSelected(ASel),
      Compressed(AComp),
      ZipCompressed(AZip),
      Encrypted(AEnc),
      FromZip(AType == ftZipFile),
      FName(namePart(ADest)),
      FSource(ASource),
      FDest(ADest),
      FTimeStamp(ATmSt),
      DirIndex(AIndex),
      FAttr(AAttr),
      USize(AUSize),
      FSize(AFSize)
{
}

std::unique_ptr<TFileTransferInfo> TFileTransferInfo::Create(TFileType AType, const QString &ASource,
                                                             const QString &ADest, TDateTime ATmSt, qint64 AFSize,
                                                             int AAttr)
{
    return std::make_unique<TFileTransferInfo>(AType, ASource, ADest, ATmSt, AAttr, 0, 0, AFSize, false, false,
                                               false, false);
}

std::unique_ptr<TFileTransferInfo> TFileTransferInfo::CreateAndSelect(TFileType AType, const QString &ASource,
                                                                      const QString &ADest, TDateTime ATmSt,
                                                                      int AAttr, bool AComp)
{
    return std::make_unique<TFileTransferInfo>(AType, ASource, ADest, ATmSt, AAttr, 0, 0, 0, AComp, false, false,
                                               true);
}

TFileTransferList::TFileTransferList()
    : m_noItem(std::make_unique<TFileTransferInfo>(ftNone, QString(), QString(), Now(), 0, 0, 0, 0, false, false,
                                                   false, false))
{
}

TFileTransferList::~TFileTransferList() = default;

void TFileTransferList::Clear()
{
    m_names.clear();
    m_items.clear();
}

void TFileTransferList::SetString(int Index, const QString &Name)
{
    if (valid(Index))
        m_names[Index] = Name;
}

int TFileTransferList::append(const QString &name, std::unique_ptr<TFileTransferInfo> info)
{
    // the entry's file name is mostly its list string: one text for both in a list of any length
    if (info && info->FName == name)
        info->FName = name;
    m_names.append(name);
    m_items.push_back(std::move(info));
    return Count() - 1;
}

int TFileTransferList::AddString(const QString &AName)
{
    return append(AName, nullptr);
}

int TFileTransferList::AddItem(const QString &AName, TFileType AType, const QString &ASource, const QString &ADest,
                               TDateTime ATmSt, int AAttr, int AIndex, qint64 AUSize, qint64 AFSize, bool AComp,
                               bool AZip, bool AEnc, bool ASel)
{
    return append(AName, std::make_unique<TFileTransferInfo>(AType, ASource, ADest, ATmSt, AAttr, AIndex, AUSize,
                                                             AFSize, AComp, AZip, AEnc, ASel));
}

int TFileTransferList::AddItem(const QString &AName, TFileType AType, const QString &ASource, const QString &ADest,
                               TDateTime ATmSt, int AAttr)
{
    return AddItem(AName, AType, ASource, ADest, ATmSt, AAttr, 0, 0, 0, false, false, false, false);
}

int TFileTransferList::AddItem(const QString &AName, TFileType AType, const QString &ASource, TDateTime ATmSt,
                               qint64 AFSize, int AAttr)
{
    return append(AName, TFileTransferInfo::Create(AType, ASource, QString(), ATmSt, AFSize, AAttr));
}

int TFileTransferList::AddAndSelectItem(const QString &AName, TFileType AType, const QString &ASource,
                                        const QString &ADest, TDateTime ATmSt, int AAttr, bool AComp)
{
    return append(AName, TFileTransferInfo::CreateAndSelect(AType, ASource, ADest, ATmSt, AAttr, AComp));
}

int TFileTransferList::AddError(const QString &AMsg)
{
    return AddItem(AMsg, ftError, QString(), QString(), 0, 0);
}

void TFileTransferList::UpdateItem(int FIndex, const QString &ASource, TDateTime ATmSt, int AAttr, int AIndex,
                                   qint64 AUSize, qint64 AFSize, bool AComp, bool AZip, bool AEnc)
{
    if (!valid(FIndex) || !m_items[size_t(FIndex)])
        return;
    TFileTransferInfo &e = *m_items[size_t(FIndex)];
    if (!(ATmSt > e.FTimeStamp))
        return;
    e.FSource = ASource;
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
    if (m_items[size_t(FIndex)])
        m_items[size_t(FIndex)]->FType = ftError;
    else
        m_items[size_t(FIndex)] = std::make_unique<TFileTransferInfo>(ftError, QString(), QString(), 0, 0, 0, 0, 0,
                                                                      false, false, false, false);
    m_names[FIndex] = AMsg;
}

void TFileTransferList::UpdateIndex(int FIndex, int AIndex)
{
    if (valid(FIndex) && m_items[size_t(FIndex)])
        m_items[size_t(FIndex)]->DirIndex = AIndex;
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
    if (valid(Index) && m_items[size_t(Index)])
        m_items[size_t(Index)]->FType = ft;
}

void TFileTransferList::SetSelected(int Index, bool sel)
{
    if (valid(Index) && m_items[size_t(Index)])
        m_items[size_t(Index)]->IsSelected = sel;
}

TFileTransferInfo *TFileTransferList::GetFileTransferInfo(int Index) const
{
    if (!valid(Index) || !m_items[size_t(Index)])
        return m_noItem.get();
    return m_items[size_t(Index)].get();
}

TFileType TFileTransferList::GetFileType(int Index) const
{
    if (!valid(Index) || !m_items[size_t(Index)])
        return ftNone;
    return m_items[size_t(Index)]->FType;
}

bool TFileTransferList::GetSelected(int Index) const
{
    if (!valid(Index) || !m_items[size_t(Index)])
        return false;
    return m_items[size_t(Index)]->IsSelected;
}

int TFileTransferList::IndexOfDestFile(const QString &FileName) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[size_t(i)] && sameText(m_items[size_t(i)]->FDest, FileName))
            return i;
    return -1;
}

int TFileTransferList::IndexOfSourceFile(const QString &FileName, int MaxCount) const
{
    const int n = MaxCount < 0 || MaxCount > Count() ? Count() : MaxCount;
    for (int i = 0; i < n; ++i)
        if (m_items[size_t(i)] && sameText(m_items[size_t(i)]->FSource, FileName))
            return i;
    return -1;
}

namespace {

template <class Less>
void sortList(QList<QString> &names, std::vector<std::unique_ptr<TFileTransferInfo>> &items, Less less)
{
    std::vector<int> order(items.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return less(items[size_t(a)].get(),
                                                                               items[size_t(b)].get()); });
    QList<QString> n;
    std::vector<std::unique_ptr<TFileTransferInfo>> v;
    n.reserve(names.size());
    v.reserve(items.size());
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
    sortList(m_names, m_items, [&](const TFileTransferInfo *a, const TFileTransferInfo *b) {
        const double ta = a ? a->FTimeStamp : 0, tb = b ? b->FTimeStamp : 0;
        return tb - ta > oneMs;
    });
}

void TFileTransferList::SortBySize()
{
    sortList(m_names, m_items, [](const TFileTransferInfo *a, const TFileTransferInfo *b) {
        return (a ? a->FSize : 0) > (b ? b->FSize : 0);
    });
}
