// The host path of a local file name of the FTP client. The program names local files by their
// Windows paths; names that are already host paths (tests, tools) pass unchanged.
#pragma once

#include <QString>

QString LocalFileName(const QString &name);
