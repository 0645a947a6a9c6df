// Program body of orvane.
#include "app/EngineRunService.h"
#include "app/InstanceManager.h"
#include "app/MainForm.h"
#include "app/ProgramStart.h"
#include "app/StartDlg.h"
#include "app/RunWindows.h"

#include "foundation/InitProg.h"
#include "foundation/LangUtils.h"
#include "foundation/OrvUtils.h"
#include "foundation/ProgramContext.h"
#include "foundation/StringUtils.h"
#include "tasks/FtpSettings.h"
#include "tasks/ui/ConfirmCertDlg.h"

#include "platform/HostFileIo.h"
#include "platform/WinSession.h"
#include "platform/WinSystem.h"

#include <QApplication>
#include <QSessionManager>
#include <QTimer>

#include <dlfcn.h>
#include <memory>

namespace {

// A run without a display, or one asked to stay hidden, uses the offscreen platform, so the
// same code runs with and without a screen.
void chooseOffscreenPlatform(int argc, char *argv[])
{
    bool hidden = false;
    for (int i = 1; i < argc && !hidden; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        hidden = IsOptionArg(arg) && IsOptionName(arg.mid(1), QStringLiteral("hide"));
    }
    win::chooseOffscreenWithoutDisplay(hidden);
}

// Held from the application's start to just before its end. Without a screen, the end of the
// application ends its font database, which hands fontconfig's current configuration back to
// fontconfig; when no text was ever laid out, fontconfig first loads that configuration for it
// (every configuration file and font cache of the system: a few milliseconds at the end of every
// unattended run). An empty configuration made current here is what the font database then
// releases; one that was loaded is released here, a moment before the font database would have
// released it, with nothing drawn in between. fontconfig is looked up in the program (through
// Qt's libraries): without it, nothing is done.
class TFontConfigRelease
{
public:
    TFontConfigRelease() = default;
    TFontConfigRelease(const TFontConfigRelease &) = delete;
    TFontConfigRelease &operator=(const TFontConfigRelease &) = delete;
    ~TFontConfigRelease()
    {
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            return;
        using Create = void *(*)();
        using SetCurrent = int (*)(void *);
        const auto create = reinterpret_cast<Create>(::dlsym(RTLD_DEFAULT, "FcConfigCreate"));
        const auto setCurrent = reinterpret_cast<SetCurrent>(::dlsym(RTLD_DEFAULT, "FcConfigSetCurrent"));
        if (!create || !setCurrent)
            return;
        if (void *empty = create())
            setCurrent(empty);
    }
};

// The program's work: the start actions of the command line, then, for a program that stays,
// its event loop.
int runProgram(QApplication &app, TInstanceManager &instances, TProgramContext &context)
{
    // With a screen the main window exists (not shown yet) and owns the program body; an
    // unattended start has no windows.
    std::unique_ptr<TBuMainForm> window;
    std::unique_ptr<TProgram> headless;
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        window = std::make_unique<TBuMainForm>(context);
    else
        headless = std::make_unique<TProgram>(context);
    TProgram &program = window ? window->Program() : *headless;
    // With a window, a server certificate that the task leaves to the user is shown to the user.
    if (window)
        SetFtpCertConfirmer([](const TCerticateInfo &info) { return ShowConfirmCertDialog(info); });
    // a second start that the start question told to run its backup here
    program.InstanceFlags = instances.InstanceFlags & ifRunHere;
    // Messages of later starts of the user: a task file handed over, a call to the front.
    instances.SetHandlers([&program](int mode, const QString &file) { program.ReceiveCommandLine(mode, file); },
                          [&program, w = window.get()] {
                              program.AppMinimized = false;
                              if (!w)
                                  return;
                              if (!w->isVisible())
                                  w->ShowMainWindow(TMainPage::Backup);
                              w->BringToFront();
                          });
    if (window)
        InstallStartScreen(program);
    TEngineRunService runService(program.Control);
    program.Control.SetRunService(&runService);
    // With a screen a run shows its progress window and asks its questions there.
    TControlProgressHost progressHost(program.Control);
    std::unique_ptr<TRunWindows> runWindows;
    if (window) {
        runWindows = std::make_unique<TRunWindows>(context);
        runWindows->ProgressHost = &progressHost;
        runService.SetWindows(runWindows.get());
        runWindows->StaysOnTop = [&program] {
            return program.Control.ProgressStaysOnTop(program.Context.Settings.ViewSettings.StatusOnTop);
        };
        runWindows->StartIconAnimate = [w = window.get()](const QString &letter) { w->StartIconAnimate(letter); };
        runWindows->StopIconAnimate = [w = window.get()](bool normal) { w->StopIconAnimate(normal); };
        // the engine's task and total percentage in the icon's tooltip
        runWindows->ProgressInfo = [w = window.get()](const QString &name, int percent) {
            w->SetProgressInfo(QString(), name, percent);
        };
        progressHost.Windows = runWindows.get();
    }
    const int code = program.Run(QApplication::arguments().mid(1), TCmdLineContext::System(*context.Identity));
    if (program.Ends)
        return code;
    // Staying for scheduled backups: the schedule timer looks at the entries every 10 s.
    QTimer schedule;
    schedule.setInterval(10000);
    QObject::connect(&schedule, &QTimer::timeout, [&program] {
        if (program.Scheduler.ScheduleEnabled)
            program.Scheduler.ScheduleTimerTick();
    });
    schedule.start();
    program.Quit = [] { QCoreApplication::quit(); };
    if (window) {
        // the window shows the tasks of the configuration; closing it ends the program
        QApplication::setQuitOnLastWindowClosed(false);
        window->LoadTaskList();
    }

    // The session manager: a held-back end of session runs its backups at the next idle moment,
    // outside the notice; suspend and resume stop the schedule and restart it after the delay.
    win::SessionMonitor session;
    QTimer resume;
    resume.setSingleShot(true);
    QObject::connect(&resume, &QTimer::timeout, [&program] { program.ResumeTimerFired(); });
    session.QueryEndSession = [&program](bool logoff) {
        const bool allowed = program.QueryEndSession(logoff);
        if (!allowed)
            QTimer::singleShot(0, [&program] { program.AppIdle(); });
        return allowed;
    };
    session.Suspending = [&program, &resume] {
        resume.stop();
        program.PowerSuspend();
    };
    session.Resumed = [&program, &resume] {
        program.PowerResume();
        resume.start(program.ResumeInterval);
    };
    session.start();
    QObject::connect(&app, &QGuiApplication::commitDataRequest, [&session](QSessionManager &manager) {
        if (!session.query(true))
            manager.cancel();
    });
    QApplication::exec();
    program.FinishProgram();
    return program.ExitCode();
}

} // namespace

