// The tool task files: the restore, verify and clean-up settings read from and written to their
// task files and the tools' configuration, by one key table per record (the settings made from a
// backup task are in ToolTaskPrefill.cpp).
#include "tasks/ToolTasks.h"
#include "tasks/ToolTasksInternal.h"

#include "foundation/DateTimeUtils.h"
#include "foundation/Destinations.h"
#include "foundation/Exceptions.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/HistoryLists.h"
#include "foundation/PathUtils.h"
#include "foundation/OrvUtils.h"
#include "foundation/Placeholders.h"
#include "foundation/UnicodeIniFile.h"
#include "tasks/FtpSettings.h"
#include "tasks/StorageMode.h"
#include "tasks/TaskFile.h"
#include "tasks/TaskFileCoding.h"
#include "tasks/TaskFileConsts.h"
#include "tasks/SecCopyNames.h"
#include "foundation/ProgramContext.h"

#include <QDate>
#include <QRegularExpression>

#include <functional>
#include <vector>

using namespace tooltasks;

namespace {

const QString kUnicode = QStringLiteral("Unicode");
const QString kGlobal = QStringLiteral("Global");
const QString kRestore = QStringLiteral("Restore");
const QString kVerify = QStringLiteral("Verify");
const QString kCleanup = QStringLiteral("Cleanup");
const QString kUser = QStringLiteral("User");
const QString kFtp = QStringLiteral("Ftp");
const QString kMail = QStringLiteral("Mail");
constexpr int kMaxHistory = 50;

void writeHeader(TUnicodeIniFile &Ini)
{
    Ini.WriteProgramInfo(QStringLiteral("Program"), QStringLiteral("Orvane"));
    Ini.WriteProgramInfo(QStringLiteral("Version"), TaskFileVersionText());
}

// The program's default drive identifier from the installed program context: new tool tasks and
// the tools' configuration take it as their default there. Like the security-copy names (tasks/SecCopyNames.cpp) it is naming
// configuration read by the defaults and key tables of every tool task file, which have some
// hundred callers and no program state of their own. What reads a backup task takes it from the
// context it is handed instead.
QString defaultDriveId() { return tooltasks::defaultDriveId(ProgramContext().Settings); }

// Reads the date key: DateError when a non-empty text cannot be read (the date is then today, but
// marked as unusable); an empty text gives today.
void readDate(const TMemIniFile &Ini, const QString &Section, TDateTime &Date, bool &DateError)
{
    const QString text = Ini.ReadString(Section, QStringLiteral("Date"), QString()).trimmed();
    DateError = false;
    TDateTime d = 0;
    if (text.isEmpty())
        Date = Today();
    else if (ReadTaskDate(text, d))
        Date = std::trunc(d);
    else {
        Date = Today();
        DateError = true;
    }
}

// The mail mode counts only when the mail settings name a server and recipients.
TMailMode readMailMode(const TMemIniFile &Ini, const QString &Section, const TMailData &Mail)
{
    const int m = Ini.ReadInteger(Section, QStringLiteral("SendMail"), 0);
    if (Mail.SMTP.isEmpty() || Mail.Recipients.isEmpty() || m < 0 || m > int(TMailMode::OnError))
        return TMailMode::Off;
    return TMailMode(m);
}

// Saves an ini object, turning an exception into an error text.
bool finish(TUnicodeIniFile &Ini, QString *Error)
{
    try {
        Ini.Free();
        return true;
    } catch (const Exception &e) {
        if (Error)
            *Error = e.Message();
    } catch (const std::exception &e) {
        if (Error)
            *Error = QString::fromLocal8Bit(e.what());
    }
    return false;
}

// A task file cut short is not saved over untold: its other sections, kept by the save, may be
// cut as well.
bool refuseDamaged(TUnicodeIniFile &Ini, bool OverDamaged, QString *Error)
{
    if (OverDamaged || !Ini.EndsInsideLine())
        return false;
    Ini.Discard();
    if (Error)
        *Error = SafeFormat(TaskFileConsts::rsDamagedTaskFile(), Ini.FileName());
    return true;
}

// Opens a tool task file for writing and hands it to Write; a file cut short is refused unless
// OverDamaged, and any failure becomes the error text.
template <class WriteFn>
bool saveToolTask(const QString &FileName, QString *Error, bool OverDamaged, WriteFn Write)
{
    try {
        auto ini = TUnicodeIniFile::CreateForWrite(FileName, false);
        if (refuseDamaged(*ini, OverDamaged, Error))
            return false;
        Write(*ini);
        return finish(*ini, Error);
    } catch (const Exception &e) {
        if (Error)
            *Error = e.Message();
        return false;
    }
}

// The source and destination folders of a tool's section and their histories ("<prefix>Source",
// "<prefix>Destination"); a stored folder also goes to the top of its history.
void readLocations(const TMemIniFile &Ini, const QString &Prefix, const QString &Section, QString &Source,
                   QString &DestDir, QStringList &SourceHistory, QStringList &DestHistory)
{
    ReadHistoryList(Ini, Prefix + QStringLiteral("Source"), DefaultHistoryPrefix, SourceHistory, kMaxHistory, false);
    ReadHistoryList(Ini, Prefix + QStringLiteral("Destination"), DefaultHistoryPrefix, DestHistory, kMaxHistory, false);
    const QString source = Ini.ReadString(Section, QStringLiteral("Source"), QString());
    if (!source.isEmpty()) {
        Source = source;
        AddToHistory(SourceHistory, source, kMaxHistory);
    }
    const QString dest = Ini.ReadString(Section, QStringLiteral("DestDir"), QString());
    if (!dest.isEmpty()) {
        DestDir = dest;
        AddToHistory(DestHistory, dest, kMaxHistory);
    }
}


int readTimespan(const TMemIniFile &Ini, const QString &Section)
{
    const int t = Ini.ReadInteger(Section, QStringLiteral("Timespan"), 2);
    return t < 1 ? 2 : t;
}

// ---- Key tables ------------------------------------------------------------------------------
//
// The keys of a tool's section, in the order the file holds them. A table is read key by key
// (so a key may depend on one read before it) and written in its order; what does not fit a plain
// key (dates, passwords, the FTP, mail and account sections) is a key of its own with both sides.

template <class R>
struct TToolKey
{
    std::function<void(const TMemIniFile &, const QString &, R &, const QString &PasswordKey)> Read;
    std::function<void(TMemIniFile &, const QString &, const R &, const QString &PasswordKey)> Write;
};
template <class R>
using TToolKeys = std::vector<TToolKey<R>>;

template <class R>
TToolKey<R> boolKey(const QString &Name, bool R::*Field, bool Default)
{
    return {[=](const TMemIniFile &Ini, const QString &Section, R &S, const QString &PasswordKey) { S.*Field = Ini.ReadBool(Section, Name, Default); },
            [=](TMemIniFile &Ini, const QString &Section, const R &S, const QString &PasswordKey) { Ini.WriteBool(Section, Name, S.*Field); }};
}

// A Boolean stored the other way round ("EmptyDirs" for "retain empty folders").
template <class R>
TToolKey<R> negatedKey(const QString &Name, bool R::*Field, bool StoredDefault)
{
    return {[=](const TMemIniFile &Ini, const QString &Section, R &S, const QString &PasswordKey) { S.*Field = !Ini.ReadBool(Section, Name, StoredDefault); },
            [=](TMemIniFile &Ini, const QString &Section, const R &S, const QString &PasswordKey) { Ini.WriteBool(Section, Name, !(S.*Field)); }};
}

// A number; a value outside Min..Max becomes Fallback.
template <class R>
TToolKey<R> intKey(const QString &Name, int R::*Field, int Default, int Min, int Max, int Fallback)
{
    return {[=](const TMemIniFile &Ini, const QString &Section, R &S, const QString &PasswordKey) {
                const int v = Ini.ReadInteger(Section, Name, Default);
                S.*Field = v < Min || v > Max ? Fallback : v;
            },
            [=](TMemIniFile &Ini, const QString &Section, const R &S, const QString &PasswordKey) { Ini.WriteInteger(Section, Name, S.*Field); }};
}

// A number held within Min..Max.
template <class R>
TToolKey<R> boundKey(const QString &Name, int R::*Field, int Default, int Min, int Max)
{
    return {[=](const TMemIniFile &Ini, const QString &Section, R &S, const QString &PasswordKey) {
                S.*Field = qBound(Min, Ini.ReadInteger(Section, Name, Default), Max);
            },
            [=](TMemIniFile &Ini, const QString &Section, const R &S, const QString &PasswordKey) { Ini.WriteInteger(Section, Name, S.*Field); }};
}

// A number taken as stored.
template <class R>
TToolKey<R> plainIntKey(const QString &Name, int R::*Field, int Default)
{
    return {[=](const TMemIniFile &Ini, const QString &Section, R &S, const QString &PasswordKey) { S.*Field = Ini.ReadInteger(Section, Name, Default); },
            [=](TMemIniFile &Ini, const QString &Section, const R &S, const QString &PasswordKey) { Ini.WriteInteger(Section, Name, S.*Field); }};
}

// A text; a missing key gives an empty text, or keeps the record's value with KeepWhenMissing.
template <class R>
TToolKey<R> textKey(const QString &Name, QString R::*Field, bool KeepWhenMissing = false)
{
    return {[=](const TMemIniFile &Ini, const QString &Section, R &S, const QString &PasswordKey) {
                S.*Field = Ini.ReadString(Section, Name, KeepWhenMissing ? S.*Field : QString());
            },
            [=](TMemIniFile &Ini, const QString &Section, const R &S, const QString &PasswordKey) { Ini.WriteString(Section, Name, S.*Field); }};
}

// A text that only a non-empty stored value replaces.
template <class R>
TToolKey<R> nonEmptyTextKey(const QString &Name, QString R::*Field)
{
    return {[=](const TMemIniFile &Ini, const QString &Section, R &S, const QString &PasswordKey) {
                const QString v = Ini.ReadString(Section, Name, QString());
                if (!v.isEmpty())
                    S.*Field = v;
            },
            [=](TMemIniFile &Ini, const QString &Section, const R &S, const QString &PasswordKey) { Ini.WriteString(Section, Name, S.*Field); }};
}

// "Date": ISO form written; read as ReadTaskDate, an unreadable text marked in DateError.
template <class R>
TToolKey<R> dateKey()
{
    return {[](const TMemIniFile &Ini, const QString &Section, R &S, const QString &PasswordKey) { readDate(Ini, Section, S.Date, S.DateError); },
            [](TMemIniFile &Ini, const QString &Section, const R &S, const QString &PasswordKey) {
                Ini.WriteString(Section, QStringLiteral("Date"), TaskDateText(S.Date));
            }};
}

// "LogFile": a missing key keeps the record's log mode masked with 7.
template <class R>
TToolKey<R> logModeKey()
{
    return {[](const TMemIniFile &Ini, const QString &Section, R &S, const QString &PasswordKey) {
                S.LogMode = Ini.ReadInteger(Section, QStringLiteral("LogFile"), S.LogMode & 7);
            },
            [](TMemIniFile &Ini, const QString &Section, const R &S, const QString &PasswordKey) {
                Ini.WriteInteger(Section, QStringLiteral("LogFile"), S.LogMode);
            }};
}

// "Password": enciphered, written only when there is one.
template <class R>
TToolKey<R> passwordKey()
{
    return {[](const TMemIniFile &Ini, const QString &Section, R &S, const QString &PasswordKey) {
                S.Password = ReadPassword(PasswordKey, Ini, Section, QStringLiteral("Password"));
            },
            [](TMemIniFile &Ini, const QString &Section, const R &S, const QString &PasswordKey) {
                if (!S.Password.isEmpty())
                    WritePassword(PasswordKey, Ini, Section, QStringLiteral("Password"), S.Password);
            }};
}

template <class R>
TToolKey<R> filterKey()
{
    return {[](const TMemIniFile &Ini, const QString &Section, R &S, const QString &PasswordKey) { ReadToolFilter(Ini, Section, S.Filter); },
            [](TMemIniFile &Ini, const QString &Section, const R &S, const QString &PasswordKey) { WriteToolFilter(Ini, Section, S.Filter); }};
}

// The security-copy names of the tool's section.
template <class R>
TToolKey<R> secKey(void (*Read)(const TMemIniFile &, TSecSettings &, TSecSettings &),
                   void (*Write)(TMemIniFile &, const TSecSettings &, const TSecSettings &))
{
    return {[=](const TMemIniFile &Ini, const QString &, R &S, const QString &PasswordKey) { Read(Ini, S.BakSec, S.SyncSec); },
            [=](TMemIniFile &Ini, const QString &, const R &S, const QString &PasswordKey) { Write(Ini, S.BakSec, S.SyncSec); }};
}

// The destination on an FTP server: "FtpBackup" of the section and the sections "Ftp", "Proxy".
template <class R>
TToolKey<R> ftpKey()
{
    return {[](const TMemIniFile &Ini, const QString &Section, R &S, const QString &PasswordKey) {
                S.FtpBackup = Ini.ReadBool(Section, QStringLiteral("FtpBackup"), false);
                InitFtpParams(S.FtpParams);
                ReadFtpParams(PasswordKey, Ini, kFtp, S.FtpParams);
            },
            [](TMemIniFile &Ini, const QString &Section, const R &S, const QString &PasswordKey) {
                Ini.WriteBool(Section, QStringLiteral("FtpBackup"), S.FtpBackup);
                WriteFtpParams(PasswordKey, Ini, kFtp, S.FtpParams);
            }};
}

// The mail report: "SendMail" of the section and the section "Mail"; the mode counts only with a
// server and recipients.
template <class R>
TToolKey<R> mailKey()
{
    return {[](const TMemIniFile &Ini, const QString &Section, R &S, const QString &PasswordKey) {
                InitMailData(S.MailData);
                ReadMailData(PasswordKey, Ini, kMail, S.MailData);
                S.MailMode = readMailMode(Ini, Section, S.MailData);
            },
            [](TMemIniFile &Ini, const QString &Section, const R &S, const QString &PasswordKey) {
                Ini.WriteInteger(Section, QStringLiteral("SendMail"), int(S.MailMode));
                WriteMailData(PasswordKey, Ini, kMail, S.MailData);
            }};
}

template <class R>
TToolKey<R> accountKey()
{
    return {[](const TMemIniFile &Ini, const QString &, R &S, const QString &PasswordKey) { ReadToolAccount(PasswordKey, Ini, S.Account); },
            [](TMemIniFile &Ini, const QString &, const R &S, const QString &PasswordKey) { WriteToolAccount(PasswordKey, Ini, S.Account); }};
}

// "RestoreMode", "VerifyMode": 0 separate files, 1 zip per folder, 2 single zip; the zip modes
// only with a zip archive as the source (read before).
template <class R>
TToolKey<R> zipModeKey(const QString &Name, int R::*Field)
{
    return {[=](const TMemIniFile &Ini, const QString &Section, R &S, const QString &PasswordKey) {
                const int m = Ini.ReadInteger(Section, Name, 0);
                S.*Field = m < 0 || m > 2 || !hasZipExt(S.Source) ? 0 : m;
            },
            [=](TMemIniFile &Ini, const QString &Section, const R &S, const QString &PasswordKey) { Ini.WriteInteger(Section, Name, S.*Field); }};
}

// "Timespan": a value below 1 second reads as the default 2.
template <class R>
TToolKey<R> timespanKey()
{
    return {[](const TMemIniFile &Ini, const QString &Section, R &S, const QString &PasswordKey) { S.Timespan = readTimespan(Ini, Section); },
            [](TMemIniFile &Ini, const QString &Section, const R &S, const QString &PasswordKey) {
                Ini.WriteInteger(Section, QStringLiteral("Timespan"), S.Timespan);
            }};
}

// The main configuration file keeps each tool's last settings in a section of the tool's name,
// read when its window opens and written when it closes. Its tables take the keys of the task
// file where the configuration stores them alike, and these for the rest:

// A key stored as the task file stores it, from which every new window starts with a fixed value
// (Set) instead of the stored one.
template <class R>
TToolKey<R> fixedOnRead(const TToolKey<R> &Key, std::function<void(R &)> Set)
{
    return {[=](const TMemIniFile &, const QString &, R &S, const QString &PasswordKey) { Set(S); }, Key.Write};
}

// A key read with the histories of the tool's folders (readLocations): only written here.
template <class R>
TToolKey<R> writtenOnly(const TToolKey<R> &Key)
{
    return {[](const TMemIniFile &, const QString &, R &, const QString &PasswordKey) {}, Key.Write};
}

// A key the configuration no longer keeps: removed when the section is written.
template <class R>
TToolKey<R> droppedKey(const QString &Name)
{
    return {[](const TMemIniFile &, const QString &, R &, const QString &PasswordKey) {},
            [=](TMemIniFile &Ini, const QString &Section, const R &, const QString &PasswordKey) { Ini.DeleteKey(Section, Name); }};
}

// Values a new window starts from, whatever the configuration holds; nothing is stored.
template <class R>
TToolKey<R> startValues(std::function<void(R &)> Set)
{
    return {[=](const TMemIniFile &, const QString &, R &S, const QString &PasswordKey) { Set(S); },
            [](TMemIniFile &, const QString &, const R &, const QString &PasswordKey) {}};
}

template <class R>
void readKeys(const TToolKeys<R> &Keys, const QString &PasswordKey, const TMemIniFile &Ini, const QString &Section, R &S)
{
    for (const TToolKey<R> &k : Keys)
        k.Read(Ini, Section, S, PasswordKey);
}

template <class R>
void writeKeys(const TToolKeys<R> &Keys, const QString &PasswordKey, TMemIniFile &Ini, const QString &Section,
               const R &S)
{
    for (const TToolKey<R> &k : Keys)
        k.Write(Ini, Section, S, PasswordKey);
}

// Reads the section of a tool task file (a missing file leaves the defaults); true when the file
// exists. A file cut short is marked Damaged, and so is one without the tool's section (another
// kind of file, or none of ours): run with the defaults it would work on folders nobody chose.
template <class R>
bool loadKeys(const QString &PasswordKey, const QString &FileName, const TToolKeys<R> &Keys, const QString &Section, R &S)
{
    const bool exists = FileExists(FileName);
    auto ini = TUnicodeIniFile::CreateForRead(FileName);
    S.Damaged = ini->EndsInsideLine() || (exists && !ini->SectionExists(Section));
    readKeys(Keys, PasswordKey, *ini, Section, S);
    return exists;
}

// Writes the section of a tool task file anew with the program header; the section "Global" goes.
template <class R>
bool saveKeys(const QString &PasswordKey, const QString &FileName, QString *Error, bool OverDamaged, const TToolKeys<R> &Keys,
              const QString &Section, const R &S)
{
    return saveToolTask(FileName, Error, OverDamaged, [&](TUnicodeIniFile &Ini) {
        Ini.EraseSection(kGlobal);
        Ini.EraseSection(Section);
        writeHeader(Ini);
        writeKeys(Keys, PasswordKey, Ini, Section, S);
    });
}

} // namespace

