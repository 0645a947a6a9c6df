// The main window's screenshot tests: a PNG of a window, and the named controls whose caption is
// wider than the control.
#pragma once

#include "support/gui/ModalDriver.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

namespace mainshots {

inline void save(QWidget *w, const QString &name)
{
    const QString path = orvtest::ModalDriver::screenshotDir() + QLatin1Char('/') + name + QStringLiteral(".png");
    EXPECT_TRUE(w->grab().save(path)) << path.toStdString();
}

// Visible controls whose caption is wider than the control.
inline QStringList clipped(QWidget *root)
{
    QStringList out;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->isVisible() || w->objectName().isEmpty())
            continue;
        QString text;
        int room = w->width();
        if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            text = b->text().remove(QLatin1Char('&'));
            room -= qobject_cast<QCheckBox *>(w) ? 22 : 8;
            if (!b->icon().isNull() && qobject_cast<QCheckBox *>(w) == nullptr && w->height() < 40)
                room -= b->iconSize().width() + 4;
        } else if (auto *l = qobject_cast<QLabel *>(w)) {
            if (l->wordWrap() || !l->pixmap().isNull())
                continue;
            text = l->text();
            room -= 2;
        } else {
            continue;
        }
        if (text.isEmpty() || text.contains(QLatin1Char('\n')))
            continue;
        if (w->fontMetrics().horizontalAdvance(text) > room)
            out << w->objectName() + QStringLiteral(" \"") + text + QLatin1Char('"');
    }
    return out;
}

} // namespace mainshots

