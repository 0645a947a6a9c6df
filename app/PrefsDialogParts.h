// The measures of the preferences dialog and the small conversions its pages share.
#pragma once

#include "foundation/GetText.h"
#include "ui/NumberEdit.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

namespace prefsdlg {

constexpr int ClientW = 660, ClientH = 470;
constexpr int ListW = 150;
constexpr int PageX = 8 + ListW + 8, PageY = 40, PageW = ClientW - PageX - 8, PageH = 372;

inline QColor colourOf(int bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }
inline int bgrOf(const QColor &c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

inline QFont boldFont(QFont f)
{
    f.setBold(true);
    return f;
}

// Page margins: hundredths of the unit as the fields show them ("1.50"); a typed value that is no
// number keeps the old one.
inline QString marginText(int hundredths) { return QString::number(hundredths / 100.0, 'f', 2); }
inline int marginValue(const QString &text, int old)
{
    bool ok = false;
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    const double v = t.toDouble(&ok);
    return ok && v >= 0 ? qRound(v * 100) : old;
}

// The value of a range field: what is typed, within its bounds.
inline int rangeValue(TRangeEdit *e)
{
    qint64 v = e->StoredValue();
    bool ok = false;
    const qint64 typed = e->text().trimmed().toLongLong(&ok);
    if (ok)
        v = typed;
    return int(qBound(e->MinValue(), v, e->MaxValue()));
}

inline QStringList timeUnits() { return {gtx("day(s)"), gtx("week(s)"), gtx("month(s)"), gtx("year(s)")}; }

} // namespace prefsdlg
