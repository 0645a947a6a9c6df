// Fitting texts into a width, measured by a function the caller gives (a font's metrics in a
// window, a fixed width per character in a model or a test): no font is needed here.
// ui/WinUtils.h declares them again beside their overloads over a font's metrics.
#pragma once

#include <QString>
#include <functional>

// Cuts a text at the end with "..." so that it fits MaxWidth; see the rules in the source.
QString EllipsisText(const QString &text, const std::function<int(const QString &)> &width, int maxWidth);
// Shortens a Windows path to MaxWidth by replacing leading folders with "...", keeping
// the file name ("C:\...\Docs\file.txt", then "...\file.txt", then the file name).
QString MinimizeName(const QString &fileName, const std::function<int(const QString &)> &width, int maxWidth);
