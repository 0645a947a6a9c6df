// What the source files of the tool task files share (ToolTasks.cpp, ToolTaskPrefill.cpp).
#pragma once

#include "foundation/ProgramSettings.h"
#include "foundation/Destinations.h"
#include "foundation/PathUtils.h"
#include "foundation/ProgramContext.h"

#include <QString>

namespace tooltasks {

// The program's default drive identifier.
inline QString defaultDriveId(const TOrvSettings &Settings)
{
    const QString id = Settings.OtherSettings.DefDriveId;
    return id.isEmpty() ? DriveWordPattern() : id;
}

inline QString documentsFolder(const TProgramContext &Program)
{
    return Program.UserDocsDir;
}

inline bool hasZipExt(const QString &path)
{
    return path.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive);
}

inline QString driveOf(const QString &path)
{
    return ExtractFileDrive(path);
}

} // namespace tooltasks
