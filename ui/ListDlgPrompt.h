// The plain one-line input box (the folder picker asks for a new folder's name with it).
#pragma once

#include <QPoint>
#include <QString>

bool ListDlgInputString(const QPoint &pos, const QString &title, const QString &desc, QString &text);