// ---- Shared --------------------------------------------------------------------------------

void TToolFilter::ApplyTo(TTextFilter &F) const
{
    F.SetRegular(Regular);
    try {
        F.SetFilter(Text);
    } catch (...) {
        F.SetFilter(F.MatchAll());
    }
    F.SetMode(Mode);
}

void ReadToolFilter(const TMemIniFile &Ini, const QString &Section, TToolFilter &Filter)
{
    Filter.Regular = Ini.ReadBool(Section, QStringLiteral("Regular"), false);
    const int mode = Ini.ReadInteger(Section, QStringLiteral("FilterMode"), 0);
    Filter.Mode = mode >= int(TFilterMode::Off) && mode <= int(TFilterMode::Exclude) ? TFilterMode(mode) : TFilterMode::Off;
    TTextFilter check(true, true);
    check.SetRegular(Filter.Regular);
    const QString text = Ini.ReadString(Section, QStringLiteral("Filter"), check.MatchAll());
    try {
        check.SetFilter(text);
        Filter.Text = text;
    } catch (...) {
        // a text the filter rejects leaves the previous one
        if (Filter.Text.isEmpty())
            Filter.Text = check.MatchAll();
    }
}

void WriteToolFilter(TMemIniFile &Ini, const QString &Section, const TToolFilter &Filter)
{
    Ini.WriteBool(Section, QStringLiteral("Regular"), Filter.Regular);
    Ini.WriteInteger(Section, QStringLiteral("FilterMode"), int(Filter.Mode));
    Ini.WriteString(Section, QStringLiteral("Filter"), Filter.Text);
}

