// The tools' fault tests: a folder whose reading meets an error of the host (through the
// platform's listing hook; the looks at single names in it are spared), and the error entry the
// tools write into their log for a listing that failed.
#pragma once

#include "foundation/PathUtils.h"
#include "platform/WinError.h"
#include "platform/WinFind.h"
#include "tools/ToolFiles.h"

#include <QDir>
#include <QStringList>

#include <algorithm>

namespace tt {

// While it lives, the reading of the host folder HostFolder fails with Error (an errno value).
class TFailingFolder
{
public:
    TFailingFolder(const QString &HostFolder, int Error)
    {
        folder() = QDir::cleanPath(HostFolder);
        error() = Error;
        win::findFault = fail;
    }
    ~TFailingFolder() { win::findFault = nullptr; }
    TFailingFolder(const TFailingFolder &) = delete;
    TFailingFolder &operator=(const TFailingFolder &) = delete;

private:
    static QString &folder()
    {
        static QString f;
        return f;
    }
    static int &error()
    {
        static int e = 0;
        return e;
    }
    static int fail(const QString &HostFolder, const char *Name, qsizetype)
    {
        return !Name && QDir::cleanPath(HostFolder) == folder() ? error() : 0;
    }
};

// What Run returns, run while the reading of the host folder HostFolder fails with Error.
template<class Run>
auto WithFailingFolder(const QString &HostFolder, int Error, Run &&run)
{
    const TFailingFolder failing(HostFolder, Error);
    return run();
}

// The folder (a Windows path) is named in an error entry of the log with the host's error.
inline bool ReportsListingError(const QStringList &Lines, const QString &Folder, int Error)
{
    const QString report = toolfiles::ListingErrorText(AddPathDelimiter(Folder), win::errorFromErrno(Error));
    return std::any_of(Lines.begin(), Lines.end(),
                       [&](const QString &l) { return l.contains(QStringLiteral("*** ")) && l.endsWith(report); });
}

} // namespace tt
