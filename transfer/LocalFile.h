// Local file names of the FTP client. The program names local files by their Windows paths;
// tests and tools may give host paths.
#pragma once

#include <QString>

// The host path of a name (the certificate files OpenSSL reads); a host path passes unchanged.
QString LocalFileName(const QString &name);

// The Windows path of a name that may be a host path (tools and tests give those): a host path
// as the drive table shows it (empty when no drive holds it), a Windows path as it is.
QString WindowsFileName(const QString &name);
