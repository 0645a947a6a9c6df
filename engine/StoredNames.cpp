#include "StoredNames.h"

#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "tasks/SelectionUtils.h"
#include "tasks/TaskSettings.h"
#include "transfer/TempNames.h"

#include <algorithm>

TStoredNames::TStoredNames(const TTaskSettings &Settings, bool Encrypt) : S(Settings), m_encrypt(Encrypt) {}

TStoredForm TStoredNames::natural(const QString &SourceName) const
{
    TStoredForm f;
    f.Base = ChangeCase(SourceName, S.FnMode);
    if (S.ReplMode == cpSimple)
        f.Base = ReplaceInvalidChars(f.Base, QChar(S.ReplChar));
    f.Compress = S.Compress && !S.AktNoComp.contains(FileTypeOf(SourceName), Qt::CaseInsensitive);
    f.Suffix = S.ZipCompress            ? QStringLiteral(".zip")
               : f.Compress && m_encrypt ? QStringLiteral(".gze")
               : f.Compress             ? QStringLiteral(".gz")
               : m_encrypt              ? QStringLiteral(".enc")
                                        : QString();
    return f;
}

void TStoredNames::Add(const QString &SourceName) { m_sources.append(SourceName); }

void TStoredNames::Resolve()
{
    m_forms.clear();
    m_stored.clear();
    QStringList order = m_sources;
    // The same outcome in every run, whatever order the folder lists its files in.
    std::sort(order.begin(), order.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    auto claim = [&](const QString &source, const TStoredForm &f) {
        m_stored.insert(key(f.Name()));
        m_forms.insert(key(source), f);
    };
    // Names with a storage suffix first: they are the only ones their kind of copy can have;
    // then names stored as they are, where free.
    QStringList plain;
    QList<std::pair<QString, TStoredForm>> yielding;
    for (const QString &s : std::as_const(order)) {
        const TStoredForm f = natural(s);
        if (f.Suffix.isEmpty())
            plain.append(s);
        else if (m_stored.contains(key(f.Name())))
            yielding.append({s, f});
        else
            claim(s, f);
    }
    for (const QString &s : std::as_const(plain)) {
        const TStoredForm f = natural(s);
        if (m_stored.contains(key(f.Name())))
            yielding.append({s, f});
        else
            claim(s, f);
    }
    // A file whose name is taken is stored compressed where the task compresses, else (or when
    // that name is taken too) under its name numbered.
    for (auto [source, f] : std::as_const(yielding)) {
        for (auto it = m_forms.begin(); it != m_forms.end(); ++it) {
            if (key(it.value().Name()) == key(f.Name()))
                it.value().Contested = true;
        }
        f.Moved = true;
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
            for (int n = 2; m_stored.contains(key(f.Name())); ++n)
                f.Base = InsertNameSuffix(base, QLatin1Char('~') + QString::number(n));
        }
        claim(source, f);
    }
}

TStoredForm TStoredNames::FormOf(const QString &SourceName) const
{
    const auto it = m_forms.constFind(key(SourceName));
    return it != m_forms.constEnd() ? it.value() : natural(SourceName);
}

bool TStoredNames::IsStoredName(const QString &Name) const { return m_stored.contains(key(Name)); }

QString TStoredNames::TemporaryName(const QString &StoredName) const
{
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
