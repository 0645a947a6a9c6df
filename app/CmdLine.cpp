#include "CmdLine.h"

#include "MainConsts.h"
#include "RunControl.h"

#include "foundation/InitProg.h"
#include "foundation/NumberUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/Placeholders.h"
#include "foundation/StringUtils.h"
#include "foundation/TextViewUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/WholeFiles.h"
#include "platform/WinError.h"
#include "platform/WinSaveFile.h"
#include "platform/WinPath.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringDecoder>

#include <limits>

namespace {

// Option files may name option files; a chain deeper than this is cut (a file naming itself).
constexpr int MaxOptionFileDepth = 8;

// An integer value: the text up to the first blank; false when that is no number.
bool readIntValue(const QString &value, int &number)
{
    const qsizetype blank = value.indexOf(QLatin1Char(' '));
    return TryStrToInt(blank < 0 ? value : value.left(blank), number);
}

int intValue(const QString &value, int def)
{
    int n = 0;
    return readIntValue(value, n) ? n : def;
}

// The index of the keyword that the value matches (leading part, first in order), -1 when none.
int keywordIndex(const QString &value, const QStringList &keywords)
{
    for (int i = 0; i < keywords.size(); ++i)
        if (IsOptionName(value, keywords.at(i)))
            return i;
    return -1;
}

// The text of an option file: UTF-16 (either byte order) or UTF-8 after a byte-order mark,
// UTF-8 without one. False for bytes that are none of these (NUL characters: UTF-16 without
// its mark; bytes that are no UTF-8): such a file is refused rather than read as garbage.
bool decodeOptionText(const QByteArray &data, QString &text)
{
    int markLength = 0;
    const int mark = DetectByteOrderMark(data, &markLength);
    const QByteArray body = data.mid(markLength);
    if ((mark == 1200 || mark == 1201) && body.size() % 2 != 0)
        return false;
    QStringDecoder decoder(mark == 1200   ? QStringDecoder::Utf16LE
                           : mark == 1201 ? QStringDecoder::Utf16BE
                                          : QStringDecoder::Utf8);
    text = decoder.decode(body);
    return !decoder.hasError() && !text.contains(QChar(0));
}

bool readOptionFileItems(const QString &name, const TCmdLineContext &context, QStringList &items, int depth,
                         QString &failure)
{
    const QString file = CmdPathValue(name);
    QByteArray data;
    int e = file.isEmpty() ? int(win::ErrorFileNotFound) : ReadWholeFile(file, data);
    if (e != 0 && !file.isEmpty() && !IsAbsolutePath(file) && !FileExists(file)) {
        // The program's own folder is a host folder: found whether or not a drive maps it.
        if (!context.ProgramHostFolder.isEmpty())
            e = int(win::readPackageFile(context.ProgramHostFolder + QLatin1Char('/')
                                             + QString(file).replace(QLatin1Char('\\'), QLatin1Char('/')),
                                         &data, std::numeric_limits<qint64>::max()));
        else if (!context.ProgramFolder.isEmpty())
            e = ReadWholeFile(AddPath(context.ProgramFolder, file), data);
    }
    if (e != 0) {
        failure = MainConsts::OptionFileNotFoundText(name);
        return false;
    }
    QString text;
    if (!decodeOptionText(data, text)) {
        failure = MainConsts::OptionFileUnreadableText(name);
        return false;
    }
    QStringList lines;
    for (QString line : text.split(QLatin1Char('\n'))) {
        const qsizetype semi = line.indexOf(QLatin1Char(';'));
        if (semi >= 0)
            line.truncate(semi);
        line = line.trimmed();
        if (!line.isEmpty())
            lines.append(line);
    }
    // The lines are joined by "|" and split there again: a "|" inside a line splits it.
    for (const QString &item : lines.join(QLatin1Char('|')).split(QLatin1Char('|'))) {
        if (item.startsWith(QLatin1Char('@')) && depth < MaxOptionFileDepth) {
            if (!readOptionFileItems(item.mid(1), context, items, depth + 1, failure))
                return false;
        } else if (!item.startsWith(QLatin1Char('@'))) {
            items.append(item);
        }
    }
    return true;
}

// All arguments with option files replaced by their items; false with the message about the
// first option file that is missing or cannot be read.
bool expandArguments(const QStringList &arguments, const TCmdLineContext &context, QStringList &items,
                     QString &failure)
{
    for (const QString &arg : arguments) {
        if (arg.isEmpty())
            continue;
        if (arg.startsWith(QLatin1Char('@'))) {
            if (!readOptionFileItems(arg.mid(1), context, items, 1, failure))
                return false;
        } else {
            items.append(arg);
        }
    }
    return true;
}

const QStringList EndKeywords = {"shutdown", "lockdown", "logoff", "hybrid", "restart",
                                 "poweroff", "idleoff", "standby", "hibernate"};
const QStringList SuspendKeywords = {"standby", "hibernate"};
const QStringList StartAppKeywords = {"scheduler", "mailsaver", "orvstarter", "orvagenda", "orvwatch"};
const QStringList SpeedKeywords = {"fast", "slow"};
const QStringList StatusKeywords = {"normal", "behind", "ontop"};
const QStringList ModeKeywords = {"full", "differential", "incremental"};
const QStringList PromptKeywords = {"wait", "quiet", "error", "silent"};

} // namespace

