/*
 * Collects raw version facts from Windows and turns them into a system name, build, bitness and
 * one printable line. SystemVersionFacts gathers everything into a TVersionFacts,
 * SysVersionInfoFrom derives the TSysVersionInfo from it, and WindowsVersionTextFrom formats that
 * result. The deriving functions read only the facts passed in, so they give the same answer for
 * the same facts on any machine. The registry helpers work on the value list held in the facts,
 * not on the live registry.
 */
#include "SystemInfo.h"

#include "ExtSysUtils.h"
#include "GetText.h"
#include "UnitConsts.h"
#include "WinApiUtils.h"

#include "platform/WinModules.h"
#include "platform/WinSystem.h"

namespace {

const QString kVersionKey = QStringLiteral("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion");

// Compares names ignoring case, as the registry itself does. The pointer leads into f.Registry, so
// it holds only while f lives and that list is unchanged; a name that is not there gives null.
const win::RegValue *findValue(const TVersionFacts &f, const QString &name)
{
    for (const auto &v : f.Registry)
        if (v.first.compare(name, Qt::CaseInsensitive) == 0)
            return &v.second;
    return nullptr;
}

// A value that is absent and one that is not text both come back as an empty string, so callers
// need one test only.
QString stringValue(const TVersionFacts &f, const QString &name)
{
    const win::RegValue *v = findValue(f, name);
    return v && (v->type == win::RegSz || v->type == win::RegExpandSz) ? v->data.toString() : QString();
}

// A number from a DWORD value or from a text that is a valid integer.
bool numberValue(const TVersionFacts &f, const QString &name, int &out)
{
    // When the value is absent or is not a number, out keeps what it held, which lets
    // ReadRegistryVersion overwrite earlier figures only with usable ones.
    const win::RegValue *v = findValue(f, name);
    if (!v)
        return false;
    if (v->type == win::RegDword) {
        out = int(v->data.toUInt());
        return true;
    }
    bool ok = false;
    const int n = v->data.toString().trimmed().toInt(&ok);
    if (ok && (v->type == win::RegSz || v->type == win::RegExpandSz))
        out = n;
    return ok;
}

// Returns true as soon as the key opens, even if single values are absent; those fields then keep
// the figures already in info. False therefore means just that the key did not open, which is when
// the caller turns to kernel32.dll.
bool ReadRegistryVersion(const TVersionFacts &f, TSysVersionInfo &info)
{
    if (!f.RegistryOpens)
        return false;
    // This value must be looked for first: Windows 10 and later still carry "6.3" in
    // CurrentVersion, so reading that text there would give the wrong major version.
    if (findValue(f, QStringLiteral("CurrentMajorVersionNumber"))) {
        numberValue(f, QStringLiteral("CurrentMajorVersionNumber"), info.MajorVersion);
        numberValue(f, QStringLiteral("CurrentMinorVersionNumber"), info.MinorVersion);
        numberValue(f, QStringLiteral("CurrentBuildNumber"), info.Build);
        info.SubVersion = DisplayVersionFrom(f);
    } else {
        // Older systems hold both numbers in one text: "6.3" is cut at the dot into major 6 and
        // minor 3. Each half is stored only if it converts.
        const QString current = stringValue(f, QStringLiteral("CurrentVersion"));
        const qsizetype dot = current.indexOf(u'.');
        if (dot >= 0) {
            bool ok = false;
            int n = current.left(dot).toInt(&ok);
            if (ok)
                info.MajorVersion = n;
            n = current.mid(dot + 1).toInt(&ok);
            if (ok)
                info.MinorVersion = n;
            numberValue(f, QStringLiteral("CurrentBuildNumber"), info.Build);
        }
    }
    return true;
}

QString bitnessText(bool x64)
{
    return x64 ? gtx("64-bit Edition") : gtx("32-bit Edition");
}

} // namespace

