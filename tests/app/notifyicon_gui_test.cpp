// The notification icon's balloons, observed through the notification-area layer (its log file
// stands in for a system tray offscreen): a command-line run adds the icon with the kind of run
// and its tasks, the start-up of the automatic backups says what the program does next, and a
// window closed into the background says that the program stays. The preferences decide whether
// a balloon shows and whether it may sound; "nosound" silences a run.
#include "app/MainConsts.h"
#include "app/MainForm.h"
#include "app/MainWindowModel.h"

#include "foundation/OrvUtils.h"
#include "foundation/UnicodeIniFile.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "support/OwnProgramContext.h"
#include "support/gui/ModalDriver.h"

#include <QCheckBox>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// One line of the layer's log: the operation and its fields (texts unescaped).
struct TrayCall
{
    QString op;
    QStringList fields; // after the icon's number
};

QString unescape(const QString &s)
{
    QString r;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('\\') && i + 1 < s.size()) {
            const QChar c = s[++i];
            r += c == QLatin1Char('r') ? QChar(u'\r') : c == QLatin1Char('n') ? QChar(u'\n') : c == QLatin1Char('t') ? QChar(u'\t') : c;
        } else {
            r += s[i];
        }
    }
    return r;
}

// The balloons the program asked for: "add" with a title, and "balloon".
struct Balloon
{
    QString title, text;
    bool sound = false;
    bool operator==(const Balloon &o) const { return title == o.title && text == o.text && sound == o.sound; }
};

std::ostream &operator<<(std::ostream &os, const Balloon &b)
{
    return os << '{' << b.title.toStdString() << " | " << b.text.toStdString() << " | sound " << b.sound << '}';
}

class Runs : public TRunService
{
public:
    QStringList files;
    TBuResult result = TBuResult::OK;
    TBuResult DoBackupJob(const TRunRequest &job) override
    {
        files << job.TaskFile;
        return result;
    }
    TBuResult RunToolTasks(TToolKind, const QString &tasks, const TRunRequest &) override
    {
        files << tasks;
        return TBuResult::OK;
    }
};

const QString Ini = QStringLiteral("C:\\Cfg\\orvane.ini");

class NotifyIcon : public ::testing::Test
{
protected:
    void SetUp() override
    {
        log = dir.path() + QStringLiteral("/tray.log");
        qputenv("ORVANE_TRAY_LOG", log.toLocal8Bit());
        drives.write(QStringLiteral("C:\\Tasks\\a.buj"), "[Global]\r\nDestination=C:\\Backup\\\r\n");
    }
    void TearDown() override
    {
        orvtest::closeLeftoverWindows();
        form.reset();
        qunsetenv("ORVANE_TRAY_LOG");
    }
    void writeIni(const QByteArray &config)
    {
        drives.write(Ini, "[Config]\r\nJobDir=C:\\Tasks\\\r\nProtDir=C:\\Logs\\\r\n" + config
                              + "[MyBackup]\r\nCount=1\r\nTask0=a.buj\r\n");
    }
    // The program's start with these options; true when it ended.
    bool start(const QStringList &options)
    {
        form = std::make_unique<TBuMainForm>(own.program);
        form->Control().SetRunService(&runs);
        form->Program().WaitSeconds = [this](int s) { waited += s; };
        TCmdLineContext context;
        form->Program().Run(QStringList{QStringLiteral("/ini:") + Ini, QStringLiteral("/noupdate")} + options, context);
        return form->Program().Ends;
    }
    QList<TrayCall> calls() const
    {
        QFile f(log);
        QList<TrayCall> r;
        if (!f.open(QIODevice::ReadOnly))
            return r;
        for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            QStringList parts = line.split(QLatin1Char('\t'));
            TrayCall c{parts.takeFirst(), {}};
            EXPECT_EQ(parts.value(0), QStringLiteral("1")) << "the icon's number";
            for (qsizetype i = 1; i < parts.size(); ++i)
                c.fields << unescape(parts[i]);
            r << c;
        }
        return r;
    }
    QList<Balloon> balloons() const
    {
        QList<Balloon> r;
        for (const TrayCall &c : calls())
            if ((c.op == QLatin1String("add") || c.op == QLatin1String("balloon")) && !c.fields.value(1).isEmpty())
                r << Balloon{c.fields.value(1), c.fields.value(2), c.fields.value(0) == QLatin1String("1")};
        return r;
    }
    // The tip of the last "add".
    QString lastAddedTip() const
    {
        QString tip;
        for (const TrayCall &c : calls())
            if (c.op == QLatin1String("add"))
                tip = c.fields.value(3);
        return tip;
    }

    orvtest::TempDir dir;
    orvtest::TempDrives drives;
    QString log;
    Runs runs;
    int waited = 0;
    orvtest::OwnProgramContext own;
    std::unique_ptr<TBuMainForm> form;
};

} // namespace

