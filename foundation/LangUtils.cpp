/*
 * Settles which language a program starts in and keeps that choice in the program context. The
 * configuration path is placed first, because the command line can move it and the stored code is
 * read from its final place. A language on the command line wins over the stored one, and the
 * user's Windows language fills in when neither gives a code. A later switch writes the code back
 * only if none was given at start, then changes the translations and has the forms translated
 * again.
 */
#include "LangUtils.h"

#include "Exceptions.h"
#include "GetText.h"
#include "InitProg.h"
#include "MemIniFile.h"
#include "PathUtils.h"
#include "ProgramContext.h"
#include "Placeholders.h"
#include "StringUtils.h"
#include "platform/WinLanguage.h"
#include "platform/WinPath.h"
#include "platform/WinSystem.h"

#include <QCoreApplication>
#include <QHash>

namespace {

const char *const LanguageSection = "Language";
const char *const LangIdKey = "LangID";

// Every "%NAME%" pair of the value, taken from left to right in the text as given, replaced
// wherever it occurs (ignoring case) by the environment variable NAME, also when that is empty.
// A "%" without a partner ends the replacing.
QString expandIniValue(const QString &value)
{
    // Tokens are located in value while the replacing happens in result, so the positions stay
    // valid whatever length a variable has. For "%A%\%B%" the first pass takes positions 0 to 2
    // and the next search starts at 3.
    QString result = value;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype open = value.indexOf(u'%', pos);
        if (open < 0)
            break;
        const qsizetype close = value.indexOf(u'%', open + 1);
        if (close < 0)
            break;
        const QString token = value.mid(open, close - open + 1);
        const QString name = value.mid(open + 1, close - open - 1);
        const TPlaceholderSources &src = PlaceholderSources();
        const QString env = src.EnvVar ? src.EnvVar(name) : QString();
        result.replace(token, env, Qt::CaseInsensitive);
        pos = close + 1;
    }
    return result;
}

QString currentDirectory(const TProgramIdentity &program)
{
    const QString dir = win::currentDirectory();
    return dir.isEmpty() ? program.Folder : dir;
}

// The configuration file CfgFile rebuilt from the value of "ini".
QString configFileFromIniValue(const TProgramIdentity &program, const QString &cfgFile, const QString &value,
                               bool portable)
{
    const QString defName = ExtractFileName(cfgFile);
    const QString defFolder = ExtractFilePath(cfgFile);
    // A trailing backslash marks the value as a folder. With app.cfg as the present file,
    // "D:\Set\" gives "D:\Set\app.cfg", portable or not.
    if (value.endsWith(u'\\'))
        return value + defName;
    // Only portable mode takes the file name from the value, with its extension changed:
    // "D:\Set\my.ini" gives "D:\Set\my.cfg", but without portable "D:\Set\app.cfg".
    const QString name = portable ? NewExt(ExtractFileName(value), QStringLiteral(".cfg")) : defName;
    const bool hasDelimiter = value.contains(u'\\');
    QString folder;
    if (value.startsWith(u'\\') || value.contains(u':'))
        folder = ExtractFilePath(value);
    else if (portable)
        // A relative value below the program folder: its folder part holds the file.
        folder = program.Folder + (hasDelimiter ? ExtractFilePath(value) : QString());
    else if (hasDelimiter)
        folder = ExtractFilePath(ExpandRelativePath(currentDirectory(program), value));
    else
        folder = defFolder;
    return AddPathDelimiter(folder) + name;
}

// Gives an empty code when no file is named or reading it throws, which makes GetStartLanguage
// fall back to the user's language. A longer entry is cut, so "DE_at" reads as "de".
QString storedLangCode(const QString &cfgFile)
{
    if (cfgFile.isEmpty())
        return {};
    try {
        TMemIniFile ini(cfgFile);
        return ini.ReadString(QLatin1String(LanguageSection), QLatin1String(LangIdKey), QString()).left(2).toLower();
    } catch (const std::exception &) {
        return {};
    }
}

QStringList processArguments()
{
    // QCoreApplication::arguments() needs the application object; until that exists, the start
    // options count as absent.
    QStringList args = QCoreApplication::instance() ? QCoreApplication::arguments() : QStringList();
    if (!args.isEmpty())
        args.removeFirst();
    return args;
}

} // namespace

void InitTranslation(TProgramContext &program, const QString &subDir, const QString &cfgName,
                     const QStringList &domains)
{
    const QString name = cfgName.isEmpty() ? program.Identity->Name + QStringLiteral(".cfg") : cfgName;
    const QString folder = IsAbsolutePath(subDir) ? subDir : AddPathDelimiter(GetUserAppDataDir()) + subDir;
    // Has to be set before GetStartLanguage: the "ini" option takes its default folder and name
    // from this path, and the stored code is read from the result.
    program.CfgFileName = AddPathDelimiter(folder) + name;
    for (const QString &d : domains)
        AddDomainForResourceString(d);
    const TLangCodeString code = GetStartLanguage(program, processArguments());
    UseLanguage(code);
}

