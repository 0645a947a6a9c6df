/*
 * Finds standard folders, writes and reads shell links, copies, moves and deletes files by the
 * rules of the shell's flags, and tells what kind of program a file holds. ShellFileOperation
 * takes one item and ShFileOperation a list; both check the paths and pass the work to transfer or
 * deletePath, and transfer relies on copyPath, which calls itself for subfolders. These helpers
 * report Windows error numbers, which ShellFileOperation turns into HRESULTs and ShFileOperation
 * returns as they are. GetExeType looks at the Windows headers first, then at ELF headers or a
 * script line, and at a shell link last.
 */
#include "WinShell.h"

#include "ExtFileStream.h"
#include "FileUtils.h"

#include "platform/WinAttributes.h"
#include "platform/WinError.h"
#include "platform/WinFile.h"
#include "platform/WinFind.h"
#include "platform/WinPath.h"
#include "platform/WinProcess.h"
#include "platform/WinShellLink.h"
#include "platform/WinSystem.h"
#include "platform/WinTrash.h"


// (the version numbers of the host facts are fixed ones; only the names are read from the
// system, which this start-up value has no need to wait for)
bool KnownFolderAvailable = win::HostVersionFacts{}.major >= 6;

namespace {

QString withoutDelimiter(QString path)
{
    // "C:\" keeps its delimiter; any other folder loses it.
    while (path.size() > 3 && path.endsWith(u'\\'))
        path.chop(1);
    return path;
}

// The folder of the table: from the known-folder function, or before NT 6 from the CSIDL one.
QString tableFolder(TKnownFolderId known, int csidl)
{
    return withoutDelimiter(KnownFolderAvailable ? GetKnownFolder(known) : GetSpecialFolder(csidl));
}

} // namespace

QString GetSpecialFolder(int Csidl)
{
    win::KnownFolder folder;
    // A number without a matching known folder gives an empty path.
    if (!win::knownFolderOfCsidl(Csidl, &folder))
        return {};
    const QString path = win::knownFolderPath(folder);
    // A path that was found clears any older error. With an empty path the last error is left
    // alone, so the caller can still read it.
    if (!path.isEmpty())
        win::setLastError(0);
    return path;
}

QString GetKnownFolder(TKnownFolderId FolderId)
{
    // Before NT 6 the result is empty, and callers turn to GetSpecialFolder, as tableFolder does.
    if (!KnownFolderAvailable)
        return {};
    return win::knownFolderPath(FolderId);
}

QString GetProgramFilesFolder(int Kind)
{
    // Only the low seven bits choose the folder, and anything above 5 becomes 0: 0x83 gives 3,
    // 0x46 gives 0. The result is 0 to 5 even for a negative Kind, so it can index the table
    // below.
    int kind = Kind & 0x7F;
    if (kind > 5)
        kind = 0;
    struct Row
    {
        // Null when the folder is not looked up in the environment.
        const char *variable;
        TKnownFolderId known;
        int csidl;
    };
    // The position of a row is the Kind that callers pass, so rows must not be moved. 0 and 1 are
    // the folders as this process sees them, 2 and 3 the x86 ones, 4 and 5 the ones of the native
    // system.
    static const Row rows[] = {
        {nullptr, win::KnownFolder::ProgramFiles, 38},
        {nullptr, win::KnownFolder::ProgramFilesCommon, 43},
        {"ProgramFiles(x86)", win::KnownFolder::ProgramFilesX86, 42},
        {"CommonProgramFiles(x86)", win::KnownFolder::ProgramFilesCommonX86, 44},
        {"ProgramW6432", win::KnownFolder::ProgramFiles, 38},
        {"CommonProgramW6432", win::KnownFolder::ProgramFilesCommon, 43},
    };
    const Row &row = rows[kind];
    QString result;
    // The environment comes first because a 32-bit process asking for the ProgramFiles folder gets
    // the x86 one; ProgramW6432 names the 64-bit one. On a system without the variable, the folder
    // lookup below takes over.
    if (row.variable)
        result = win::getEnvironmentVariable(QString::fromLatin1(row.variable));
    if (result.isEmpty())
        result = KnownFolderAvailable ? GetKnownFolder(row.known) : GetSpecialFolder(row.csidl);
    // The last resort for the native common folder is the CSIDL lookup, tried even when known
    // folders are available.
    if (result.isEmpty() && kind == 5)
        result = GetSpecialFolder(43);
    return withoutDelimiter(result);
}

