// What a handle tells of its file (attributes, times, size, identity) and the times set through
// it (WinAttributes.h, HostFileIo.h).
#include "HostFileIo.h"
#include "WinAttributes.h"
#include "WinFileObject.h"

#include <sys/stat.h>

namespace win {

using namespace detail;

namespace {
// atOpen: the facts the open to read saw, where it looked at the file.
bool basicInformation(Handle f, FileInformation *info, HostStat *out, bool atOpen = false)
{
    if (!f)
        return fail(ErrorInvalidHandle);
    *info = FileInformation();
    HostStat st;
    // A fresh look is skipped only for a File handle whose open to read already filled statAtOpen.
    // With atOpen false, or for a handle that was opened another way, the facts are read now.
    const bool seen = atOpen && f->kind == FileObject::File && f->seenAtOpen;
    if (seen)
        st = f->statAtOpen;
    // A handle without a descriptor (fd is -1) is looked up by its host name instead, following
    // links.
    const bool good = seen || (f->fd >= 0 ? descriptorStat(f->fd, &st) : hostStat(f->host, true, &st));
    if (!good)
        return fail(errorFromErrno(errno));
    DosRecord rec;
    bool hasRec;
    if (f->kind == FileObject::File && f->recordKnown) {
        rec = f->knownRecord;
        hasRec = true;
    } else {
        const bool byDescriptor = f->kind == FileObject::File && f->fd >= 0 && !f->pathOnly;
        // A recordless file has no record to load, so hasRec stays false without a read. An O_PATH
        // descriptor gives no access to the file's data, so such a handle loads its record by
        // name, as folders, links and streams do.
        hasRec = !(f->kind == FileObject::File && f->recordless)
                 && (byDescriptor ? loadRecordOf(f->fd, f->host, st, &rec) : loadRecord(f->host, st, &rec));
    }
    HostStat target;
    // For a link handle st describes the link itself, so its target is looked at separately. A
    // dangling link leaves tp null.
    const HostStat *tp = (S_ISLNK(st.mode) && hostStat(f->host, true, &target)) ? &target : nullptr;
    info->attributes = attributesOf(f->host, st, tp, 0, &info->reparseTag, hasRec ? &rec : nullptr, true);
    // The record is only brought up to date after a write when closeHandle runs
    // noteContentChanged. Until then the archive bit is added here.
    if (f->kind == FileObject::File && f->written && !(info->attributes & FileAttributeArchive))
        info->attributes |= FileAttributeArchive;
    info->creationTime = creationTimeOf(st, hasRec ? &rec : nullptr);
    info->lastAccessTime = fileTimeFromTimespec(st.atimeSec, st.atimeNsec);
    info->lastWriteTime = fileTimeFromTimespec(st.mtimeSec, st.mtimeNsec);
    // A stream's size is that of the content held in the handle, while its times and attributes
    // are those of the host file. Folders and links report 0.
    info->size = f->kind == FileObject::Stream ? f->data.size() : S_ISREG(st.mode) ? st.size : 0;
    *out = st;
    return ok();
}
} // namespace

bool getFileBasicInformation(Handle f, FileAttributeData *data)
{
    // The facts go into a local first, so *data is left untouched when the look fails.
    FileInformation info;
    HostStat st;
    if (!basicInformation(f, &info, &st))
        return false;
    *data = info;
    return true;
}

bool getFileBasicInformationAtOpen(Handle f, FileAttributeData *data)
{
    FileInformation info;
    HostStat st;
    // A file of 100 bytes at the open that has since grown to 150 still gives 100 here. The
    // attribute record is not part of that snapshot and may be loaded now.
    if (!basicInformation(f, &info, &st, true))
        return false;
    *data = info;
    return true;
}

bool hasHoles(Handle f)
{
    // statAtOpen answers without touching the file again.
    if (f && f->kind == FileObject::File && f->seenAtOpen)
        return f->statAtOpen.hasHoles();
    const int fd = hostDescriptor(f);
    return fd >= 0 && hasHoles(fd);
}

quint32 getFileAttributesByHandle(Handle f)
{
    // A file this handle created and whose record it stored: the record and the mode it created
    // the file with say it all.
    if (f && f->kind == FileObject::File && f->createdKnown && f->recordKnown) {
        const DosRecord rec = f->knownRecord;
        quint32 a = attributesOf(f->host, f->created, nullptr, 0, nullptr, &rec, true);
        if (f->written && !(a & FileAttributeArchive))
            a |= FileAttributeArchive;
        // This way does not pass through basicInformation, so success is recorded here.
        setLastError(ErrorSuccess);
        return a;
    }
    FileAttributeData data;
    return getFileBasicInformation(f, &data) ? data.attributes : InvalidFileAttributes;
}

bool getFileInformationByHandle(Handle f, FileInformation *info)
{
    HostStat st;
    if (!basicInformation(f, info, &st))
        return false;
    // The identity and the link count come from the same look as the times and the size, so they
    // belong to one state of the file.
    info->fileIndex = st.ino;
    info->numberOfLinks = st.nlink;
    info->volumeSerial = volumeSerialOf(f->hostRoot, st.dev);
    return true;
}

bool getFileTime(Handle f, quint64 *creation, quint64 *lastAccess, quint64 *lastWrite)
{
    FileInformation info;
    if (!getFileInformationByHandle(f, &info))
        return false;
    // Each of the three results may be null when the caller does not want it.
    if (creation)
        *creation = info.creationTime;
    if (lastAccess)
        *lastAccess = info.lastAccessTime;
    if (lastWrite)
        *lastWrite = info.lastWriteTime;
    return true;
}

bool setFileTime(Handle f, const quint64 *creation, const quint64 *lastAccess, const quint64 *lastWrite)
{
    if (!f)
        return fail(ErrorInvalidHandle);
    // GenericAll passes too, because createFile has expanded it to include FileWriteAttributes. A
    // handle with just FileWriteData is refused.
    if (!(f->access & (FileWriteAttributes | GenericWrite)))
        return fail(ErrorAccessDenied);
    if (f->kind == FileObject::Link || f->kind == FileObject::Stream)
        return setTimesOfHost(f->host, -1, f->kind != FileObject::Link, creation, lastAccess, lastWrite);
    if (f->kind == FileObject::File && f->recordless && !f->pathOnly) {
        // A creation time that is null, 0 or all ones counts as not given. Then only the other two
        // times are set, through the descriptor, and the file stays recordless.
        if (!(creation && *creation && *creation != ~quint64(0)))
            return setTimesOfDescriptor(f->fd, f->host, lastAccess, lastWrite);
        // The creation time makes a record: the handle remembers what it stored.
        const quint64 before = recordChanges(f);
        DosRecord stored;
        bool didStore = false;
        if (!setTimesOfRecordless(f->fd, f->host, creation, lastAccess, lastWrite, &stored, &didStore,
                                  f->createdKnown ? &f->created : nullptr))
            return false;
        // The count taken before the store shows whether somebody else interfered. If it was 3 and
        // is now 4, only this store happened and the handle keeps the record; at 5 another store
        // came between and the record is not kept.
        if (didStore)
            rememberRecord(f, stored, before);
        return ok();
    }
    // The host refuses to set times through an O_PATH descriptor, so the name is used.
    if (f->pathOnly)
        return setTimesOfHost(f->host, -1, true, creation, lastAccess, lastWrite);
    return setTimesOfHost(f->host, f->fd, true, creation, lastAccess, lastWrite);
}
} // namespace win
