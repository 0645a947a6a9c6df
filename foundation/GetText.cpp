/*
 * Translates texts through catalogues that are read on first request and cached per domain in one
 * shared translator state. The public lookups test an atomic flag, then go through
 * translateDefault or lookup to catalogue; a null QString coming back means "no translation" and
 * makes them return the text they were given. Changing the language or the folder empties the
 * cache, so the next lookup reads from the new place. The retranslate hooks are kept apart under
 * their own mutex. UseLanguage does not run them, so RetranslateAll has to be called after it.
 */
#include "GetText.h"

#include "MoFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QMap>
#include <QMutex>
#include <QReadWriteLock>

#include <atomic>
#include <cstring>
#include <memory>

namespace {

// Lock guards the language, folder, domains and catalogues. Active is atomic because the lookups
// read it outside the lock.
struct TTranslator
{
    QReadWriteLock Lock;
    QString Language;
    QString Folder;
    QStringList Domains; // searched by gtx after the default domain
    // Catalogues read for the current language; null entries are domains without a catalogue.
    QHash<QString, std::shared_ptr<const TMoCatalogue>> Catalogues;
    // False while no language is in use: lookups return the text itself without taking the lock.
    std::atomic<bool> Active{false};
};

TTranslator &translator()
{
    static TTranslator t;
    return t;
}

// The caller must hold t.Lock, for reading or writing. applicationDirPath needs an application
// object, so before one exists the current directory stands in.
QString catalogueFolderLocked(const TTranslator &t)
{
    if (!t.Folder.isEmpty())
        return t.Folder;
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
}

std::shared_ptr<const TMoCatalogue> loadCatalogue(const QString &folder, const QString &language,
                                                  const QString &domain)
{
    // Language and domain names come from settings and the command line: refuse anything that
    // could leave the catalogue folder.
    auto plain = [](const QString &s) {
        return !s.isEmpty() && !s.contains(u'/') && !s.contains(u'\\') && s != QLatin1String("..") &&
               s != QLatin1String(".");
    };
    if (!plain(language) || !plain(domain))
        return nullptr;
    // With folder "/opt/app", language "de" and domain "default" the path is
    // "/opt/app/locale/de/LC_MESSAGES/default.mo".
    auto cat = std::make_shared<TMoCatalogue>();
    const QString path = folder + QStringLiteral("/locale/") + language + QStringLiteral("/LC_MESSAGES/") + domain +
                         QStringLiteral(".mo");
    if (!cat->LoadFromFile(path))
        return nullptr;
    return cat;
}

// The catalogue of a domain for the current language, read on first use.
std::shared_ptr<const TMoCatalogue> catalogue(TTranslator &t, const QString &domain)
{
    {
        QReadLocker lock(&t.Lock);
        const auto it = t.Catalogues.constFind(domain);
        if (it != t.Catalogues.constEnd())
            return it.value();
    }
    // A QReadWriteLock cannot be upgraded, so the read lock is released first. Another thread may
    // load the domain in between, hence the second search.
    QWriteLocker lock(&t.Lock);
    const auto it = t.Catalogues.constFind(domain);
    if (it != t.Catalogues.constEnd())
        return it.value();
    auto cat = loadCatalogue(catalogueFolderLocked(t), t.Language, domain);
    // A null result is stored too, so a missing catalogue costs one attempt to read it until the
    // language or folder changes.
    t.Catalogues.insert(domain, cat);
    return cat;
}

QString lookup(const QString &domain, const QByteArray &key)
{
    // The shared pointer keeps the catalogue alive after the lock is released, even if UseLanguage
    // clears the cache during the lookup.
    const auto cat = catalogue(translator(), domain);
    return cat ? cat->Lookup(key) : QString();
}

QString translateDefault(const QByteArray &key)
{
    TTranslator &t = translator();
    static const QString defaultDomain = QString::fromLatin1(DefaultTextDomain);
    QString s = lookup(defaultDomain, key);
    if (!s.isNull())
        return s;
    // The list is copied and the lock released before searching: catalogue may need the same lock
    // for writing and would deadlock against a read lock held here.
    QStringList domains;
    {
        QReadLocker lock(&t.Lock);
        domains = t.Domains;
    }
    for (const QString &d : domains) {
        s = lookup(d, key);
        if (!s.isNull())
            return s;
    }
    return {};
}

// Ids only grow and QMap sorts by key, so the values come out in the order the hooks were added.
struct THooks
{
    QMutex Lock;
    int NextId = 1;
    QMap<int, TRetranslateHook> Hooks;
};

THooks &hooks()
{
    static THooks h;
    return h;
}

} // namespace

