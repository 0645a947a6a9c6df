// Libraries and functions bound by name at run time, for the Windows functions that older
// systems lack. A module is known by its Windows name ("kernel32.dll", case ignored); a function
// is found by its name and returns a pointer of the type given below, to be cast by the caller.
//
// Tests (and the environment variable ORVANE_MISSING_FUNCTIONS, comma-separated names) can
// report functions or whole modules as missing, as on a system that lacks them.
#pragma once

#include "WinAccounts.h"
#include "WinFind.h"
#include "WinPower.h"
#include "WinProcess.h"

#include <QString>
#include <QStringList>

namespace win {

struct ModuleObject;
using HMODULE = ModuleObject *;

// Error-mode flags (accepted, nothing here shows error boxes).
enum : quint32 { SemFailCriticalErrors = 0x0001, SemNoOpenFileErrorBox = 0x8000 };
quint32 SetErrorMode(quint32 mode);   // returns the previous mode

// A module already in the process (kernel32, advapi32, user32); nullptr (126) otherwise.
HMODULE GetModuleHandle(const QString &name);
// Loads a module: every module listed below; nullptr (126) for other names or missing ones.
HMODULE LoadLibrary(const QString &name);
bool FreeLibrary(HMODULE module);
// The function of a module; nullptr (127) when the module lacks it.
void *GetProcAddress(HMODULE module, const char *name);

void setMissingFunctions(const QStringList &names);

// Types of the functions, by module:
// kernel32.dll
using FindFirstStreamWFunc = FindHandle (*)(const QString &path, FindStreamData *data);
using FindNextStreamWFunc = bool (*)(FindHandle handle, FindStreamData *data);
using GetNativeSystemInfoFunc = quint16 (*)();                          // processor architecture
using IsWow64ProcessFunc = bool (*)(qint64 pid, bool *wow64);
using GetProductInfoFunc = bool (*)(quint32 major, quint32 minor, quint32 spMajor, quint32 spMinor, quint32 *type);
// advapi32.dll
using CreateProcessWithLogonWFunc = quint32 (*)(const QString &user, const QString &domain, const QString &password,
                                                const StartupInfo &si, ProcessHandle &process);
using CheckTokenMembershipFunc = bool (*)(const QString &sid, bool *isMember);
// powrprof.dll
using SetSuspendStateFunc = bool (*)(bool hibernate, bool force, bool disableWakeEvents);
using GetPwrCapabilitiesFunc = bool (*)(SystemPowerCapabilities *caps);
// user32.dll
using ShutdownBlockReasonCreateFunc = bool (*)(quintptr window, const QString &reason);
using ShutdownBlockReasonDestroyFunc = bool (*)(quintptr window);
// secur32.dll
using GetUserNameExWFunc = bool (*)(int format, QString *name);
using LsaEnumerateLogonSessionsFunc = quint32 (*)(QList<Luid> *sessions);
using LsaGetLogonSessionDataFunc = quint32 (*)(const Luid &luid, LogonSessionData *data);
using LsaFreeReturnBufferFunc = quint32 (*)(void *buffer);
// wtsapi32.dll
using WTSQuerySessionInformationWFunc = bool (*)(quint32 session, quint32 *connectState);

// GetUserNameExW formats this host answers: 2 (domain\user, the domain being the computer name)
// and 3 (display name).
bool getUserNameEx(int format, QString *name);

} // namespace win
