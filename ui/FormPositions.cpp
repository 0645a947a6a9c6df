// Form positions of the settings: kept apart from the form kit's headers, whose font style
// type shares its name with the one of the settings types.
#include "OrvFormUtils.h"

#include "WinUtils.h"
#include "foundation/ProgramSettings.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {
// Client size of a window, also of one with a fixed size (dialog borders).
void setClientSize(QWidget *form, int width, int height)
{
    // Equal minimum and maximum sizes mark a fixed-size form. A plain resize would be held to the
    // old limits there, so both limits are moved along with the size.
    if (form->minimumSize() == form->maximumSize())
        form->setFixedSize(width, height);
    else
        form->resize(width, height);
}
} // namespace

QScreen *MonitorOfFormPos(const TFormPos &formPos, int &x, int &y)
{
    // Two positions are kept, one for a single screen and one for several, so unplugging a monitor
    // does not lose the place used with it.
    if (QGuiApplication::screens().size() <= 1) {
        x = formPos.xprim;
        y = formPos.yprim;
        return QGuiApplication::primaryScreen();
    }
    x = formPos.xmult;
    y = formPos.ymult;
    return ScreenNearest(QPoint(x, y));
}

void FitFormPosToWorkArea(TFormPos &formPos, int &x, int &y, const QRect &area)
{
    const int right = area.x() + area.width();
    const int bottom = area.y() + area.height();
    // The 100 pixels leave room for a 50 pixel margin on either side. The size is cut first
    // because the position below is worked out from it: in an area 0 to 1920, w 400 at x 1700
    // would end at 2100, so x becomes 1470.
    if (area.width() - 100 < formPos.w)
        formPos.w = area.width() - 100;
    if (x + formPos.w > right)
        x = right - formPos.w - 50;
    // A form exactly on the left edge is moved in too: x 0 becomes 50.
    if (x <= area.x())
        x = area.x() + 50;
    if (area.height() - 100 < formPos.h)
        formPos.h = area.height() - 100;
    if (y + formPos.h > bottom)
        y = bottom - formPos.h - 50;
    if (y <= area.y())
        y = area.y() + 50;
}

void FitFormToMonitor(TFormPos &formPos, QWidget *form)
{
    if (!form)
        return;
    int x = 0, y = 0;
    QScreen *screen = MonitorOfFormPos(formPos, x, y);
    if (!screen)
        return;
    FitFormPosToWorkArea(formPos, x, y, screen->availableGeometry());
    form->move(x, y);
    // The stored size holds only for the pixel density it was saved at. On another density the
    // form keeps its present size, which replaces the stored one.
    if (MonitorPpi(screen) == formPos.dpi) {
        setClientSize(form, formPos.w, formPos.h);
    } else {
        formPos.w = form->width();
        formPos.h = form->height();
    }
    // Not zero when the form's own size limits kept it from taking the stored width.
    formPos.wdiff = form->width() - formPos.w;
}

void SaveFormPosition(TFormPos &formPos, const QWidget *form)
{
    if (!form || !form->isVisible())
        return;
    if (QGuiApplication::screens().size() <= 1) {
        // The frame's corner is stored because move() places the frame, while the size below is
        // without the frame, as resize() expects.
        formPos.xprim = form->frameGeometry().x();
        formPos.yprim = form->frameGeometry().y();
    } else {
        formPos.xmult = form->frameGeometry().x();
        formPos.ymult = form->frameGeometry().y();
    }
    formPos.w = form->width();
    formPos.h = form->height();
}