// In this and the following functions the number is the CSIDL of the same folder, used when known
// folders are not available. The two arguments must be changed together.
QString GetDocumentsFolder() { return tableFolder(win::KnownFolder::Documents, 5); }
QString GetAppDataFolder() { return tableFolder(win::KnownFolder::RoamingAppData, 26); }
QString GetPicturesFolder() { return tableFolder(win::KnownFolder::Pictures, 39); }
QString GetVideosFolder() { return tableFolder(win::KnownFolder::Videos, 14); }
QString GetMusicFolder() { return tableFolder(win::KnownFolder::Music, 13); }
QString GetDesktopFolder() { return tableFolder(win::KnownFolder::Desktop, 0); }
QString GetStartupFolder() { return tableFolder(win::KnownFolder::Startup, 7); }
QString GetFavoritesFolder() { return tableFolder(win::KnownFolder::Favorites, 6); }
QString GetCommonAppDataFolder() { return tableFolder(win::KnownFolder::ProgramData, 35); }

// ---------------------------------------------------------------------------------------------
// Shell links

HRESULT HResultFromWin32(quint32 Error)
{
    // Error 5 becomes 0x80070005. The top bit makes every such value negative, which is what a
    // test for less than 0 relies on; only the low 16 bits of the error are kept, and 0 stays 0.
    return Error == 0 ? 0 : HRESULT(0x80070000u | (Error & 0xFFFF));
}

HRESULT CreateShellLink(const QString &LinkFile, const QString &Target, const QString &Arguments,
                        const QString &WorkingDir, const QString &Description, const QString &IconFile,
                        int IconIndex, bool RunAsAdmin)
{
    win::ShellLinkData data;
    data.Target = Target;
    data.Arguments = Arguments;
    // An index means nothing without its file, so it is passed on only together with one.
    if (!IconFile.isEmpty()) {
        data.IconFile = IconFile;
        data.IconIndex = IconIndex;
    }
    data.WorkingDir = WorkingDir;
    data.Description = Description;
    data.RunAsAdmin = RunAsAdmin;
    return HRESULT(win::saveShellLink(LinkFile, data));
}

HRESULT CreateShellLinkSelfIcon(const QString &LinkFile, const QString &Target, const QString &Arguments,
                                const QString &WorkingDir, const QString &Description, bool RunAsAdmin)
{
    // The target doubles as icon file with index 0, so the link shows the target's own first icon.
    return CreateShellLink(LinkFile, Target, Arguments, WorkingDir, Description, Target, 0, RunAsAdmin);
}

// This does the same as CreateShellLinkSelfIcon, but takes the target first and the link file
// third. As these are all strings, the compiler does not notice a mix-up.
HRESULT MakeShellLink(const QString &Target, const QString &Arguments, const QString &LinkFile,
                      const QString &Description, const QString &WorkingDir, bool RunAsAdmin)
{
    return CreateShellLinkSelfIcon(LinkFile, Target, Arguments, WorkingDir, Description, RunAsAdmin);
}

HRESULT ReadShellLink(const QString &LinkFile, QString &Target, QString &Arguments, QString &WorkingDir,
                      QString &Description, bool &RunAsAdmin)
{
    // The outputs are emptied first, so a link that cannot be read leaves no old values behind.
    Target.clear();
    Arguments.clear();
    WorkingDir.clear();
    Description.clear();
    RunAsAdmin = false;
    win::ShellLinkData data;
    const quint32 r = win::loadShellLink(LinkFile, &data);
    if (r != 0)
        return HRESULT(r);
    RunAsAdmin = data.RunAsAdmin;
    Target = data.Target.left(260);
    // A link can be read well and still name no file. The other texts then stay empty and the
    // result is 0, so callers have to test Target too. RunAsAdmin is set in either case.
    if (!Target.isEmpty()) {
        Arguments = data.Arguments.left(260);
        WorkingDir = data.WorkingDir.left(260);
        Description = data.Description.left(260);
    }
    return 0;
}

