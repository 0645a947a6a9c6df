// One-line text prompts of the list dialogs: the string input (new and changed list entries)
// and the text input (history entries).
#pragma once

#include <QPoint>
#include <QString>

bool ListDlgInputString(const QPoint &pos, const QString &title, const QString &desc, QString &text);
bool ListDlgInputText(const QPoint &pos, const QString &title, const QString &desc, QString &text);
