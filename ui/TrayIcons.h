// The notification-area icons of the shell services: an icon in the system tray, identified by
// the window it reports to and a number, with a tip and balloon messages.
//
// A mouse action on the icon is posted to the window as its callback message with the icon's
// number as first parameter and the mouse message as second (0x0202 left button up, 0x0203 left
// double click, 0x0205 right button up, 0x0208 middle button up); a click on a balloon posts
// 0x0405. Every function gives False when the desktop has no system tray.
#pragma once

#include "foundation/WindowMessages.h"

#include <QIcon>
#include <QString>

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

// Mouse and balloon messages of the callback.
enum : int {
    TrayLButtonUp = 0x0202,
    TrayLButtonDblClk = 0x0203,
    TrayRButtonUp = 0x0205,
    TrayMButtonUp = 0x0208,
    TrayBalloonUserClick = 0x0405,
};
