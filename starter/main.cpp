// Program body of OrvStarter.
#include "StarterConsts.h"
#include "StarterMain.h"
#include "StarterRun.h"
#include "StarterSettings.h"

#include "foundation/InitProg.h"
#include "foundation/LangUtils.h"
#include "foundation/OrvUtils.h"
#include "foundation/UnicodeIniFile.h"
#include "foundation/ProgramContext.h"
#include "foundation/WinTask.h"
#include "foundation/FileUtils.h"
#include "tasks/FtpSettings.h"
#include "ui/PasswordDlg.h"
#include "ui/SelectDlg.h"
#include "ui/ShowMessageDlg.h"
#include "ui/StartStyle.h"
#include "ui/StyleUtils.h"

#include "platform/HostFileIo.h"
#include "platform/WinPath.h"
#include "platform/WinSystem.h"

#include <QApplication>

#include <cstdio>

namespace {

// No one can answer a question of an unattended run without a screen.
bool HasScreen() { return QGuiApplication::platformName() != QLatin1String("offscreen"); }

} // namespace

int main(int argc, char *argv[])
{
    // Without a display the program runs on the offscreen platform.
    win::chooseOffscreenWithoutDisplay(false);
    win::settleTempFolderVariable();
    QApplication app(argc, argv);
    // The program's state (settings, folders) that the shared parts read.
    TProgramContext context;
    TProgramContextScope contextScope(context);
    // The language, before any window: the configuration file in the settings folder (or the
    // one the registry names), the text domains of the libraries.
    InitTranslation(context, GetIniPathOverride(QStringLiteral("orvane6\\")), QStringLiteral("orvane.cfg"),
                    {QLatin1String(FormKitTextDomain), QLatin1String(NetLibTextDomain),
                     QLatin1String(UnitsTextDomain)});
    // The key of the stored passwords: the backup program's setting in the same configuration file.
    context.PasswordKey = ReadPasswordKeyText(context.CfgFileName);
    QApplication::setApplicationName(QStringLiteral("OrvStarter"));
    QApplication::setApplicationVersion(QStringLiteral(ORV_VERSION));
    // The program's version facts: those compiled into it, the same whether or not a drive maps
    // the program's folder (logs, mails and the about texts show them).
    QString title, buildDate;
    InitVersionInfo(context, QStringLiteral("OrvStarter"), BuildVersion(), NoticeText(), 3, title, buildDate);

    TStarterOptions options = ParseStarterCommandLine(QApplication::arguments().mid(1));
    const TStarterPaths paths = SetupStarterPaths(options, win::fromHostPath(QApplication::applicationDirPath()),
                                                  QApplication::applicationDirPath());
    TStarterSettings settings;
    ReadStarterSettings(context.PasswordKey, paths.IniName, options.LastTask, settings);
    // The pass phrase of the client key, should the error mail's TLS use one: the backup
    // program's setting.
    if (FileExists(paths.OrvSettingsFile))
        context.ClientCerts->KeyPassphrase = ReadCertKeyPassphrase(context.PasswordKey, *TUnicodeIniFile::CreateForRead(paths.OrvSettingsFile));

    TStarterRun run;
    run.Program = &context;
    run.OrvPath = paths.OrvPath;
    run.AIniPath = paths.AIniPath;
    run.LogName = paths.LogName;
    run.SettingsFile = paths.IniName;
    run.SettingsFolder = paths.SettingsFolder;
    run.MailData = settings.Mail;
    run.ProcessMessages = [] { QCoreApplication::processEvents(); };
    run.ShowError = [](const QString &text) {
        if (HasScreen())
            ErrorDialog(text);
        else
            std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    };
    run.AskPassword = [](const QString &prompt, QString &password) {
        return HasScreen()
               && InputPasswordStrAt(QPoint(-1, -1), QStringLiteral("OrvStarter"), prompt, password);
    };
    run.AskAction = [](const QString &groups, bool &terminate) {
        if (!HasScreen())
            return -1;
        using namespace StarterConsts;
        const int r = ShowSelectDialog(QStringLiteral("Orvane"), rsStartAsUser() + QLatin1Char('\n') + groups,
                                       TMsgDlgType::Confirmation, TFontStyles{TFontStyle::Bold},
                                       {rsOnlyBackup(), rsBackupStandby(), rsBackupHibernate(), rsBackupLogoff(),
                                        rsBackupRestart(), rsBackupShutdown()},
                                       rsTerminateAll(), 200);
        if (r < 0)
            return -1;
        terminate = r >= 256;
        return r & 0xFF;
    };
    if (run.CheckForce(options, settings))
        return run.ExitCode();

    // The style as the backup program starts with it: the option, or its view setting "Allow
    // dark mode" (on unless switched off) with the system's choice.
    SetDarkStyleName(DarkStyleName);
    ApplyStartStyle(options.UseDarkMode, ReadIniBool(context.CfgFileName, QStringLiteral("Config"), QStringLiteral("DarkMode"), true));
    std::unique_ptr<TWinTaskScheduler> scheduler;
    quint32 schedStatus = 0;
    try {
        schedStatus = OpenTaskScheduler(scheduler);
    } catch (const Exception &) {
        schedStatus = 0x80004005u;
        scheduler.reset();
    }
    TMainForm window(settings, paths, run);
    window.StarterExe = win::fromHostPath(QApplication::applicationFilePath());
    if (window.StarterExe.isEmpty())
        window.StarterExe = QApplication::applicationFilePath();
    window.BuildDate = buildDate;
    window.TaskScheduler = int(schedStatus) >= 0 ? scheduler.get() : nullptr;
    window.TaskSchedStatus = schedStatus;
    window.TaskIndex = settings.IndexOfGroup(settings.LastTask);
    if (settings.Left >= 0 && settings.Top >= 0)
        window.move(settings.Left, settings.Top);
    if (settings.Width > 0 && settings.Height > 0)
        window.resize(settings.Width, settings.Height);
    window.show();
    return app.exec();
}