TVersionFacts SystemVersionFacts()
{
    TVersionFacts f;
    const win::HostVersionFacts h = win::hostVersionFacts();
    f.Major = int(h.major);
    f.Minor = int(h.minor);
    f.Build = int(h.build);
    f.ServicePackMajor = h.servicePackMajor;
    f.ServicePackMinor = h.servicePackMinor;
    f.SuiteMask = h.suiteMask;
    f.ProductKind = h.productType;
    // Both functions are looked up at run time because old Windows versions do not export them; a
    // direct import would keep the program from starting there.
    win::HMODULE kernel = win::GetModuleHandle(QStringLiteral("kernel32.dll"));
    auto native = reinterpret_cast<win::GetNativeSystemInfoFunc>(win::GetProcAddress(kernel, "GetNativeSystemInfo"));
    f.NativeInfoAvailable = native != nullptr;
    f.NativeArchitecture = native ? native() : 0;
    auto productInfo = reinterpret_cast<win::GetProductInfoFunc>(win::GetProcAddress(kernel, "GetProductInfo"));
    f.ProductInfoAvailable = productInfo != nullptr;
    // A failed call leaves product type 0, the same value SysVersionInfoFrom uses when the
    // function is not available.
    if (productInfo && !productInfo(h.major, h.minor, h.servicePackMajor, h.servicePackMinor, &f.ProductInfo))
        f.ProductInfo = 0;
    f.RegistryOpens = win::regKeyExists(win::HkeyLocalMachine, kVersionKey);
    if (f.RegistryOpens) {
        QStringList names;
        win::regEnumValues(win::HkeyLocalMachine, kVersionKey, &names);
        for (const QString &n : names) {
            win::RegValue v;
            // A value that cannot be read is left out of the list, so findValue treats it like one
            // that does not exist.
            if (win::regQueryValue(win::HkeyLocalMachine, kVersionKey, n, &v) == 0)
                f.Registry.append({n, v});
        }
    }
    TFileVersionInfo kernelVersion;
    const QString kernelFile = win::systemDirectory() + QStringLiteral("\\kernel32.dll");
    if (ReadFileVersionInfo(kernelFile, kernelVersion)) {
        const QStringList parts = kernelVersion.Version.split(u'.');
        // At least three parts are needed: "10.0.22621.1" gives 10, 0 and 22621, and the fourth
        // part is ignored. With fewer parts the flag stays false and the fallback is not used.
        f.Kernel32VersionRead = parts.size() >= 3;
        if (f.Kernel32VersionRead) {
            f.Kernel32Major = parts[0].toInt();
            f.Kernel32Minor = parts[1].toInt();
            f.Kernel32Build = parts[2].toInt();
        }
    }
    return f;
}

QString DisplayVersionFrom(const TVersionFacts &Facts)
{
    if (!Facts.RegistryOpens)
        return {};
    const QString display = stringValue(Facts, QStringLiteral("DisplayVersion"));
    return display.isEmpty() ? stringValue(Facts, QStringLiteral("ReleaseId")) : display;
}

