// A real X server for end-to-end tests: Xvfb on a free display of its own, driven by xdotool
// (both installed by scripts/setup.sh), stopped with the object.
//
//   orvtest::XServer x;
//   if (!orvtest::XServer::available()) GTEST_SKIP();
//   const QString w = x.waitForWindow("Control Panel", 60000);   // by title, visible
//   x.focus(w); x.keys({"alt+n"}); x.type("C:\\Backup");
//
// A desktop on it when a test needs one: a window manager (openbox: frames, focus, Alt+F4) and a
// notification area (trayer, which hosts the XEmbed icons of the system tray), both installed by
// scripts/setup.sh; a screenshot of the whole screen shows what a user would see.
//
//   if (!orvtest::XServer::desktopAvailable()) GTEST_SKIP();
//   ASSERT_TRUE(x.startWindowManager()); ASSERT_TRUE(x.startTray());
//   x.activate(w); x.screenshot(dir + "/look.png");
#pragma once

#include <QMargins>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>

namespace orvtest {

class XServer
{
public:
    XServer();
    ~XServer();
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;

    // Xvfb and xdotool are installed.
    static bool available();
    // ":n", empty when the server did not start.
    QString display() const { return m_display; }

    // xdotool with the display; its standard output.
    QString xdotool(const QStringList &args) const;
    // The first visible window whose title contains the text, or is the text when exact (empty:
    // none).
    QString window(const QString &title, bool exact = false) const;
    // Waits for such a window; empty when none showed within the time.
    QString waitForWindow(const QString &title, int timeoutMs = 60000, bool exact = false) const;
    // Waits until no such window is visible.
    bool waitForNoWindow(const QString &title, int timeoutMs = 60000, bool exact = false) const;
    // Gives a window the keyboard (there is no window manager to do it).
    void focus(const QString &window) const;
    // Key presses ("alt+n", "Return", "Tab"), one after the other; the window with the keyboard
    // gets them.
    void keys(const QStringList &keys) const;
    // Types a text into the control with the keyboard.
    void type(const QString &text) const;
    // Titles of the visible windows (for messages of failed tests).
    QStringList titles() const;

    // ---- a desktop ------------------------------------------------------------------------
    // openbox and trayer are installed as well.
    static bool desktopAvailable();
    // Starts openbox on the display and waits until it manages windows; false when it did not.
    bool startWindowManager();
    // Starts trayer (a panel at the bottom right with the notification area) and waits until it
    // shows; false when it did not. Programs started afterwards find a system tray.
    bool startTray();
    // The trayer panel's window (empty without one).
    QString trayWindow() const { return m_trayWindow; }
    // The window manager gives the window the focus and raises it (a real user's click).
    void activate(const QString &window) const;
    // The window that has the keyboard now (the window manager's active window).
    QString activeWindow() const;
    // A window's title.
    QString windowName(const QString &window) const;
    // A window's place on the screen (its frame not included); empty when it is gone.
    QRect geometry(const QString &window) const;
    // The window manager's frame around a window: its decorations' left, top, right and bottom
    // widths; all 0 without a frame.
    QMargins frameExtents(const QString &window) const;
    // The point of the close button in the window manager's frame of a window (null without one).
    QPoint closeButton(const QString &window) const;
    // The windows embedded in the notification area (the icons' windows).
    QStringList trayIcons() const;
    // Mouse: moves to a point of the screen, clicks a button (1 left, 3 right) there.
    void mouseMove(const QPoint &screenPoint) const;
    void click(const QPoint &screenPoint, int button = 1) const;
    // The visible windows of a class (xdotool's --class match), topmost last.
    QStringList windowsOfClass(const QString &cls) const;
    // Saves the whole screen as a PNG; false when that failed.
    bool screenshot(const QString &pngFile) const;

private:
    QString run(const QString &program, const QStringList &args) const;
    bool startHelper(std::unique_ptr<QProcess> &process, const QString &program, const QStringList &args);
    QProcess m_process;
    QString m_display;
    std::unique_ptr<QProcess> m_wm, m_tray;
    QString m_trayWindow;
};

} // namespace orvtest
