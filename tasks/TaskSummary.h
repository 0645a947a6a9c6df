// What the windows and programs around a backup task need to know of it without opening it for
// a run: its settings as a run loads them (backup mode normalised), the stored zip name and log
// mode, and each source entry as stored (folder, volume, whether it is on, its counters). The
// main window's task pane, the automatic backups, the log names, the external programs and the
// starter read a task file only through ReadTaskSummary; the texts they show are derived here.
#pragma once

#include "tasks/TaskSettings.h"

#include <QList>
#include <QString>

struct TProgramContext;

// A source entry as its section "DirNNN" stores it.
struct TTaskSummaryEntry
{
    int Section = 0;     // the number of its section
    QString Source;      // the folder as typed (may hold placeholders)
    QString Volume;      // its volume label, empty when none is kept
    bool Enabled = false;
    qint64 FileCount = 0; // counters of the last scan or run
    quint64 Bytes = 0;
};

struct TTaskSummary
{
    QString File;           // the task file
    bool Exists = false;    // the file is there
    bool Read = false;      // and could be read
    TTaskSettings Settings; // [Global] and the sections beside it, as a run loads them
    QString StoredZipName;  // "ZipName" as stored (in method 5 only the part after the root folder)
    int LogMode = 1;        // "LogFile" as stored, with the bit of "Show list of errors"
    int DirCount = 0;       // the entries the file declares
    QList<TTaskSummaryEntry> Entries; // the sections present, in file order

    // The volume label stored with the first entry ("Dir000").
    QString FirstVolume() const;
    // The zip archive name shown beside the destination: for the zip methods the stored name
    // (default "ORV-Zip-%date%", placeholders kept) with ".zip" added; empty otherwise.
    QString ZipFileName() const;
};

// Reads the task file. A missing file gives Exists false, a file that cannot be read Read false;
// both leave the settings at the defaults of a new task. Program: whose settings give the defaults.
TTaskSummary ReadTaskSummary(const TProgramContext &Program, const QString &TaskFile);

// The enabled source folders, one per line ("  " before each, a volume label in place of its
// drive), then the number of files and their size as last counted; "No directory specified!"
// when the file declares no entry.
QString TaskSourcesText(const TTaskSummary &Summary);

// The backup-mode line: "Backup mode: " + the task's backup mode, or "Update/Synchronize - " +
// the synchronisation mode when the task synchronises.
QString TaskModeText(const TTaskSummary &Summary);

// The task's log file: the default log without a pattern ("LogName"); else the pattern with
// "%taskname%" and the log placeholders replaced (a pattern starting with "%dest%" for the
// destination with its label resolved and its name placeholders expanded, when the label's
// medium is there), put into the log folder unless absolute.
QString TaskLogFileName(const TProgramContext &Program, const TTaskSummary &Summary);
QString TaskLogFileName(const TProgramContext &Program, const QString &TaskFile);