QString TaskDateText(TDateTime Date)
{
    int y, m, d, h, n, s, z;
    if (!DecodeDateTime(Date, y, m, d, h, n, s, z))
        return QString();
    return QStringLiteral("%1-%2-%3").arg(y, 4, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0'))
        .arg(d, 2, 10, QLatin1Char('0'));
}

bool ReadTaskDate(const QString &Text, TDateTime &Date)
{
    const QString t = Text.trimmed();
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    const QRegularExpressionMatch m = iso.match(t);
    if (m.hasMatch()) {
        TDateTime d = 0;
        if (!TryEncodeDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), d))
            return false;
        Date = d;
        return true;
    }
    TDateTime d = 0;
    if (t.isEmpty() || !TryStrToDate(t, d))
        return false;
    Date = d;
    return true;
}

void ReadToolAccount(const QString &PasswordKey, const TMemIniFile &Ini, TToolAccount &Account)
{
    Account.UserName = Ini.ReadString(kUser, QStringLiteral("Username"), QString());
    Account.Password = Account.UserName.isEmpty() ? QString() : ReadPassword(PasswordKey, Ini, kUser, QStringLiteral("Password"));
}

void WriteToolAccount(const QString &PasswordKey, TMemIniFile &Ini, const TToolAccount &Account)
{
    Ini.WriteString(kUser, QStringLiteral("Username"), Account.UserName);
    WritePassword(PasswordKey, Ini, kUser, QStringLiteral("Password"), Account.Password);
}