TLangCodeString ReadStartOptions(TProgramContext &program, const QStringList &arguments)
{
    TLangCodeString lang;
    QString iniValue;
    bool portable = false;
    for (const QString &argument : arguments) {
        if (!argument.startsWith(u'/') && !argument.startsWith(u'-'))
            continue;
        const QString option = argument.mid(1);
        // A working copy: IsOptionWithValue leaves the option's value in it, while option keeps
        // the whole text for the "portable" test.
        QString value = option;
        if (IsOptionWithValue(value, QStringLiteral("lang"))) {
            lang = value.left(2).toLower(); // language codes are matched without regard to case
        } else if (IsOptionWithValue(value, QStringLiteral("ini"))) {
            iniValue = expandIniValue(value);
        } else if (IsOptionName(option, QStringLiteral("portable"))) {
            portable = true;
            // An "ini" value wins over the program folder in either order, since this fills only
            // an empty value and a later "ini" overwrites it.
            if (iniValue.isEmpty())
                iniValue = program.Identity->Folder;
        }
    }
    if (!iniValue.isEmpty())
        program.CfgFileName = configFileFromIniValue(*program.Identity, program.CfgFileName, iniValue, portable);
    // False when the command line names a language. SaveLanguageCode then leaves the configuration
    // file alone, so a choice for one run does not replace the stored one. An empty "lang" value
    // counts as not given.
    program.LangInConfig = lang.isEmpty();
    if (program.LangInConfig)
        lang = storedLangCode(program.CfgFileName);
    return lang;
}

TLangCodeString GetStartLanguage(TProgramContext &program, const QStringList &arguments)
{
    TLangCodeString code = ReadStartOptions(program, arguments);
    if (code.isEmpty())
        code = GetUserLangCode();
    // Holds the resolved code, which is not empty here because LangIdToCode falls back to "en".
    program.CurrentLangCode = code;
    return code;
}

TLangCodeString GetUserLangCode()
{
    int id = win::getUserDefaultUILanguage();
    if (id == 0)
        id = win::getUserDefaultLangID();
    return LangIdToCode(id);
}

TLangCodeString LangIdToCode(int langId)
{
    static const QHash<int, const char *> codes = {
        {0x01, "ar"}, {0x02, "bg"}, {0x03, "ca"}, {0x04, "zh"}, {0x05, "cs"}, {0x06, "da"}, {0x07, "de"},
        {0x08, "el"}, {0x0a, "es"}, {0x0b, "fi"}, {0x0c, "fr"}, {0x0e, "hu"}, {0x0f, "is"}, {0x10, "it"},
        {0x11, "ja"}, {0x12, "ko"}, {0x13, "nl"}, {0x14, "no"}, {0x15, "pl"}, {0x16, "pt"}, {0x17, "rm"},
        {0x18, "ro"}, {0x19, "ru"}, {0x1a, "hr"}, {0x1b, "sk"}, {0x1c, "sq"}, {0x1d, "sv"}, {0x1e, "th"},
        {0x1f, "tr"}, {0x20, "ur"}, {0x21, "id"}, {0x22, "uk"}, {0x23, "be"}, {0x24, "sl"}, {0x25, "et"},
        {0x26, "lv"}, {0x27, "lt"}, {0x29, "fa"}, {0x2a, "vi"}, {0x2b, "hy"}, {0x2f, "mk"}, {0x30, "st"},
        {0x33, "ve"}, {0x34, "xh"}, {0x35, "zu"}, {0x36, "af"}, {0x37, "ka"}, {0x38, "fo"}, {0x39, "hi"},
        {0x3a, "mt"}, {0x3b, "se"}, {0x3c, "ga"}, {0x3f, "kk"}, {0x40, "ky"}, {0x41, "sw"}, {0x42, "tk"},
        {0x43, "uz"}, {0x44, "tt"}, {0x46, "pa"}, {0x48, "or"}, {0x49, "ta"}, {0x4f, "sa"}, {0x50, "mn"},
        {0x51, "bo"}, {0x52, "cy"}, {0x54, "lo"}, {0x56, "gl"}, {0x61, "ne"}, {0x62, "fy"}, {0x63, "ps"},
        {0x6a, "yo"}, {0x6e, "lb"}, {0x72, "om"}, {0x77, "so"}, {0x78, "ii"}, {0x80, "ug"}, {0x81, "mi"},
        {0x83, "co"}, {0x88, "wo"}, {0x91, "gd"}, {0x92, "ku"},
    };
    // The low ten bits hold the primary language and the bits above them the regional variant, so
    // 0x0407 and 0x0c07 both reduce to 7 and give "de".
    return QString::fromLatin1(codes.value(langId & 0x3ff, "en"));
}

void SaveLanguageCode(TProgramContext &program, const TLangCodeString &code)
{
    program.CurrentLangCode = code;
    if (!program.LangInConfig)
        return;
    TMemIniFile ini(program.CfgFileName);
    ini.WriteString(QLatin1String(LanguageSection), QLatin1String(LangIdKey), code);
    // WriteString changes only the copy in memory; this call writes the file.
    ini.UpdateFile();
}

void ChangeLanguage(TProgramContext &program, const TLangCodeString &code)
{
    // The code is saved as given, even when empty: an empty LangID makes the next start ask for
    // the user's language again, while this run uses GetUserLangCode() at once. A save that raises
    // ends the call before the language or the forms change.
    SaveLanguageCode(program, code);
    UseLanguage(code.isEmpty() ? GetUserLangCode() : code);
    RetranslateAll();
}
