// Shell links (shortcut files) as freedesktop desktop entries.
//
// A link file named "....lnk" is kept as "....desktop" beside it (any other name as given): a
// desktop entry of type Application whose Exec line starts the target (as a host program) with
// the arguments, Path is the working folder, Comment the description and Icon the icon file. The
// values exactly as the program gave them (Windows paths, the command-line text, the icon index,
// the run-as-administrator flag) are kept in "X-Orvane-" keys and read back from there; a desktop
// entry without them is read from its Exec, Path, Comment and Icon keys.
#pragma once

#include <QString>
#include <QStringList>

namespace win {

struct ShellLinkData
{
    QString Target;
    QString Arguments;
    QString WorkingDir;
    QString Description;
    QString IconFile;
    int IconIndex = 0;
    bool RunAsAdmin = false;
};

// Host path of the file that stands for a link file (Windows path); empty when it has none.
QString shellLinkHostPath(const QString &linkFile);

// Writes the link: 0 (S_OK) or a failure HRESULT (0x8007xxxx).
quint32 saveShellLink(const QString &linkFile, const ShellLinkData &data);
// Reads a link: 0, 2 when the file does not exist, or a failure HRESULT (not a desktop entry).
quint32 loadShellLink(const QString &linkFile, ShellLinkData *data);

// The desktop entry text of a link (named name). For tests.
QByteArray desktopEntryText(const QString &name, const ShellLinkData &data);
// Quoting of one argument of an Exec line, by the freedesktop rules (before the value escaping),
// and the split of such a line back into its arguments.
QString quoteExecArgument(const QString &argument);
QStringList splitExecLine(const QString &exec);

} // namespace win
