/*
 * Checks that a window's controls and texts can be read, then saves its picture. shoot runs
 * checkReadable first and takes the picture whatever that found, because the checks record
 * failures without stopping the test. The scale ends the file name, so runs at different scales
 * keep separate pictures.
 */
#include "ShotChecks.h"
#include "ModalDriver.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include <gtest/gtest.h>

namespace orvtest {

QString scaleTag()
{
    // A whole number gets a decimal, so "2" becomes "2.0" and "1.5" stays; unset gives "1.0".
    const QString f = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1.0"));
    return f.contains(QLatin1Char('.')) ? f : f + QStringLiteral(".0");
}

// The accelerator letter of a caption ("&x"), 0 for none.
static QChar mnemonic(const QString &text)
{
    // A doubled ampersand is a literal one and is skipped as a pair: "A && &B" gives "b". An
    // ampersand at the very end counts for nothing.
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] != QLatin1Char('&'))
            return text[i + 1].toLower();
        ++i;
    }
    return QChar();
}

// Visible controls lie inside their window, texts of buttons, check boxes and labels fit, and no
// two controls of a window share an accelerator.
void checkReadable(QWidget *window)
{
    const QRect inside = window->rect();
    QMap<QChar, QString> letters;
    // Controls hidden within the window are left out, so they may reuse a letter. isVisibleTo also
    // works while the window itself is not shown yet.
    for (QWidget *w : window->findChildren<QWidget *>()) {
        QString text;
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            text = b->text();
        else if (auto *l = qobject_cast<QLabel *>(w))
            text = l->text();
        const QChar m = mnemonic(text);
        if (m.isNull() || !w->isVisibleTo(window))
            continue;
        EXPECT_FALSE(letters.contains(m)) << window->objectName().toStdString() << ": \"" << text.toStdString()
                                          << "\" and \"" << letters.value(m).toStdString() << "\" share an accelerator";
        letters.insert(m, text);
    }
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(window) || w->isWindow())
            continue;
        // A control's position is relative to its parent, so nested ones must be mapped to the
        // window before comparing.
        const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
        EXPECT_TRUE(inside.contains(r)) << window->objectName().toStdString() << ": " << w->objectName().toStdString()
                                        << " lies outside the window";
        const QFontMetrics fm(w->font());
        // Compares the text's width without ampersands to the room the caller allows: a push
        // button 80 wide leaves 72, a check box 100 wide leaves 80.
        auto fits = [&](const QString &text, int room) {
            QString t = text;
            t.remove(QLatin1Char('&'));
            // a text of several lines fits when its widest line does
            int widest = 0;
            for (QString line : t.split(QLatin1Char('\n')))
                widest = qMax(widest, fm.horizontalAdvance(line.remove(QLatin1Char('\r'))));
            EXPECT_LE(widest, room)
                << window->objectName().toStdString() << ": \"" << t.toStdString() << "\" is cut off";
        };
        if (auto *b = qobject_cast<QPushButton *>(w))
            fits(b->text(), b->width() - 8);
        else if (auto *c = qobject_cast<QCheckBox *>(w))
            fits(c->text(), c->width() - 20);
        else if (auto *rb = qobject_cast<QRadioButton *>(w))
            fits(rb->text(), rb->width() - 20);
        else if (auto *l = qobject_cast<QLabel *>(w); l && !l->wordWrap() && l->textFormat() != Qt::RichText) {
            // The label named laPath is exempt from the width check. Rich text that does not wrap
            // reaches neither label branch and is not measured.
            if (!l->text().isEmpty() && l->objectName() != QLatin1String("laPath"))
                fits(l->text(), l->width());
        } else if (l && l->wordWrap() && !l->text().isEmpty()) {
            // a text that wraps must fit with all its lines: a line wrapped below the label's
            // bottom is cut off as well
            EXPECT_LE(l->heightForWidth(l->width()), l->height())
                << window->objectName().toStdString() << ": \"" << l->text().toStdString()
                << "\" is cut off at the bottom";
        }
    }
}

void shoot(QWidget *w, const QString &name)
{
    checkReadable(w);
    const QString path = ModalDriver::screenshotDir() + QLatin1Char('/') + name + QLatin1Char('-') + scaleTag()
                         + QStringLiteral(".png");
    EXPECT_TRUE(w->grab().save(path)) << path.toStdString();
}

} // namespace orvtest
