// Names a backup derives from the stored name of a file when that name is not free: the numbered
// form of a name ("x.txt" gives "x~2.txt", "x~3.txt", ...), and the names kept for the program's
// own files at a destination, which a user's file stored as it is would be taken for.
//
// The backup makes these names and the restore, the synchronisation and the security-copy
// recognisers read them back: each pair of functions below is the one place that forms a name and
// the one that takes it apart again, so that the two never disagree.
#pragma once

#include <QString>

#include <functional>

// The form numbered N (2 and up) of a file name: "~N" before its extension ("x.gz" gives
// "x~2.gz", "x" gives "x~2"). A name kept for the program's own files gets "~N" at its end
// instead ("a.orvlink" gives "a.orvlink~2"), so that the numbered name is none of them.
QString NumberedName(const QString &Name, int N);
// The inverse of NumberedName: the name that Name numbers, and its number; false when Name is no
// numbered form (no "~N" with N of 2 or more where NumberedName puts it).
bool SplitNumberedName(const QString &Name, QString &Natural, int &N);
// Whether a file stored under Name would be taken for one of the program's own files at a
// destination: a link information file ("*.orvlink"), the time-stamp file ("$TimeStamp.orvu"),
// or the numbered form of such a name (which a restore reads back as that name).
bool IsReservedStoredName(const QString &Name);

// The name a file read back from a backup as Name (after its storage suffix) was backed up
// from. A numbered form is the backup's when the name it numbers is kept for the program's files,
// or when the folder holds another file's copy under that name and under every form numbered
// before it (Taken answers that for a form); then the file restores under the name it numbers.
// Anything else is the file's own name.
QString OwnNameOf(const QString &Name, const std::function<bool(const QString &Form)> &Taken);
