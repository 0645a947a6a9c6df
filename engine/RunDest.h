// The destination of a backup run, made once for the task's storage method and destination kind:
// the folder of the task's kind (a local folder or an FTP folder) and, for the zip methods, the
// archives built into it. The run asks it its questions (preparation, clearing, the time-stamp
// file, the end of the run) and hands the entry loop and the walk to it; nothing else in the run
// tells the methods or the kinds apart.
// GUI thread only.
#pragma once

#include "WalkDest.h"

#include "tasks/StorageMode.h"

#include <functional>
#include <memory>

class TDestRun;
class TFtpDest;
class TZipDest;
struct TTaskSettings;

struct TRunDestination
{
    std::unique_ptr<TFtpDest> Ftp;     // the FTP folder of an FTP task
    std::unique_ptr<TWalkDest> Local;  // the local folder of a local task
    std::unique_ptr<TZipDest> Zip;     // the archives of the zip methods, built into either
    TWalkDest *Top = nullptr;          // what the run asks and the entry loop goes into
    QString MethodText;                // how the files are stored (the method line of the log)

    TRunDestination();
    TRunDestination(TRunDestination &&) noexcept;
    TRunDestination &operator=(TRunDestination &&) noexcept;
    ~TRunDestination();
};

// The destination for the storage method Mode and the kind Kind. ZipName: the archive name of the
// run (the zip methods).
TRunDestination MakeRunDestination(TStorageMode Mode, TDestKind Kind, TDestRun &Run, const QString &ZipName);

// The local folder a task's destination names (its name placeholders expanded with Volume, the
// first source's volume name), which a log named after the destination takes; empty for a
// destination that is no local folder.
QString LocalDestinationFolder(const TTaskSettings &Settings, const QString &Volume);
