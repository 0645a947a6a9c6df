/*
 * Drives an update from the question "is there a newer version" to the saved installer, all on the
 * GUI thread except for two pieces of network work. TUpdateFlow starts a TUpdateThread, gets its
 * finished signal back on the GUI thread, and checkDone turns the status into a message or into
 * offer. From there ShowUpdateDialog asks the user, the location file gives the address, and
 * TDownload fetches the file on a worker while it keeps pumping events. Because events run during
 * all of this, m_updating stays set from startThread until checkDone has finished, and a second
 * check is refused meanwhile. The choices live in Settings, which is loaded once in the
 * constructor and written back piecemeal.
 */
#include "UpdateDlg.h"

#include "foundation/FileUtils.h"
#include "foundation/GetText.h"
#include "foundation/PathUtils.h"
#include "platform/WinPath.h"
#include "ui/MsgDialogs.h"
#include "ui/ShowMessageDlg.h"
#include "ui/StatusWindow.h"
#include "ui/DialogPaths.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QRandomGenerator>
#include <QStyle>
#include <QThread>
#include <QTimer>

namespace {

// Set only while Execute is inside ShowModal, so that BringUpdateDialogToFront can reach a dialog
// its caller has no handle to.
QPointer<TUpdateDialog> g_shownDialog;

} // namespace

// ---- TUpdateDialog ------------------------------------------------------------------------------

