// The verify tool's count before its walk: the files of the location that are selected (the
// listings read for it kept for the walk), or the entries of its zip archives, for the progress.
#include "tools/VerifyTool.h"

#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "tools/VerifyShared.h"
#include "transfer/ZipRead.h"

using namespace toolfiles;
using namespace verify;

int TVerifyTool::countFiles(TBackupSource &Src, const QString &Folder)
{
    TSourceFolder listing;
    QString error;
    if (!Src.List(Folder, listing, error)) {
        m_uncounted = true; // the walk reads it again and reports why it cannot
        return 0;
    }
    int n = 0;
    for (const TSourceEntry &f : std::as_const(listing.Files)) {
        if (IsTimeStampFile(f.Name) || IsLinkFile(f.Name))
            continue;
        QString name = f.Name;
        const QString lower = name.toLower();
        if (Settings.UnCompress) {
            for (const char *ext : {".gz", ".gze", ".zip", ".enc"})
                if (lower.endsWith(QLatin1String(ext))) {
                    name.chop(int(qstrlen(ext)));
                    break;
                }
        } else if (lower.endsWith(QLatin1String(".enc")))
            name.chop(4);
        if (m_rFilter.MatchesFilter(name) && m_fFilter.MatchesFilter(name)
            && FileAgeMatches(m_age.Mode, f.UnixTime, m_age.Limit))
            ++n;
    }
    for (const TSourceEntry &d : std::as_const(listing.Dirs)) {
        if (Ui().Stopped())
            break;
        if (!d.Link && !m_masks.IsSecDir(d.Name))
            n += countFiles(Src, subFolder(Folder, d.Name));
    }
    m_listings.insert(Folder, std::move(listing));
    Ui().ProcessEvents();
    return n;
}

int TVerifyTool::countZipEntries(const QString &Backup, const QString &ZipName, const QString &SubPath)
{
    const QString bf = AddPathDelimiter(SubPath.isEmpty() ? Backup : AddPathDelimiter(Backup) + SubPath);
    if (!SubPath.isEmpty() && IsLinkedFolder(bf))
        return 0;
    int n = 0;
    quint32 listError = 0;
    const QList<DirEntry> entries = ListFolder(bf, QStringLiteral("*"), &listError);
    const QList<DirEntry> archives =
        listError == 0 ? ListFolder(bf, NewExt(ZipName, QStringLiteral(".zip")), &listError) : QList<DirEntry>();
    if (listError != 0) {
        m_uncounted = true; // the walk reads the folder again and reports why it cannot
        return 0;
    }
    for (const DirEntry &a : archives) {
        if (a.isDir() || IsTimeStampFile(a.name))
            continue;
        try {
            TZipRead z(bf + a.name, m_cryptPwd, m_keyMode, kBufSize);
            z.ReadDirectory();
            const TZipDirectory &d = z.Directory();
            for (int i = 0; i < d.Count(); ++i) {
                const TPkHeader &h = d.Header(i);
                if (!h.IsDir() && !IsTimeStampFile(h.Name) && !h.Name.contains(u'\\')
                    && selectedName(h.Name, qint64(DosTimeToUnixTime(int(h.TimeStamp)))))
                    ++n;
            }
        } catch (const std::exception &) {
            m_uncounted = true; // the walk reports it
        }
    }
    for (const DirEntry &d : entries)
        if (d.isDir())
            n += countZipEntries(Backup, ZipName, AddPathDelimiter(SubPath + d.name));
    Ui().ProcessEvents();
    return n;
}