bool ReadShortcut(const QString &LinkFile, QString &Target, QString &Arguments, QString &WorkingDir,
                  QString &Description)
{
    bool runAsAdmin = false;
    // Failures are negative HRESULTs, so zero and positive values count as read.
    return ReadShellLink(LinkFile, Target, Arguments, WorkingDir, Description, runAsAdmin) >= 0;
}

void NotifyShellChanged() {}

void GetTaskbarPos(int &Edge, TShellRect &Rect)
{
    // An edge of -1 tells the caller that there is no taskbar position.
    Edge = -1;
    Rect = TShellRect();
}

// ---------------------------------------------------------------------------------------------
// Shell file operations

namespace {

// Paths go through this before folderOf and nameOf, because a trailing delimiter would leave the
// name empty. "C:\Temp\" becomes "C:\Temp", while the three characters of "C:\" stay.
QString withoutTrailing(QString path)
{
    while (path.size() > 3 && path.endsWith(u'\\'))
        path.chop(1);
    return path;
}

QString folderOf(const QString &path)
{
    const qsizetype i = path.lastIndexOf(u'\\');
    if (i < 0)
        return QString();
    // A file in the root keeps the delimiter: "C:\a.txt" gives "C:\", since "C:" alone would mean
    // the current folder of that drive. "C:\Temp\a.txt" gives "C:\Temp".
    return i == 2 && path.at(1) == u':' ? path.left(3) : path.left(i);
}

QString nameOf(const QString &path)
{
    // Without a backslash the search gives -1, and the path is taken from 0, that is whole. "C:\"
    // gives an empty name.
    return path.mid(path.lastIndexOf(u'\\') + 1);
}

QString joinPath(const QString &folder, const QString &name)
{
    return folder.endsWith(u'\\') ? folder + name : folder + u'\\' + name;
}

bool isFolder(quint32 attr)
{
    // The value for a missing file is no set of bits and must be ruled out before the mask is
    // applied.
    return attr != faInvalid && (attr & faDirectory);
}

bool isLink(quint32 attr)
{
    // Reparse points include junctions as well as symbolic links.
    return attr != faInvalid && (attr & win::FileAttributeReparsePoint);
}

// Deletes a file, a link or a whole folder for good; 0 or a Windows error.
quint32 deletePath(const QString &path, quint32 attr, bool noConfirmation)
{
    // Only a real folder is removed with its contents; a linked one is kept away from the tree
    // removal and handled below. Access denied stands in when the failure left no error, because 0
    // would be read as success.
    if (isFolder(attr) && !isLink(attr))
        return RemoveDirectoryTree(path, true) ? 0u : (win::lastError() ? win::lastError() : quint32(win::ErrorAccessDenied));
    // A link to a folder is removed as a directory entry or, if that fails, as a file. What it
    // points to stays.
    if (isLink(attr) && isFolder(attr))
        return win::removeDirectory(path) || win::deleteFile(path) ? 0 : win::lastError();
    // A read-only file is deleted only when no confirmation is wanted.
    if ((attr & faReadOnly) && noConfirmation)
        return RemoveFileForced(path) ? 0 : win::lastError();
    return quint32(RemoveFile(path));
}

quint32 copyPath(const QString &source, const QString &target, quint32 attr)
{
    // A link is made anew with the same target instead of being followed, so the copy does not
    // take in what lies behind it and cannot run in circles through it.
    if (isLink(attr)) {
        QString linkTarget;
        if (!win::readSymbolicLink(source, &linkTarget))
            return win::lastError();
        // A link cannot be created over an existing name. The result of the deletion is not
        // needed, since the creation fails if the name is still taken.
        if (win::getFileAttributes(target) != faInvalid)
            deletePath(target, win::getFileAttributes(target), true);
        return win::createSymbolicLink(target, linkTarget, isFolder(attr) ? quint32(win::SymbolicLinkDirectory) : 0u)
                   ? 0
                   : win::lastError();
    }
    if (!isFolder(attr)) {
        // The file copy reports failure by an exception, while the callers here expect a number.
        // An exception without a code becomes access denied, so it cannot pass for success.
        try {
            CopyFileWithAttributes(source, target, -1, 256 * 1024);
        } catch (const EInOutError &e) {
            return quint32(e.ErrorCode ? e.ErrorCode : int(win::ErrorAccessDenied));
        }
        return 0;
    }
    // A folder that is already there is used as it is, which is how two folders merge.
    if (!isFolder(win::getFileAttributes(target)) && !win::createDirectory(target))
        return win::lastError();
    win::FindData fd;
    win::FindHandle h = win::findFirstFile(joinPath(source, QStringLiteral("*")), &fd);
    // A listing that finds nothing at all means an empty folder, and the copy is complete.
    if (h == win::InvalidFindHandle)
        return win::lastError() == win::ErrorFileNotFound ? 0 : win::lastError();
    quint32 result = 0;
    do {
        // Following these two entries would copy the folder into itself or climb to its parent
        // without end.
        if (fd.name == QLatin1String(".") || fd.name == QLatin1String(".."))
            continue;
        if (fd.error != 0) {
            result = fd.error;
            break;
        }
        // The attributes from the listing decide whether the entry is a link, a folder or a file.
        // The first error ends the loop here and in the calls above it; what was copied up to then
        // remains.
        result = copyPath(joinPath(source, fd.name), joinPath(target, fd.name), fd.attributes);
    } while (result == 0 && win::findNextFile(h, &fd));
    win::findClose(h);
    // The folder's own attributes come last, once all its contents are copied. The directory bit
    // is masked out, as it describes the entry and cannot be set.
    if (result == 0)
        FileSetAttr(target, FileGetAttr(source, false) & ~quint32(faDirectory), false);
    return result;
}

// Copies or moves source to target; 0 or a Windows error.
quint32 transfer(const QString &source, quint32 attr, const QString &target, bool move, bool noConfirmation)
{
    // This must come before the replacement below, which would otherwise delete the source as its
    // own target. Moving something onto itself is done already; copying it there is refused.
    if (source.compare(target, Qt::CaseInsensitive) == 0)
        return move ? 0 : quint32(win::ErrorAlreadyExists);
    const quint32 targetAttr = win::getFileAttributes(target);
    if (targetAttr != faInvalid) {
        if (!noConfirmation)
            return win::ErrorAlreadyExists;     // no one here can confirm the replacement
        // A folder merges into a folder; anything else replaces what is there.
        if (!(isFolder(attr) && isFolder(targetAttr) && !isLink(targetAttr)))
            if (const quint32 e = deletePath(target, targetAttr, true))
                return e;
    }
    if (move) {
        // A rename needs no copying, but it works only when the target name is free, so a merge of
        // folders goes on to the copy.
        if (win::getFileAttributes(target) == faInvalid && win::moveFile(source, target))
            return 0;
        // With the name free, only a target on another volume leads on to copying and deleting;
        // other errors end the move.
        if (win::lastError() != win::ErrorNotSameDevice && win::getFileAttributes(target) == faInvalid)
            return win::lastError();
    }
    if (const quint32 e = copyPath(source, target, attr))
        return e;
    // The source goes only after a complete copy, so a copy that fails halfway leaves it whole.
    // Read-only files are removed as well here, as the move was already accepted.
    return move ? deletePath(source, attr, true) : 0;
}

QStringList nameList(const QString &text)
{
    // The names are separated by null characters, and the empty parts made by the closing ones are
    // dropped: A, null, B, null, null gives two names.
    QStringList list = text.split(QChar(0), Qt::SkipEmptyParts);
    for (QString &s : list)
        s = withoutTrailing(s);
    return list;
}

} // namespace