TCmdLineContext TCmdLineContext::System(const TProgramIdentity &program)
{
    TCmdLineContext c;
    c.ProgramFolder = program.Folder;
    if (!program.HostFile.isEmpty())
        c.ProgramHostFolder = program.HostFile.section(QLatin1Char('/'), 0, -2);
    if (!program.Name.isEmpty())
        c.ProgramName = program.Name;
    c.Today = ::Today();
    c.Random = [](int n) { return n <= 1 ? 1 : 1 + int(QRandomGenerator::global()->bounded(n)); };
    return c;
}

bool IsHostPathArg(const QString &argument)
{
    if (win::isHostPathArgument(argument))
        return true;
    return argument.startsWith(QLatin1Char('/')) && QFileInfo::exists(argument);
}

bool IsOptionArg(const QString &argument)
{
    return (argument.startsWith(QLatin1Char('/')) || argument.startsWith(QLatin1Char('-')))
        && !IsHostPathArg(argument);
}

QString CmdPathValue(const QString &value)
{
    const QString expanded = ExpandEnvironmentVars(value);
    const QString windows = win::userPathToWindows(expanded);
    return windows.isEmpty() ? expanded : windows;
}

bool ReadOptionFileItems(const QString &name, const TCmdLineContext &context, QStringList &items)
{
    QString failure;
    return readOptionFileItems(name, context, items, 1, failure);
}

QString ReadOptionFile(const QString &name, const TCmdLineContext &context)
{
    QStringList items;
    if (!ReadOptionFileItems(name, context, items))
        return {};
    return items.join(QLatin1Char('|'));
}

int ReadDelayValue(const QString &text, const std::function<int(int)> &random)
{
    qsizetype i = 0;
    qint64 n = 0;
    while (i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128) {
        n = qMin<qint64>(n * 10 + (text.at(i).unicode() - '0'), 1000000000);
        ++i;
    }
    const QString rest = text.mid(i, 2).toUpper();
    if (rest.contains(QLatin1Char('M')))
        n *= 60;
    if (rest.contains(QLatin1Char('R'))) {
        const int max = int(qMin<qint64>(n, 1000000000));
        n = max <= 1 || !random ? 1 : qBound(1, random(max), max);
    }
    return int(qMin<qint64>(n, 2000000000));
}

