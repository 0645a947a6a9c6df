/*
 * Keeps a registry in two JSON files, one per hive, and offers it through free functions and a
 * Registry object that remembers a current key. A call first turns root and path into a hive and a
 * cleaned path, then loads the hive from disk; nothing is cached between calls, so changes by
 * other processes are seen. Changes go through modifyHive, which reads, edits and saves under an
 * exclusive file lock, while reads take a shared one. A few read-only keys come from the system
 * instead of the file, and are consulted when the hive holds no key of that path. The Registry
 * methods add access checks and record the resulting error code.
 */
#include "WinRegistry.h"

#include "WinError.h"
#include "WinEventLog.h"
#include "WinSaveFile.h"
#include "WinSystem.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QStandardPaths>

#include <algorithm>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace win {

// The factories pair each type number with the QVariant content that encodeData later takes out
// for that type. A RegValue built by hand must keep the same pairing, or its data is converted or
// lost when the hive is saved.
RegValue RegValue::string(const QString &s, bool expand)
{
    return {expand ? RegExpandSz : RegSz, QVariant(s)};
}
RegValue RegValue::dword(quint32 v)
{
    return {RegDword, QVariant::fromValue(v)};
}
RegValue RegValue::qword(quint64 v)
{
    return {RegQword, QVariant::fromValue(v)};
}
// The type is a parameter so that decodeData can carry types without a case of their own as raw
// bytes and keep their number.
RegValue RegValue::binary(const QByteArray &b, quint32 type)
{
    return {type, QVariant(b)};
}
RegValue RegValue::multiString(const QStringList &l)
{
    return {RegMultiSz, QVariant(l)};
}

namespace {

QMutex g_mutex;                  // one change at a time within the process (flock is per file)
// Guarded by g_mutex; while it is empty, hiveFolder falls back to the environment and then to the
// standard folders.
QString g_folder;

struct Value
{
    QString name;
    RegValue value;
};

struct Key
{
    QString name;                // full path as created
    QList<Value> values;