HRESULT ShellFileOperation(quintptr Owner, const QString &Source, const QString &Dest, quint32 Flags, int Op)
{
    Q_UNUSED(Owner);
    // Source is one path here, not a list as in ShFileOperation.
    const QString source = withoutTrailing(Source);
    if (source.isEmpty())
        return HResultFromWin32(win::ErrorInvalidParameter);
    const quint32 attr = win::getFileAttributes(source);
    if (attr == faInvalid)
        return HResultFromWin32(win::lastError());
    const bool noConfirmation = Flags & FofNoConfirmation;
    if (Op == FoDelete) {
        // Deleting with undo goes to the trash; there is no fall back to deleting for good when
        // that fails.
        if (Flags & FofAllowUndo)
            return win::moveToTrash(source) ? 0 : HResultFromWin32(win::lastError());
        return HResultFromWin32(deletePath(source, attr, noConfirmation));
    }
    // Dest is the full name of the result, not a folder to put it into: with "C:\Temp" the target
    // is "C:\Temp" itself, even if that folder exists. Its parent must exist and is not created.
    const QString dest = withoutTrailing(Dest);
    const QString folder = folderOf(dest);
    if (folder.isEmpty() || !isFolder(win::getFileAttributes(folder)))
        return HResultFromWin32(win::ErrorPathNotFound);
    // A drive root has no name of its own, so the source's name is used: "C:\a.txt" with "D:\"
    // gives "D:\a.txt".
    const QString name = nameOf(dest).isEmpty() ? nameOf(source) : nameOf(dest);
    // Every operation other than delete and copy is carried out as a move.
    return HResultFromWin32(transfer(source, attr, joinPath(folder, name), Op != FoCopy, noConfirmation));
}

