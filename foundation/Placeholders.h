// Placeholders: names between percent signs in destination folders, zip names, log file names,
// mail subjects and command-line options, replaced when the text is used. Replacement ignores
// case and replaces every occurrence.
//
// Everything that depends on the moment, the locale, the user or the machine comes from one
// set of sources (TPlaceholderSources), so that a test can fix the clock and the names.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

// Folders that the folder placeholders stand for.
enum class TPlaceholderFolder {
    Documents,       // "%orvapath%"
    AppData,         // "%apppath%", "%appdata%": roaming application data
    LocalAppData,    // "%localappdata%"
    Profile,         // "%profile%", "%userprofile%"
    Desktop,         // "%desktop%"
    Favorites,       // "%favorites%"
    ProgramPath,     // "%progpath%": the folder of the running program
    AllUsersProfile, // "%allusersprofile%", "%programdata%"
    Public,          // "%public%"
};

struct TPlaceholderSources
{
    // The current local date and time.
    std::function<QDateTime()> Now;
    // Day names by ISO day (1 Monday to 7 Sunday), month names by month (1 to 12), in the
    // user's locale.
    std::function<QString(int)> ShortDayName;
    std::function<QString(int)> LongDayName;
    std::function<QString(int)> LongMonthName;
    std::function<QString()> UserName;
    std::function<QString()> ComputerName;
    // A folder, without trailing "\".
    std::function<QString(TPlaceholderFolder)> Folder;
    // The program-files folder of a kind (0 program files, 2 x86, 3 common x86, 4 and 5 the
    // 64-bit ones), without trailing "\".
    std::function<QString(int)> ProgramFilesFolder;
    // An environment variable; empty when it is not set. Names compare without regard to case.
    std::function<QString(const QString &)> EnvVar;

    // The sources of the running system.
    static TPlaceholderSources System();
};

// The sources in effect (the system's until replaced).
const TPlaceholderSources &PlaceholderSources();
void SetPlaceholderSources(const TPlaceholderSources &sources);

// Puts sources in effect for the lifetime of the object (tests).
class TPlaceholderSourcesScope
{
public:
    explicit TPlaceholderSourcesScope(const TPlaceholderSources &sources);
    ~TPlaceholderSourcesScope();
    TPlaceholderSourcesScope(const TPlaceholderSourcesScope &) = delete;
    TPlaceholderSourcesScope &operator=(const TPlaceholderSourcesScope &) = delete;

private:
    TPlaceholderSources m_saved;
};

// The fixed placeholder lists, in the order that decides their rules.
extern const QStringList DatePlaceholders;      // 14 entries, "%date%" first
extern const QStringList TimePlaceholders;      // 11 entries, "%time%" first
extern const QStringList FolderPlaceholders;    // 11 entries, "%orvapath%" first
extern const QStringList EnvFolderPlaceholders; // 10 entries, "%appdata%" first

// The date list, the numbered cycle placeholders (only when counter > 0) and the time list.
QString ReplaceDatePlaceholders(const QString &text, int counter);
// The folder list and then the environment-folder list.
QString ReplacePathPlaceholders(const QString &text);
// Whether the text holds a date or time placeholder or a numbered cycle placeholder.
bool HasDatePlaceholder(const QString &text);
// The leading folders of a path before its first segment that holds "%", each with "\";
// the whole path when it holds no "%".
QString PathBeforePlaceholder(const QString &path);
// "%volume%", then "%evar(NAME)%" tokens, then ReplaceDatePlaceholders.
QString ExpandNamePlaceholders(const QString &text, const QString &volume, int counter);
// Every name between two "%" replaced by its environment variable; names without value stay.
QString ExpandEnvironmentVars(const QString &text);
// The environment variable named between the first "(" and the next ")".
QString GetEnvVarInParens(const QString &text);
// The number zero-padded to the digit count.
QString ReplaceNumberPlaceholder(int digits, int number);
QString RemoveDots(const QString &text);
