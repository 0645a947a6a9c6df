/*
 * Shows a run's scans, progress, results and questions in windows. ShowProgress() sets
 * m_progressShown, ShowStatus() and CloseProgress() clear it, and while it is false the calls that
 * feed the progress window do nothing. A stop request can sit in two places, the TToolUi base and
 * the progress window, so Stopped() asks both and Stop() sets both. The status window of the scans
 * is separate from this and has a Stopped flag of its own.
 */
#include "tools/ui/ToolWindowUi.h"
#include "foundation/ProgramContext.h"

#include "tools/ui/ConfirmFilesDlg.h"

#include "foundation/ExtSysUtils.h"
#include "foundation/FormatSettings.h"
#include "foundation/GetText.h"
#include "ui/PasswordDlg.h"
#include "ui/ShowMessageDlg.h"
#include "ui/StatusWindow.h"
#include "ui/ProgressWindow.h"
#include "ui/WinUtils.h"

TToolWindowUi::TToolWindowUi() = default;
TToolWindowUi::~TToolWindowUi() = default;

void TToolWindowUi::ShowScanStatus(const QString &Title)
{
    // Made at the first scan and reused by later ones, as CloseScanStatus() merely hides it.
    if (!m_status)
        m_status = std::make_unique<TStatusWindow>();
    m_status->ShowStatus(CenterScreenPos, Title, QString(), true, 0);
}

void TToolWindowUi::SetScanStatus(const QString &Line1, const QString &Line2)
{
    // Texts that come before ShowScanStatus() or after the window was hidden are dropped.
    if (!m_status || !m_status->isVisible())
        return;
    m_status->SetStatus(Line1);
    m_status->SetInfo(Line2);
}

bool TToolWindowUi::ScanCancelled()
{
    return m_status && m_status->Stopped;
}

void TToolWindowUi::CloseScanStatus()
{
    if (m_status)
        m_status->hide();
}

TProgressWindow *TToolWindowUi::ProgressWindow()
{
    // Looked up anew at each call, so the program's window takes over as soon as there is one. The
    // own window gets ScreenReaderActive once, when it is made, so Program has to be set before
    // that.
    if (ActiveProgressWindow)
        return ActiveProgressWindow;
    if (!m_progress)
        m_progress = std::make_unique<TProgressWindow>(nullptr, Program && Program->ScreenReaderActive);
    return m_progress.get();
}

void TToolWindowUi::ShowProgress(const QString &Title, const QString &DestCaption, const QString &Dest, int Wait)
{
    TToolUi::ResetStop();
    TProgressWindow *p = ProgressWindow();
    p->ShowProgress(TWindowHandle(), Title, DestCaption, Dest, TProgressOptions(), 0, Wait, false);
    m_progressShown = true;
}

void TToolWindowUi::SetPrompt(const QString &Text)
{
    if (m_progressShown)
        ProgressWindow()->SetPrompt(Text);
}

void TToolWindowUi::SetStatusLine(int Line, const QString &Text)
{
    if (m_progressShown)
        ProgressWindow()->WriteStatus(Line, Text);
}

void TToolWindowUi::SetProgress(int FilePercent, int TotalPercent)
{
    // Without this test ProgressWindow() could make a window just to take the numbers.
    if (!m_progressShown)
        return;
    TProgressWindow *p = ProgressWindow();
    p->SetStepProgress(FilePercent);
    p->SetTotalProgress(TotalPercent);
}

void TToolWindowUi::StartFileProgress(TFileAction Action)
{
    if (!m_progressShown)
        return;
    TProgressWindow *p = ProgressWindow();
    p->SetAction(Action);
    p->SetStepProgress(0);
}

void TToolWindowUi::SetFileProgress(int Percent)
{
    if (m_progressShown)
        ProgressWindow()->SetStepProgress(Percent);
}

void TToolWindowUi::SetSpeed(const QString &Text)
{
    if (m_progressShown)
        ProgressWindow()->SetSpeed(Text);
}

bool TToolWindowUi::Stopped()
{
    return TToolUi::Stopped() || (m_progressShown && ProgressWindow()->Stopped);
}

void TToolWindowUi::Stop()
{
    // The base keeps the request after the progress window is closed, when Stopped() no longer
    // looks at the window.
    TToolUi::Stop();
    if (m_progressShown)
        ProgressWindow()->Stopped = true;
}

void TToolWindowUi::ResetStop()
{
    TToolUi::ResetStop();
    if (m_progressShown)
        ProgressWindow()->Stopped = false;
}

int TToolWindowUi::ShowStatus(TToolStatusKind Kind, const QString &Title, const QString &Line1, const QString &Line2,
                              quint32 Colour, int Wait)
{
    // Works without a preceding ShowProgress() too: the window is made here if need be.
    TProgressWindow *p = ProgressWindow();
    // Kind is cast by its number, so the values of TToolStatusKind and TResultStatus have to
    // match.
    const int result = p->ShowStatus(TResultStatus(Kind), Title, Line1, Line2, TColor(Colour), Wait);
    // From here on CloseProgress() skips Terminate(), and late progress calls are ignored until
    // the next ShowProgress().
    m_progressShown = false;
    return result;
}

void TToolWindowUi::CloseProgress()
{
    if (m_progressShown)
        ProgressWindow()->Terminate();
    m_progressShown = false;
}

void TToolWindowUi::IconAnimate(QChar Letter, bool On)
{
    // Calling an empty std::function would throw.
    if (Animate)
        Animate(Letter, On);
}

int TToolWindowUi::GetPassword(const QString &Text, const QString &Caption, bool AllowSkip, QString &Password)
{
    // The dialog fills a local text, so any answer but OK leaves the caller's Password as it was.
    QString pwd;
    const TModalResult r = ShowPasswordDialog(CenterScreenPos, Caption, Text, AllowSkip, pwd);
    if (r == mrOk) {
        Password = pwd;
        return 1;
    }
    // The caller gets 1 for OK, 0 for Yes or Ignore and 2 for everything else, such as a cancelled
    // dialog.
    return r == mrYes || r == mrIgnore ? 0 : 2;
}

void TToolWindowUi::InfoBox(const QString &Text)
{
    InfoDialog(Text);
}

void TToolWindowUi::ErrorBox(const QString &Text)
{
    ErrorDialog(Text);
}

bool TToolWindowUi::ConfirmFiles(const TConfirmRequest &Request, TFileTransferList &List)
{
    return ShowConfirmFiles(Request, List, Program ? Program->IniName : QString());
}

bool TToolWindowUi::ConfirmCertificate(const TCerticateInfo &Info)
{
    return ConfirmDialog(CertificateQuestion(Info));
}

QString CertificateQuestion(const TCerticateInfo &Info)
{
    QString text = SafeFormat(gtx("The server \"%s\" shows a certificate that is not trusted."), Info.Server);
    text += QStringLiteral("\r\n\r\n") + gtx("Issuer: ") + Info.Issuer;
    text += QStringLiteral("\r\n") + gtx("Fingerprint: ") + Info.Fingerprint;
    // A date of 0 or below gets no line.
    if (Info.ValidUntil > 0)
        text += QStringLiteral("\r\n") + gtx("Valid until: ") + DateTimeToStr(Info.ValidUntil);
    text += QStringLiteral("\r\n\r\n") + gtx("Accept this certificate for this connection?");
    return text;
}