// ---- Restore ---------------------------------------------------------------------------------

void InitRestoreSettings(TRestoreSettings &S)
{
    S = TRestoreSettings();
    S.Date = Today();
    InitToolSecSettings(S.BakSec, S.SyncSec);
    S.DriveId = defaultDriveId();
    InitFtpParams(S.FtpParams);
    InitMailData(S.MailData);
}

namespace {

// The keys of section "Restore" in file order.
const TToolKeys<TRestoreSettings> &restoreKeys()
{
    using R = TRestoreSettings;
    static const TToolKeys<R> keys = {
        {[](const TMemIniFile &Ini, const QString &Section, R &S, const QString &PasswordKey) {
             S.Source = Ini.ReadString(Section, QStringLiteral("Source"), QString());
             if (S.Source.isEmpty()) // the key of older files
                 S.Source = Ini.ReadString(Section, QStringLiteral("SourceDir"), QString());
         },
         [](TMemIniFile &Ini, const QString &Section, const R &S, const QString &PasswordKey) { Ini.WriteString(Section, QStringLiteral("Source"), S.Source); }},
        {[](const TMemIniFile &Ini, const QString &Section, R &S, const QString &PasswordKey) {
             // a destination only counts with a backup location: a folder, or the server of an
             // FTP backup (which has no folder)
             if (!S.Source.isEmpty() || Ini.ReadBool(Section, QStringLiteral("FtpBackup"), false))
                 S.DestDir = Ini.ReadString(Section, QStringLiteral("DestDir"), QString());
         },
         [](TMemIniFile &Ini, const QString &Section, const R &S, const QString &PasswordKey) { Ini.WriteString(Section, QStringLiteral("DestDir"), S.DestDir); }},
        boolKey<R>(QStringLiteral("Origin"), &R::Origin, false),
        boundKey<R>(QStringLiteral("Overwrite"), &R::Overwrite, 2, 0, 2),
        intKey<R>(QStringLiteral("Mode"), &R::AgeMode, 0, 0, 11, 0),
        boundKey<R>(QStringLiteral("TimeCount"), &R::TimeCount, 0, 1, 999),
        dateKey<R>(),
        zipModeKey<R>(QStringLiteral("RestoreMode"), &R::RestoreMode),
        logModeKey<R>(),
        textKey<R>(QStringLiteral("LogName"), &R::LogName),
        boolKey<R>(QStringLiteral("CreationTime"), &R::CreationTime, true),
        boolKey<R>(QStringLiteral("CopyPermissions"), &R::CopyPermissions, false),
        boolKey<R>(QStringLiteral("AllowJunctions"), &R::AllowJunctions, false),
        boolKey<R>(QStringLiteral("CopySummary"), &R::CopySummary, false),
        boolKey<R>(QStringLiteral("CopyAltStreams"), &R::CopyAltStreams, false),
        boolKey<R>(QStringLiteral("EmptyDirs"), &R::EmptyDirs, false),
        boolKey<R>(QStringLiteral("ArchBit"), &R::ArchBit, false),
        boolKey<R>(QStringLiteral("SyncMode"), &R::SyncMode, false),
        plainIntKey<R>(QStringLiteral("UnCompress"), &R::UnCompress, 1),
        boolKey<R>(QStringLiteral("NoDecrypt"), &R::NoDecrypt, false),
        passwordKey<R>(),
        boolKey<R>(QStringLiteral("SecurityCopies"), &R::SecurityCopies, false),
        secKey<R>(ReadRestoreSecSettings, WriteRestoreSecSettings),
        filterKey<R>(),
        textKey<R>(QStringLiteral("DriveId"), &R::DriveId, true),
        timespanKey<R>(),
        boolKey<R>(QStringLiteral("IgnoreDst"), &R::IgnoreDst, false),
        {[](const TMemIniFile &Ini, const QString &Section, R &S, const QString &PasswordKey) { // read from task files, never written
             S.ClearDest = Ini.ReadBool(Section, QStringLiteral("ClearDest"), false);
         },
         [](TMemIniFile &, const QString &, const R &, const QString &PasswordKey) {}},
        ftpKey<R>(),
        mailKey<R>(),
        accountKey<R>(),
    };
    return keys;
}

// The keys of section "Restore" of the main configuration file in file order. A new window starts
// overwriting older files, with every file regardless of age, the program's drive identifier and
// the eight restore options off.
const TToolKeys<TRestoreSettings> &restoreConfigKeys()
{
    using R = TRestoreSettings;
    static const TToolKeys<R> keys = {
        writtenOnly(textKey<R>(QStringLiteral("Source"), &R::Source)),
        writtenOnly(textKey<R>(QStringLiteral("DestDir"), &R::DestDir)),
        fixedOnRead<R>(boundKey<R>(QStringLiteral("Overwrite"), &R::Overwrite, 2, 0, 2), [](R &S) { S.Overwrite = 1; }),
        fixedOnRead<R>(intKey<R>(QStringLiteral("Mode"), &R::AgeMode, 0, 0, 11, 0), [](R &S) { S.AgeMode = 0; }),
        boundKey<R>(QStringLiteral("TimeCount"), &R::TimeCount, 1, 1, 999),
        dateKey<R>(),
        zipModeKey<R>(QStringLiteral("RestoreMode"), &R::RestoreMode),
        boolKey<R>(QStringLiteral("Origin"), &R::Origin, false),
        droppedKey<R>(QStringLiteral("LogFile")),
        plainIntKey<R>(QStringLiteral("UnCompress"), &R::UnCompress, 1),
        boolKey<R>(QStringLiteral("NoDecrypt"), &R::NoDecrypt, false),
        boolKey<R>(QStringLiteral("SecurityCopies"), &R::SecurityCopies, false),
        secKey<R>(ReadRestoreSecSettings, WriteRestoreSecSettings),
        filterKey<R>(),
        timespanKey<R>(),
        boolKey<R>(QStringLiteral("IgnoreDst"), &R::IgnoreDst, false),
        fixedOnRead<R>(textKey<R>(QStringLiteral("DriveId"), &R::DriveId, true), [](R &S) { S.DriveId = defaultDriveId(); }),
        startValues<R>([](R &S) {
            S.CreationTime = S.CopyPermissions = S.CopySummary = S.CopyAltStreams = false;
            S.AllowJunctions = S.EmptyDirs = S.ArchBit = S.SyncMode = false;
        }),
    };
    return keys;
}

} // namespace

