#include "StoredNames.h"

#include "foundation/FileUtils.h"
#include "foundation/PathUtils.h"
#include "platform/WinError.h"
#include "platform/WinFind.h"
#include "foundation/StringUtils.h"
#include "tasks/DerivedNames.h"
#include "tasks/SelectionUtils.h"
#include "tasks/TaskSettings.h"
#include "transfer/TempNames.h"

#include <QVarLengthArray>

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

// Whether Name ends in Tail, unit by unit (for keys and suffixes, both lower case): asked for
// every stored name of a folder, without a call into the library.
bool endsWithUnits(const QString &Name, std::u16string_view Tail)
{
    if (size_t(Name.size()) < Tail.size())
        return false;
    return std::equal(Tail.begin(), Tail.end(),
                      reinterpret_cast<const char16_t *>(Name.constData()) + (size_t(Name.size()) - Tail.size()));
}

bool endsWithUnits(const QString &Name, const QString &Tail)
{
    return endsWithUnits(Name, std::u16string_view(reinterpret_cast<const char16_t *>(Tail.constData()), size_t(Tail.size())));
}

} // namespace

TStoredNames::TStoredNames(const TTaskSettings &Settings, bool Encrypt) : S(Settings), m_encrypt(Encrypt) {}

TStoredForm TStoredNames::natural(const QString &SourceName) const
{
    TStoredForm f;
    f.Base = ChangeCase(SourceName, S.FnMode);
    if (S.ReplMode == TCharRepl::Simple)
        f.Base = ReplaceInvalidChars(f.Base, QChar(S.ReplChar));
    f.Compress = S.Compress && !S.NoCompressTypes.contains(FileTypeOf(SourceName), Qt::CaseInsensitive);
    f.Suffix = S.ZipCompress            ? QStringLiteral(".zip")
               : f.Compress && m_encrypt ? QStringLiteral(".gze")
               : f.Compress             ? QStringLiteral(".gz")
               : m_encrypt              ? QStringLiteral(".enc")
                                        : QString();
    return f;
}

void TStoredNames::Add(const QString &SourceName) { m_sources.append(SourceName); }

bool SourceNameBefore(const QString &A, const QString &B)
{
    // Names of ASCII characters are compared here as the character tables would compare them
    // (without case, A to Z is a to z); at the first character beyond ASCII the tables take over.
    const QChar *a = A.constData();
    const QChar *b = B.constData();
    const qsizetype n = qMin(A.size(), B.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= 0x80 || y >= 0x80) {
            const int c = A.compare(B, Qt::CaseInsensitive);
            return c != 0 ? c < 0 : A < B;
        }
        if (x >= u'A' && x <= u'Z')
            x += u'a' - u'A';
        if (y >= u'A' && y <= u'Z')
            y += u'a' - u'A';
        if (x != y)
            return x < y;
    }
    if (A.size() != B.size())
        return A.size() < B.size();
    return A < B;
}

bool TStoredNames::ReadSourceFolder(const QString &Folder, quint32 *Error)
{
    win::FindData fd;
    win::FindHandle h = win::findFirstFile(LongPath(AddPathDelimiter(Folder) + QLatin1Char('*')), &fd, win::FindNoDots);
    quint32 error = 0;
    if (h == win::InvalidFindHandle && win::lastError() != win::ErrorFileNotFound)
        error = win::lastError() != 0 ? win::lastError() : quint32(win::ErrorAccessDenied);
    if (h != win::InvalidFindHandle) {
        do {
            if (fd.error == 0 && !(fd.attributes & faDirectory)
                && fd.name.compare(QLatin1String("orvane.lock"), Qt::CaseInsensitive) != 0)
                Add(fd.name);
        } while (win::findNextFile(h, &fd));
        if (win::lastError() != win::ErrorNoMoreFiles)
            error = win::lastError() != 0 ? win::lastError() : quint32(win::ErrorAccessDenied);
        win::findClose(h);
    }
    Resolve();
    if (Error)
        *Error = error;
    return error == 0;
}

