// The notification-area icons of the shell services: an icon in the system tray, identified by
// the window it reports to and a number, with a tip and balloon messages.
//
// A mouse action on the icon is posted to the window as its callback message with the icon's
// number as first parameter and the mouse message as second (0x0202 left button up, 0x0203 left
// double click, 0x0205 right button up, 0x0208 middle button up); a click on a balloon posts
// 0x0405. Every function gives False when the desktop has no system tray.
//
// When the environment variable ORVANE_TRAY_LOG names a file, every call is also appended to it
// as one line, and the file stands in for the system tray where the desktop has none (the calls
// then succeed as they would with one). A line is the operation ("add", "balloon", "tip",
// "image", "delete"), the icon's number, then the fields of the operation, separated by tabs:
// "add" id sound title text tip; "balloon" id sound title text; "tip" id tip; "image" id;
// "delete" id. Texts are cut to the lengths of the shell's fields (tip 127, title 63, text 255
// characters) and written with "\r", "\n", "\t" and "\\" for CR, LF, tab and backslash.
#pragma once

#include "foundation/WindowMessages.h"

#include <QIcon>
#include <QMenu>
#include <QString>

// A system tray holds icons on this desktop (or the file of ORVANE_TRAY_LOG stands in for one).
bool TrayAvailable();

bool AddTrayIcon(const TWindowHandle &Window, int Id, int CallbackMessage, bool Sound, const QString &Tip,
                 const QString &BalloonText, const QString &BalloonTitle, const QIcon &BalloonIcon, const QIcon &Icon);
bool AddTrayIconSimple(const TWindowHandle &Window, int Id, int CallbackMessage, bool Sound, const QString &Tip,
                       const QString &BalloonText, const QString &BalloonTitle, const QIcon &Icon);
// Shows a balloon with the icon's own image; nothing when Title is empty.
bool ShowTrayBalloon(const TWindowHandle &Window, int Id, const QString &Title, bool Sound, const QString &Text);
// Changes the image and/or the tip, each when given.
bool ModifyTrayIcon(const TWindowHandle &Window, int Id, const QIcon &Icon, const QString &Tip);
bool SetTrayIcon(const TWindowHandle &Window, int Id, const QIcon &Icon);
bool DeleteTrayIcon(const TWindowHandle &Window, int Id);
// The menu the desktop opens on the icon itself (a right click; the icon's window still gets its
// message); null removes it.
bool SetTrayIconMenu(const TWindowHandle &Window, int Id, QMenu *Menu);

// Mouse and balloon messages of the callback.
enum : int {
    TrayLButtonUp = 0x0202,
    TrayLButtonDblClk = 0x0203,
    TrayRButtonUp = 0x0205,
    TrayMButtonUp = 0x0208,
    TrayBalloonUserClick = 0x0405,
};
