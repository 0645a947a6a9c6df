/*
 * Keeps Windows shortcuts as freedesktop desktop entries. Saving writes the standard keys, from
 * which a desktop starts the program, and X-Orvane- keys with the fields as they were given.
 * Loading prefers the X-Orvane- keys and otherwise rebuilds the fields from Exec and the other
 * standard keys. Exec has two layers of escaping, argument quoting inside and value escaping
 * outside, so loading must undo the outer one first.
 */
#include "WinShellLink.h"

#include "WinError.h"
#include "WinPath.h"
#include "WinProcess.h"
#include "WinSaveFile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace win {

namespace {

// Error 5 becomes 0x80070005. Zero must stay zero, because with the high bit set success would
// read as a failure.
quint32 hresultFromWin32(quint32 e)
{
    return e == 0 ? 0 : (0x80070000u | (e & 0xFFFF));
}

// String values: "\" and line breaks escaped.
QString escapeValue(const QString &s)
{
    // Working on one character at a time keeps the added backslashes from being escaped again.
    // "C:\new" is stored as "C:\\new", so loading does not take "\n" for a line break.
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default: out += c;
        }
    }
    // A leading blank would be lost.
    if (out.startsWith(u' '))
        out.replace(0, 1, QStringLiteral("\\s"));
    return out;
}

QString unescapeValue(const QString &s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        // A lone backslash at the end is kept as it is.
        if (s[i] != u'\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const QChar n = s[++i];
        switch (n.unicode()) {
        case 's': out += u' '; break;
        case 'n': out += u'\n'; break;
        case 'r': out += u'\r'; break;
        case 't': out += u'\t'; break;
        // An unknown escape gives the character itself; this case also turns a double backslash
        // into one.
        default: out += n;
        }
    }
    return out;
}

// A name without a host path, as toHostPath reports by an empty result, is used unchanged.
QString hostOrGiven(const QString &windowsPath)
{
    const QString host = toHostPath(windowsPath);
    return host.isEmpty() ? windowsPath : host;
}

} // namespace

QString quoteExecArgument(const QString &argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString out;
    // An empty argument must be written as "" or it would vanish from the line.
    bool quote = argument.isEmpty();
    for (const QChar c : argument)
        quote = quote || reserved.contains(c);
    for (const QChar c : argument) {
        // Inside quotes these four characters need a backslash: a "b" becomes "a \"b\"".
        if (quote && (c == u'"' || c == u'`' || c == u'$' || c == u'\\'))
            out += u'\\';
        out += c;
    }
    // A percent sign starts a field code in Exec, with or without quotes, so 50% is written as
    // 50%%.
    out.replace(u'%', QLatin1String("%%"));
    return quote ? u'"' + out + u'"' : out;
}

// Undoes quoteExecArgument for a whole line: app "a b" %f gives the two arguments app and a b. The
// flag have tells an argument that is empty from no argument at all.
QStringList splitExecLine(const QString &exec)
{
    QStringList args;
    QString cur;
    bool inQuotes = false, have = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        // Tested before the quotes, so it applies inside and outside them. A field code standing
        // alone leaves have false and adds no argument; a percent sign at the very end is ordinary
        // text.
        if (c == u'%' && i + 1 < exec.size()) {
            // "%%" is a percent sign; other field codes stand for nothing here.
            if (exec[i + 1] == u'%') {
                cur += u'%';
                have = true;
            }
            ++i;
            continue;
        }
        if (inQuotes) {
            // Only inside quotes does a backslash escape the next character; outside it is
            // ordinary text.
            if (c == u'\\' && i + 1 < exec.size()) {
                cur += exec[++i];
            } else if (c == u'"') {
                inQuotes = false;
            } else {
                cur += c;
            }
        } else if (c == u'"') {
            // have is set at the opening quote so that "" counts as an argument.
            inQuotes = have = true;
        } else if (c == u' ' || c == u'\t') {
            if (have)
                args << cur;
            cur.clear();
            have = false;
        } else {
            cur += c;
            have = true;
        }
    }
    // The last argument has no blank after it; an unclosed quote also ends here.
    if (have)
        args << cur;
    return args;
}

// Saving and loading both map the name here and so meet at the same file: "App.LNK" becomes
// "App.desktop". A name with another extension is kept.
QString shellLinkHostPath(const QString &linkFile)
{
    QString name = linkFile;
    if (name.endsWith(QLatin1String(".lnk"), Qt::CaseInsensitive))
        name = name.chopped(4) + QStringLiteral(".desktop");
    return toHostPath(name);
}