// Whether every file of the folder is stored under its own name, no file giving way to another
// and no stored name being another storage form of a second file's name: the task stores names as
// they are (no case changed, no character replaced, no storage suffix) and the folder's names are
// of ASCII characters, come in the order without case with no two alike but for case (as the
// folder's listing gives them), are no names kept for the program's files and end in no storage
// suffix. Told in one pass over the names, without the tables; false, nothing settled, for any
// other task or folder.
bool TStoredNames::resolveAsTheyAre()
{
    if (S.FnMode != TTextChange::None || S.ReplMode == TCharRepl::Simple || S.Compress || S.ZipCompress || m_encrypt)
        return false;
    // (names of ASCII characters: their keys are lowered A to Z, compared here unit by unit)
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c; };
    const auto units = [](const QString &s) {
        return std::u16string_view(reinterpret_cast<const char16_t *>(s.constData()), size_t(s.size()));
    };
    const auto sameKey = [&](std::u16string_view a, std::u16string_view b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char16_t x, char16_t y) {
                   return lower(x) == y;
               });
    };
    // (the storage suffixes but the empty one, and the temporary suffix: each holds one dot, its
    // first unit)
    QVarLengthArray<std::u16string_view, 8> tails;
    for (const QString &suffix : StorageSuffixes())
        if (!suffix.isEmpty())
            tails.append(units(suffix));
    std::u16string_view previous;
    bool temporary = false;
    for (const QString &source : std::as_const(m_sources)) {
        const std::u16string_view name = units(source);
        char16_t all = 0;
        for (const char16_t c : name)
            all |= c;
        if (all >= 0x80 || IsReservedStoredName(source))
            return false;
        // (after the one before without case, not the same key; the first is after the empty one)
        const size_t common = std::min(previous.size(), name.size());
        size_t i = 0;
        while (i < common && (previous[i] == name[i] || lower(previous[i]) == lower(name[i])))
            ++i;
        if (i < common ? lower(previous[i]) > lower(name[i]) : previous.size() >= name.size())
            return false;
        const size_t dot = name.rfind(u'.');
        if (dot != std::u16string_view::npos) {
            const std::u16string_view tail = name.substr(dot);
            for (const std::u16string_view suffix : tails)
                if (sameKey(tail, suffix))
                    return false;
            temporary = temporary || sameKey(tail, u".tmp");
        }
        previous = name;
    }
    m_temporaryTaken = temporary;
    return true;
}

const QHash<QString, QString> &TStoredNames::stored() const
{
    if (!m_storedMade.load(std::memory_order_acquire)) {
        // (the record is shared with the folder's copies in flight, which may look names up too)
        std::lock_guard<std::mutex> lock(m_storedLock);
        if (!m_storedMade.load(std::memory_order_relaxed)) {
            m_stored.reserve(m_sources.size());
            for (const QString &s : std::as_const(m_sources))
                m_stored.insert(key(s), s);
            m_storedMade.store(true, std::memory_order_release);
        }
    }
    return m_stored;
}