HRESULT ShellCopyFile(quintptr Owner, const QString &Source, const QString &Dest, bool Silent)
{
    return ShellFileOperation(Owner, Source, Dest, Silent ? 0x102694 : 0x2080, FoCopy);
}

HRESULT ShellDeleteFile(quintptr Owner, const QString &File, bool ToRecycleBin, bool Silent)
{
    // Adding 0x40 sets the undo flag, which sends the file to the trash.
    return ShellFileOperation(Owner, File, QString(), (Silent ? 0x102694 : 0x2080) | (ToRecycleBin ? 0x40 : 0), FoDelete);
}

HRESULT ShellDeleteDir(quintptr Owner, const QString &Dir, bool ToRecycleBin, bool Silent)
{
    return ShellFileOperation(Owner, Dir, QString(), (Silent ? 0x102614 : 0x2000) | (ToRecycleBin ? 0x40 : 0), FoDelete);
}

// Handles the sources one after the other and stops at the first failure. Items finished before it
// stay copied, moved or deleted, so an error does not mean that nothing happened.
int ShFileOperation(quintptr Owner, const QString &Source, const QString &Dest, quint16 Flags, int Func,
                    const QString &ProgressTitle)
{
    Q_UNUSED(Owner);
    Q_UNUSED(ProgressTitle);   // no progress window here
    const QStringList sources = nameList(Source);
    const QStringList dests = nameList(Dest);
    if (sources.isEmpty())
        return int(win::ErrorInvalidParameter);
    const bool noConfirmation = Flags & FofNoConfirmation;
    for (qsizetype i = 0; i < sources.size(); ++i) {
        const QString &source = sources[i];
        const quint32 attr = win::getFileAttributes(source);
        if (attr == faInvalid)
            return int(win::lastError());
        quint32 e = 0;
        if (Func == FoDelete) {
            e = (Flags & FofAllowUndo) ? (win::moveToTrash(source) ? 0 : win::lastError())
                                       : deletePath(source, attr, noConfirmation);
        } else {
            // With the multi-destination flag the first source goes to the first destination, the
            // second to the second, and so on; otherwise all share the first. Too short a list
            // yields an empty text here, which is refused below.
            const QString dest = (Flags & FofMultiDestFiles) ? dests.value(i) : dests.value(0);
            if (dest.isEmpty())
                return int(win::ErrorInvalidParameter);
            QString target;
            // An existing folder receives the source under its own name: "C:\a.txt" to "D:\Out"
            // gives "D:\Out\a.txt". If "D:\Out" is not a folder, it is taken as the new name
            // itself. ShellFileOperation makes no such difference.
            if (isFolder(win::getFileAttributes(dest))) {
                target = joinPath(dest, nameOf(source));
            } else {
                target = dest;
                const QString parent = folderOf(dest);
                if (!isFolder(win::getFileAttributes(parent))) {
                    // Missing parent folders are created only when the flag says that no question
                    // is needed, as nobody can be asked here.
                    if (!(Flags & FofNoConfirmMkDir) || !ForceDirectories(parent))
                        return int(win::ErrorPathNotFound);
                }
            }
            e = transfer(source, attr, target, Func != FoCopy, noConfirmation);
        }
        if (e != 0)
            return int(e);
    }
    return 0;
}

