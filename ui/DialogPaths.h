// The Windows path of what a file dialog returned. The dialogs show the host's folders, and a
// person may type a Windows path ("C:\Tasks\new.buj", "\\server\share\new.buj") into their name
// box, which the dialog joins to its folder as if it were one file name: the path typed is
// meant, not a file of that strange name in the folder shown.
#pragma once

#include <QString>
#include <QStringList>

// A host path from a file dialog as a Windows path (empty stays empty).
QString DialogResultPath(const QString &hostPath);
QStringList DialogResultPaths(const QStringList &hostPaths);