QByteArray desktopEntryText(const QString &name, const ShellLinkData &data)
{
    QStringList exec{quoteExecArgument(hostOrGiven(data.Target))};
    // The first word of a Windows command line is the program name and follows its own quoting
    // rules. The dummy "x" takes that place and is dropped by mid(1), so the arguments are split
    // by the rules for arguments.
    const QStringList args = CommandLineToArgv(QStringLiteral("x ") + data.Arguments).mid(1);
    for (const QString &a : args)
        exec << quoteExecArgument(a);
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nVersion=1.0\n");
    text += QStringLiteral("Name=") + escapeValue(name) + u'\n';
    if (!data.Description.isEmpty())
        text += QStringLiteral("Comment=") + escapeValue(data.Description) + u'\n';
    // The quoted line is escaped once more as a value: the argument a\b is quoted as "a\\b" and
    // stored as "a\\\\b".
    text += QStringLiteral("Exec=") + escapeValue(exec.join(u' ')) + u'\n';
    if (!data.WorkingDir.isEmpty())
        text += QStringLiteral("Path=") + escapeValue(hostOrGiven(data.WorkingDir)) + u'\n';
    if (!data.IconFile.isEmpty())
        text += QStringLiteral("Icon=") + escapeValue(hostOrGiven(data.IconFile)) + u'\n';
    text += QStringLiteral("Terminal=false\n");
    // The presence of this key tells loadShellLink to use the X-Orvane- fields, so it must be
    // written for every link. The original texts are needed because the standard keys hold host
    // paths and quoted arguments.
    text += QStringLiteral("X-Orvane-Target=") + escapeValue(data.Target) + u'\n';
    text += QStringLiteral("X-Orvane-Arguments=") + escapeValue(data.Arguments) + u'\n';
    text += QStringLiteral("X-Orvane-WorkingDir=") + escapeValue(data.WorkingDir) + u'\n';
    text += QStringLiteral("X-Orvane-IconFile=") + escapeValue(data.IconFile) + u'\n';
    text += QStringLiteral("X-Orvane-IconIndex=%1\n").arg(data.IconIndex);
    text += QStringLiteral("X-Orvane-RunAsAdmin=") + (data.RunAsAdmin ? QLatin1String("true") : QLatin1String("false")) + u'\n';
    return text.toUtf8();
}

quint32 saveShellLink(const QString &linkFile, const ShellLinkData &data)
{
    if (data.Target.isEmpty())
        return hresultFromWin32(ErrorInvalidParameter);
    const QString host = shellLinkHostPath(linkFile);
    if (host.isEmpty())
        return hresultFromWin32(lastError() ? lastError() : quint32(ErrorPathNotFound));
    // The entry's name: the link's file name without its extension.
    QString name = linkFile.mid(linkFile.lastIndexOf(u'\\') + 1);
    // Only the last extension goes: "App.v2.lnk" gives "App.v2". A dot at the start is kept, so
    // the name does not become empty.
    if (name.lastIndexOf(u'.') > 0)
        name.truncate(name.lastIndexOf(u'.'));
    const quint32 saved = saveHostFile(host, desktopEntryText(name, data),
                                       QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    if (saved == ErrorDiskFull)
        return hresultFromWin32(ErrorDiskFull);
    // Apart from a full disk, failures are reduced to two codes: access denied when the folder
    // exists, path not found when it does not.
    if (saved != 0)
        return hresultFromWin32(QFileInfo(QFileInfo(host).absolutePath()).isDir() ? ErrorAccessDenied : ErrorPathNotFound);
    // Launchers on a desktop are trusted only when executable.
    QFile::setPermissions(host, QFile::permissions(host) | QFile::ExeOwner);
    return 0;
}

quint32 loadShellLink(const QString &linkFile, ShellLinkData *data)
{
    *data = ShellLinkData();
    const QString host = shellLinkHostPath(linkFile);
    if (host.isEmpty() || !QFileInfo(host).isFile())
        return 2;
    QFile f(host);
    if (!f.open(QIODevice::ReadOnly))
        return hresultFromWin32(ErrorAccessDenied);
    QHash<QString, QString> values;
    bool inEntry = false, sawEntry = false;
    for (const QByteArray &raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(u'[')) {
            // Other groups, such as those for desktop actions, can have their own Name and Exec,
            // which must not mix with the entry's.
            inEntry = line == QLatin1String("[Desktop Entry]");
            sawEntry = sawEntry || inEntry;
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // Skips lines without "=" or with nothing before it.
        if (!inEntry || eq <= 0 || line.startsWith(u'#'))
            continue;
        const QString key = line.left(eq).trimmed();
        // The first of several equal keys wins. Blanks are trimmed before unescaping, so a leading
        // blank stored as "\s" survives. A translated key such as "Comment[de]" is a key of its
        // own and does not replace "Comment".
        if (!values.contains(key))
            values.insert(key, unescapeValue(line.mid(eq + 1).trimmed()));
    }
    if (!sawEntry)
        return 0x80004005u; // not a link
    if (values.contains(QStringLiteral("X-Orvane-Target"))) {
        data->Target = values.value(QStringLiteral("X-Orvane-Target"));
        data->Arguments = values.value(QStringLiteral("X-Orvane-Arguments"));
        data->WorkingDir = values.value(QStringLiteral("X-Orvane-WorkingDir"));
        data->IconFile = values.value(QStringLiteral("X-Orvane-IconFile"));
        // A missing or unreadable number gives 0.
        data->IconIndex = values.value(QStringLiteral("X-Orvane-IconIndex")).toInt();
        data->RunAsAdmin = values.value(QStringLiteral("X-Orvane-RunAsAdmin")) == QLatin1String("true");
    } else {
        // The value escapes were removed while reading, so only the argument quoting is left to
        // undo here.
        const QStringList exec = splitExecLine(values.value(QStringLiteral("Exec")));
        if (!exec.isEmpty()) {
            // A command without a Windows path, such as a bare program name, is kept as written.
            const QString target = fromHostPath(exec.first());
            data->Target = target.isEmpty() ? exec.first() : target;
            data->Arguments = ArgvToCommandLine(exec.mid(1));
        }
        const QString path = values.value(QStringLiteral("Path"));
        if (!path.isEmpty()) {
            const QString w = fromHostPath(path);
            data->WorkingDir = w.isEmpty() ? path : w;
        }
        data->IconFile = values.value(QStringLiteral("Icon"));
    }
    // Comment serves both kinds of entry: it holds the description itself, with no X-Orvane- copy.
    data->Description = values.value(QStringLiteral("Comment"));
    return 0;
}

} // namespace win