int ShFileCopy(quintptr Owner, const QString &Source, const QString &Dest, bool Silent, const QString &ProgressTitle)
{
    return ShFileOperation(Owner, Source, Dest, Silent ? 0x2695 : 0x2081, FoCopy, ProgressTitle);
}

int ShFileDelete(quintptr Owner, const QString &File, const QString &ProgressTitle, bool Silent, bool ToRecycleBin)
{
    // Within each pair the recycle-bin value is the other one plus 0x40, as in 0x2695 and 0x26D5.
    // ShDirDelete follows the same pattern.
    const quint16 flags = Silent ? (ToRecycleBin ? 0x26D5 : 0x2695) : (ToRecycleBin ? 0x20C1 : 0x2081);
    return ShFileOperation(Owner, File, QString(), flags, FoDelete, ProgressTitle);
}

int ShDirDelete(quintptr Owner, const QString &Dir, const QString &ProgressTitle, bool Silent, bool ToRecycleBin)
{
    const quint16 flags = Silent ? (ToRecycleBin ? 0x2655 : 0x2615) : (ToRecycleBin ? 0x2051 : 0x2011);
    return ShFileOperation(Owner, Dir, QString(), flags, FoDelete, ProgressTitle);
}

// ---------------------------------------------------------------------------------------------
// Executables

namespace {

// Puts a number together from bytes stored lowest first: 0x10, 0x02 gives 0x0210. A position
// outside the data gives 0, so callers can read cut-off headers without checking lengths and see
// zeros, which their tests treat as absent.
template <typename T>
T readLe(const QByteArray &b, qint64 at)
{
    T v = 0;
    if (at < 0 || at + qint64(sizeof(T)) > b.size())
        return 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        v |= T(quint8(b[int(at + qint64(i))])) << (8 * i);
    return v;
}

// A program file read at offsets through the file layer.
struct ProgramFile
{
    // The struct does not close the handle; programFileType, which opens it, does.
    win::Handle handle = win::InvalidHandle;
    qint64 pos = 0;

