// The long-path rule and the file operations that apply it to every path they get.
// Engines, workers and tools call these wrappers instead of the plain operations.
#pragma once

#include <QString>

// Network paths always get "\\?\UNC\", drive paths of 248 characters or more get "\\?\";
// extended paths and relative paths stay as they are. The text is not normalised.
QString LongPath(const QString &path);
