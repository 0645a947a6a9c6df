// One listing of a folder for the walks of the task model (scan, preview, folder patterns): the
// folder is read once and its entries are split into subfolders and files. "." and "..", and
// entries the platform reports as clashing with another name by case, are left out.
#pragma once

#include "foundation/FileUtils.h"

#include <QList>
#include <QString>

struct TFolderListing
{
    QList<TFileInfo> Folders;
    QList<TFileInfo> Files;
};

// Lists Dir (a folder path with or without a trailing delimiter; the long-path rule is applied).
// False when the folder cannot be listed (missing, unreadable); the listing is empty then.
// Without Attributes the entries' attributes hold only what the host's facts give (directory,
// link, read-only) and their creation times are the host's (win::FindNoAttributes): for a walk
// whose filters need neither (FiltersReadAttributes). Without Times the entries' local times
// (DateTime, CreationTime) are 0: for a walk whose filters compare no time (FiltersReadTimes).
bool ListFolder(const QString &Dir, TFolderListing &Listing, bool Attributes = true, bool Times = true);

// Whether the entry is a link (junction or symbolic link); Target receives where it leads.
bool FolderLinkTarget(const QString &Path, const TFileInfo &Info, QString &Target);
