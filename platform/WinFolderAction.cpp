/*
 * Keeps one desktop-entry file per action id in the user's data folder. writeFolderAction escapes
 * its values, fills them into a fixed text and hands the bytes to saveHostFile. Writing, removing
 * and looking all get the path from folderActionFile, so the same id must be used for each.
 */
#include "WinFolderAction.h"

#include "WinError.h"
#include "WinSaveFile.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace win {

namespace {

// A value of a desktop entry: line breaks and backslashes escaped.
QString entryValue(const QString &text)
{
    // A value has to stay on one line of the file. A carriage return is dropped, so "a", CR, LF,
    // "b" becomes a, backslash, n, b.
    QString out;
    for (QChar c : text) {
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\r')
            continue;
        else
            out += c;
    }
    return out;
}

// One argument of an Exec line, quoted when it holds a reserved character.
QString execArgument(const QString &arg)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // An empty argument is quoted too, since without quotes it would vanish from the command line.
    bool quote = arg.isEmpty();
    for (QChar c : arg)
        quote = quote || reserved.contains(c);
    if (!quote)
        return arg;
    // The path /opt/a b$ becomes "/opt/a b\$" here, and entryValue then doubles the backslash:
    // "/opt/a b\\$".
    QString out = QStringLiteral("\"");
    for (QChar c : arg) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            out += u'\\';
        out += c;
    }
    return out + u'"';
}

} // namespace

QString folderActionFile(const QString &id)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/file-manager/actions/") + id + QStringLiteral(".desktop");
}

// Only hostProgram is quoted; arguments go in as given, so the caller quotes them where needed.
quint32 writeFolderAction(const QString &id, const QString &menuText, const QString &icon,
                          const QString &hostProgram, const QString &arguments)
{
    const QString file = folderActionFile(id);
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return ErrorPathNotFound;
    // the Exec value escapes its backslashes once more as any string value
    const QString exec = entryValue(execArgument(hostProgram) + u' ' + arguments);
    // The three values are filled in by one arg call, so a "%1" inside the menu text is not
    // replaced in turn.
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Action\n"
                                        "Name=%1\n"
                                        "Tooltip=%1\n"
                                        "Icon=%2\n"
                                        "Profiles=folder;\n"
                                        "\n"
                                        "[X-Action-Profile folder]\n"
                                        "Name=%1\n"
                                        "MimeTypes=inode/directory;\n"
                                        "SelectionCount==1\n"
                                        "Exec=%3\n")
                             .arg(entryValue(menuText), entryValue(icon), exec);
    return saveHostFile(file, text.toUtf8(),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                            | QFileDevice::ReadOther);
}

quint32 removeFolderAction(const QString &id)
{
    const QString file = folderActionFile(id);
    // No file to remove counts as success, so removing twice is harmless.
    if (!QFile::exists(file))
        return 0;
    return QFile::remove(file) ? 0 : ErrorAccessDenied;
}

bool folderActionExists(const QString &id) { return QFile::exists(folderActionFile(id)); }

} // namespace win