bool LoadRestoreTask(const QString &PasswordKey, const QString &FileName, TRestoreSettings &S)
{
    return loadKeys(PasswordKey, FileName, restoreKeys(), kRestore, S);
}

bool SaveRestoreTask(const QString &PasswordKey, const QString &FileName, const TRestoreSettings &S, QString *Error, bool OverDamaged)
{
    return saveKeys(PasswordKey, FileName, Error, OverDamaged, restoreKeys(), kRestore, S);
}

void ReadRestoreConfig(const QString &PasswordKey, const TMemIniFile &Ini, TRestoreSettings &S, QStringList &SourceHistory,
                       QStringList &DestHistory)
{
    readLocations(Ini, QStringLiteral("R"), kRestore, S.Source, S.DestDir, SourceHistory, DestHistory);
    readKeys(restoreConfigKeys(), PasswordKey, Ini, kRestore, S);
}

void WriteRestoreConfig(const QString &PasswordKey, TMemIniFile &Ini, const TRestoreSettings &S, const QStringList &SourceHistory,
                        const QStringList &DestHistory)
{
    WriteHistoryList(Ini, QStringLiteral("RSource"), DefaultHistoryPrefix, true, SourceHistory, kMaxHistory, false);
    WriteHistoryList(Ini, QStringLiteral("RDestination"), DefaultHistoryPrefix, true, DestHistory, kMaxHistory,
                     false);
    if (auto *u = dynamic_cast<TUnicodeIniFile *>(&Ini))
        u->EraseSectionValues(kRestore);
    else
        Ini.EraseSection(kRestore);
    writeKeys(restoreConfigKeys(), PasswordKey, Ini, kRestore, S);
}

