/*
 * Turns an entry of a transfer list into a file that a viewer can open, and builds the shell calls
 * that start the viewer or the comparison program. An entry that is neither packed nor encrypted
 * is shown where it lies; anything else is unpacked into the temporary folder and noted in
 * TempFiles until DeleteTempFiles or the destructor removes it. The password and the decryption
 * object outlive one call, so a series of encrypted entries needs one question until a password
 * proves wrong. The program settings are one object shared by the whole process.
 */
#include "tools/ui/ConfirmFileView.h"

#include "tools/FileTransferList.h"

#include "foundation/AesLib.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/GetText.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/UnicodeIniFile.h"
#include "transfer/DecryptThread.h"
#include "transfer/FileErrors.h"
#include "transfer/GUnZipThread.h"
#include "transfer/UnZipThread.h"
#include "transfer/Zip.h"
#include "transfer/ZipRead.h"

#include <QThread>

namespace {

const QString kSection = QStringLiteral("Utilities");
constexpr int kZipBuffer = 524288;
constexpr int kCopyBuffer = 65536;

QString rsInvalidPassword() { return gtx("The password entered for file:\r\n%s\r\nis invalid!"); }

} // namespace

TFileViewPrograms &FileViewPrograms(const QString &IniName)
{
    static TFileViewPrograms programs;
    static bool loaded = false;
    // The first non-empty name settles it: later calls return the same object even for another
    // name, and when the file does not exist the three texts stay empty.
    if (!loaded && !IniName.isEmpty()) {
        loaded = true;
        if (FileExists(IniName)) {
            TUnicodeIniFile ini(IniName, TUnicodeIniFile::TOpenMode::Read);
            programs.ViewProg = ini.ReadString(kSection, QStringLiteral("Viewer"), QString());
            programs.CompProg = ini.ReadString(kSection, QStringLiteral("CompareProg"), QString());
            programs.CompOpt = ini.ReadString(kSection, QStringLiteral("CompareOptions"), QString());
        }
    }
    return programs;
}

void SaveFileViewPrograms(const QString &IniName, const TFileViewPrograms &Programs)
{
    if (IniName.isEmpty())
        return;
    TUnicodeIniFile ini(IniName, TUnicodeIniFile::TOpenMode::Write);
    ini.WriteString(kSection, QStringLiteral("Viewer"), Programs.ViewProg);
    ini.WriteString(kSection, QStringLiteral("CompareProg"), Programs.CompProg);
    ini.WriteString(kSection, QStringLiteral("CompareOptions"), Programs.CompOpt);
    ini.Free();
}

QString QuoteIfSpace(const QString &Text)
{
    // C:\My Files\a.txt gets quotes, C:\a.txt is returned as it is.
    return Text.contains(u' ') ? u'"' + Text + u'"' : Text;
}

TShellCall ViewCall(const QString &ViewProg, const QString &File)
{
    if (!ViewProg.isEmpty())
        return {ViewProg, File, ExtractFilePath(File)};
    // the file itself, opened with its associated program (the shell takes it as a path)
    return {File, QString(), ExtractFilePath(File)};
}

TShellCall CompareCall(const QString &CompProg, const QString &CompOpt, const QString &Original, const QString &File)
{
    return {CompProg, QuoteIfSpace(Original) + u' ' + QuoteIfSpace(File) + u' ' + CompOpt, ExtractFilePath(File)};
}

QString DefaultCompareOptions(const QString &CompProg)
{
    return CompProg.contains(QStringLiteral("winmerge"), Qt::CaseInsensitive) ? QStringLiteral("/e /x /s /u /wl /wr")
                                                                              : QString();
}

TFileViewPreparer::TFileViewPreparer() = default;

TFileViewPreparer::~TFileViewPreparer()
{
    DeleteTempFiles();
}

void TFileViewPreparer::DeleteTempFiles()
{
    for (const QString &f : TempFiles)
        RemoveFileForced(f);
    TempFiles.clear();
}

void TFileViewPreparer::addTemp(const QString &File)
{
    // Compared without case, as Windows file names are, so preparing the same entry twice lists
    // its target once.
    if (!TempFiles.contains(File, Qt::CaseInsensitive))
        TempFiles.append(File);
}