bool SysVersionInfoFrom(const TVersionFacts &Facts, TSysVersionInfo &Info)
{
    // Clears the result first, so a reused Info carries nothing over from an earlier call, even
    // when false is returned.
    Info = TSysVersionInfo();
    if (!Facts.VersionRead)
        return false;
    Info.MajorVersion = Facts.Major;
    Info.MinorVersion = Facts.Minor;
    Info.Build = Facts.Build;
    Info.ServicePackMajor = Facts.ServicePackMajor;
    Info.ServicePackMinor = Facts.ServicePackMinor;
    Info.SuiteMask = Facts.SuiteMask;
    // The native architecture counts only from 5.1 (Windows XP) on; for anything older IsX64 stays
    // false.
    const bool xpOrLater = Facts.Major > 5 || (Facts.Major == 5 && Facts.Minor >= 1);
    Info.IsX64 = xpOrLater && Facts.NativeInfoAvailable && Facts.NativeArchitecture == 9;
    // From 8.1 on, Windows can report 6.2 to a program whose manifest does not name the newer
    // system. Figures of 6.2 and above are therefore replaced by those of the registry, or of
    // kernel32.dll if the key does not open.
    if (Facts.Major > 6 || (Facts.Major == 6 && Facts.Minor >= 2)) {
        if (!ReadRegistryVersion(Facts, Info) && Facts.Kernel32VersionRead) {
            Info.MajorVersion = Facts.Kernel32Major;
            Info.MinorVersion = Facts.Kernel32Minor;
            Info.Build = Facts.Kernel32Build;
            if (Info.MajorVersion >= 10)
                Info.SubVersion = DisplayVersionFrom(Facts);
        }
    }
    // Has to follow the correction above, since it tests the corrected major version; below 6 the
    // product type is 0.
    Info.ProductType = Info.MajorVersion >= 6 && Facts.ProductInfoAvailable ? Facts.ProductInfo : 0;
    const bool workstation = Facts.ProductKind == 1;
    const int major = Info.MajorVersion, minor = Info.MinorVersion;
    // Remains the name for every version that no branch below recognises, for instance 10.1.
    QString name = gtx("Windows");
    if (major == 5) {
        if (minor == 0)
            name = gtx("Windows 2000");
        else if (minor == 1)
            name = gtx("Windows XP");
        else if (minor == 2) {
            // Version 5.2 is shared by the server releases and the 64-bit Windows XP, so product
            // kind and bitness together tell them apart.
            if (workstation && Info.IsX64)
                name = gtx("Windows XP");
            else if (Facts.ServerR2)
                name = gtx("Windows Server 2003 R2");
            else
                name = gtx("Windows Server 2003");
        }
    } else if (major == 6) {
        switch (minor) {
        case 0: name = workstation ? gtx("Windows Vista") : gtx("Windows Server 2008"); break;
        case 1: name = workstation ? gtx("Windows 7") : gtx("Windows Server 2008 R2"); break;
        case 2: name = workstation ? gtx("Windows 8") : gtx("Windows Server 2012"); break;
        case 3: name = !workstation ? gtx("Windows Server 2012 R2") : gtx("Windows 8.1"); break;
        default: break;
        }
    } else if (major == 10 && minor == 0) {
        // Windows 11 also reports version 10.0, so only the build separates them: 19045 gives
        // Windows 10, 22631 gives Windows 11.
        name = Info.Build < 22000 ? gtx("Windows 10") : UnitConsts::rsWindows11();
    }
    Info.SystemName = name;
    return true;
}

bool GetSysVersionInfo(TSysVersionInfo &Info)
{
    return SysVersionInfoFrom(SystemVersionFacts(), Info);
}

QString GetEditionName(quint32 ProductType)
{
    const QString name = UnitConsts::EditionName(ProductType);
    return name.isEmpty() ? QString() : u' ' + name;
}

QString GetDisplayVersion()
{
    // Fetches just the two values DisplayVersionFrom looks at, which spares the full collection of
    // SystemVersionFacts. A value that cannot be read is not added.
    TVersionFacts f;
    f.RegistryOpens = win::regKeyExists(win::HkeyLocalMachine, kVersionKey);
    for (const char *n : {"DisplayVersion", "ReleaseId"}) {
        win::RegValue v;
        if (win::regQueryValue(win::HkeyLocalMachine, kVersionKey, QString::fromLatin1(n), &v) == 0)
            f.Registry.append({QString::fromLatin1(n), v});
    }
    return DisplayVersionFrom(f);
}

QString WindowsVersionTextFrom(const TVersionFacts &Facts)
{
    TSysVersionInfo info;
    if (!SysVersionInfoFrom(Facts, info))
        return {};
    const QString edition = GetEditionName(info.ProductType);
    const QString bitness = bitnessText(info.IsX64);
    // With a release name such as "23H2" the text shows that name and the build. Otherwise it is
    // built from the numbers, with a separate format once a service pack is installed: 6.1 with
    // service pack 1 takes rsVersionTextSp, without one rsVersionTextNum.
    if (!info.SubVersion.isEmpty())
        return SafeFormat(UnitConsts::rsVersionText(), info.SystemName, edition, info.SubVersion, info.Build, bitness);
    const QString fmt = info.ServicePackMajor > 0 ? UnitConsts::rsVersionTextSp() : UnitConsts::rsVersionTextNum();
    return SafeFormat(fmt, info.SystemName, edition, info.MajorVersion, info.MinorVersion, info.Build,
                      info.ServicePackMajor, bitness);
}

QString GetWindowsVersionText()
{
    return WindowsVersionTextFrom(SystemVersionFacts());
}