// ---- Verify ----------------------------------------------------------------------------------

void InitVerifySettings(TVerifySettings &S)
{
    S = TVerifySettings();
    S.Date = Today();
    InitToolSecSettings(S.BakSec, S.SyncSec);
    S.DriveId = DriveWordPattern();
    InitFtpParams(S.FtpParams);
    InitMailData(S.MailData);
}

namespace {

// The keys of section "Verify" in file order.
const TToolKeys<TVerifySettings> &verifyKeys()
{
    using R = TVerifySettings;
    static const TToolKeys<R> keys = {
        plainIntKey<R>(QStringLiteral("VerifyMode"), &R::VerifyMode, 0), // checked against the source after reading
        textKey<R>(QStringLiteral("Source"), &R::Source),
        {[](const TMemIniFile &Ini, const QString &Section, R &S, const QString &PasswordKey) {
             S.ZipBase = Ini.ReadString(Section, QStringLiteral("Directory"), QString());
         },
         [](TMemIniFile &Ini, const QString &Section, const R &S, const QString &PasswordKey) { // the zip base of zip archives per folder
             Ini.WriteString(Section, QStringLiteral("Directory"), S.VerifyMode == 1 ? S.ZipBase : QString());
         }},
        nonEmptyTextKey<R>(QStringLiteral("DestDir"), &R::DestDir),
        boolKey<R>(QStringLiteral("Origin"), &R::Origin, true),
        intKey<R>(QStringLiteral("Mode"), &R::AgeMode, 0, 0, 11, 0),
        boundKey<R>(QStringLiteral("TimeCount"), &R::TimeCount, 0, 1, 999),
        dateKey<R>(),
        logModeKey<R>(),
        textKey<R>(QStringLiteral("LogName"), &R::LogName),
        boolKey<R>(QStringLiteral("UnCompress"), &R::UnCompress, true),
        boolKey<R>(QStringLiteral("NoDecrypt"), &R::NoDecrypt, false),
        passwordKey<R>(),
        secKey<R>(ReadVerifySecSettings, WriteVerifySecSettings),
        filterKey<R>(),
        textKey<R>(QStringLiteral("DriveId"), &R::DriveId, true),
        ftpKey<R>(),
        mailKey<R>(),
        accountKey<R>(),
    };
    return keys;
}

// The keys of section "Verify" of the main configuration file in file order. A new window starts
// with every file regardless of age, the log off, the program's drive identifier and the
// comparison with the source folders.
const TToolKeys<TVerifySettings> &verifyConfigKeys()
{
    using R = TVerifySettings;
    static const TToolKeys<R> keys = {
        writtenOnly(textKey<R>(QStringLiteral("Source"), &R::Source)),
        writtenOnly(textKey<R>(QStringLiteral("DestDir"), &R::DestDir)),
        fixedOnRead<R>(intKey<R>(QStringLiteral("Mode"), &R::AgeMode, 0, 0, 11, 0), [](R &S) { S.AgeMode = 0; }),
        boundKey<R>(QStringLiteral("TimeCount"), &R::TimeCount, 1, 1, 999),
        dateKey<R>(),
        zipModeKey<R>(QStringLiteral("VerifyMode"), &R::VerifyMode),
        fixedOnRead<R>(droppedKey<R>(QStringLiteral("LogFile")), [](R &S) { S.LogMode = 0; }),
        boolKey<R>(QStringLiteral("UnCompress"), &R::UnCompress, true),
        boolKey<R>(QStringLiteral("NoDecrypt"), &R::NoDecrypt, false),
        secKey<R>(ReadVerifySecSettings, WriteVerifySecSettings),
        droppedKey<R>(QStringLiteral("DirPrefix")),
        fixedOnRead<R>(textKey<R>(QStringLiteral("DriveId"), &R::DriveId, true), [](R &S) { S.DriveId = defaultDriveId(); }),
        startValues<R>([](R &S) {
            S.Origin = true;
            S.ZipBase.clear();
        }),
    };
    return keys;
}

} // namespace

bool LoadVerifyTask(const QString &PasswordKey, const QString &FileName, TVerifySettings &S)
{
    const bool exists = loadKeys(PasswordKey, FileName, verifyKeys(), kVerify, S);
    // the zip modes need a zip archive as the source
    if (S.VerifyMode < 0 || S.VerifyMode > 2 || !hasZipExt(S.Source))
        S.VerifyMode = 0;
    return exists;
}

