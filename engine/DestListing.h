// The listing of a local destination folder: the stored copies it holds by name without regard to
// case (TDestListing), read once per folder; the platform keeps the folder's names from then on,
// so that the names of the copies made there are looked up without reading the folder again.
#pragma once

#include "WalkDest.h"

#include <QSet>
#include <QString>

// True when the folder was read (an empty folder too); AsSpelt: only a folder there as spelt is
// read. Dirs (when given) gets the keys of the folder's subfolders. Error (when given) gets the
// error of a folder that is there but could not be read (out of descriptors, say), 0 otherwise:
// its listing is empty then, which must not be taken for a folder that holds nothing.
bool ReadDestListing(const QString &Folder, TDestListing &Listing, bool AsSpelt = false, QSet<QString> *Dirs = nullptr,
                     quint32 *Error = nullptr);
// For tests: where set, asked before a folder is read; an error it gives fails the reading as the
// host's would.
extern quint32 (*DestListingFault)(const QString &Folder);
// Keeps the names of a destination folder for the look-ups of the copies made in it.
void KeepDestNames(const QString &Folder);
