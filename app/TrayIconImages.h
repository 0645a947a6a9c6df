// The images of the notification icon, drawn by the program: the normal icon in three colours
// ("BIC" white arrow, "BICC" yellow arrow, "BICB" old style), the error icon "BICA", the still
// icons of the tools ("RIC", "VIC", "CIC") and six animation frames per kind of run (letter + "M" +
// digit: "BM0" .. "BM5", "RM0" .. "CM5"). Large images for monitors of 192 pixels per inch and more.
#pragma once

#include <QIcon>
#include <QString>

// The icon of a name above; an unknown name gives a null icon.
QIcon TrayIconImage(const QString &name, bool large = false);
// The name of the normal icon of an "OldIcon" choice (0 white, 1 yellow, 2 old style).
QString NotifyIconName(int oldIcon);
// The frame of a run's animation (letter "B", "R", "V" or "C"; frame 0 .. 5).
QString AnimationFrameName(const QString &letter, int frame);