bool TFileViewPreparer::password(const QString &Source)
{
    // A password kept from an earlier entry is used without asking; an empty answer counts as
    // cancelled.
    if (!CryptPwd.isEmpty())
        return true;
    QString pwd;
    if (!AskPassword || !AskPassword(Source, pwd) || pwd.isEmpty())
        return false;
    CryptPwd = pwd;
    return true;
}

void TFileViewPreparer::wrongPassword(const QString &Source)
{
    if (ErrorBox)
        ErrorBox(SafeFormat(rsInvalidPassword(), Source));
    // Password and decryption object go together, so the next Prepare asks again and builds a new
    // object.
    CryptPwd.clear();
    m_decryption.reset();
    m_decryptionPwd.clear();
}

QString TFileViewPreparer::Prepare(TFileTransferList &List, int Index)
{
    const TFileTransferInfo *e = List.GetFileTransferInfo(Index);
    if (!e)
        return QString();
    const QString folder = TempFolder.isEmpty() ? AddPathDelimiter(GetProgramTempFolder()) : TempFolder;
    if (e->FromZip) {
        // the archive: the nearest archive entry above the member
        QString archive;
        // Members follow their archive in the list, so the search runs backwards. With archives at
        // 0 and 5, member 7 looks at 6, then stops at 5.
        for (int i = Index - 1; i >= 0 && archive.isEmpty(); --i) {
            const TFileTransferInfo *z = List.GetFileTransferInfo(i);
            if (z && z->FType == TFileType::ZipName)
                archive = z->Source();
        }
        if (archive.isEmpty())
            return QString();
        if (e->Encrypted) {
            if (!password(e->Source()))
                return QString();
        } else {
            CryptPwd.clear();
        }
        const QString target = folder + ExtractFileName(QString(e->Source()).replace(u'/', u'\\'));
        try {
            TZipRead zip(archive, CryptPwd, KeyMode, kZipBuffer);
            zip.ReadDirectory();
            zip.ExtractToFile(e->DirIndex, target, false);
        } catch (const EZipError &z) {
            if ((z.ZipError & 0xFF) == ceDecrypt) {
                wrongPassword(e->Source());
                return QString();
            }
            // other failures are not reported: whatever was written is shown
        }
        addTemp(target);
        return target;
    }
    // This is the user's own stored file. It must not go through addTemp, or DeleteTempFiles would
    // delete it.
    if (!e->Encrypted && !e->Compressed)
        return e->Source();

    if (e->Encrypted) {
        if (!password(e->Source()))
            return QString();
        // CryptPwd can also be set from outside, so the object is reused only while the password
        // it was built from still matches.
        if (!m_decryption || m_decryptionPwd != CryptPwd) {
            m_decryption = std::make_unique<TEncryption>(CryptPwd.toUtf8(), AesModeForPassword(CryptPwd), kCopyBuffer);
            m_decryptionPwd = CryptPwd;
        }
    }
    TEncryption *decryption = e->Encrypted ? m_decryption.get() : nullptr;
    // Without the last extension the name ends in the one below it: report.txt.gz becomes
    // report.txt.
    const QString target = folder + DelExt(ExtractFileName(e->Source()));
    if (FileExists(target))
        RemoveFileForced(target);
    std::unique_ptr<TCopyThread> w;
    if (e->Compressed && e->ZipCompressed)
        w = std::make_unique<TUnZipThread>(e->Source(), target, decryption, true, kCopyBuffer);
    else if (e->Compressed)
        w = std::make_unique<TGUnZipThread>(e->Source(), target, decryption, true, kCopyBuffer);
    else
        w = std::make_unique<TDecryptThread>(e->Source(), target, decryption, true, kCopyBuffer);
    w->Start();
    // Events are handled every 10 ms while the thread works. The list must not change meanwhile,
    // because e is read again afterwards.
    while (!w->Done()) {
        if (ProcessEvents)
            ProcessEvents();
        QThread::msleep(10);
    }
    const quint32 code = w->ErrorCode();
    w.reset();
    // Noted before the error checks, so a partly written file is cleaned up too.
    addTemp(target);
    if ((code & 0xFF) == ceDecrypt) {
        wrongPassword(e->Source());
        return QString();
    }
    if (code != 0) {
        if (ErrorBox)
            ErrorBox(FormatCopyError(code & 0xFFF, QString()) + QStringLiteral(":\r\n") + e->Source());
        return QString();
    }
    return target;
}
