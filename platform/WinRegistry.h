// The registry: keys holding typed values, one store ("hive") per root key, kept in files so
// that every process of the user sees what another one wrote.
//
// Where the hives live:
//   HKEY_CURRENT_USER   <user configuration folder>/orvane/registry/HKEY_CURRENT_USER.json
//   HKEY_LOCAL_MACHINE  <user data folder>/orvane/registry/HKEY_LOCAL_MACHINE.json
//   HKEY_CLASSES_ROOT   the key "Software\Classes" of HKEY_CURRENT_USER
// (the configuration and data folders are the XDG ones). The machine hive is kept per user:
// this host offers no machine-wide store that a user may write. The environment variable
// ORVANE_REGISTRY names a folder that holds both hive files instead (it passes to child
// processes); setRegistryFolder() does the same for this process only.
//
// Key paths use "\" between names and compare without regard to case; a key keeps the spelling
// it was created with. The value name "" is the key's default value. The 32-bit and 64-bit views
// of the registry are one and the same here.
//
// A few keys the system provides are answered from the host when the hive does not hold them
// (read only): HKLM "SOFTWARE\Microsoft\Windows NT\CurrentVersion" (the version facts of
// WinSystem.h) and HKLM "SYSTEM\CurrentControlSet\Services\Eventlog\Application\<source>" (every
// source counts as registered while the system log accepts entries, WinEventLog.h).
//
// Every change is one locked read-modify-write of the hive file, written to a temporary file and
// renamed over the old one; readers take a shared lock. All functions are thread-safe and
// return Windows error codes (0 = success; 2 missing key or value).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <initializer_list>

namespace win {

using HKEY = quint32;
inline constexpr HKEY HkeyClassesRoot = 0x80000000u;
inline constexpr HKEY HkeyCurrentUser = 0x80000001u;
inline constexpr HKEY HkeyLocalMachine = 0x80000002u;
inline constexpr HKEY HkeyUsers = 0x80000003u;

// Value types.
enum : quint32 {
    RegNone = 0,
    RegSz = 1,
    RegExpandSz = 2,
    RegBinary = 3,
    RegDword = 4,
    RegMultiSz = 7,
    RegQword = 11,
};

// Access rights of Registry (the view flags are accepted and ignored).
enum : quint32 {
    KeyQueryValue = 0x0001,
    KeySetValue = 0x0002,
    KeyCreateSubKey = 0x0004,
    KeyEnumerateSubKeys = 0x0008,
    KeyRead = 0x20019,
    KeyWrite = 0x20006,
    KeyAllAccess = 0xF003F,
    KeyWow64_64Key = 0x0100,
    KeyWow64_32Key = 0x0200,
};

// One value: its type and its data. data holds a QString (RegSz, RegExpandSz), a QStringList
// (RegMultiSz), a quint32 (RegDword), a quint64 (RegQword) or a QByteArray (any other type).
struct RegValue
{
    quint32 type = RegNone;
    QVariant data;

    static RegValue string(const QString &s, bool expand = false);
    static RegValue dword(quint32 v);
    static RegValue qword(quint64 v);
    static RegValue binary(const QByteArray &b, quint32 type = RegBinary);
    static RegValue multiString(const QStringList &l);
};

// Folder of the hive files for this process (empty: the default places). For tests.
void setRegistryFolder(const QString &hostFolder);
// Host path of a root key's hive file.
QString hiveFileName(HKEY root);

bool regKeyExists(HKEY root, const QString &path);
// Creates the key and every missing key above it.
quint32 regCreateKey(HKEY root, const QString &path);
quint32 regQueryValue(HKEY root, const QString &path, const QString &name, RegValue *value);
// Sets the value; the key must exist (2 otherwise).
quint32 regSetValue(HKEY root, const QString &path, const QString &name, const RegValue &value);
quint32 regDeleteValue(HKEY root, const QString &path, const QString &name);
// Deletes a key with its values; a key with subkeys only with tree (5 otherwise).
quint32 regDeleteKey(HKEY root, const QString &path, bool tree = false);
// Names of the subkeys / values of a key, in the order they were created.
quint32 regEnumKeys(HKEY root, const QString &path, QStringList *names);
quint32 regEnumValues(HKEY root, const QString &path, QStringList *names);

// Registry access in the manner of the run-time library's registry object: a root key, one
// open key, and typed reads and writes on it. Reads of a missing value or one of another type
// give the empty value (0, empty text); LastError tells why.
class Registry
{
public:
    explicit Registry(quint32 access = KeyAllAccess);

    HKEY RootKey = HkeyCurrentUser;
    quint32 Access;

    // Opens a key: a path beginning with "\" is taken from the root, any other one below the
    // open key. CanCreate creates a missing key (not on a read-only registry object).
    bool OpenKey(const QString &key, bool canCreate);
    bool OpenKeyReadOnly(const QString &key);
    void CloseKey();
    QString CurrentPath() const { return m_path; }
    bool HasCurrentKey() const { return m_open; }

    bool KeyExists(const QString &key) const;
    bool ValueExists(const QString &name) const;
    quint32 GetDataType(const QString &name) const;     // RegNone when missing
    QStringList GetKeyNames() const;
    QStringList GetValueNames() const;

    QString ReadString(const QString &name) const;      // RegSz and RegExpandSz
    qint32 ReadInteger(const QString &name) const;      // RegDword
    quint64 ReadQword(const QString &name) const;       // RegQword or RegDword
    QByteArray ReadBinaryData(const QString &name) const;
    QStringList ReadMultiString(const QString &name) const;
    bool ReadValue(const QString &name, RegValue *value) const;

    bool WriteString(const QString &name, const QString &value);
    bool WriteExpandString(const QString &name, const QString &value);
    bool WriteInteger(const QString &name, qint32 value);
    bool WriteQword(const QString &name, quint64 value);
    bool WriteBinaryData(const QString &name, const QByteArray &value);
    bool WriteMultiString(const QString &name, const QStringList &value);
    bool WriteValue(const QString &name, const RegValue &value);

    bool DeleteValue(const QString &name);
    // Deletes a key with everything below it (relative to the open key unless it starts with "\").
    bool DeleteKey(const QString &key);

    quint32 LastError() const { return m_lastError; }

private:
    QString absolute(const QString &key) const;
    bool fail(quint32 e) const;
    bool writable() const;
    // ReadValue of a value whose type is one of types; another type fails with ErrorInvalidData.
    bool readTyped(const QString &name, std::initializer_list<quint32> types, RegValue *value) const;

    QString m_path;
    bool m_open = false;
    bool m_readOnly = false;
    mutable quint32 m_lastError = 0;
};

} // namespace win