bool ReadDateValue(QString &text, TDateTime &date)
{
    const QString part = text.left(8);
    text.remove(0, 8);
    if (part.size() < 8)
        return false;
    for (const QChar c : part)
        if (!c.isDigit() || c.unicode() >= 128)
            return false;
    TDateTime d = 0;
    if (!TryEncodeDate(part.left(4).toInt(), part.mid(4, 2).toInt(), part.mid(6, 2).toInt(), d))
        return false;
    date = d;
    return true;
}

TTimePeriod ReadTimePeriod(const QString &text, TDateTime today)
{
    TTimePeriod p;
    p.Mode = TTimeMode::Off;
    p.TmRef = TTimeRef::Modify;
    p.Dat1 = today - 1;
    p.Dat2 = today;
    p.DayTime = 0.25;
    p.Days = 1;
    QString s = text.trimmed();
    if (s.isEmpty())
        return p;
    const QChar first = s.at(0).toUpper();
    if (first == QLatin1Char('C') || first == QLatin1Char('B')) {
        p.TmRef = first == QLatin1Char('C') ? TTimeRef::Create : TTimeRef::Both;
        s.remove(0, 1);
        if (s.isEmpty()) {
            p.Mode = TTimeMode::Error;
            return p;
        }
    }
    auto readNumber = [&](const QString &rest) {
        int n = 0;
        if (readIntValue(rest, n))
            p.Days = n;
        else
            p.Mode = TTimeMode::Error;
    };
    if (s.at(0).isDigit()) {
        p.Mode = TTimeMode::Span;
        if (!ReadDateValue(s, p.Dat1)) {
            p.Mode = TTimeMode::Error;
            return p;
        }
        if (s.isEmpty()) {
            p.Dat2 = p.Dat1;
        } else {
            s.remove(0, 1);
            if (!ReadDateValue(s, p.Dat2))
                p.Mode = TTimeMode::Error;
        }
        return p;
    }
    const QChar c = s.at(0).toUpper();
    s.remove(0, 1);
    switch (c.unicode()) {
    case 'T':
        p.Mode = TTimeMode::Today;
        if (!ReadDateValue(s, p.Dat1))
            p.Mode = TTimeMode::Error;
        break;
    case 'U': p.Mode = TTimeMode::Update; break;
    case 'O':
        p.Mode = TTimeMode::PrevDays;
        readNumber(s);
        break;
    case '+':
        p.Mode = TTimeMode::Newer;
        if (!ReadDateValue(s, p.Dat1))
            p.Mode = TTimeMode::Error;
        break;
    case '-':
        p.Mode = TTimeMode::Older;
        if (!ReadDateValue(s, p.Dat2))
            p.Mode = TTimeMode::Error;
        break;
    case 'D':
        p.Mode = TTimeMode::LastDays;
        readNumber(s);
        break;
    default: p.Mode = TTimeMode::Prompt; break;
    }
    return p;
}