int main(int argc, char *argv[])
{
    chooseOffscreenPlatform(argc, argv);
    win::settleTempFolderVariable();
    // Verified copies keep a descriptor each between their writing and their read-back.
    win::raiseOpenFileLimit();
    QApplication app(argc, argv);
    const TFontConfigRelease fontConfig; // ends just before the application
    // The program's state: settings, folders, counters. The program body and everything it
    // starts work with this one.
    TProgramContext context;
    TProgramContextScope contextScope(context);
    // The language, before any window: the configuration file in the settings folder (or the
    // one the registry names), the text domains of the libraries.
    InitTranslation(context, GetIniPathOverride(QStringLiteral("orvane6\\")), QStringLiteral("orvane.cfg"),
                    {QLatin1String(FormKitTextDomain), QLatin1String(NetLibTextDomain),
                     QLatin1String(UnitsTextDomain)});
    // The key of the stored passwords (settings and task files); read once, never written back.
    context.PasswordKey = ReadPasswordKeyText(context.CfgFileName);
    QApplication::setApplicationName(QStringLiteral("Orvane"));
    QApplication::setApplicationVersion(QStringLiteral(ORV_VERSION));
    // The program's version facts: those compiled into it, the same whether or not a drive maps
    // the program's folder (logs, mails and the about texts show them).
    QString title, buildDate;
    InitVersionInfo(context, QStringLiteral("Orvane"), BuildVersion(), NoticeText(), 3, title, buildDate);

    // One interactive program per user: a second start hands its task file over or brings the
    // running one to the front, and ends here.
    TInstanceManager instances;
    instances.AskStart = [&context](const QString &file) {
        // without a screen nobody can answer: the start is cancelled
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            return int(sdCancel);
        return ShowStartDialog(context, GetProgramTitle(*context.Identity), file);
    };
    if (!instances.Init(QApplication::arguments().mid(1), TCmdLineContext::System(*context.Identity)))
        return 0;
    return runProgram(app, instances, context);
}
