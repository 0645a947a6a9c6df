// The windows a restore, verify or clean-up run shows when a person is there: the status window
// of its scans, its message boxes and password questions, the file confirmation window and the
// question about a server certificate that needs the user's word. The tool windows hand it to
// their runs; the unattended runs of the program may do so too.
#pragma once

#include "tools/ToolServices.h"

#include <functional>
#include <memory>

class TStatusWindow;
class TProgressWindow;
struct TProgramContext;

class TToolWindowUi : public TToolUi
{
public:
    TToolWindowUi();
    ~TToolWindowUi() override;

    void ShowScanStatus(const QString &Title) override;
    void SetScanStatus(const QString &Line1, const QString &Line2) override;
    bool ScanCancelled() override;
    void CloseScanStatus() override;

    // The progress window of the run: the program's, or one of its own when the program has none.
    void ShowProgress(const QString &Title, const QString &DestCaption, const QString &Dest, int Wait) override;
    void SetPrompt(const QString &Text) override;
    void SetStatusLine(int Line, const QString &Text) override;
    void SetProgress(int FilePercent, int TotalPercent) override;
    void StartFileProgress(TFileAction Action) override;
    void SetFileProgress(int Percent) override;
    void SetSpeed(const QString &Text) override;
    bool Stopped() override;
    void Stop() override;
    void ResetStop() override;
    int ShowStatus(TToolStatusKind Kind, const QString &Title, const QString &Line1, const QString &Line2,
                   quint32 Colour, int Wait) override;
    void CloseProgress() override;
    void IconAnimate(QChar Letter, bool On) override;
    // The notification icon of the program (null: none).
    std::function<void(QChar Letter, bool On)> Animate;
    // The program the windows work for: its configuration file keeps the file viewers of the
    // confirmation window; a screen reader makes the progress window's texts tab stops. Null:
    // neither.
    const TProgramContext *Program = nullptr;
    TProgressWindow *ProgressWindow();

    int GetPassword(const QString &Text, const QString &Caption, bool AllowSkip, QString &Password) override;
    void InfoBox(const QString &Text) override;
    void ErrorBox(const QString &Text) override;
    bool ConfirmFiles(const TConfirmRequest &Request, TFileTransferList &List) override;
    bool ConfirmCertificate(const TCerticateInfo &Info) override;

private:
    std::unique_ptr<TStatusWindow> m_status;
    std::unique_ptr<TProgressWindow> m_progress;
    bool m_progressShown = false;
};

// The question about a server certificate: the server, the issuer, the fingerprint and the
// date it is valid until.
QString CertificateQuestion(const TCerticateInfo &Info);