bool SaveVerifyTask(const QString &PasswordKey, const QString &FileName, const TVerifySettings &S, QString *Error, bool OverDamaged)
{
    return saveKeys(PasswordKey, FileName, Error, OverDamaged, verifyKeys(), kVerify, S);
}

void ReadVerifyConfig(const QString &PasswordKey, const TMemIniFile &Ini, TVerifySettings &S, QStringList &SourceHistory,
                      QStringList &DestHistory)
{
    readLocations(Ini, QStringLiteral("V"), kVerify, S.Source, S.DestDir, SourceHistory, DestHistory);
    readKeys(verifyConfigKeys(), PasswordKey, Ini, kVerify, S);
}

void WriteVerifyConfig(const QString &PasswordKey, TMemIniFile &Ini, const TVerifySettings &S, const QStringList &SourceHistory,
                       const QStringList &DestHistory)
{
    WriteHistoryList(Ini, QStringLiteral("VSource"), DefaultHistoryPrefix, true, SourceHistory, kMaxHistory, false);
    WriteHistoryList(Ini, QStringLiteral("VDestination"), DefaultHistoryPrefix, true, DestHistory, kMaxHistory,
                     false);
    Ini.EraseSection(kVerify);
    writeKeys(verifyConfigKeys(), PasswordKey, Ini, kVerify, S);
}

// ---- Clean-up --------------------------------------------------------------------------------

void InitCleanupSettings(TCleanupSettings &S)
{
    S = TCleanupSettings();
    S.Date = Today();
    InitToolSecSettings(S.BakSec, S.SyncSec);
    S.BakSec.Selection = TSecSelections();
    S.SyncSec.Selection = TSecSelections();
    S.DriveId = defaultDriveId();
    InitFtpParams(S.FtpParams);
    InitMailData(S.MailData);
}

int EncodeSecOptions(const TSecAgeOption &Option)
{
    int v = qBound(1, Option.Count, 999);
    if (Option.Unit == 1)
        v += 0x1000;
    else if (Option.Unit == 2)
        v += 0x2000;
    if (Option.On)
        v += 0x10000;
    return v;
}

TSecAgeOption DecodeSecOptions(int Value)
{
    TSecAgeOption o;
    o.On = (Value & 0x10000) != 0;
    const int unit = (Value >> 12) & 0xF;
    o.Unit = unit == 1 ? 1 : (unit == 2 ? 2 : 0);
    o.Count = qBound(1, Value & 0xFFF, 999);
    return o;
}

namespace {

// The age mode and count of a task file; without "TimeCount" "Mode" has its old meaning.
void readCleanupAge(const TMemIniFile &Ini, TCleanupSettings &S)
{
    const int count = Ini.ReadInteger(kCleanup, QStringLiteral("TimeCount"), 0);
    const int mode = Ini.ReadInteger(kCleanup, QStringLiteral("Mode"), 2);
    if (count == 0) {
        switch (mode) {
        case 1: S.AgeMode = 2; S.TimeCount = 1; break;
        case 2: S.AgeMode = 2; S.TimeCount = 4; break;
        case 3: S.AgeMode = 3; S.TimeCount = 6; break;
        case 4: S.AgeMode = 4; S.TimeCount = 1; break;
        default: S.AgeMode = mode; S.TimeCount = 1; break;
        }
    } else {
        S.AgeMode = mode;
        S.TimeCount = qBound(1, count, 999);
    }
    if (S.AgeMode < 0 || S.AgeMode > 6)
        S.AgeMode = 0;
}

} // namespace

