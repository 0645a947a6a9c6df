// A real X server for end-to-end tests: Xvfb on a free display of its own, driven by xdotool
// (both installed by scripts/setup.sh), stopped with the object.
//
//   orvtest::XServer x;
//   if (!orvtest::XServer::available()) GTEST_SKIP();
//   const QString w = x.waitForWindow("Control Panel", 60000);   // by title, visible
//   x.focus(w); x.keys({"alt+n"}); x.type("C:\\Backup");
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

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

private:
    QProcess m_process;
    QString m_display;
};

} // namespace orvtest