QString gtx(const char *msgid)
{
    // In gettext catalogues the empty key holds the header entry, so an empty text must not be
    // looked up. The acquire load pairs with the release store in UseLanguage.
    if (!msgid || !*msgid || !translator().Active.load(std::memory_order_acquire))
        return QString::fromUtf8(msgid);
    // fromRawData wraps the caller's bytes without copying them, so msgid must stay valid during
    // the call.
    const QString s = translateDefault(QByteArray::fromRawData(msgid, qsizetype(std::strlen(msgid))));
    return s.isNull() ? QString::fromUtf8(msgid) : s;
}

QString gtx(const QString &msgid)
{
    if (msgid.isEmpty() || !translator().Active.load(std::memory_order_acquire))
        return msgid;
    const QString s = translateDefault(msgid.toUtf8());
    return s.isNull() ? msgid : s;
}

QString dgtx(const char *domain, const char *msgid)
{
    if (!msgid || !*msgid || !domain || !translator().Active.load(std::memory_order_acquire))
        return QString::fromUtf8(msgid);
    const QString s =
        lookup(QString::fromUtf8(domain), QByteArray::fromRawData(msgid, qsizetype(std::strlen(msgid))));
    return s.isNull() ? QString::fromUtf8(msgid) : s;
}

QString dgtx(const QString &domain, const QString &msgid)
{
    if (msgid.isEmpty() || !translator().Active.load(std::memory_order_acquire))
        return msgid;
    const QString s = lookup(domain, msgid.toUtf8());
    return s.isNull() ? msgid : s;
}

void AddDomainForResourceString(const QString &domain)
{
    TTranslator &t = translator();
    QWriteLocker lock(&t.Lock);
    // The default domain is kept out because translateDefault already searches it first.
    if (!domain.isEmpty() && !t.Domains.contains(domain) && domain != QLatin1String(DefaultTextDomain))
        t.Domains.append(domain);
}

QStringList ResourceStringDomains()
{
    TTranslator &t = translator();
    QReadLocker lock(&t.Lock);
    return t.Domains;
}

void SetCatalogueFolder(const QString &hostFolder)
{
    TTranslator &t = translator();
    QWriteLocker lock(&t.Lock);
    QString folder = hostFolder;
    // loadCatalogue adds its own slash: "/srv/app//" becomes "/srv/app", while the root "/" stays.
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    t.Folder = folder;
    // Cached entries, the null ones included, were found below the old folder.
    t.Catalogues.clear();
}

QString CatalogueFolder()
{
    TTranslator &t = translator();
    QReadLocker lock(&t.Lock);
    return catalogueFolderLocked(t);
}

// The code is stored in lower case, so after UseLanguage("DE") GetCurrentLanguage returns "de".
void UseLanguage(const QString &langCode)
{
    TTranslator &t = translator();
    QWriteLocker lock(&t.Lock);
    t.Language = langCode.toLower(); // the catalogue folders are named in lower case
    t.Catalogues.clear();
    // Without a language the built-in texts stand; a language without catalogues falls back to
    // them text by text.
    t.Active.store(!langCode.isEmpty(), std::memory_order_release);
}

QString GetCurrentLanguage()
{
    TTranslator &t = translator();
    QReadLocker lock(&t.Lock);
    return t.Language;
}

int AddRetranslateHook(TRetranslateHook hook)
{
    THooks &h = hooks();
    QMutexLocker lock(&h.Lock);
    const int id = h.NextId++;
    h.Hooks.insert(id, std::move(hook));
    return id;
}

// An unknown id changes nothing. A RetranslateAll already under way works on its own copy and can
// still call the removed hook.
void RemoveRetranslateHook(int id)
{
    THooks &h = hooks();
    QMutexLocker lock(&h.Lock);
    h.Hooks.remove(id);
}

void RetranslateAll()
{
    // Hooks run from a copy with the mutex released, so a hook may itself add or remove hooks;
    // with the non-recursive mutex held that would deadlock.
    QList<TRetranslateHook> list;
    {
        THooks &h = hooks();
        QMutexLocker lock(&h.Lock);
        list = h.Hooks.values();
    }
    for (const TRetranslateHook &hook : list) {
        try {
            if (hook)
                hook();
        } catch (...) {
        }
    }
}