QStringList SplitTaskList(const QString &tasks)
{
    QStringList items;
    qsizetype i = 0;
    const qsizetype n = tasks.size();
    while (i < n) {
        while (i < n && tasks.at(i) == QLatin1Char(' '))
            ++i;
        QString item;
        if (i < n && tasks.at(i) == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (tasks.at(i) == QLatin1Char('"')) {
                    if (i + 1 < n && tasks.at(i + 1) == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += tasks.at(i++);
            }
            while (i < n && tasks.at(i) != QLatin1Char(','))
                ++i;
        } else {
            const qsizetype comma = tasks.indexOf(QLatin1Char(','), i);
            const qsizetype end = comma < 0 ? n : comma;
            item = tasks.mid(i, end - i).trimmed();
            i = end;
        }
        ++i; // the comma
        if (!item.isEmpty())
            items.append(item);
    }
    return items;
}

void AppendTaskList(QString &tasks, const QString &file)
{
    QString item = file;
    if (item.contains(QLatin1Char(' ')) || item.contains(QLatin1Char(',')))
        item = QuotedStr(item);
    if (tasks.isEmpty())
        tasks = item;
    else
        tasks += QLatin1Char(',') + item;
}

namespace {

// One option's text (without its "/") matched against the option names, abbreviations included;
// a name with a value ("name:value") leaves the value in v.
struct TOptionMatch
{
    const QString opt;
    QString v;

    bool named(const char *name) const { return IsOptionName(opt, QLatin1String(name)); }
    bool withValue(const char *name)
    {
        v = opt;
        return IsOptionWithValue(v, QLatin1String(name));
    }
};

// The options of how the program starts, ends and paces the run; true when the text names one.
bool runOption(TRunControl &rc, TOptionMatch &o, const TCmdLineContext &context)
{
    const QString &v = o.v;
    if (o.named("portable")) {
        rc.IsPortable = true;
        // A program folder that no drive maps (its Windows form is the host path) has no place
        // for settings, tasks and logs: they stay where a start without "portable" keeps them.
        if (context.ProgramFolder.startsWith(QLatin1Char('/')))
            return true;
        if (!rc.IniGiven) {
            rc.IniOption = QStringLiteral("%progpath%\\") + context.ProgramName + QStringLiteral(".ini");
            rc.IniGiven = true;
        }
        if (!rc.TaskDirGiven) {
            rc.DirName = QStringLiteral("%progpath%\\tasks");
            rc.TaskDirGiven = true;
        }
        if (!rc.LogDirGiven) {
            rc.LDir = QStringLiteral("%progpath%\\logs");
            rc.LogDirGiven = true;
        }
    } else if (o.withValue("end")) {
        switch (keywordIndex(v, EndKeywords)) {
        case 0: rc.LogOffMode = TDownMode::Shutdown; break;
        case 1:
            rc.LogOffMode = TDownMode::Shutdown;
            rc.LockDown = true;
            break;
        case 2: rc.LogOffMode = TDownMode::LogOff; break;
        case 3: rc.LogOffMode = TDownMode::Hybrid; break;
        case 4: rc.LogOffMode = TDownMode::Restart; break;
        case 5: rc.LogOffMode = TDownMode::PowerOff; break;
        case 6:
            rc.LogOffMode = TDownMode::IdleOff;
            rc.IdleOffAsked = true;
            break;
        case 7: rc.SuspendMode = TSuspendMode::Standby; break;
        case 8: rc.SuspendMode = TSuspendMode::Hibernate; break;
        default: break;
        }
    } else if (o.withValue("suspend")) {
        switch (keywordIndex(v, SuspendKeywords)) {
        case 0: rc.SuspendMode = TSuspendMode::Standby; break;
        case 1: rc.SuspendMode = TSuspendMode::Hibernate; break;
        default: break;
        }
    } else if (o.named("sched")) {
        rc.StartAppKind = 1;
    } else if (o.withValue("startapp")) {
        const int k = keywordIndex(v, StartAppKeywords);
        if (k >= 0)
            rc.StartAppKind = k + 1;
    } else if (o.withValue("speed")) {
        switch (keywordIndex(v, SpeedKeywords)) {
        case 0: rc.BuThPr = TThreadPriority::Higher; break;
        case 1: rc.BuThPr = TThreadPriority::Lowest; break;
        default: break;
        }
    } else {
        return false;
    }
    return true;
}

// Files and folders.
bool fileOption(TRunControl &rc, TOptionMatch &o)
{
    const QString &v = o.v;
    if (o.withValue("ini")) {
        rc.IniOption = CmdPathValue(v);
        rc.IniGiven = true;
    } else if (o.withValue("zipname")) {
        rc.AltZip = v;
    } else if (o.withValue("taskdir")) {
        rc.DirName = CmdPathValue(v);
        rc.TaskDirGiven = true;
    } else if (o.withValue("backupdir")) {
        rc.SubDir = ExpandEnvironmentVars(v);
    } else if (o.withValue("directory")) {
        rc.SDir = CmdPathValue(v);
        rc.ForceTask = true;
    } else if (o.withValue("tempdir")) {
        rc.TDir = CmdPathValue(v);
        rc.TempDirGiven = true;
    } else {
        return false;
    }
    return true;
}

// The start delay and time slot, the status window, the waiting time, the instance, the backup mode,
// the language and the log.
bool timingAndLogOption(TRunControl &rc, TOptionMatch &o, const TCmdLineContext &context)
{
    const QString &v = o.v;
    if (o.withValue("delay")) {
        rc.StartDelay = ReadDelayValue(v, context.Random);
    } else if (o.withValue("timeslot") || o.withValue("gap")) {
        rc.tp = ReadTimePeriod(v, context.Today);
    } else if (o.withValue("status")) {
        switch (keywordIndex(v, StatusKeywords)) {
        case 0: rc.StatusStyle = TStatusStyle::Normal; break;
        case 1: rc.StatusStyle = TStatusStyle::Behind; break;
        case 2: rc.StatusStyle = TStatusStyle::OnTop; break;
        default: break;
        }
    } else if (o.withValue("wait")) {
        rc.Wt = intValue(v, 5);
    } else if (o.withValue("xinst")) {
        rc.OrvInstance = intValue(v, 0);
    } else if (o.withValue("mode")) {
        const int k = keywordIndex(v, ModeKeywords);
        if (k >= 0)
            rc.BuM = k + 1;
    } else if (o.withValue("lang")) {
        // read before start-up with the language
    } else if (o.withValue("logmode")) {
        rc.Pm = intValue(v, 0);
    } else if (o.withValue("logdir")) {
        rc.LDir = CmdPathValue(v);
        rc.LogDirGiven = true;
    } else {
        return false;
    }
    return true;
}

// Actions, prompts and what the program shows.
bool behaviourOption(TRunControl &rc, TOptionMatch &o)
{
    const QString &v = o.v;
    if (o.named("noaction")) {
        rc.AllowAction = false;
    } else if (o.withValue("erractions")) {
        rc.NoActionOnError = quint32(intValue(v, 0));
    } else if (o.named("edit")) {
        rc.DoEdit = true;
    } else if (o.withValue("prompt")) {
        switch (keywordIndex(v, PromptKeywords)) {
        case 0: rc.InterActiveMode = TInteraction::Prompt; break;
        case 1: rc.InterActiveMode = TInteraction::Quiet; break;
        case 2: rc.InterActiveMode = TInteraction::ErrorPrompt; break;
        case 3: rc.InterActiveMode = TInteraction::QuietError; break;
        default: rc.InterActiveMode = TInteraction::Delay; break;
        }
    } else if (o.named("quiet")) {
        rc.InterActiveMode = TInteraction::Quiet;
    } else if (o.named("hide")) {
        rc.NoSplash = true;
    } else if (o.named("nosound")) {
        rc.SoundOn = false;
    } else if (o.named("noupdate")) {
        rc.UpdateCheck = false;
    } else if (o.named("dark")) {
        rc.UseDarkMode = true;
    } else if (o.named("noscale")) {
        rc.NoScale = true;
    } else if (o.named("stay")) {
        rc.StayRun = true;
    } else if (o.named("disable")) {
        rc.NoAutoMenu = true;
    } else if (o.named("parallel")) {
        rc.BuParallel = true;
    } else {
        return false;
    }
    return true;
}

// The account, the kind of task, the drive replacement, temporary files and the window reset.
bool accountAndTaskOption(TRunControl &rc, TOptionMatch &o)
{
    const QString &v = o.v;
    if (o.withValue("user")) {
        const qsizetype colon = v.indexOf(QLatin1Char(':'));
        if (colon < 0) {
            rc.User = v;
        } else {
            rc.User = v.left(colon);
            rc.Pwd = v.mid(colon + 1);
        }
    } else if (o.named("auto") || o.named("showlog") || o.named("force") || o.named("clean") || o.named("verify")
               || o.named("restore")) {
        rc.StartTask = o.named("auto");
        rc.ShowLogTask = o.named("showlog");
        rc.ForceTask = o.named("force");
        rc.CleanTask = o.named("clean");
        rc.VerifyTask = o.named("verify");
        rc.RestTask = o.named("restore");
    } else if (o.withValue("repldrive")) {
        rc.ReplSDrv = v;
    } else if (o.named("retain")) {
        rc.DelTemp = false;
    } else if (o.named("reset")) {
        rc.ResetForm = true;
    } else {
        return false;
    }
    return true;
}

} // namespace

void ProcessOption(TRunControl &rc, const QString &argument, const TCmdLineContext &context)
{
    if (argument.isEmpty())
        return;
    if (!IsOptionArg(argument)) {
        AppendTaskList(rc.CmdTasks, CmdPathValue(argument));
        return;
    }
    TOptionMatch o{argument.mid(1), QString()};
    // The options are tried in this order, and the first one the text names wins: an abbreviation
    // belongs to the first option it abbreviates.
    if (runOption(rc, o, context) || fileOption(rc, o) || timingAndLogOption(rc, o, context) || behaviourOption(rc, o))
        return;
    accountAndTaskOption(rc, o);
    // Anything else (also "elevate") is ignored.
}

bool ProcessCommandLine(TRunControl &control, const QStringList &arguments, const TCmdLineContext &context)
{
    QStringList items;
    QString failure;
    if (!expandArguments(arguments, context, items, failure)) {
        if (context.ShowError)
            context.ShowError(failure);
        return false;
    }
    for (const QString &item : items)
        ProcessOption(control, item, context);
    return true;
}

QString ClassifyOption(const QString &argument, quint8 &flags)
{
    if (!IsOptionArg(argument))
        return argument;
    const QString opt = argument.mid(1);
    for (const char *name : {"force", "clean", "restore", "verify", "showlog"})
        if (IsOptionName(opt, QLatin1String(name)))
            flags |= ifBatch;
    QString v = opt;
    if (IsOptionName(opt, QStringLiteral("auto"))) {
        flags |= ifAuto;
    } else if (IsOptionName(opt, QStringLiteral("edit"))) {
        flags |= ifEdit;
    } else if ((v = opt, IsOptionWithValue(v, QStringLiteral("ini"))) || IsOptionName(opt, QStringLiteral("portable"))) {
        flags |= ifIni;
    } else if ((v = opt, IsOptionWithValue(v, QStringLiteral("end")))) {
        flags |= ifEnd;
    } else if ((v = opt, IsOptionWithValue(v, QStringLiteral("directory")))) {
        flags |= ifBatch;
    } else if (IsOptionName(opt, QStringLiteral("elevate"))) {
        flags |= ifElevate;
        return {};
    }
    return argument;
}

quint8 GetCommandLineFlags(const QStringList &arguments, const TCmdLineContext &context, QString &argText)
{
    quint8 flags = 0;
    argText.clear();
    auto add = [&](const QString &arg) {
        const QString copy = ClassifyOption(arg, flags);
        if (!copy.isEmpty())
            argText += QLatin1Char(' ') + copy;
    };
    for (const QString &arg : arguments) {
        if (arg.isEmpty())
            continue;
        if (arg.startsWith(QLatin1Char('@'))) {
            QStringList items;
            ReadOptionFileItems(arg.mid(1), context, items);
            for (const QString &item : items)
                add(item);
        } else {
            add(arg);
        }
    }
    return flags;
}

QString GetFirstParameter(const QStringList &arguments)
{
    for (const QString &arg : arguments)
        if (!arg.isEmpty() && !arg.startsWith(QLatin1Char('@')) && !IsOptionArg(arg))
            return arg;
    return {};
}