    // Only notes the offset. One past the end of the file is accepted and shows up as an empty
    // read.
    bool seek(qint64 at)
    {
        if (at < 0)
            return false;
        pos = at;
        return true;
    }
    // Returns the bytes that could be read, fewer near the end and none on an error, and moves pos
    // on by that number.
    QByteArray read(qint64 count)
    {
        QByteArray b(qsizetype(count), '\0');
        qint64 got = 0;
        if (!win::readFileAt(handle, pos, b.data(), count, &got))
            got = 0;
        b.truncate(qsizetype(got));
        pos += got;
        return b;
    }
};

// The type of a Windows executable from its headers; 0 when it is none.
int windowsExeType(ProgramFile &f, const QByteArray &head)
{
    if (!head.startsWith("MZ"))
        return 0;
    // The DOS header holds the file offset of the newer header at 0x3C; 0 means that there is
    // none.
    const quint32 newHeader = readLe<quint32>(head, 0x3C);
    if (newHeader > 0 && f.seek(newHeader)) {
        // The 24 bytes are the signature of 4 and the file header of 20. The 96 after them reach
        // past the subsystem field, which ends at 70.
        const QByteArray nh = f.read(24 + 96);
        if (nh.startsWith("NE"))
            return 3;
        // The length is given because the signature contains null characters, at which a plain
        // literal would end.
        if (nh.startsWith(QByteArray("PE\0\0", 4))) {
            // The optional header follows the 20-byte file header; its subsystem is at 68.
            const quint16 subsystem = readLe<quint16>(nh, 24 + 68);
            // Subsystem 2 is the Windows graphical one. All others count as console, including the
            // 0 read from a header that is cut short.
            return subsystem == 2 ? 4 : 5;
        }
    }
    // The file starts like a DOS program and has no newer header that is known here.
    return 2;
}

// The libraries an ELF program needs; false when the file is no ELF program of this host.
template <typename Addr, typename Half, typename Word>
bool elfNeeded(ProgramFile &f, const QByteArray &head, QStringList *needed)
{
    const Half type = readLe<Half>(head, 16);
    // The ELF header has wider address fields in 64-bit files, so the later fields sit at other
    // offsets. The size of Addr tells which layout applies.
    const Addr phoff = readLe<Addr>(head, sizeof(Addr) == 8 ? 32 : 28);
    const Half phentsize = readLe<Half>(head, sizeof(Addr) == 8 ? 54 : 42);
    const Half phnum = readLe<Half>(head, sizeof(Addr) == 8 ? 56 : 44);
    // Type 2 is a fixed-address program. Type 3 is a shared object, which position-independent
    // programs are as well, so the interpreter test further down has to separate them from
    // libraries. The limit on phnum bounds the size of the table read next.
    if ((type != 2 && type != 3) || phnum == 0 || phnum > 256 || !f.seek(qint64(phoff)))
        return false;
    const QByteArray ph = f.read(qint64(phentsize) * phnum);
    struct Segment
    {
        Word type;
        Addr offset, vaddr, filesz;
    };
    QList<Segment> segs;
    for (int i = 0; i < phnum; ++i) {
        // The step is the entry size stated in the file. Entries beyond the bytes read come out as
        // zeros, and type 0 matches none of the tests below.
        const qint64 at = qint64(i) * phentsize;
        Segment s;
        s.type = readLe<Word>(ph, at);
        // In the 64-bit layout a flags field follows the type, so the offset starts at 8; in the
        // 32-bit one it starts at 4.
        if (sizeof(Addr) == 8) {
            s.offset = readLe<Addr>(ph, at + 8);
            s.vaddr = readLe<Addr>(ph, at + 16);
            s.filesz = readLe<Addr>(ph, at + 32);
        } else {
            s.offset = readLe<Addr>(ph, at + 4);
            s.vaddr = readLe<Addr>(ph, at + 8);
            s.filesz = readLe<Addr>(ph, at + 16);
        }
        segs << s;
    }
    bool interp = false;
    // Points into segs, which must not be changed from here on.
    const Segment *dynamic = nullptr;
    for (const Segment &s : segs) {
        interp = interp || s.type == 3;            // PT_INTERP
        if (s.type == 2)                           // PT_DYNAMIC
            dynamic = &s;
    }
    if (!interp)
        return false;                              // a library, not a program
    // The file is a program by now. Missing details only leave the list of libraries empty, here
    // and at the later returns.
    if (!dynamic || !f.seek(qint64(dynamic->offset)))
        return true;
    // The size comes from the file, so it is capped at 1 MiB.
    const QByteArray dyn = f.read(qMin<qint64>(qint64(dynamic->filesz), 1 << 20));
    const int entry = 2 * sizeof(Addr);
    Addr strtab = 0;
    QList<Addr> names;
    // Each entry is a tag and a value, 16 bytes in 64-bit files and 8 in 32-bit ones, and tag 0
    // ends the table. Names are collected as offsets first, because the string table's entry may
    // come after them.
    for (qint64 at = 0; at + entry <= dyn.size(); at += entry) {
        const Addr tag = readLe<Addr>(dyn, at), value = readLe<Addr>(dyn, at + sizeof(Addr));
        if (tag == 0)
            break;
        if (tag == 1)
            names << value;                        // DT_NEEDED
        else if (tag == 5)
            strtab = value;                        // DT_STRTAB
    }
    // The string table's file offset from the segment that loads it.
    qint64 strOffset = -1;
    // The table is given by its address in memory. For a segment at file offset 0x1000 loaded at
    // 0x401000, a table at 0x401200 lies at 0x1200 in the file. Only segments of type 1, the
    // loaded ones, count.
    for (const Segment &s : segs)
        if (s.type == 1 && strtab >= s.vaddr && strtab < s.vaddr + s.filesz)
            strOffset = qint64(s.offset + (strtab - s.vaddr));
    if (strOffset < 0)
        return true;
    for (Addr n : names) {
        if (!f.seek(strOffset + qint64(n)))
            continue;
        // Names end with a null character and have no stored length, so a block is read and cut at
        // the first null.
        QByteArray name = f.read(256);
        name.truncate(name.indexOf('\0') < 0 ? name.size() : name.indexOf('\0'));
        needed->append(QString::fromLatin1(name));
    }
    return true;
}

bool usesWindowSystem(const QStringList &needed)
{
    // These are beginnings of names, so that any version fits, such as "libQt6Gui.so.6". The dot
    // in "libX11." keeps out other libraries whose names merely start the same, like
    // "libX11-xcb.so.1". Only libraries the program names directly are seen.
    static const char *const gui[] = {"libQt6Gui", "libQt5Gui", "libQtGui", "libgtk-", "libX11.", "libwayland-client",
                                      "libSDL", "libxcb."};
    for (const QString &n : needed)
        for (const char *g : gui)
            if (n.startsWith(QLatin1String(g)))
                return true;
    return false;
}

} // namespace