    // Value names match without regard to case, and the stored spelling stays as first written.
    // Gives -1 when there is no such value.
    int indexOf(const QString &valueName) const
    {
        for (int i = 0; i < values.size(); ++i)
            if (values[i].name.compare(valueName, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
};

// A hive in memory: keys by their lower-case path, in creation order.
struct Hive
{
    QList<Key> keys;

    // A linear search that ignores case; the path must already have passed cleanPath, because
    // separators and empty parts are not normalised here. The index is valid only until keys is
    // changed.
    int indexOf(const QString &path) const
    {
        for (int i = 0; i < keys.size(); ++i)
            if (keys[i].name.compare(path, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
};

// Canonical key path: "\" separators, no empty parts.
QString cleanPath(const QString &path)
{
    // "/Software//App/" becomes "Software\App". Case is kept, since lookups ignore it and new keys
    // take the spelling given.
    QStringList parts = QString(path).replace(u'/', u'\\').split(u'\\', Qt::SkipEmptyParts);
    return parts.join(u'\\');
}

// True for strict descendants only; a path is not below itself. An empty parent stands for the
// hive's root, which has each non-empty path below it.
bool isBelow(const QString &path, const QString &parent)
{
    if (parent.isEmpty())
        return !path.isEmpty();
    // The separator test keeps siblings with a common prefix apart: with parent "Software\App" (12
    // characters), "Software\AppData" has 'D' at index 12 and is rejected, while
    // "Software\App\Data" passes. The size test comes first because at() must not be called past
    // the end.
    return path.size() > parent.size() && path.at(parent.size()) == u'\\' &&
           path.startsWith(parent, Qt::CaseInsensitive);
}

// Which hive a root key uses, and the path inside it.
bool mapRoot(HKEY root, QString &path, HKEY &hive)
{
    // path is both input and output: callers pass their own copy and use the rewritten path from
    // here on. When the result is false, hive is left untouched.
    path = cleanPath(path);
    switch (root) {
    case HkeyCurrentUser:
    case HkeyLocalMachine:
        hive = root;
        return true;
    case HkeyClassesRoot:
        // The classes root has no file of its own; it is a view into the current user's hive.
        // ".txt" under it becomes "Software\Classes\.txt", so a key written through one root is
        // visible through the other.
        hive = HkeyCurrentUser;
        path = path.isEmpty() ? QStringLiteral("Software\\Classes") : QStringLiteral("Software\\Classes\\") + path;
        return true;
    default:
        return false;
    }
}

QString hiveBaseName(HKEY hive)
{
    return hive == HkeyLocalMachine ? QStringLiteral("HKEY_LOCAL_MACHINE.json")
                                    : QStringLiteral("HKEY_CURRENT_USER.json");
}

// The folder set by setRegistryFolder wins over ORVANE_REGISTRY, which wins over the standard
// location. In the first two cases both hives share one folder and are told apart by file name.
// Takes g_mutex itself, so it must not be called by code that already holds it.
QString hiveFolder(HKEY hive)
{
    QString folder;
    {
        // The lock covers just the copy and is released at the end of this block, before the
        // slower lookups.
        QMutexLocker lock(&g_mutex);
        folder = g_folder;
    }
    if (folder.isEmpty())
        folder = qEnvironmentVariable("ORVANE_REGISTRY");
    if (!folder.isEmpty())
        return folder;
    const auto location =
        hive == HkeyLocalMachine ? QStandardPaths::GenericDataLocation : QStandardPaths::GenericConfigLocation;
    return QStandardPaths::writableLocation(location) + QStringLiteral("/orvane/registry");
}

QJsonValue encodeData(const RegValue &v)
{
    switch (v.type) {
    case RegSz:
    case RegExpandSz: return v.data.toString();
    // A double holds integers exactly up to 2^53, so each 32-bit value survives the trip through a
    // JSON number.
    case RegDword: return double(v.data.toUInt());
    // Written as decimal text because a JSON number read as a double would round large 64-bit
    // values: 2^53 + 1 would come back as 2^53.
    case RegQword: return QString::number(v.data.toULongLong());
    case RegMultiSz: return QJsonArray::fromStringList(v.data.toStringList());
    // Other types, binary included, are stored as Base64, as JSON text cannot hold arbitrary
    // bytes.
    default: return QString::fromLatin1(v.data.toByteArray().toBase64());
    }
}

// The inverse of encodeData; a change to the stored form of a type has to be made in both. Data of
// an unexpected JSON kind yields an empty or zero value, not an error.
RegValue decodeData(quint32 type, const QJsonValue &j)
{
    switch (type) {
    case RegSz:
    case RegExpandSz: return RegValue::string(j.toString(), type == RegExpandSz);
    case RegDword: return RegValue::dword(quint32(j.toDouble()));
    case RegQword: return RegValue::qword(j.toString().toULongLong());
    case RegMultiSz: {
        QStringList l;
        for (const QJsonValue &e : j.toArray())
            l << e.toString();
        return RegValue::multiString(l);
    }
    default: return RegValue::binary(QByteArray::fromBase64(j.toString().toLatin1()), type);
    }
}

Hive parse(const QByteArray &bytes)
{
    Hive h;
    const QJsonObject root = QJsonDocument::fromJson(bytes).object();
    for (const QJsonValue &kv : root.value(QLatin1String("keys")).toArray()) {
        const QJsonObject ko = kv.toObject();
        Key k;
        k.name = cleanPath(ko.value(QLatin1String("key")).toString());
        for (const QJsonValue &vv : ko.value(QLatin1String("values")).toArray()) {
            const QJsonObject vo = vv.toObject();
            const quint32 type = quint32(vo.value(QLatin1String("type")).toDouble());
            k.values.append({vo.value(QLatin1String("name")).toString(), decodeData(type, vo.value(QLatin1String("data")))});
        }
        // When two entries name the same key in different case or separators, the first one is
        // kept. This holds the rule that a path occurs once in a hive, which indexOf relies on.
        if (h.indexOf(k.name) < 0)
            h.keys.append(k);
    }
    return h;
}

// Writes keys and values in list order, so the order of creation survives a save and a reload.
QByteArray serialise(const Hive &h)
{
    QJsonArray keys;
    for (const Key &k : h.keys) {
        QJsonArray values;
        for (const Value &v : k.values)
            values.append(QJsonObject{{QStringLiteral("name"), v.name},
                                      {QStringLiteral("type"), double(v.value.type)},
                                      {QStringLiteral("data"), encodeData(v.value)}});
        keys.append(QJsonObject{{QStringLiteral("key"), k.name}, {QStringLiteral("values"), values}});
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("keys"), keys}}).toJson(QJsonDocument::Indented);
}

// Holds the hive's lock file locked (shared or exclusive) for its lifetime.
class HiveLock
{
public:
    HiveLock(const QString &hiveFile, bool exclusive)
    {
        // The lock sits on a separate ".lock" file, so it does not depend on the data file
        // existing or staying the same file across saves. O_CLOEXEC matters because a flock
        // belongs to the open file description: a started program that inherited the descriptor
        // could keep the hive locked after this process closed it.
        m_fd = ::open(QFile::encodeName(hiveFile + QStringLiteral(".lock")).constData(),
                      O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        // flock blocks until the lock is free; a signal may interrupt the wait, in which case it
        // is simply tried again.
        if (m_fd >= 0)
            while (::flock(m_fd, exclusive ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
            }
    }
    ~HiveLock()
    {
        // Closing the descriptor releases the lock, so no explicit unlock is needed.
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool ok() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

quint32 readHive(HKEY hive, Hive *out)
{
    const QString folder = hiveFolder(hive);
    const QString file = folder + u'/' + hiveBaseName(hive);
    *out = Hive();
    // A hive that was never saved counts as an empty one and is not an error. Returning here also
    // avoids creating a lock file, or needing its folder, just for a read.
    if (!QFileInfo::exists(file))
        return 0;
    HiveLock lock(file, false);
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return errorFromErrno(EACCES);
    *out = parse(f.readAll());
    return 0;
}

// Runs change on the hive under its exclusive lock; the hive is saved when change returns 0
// and reports a modification.
template <typename F>
quint32 modifyHive(HKEY hive, F change)
{
    // Must come before g_mutex is taken below: hiveFolder locks the same mutex, which is not
    // recursive, so the reverse order would deadlock. For the same reason a change callback must
    // not call hiveFolder, readHive or the public registry functions.
    const QString folder = hiveFolder(hive);
    // The folder has to exist before the lock, since the lock file is created inside it.
    if (!QDir().mkpath(folder))
        return ErrorAccessDenied;
    // Restricts the folder to its owner (0700); this is repeated at each change.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString file = folder + u'/' + hiveBaseName(hive);
    QMutexLocker guard(&g_mutex);
    HiveLock lock(file, true);
    if (!lock.ok())
        return errorFromErrno(errno);
    // The hive is read again after the exclusive lock is held, so the change builds on what other
    // processes saved last and does not overwrite their work with an older state.
    Hive h;
    {
        QFile f(file);
        if (f.exists()) {
            if (!f.open(QIODevice::ReadOnly))
                return ErrorAccessDenied;
            h = parse(f.readAll());
        }
    }
    bool modified = false;
    const quint32 e = change(h, modified);
    // A callback that fails, or finds nothing to do, leaves the file untouched. An error drops the
    // edits made to h in memory, so a callback need not undo them.
    if (e != 0 || !modified)
        return e;
    const quint32 saved = saveHostFile(file, serialise(h));
    if (saved != 0)
        return saved;
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    return 0;
}

// Keys the system provides (read only). True when path names one; values filled when asked.
bool systemKey(HKEY hive, const QString &path, QList<Value> *values)
{
    if (hive != HkeyLocalMachine)
        return false;
    if (path.compare(QLatin1String("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"), Qt::CaseInsensitive) == 0) {
        if (values) {
            const HostVersionFacts f = hostVersionFacts();
            values->append({QStringLiteral("CurrentMajorVersionNumber"), RegValue::dword(f.major)});
            values->append({QStringLiteral("CurrentMinorVersionNumber"), RegValue::dword(f.minor)});
            // A fixed text, unlike the neighbouring values, which come from hostVersionFacts.
            values->append({QStringLiteral("CurrentVersion"), RegValue::string(QStringLiteral("6.3"))});
            values->append({QStringLiteral("CurrentBuildNumber"), RegValue::string(QString::number(f.build))});
            values->append({QStringLiteral("CurrentBuild"), RegValue::string(QString::number(f.build))});
            values->append({QStringLiteral("DisplayVersion"), RegValue::string(f.displayVersion)});
            values->append({QStringLiteral("ProductName"), RegValue::string(f.productName)});
        }
        return true;
    }
    static const QString eventSources = QStringLiteral("SYSTEM\\CurrentControlSet\\Services\\Eventlog\\Application");
    // Accepts the Application key and its direct children only. That key has 4 separators, so the
    // limit is 5: "...\Application\MySource" passes, "...\Application\MySource\Sub" does not. No
    // values are filled in, so such a key exists but lists no values.
    if ((path.compare(eventSources, Qt::CaseInsensitive) == 0 || isBelow(path, eventSources)) &&
        path.count(u'\\') <= eventSources.count(u'\\') + 1)
        return eventLogAvailable();
    return false;
}

} // namespace

// Affects calls that start afterwards; an empty folder restores the fallbacks. Existing hive files
// are not moved.
void setRegistryFolder(const QString &hostFolder)
{
    QMutexLocker lock(&g_mutex);
    g_folder = hostFolder;
}

QString hiveFileName(HKEY root)
{
    QString path;
    HKEY hive = 0;
    if (!mapRoot(root, path, hive))
        return {};
    return hiveFolder(hive) + u'/' + hiveBaseName(hive);
}

// A hive's root (empty path) exists even when there is no file yet. A hive that cannot be read is
// reported as a missing key.
bool regKeyExists(HKEY root, const QString &keyPath)
{
    QString path = keyPath;
    HKEY hive = 0;
    if (!mapRoot(root, path, hive))
        return false;
    if (path.isEmpty())
        return true;
    Hive h;
    if (readHive(hive, &h) != 0)
        return false;
    return h.indexOf(path) >= 0 || systemKey(hive, path, nullptr);
}

quint32 regCreateKey(HKEY root, const QString &keyPath)
{
    QString path = keyPath;
    HKEY hive = 0;
    if (!mapRoot(root, path, hive))
        return ErrorAccessDenied;
    if (path.isEmpty())
        return 0;
    // Creates the missing ancestors too: "Software\App\Data" adds "Software", then "Software\App",
    // then the full path. regEnumKeys depends on this, because it finds a child by its own entry,
    // not by deeper ones. If all exist already, modified stays false and nothing is saved.
    return modifyHive(hive, [&](Hive &h, bool &modified) -> quint32 {
        const QStringList parts = path.split(u'\\');
        QString p;
        for (const QString &part : parts) {
            p = p.isEmpty() ? part : p + u'\\' + part;
            if (h.indexOf(p) < 0) {
                h.keys.append({p, {}});
                modified = true;
            }
        }
        return 0;
    });
}

quint32 regQueryValue(HKEY root, const QString &keyPath, const QString &name, RegValue *value)
{
    QString path = keyPath;
    HKEY hive = 0;
    if (!mapRoot(root, path, hive))
        return ErrorFileNotFound;
    Hive h;
    if (const quint32 e = readHive(hive, &h))
        return e;
    const int k = h.indexOf(path);
    QList<Value> values;
    // A stored key takes precedence over a system key of the same path; the two sets of values are
    // not merged.
    if (k >= 0)
        values = h.keys[k].values;
    else if (!systemKey(hive, path, &values))
        return ErrorFileNotFound;
    for (const Value &v : values)
        if (v.name.compare(name, Qt::CaseInsensitive) == 0) {
            // A null value turns the query into an existence test, which Registry::ValueExists
            // uses.
            if (value)
                *value = v.value;
            return 0;
        }
    return ErrorFileNotFound;
}

quint32 regSetValue(HKEY root, const QString &keyPath, const QString &name, const RegValue &value)
{
    QString path = keyPath;
    HKEY hive = 0;
    if (!mapRoot(root, path, hive))
        return ErrorAccessDenied;
    return modifyHive(hive, [&](Hive &h, bool &modified) -> quint32 {
        const int k = h.indexOf(path);
        // Setting a value does not create its key: a missing key is reported as not found, and one
        // that only the system provides as access denied.
        if (k < 0)
            return systemKey(hive, path, nullptr) ? ErrorAccessDenied : ErrorFileNotFound;
        Key &key = h.keys[k];
        const int i = key.indexOf(name);
        // Replacing keeps the value's position and the spelling of its name; the type may change
        // along with the data.
        if (i >= 0)
            key.values[i].value = value;
        else
            key.values.append({name, value});
        modified = true;
        return 0;
    });
}

quint32 regDeleteValue(HKEY root, const QString &keyPath, const QString &name)
{
    QString path = keyPath;
    HKEY hive = 0;
    if (!mapRoot(root, path, hive))
        return ErrorAccessDenied;
    // Only stored keys are searched, so a value of a system key gives "not found" here.
    return modifyHive(hive, [&](Hive &h, bool &modified) -> quint32 {
        const int k = h.indexOf(path);
        if (k < 0)
            return ErrorFileNotFound;
        const int i = h.keys[k].indexOf(name);
        if (i < 0)
            return ErrorFileNotFound;
        h.keys[k].values.removeAt(i);
        modified = true;
        return 0;
    });
}

quint32 regDeleteKey(HKEY root, const QString &keyPath, bool tree)
{
    QString path = keyPath;
    HKEY hive = 0;
    if (!mapRoot(root, path, hive) || path.isEmpty())
        return ErrorAccessDenied;
    return modifyHive(hive, [&](Hive &h, bool &modified) -> quint32 {
        if (h.indexOf(path) < 0)
            return ErrorFileNotFound;
        bool hasSubkeys = false;
        // The flat key list has no parent links, so descendants are found by comparing paths over
        // the whole list.
        for (const Key &k : h.keys)
            hasSubkeys = hasSubkeys || isBelow(k.name, path);
        // Without tree, a key that has subkeys is refused, so no descendant is left behind without
        // its parent.
        if (hasSubkeys && !tree)
            return ErrorAccessDenied;
        h.keys.removeIf([&](const Key &k) {
            return k.name.compare(path, Qt::CaseInsensitive) == 0 || isBelow(k.name, path);
        });
        modified = true;
        return 0;
    });
}

quint32 regEnumKeys(HKEY root, const QString &keyPath, QStringList *names)
{
    names->clear();
    QString path = keyPath;
    HKEY hive = 0;
    if (!mapRoot(root, path, hive))
        return ErrorFileNotFound;
    Hive h;
    if (const quint32 e = readHive(hive, &h))
        return e;
    // A key that only the system provides succeeds with an empty list. The root itself needs no
    // entry in the hive.
    if (!path.isEmpty() && h.indexOf(path) < 0)
        return systemKey(hive, path, nullptr) ? 0u : quint32(ErrorFileNotFound);
    for (const Key &k : h.keys) {
        if (!isBelow(k.name, path))
            continue;
        // Below "Software", the entry "Software\App" leaves "App" and is listed, while
        // "Software\App\Data" leaves "App\Data" and is skipped as a grandchild. The + 1 steps over
        // the separator.
        const QString rest = path.isEmpty() ? k.name : k.name.mid(path.size() + 1);
        if (!rest.contains(u'\\'))
            names->append(rest);
    }
    return 0;
}

quint32 regEnumValues(HKEY root, const QString &keyPath, QStringList *names)
{
    names->clear();
    QString path = keyPath;
    HKEY hive = 0;
    if (!mapRoot(root, path, hive))
        return ErrorFileNotFound;
    Hive h;
    if (const quint32 e = readHive(hive, &h))
        return e;
    const int k = h.indexOf(path);
    QList<Value> values;
    if (k >= 0)
        values = h.keys[k].values;
    else if (!systemKey(hive, path, &values))
        return ErrorFileNotFound;
    for (const Value &v : values)
        names->append(v.name);
    return 0;
}

// ---------------------------------------------------------------------------------------------

Registry::Registry(quint32 access) : Access(access) {}

// A leading separator means a path from the root; otherwise the key is relative to the open one,
// or to the root when none is open. With "Software\App" open, "Data" gives "Software\App\Data" and
// "\Data" gives "Data". An empty key names the open key itself.
QString Registry::absolute(const QString &key) const
{
    if (key.startsWith(u'\\') || key.startsWith(u'/') || !m_open)
        return cleanPath(key);
    return cleanPath(m_path + u'\\' + key);
}

// Records the outcome in the object and through setLastError, and turns it into the bool result.
// It is also called with 0, so a success clears the error of an earlier call.
bool Registry::fail(quint32 e) const
{
    m_lastError = e;
    setLastError(e);
    return e == 0;
}

// Needs both a key not opened read-only and the set-value right in Access.
bool Registry::writable() const
{
    return !m_readOnly && (Access & KeySetValue);
}

// The open key is just a remembered path, with no lock or file held; if another process deletes
// it, later calls fail with "not found". On failure the previously open key stays open, because
// the members are set only at the end.
bool Registry::OpenKey(const QString &key, bool canCreate)
{
    const QString path = absolute(key);
    if (!regKeyExists(RootKey, path)) {
        // Creating needs both the caller's consent and the right in Access; lacking either, the
        // key is reported as not found.
        if (!canCreate || !(Access & KeyCreateSubKey))
            return fail(ErrorFileNotFound);
        if (const quint32 e = regCreateKey(RootKey, path))
            return fail(e);
    }
    m_path = path;
    m_open = true;
    m_readOnly = false;
    return fail(0);
}

bool Registry::OpenKeyReadOnly(const QString &key)
{
    const QString path = absolute(key);
    if (!regKeyExists(RootKey, path))
        return fail(ErrorFileNotFound);
    m_path = path;
    m_open = true;
    // Blocks WriteValue, DeleteValue and DeleteKey even if Access would allow them, until another
    // key is opened with OpenKey or this one is closed.
    m_readOnly = true;
    return fail(0);
}

void Registry::CloseKey()
{
    m_path.clear();
    m_open = false;
    m_readOnly = false;
}

bool Registry::KeyExists(const QString &key) const
{
    return regKeyExists(RootKey, absolute(key));
}

bool Registry::ReadValue(const QString &name, RegValue *value) const
{
    if (!m_open)
        return fail(ErrorInvalidHandle);
    return fail(regQueryValue(RootKey, m_path, name, value));
}

bool Registry::ValueExists(const QString &name) const
{
    return ReadValue(name, nullptr);
}

quint32 Registry::GetDataType(const QString &name) const
{
    RegValue v;
    // RegNone can mean a failed read or a stored value of that type; the last error, 0 on success,
    // tells them apart.
    return ReadValue(name, &v) ? v.type : RegNone;
}

QStringList Registry::GetKeyNames() const
{
    QStringList names;
    // With no key open the result is empty and the last error keeps its former value.
    if (m_open)
        fail(regEnumKeys(RootKey, m_path, &names));
    return names;
}

QStringList Registry::GetValueNames() const
{
    QStringList names;
    if (m_open)
        fail(regEnumValues(RootKey, m_path, &names));
    return names;
}

// The value must not be null, as its type is inspected after the read. A value of another type is
// not converted: the read fails with ErrorInvalidData.
bool Registry::readTyped(const QString &name, std::initializer_list<quint32> types, RegValue *value) const
{
    if (!ReadValue(name, value))
        return false;
    if (std::find(types.begin(), types.end(), value->type) != types.end())
        return true;
    fail(ErrorInvalidData);
    return false;
}

QString Registry::ReadString(const QString &name) const
{
    RegValue v;
    // Failure gives an empty string, as does an empty value; the last error distinguishes them.
    // The other typed readers work the same way with their own defaults. Variables in an
    // expandable string are returned as stored.
    return readTyped(name, {RegSz, RegExpandSz}, &v) ? v.data.toString() : QString();
}

qint32 Registry::ReadInteger(const QString &name) const
{
    RegValue v;
    // The stored bits are read as signed: 0xFFFFFFFF gives -1, matching the conversion in
    // WriteInteger.
    return readTyped(name, {RegDword}, &v) ? qint32(v.data.toUInt()) : 0;
}

quint64 Registry::ReadQword(const QString &name) const
{
    RegValue v;
    if (!readTyped(name, {RegDword, RegQword}, &v))
        return 0;
    // A 32-bit value is widened without sign, so 0xFFFFFFFF becomes 4294967295, not -1.
    return v.type == RegDword ? quint64(v.data.toUInt()) : v.data.toULongLong();
}

QByteArray Registry::ReadBinaryData(const QString &name) const
{
    RegValue v;
    return readTyped(name, {RegBinary, RegNone}, &v) ? v.data.toByteArray() : QByteArray();
}

QStringList Registry::ReadMultiString(const QString &name) const
{
    RegValue v;
    return readTyped(name, {RegMultiSz}, &v) ? v.data.toStringList() : QStringList();
}

// The typed writers end up here, so the checks for an open key and for write access stand in one
// place.
bool Registry::WriteValue(const QString &name, const RegValue &value)
{
    if (!m_open)
        return fail(ErrorInvalidHandle);
    if (!writable())
        return fail(ErrorAccessDenied);
    return fail(regSetValue(RootKey, m_path, name, value));
}

bool Registry::WriteString(const QString &name, const QString &value)
{
    return WriteValue(name, RegValue::string(value));
}
bool Registry::WriteExpandString(const QString &name, const QString &value)
{
    return WriteValue(name, RegValue::string(value, true));
}
bool Registry::WriteInteger(const QString &name, qint32 value)
{
    return WriteValue(name, RegValue::dword(quint32(value)));
}
bool Registry::WriteQword(const QString &name, quint64 value)
{
    return WriteValue(name, RegValue::qword(value));
}
bool Registry::WriteBinaryData(const QString &name, const QByteArray &value)
{
    return WriteValue(name, RegValue::binary(value));
}
bool Registry::WriteMultiString(const QString &name, const QStringList &value)
{
    return WriteValue(name, RegValue::multiString(value));
}

bool Registry::DeleteValue(const QString &name)
{
    if (!m_open)
        return fail(ErrorInvalidHandle);
    if (!writable())
        return fail(ErrorAccessDenied);
    return fail(regDeleteValue(RootKey, m_path, name));
}

bool Registry::DeleteKey(const QString &key)
{
    // No open key is required, since the path may be taken from the root.
    if (m_readOnly || !(Access & KeySetValue))
        return fail(ErrorAccessDenied);
    const QString path = absolute(key);
    // The open key is lost when it is the deleted key or lies below it. Deleting "Software\App"
    // while "Software\App\Data" is open therefore closes the object's key, so that it does not
    // keep a path that is gone.
    const bool wasOpen = m_open && (m_path.compare(path, Qt::CaseInsensitive) == 0 || isBelow(m_path, path));
    // Passes true for tree, so subkeys go as well.
    if (!fail(regDeleteKey(RootKey, path, true)))
        return false;
    if (wasOpen)
        CloseKey();
    return true;
}

} // namespace win
