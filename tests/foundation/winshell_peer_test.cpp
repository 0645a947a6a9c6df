// Shell links are desktop entries that the freedesktop validator accepts and that read back.
#include "foundation/WinShell.h"
#include "platform/WinPath.h"
#include "support/TestSupport.h"

#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Runs desktop-file-validate; empty when the file passes, else its complaints.
QString validate(const QString &hostFile)
{
    QProcess p;
    p.start(QStringLiteral("desktop-file-validate"), {hostFile});
    // waitForFinished also returns false when the program could not be started, so a system
    // without the validator fails the test with this text.
    if (!p.waitForFinished(30000))
        return QStringLiteral("validator did not finish");
    const QString out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    // An exit code of 0 is not enough: output with "error:" fails the file too. Other remarks,
    // such as hints, are let through.
    return p.exitCode() == 0 && !out.contains(QLatin1String("error:")) ? QString() : out;
}

} // namespace

TEST(ShellLinks, DesktopEntriesPassTheValidatorAndReadBack)
{
    orvtest::TempDir dir;
    const QString folder = win::fromHostPath(dir.path());
    // Each case is written and read back, so the inputs are also the expected results. In
    // "100%.buj" the percent sign would start a field code in an Exec line, so it has to be stored
    // doubled and undone on reading.
    struct Case
    {
        QString name;
        QString target, arguments, workingDir, description;
        bool runAsAdmin;
    } cases[] = {
        {QStringLiteral("Daily backup.lnk"), folder + QStringLiteral("\\Program Files\\orvane.exe"),
         QStringLiteral("\"C:\\Users\\me\\Tasks\\daily 100%.buj\" /auto /end:shutdown"), folder,
         QStringLiteral("Starts the daily backup"), false},
        // Characters the Exec line must quote or escape, a description with a line break.
        {QStringLiteral("Weird $name `x`.lnk"), folder + QStringLiteral("\\bin\\tool"),
         QStringLiteral("a\\b \"c d\" $HOME `id` 'q' %f ; & | *"), QString(),
         QStringLiteral("line one\nline two \\ back"), true},
        {QStringLiteral("plain.lnk"), QStringLiteral("C:\\usr\\bin\\true"), QString(), QString(), QString(), false},
    };
    for (const Case &c : cases) {
        const QString link = folder + u'\\' + c.name;
        ASSERT_EQ(CreateShellLink(link, c.target, c.arguments, c.workingDir, c.description, c.target, 3, c.runAsAdmin), 0)
            << qPrintable(c.name);
        // A link named "plain.lnk" lies on the disk as "plain.desktop". The name is copied first
        // because replace changes the string it is called on.
        const QString host = win::toHostPath(folder) + u'/' + QString(c.name).replace(QLatin1String(".lnk"), QLatin1String(".desktop"));
        ASSERT_TRUE(QFileInfo(host).isFile()) << qPrintable(host);
        EXPECT_TRUE(QFileInfo(host).isExecutable());
        EXPECT_EQ(validate(host), QString()) << qPrintable(orvtest::readFile(host));

        QString target, arguments, workingDir, description;
        // Starts as the opposite of the expected value, so the check passes only if the call sets
        // it.
        bool runAsAdmin = !c.runAsAdmin;
        ASSERT_EQ(ReadShellLink(link, target, arguments, workingDir, description, runAsAdmin), 0);
        EXPECT_EQ(target, c.target);
        EXPECT_EQ(arguments, c.arguments);
        EXPECT_EQ(workingDir, c.workingDir);
        EXPECT_EQ(description, c.description);
        EXPECT_EQ(runAsAdmin, c.runAsAdmin);
        // The kind is asked for under the .lnk name, although the file on the disk has the other
        // ending.
        EXPECT_EQ(GetExeType(link), 1);
    }
}