void TStoredNames::Resolve()
{
    m_forms.clear();
    m_stored.clear();
    m_storedMade.store(true, std::memory_order_relaxed);
    m_temporaryTaken = false;
    m_asTheyAre = resolveAsTheyAre();
    if (m_asTheyAre) {
        m_storedMade.store(false, std::memory_order_release);
        return;
    }
    m_forms.reserve(m_sources.size());
    m_stored.reserve(m_sources.size());
    // Each source name with its natural form, worked out once.
    struct TCandidate
    {
        QString Source;
        TStoredForm Form;
        QString StoredKey; // key of the natural stored name
        QString SourceKey;
    };
    std::vector<TCandidate> order;
    order.reserve(size_t(m_sources.size()));
    for (const QString &s : std::as_const(m_sources)) {
        TCandidate c{s, natural(s), QString(), QString()};
        const QString stored = c.Form.Name();
        c.StoredKey = key(stored);
        // (a name stored as it is has one key for both)
        c.SourceKey = stored == s ? c.StoredKey : key(s);
        order.push_back(std::move(c));
    }
    // The same outcome in every run, whatever order the folder lists its files in. A folder's
    // listing mostly comes in this order already: then one pass tells, and nothing moves.
    const auto before = [](const TCandidate &a, const TCandidate &b) { return SourceNameBefore(a.Source, b.Source); };
    if (!std::is_sorted(order.begin(), order.end(), before))
        std::sort(order.begin(), order.end(), before);
    auto claim = [&](const QString &sourceKey, const TStoredForm &f, const QString &storedKey, const QString &source) {
        m_stored.insert(storedKey, source);
        m_forms.insert(sourceKey, f);
        // Only a stored name ending in the first temporary suffix can be a temporary name taken.
        if (endsWithUnits(storedKey, u".tmp"))
            m_temporaryTaken = true;
    };
    // Names with a storage suffix first: they are the only ones their kind of copy can have;
    // then names stored as they are, where free.
    std::vector<const TCandidate *> plain;
    struct TYielding
    {
        QString SourceKey, Source;
        TStoredForm Form;
    };
    QList<TYielding> yielding;
    for (const TCandidate &c : order) {
        if (c.Form.Suffix.isEmpty())
            plain.push_back(&c);
        else if (m_stored.contains(c.StoredKey))
            yielding.append({c.SourceKey, c.Source, c.Form});
        else
            claim(c.SourceKey, c.Form, c.StoredKey, c.Source);
    }
    for (const TCandidate *c : plain) {
        if (IsReservedStoredName(c->Form.Name())) {
            TStoredForm f = c->Form;
            f.Reserved = true;
            yielding.append({c->SourceKey, c->Source, f});
        } else if (m_stored.contains(c->StoredKey)) {
            yielding.append({c->SourceKey, c->Source, c->Form});
        } else {
            claim(c->SourceKey, c->Form, c->StoredKey, c->Source);
        }
    }
    // A file whose name is taken is stored compressed where the task compresses, else (or when
    // that name is taken too) under its name numbered.
    for (auto [sourceKey, source, f] : std::as_const(yielding)) {
        if (!f.Reserved) {
            for (auto it = m_forms.begin(); it != m_forms.end(); ++it) {
                if (key(it.value().Name()) == key(f.Name()))
                    it.value().Contested = true;
            }
            f.Moved = true;
        }
        f.NaturalName = f.Name();
        TStoredForm packed = f;
        if (S.Compress && !S.ZipCompress && !f.Compress) {
            packed.Compress = true;
            packed.Suffix = m_encrypt ? QStringLiteral(".gze") : QStringLiteral(".gz");
        }
        if (packed.Compress != f.Compress && !m_stored.contains(key(packed.Name()))) {
            f = packed;
        } else {
            const QString base = f.Base;
            // (a name kept for the program's files is never the file's own, even where free)
            for (int n = 2; (f.Reserved && n == 2) || m_stored.contains(key(f.Name())); ++n)
                f.Base = NumberedName(base, n);
        }
        claim(sourceKey, f, key(f.Name()), source);
    }
    // A stored name that is another storage form of a second file's name (the task stored that
    // file compressed, or not, before) may still hold that file's copy from such a run. A form
    // with a storage suffix is looked for only where a stored name ends in that suffix (keys and
    // suffixes are lower case): most folders hold none, and their files need no look-up at all.
    const QStringList &suffixes = StorageSuffixes();
    QVarLengthArray<bool, 8> suffixStored(suffixes.size());
    qsizetype longest = 0;
    for (qsizetype i = 0; i < suffixes.size(); ++i) {
        suffixStored[i] = suffixes[i].isEmpty();
        longest = qMax(longest, suffixes[i].size());
    }
    for (auto it = m_stored.keyBegin(); it != m_stored.keyEnd(); ++it) {
        // (every suffix starts with its dot: a name without one near its end ends in none)
        const QChar *const end = it->constData() + it->size();
        if (std::find(end - qMin(longest, it->size()), end, u'.') == end)
            continue;
        for (qsizetype i = 0; i < suffixes.size(); ++i)
            suffixStored[i] = suffixStored[i] || endsWithUnits(*it, suffixes[i]);
    }
    for (const TCandidate &c : order) {
        for (qsizetype i = 0; i < suffixes.size(); ++i) {
            const QString &suffix = suffixes[i];
            if (!suffixStored[i] || suffix == c.Form.Suffix)
                continue;
            const auto owner = m_stored.constFind(key(c.Form.Base + suffix));
            if (owner != m_stored.constEnd() && key(owner.value()) != c.SourceKey)
                m_forms[key(owner.value())].Contested = true;
        }
    }
}

TStoredForm TStoredNames::FormOf(const QString &SourceName) const
{
    if (m_asTheyAre)
        return natural(SourceName);
    const auto it = m_forms.constFind(key(SourceName));
    return it != m_forms.constEnd() ? it.value() : natural(SourceName);
}

bool TStoredNames::IsStoredName(const QString &Name) const { return stored().contains(key(Name)); }

QString TStoredNames::SourceOf(const QString &StoredName) const { return stored().value(key(StoredName)); }

QString TStoredNames::FreeName(const QString &Name, const QString &Suffix) const
{
    QString name = Name + Suffix;
    for (int n = 2; stored().contains(key(name)); ++n)
        name = NumberedName(Name, n) + Suffix;
    return name;
}

QString TStoredNames::TemporaryName(const QString &StoredName) const
{
    if (!m_temporaryTaken)
        return TemporaryNameFor(StoredName, {});
    return TemporaryNameFor(StoredName, [this](const QString &n) { return IsStoredName(n); });
}

const QStringList &TStoredNames::StorageSuffixes()
{
    static const QStringList suffixes = {QString(), QStringLiteral(".zip"), QStringLiteral(".gz"), QStringLiteral(".gze"),
                                         QStringLiteral(".enc")};
    return suffixes;
}

QStringList TStoredNames::OtherForms(const QString &Base, const QString &Suffix,
                                     const std::function<bool(const QString &)> &Listed) const
{
    QStringList others;
    for (const QString &suf : StorageSuffixes()) {
        if (suf == Suffix)
            continue;
        const QString other = Base + suf;
        if (Listed(other) && !IsStoredName(other))
            others << other;
    }
    return others;
}