// A command-line run adds the icon with a balloon "Orvane" over the kind of run and its tasks,
// the program title as tip. No balloon when notifications are off (also when an older
// configuration turned the hints off and has no key of its own); no sound when sounds are off
// or the run was told "nosound".
TEST_F(NotifyIcon, CommandLineRunShowsItsBalloonAsThePreferencesAllow)
{
    const QString title = ProgramVersionText(3);
    const struct Case
    {
        const char *config;
        QStringList options;
        const char *kind;
        bool balloon, sound;
    } cases[] = {
        {"", {"/force", "a"}, "Backup task", true, true},
        {"ShowNotifications=1\r\nPlaySound=0\r\n", {"/force", "a"}, "Backup task", true, false},
        {"ShowNotifications=1\r\nPlaySound=1\r\n", {"/force", "a", "/nosound"}, "Backup task", true, false},
        {"ShowNotifications=0\r\nPlaySound=1\r\n", {"/force", "a"}, "Backup task", false, false},
        {"ShowHints=0\r\n", {"/force", "a"}, "Backup task", false, false},
        {"ShowHints=0\r\nShowNotifications=1\r\n", {"/force", "a"}, "Backup task", true, true},
        {"", {"/restore", "r"}, "Restore task", true, true},
        {"", {"/verify", "v"}, "Verify task", true, true},
        {"", {"/clean", "c"}, "Cleanup task", true, true},
        {"PlaySound=0\r\n", {"/clean", "c"}, "Cleanup task", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.config) + " " + c.options.join(QLatin1Char(' ')).toStdString());
        QFile::remove(log);
        writeIni(c.config);
        ASSERT_TRUE(start(c.options));
        EXPECT_EQ(runs.files.size(), 1);
        runs.files.clear();
        const QString text = title + QStringLiteral("\r\n") + QLatin1String(c.kind) + QStringLiteral(": \r\n- ")
                             + c.options[1];
        const QList<Balloon> expected = c.balloon ? QList<Balloon>{Balloon{QStringLiteral("Orvane"), text, c.sound}}
                                                  : QList<Balloon>{};
        EXPECT_EQ(balloons(), expected);
        EXPECT_EQ(lastAddedTip(), title);
        EXPECT_TRUE(form->InTaskBar());
        form.reset();
        ASSERT_FALSE(calls().isEmpty());
        EXPECT_EQ(calls().constLast().op, QStringLiteral("delete")) << "the icon goes with the program";
    }
}

