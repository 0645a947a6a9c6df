// The folder entry as a file-manager action: the file lands in the data folder's
// "file-manager/actions", its command line quotes a program path as the desktop entry format
// asks (and escapes it once more as a string value), and removing it leaves no file.
#include "platform/WinFolderAction.h"

#include "support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

TEST(FolderAction, WrittenQuotedAndRemoved)
{
    orvtest::TempDir data;
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    const struct
    {
        const char *program, *exec;
    } cases[] = {
        {"/opt/orvane/orvane", "Exec=/opt/orvane/orvane /hide /dir:%f\n"},
        {"/opt/My Apps/orvane", "Exec=\"/opt/My Apps/orvane\" /hide /dir:%f\n"},
        {"/opt/a\"b$c/orvane", "Exec=\"/opt/a\\\\\"b\\\\$c/orvane\" /hide /dir:%f\n"},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(win::writeFolderAction(QStringLiteral("test-entry"), QStringLiteral("Back up\nthis"),
                                         QStringLiteral("orvane"), QString::fromUtf8(c.program),
                                         QStringLiteral("/hide /dir:%f")),
                  0u);
        const QString file = win::folderActionFile(QStringLiteral("test-entry"));
        EXPECT_EQ(file, data.path() + QStringLiteral("/file-manager/actions/test-entry.desktop"));
        const QString text = QString::fromUtf8(orvtest::readFile(file));
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.exec))) << qPrintable(text);
        EXPECT_TRUE(text.contains(QStringLiteral("Name=Back up\\nthis\n"))) << qPrintable(text);
        EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\nType=Action\n"))) << qPrintable(text);
    }
    EXPECT_TRUE(win::folderActionExists(QStringLiteral("test-entry")));
    EXPECT_EQ(win::removeFolderAction(QStringLiteral("test-entry")), 0u);
    EXPECT_FALSE(win::folderActionExists(QStringLiteral("test-entry")));
    EXPECT_EQ(win::removeFolderAction(QStringLiteral("test-entry")), 0u);
    if (saved.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", saved);
}

} // namespace
