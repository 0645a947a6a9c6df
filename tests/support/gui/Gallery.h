// The gallery: opens windows, checks and shoots each, and follows the buttons that open further
// windows (captions ending in "...") to the dialogs behind them.
//
//     orvtest::Gallery g(QStringLiteral("dark-de"));
//     g.open([&] { form->EditSettings(0); }, QStringLiteral("prefs-view"));   // modal or not
//     g.visit(form.get(), QStringLiteral("mainwindow"));                    // a window already open
//
// Every window it meets gets the screenshot checks (controls inside the window, captions not cut
// off, no shared accelerator), no overlapping controls, and the keyboard checks: Tab reaches every
// enabled control once, no push button is auto-default and at most one has the Default role, and
// Esc closes a form that has a visible Cancel button. Its pages (tabs, the page list of a settings
// dialog) are shot one by one. The PNGs go to <build>/screenshots/gallery/<tag>-<name>-<scale>.png.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

class QAbstractButton;
class QWidget;

namespace orvtest {

// Visible sibling controls (buttons, labels, edits, lists) whose rectangles overlap.
void checkNoOverlap(QWidget *window);
// The keyboard checks above, except Esc (the gallery checks that when it closes the window).
void checkKeyboard(QWidget *window);

class Gallery
{
public:
    explicit Gallery(const QString &tag);

    // Checks and shoots an open window and its pages, then opens what its "..." buttons open,
    // down to `depth` levels of windows.
    void visit(QWidget *window, const QString &name, int depth = 2);
    // Runs opener, which opens a window (modal or not), visits it and closes it with Esc (or its
    // close box). False when no new window showed.
    bool open(const std::function<void()> &opener, const QString &name, int depth = 2);

    // Buttons the gallery leaves alone (they start programs, runs or deletions).
    std::function<bool(QAbstractButton *)> skip;
    // Findings (a part of their message) that are known and left to the windows' owners: they
    // are printed, not failed.
    QStringList known;
    // Buttons without "..." that open windows too.
    std::function<bool(QAbstractButton *)> follow;
    // Names of the PNGs written.
    QStringList shots() const { return m_shots; }

private:
    void shootAll(QWidget *window, const QString &name);
    void shootOne(QWidget *window, const QString &name);
    void followButtons(QWidget *window, const QString &name, int depth);
    QString m_tag;
    QStringList m_shots;
    QSet<QString> m_seen;   // nested windows already visited (by class and title)
    QSet<QAbstractButton *> m_pressed;
};

} // namespace orvtest