namespace {

// The type of a program from its file's headers; 0 when it is no program.
int programFileType(const QString &FileName)
{
    ProgramFile f;
    // Full sharing lets a file be examined while another program has it open.
    f.handle = win::createFile(FileName, win::GenericRead, win::ShareAll, win::OpenExisting);
    if (f.handle == win::InvalidHandle)
        return 0;
    // 64 bytes hold the DOS header up to the offset field at 0x3C as well as a whole 64-bit ELF
    // header.
    const QByteArray head = f.read(64);
    int type = windowsExeType(f, head);
    // Windows programs are known by their header alone; other files must also be marked as
    // executable.
    if (type == 0 && win::IsExecutableFile(FileName)) {
        // Byte 5 set to 1 means little-endian data, the only order readLe handles. Byte 4 is 2 for
        // the 64-bit layout.
        if (head.startsWith("\x7f" "ELF") && head.size() >= 64 && head[5] == 1) {
            QStringList needed;
            const bool program = head[4] == 2 ? elfNeeded<quint64, quint16, quint32>(f, head, &needed)
                                              : elfNeeded<quint32, quint16, quint32>(f, head, &needed);
            if (program)
                type = usesWindowSystem(needed) ? 4 : 5;
        }
        // A script names its interpreter in the first line and counts as a console program.
        if (type == 0 && head.startsWith("#!"))
            type = 5;
    }
    win::closeHandle(f.handle);
    return type;
}

} // namespace

// The result is 0 for no program, 1 for a shell link, 2 for a plain DOS program, 3 for an NE one,
// 4 for a program with windows and 5 for a console program or script.
int GetExeType(const QString &FileName)
{
    if (const int type = programFileType(FileName))
        return type;
    // No program: a shell link?
    QString target, args, dir, description;
    bool runAs = false;
    // A link that reads well but names no target is not counted.
    if (ReadShellLink(FileName, target, args, dir, description, runAs) == 0 && !target.isEmpty())
        return 1;
    return 0;
}

bool IsConsoleProgram(const QString &FileName)
{
    // A shell link to a console program gives false, since the link has type 1 and is not
    // followed.
    return GetExeType(FileName) == 5;
}

// ---------------------------------------------------------------------------------------------
// Libraries

bool FindShellLibrary(const QString &Name, int Mode, TShellLibrary &Library)
{
    Q_UNUSED(Mode);
    static const struct
    {
        const char *name;
        win::KnownFolder folder;
    } libraries[] = {{"Documents", win::KnownFolder::Documents},
                     {"Music", win::KnownFolder::Music},
                     {"Pictures", win::KnownFolder::Pictures},
                     {"Videos", win::KnownFolder::Videos}};
    for (const auto &l : libraries)
        if (Name.compare(QLatin1String(l.name), Qt::CaseInsensitive) == 0) {
            // The name takes the table's spelling, so "music" comes back as "Music".
            Library.Name = QString::fromLatin1(l.name);
            Library.Folders.clear();
            const QString path = win::knownFolderPath(l.folder);
            // A known library whose folder cannot be found is still reported as found, with an
            // empty folder list.
            if (!path.isEmpty())
                Library.Folders << path;
            return true;
        }
    return false;
}

bool GetLibraryFolders(const QString &Name, QStringList &List)
{
    TShellLibrary library;
    if (!FindShellLibrary(Name, 0, library))
        return false;
    // The folders are added to what List already holds. When the library is unknown, List stays as
    // it was.
    List << library.Folders;
    return true;
}
