// The Windows version, edition and bitness as the text that logs and the about box show.
//
// The rules work on the facts the system reports (TVersionFacts), so that they can be checked
// with any system's facts; the functions without facts take this system's.
#pragma once

#include "platform/WinRegistry.h"

#include <QList>
#include <QPair>
#include <QString>

struct TSysVersionInfo
{
    QString SystemName;
    QString SubVersion;
    int MajorVersion = 0;
    int MinorVersion = 0;
    int Build = 0;
    int ServicePackMajor = 0;
    int ServicePackMinor = 0;
    quint32 ProductType = 0;
    quint16 SuiteMask = 0;
    bool IsX64 = false;
};

// What the system reports, as the version functions would see it.
struct TVersionFacts
{
    bool VersionRead = true;                 // the extended version information could be read
    int Major = 0, Minor = 0, Build = 0;
    int ServicePackMajor = 0, ServicePackMinor = 0;
    quint16 SuiteMask = 0;
    quint8 ProductKind = 1;                  // 1 workstation, 2 domain controller, 3 server
    bool NativeInfoAvailable = true;
    quint16 NativeArchitecture = 9;          // 9 AMD64
    bool ServerR2 = false;                   // the system metric for Server 2003 R2
    bool ProductInfoAvailable = true;
    quint32 ProductInfo = 0;
    // HKLM "SOFTWARE\Microsoft\Windows NT\CurrentVersion"
    bool RegistryOpens = true;
    QList<QPair<QString, win::RegValue>> Registry;
    // version of kernel32.dll (used when the registry key does not open)
    bool Kernel32VersionRead = false;
    int Kernel32Major = 0, Kernel32Minor = 0, Kernel32Build = 0;
};

// This system's facts.
TVersionFacts SystemVersionFacts();

bool GetSysVersionInfo(TSysVersionInfo &Info);
bool SysVersionInfoFrom(const TVersionFacts &Facts, TSysVersionInfo &Info);

// A blank and the edition name, or empty for a type without name.
QString GetEditionName(quint32 ProductType);

// "DisplayVersion" of the version key, or "ReleaseId" when that is empty; empty when the key
// does not open.
QString GetDisplayVersion();
QString DisplayVersionFrom(const TVersionFacts &Facts);

// The version line ("Windows 11 Professional (Version 23H2, Build 22631, 64-bit Edition)");
// empty when the version cannot be read.
QString GetWindowsVersionText();
QString WindowsVersionTextFrom(const TVersionFacts &Facts);
