/*
 * Answers Windows-style requests for libraries and their functions from two fixed tables, without
 * loading anything. GetModuleHandle and LoadLibrary return a pointer into the module table, and
 * GetProcAddress uses the name behind that pointer to find the address of one of the program's own
 * functions. A set of names, taken from the environment or from setMissingFunctions, makes chosen
 * modules and functions appear absent; a mutex guards it, as look-ups may fill it.
 */
#include "WinModules.h"

#include "WinError.h"
#include "WinSystem.h"

#include <QMutex>
#include <QSet>

#include <atomic>

namespace win {

struct ModuleObject
{
    // Lower case and ending in ".dll": findModule cuts four characters off to match the short
    // form.
    const char *name;
    // LoadLibrary does not change this, so GetModuleHandle still fails for "powrprof.dll" after it
    // was loaded.
    bool loaded;              // always present in a process
};

namespace {

// Handles point at these elements, so they stay valid for the life of the process and own nothing.
ModuleObject g_modules[] = {
    {"kernel32.dll", true}, {"advapi32.dll", true}, {"user32.dll", true},
    {"powrprof.dll", false}, {"secur32.dll", false}, {"wtsapi32.dll", false},
};

struct Function
{
    const char *module;
    const char *name;
    // Carries no type: the caller has to cast it back to the function's own pointer type before
    // calling.
    void *address;
};

bool productInfoFunc(quint32 major, quint32 minor, quint32 spMajor, quint32 spMinor, quint32 *type)
{
    *type = productInfo(major, minor, spMajor, spMinor);
    return true;
}

// The first argument is ignored; the answer is always about the running process.
bool isWow64Func(qint64, bool *wow64)
{
    *wow64 = isWow64Process();
    return true;
}

// Leaves the buffer alone and reports success (0).
quint32 lsaFree(void *)
{
    return 0;
}

template <typename F>
void *address(F f)
{
    return reinterpret_cast<void *>(f);
}

const Function g_functions[] = {
    {"kernel32.dll", "FindFirstStreamW", address(FindFirstStreamWFunc(&findFirstStream))},
    {"kernel32.dll", "FindNextStreamW", address(FindNextStreamWFunc(&findNextStream))},
    {"kernel32.dll", "GetNativeSystemInfo", address(GetNativeSystemInfoFunc(&nativeProcessorArchitecture))},
    {"kernel32.dll", "IsWow64Process", address(IsWow64ProcessFunc(&isWow64Func))},
    {"kernel32.dll", "GetProductInfo", address(GetProductInfoFunc(&productInfoFunc))},
    {"advapi32.dll", "CreateProcessWithLogonW", address(CreateProcessWithLogonWFunc(&CreateProcessWithLogon))},
    {"advapi32.dll", "CheckTokenMembership", address(CheckTokenMembershipFunc(&checkTokenMembership))},
    {"powrprof.dll", "SetSuspendState", address(SetSuspendStateFunc(&setSuspendState))},
    {"powrprof.dll", "GetPwrCapabilities", address(GetPwrCapabilitiesFunc(&getPwrCapabilities))},
    {"user32.dll", "ShutdownBlockReasonCreate", address(ShutdownBlockReasonCreateFunc(&shutdownBlockReasonCreate))},
    {"user32.dll", "ShutdownBlockReasonDestroy", address(ShutdownBlockReasonDestroyFunc(&shutdownBlockReasonDestroy))},
    {"secur32.dll", "GetUserNameExW", address(GetUserNameExWFunc(&getUserNameEx))},
    {"secur32.dll", "LsaEnumerateLogonSessions", address(LsaEnumerateLogonSessionsFunc(&enumerateLogonSessions))},
    {"secur32.dll", "LsaGetLogonSessionData", address(LsaGetLogonSessionDataFunc(&getLogonSessionData))},
    {"secur32.dll", "LsaFreeReturnBuffer", address(LsaFreeReturnBufferFunc(&lsaFree))},
    {"wtsapi32.dll", "WTSQuerySessionInformationW", address(WTSQuerySessionInformationWFunc(&querySessionConnectState))},
};

QMutex g_mutex;
QSet<QString> g_missing;
// Set once the names are settled. If setMissingFunctions runs before the first look-up, the
// environment variable is never read.
bool g_missingSet = false;
std::atomic<quint32> g_errorMode{0};

bool isMissing(const QString &name)
{
    QMutexLocker lock(&g_mutex);
    if (!g_missingSet) {
        // Entries are separated by commas, with case and surrounding blanks ignored. A module must
        // be listed with its ending: "powrprof.dll" hides it, "powrprof" does not.
        for (const QString &n : qEnvironmentVariable("ORVANE_MISSING_FUNCTIONS").split(u',', Qt::SkipEmptyParts))
            g_missing.insert(n.trimmed().toLower());
        g_missingSet = true;
    }
    return g_missing.contains(name.toLower());
}

HMODULE findModule(const QString &name, bool needLoaded)
{
    for (ModuleObject &m : g_modules) {
        const QString n = QString::fromLatin1(m.name);
        // "PowrProf" and "powrprof.dll" both match, but a name with a folder in front does not.
        if ((name.compare(n, Qt::CaseInsensitive) == 0 || name.compare(n.chopped(4), Qt::CaseInsensitive) == 0) &&
            (!needLoaded || m.loaded) && !isMissing(n)) {
            setLastError(0);
            return &m;
        }
    }
    // The same error stands for an unknown module, a hidden one and, when needLoaded is set, one
    // that is not marked as loaded.
    setLastError(126); // the specified module could not be found
    return nullptr;
}

} // namespace

quint32 SetErrorMode(quint32 mode)
{
    // Returns the previous mode, so a caller can put it back later.
    return g_errorMode.exchange(mode);
}

HMODULE GetModuleHandle(const QString &name)
{
    return findModule(name, true);
}

HMODULE LoadLibrary(const QString &name)
{
    return findModule(name, false);
}

bool FreeLibrary(HMODULE module)
{
    // Nothing is unloaded or counted: a handle still works after this call.
    if (!module) {
        setLastError(ErrorInvalidHandle);
        return false;
    }
    return true;
}

void *GetProcAddress(HMODULE module, const char *name)
{
    if (module && name) {
        // The function must belong to the module asked: "GetUserNameExW" is found through
        // secur32.dll, not kernel32.dll. Its case must match too. Only the function's name is
        // checked against the hidden ones here, so a handle obtained before its module was hidden
        // keeps working.
        for (const Function &f : g_functions)
            if (qstricmp(f.module, module->name) == 0 && qstrcmp(f.name, name) == 0 &&
                !isMissing(QString::fromLatin1(name))) {
                setLastError(0);
                return f.address;
            }
    }
    setLastError(127); // the specified procedure could not be found
    return nullptr;
}

void setMissingFunctions(const QStringList &names)
{
    // Replaces the earlier names instead of adding to them; an empty list makes everything
    // available again.
    QMutexLocker lock(&g_mutex);
    g_missing.clear();
    for (const QString &n : names)
        g_missing.insert(n.trimmed().toLower());
    g_missingSet = true;
}

bool getUserNameEx(int format, QString *name)
{
    switch (format) {
    case 2: // NameSamCompatible
        *name = computerName() + u'\\' + currentUserName();
        return true;
    case 3: // NameDisplay
        *name = userFullName();
        if (!name->isEmpty())
            return true;
        // An empty full name ends like an unsupported format: name cleared, error 1332.
        break;
    default: break;
    }
    name->clear();
    setLastError(1332); // none mapped
    return false;
}

} // namespace win
