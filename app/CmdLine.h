// The command line of orvane: options ("/name" or "-name", values after ":"), task files and
// option files ("@file"), the readers of delays, dates and time periods, and the classification
// of arguments for the single-instance decision.
//
// Host paths: an argument whose text before its first ":" holds "/" after its first character,
// or that starts with "/" and names an existing host path, is a path, not an option. Task files
// and folder or file values given as host paths are turned into Windows paths through the drive
// table.
#pragma once

#include "foundation/DateTimeUtils.h"
#include "tasks/TimePeriod.h"

#include <QString>
#include <QStringList>

#include <functional>

class TRunControl;

// Instance flags of the arguments.
enum : quint8 {
    ifBatch = 1,     // "force", "clean", "restore", "verify", "showlog", "directory"
    ifAuto = 2,      // "auto"
    ifIni = 4,       // "ini" or "portable"
    ifRunHere = 8,   // set by the single-instance decision only
    ifEnd = 16,      // "end"
    ifEdit = 32,     // "edit"
    ifElevate = 64,  // "elevate"
};

// What the parsers need of the world; tests replace the parts they fix.
struct TProgramIdentity;

struct TCmdLineContext
{
    // Folder of the program (Windows path with trailing "\"), where relative option files are
    // looked for when they are not found as given.
    QString ProgramFolder;
    // The same folder as a host path (empty: only ProgramFolder is tried). The program's own
    // files are found through it, whether or not a drive maps the folder.
    QString ProgramHostFolder;
    // Program name without extension ("orvane").
    QString ProgramName = QStringLiteral("orvane");
    // Today's date (whole days) for the time periods.
    TDateTime Today = 0;
    // A number from 1 to n for delays with "R".
    std::function<int(int)> Random;
    // Reports a message (a missing option file).
    std::function<void(const QString &)> ShowError;

    // The program's folder and name from its identity, today, the random numbers of the process.
    static TCmdLineContext System(const TProgramIdentity &program);
};

// True when the argument is a host path and not an option (see above).
bool IsHostPathArg(const QString &argument);
// An option argument: begins with "/" or "-" and is no host path.
bool IsOptionArg(const QString &argument);
// A file or folder value as the program uses it: environment references expanded and a host
// path turned into a Windows path.
QString CmdPathValue(const QString &value);

// The items of an option file; false when it cannot be found or its text cannot be read.
bool ReadOptionFileItems(const QString &name, const TCmdLineContext &context, QStringList &items);
// The items joined by "|" (empty when the file is missing).
QString ReadOptionFile(const QString &name, const TCmdLineContext &context);

// Seconds of a delay text ("30", "5M", "10R", "2MR").
int ReadDelayValue(const QString &text, const std::function<int(int)> &random);
// Reads "yyyymmdd" from the front of the text (removing those eight characters either way).
bool ReadDateValue(QString &text, TDateTime &date);
TTimePeriod ReadTimePeriod(const QString &text, TDateTime today);

// Applies one argument (option or task file) to the controller.
void ProcessOption(TRunControl &control, const QString &argument, const TCmdLineContext &context);
// Applies all arguments (without the program name) in order, option files expanded. False when
// an option file is missing or cannot be read: the message is shown once and nothing is applied.
bool ProcessCommandLine(TRunControl &control, const QStringList &arguments, const TCmdLineContext &context);

// Adds the instance flags of one argument; returns the argument as it is handed on (empty for
// "elevate").
QString ClassifyOption(const QString &argument, quint8 &flags);
// The flags of all arguments (option files expanded) and the argument text (each argument after
// a blank, "elevate" left out).
quint8 GetCommandLineFlags(const QStringList &arguments, const TCmdLineContext &context, QString &argText);
// The first argument that is neither an option nor an option file; empty when none.
QString GetFirstParameter(const QStringList &arguments);

// Splits a comma list of task files (items may be in double quotes, inner quotes doubled).
QStringList SplitTaskList(const QString &tasks);
// Appends one task file to a comma list, quoted when it holds a blank or a comma.
void AppendTaskList(QString &tasks, const QString &file);