// The task list of the balloon: automatic backups by number, long lists cut with " ff." at the
// length the balloon can hold.
TEST_F(NotifyIcon, BalloonOfARunNamesItsTasksWithinTheBalloonsLength)
{
    writeIni("");
    ASSERT_TRUE(start({QStringLiteral("/force"), QStringLiteral("#")}));
    ASSERT_EQ(balloons().size(), 1);
    EXPECT_TRUE(balloons()[0].text.endsWith(QStringLiteral("Backup task: \r\n- all Automatic backups")))
        << balloons()[0].text.toStdString();
    form.reset();

    QFile::remove(log);
    QStringList many;
    for (int i = 0; i < 30; ++i)
        many << QStringLiteral("C:\\Tasks\\task-number-%1").arg(i);
    ASSERT_TRUE(start(QStringList{QStringLiteral("/force")} + many));
    ASSERT_EQ(balloons().size(), 1);
    const QString text = balloons()[0].text;
    EXPECT_EQ(text, MakeTrayTip(ProgramVersionText(3), QStringLiteral("Backup task"), many.join(QLatin1Char(','))));
    EXPECT_LT(text.size(), 256);
    EXPECT_TRUE(text.contains(QStringLiteral("\r\n- C:\\Tasks\\task-number-0\r\n"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral(" ff."))) << text.toStdString();
}

// The main window closed into the background: the icon is added anew with the program title as
// tip and the balloon "Orvane" / "will remain active ..." when notifications are on.
TEST_F(NotifyIcon, WindowClosedIntoTheBackgroundSaysTheProgramStays)
{
    const struct Case
    {
        const char *config;
        bool balloon, sound;
    } cases[] = {
        {"", true, true},
        {"PlaySound=0\r\n", true, false},
        {"ShowNotifications=0\r\n", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.config);
        QFile::remove(log);
        writeIni(c.config);
        ASSERT_FALSE(start({}));
        ASSERT_TRUE(form->isVisible());
        // the window's own start adds the icon without a balloon
        EXPECT_EQ(balloons(), QList<Balloon>{});
        EXPECT_TRUE(form->InTaskBar());
        ASSERT_TRUE(form->cbSysTray->isEnabled()) << "the layer's log stands in for a notification area";
        form->cbSysTray->setChecked(true);
        form->close();
        EXPECT_FALSE(form->isVisible());
        EXPECT_TRUE(form->InTaskBar());
        const QList<Balloon> expected =
            c.balloon ? QList<Balloon>{Balloon{QStringLiteral("Orvane"),
                                               QStringLiteral("will remain active to perform scheduled backups!"), c.sound}}
                      : QList<Balloon>{};
        EXPECT_EQ(balloons(), expected);
        EXPECT_EQ(lastAddedTip(), ProgramVersionText(3));
        // shown again and closed for good: no balloon, the icon goes
        form->cbSysTray->setChecked(false);
        form->EndProgram();
        EXPECT_EQ(balloons(), expected);
        form.reset();
    }
}

// The start-up of the automatic backups: a balloon on the existing icon says that the program
// looks for due backups, then either that it stays (a schedule waits, or "stay") or that it ends,
// and then the balloon is left a few seconds before the program goes. Without notifications
// nothing is said and nothing waited for.
TEST_F(NotifyIcon, StartOfTheAutomaticBackupsSaysWhatComesNext)
{
    const QString checking = QStringLiteral("is checking for pending backups!");
    const struct Case
    {
        const char *config;
        QStringList options;
        bool ends;
        QStringList texts;
        int waited;
    } cases[] = {
        {"Startup=0\r\n", {"/auto"}, true, {checking, "is closed because there are no more pending backups this day!"}, 5},
        {"Startup=0\r\n", {"/auto", "/stay"}, false, {checking, "will remain active to perform scheduled backups!"}, 0},
        {"Startup=0\r\nShowNotifications=0\r\n", {"/auto"}, true, {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.options.join(QLatin1Char(' ')).toStdString() + " " + c.config);
        QFile::remove(log);
        waited = 0;
        writeIni(c.config);
        EXPECT_EQ(start(c.options), c.ends);
        QStringList texts;
        for (const Balloon &b : balloons()) {
            EXPECT_EQ(b.title, QStringLiteral("Orvane"));
            texts << b.text;
        }
        EXPECT_EQ(texts, c.texts);
        // the balloons go to the icon that the window added at its start
        for (const TrayCall &call : calls())
            if (call.op == QLatin1String("add")) {
                EXPECT_TRUE(call.fields.value(1).isEmpty());
            }
        EXPECT_EQ(waited, c.waited);
        if (!c.ends)
            form->EndProgram();
        form.reset();
    }
}