TUpdateDialog::TUpdateDialog(QWidget *parent)
    : TForm(parent)
{
    setObjectName(QStringLiteral("UpdateDialog"));
    SetBorderStyle(TFormBorderStyle::bsDialog);
    setWindowTitle(gtx("Orvane update"));
    SetStayOnTop(true);
    SetPosition(TPosition::poScreenCenter);
    SetClientSize(400, 205);
    imgInfo = new QLabel(this);
    imgInfo->setObjectName(QStringLiteral("imgInfo"));
    SetBounds(imgInfo, 12, 12, 32, 32);
    imgInfo->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    laHint = new QLabel(this);
    laHint->setObjectName(QStringLiteral("laHint"));
    // The hint contains a version string read from the server's version file; plain text keeps
    // markup in it from being interpreted.
    laHint->setTextFormat(Qt::PlainText);
    SetBounds(laHint, 56, 10, 334, 34);
    laQuestion = new QLabel(gtx("Download update from Internet?"), this);
    laQuestion->setObjectName(QStringLiteral("laQuestion"));
    SetBounds(laQuestion, 56, 50, 334, 17);
    cbdelete = new QCheckBox(gtx("Delete previous downloads"), this);
    cbdelete->setObjectName(QStringLiteral("cbdelete"));
    SetBounds(cbdelete, 56, 74, 334, 19);
    rgHashAlgo = new TRadioGroup(this, gtx("Verify download"));
    rgHashAlgo->setObjectName(QStringLiteral("rgHashAlgo"));
    // The order is the hash mode itself: index 0 is no check, 1 MD5, 2 SHA-256. Execute passes the
    // index through unchanged, so items can't be reordered on their own.
    rgHashAlgo->SetItems({gtx("No"), gtx("Using MD5"), gtx("Using SHA256")});
    rgHashAlgo->SetColumns(3);
    SetBounds(rgHashAlgo, 10, 100, 380, 52);
    btnOk = new TButton(this, gtx("&Yes"));
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->SetModalResult(mrYes);
    btnOk->SetDefault(true);
    SetBounds(btnOk, 85, 168, 95, 27);
    btnCancel = new TButton(this, gtx("&Later"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->SetModalResult(mrCancel);
    btnCancel->SetCancel(true);
    SetBounds(btnCancel, 190, 168, 95, 27);
    btnNo = new TButton(this, gtx("&No"));
    btnNo->setObjectName(QStringLiteral("btnNo"));
    btnNo->SetModalResult(mrNo);
    SetBounds(btnNo, 295, 168, 95, 27);
    setTabOrder(cbdelete, rgHashAlgo);
    setTabOrder(rgHashAlgo, btnOk);
    setTabOrder(btnOk, btnCancel);
    setTabOrder(btnCancel, btnNo);
    // Created switched off; Execute turns it on only for autoClose. When it fires it switches
    // itself off first and then gives the same result as "Later", so an unattended offer declines
    // nothing for good.
    tmAutoClose = new TTimer(this, 10000);
    tmAutoClose->SetEnabled(false);
    tmAutoClose->SetOnTimer([this] {
        tmAutoClose->SetEnabled(false);
        SetModalResult(mrCancel);
    });
}

// hashMode and deleteOld are read as the initial choices and overwritten only on Yes; after any
// other answer the caller still has its old values. The button shift for a hidden "No" is not
// undone by a later call, which is why ShowUpdateDialog builds a new dialog each time.
TModalResult TUpdateDialog::Execute(const QString &version, bool showNo, bool autoClose, int &hashMode, bool &deleteOld)
{
    laHint->setText(UpdateAvailableText(version));
    btnNo->setVisible(showNo);
    // without "No" the two buttons keep to the right edge
    if (!showNo) {
        SetBounds(btnOk, 190, 168, 95, 27);
        SetBounds(btnCancel, 295, 168, 95, 27);
    }
    cbdelete->setChecked(deleteOld);
    // A mode outside 0..2 is pulled to the nearest valid one, for example 5 to 2, so that one
    // radio button is always selected.
    rgHashAlgo->SetItemIndex(qBound(0, hashMode, 2));
    tmAutoClose->SetEnabled(autoClose);
    g_shownDialog = this;
    const TModalResult r = ShowModal();
    g_shownDialog = nullptr;
    // Stops the timer after an answer by hand, so that it can't set a result on a dialog that has
    // already closed.
    tmAutoClose->SetEnabled(false);
    if (r == mrYes) {
        hashMode = rgHashAlgo->ItemIndex();
        deleteOld = cbdelete->isChecked();
    }
    return r;
}

TModalResult ShowUpdateDialog(const QString &version, bool showNo, bool autoClose, int &hashMode, bool &deleteOld)
{
    TUpdateDialog dlg;
    return dlg.Execute(version, showNo, autoClose, hashMode, deleteOld);
}

void BringUpdateDialogToFront()
{
    if (g_shownDialog && g_shownDialog->isVisible()) {
        g_shownDialog->raise();
        g_shownDialog->activateWindow();
    }
}

// ---- TDownload ----------------------------------------------------------------------------------

TDownload::TDownload(QWidget *parent)
    : TForm(parent)
{
    setObjectName(QStringLiteral("Download"));
    SetBorderStyle(TFormBorderStyle::bsDialog);
    setWindowTitle(gtx("Download file"));
    SetPosition(TPosition::poScreenCenter);
    SetClientSize(480, 160);
    laURL = new QLabel(gtx("Download from URL:"), this);
    SetBounds(laURL, 10, 10, 460, 17);
    edURL = new QLineEdit(this);
    edURL->setObjectName(QStringLiteral("edURL"));
    edURL->setReadOnly(true);
    SetBounds(edURL, 10, 28, 460, 23);
    laURL->setBuddy(edURL);
    laFilename = new QLabel(gtx("Save as:"), this);
    SetBounds(laFilename, 10, 58, 460, 17);
    edFilename = new QLineEdit(this);
    edFilename->setObjectName(QStringLiteral("edFilename"));
    edFilename->setReadOnly(true);
    SetBounds(edFilename, 10, 76, 460, 23);
    laFilename->setBuddy(edFilename);
    pbDownload = new QProgressBar(this);
    pbDownload->setObjectName(QStringLiteral("pbDownload"));
    pbDownload->setRange(0, 100);
    pbDownload->setValue(0);
    SetBounds(pbDownload, 10, 112, 355, 20);
    btnCancel = new TButton(this, gtx("Cancel"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->SetCancel(true);
    SetBounds(btnCancel, 375, 109, 95, 27);
    connect(btnCancel, &QPushButton::clicked, this, [this] { Cancelled = true; });
}

// A hint set on the control itself wins; the two read-only fields otherwise use the text of the
// label above them.
QString TDownload::HintOf(QWidget *control) const
{
    const QString h = TForm::HintOf(control);
    if (!h.isEmpty())
        return h;
    if (control == edURL)
        return laURL->text();
    if (control == edFilename)
        return laFilename->text();
    return h;
}

// Blocks its caller until the transfer has ended, yet shows the window non-modally and processes
// events, so other windows of the program can still react meanwhile. The result and errorText come
// from DownloadUpdateFile on the worker thread.
bool TDownload::Execute(const QString &title, const QString &url, const QString &fileName, int hashMode,
                        const THttpSSLParams &ssl, const THttpProxyParams &proxy, QString &errorText)
{
    setWindowTitle(title);
    edURL->setText(url);
    edFilename->setText(fileName);
    pbDownload->setValue(0);
    Cancelled = false;
    show();
    raise();
    activateWindow();
    // Lets the window paint before the worker starts.
    QCoreApplication::processEvents();
    // The transfer runs on a thread of its own; this one keeps the window alive.
    std::atomic<qint64> got{0}, total{0};
    // The worker must not read the plain member Cancelled, which belongs to the GUI thread; the
    // loop below copies it into this atomic, and the progress callback answers false from then on.
    std::atomic<bool> cancel{false};
    bool ok = false;
    // The lambda holds references to locals and parameters of this method, so the method must not
    // return before the thread has ended. ok and errorText are not atomic: they may be read here
    // only once wait() has returned true.
    QThread *worker = QThread::create([&] {
        ok = DownloadUpdateFile(url, fileName, hashMode, ssl, proxy,
                                [&](qint64 g, qint64 t) {
                                    got = g;
                                    total = t;
                                    return !cancel.load();
                                },
                                errorText);
    });
    worker->start();
    // wait(10) both paces the loop and detects the end: it gives up after 10 ms while the worker
    // still runs, and events and the bar are then served once.
    while (!worker->wait(10)) {
        QCoreApplication::processEvents();
        if (Cancelled)
            cancel = true;
        const qint64 t = total.load();
        // The total is 0 until the first progress report, and the check also avoids a division by
        // zero. With 512 of 2048 bytes the bar shows 25.
        if (t > 0)
            pbDownload->setValue(int(qRound(double(got.load()) / double(t) * 100.0)));
    }
    // QThread::create leaves ownership with the caller, and the thread is known to have ended
    // here.
    delete worker;
    if (ok)
        pbDownload->setValue(100);
    close();
    return ok;
}

// ---- TUpdateFlow --------------------------------------------------------------------------------

TUpdateFlow::TUpdateFlow(QWidget *owner, THost host, TOrvStartSettings &startSettings)
    : QObject(owner), m_owner(owner), m_host(std::move(host)), m_start(startSettings)
{
    // Defaults go in before the load: LoadUpdateSettings replaces the address only by a valid one,
    // and it returns at once when there is no configuration file. m_start is a reference, so the
    // load also changes the program's own start settings, which must outlive this object.
    Settings.Url = DefaultUpdateUrl();
    // no stored last check reads as yesterday: a first start does not reach for the server
    Settings.LastUpdateCheck = today() - 1;
    TOrvStartSettings &ss = m_start;
    LoadUpdateSettings(m_host.CfgFile, m_host.PasswordKey, today(), Settings, ss);
}

TUpdateFlow::~TUpdateFlow()
{
    // The flag only asks the thread to end, hence the wait of up to 15 seconds. Destroying a
    // QThread that still runs would abort the program, so it is deleted only after it has ended.
    TerminateUpdateThread();
    if (m_thread && m_thread->wait(15000))
        delete m_thread.data();
}

int TUpdateFlow::today() const
{
    // The same day count as DayZero in the rules; both must use one origin, or the stored day and
    // the weekday would shift.
    return int(QDate(1899, 12, 30).daysTo(QDate::currentDate()));
}

void TUpdateFlow::TerminateUpdateThread()
{
    if (m_thread)
        m_thread->Cancel();
}

void TUpdateFlow::startThread(bool showFault, const QString &version)
{
    TUpdateCheckParams p;
    p.Url = Settings.Url;
    p.VerName = UpdateVersionFileName();
    p.Version = version;
    p.Level = 4;
    p.ShowFault = showFault;
    p.Ssl = m_host.Ssl;
    const TProxyParams &px = m_start.ProxySettings;
    p.Proxy = THttpProxyParams{px.UseProxy, px.Server, px.Username, px.Password, px.Port};
    m_showFault = showFault;
    // Set before the thread starts and cleared at the end of checkDone.
    m_updating = true;
    // The weekly check holds its result back while the program is busy: the GUI thread keeps
    // the answer fresh, the thread only reads it.
    std::function<bool()> canFinish;
    if (!showFault && m_host.ProgramIdle) {
        // Shared by the timer's lambda and the thread's canFinish, so it lives as long as either
        // of them. ProgramIdle itself is called only here and in the timer, on the GUI thread; the
        // first value is taken before the thread starts.
        auto idle = std::make_shared<std::atomic<bool>>(m_host.ProgramIdle());
        auto *timer = new QTimer(this);
        timer->setInterval(100);
        connect(timer, &QTimer::timeout, this, [this, idle] { *idle = m_host.ProgramIdle(); });
        timer->start();
        m_idleTimer = timer;
        canFinish = [idle] { return idle->load(); };
    }
    // Without a parent, so the flow's destruction does not delete a thread that is still running.
    auto *t = new TUpdateThread(p, canFinish);
    m_thread = t;
    // The context object makes this run on the GUI thread. The polling timer goes first, because
    // checkDone may stay in dialogs for a long time; the thread object goes last, because offer
    // still uses its Checker.
    connect(t, &QThread::finished, this, [this, t] {
        delete m_idleTimer;
        checkDone();
        t->deleteLater();
    });
    t->start();
}

void TUpdateFlow::AutoCheckForUpdate(bool updateCheckAllowed)
{
    if (Settings.UpdateDay == 0) {
        // The upper bound is exclusive, so this draws 1 to 7. It happens even when automatic
        // checks are switched off, and a failed save leaves the day valid for this run only.
        Settings.UpdateDay = QRandomGenerator::global()->bounded(1, 8);
        try {
            SaveUpdateDay(m_host.CfgFile, Settings.UpdateDay);
        } catch (const std::exception &) {
        }
    }
    if (!m_start.CheckUpdates || !updateCheckAllowed || m_updating)
        return;
    const TWeeklyCheck w = WeeklyUpdateCheck(today(), Settings.UpdateDay, Settings.LastUpdateCheck);
    if (!w.Due)
        return;
    // Recorded before the result is known: a check that finds no server still counts as this
    // week's.
    Settings.LastUpdateCheck = w.NewLastCheck;
    try {
        SaveLastCheck(m_host.CfgFile, w.NewLastCheck);
    } catch (const std::exception &) {
    }
    startThread(false, WeeklyCompareVersion(m_host.ProgramVersion, Settings.LastCheckedVersion));
}

void TUpdateFlow::CheckForUpdate()
{
    if (m_updating)
        return;
    if (StatusWindow)
        StatusWindow->ShowStatus(QPoint(-1, -1), gtx("Software update"), gtx("Searching for program update"), true, 50);
    // A check on request also restarts the weekly count, from today and not from the chosen
    // weekday.
    Settings.LastUpdateCheck = today();
    try {
        SaveLastCheck(m_host.CfgFile, Settings.LastUpdateCheck);
    } catch (const std::exception &) {
    }
    startThread(true, m_host.ProgramVersion);
    // Guarded, since the finished handler schedules the thread's deletion while events are
    // processed here. The result is reported by that handler, which may run only after this method
    // has returned; IsUpdating() stays true until then.
    QPointer<TUpdateThread> t = m_thread;
    while (t && !t->isFinished()) {
        if (StatusWindow && StatusWindow->Stopped)
            t->Cancel();
        if (t->wait(10))
            break;
        QCoreApplication::processEvents();
    }
    if (StatusWindow && StatusWindow->isVisible())
        StatusWindow->hide();
}

void TUpdateFlow::checkDone()
{
    if (StatusWindow && StatusWindow->isVisible())
        StatusWindow->hide();
    TUpdateThread *t = m_thread;
    // With the thread object gone there is no result to report, but the flag must still be cleared
    // or no later check could start.
    if (!t) {
        m_updating = false;
        return;
    }
    switch (t->Checker.Status) {
    case TUpdateCheckResult::Available:
        offer(t);
        break;
    case TUpdateCheckResult::NotAvailable:
        if (m_showFault)
            InfoDialog(NoUpdateText());
        break;
    case TUpdateCheckResult::NoServer:
        if (m_showFault)
            InfoDialog(NoServerText(t->Checker.ErrorMsg));
        break;
    // The user stopped the check, so nothing is shown even for a check on request.
    case TUpdateCheckResult::Cancelled:
        break;
    }
    m_updating = false;
}

void TUpdateFlow::offer(TUpdateThread *t)
{
    const QString version = t->Checker.FoundVersion;
    // A portable copy is never downloaded here: the user is only sent to the web page, and no
    // settings are written.
    if (m_host.Portable) {
        if (ConfirmDialog(UpdateAvailableText(version) + QLatin1Char('\n') + gtx("Download updated portable version as zip file?"))
            && m_host.OpenWebPage)
            m_host.OpenWebPage(QString());
        return;
    }
    // Copies, so that Settings changes only after Yes.
    int hash = Settings.CheckHash;
    bool del = Settings.CleanUpDl;
    // "No" is offered only by the weekly check, as the version it remembers matters only there.
    const TModalResult r = ShowUpdateDialog(version, !m_showFault, m_host.AutoStart, hash, del);
    // Writes Settings as they are at the moment of the call, together with the offered version. A
    // failure is shown here, unlike in the saves around a check.
    auto record = [&] {
        try {
            SaveDownloadSettings(m_host.CfgFile, Settings, version);
        } catch (const std::exception &e) {
            ErrorDialog(QString::fromUtf8(e.what()));
        }
    };
    if (r == mrNo) {
        // Also kept in memory, so that a later weekly check in the same run compares with the
        // declined version.
        Settings.LastCheckedVersion = version;
        record();
        return;
    }
    // "Later" stores nothing, so the same version can be offered again.
    if (r != mrYes)
        return;
    Settings.CheckHash = hash;
    Settings.CleanUpDl = del;
    QString url, fileName;
    // Uses the finished thread's Checker, but on this thread; the address is fetched only after
    // Yes.
    if (!t->Checker.GetDownloadInfo(url, fileName)) {
        record();
        return;
    }
    QString dir = Settings.DownloadDir.isEmpty() ? m_host.DocsDir + QStringLiteral("orvane\\Setup\\") : Settings.DownloadDir;
    // The folder must exist before the save dialog is to open in it.
    ForceDirectories(dir);
    QString file;
    if (m_host.SaveAs)
        file = m_host.SaveAs(dir, fileName);
    else {
        // Qt's dialog works with host paths while the rest of the flow uses Windows paths, so the
        // folder is converted on the way in and the answer on the way out.
        const QString host = QFileDialog::getSaveFileName(m_owner, QString(), win::toHostPath(AddPathDelimiter(dir)) + fileName,
                                                          gtx("Applications") + QStringLiteral(" (*.exe);;") + gtx("all") + QStringLiteral(" (*)"));
        if (!host.isEmpty())
            file = DialogResultPath(host);
    }
    if (file.isEmpty()) {
        record();
        return;
    }
    Settings.DownloadDir = ExtractFilePath(file);
    // Runs before the download, or it would delete the new installer too. The mask comes from the
    // version file's name: "orv-setup-63.ver" gives "orv-setup-63*.exe", applied to the folder
    // just chosen.
    if (Settings.CleanUpDl)
        DeleteFilesByMask(Settings.DownloadDir, UpdateVersionFileName().section(QLatin1Char('.'), 0, 0) + QStringLiteral("*.exe"));
    QString error;
    TDownload dl;
    const TProxyParams &px = m_start.ProxySettings;
    const bool ok = dl.Execute(DownloadTitle(version), url, file, Settings.CheckHash, m_host.Ssl,
                               THttpProxyParams{px.UseProxy, px.Server, px.Username, px.Password, px.Port}, error);
    record();
    if (!ok) {
        ErrorDialog(DownloadErrorText(error, url, file));
        return;
    }
    // The installer is a Windows program: it is never started here, only shown where it is.
    InfoDialog(DownloadDoneText(file));
}
