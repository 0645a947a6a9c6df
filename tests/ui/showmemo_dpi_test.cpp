// The viewer's dialog conventions on a monitor of 144 pixels per inch that Qt does not scale
// (CTest runs this file with Qt's high-DPI scaling off, as a program unaware of the monitor's
// density sees it): the button glyphs grow with the monitor unless the program was started with
// "noscale"; while a screen reader runs, the status texts are reached with the Tab key.
#include "support/gui/GuiScreens.h"
#include "foundation/ProgramContext.h"
#include "ui/Application.h"
#include "ui/ShowMemo.h"
#include "ui/WinUtils.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

ORV_GUI_SCREENS("one-screen-144");

TEST(ViewerConventions, GlyphsFollowTheMonitorUnlessStartedWithNoscale)
{
    ASSERT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), 1.0);
    ASSERT_EQ(MonitorPpi(nullptr), 144);
    ASSERT_EQ(Application().Tag(), 0);
    TShowTextDialog scaled;
    Application().SetTag(1); // "noscale"
    TShowTextDialog kept;
    Application().SetTag(0);
    for (const char *name : {"OpenBtn", "UpdateBtn", "PrintBtn", "DeleteBtn", "SearchBtn", "PrevSectBtn", "NextErrBtn",
                             "CloseBtn"}) {
        const QSize design = kept.findChild<QAbstractButton *>(QLatin1String(name))->iconSize();
        const QSize monitor = scaled.findChild<QAbstractButton *>(QLatin1String(name))->iconSize();
        EXPECT_EQ(monitor, design * 3 / 2) << name;
    }
}

TEST(ViewerConventions, StatusTextsAreTabStopsWhileAScreenReaderRuns)
{
    for (const bool reader : {false, true}) {
        TProgramContext context;
        context.ScreenReaderActive = reader;
        TProgramContextScope scope(context);
        TShowTextDialog viewer;
        // the Tab chain from the editor reaches the status line only with a screen reader
        bool reached = false;
        for (QWidget *w = viewer.Memo->nextInFocusChain(); w != viewer.Memo; w = w->nextInFocusChain())
            if ((w == viewer.StatusPanel0 || w == viewer.StatusPanel1) && (w->focusPolicy() & Qt::TabFocus))
                reached = true;
        EXPECT_EQ(reached, reader);
        EXPECT_TRUE(viewer.Memo->focusPolicy() & Qt::TabFocus) << reader;
    }
}
