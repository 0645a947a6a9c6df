// The notification-area layer with its log standing in for the system tray (offscreen has none):
// what each call leaves in the log, the shell's field lengths, the balloon only with a title, and
// the icons keyed by window and number.
#include "ui/TrayIcons.h"

#include "support/TestSupport.h"

#include <QFile>
#include <QObject>

#include <gtest/gtest.h>

namespace {

class TrayLayer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        log = dir.path() + QStringLiteral("/tray.log");
        qputenv("ORVANE_TRAY_LOG", log.toLocal8Bit());
    }
    void TearDown() override { qunsetenv("ORVANE_TRAY_LOG"); }
    QStringList lines() const
    {
        QFile f(log);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    orvtest::TempDir dir;
    QString log;
    QObject window;
};

} // namespace

TEST_F(TrayLayer, CallsAreLoggedWithTheShellsFieldLengths)
{
    const TWindowHandle w(&window);
    ASSERT_TRUE(TrayAvailable());
    const QString longTitle(80, QLatin1Char('T')), longText(300, QLatin1Char('x')), longTip(200, QLatin1Char('p'));
    ASSERT_TRUE(AddTrayIcon(w, 3, WM_USER + 1, true, longTip, longText, longTitle, QIcon(), QIcon()));
    EXPECT_FALSE(AddTrayIcon(w, 3, WM_USER + 1, true, QString(), QString(), QString(), QIcon(), QIcon()))
        << "the icon exists already";
    // CR LF, tab and backslash are written escaped, one call per line
    EXPECT_TRUE(ShowTrayBalloon(w, 3, QStringLiteral("Orvane"), false, QStringLiteral("a\r\nb\tc\\d")));
    EXPECT_TRUE(ShowTrayBalloon(w, 3, QString(), true, QStringLiteral("no title: no balloon")));
    EXPECT_TRUE(ModifyTrayIcon(w, 3, QIcon(), QStringLiteral("tip")));
    EXPECT_FALSE(ShowTrayBalloon(w, 4, QStringLiteral("Orvane"), false, QStringLiteral("another number")));
    EXPECT_TRUE(DeleteTrayIcon(w, 3));
    EXPECT_FALSE(DeleteTrayIcon(w, 3));
    const QStringList expected = {
        QStringLiteral("add\t3\t1\t") + longTitle.left(63) + QLatin1Char('\t') + longText.left(255) + QLatin1Char('\t')
            + longTip.left(127),
        QStringLiteral("balloon\t3\t0\tOrvane\ta\\r\\nb\\tc\\\\d"),
        QStringLiteral("tip\t3\ttip"),
        QStringLiteral("delete\t3"),
    };
    EXPECT_EQ(lines(), expected);
}

TEST_F(TrayLayer, IconWithoutTitleHasNoBalloonAndGoesWithItsWindow)
{
    auto *owner = new QObject;
    const TWindowHandle w(owner);
    ASSERT_TRUE(AddTrayIconSimple(w, 1, 0, true, QStringLiteral("tip"), QStringLiteral("text"), QString(), QIcon()));
    EXPECT_EQ(lines(), QStringList{QStringLiteral("add\t1\t1\t\t\ttip")});
    delete owner;
    // the window went: so did its icon
    EXPECT_FALSE(ShowTrayBalloon(w, 1, QStringLiteral("Orvane"), false, QStringLiteral("late")));
    EXPECT_FALSE(AddTrayIcon(TWindowHandle(), 1, 0, false, QString(), QString(), QString(), QIcon(), QIcon()));
    EXPECT_EQ(lines().size(), 1);
}