namespace {

// "Subject": 0 all files, 1 security copies, 2 synchronisation copies.
TToolKey<TCleanupSettings> subjectKey()
{
    return {[](const TMemIniFile &Ini, const QString &Section, TCleanupSettings &S, const QString &PasswordKey) {
                const int subject = Ini.ReadInteger(Section, QStringLiteral("Subject"), 0);
                S.Subject = subject == 1 || subject == 2 ? subject : 0;
            },
            [](TMemIniFile &Ini, const QString &Section, const TCleanupSettings &S, const QString &PasswordKey) {
                Ini.WriteInteger(Section, QStringLiteral("Subject"), S.Subject);
            }};
}

// The keys of section "Cleanup" in file order.
const TToolKeys<TCleanupSettings> &cleanupKeys()
{
    using R = TCleanupSettings;
    static const TToolKeys<R> keys = {
        textKey<R>(QStringLiteral("Directory"), &R::Directory),
        {[](const TMemIniFile &Ini, const QString &, R &S, const QString &PasswordKey) { readCleanupAge(Ini, S); },
         [](TMemIniFile &Ini, const QString &Section, const R &S, const QString &PasswordKey) {
             Ini.WriteInteger(Section, QStringLiteral("Mode"), S.AgeMode);
             Ini.WriteInteger(Section, QStringLiteral("TimeCount"), S.TimeCount);
         }},
        dateKey<R>(),
        boundKey<R>(QStringLiteral("Types"), &R::TypesMode, 0, 0, 2),
        subjectKey(),
        boolKey<R>(QStringLiteral("Compressed"), &R::Compressed, true),
        boolKey<R>(QStringLiteral("IgnoreEnc"), &R::ConsiderEnc, true),
        boolKey<R>(QStringLiteral("FreeSpace"), &R::FreeSpace, false),
        {[](const TMemIniFile &Ini, const QString &Section, R &S, const QString &PasswordKey) {
             // a value that is no size is kept as an error, never taken as the default
             const QString space = Ini.ReadString(Section, QStringLiteral("SpaceSize"), QString()).trimmed();
             bool ok = true;
             const qint64 size = space.isEmpty() ? DefaultCleanupSpace : space.toLongLong(&ok);
             S.SpaceValid = ok && size > 0;
             S.SpaceSize = S.SpaceValid ? size : DefaultCleanupSpace;
         },
         [](TMemIniFile &Ini, const QString &Section, const R &S, const QString &PasswordKey) {
             Ini.WriteString(Section, QStringLiteral("SpaceSize"),
                             QString::number(S.SpaceValid ? S.SpaceSize : DefaultCleanupSpace));
         }},
        textKey<R>(QStringLiteral("TypeList"), &R::TypeList),
        textKey<R>(QStringLiteral("DriveId"), &R::DriveId, true),
        boundKey<R>(QStringLiteral("Sync"), &R::SyncMode, 0, 0, 2),
        nonEmptyTextKey<R>(QStringLiteral("SyncDir"), &R::SyncDir),
        boolKey<R>(QStringLiteral("UseRecycler"), &R::UseRecycler, false),
        negatedKey<R>(QStringLiteral("EmptyDirs"), &R::RetainEmptyDirs, true),
        negatedKey<R>(QStringLiteral("EmptyRoot"), &R::RetainEmptyRoot, true),
        secKey<R>(ReadCleanupSecSettings, WriteCleanupSecSettings),
        plainIntKey<R>(QStringLiteral("SecOptions"), &R::SecOptions, 4102),
        filterKey<R>(),
        logModeKey<R>(),
        textKey<R>(QStringLiteral("LogName"), &R::LogName),
        ftpKey<R>(),
        mailKey<R>(),
        accountKey<R>(),
    };
    return keys;
}

// The keys of section "Cleanup" of the main configuration file in file order. The type list is
// used only when there is one; a new window starts without the free-space goal, keeping the empty
// root, without synchronisation and with the program's drive identifier.
const TToolKeys<TCleanupSettings> &cleanupConfigKeys()
{
    using R = TCleanupSettings;
    static const TToolKeys<R> keys = {
        subjectKey(),
        intKey<R>(QStringLiteral("Mode"), &R::AgeMode, 2, 0, 6, 2),
        boundKey<R>(QStringLiteral("TimeCount"), &R::TimeCount, 0, 1, 999),
        dateKey<R>(),
        boundKey<R>(QStringLiteral("Types"), &R::TypesMode, 0, 0, 2),
        boolKey<R>(QStringLiteral("UseRecycler"), &R::UseRecycler, false),
        negatedKey<R>(QStringLiteral("EmptyDirs"), &R::RetainEmptyDirs, true),
        boolKey<R>(QStringLiteral("Compressed"), &R::Compressed, true),
        boolKey<R>(QStringLiteral("IgnoreEnc"), &R::ConsiderEnc, true),
        {[](const TMemIniFile &Ini, const QString &Section, R &S, const QString &PasswordKey) {
             S.TypeList = Ini.ReadString(Section, QStringLiteral("TypeList"), QString());
             if (S.TypeList.isEmpty())
                 S.TypesMode = 0;
         },
         [](TMemIniFile &Ini, const QString &Section, const R &S, const QString &PasswordKey) {
             Ini.WriteString(Section, QStringLiteral("TypeList"), S.TypeList);
         }},
        secKey<R>(ReadCleanupSecSettings, WriteCleanupSecSettings),
        plainIntKey<R>(QStringLiteral("SecOptions"), &R::SecOptions, 4102),
        filterKey<R>(),
        droppedKey<R>(QStringLiteral("LogFile")),
        fixedOnRead<R>(textKey<R>(QStringLiteral("DriveId"), &R::DriveId, true), [](R &S) { S.DriveId = defaultDriveId(); }),
        startValues<R>([](R &S) {
            S.FreeSpace = false;
            S.SpaceSize = DefaultCleanupSpace;
            S.SpaceValid = true;
            S.RetainEmptyRoot = false;
            S.SyncMode = 0;
        }),
    };
    return keys;
}

} // namespace

bool LoadCleanupTask(const QString &PasswordKey, const QString &FileName, TCleanupSettings &S)
{
    return loadKeys(PasswordKey, FileName, cleanupKeys(), kCleanup, S);
}

bool SaveCleanupTask(const QString &PasswordKey, const QString &FileName, const TCleanupSettings &S, QString *Error, bool OverDamaged)
{
    return saveKeys(PasswordKey, FileName, Error, OverDamaged, cleanupKeys(), kCleanup, S);
}

void ReadCleanupConfig(const QString &PasswordKey, const TMemIniFile &Ini, TCleanupSettings &S, QStringList &DirHistory,
                       QStringList &SyncHistory)
{
    readKeys(cleanupConfigKeys(), PasswordKey, Ini, kCleanup, S);
    ReadHistoryList(Ini, QStringLiteral("CSource"), DefaultHistoryPrefix, DirHistory, kMaxHistory, false);
    ReadHistoryList(Ini, QStringLiteral("CSyncDir"), DefaultHistoryPrefix, SyncHistory, kMaxHistory, false);
    if (!DirHistory.isEmpty())
        S.Directory = DirHistory.first();
    if (!SyncHistory.isEmpty())
        S.SyncDir = SyncHistory.first();
}

void WriteCleanupConfig(const QString &PasswordKey, TMemIniFile &Ini, const TCleanupSettings &S, const QStringList &DirHistory,
                        const QStringList &SyncHistory)
{
    WriteHistoryList(Ini, QStringLiteral("CSource"), DefaultHistoryPrefix, true, DirHistory, kMaxHistory, false);
    WriteHistoryList(Ini, QStringLiteral("CSyncDir"), DefaultHistoryPrefix, true, SyncHistory, kMaxHistory, false);
    Ini.EraseSection(kCleanup);
    writeKeys(cleanupConfigKeys(), PasswordKey, Ini, kCleanup, S);
}
