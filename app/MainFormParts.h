// Small helpers the source files of the main window share: its menu items, the role that marks
// comment lines of the task list, colours and fonts of its labels.
#pragma once

#include "ui/Graphics.h"

#include <QAction>
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QMenu>
#include <QString>

namespace mainform {

inline const QString CrLf = QStringLiteral("\r\n");

// The task list marks its comment lines with this item role.
constexpr int CommentRole = Qt::UserRole + 1;

// A colour stored as blue-green-red value.
inline QColor qcolor(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// A menu item with its object name.
inline QAction *item(QMenu *menu, const QString &name, const QString &caption, bool enabled = true)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(name);
    a->setEnabled(enabled);
    return a;
}

// Fonts are given in pixels or in points.
inline void scaleFont(QFont &font, double factor)
{
    if (font.pixelSize() > 0)
        font.setPixelSize(qRound(font.pixelSize() * factor));
    else if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * factor);
}

// A one-line label showing as much of its text as fits; the whole text in its hint.
inline void setElided(QLabel *l, const QString &text)
{
    const QString shown = l->fontMetrics().elidedText(text, Qt::ElideRight, qMax(0, l->width() - 2));
    l->setText(shown);
    if (shown != text)
        l->setToolTip(text);
}

} // namespace mainform
