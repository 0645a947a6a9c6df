// The windows of the update: the offer of a newer version (TUpdateDialog), the download window
// (TDownload), and TUpdateFlow, which runs a check and its follow-up for the main window.
#pragma once

#include "app/UpdateCheck.h"
#include "foundation/PasswordCipher.h"
#include "ui/Form.h"
#include "ui/RadioGroup.h"
#include "ui/Timer.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <functional>

class TUpdateDialog : public TForm
{
    Q_OBJECT
public:
    explicit TUpdateDialog(QWidget *parent = nullptr);

    // 6 Yes, 7 No, 2 Later (also Esc and the automatic close); on Yes the choices go back.
    TModalResult Execute(const QString &version, bool showNo, bool autoClose, int &hashMode, bool &deleteOld);

    QLabel *imgInfo, *laHint, *laQuestion;
    QCheckBox *cbdelete;
    TRadioGroup *rgHashAlgo;
    TButton *btnOk, *btnCancel, *btnNo;
    TTimer *tmAutoClose;
};

TModalResult ShowUpdateDialog(const QString &version, bool showNo, bool autoClose, int &hashMode, bool &deleteOld);
// Brings a shown update dialog to the front.
void BringUpdateDialogToFront();

class TDownload : public TForm
{
    Q_OBJECT
public:
    explicit TDownload(QWidget *parent = nullptr);

    // Shows the window while Url is saved as FileName (a Windows path) and checked.
    bool Execute(const QString &title, const QString &url, const QString &fileName, int hashMode,
                 const THttpSSLParams &ssl, const THttpProxyParams &proxy, QString &errorText);

    QLabel *laURL, *laFilename;
    QLineEdit *edURL, *edFilename;
    QProgressBar *pbDownload;
    TButton *btnCancel;
    bool Cancelled = false;

protected:
    QString HintOf(QWidget *control) const override;
};

// One check of the update folder and what follows it: the offer, the location file, the save
// dialog, the download and the note where the installer was saved. The installer is never run.
class TUpdateFlow : public QObject
{
    Q_OBJECT
public:
    struct THost {
        QString CfgFile;                       // language configuration file
        QString PasswordKey = DefaultPasswordKeyText(); // key of its stored proxy password
        QString ProgramVersion;
        QString DocsDir;                       // the documents folder with a trailing "\"
        bool AutoStart = false;                // started with "auto": the offer closes itself
        bool Portable = false;
        std::function<bool()> ProgramIdle;     // no status or progress window shown
        std::function<void(const QString &)> OpenWebPage;
        THttpSSLParams Ssl;
        // The save dialog (folder, proposed name) -> the chosen Windows path; empty: cancelled.
        // None: the system's file dialog.
        std::function<QString(const QString &, const QString &)> SaveAs;
    };

    // startSettings: the program's start settings (the update check's switch and proxy; the
    // update settings of the configuration file are read into them).
    TUpdateFlow(QWidget *owner, THost host, TOrvStartSettings &startSettings);
    ~TUpdateFlow() override;

    // The check on request, with the status window and every result shown.
    void CheckForUpdate();
    // The weekly check (silent unless a newer version turns up).
    void AutoCheckForUpdate(bool updateCheckAllowed);
    bool IsUpdating() const { return m_updating; }
    // Asks a running check to end (before the program ends).
    void TerminateUpdateThread();

    TUpdateSettings Settings;

private:
    void startThread(bool showFault, const QString &version);
    void checkDone();
    void offer(TUpdateThread *t);
    int today() const;

    QWidget *m_owner;
    THost m_host;
    TOrvStartSettings &m_start;
    QPointer<TUpdateThread> m_thread;
    QPointer<QTimer> m_idleTimer;
    bool m_updating = false;
    bool m_showFault = false;
};
