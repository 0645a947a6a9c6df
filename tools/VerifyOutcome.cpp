// What every comparison of the verify tool shares: the filter of names and ages, the password
// step, the outcome of a comparison reported in the log and the window, the progress, the
// connection checked, the reference folder checked.
#include "tools/VerifyTool.h"

#include "foundation/AesLib.h"
#include "foundation/Destinations.h"
#include "foundation/FileUtils.h"
#include "foundation/GetText.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "tools/ToolFtp.h"
#include "tools/VerifyShared.h"
#include "transfer/FileErrors.h"
#include "transfer/ZipRead.h"

#include <cmath>

using namespace toolfiles;
using namespace verify;

QString verify::ErrorSummaryText(int NotFound, int Different)
{
    QString s;
    if (NotFound > 0)
        s = CountPhrase("", "1 file not found", "%u files not found", NotFound);
    if (Different > 0)
        s += (s.isEmpty() ? QString() : QStringLiteral(" - ")) + CountPhrase("", "1 error", "%u errors", Different);
    return s;
}

bool TVerifyTool::selectedName(const QString &Name, qint64 Time) const
{
    return FileAgeMatches(m_age.Mode, Time, m_age.Limit) && m_rFilter.MatchesFilter(Name);
}

void TVerifyTool::logCompareHeader(const QString &What, const QString &With, bool IsZip)
{
    const QString a = QStringLiteral("  ") + gtx("Compare: ") + What;
    const QString b = QStringLiteral("  ") + gtx("With: ") + With;
    Log().AddToMail(a);
    Log().AddToMail(b);
    Log().WriteToLog(1, a);
    Log().WriteToLog(1, b);
    Ui().SetPrompt(QString());
    (void)IsZip;
}

bool TVerifyTool::checkReferenceDir(const QString &Reference)
{
    QString r = Reference;
    if (CheckDestinationAvailable(NetShares(), gtx("Verify files"), r, true) && DirectoryExists(RemovePathDelimiter(r)))
        return true;
    Log().WriteToLog(2, QStringLiteral("      => ") + SafeFormat(gtx("Directory \"%s\" not found!"), Reference));
    ++m_different;
    return false;
}

bool TVerifyTool::displayDue() const
{
    return !m_served.isValid() || m_served.hasExpired(kServeInterval);
}

void TVerifyTool::progress(bool Now)
{
    // The window is served and its texts are made a few times a frame, not for every file: a
    // look for events costs as much as the comparison of a small file, and the texts nearly so.
    if (!Now && !displayDue())
        return;
    Ui().SetStatusLine(1, verifiedText(m_examined));
    Ui().SetStatusLine(2, ErrorSummaryText(m_notFound, m_different));
    Ui().SetProgress(0, m_totalFiles > 0 ? int(std::lround(100.0 / m_totalFiles * m_examined)) : 0);
    Ui().ProcessEvents();
    m_served.start();
}

int TVerifyTool::passwordStep(const QString &Path, bool Encrypted, TZipRead *Zip, const QString &Prompt)
{
    if (!Encrypted) {
        if (!Zip)
            m_decryption.reset();
        return 0;
    }
    if (m_cryptPwd.isEmpty()) {
        if (!Settings.Password.isEmpty())
            m_cryptPwd = Settings.Password;
        else {
            QString pwd;
            const int answer = Ui().GetPassword(SafeFormat(Prompt, ShortenPath(Path, 50)), Texts().WindowTitle, true, pwd);
            if (answer == TToolUi::PwdNoAnswer)
                return 3;
            if (answer == 2) {
                Ui().Stop();
                return 2;
            }
            if (answer == 0)
                return 1;
            m_cryptPwd = pwd;
            m_decryption.reset();
        }
    }
    if (Zip) {
        if (m_zipPwd != m_cryptPwd || !Zip->Encrypted()) {
            Zip->InitEncryption(m_cryptPwd, m_keyMode);
            m_zipPwd = m_cryptPwd;
            m_zipKeyProven = false;
        }
    } else if (!m_decryption && !m_cryptPwd.isEmpty())
        m_decryption = std::make_unique<TEncryption>(m_cryptPwd.toUtf8(), AesModeForPassword(m_cryptPwd), kBufSize);
    return 0;
}

void TVerifyTool::report(Outcome O, quint32 Code, const QString &Name, const QString &RefFile, qint64 Size,
                         quint32 OpBits, const QString &SysText, bool ZipWalk, int ErrorLevel)
{
    switch (O) {
    case Outcome::Verified:
        // (the lines of a verified file are made only for a log that takes them)
        if (displayDue())
            Ui().SetPrompt(gtx("was verified"));
        if (Log().Takes(2))
            Log().WriteToLog(2, QStringLiteral("      ") + gtx("Verified: ") + Name + QStringLiteral(" (") + SizeText(Size)
                                    + u')');
        if (Log().Takes(3))
            Log().WriteToLog(3, QStringLiteral("      => ") + gtx("Reference file: ") + RefFile);
        break;
    case Outcome::Different:
        ++m_different;
        Ui().SetPrompt(gtx("verification failed"));
        if (ZipWalk) {
            // the reader's detail (a part of the archive that is missing, a system error) goes
            // with the entry's error
            Log().WriteErrorToLog(ErrorLevel, u'V', FormatCopyError(Code, Name), SysText);
            Log().WriteToLog(2, QStringLiteral("      => ") + gtx("Difference to reference file: ") + RefFile
                                    + QStringLiteral(" (D)"));
        } else {
            Log().WriteErrorToLog(1, u'V', FormatCopyError(0x10C | OpBits, Name, QStringLiteral("D")));
            QString line = QStringLiteral("      => ") + FormatCopyError(CopyErrorNumber(Code), QString());
            if (!SysText.isEmpty())
                line += QStringLiteral(" (") + SysText + u')';
            Log().WriteToLog(2, line + QStringLiteral(" - ") + gtx("Reference file: ") + RefFile);
        }
        break;
    case Outcome::NotFound:
        Ui().SetPrompt(gtx("not verified - reference file not found"));
        Log().WriteErrorToLog(ErrorLevel, u'V',
                              FormatCopyError(ZipWalk ? 0x420C : (0x20C | OpBits), Name, QStringLiteral("N")));
        Log().WriteToLog(2, QStringLiteral("      => ") + gtx("Reference file not found: ") + RefFile);
        break;
    case Outcome::Skipped:
        Ui().SetPrompt(gtx("was skipped"));
        Log().WriteToLog(2, QStringLiteral("      ") + gtx("Skipped: ") + Name);
        break;
    case Outcome::NoPassword:
        // an unattended run that cannot decrypt has not verified the file
        ++m_different;
        Ui().SetPrompt(gtx("verification failed"));
        Log().WriteErrorToLog(1, u'V', FormatCopyError(ceSevError | ceDecrypt, Name), MissingPasswordText());
        break;
    case Outcome::Canceled:
        break;
    }
    progress();
}

bool TVerifyTool::sourceAlive(TBackupSource &Src, const QString &Folder)
{
    const bool wasLost = Src.Lost();
    if (Src.KeepAlive(Folder))
        return true;
    if (!wasLost) {
        // A lost connection is an error of the run, never a silent end of the walk.
        Log().WriteErrorToLog(1, u'V', toolftp::ConnectionLostText());
        ++m_different;
    }
    return false;
}
