// Program services without windows: recent task files, file types, the help file name,
// waiting with events, and date texts.
#include "foundation/ProgramSettings.h"
#include "foundation/DateTimeUtils.h"
#include "foundation/FormatSettings.h"
#include "foundation/OrvUtils.h"
#include "foundation/ProgramContext.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

namespace {
QStringList texts(const TRecentEntries &list)
{
    QStringList s;
    for (const TRecentEntry &e : list)
        s << e.Text;
    return s;
}
} // namespace

TEST(RecentFiles, InsertRecentFileRelativeToTheTaskFolder)
{
    const QString taskFolder = QStringLiteral("C:\\Tasks");
    QObject comment, tag;
    TRecentEntries list{{QStringLiteral("a.buj"), nullptr}, {QStringLiteral("; comment"), &comment},
                           {QStringLiteral("D:\\Other\\b.buj"), nullptr}};

    // New names inside the task folder are made relative; a negative index means the top.
    InsertRecentFile(list, taskFolder, QStringLiteral("c:\\tasks\\Sub\\new.buj"), -1, &tag);
    EXPECT_EQ(texts(list), (QStringList{"Sub\\new.buj", "a.buj", "; comment", "D:\\Other\\b.buj"}));
    EXPECT_EQ(list.at(0).Object, &tag);

    // An entry already listed moves to the top only for a negative index, taking the object.
    InsertRecentFile(list, taskFolder, QStringLiteral("D:\\Other\\B.BUJ"), 1, nullptr);
    EXPECT_EQ(list.size(), 4);
    EXPECT_EQ(list.at(3).Text, QStringLiteral("D:\\Other\\b.buj"));
    InsertRecentFile(list, taskFolder, QStringLiteral("D:\\Other\\b.buj"), -1, &comment);
    EXPECT_EQ(texts(list), (QStringList{"D:\\Other\\b.buj", "Sub\\new.buj", "a.buj", "; comment"}));
    EXPECT_EQ(list.at(0).Object, &comment);

    // A new entry goes to the given index; an index past the end appends.
    InsertRecentFile(list, taskFolder, QStringLiteral("C:\\Tasks\\c.buj"), 2, nullptr);
    EXPECT_EQ(list.at(2).Text, QStringLiteral("c.buj"));
    InsertRecentFile(list, taskFolder, QStringLiteral("E:\\z.buj"), 99, nullptr);
    EXPECT_EQ(list.last().Text, QStringLiteral("E:\\z.buj"));
}

TEST(FileTypes, PairsOfNameAndMask)
{
    TFileTypeItems items{{QStringLiteral("old"), QStringLiteral("*.old")}};
    SetFileTypeItems(items, QStringLiteral("Backup tasks|*.buj|all|*.*|dangling"));
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.at(0).DisplayName, QStringLiteral("Backup tasks"));
    EXPECT_EQ(items.at(0).FileMask, QStringLiteral("*.buj"));
    EXPECT_EQ(items.at(1).FileMask, QStringLiteral("*.*"));
    SetFileTypeItems(items, QString());
    EXPECT_TRUE(items.isEmpty());
}

TEST(HelpFile, NameInTheProgramFolder)
{
    const QString name = GetHelpFileName();
    EXPECT_TRUE(name.endsWith(QStringLiteral("\\orve-help.chm"))) << name.toStdString();
}

TEST(WaitSeconds, ProcessesEventsWhileWaiting)
{
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    QElapsedTimer t;
    t.start();
    WaitSeconds(0); // at least one second
    EXPECT_TRUE(ran);
    EXPECT_GE(t.elapsed(), 950);
}

TEST(DateTexts, LaterDateSortsFirst)
{
    TFormatSettings fs = TFormatSettings::Fixed();
    fs.ShortDateFormat = QStringLiteral("dd.mm.yyyy");
    fs.DateSeparator = QLatin1Char('.');
    TFormatSettingsScope scope(fs);
    struct Case
    {
        const char *a, *b;
        int sign;
    } cases[] = {
        {"02.01.2024", "01.01.2024", -1},
        {"01.01.2024 10:00", "01.01.2024 11:00", 1},
        {"05.05.2020", "05.05.2020", 0},
        {"not a date", "01.01.1900", 1}, // an unparsable text counts as 0 (1899-12-30)
        {"", "garbage", 0},
    };
    for (const Case &c : cases) {
        const int r = CompareDateTexts(QString::fromLatin1(c.a), QString::fromLatin1(c.b));
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b;
    }
}
