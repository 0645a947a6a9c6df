/*
 * Collects helpers for forms: placing them on the screen, scaling design sizes to a monitor,
 * measuring text and finding the screen points of controls, plus power actions and the list of
 * code pages. Scaling and the margins of placement both go through MulDiv. Placing a form runs
 * from PlaceForm through FitToWorkArea, which picks the nearest screen, to FitRectToWorkArea,
 * which does the arithmetic. The functions keep no state between calls.
 */
#include "WinUtils.h"

#include "Form.h"
#include "Graphics.h"
#include "ShowMessageDlg.h"
#include "platform/PowerActions.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <iconv.h>

// The product is formed in 64 bits, so two large ints do not overflow before the division. Halves
// move away from zero: 5 * 1 / 2 gives (5 + 1) / 2 = 3, and -5 * 1 / 2 gives -3. A zero
// denominator gives -1, which can also be an ordinary result.
int MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    long long p = static_cast<long long>(number) * numerator;
    long long d = denominator;
    // Moves the sign to the product, so that the rounding below has to look at the sign of p only.
    if (d < 0) {
        d = -d;
        p = -p;
    }
    // rounds half away from zero
    const long long q = p >= 0 ? (p + d / 2) / d : -((-p + d / 2) / d);
    return static_cast<int>(q);
}

// --- placement ---------------------------------------------------------------------------

void FitRectToWorkArea(const QRect &workArea, int ppi, int &left, int &top, int height, int width)
{
    // Computed from x and width, because QRect::right() and bottom() lie one pixel further in.
    const int wRight = workArea.x() + workArea.width();
    const int wBottom = workArea.y() + workArea.height();
    // With a work area from 0 to 1920, a width of 300 and left at 1800, the right edge would be
    // 2100; at DesignPpi left becomes 1920 - 300 - 20 = 1600.
    if (left + width > wRight)
        left = wRight - width - MulDiv(20, ppi, DesignPpi);
    // Tested after the right edge, so the left edge wins when the window is too wide: a width of
    // 2000 in the same area first gives -100 and then 20, and the window sticks out on the right.
    // The vertical pair works the same way.
    if (left < workArea.x())
        left = workArea.x() + MulDiv(20, ppi, DesignPpi);
    if (top + height > wBottom)
        top = wBottom - height - MulDiv(30, ppi, DesignPpi);
    if (top < workArea.y())
        top = workArea.y() + MulDiv(20, ppi, DesignPpi);
}

QScreen *ScreenNearest(const QPoint &pt)
{
    if (QScreen *s = QGuiApplication::screenAt(pt))
        return s;
    // Reached when the point lies on no screen. The result is null only when there is no screen at
    // all, which the callers have to allow for.
    QScreen *best = QGuiApplication::primaryScreen();
    long long bestDist = -1;
    for (QScreen *s : QGuiApplication::screens()) {
        const QRect g = s->geometry();
        // The distance along an axis is 0 while the point lies within the screen's span. For a
        // screen from 0 to 1919 and a point at x = 2000, dx is 81. Squared distances are enough
        // for a comparison.
        const int dx = pt.x() < g.left() ? g.left() - pt.x() : (pt.x() > g.right() ? pt.x() - g.right() : 0);
        const int dy = pt.y() < g.top() ? g.top() - pt.y() : (pt.y() > g.bottom() ? pt.y() - g.bottom() : 0);
        const long long d = static_cast<long long>(dx) * dx + static_cast<long long>(dy) * dy;
        // -1 stands for no screen measured yet; on equal distances the earlier screen stays.
        if (bestDist < 0 || d < bestDist) {
            bestDist = d;
            best = s;
        }
    }
    return best;
}

void FitToWorkArea(int &left, int &top, int height, int width)
{
    // The top left corner alone chooses the screen, even when most of the rectangle lies on
    // another one. Note that height comes before width in these parameter lists.
    QScreen *s = ScreenNearest(QPoint(left, top));
    if (!s)
        return;
    FitRectToWorkArea(s->availableGeometry(), MonitorPpi(s), left, top, height, width);
}

void FitControlToWorkArea(QWidget *control)
{
    if (!control)
        return;
    // Both cases give global coordinates: a window with its frame, which is also what move()
    // positions, and a child through its parent. The child's result has to be mapped back into the
    // parent before it is moved.
    const QRect r = control->isWindow() ? control->frameGeometry() : QRect(ControlTopLeft(control), control->size());
    int left = r.x(), top = r.y();
    FitToWorkArea(left, top, r.height(), r.width());
    if (left == r.x() && top == r.y())
        return; // inside already: a move would only round the frame again
    if (control->isWindow())
        control->move(left, top);
    else if (QWidget *p = control->parentWidget())
        control->move(p->mapFromGlobal(QPoint(left, top)));
    else
        control->move(left, top);
}

void PlaceForm(TForm *form, const QPoint &pos, bool above)
{
    if (!form)
        return;
    // These two values are markers, not coordinates, and must be caught before the negative test
    // and the fitting below. A hidden form just has its position mode set here.
    if (pos == CenterScreenPos || pos == CenterMainFormPos) {
        form->SetPosition(pos == CenterScreenPos ? TPosition::poScreenCenter : TPosition::poMainFormCenter);
        if (form->isVisible())
            form->ApplyPosition();
        return;
    }
    // Replaces a centred mode left by an earlier call, since explicit coordinates follow.
    form->SetPosition(TPosition::poDesigned);
    // A negative coordinate keeps the form's present one: (-1, 200) changes only the top. A real
    // position on a screen left of or above the origin therefore cannot be passed in.
    int left = pos.x() < 0 ? form->Left() : pos.x();
    int top = pos.y() < 0 ? form->Top() : pos.y();
    // Here the given y is where the lower edge should be. This comes before the fitting, which
    // brings the form back if it now starts above the work area.
    if (above)
        top -= form->OuterHeight();
    FitToWorkArea(left, top, form->OuterHeight(), form->OuterWidth());
    form->SetLeftTop(left, top);
}

void FitClientToControl(TForm *form, QWidget *control, int margin)
{
    // The geometry is relative to the control's parent, so the sum fits only a direct child of the
    // form's client area. A control at x = 10 with width 200 and margin 8 gives a client width of
    // 218.
    const QRect g = control->geometry();
    form->SetClientSize(g.x() + g.width() + margin, g.y() + g.height() + margin);
}

void FitClientWidthToControl(TForm *form, QWidget *control, int margin)
{
    const QRect g = control->geometry();
    form->SetClientWidth(g.x() + g.width() + margin);
}

// --- scaling -----------------------------------------------------------------------------

int MonitorPpi(const QScreen *screen)
{
    // A null screen stands for the primary one; without that too, DesignPpi makes the scaling
    // factor 1.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? qRound(screen->logicalDotsPerInch()) : DesignPpi;
}

int ScaleToMonitor(int v, const QScreen *screen)
{
    return MulDiv(v, MonitorPpi(screen), DesignPpi);
}

int ScaleToForm(int v, const QWidget *form)
{
    return ScaleToMonitor(v, form ? form->screen() : nullptr);
}

QPoint ScalePointToForm(int x, int y, const QWidget *form)
{
    return QPoint(ScaleToForm(x, form), ScaleToForm(y, form));
}

bool ImageScaleNeeded(int oldPpi, int newPpi)
{
    // Images are only enlarged, and only from 120 percent on: 96 to 120 gives 125 and scales, 96
    // to 110 gives 115 and does not, and a smaller new value never does. The test for a positive
    // oldPpi also protects the callers, which divide by it.
    return oldPpi > 0 && MulDiv(newPpi, 100, oldPpi) >= 120;
}

void ScaleButtonGlyph(QAbstractButton *button, int oldPpi, int newPpi)
{
    if (!button || button->icon().isNull() || !ImageScaleNeeded(oldPpi, newPpi))
        return;
    const QSize s = button->iconSize();
    button->setIconSize(QSize(MulDiv(s.width(), newPpi, oldPpi), MulDiv(s.height(), newPpi, oldPpi)));
}

void ScaleButtonGlyphs(QWidget *parent, int oldPpi, int newPpi)
{
    if (!parent)
        return;
    // findChildren searches the whole tree below the parent, so buttons in nested panels are
    // included.
    for (QAbstractButton *b : parent->findChildren<QAbstractButton *>())
        ScaleButtonGlyph(b, oldPpi, newPpi);
}

void ScaleImage(QLabel *image, int oldPpi, int newPpi)
{
    if (!image || !ImageScaleNeeded(oldPpi, newPpi))
        return;
    const QPixmap p = image->pixmap();
    if (p.isNull())
        return;
    // The target is the label's present size, not the ratio of the two ppi values, so the label
    // must have its new size before this call. The picture is stretched to fill it.
    image->setPixmap(p.scaled(image->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

void ScaleImageList(TImageList &list, int oldPpi, int newPpi)
{
    if (!ImageScaleNeeded(oldPpi, newPpi))
        return;
    list.SetSize(MulDiv(list.Width(), newPpi, oldPpi), MulDiv(list.Height(), newPpi, oldPpi));
}

void ScaleComboItemHeights(QWidget *parent, int oldPpi, int newPpi)
{
    // Unlike images, item heights follow each change of ppi, downwards as well.
    if (!parent || oldPpi == newPpi || oldPpi <= 0)
        return;
    for (QComboBox *c : parent->findChildren<QComboBox *>()) {
        // Combo boxes without a positive itemHeight property are left to size their items
        // themselves.
        const QVariant h = c->property("itemHeight");
        if (h.isValid() && h.toInt() > 0)
            c->setProperty("itemHeight", MulDiv(h.toInt(), newPpi, oldPpi));
    }
}

// --- text measuring ----------------------------------------------------------------------

QStringList SplitLines(const QString &text)
{
    // CR, LF and the pair CR LF each end one line. The text after the last break always counts as
    // a line, even when empty: "a\n" gives "a" and an empty line, and an empty text gives one
    // empty line.
    QStringList lines;
    QString cur;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(cur);
            cur.clear();
            // Steps over the LF of a pair, which would otherwise add an empty line.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else {
            cur.append(c);
        }
    }
    lines.append(cur);
    return lines;
}

int LineCount(const QString &text)
{
    return int(SplitLines(text).size());
}

int MaxLineWidth(const QString &text, const QFontMetrics &metrics)
{
    int w = 0;
    for (const QString &line : SplitLines(text))
        w = std::max(w, metrics.horizontalAdvance(line));
    return w;
}

int TextWidthOfFont(const QString &text, const QFont &font)
{
    return QFontMetrics(font).horizontalAdvance(text);
}

int MaxLineWidthOfFont(const QString &text, const QFont &font)
{
    return MaxLineWidth(text, QFontMetrics(font));
}

int MaxItemWidth(const QStringList &items, const QFont &font)
{
    const QFontMetrics fm(font);
    int w = 0;
    // Items are measured whole, not split at line breaks as in MaxLineWidth.
    for (const QString &s : items)
        w = std::max(w, fm.horizontalAdvance(s));
    return w;
}

QSize GetTextSize(const QString &text, const QFont &font)
{
    const QFontMetrics fm(font);
    // An empty text still gets the height of one line, and a closing line break adds one.
    return QSize(MaxLineWidth(text, fm), fm.height() * LineCount(text));
}

QString EllipsisText(const QString &text, const QFontMetrics &metrics, int maxWidth)
{
    // The lambda selects the overload that takes a measuring function, so this does not call
    // itself.
    return EllipsisText(text, [&metrics](const QString &s) { return metrics.horizontalAdvance(s); }, maxWidth);
}

QString MinimizeName(const QString &fileName, const QFontMetrics &metrics, int maxWidth)
{
    return MinimizeName(fileName, [&metrics](const QString &s) { return metrics.horizontalAdvance(s); }, maxWidth);
}

// --- screen positions --------------------------------------------------------------------

QPoint ControlTopLeft(const QWidget *control)
{
    if (!control)
        return QPoint();
    // A window answers with the corner of its frame, title bar included, not with that of its
    // client area.
    if (control->isWindow())
        return control->frameGeometry().topLeft();
    if (const QWidget *p = control->parentWidget())
        return p->mapToGlobal(control->pos());
    return control->pos();
}

QPoint ControlTopLeftPt(const QWidget *control, const QPoint &offset) { return ControlTopLeft(control) + offset; }
QPoint ControlBottomLeft(const QWidget *control)
{
    return ControlTopLeft(control) + QPoint(0, control ? control->height() : 0);
}
QPoint ControlBottomLeftPt(const QWidget *control, const QPoint &offset) { return ControlBottomLeft(control) + offset; }
QPoint ControlBottomLeftXY(const QWidget *control, int x, int y) { return ControlBottomLeft(control) + QPoint(x, y); }
QPoint ControlTopRight(const QWidget *control)
{
    return ControlTopLeft(control) + QPoint(control ? control->width() : 0, 0);
}
QPoint ControlTopRightPt(const QWidget *control, const QPoint &offset) { return ControlTopRight(control) + offset; }
QPoint ControlTopRightXY(const QWidget *control, int x, int y) { return ControlTopRight(control) + QPoint(x, y); }
QPoint ControlBottomRight(const QWidget *control)
{
    // Adding width and height gives the point just outside the corner: a child control at (100,
    // 50) of size 80 x 20 gives (180, 70), while its last pixel is (179, 69). For null, the offset
    // variants return the bare offset.
    return ControlTopLeft(control) + (control ? QPoint(control->width(), control->height()) : QPoint());
}
QPoint ControlBottomRightPt(const QWidget *control, const QPoint &offset) { return ControlBottomRight(control) + offset; }
QPoint GetCursorPoint() { return QCursor::pos(); }
QPoint CursorPosOffset(const QPoint &offset) { return QCursor::pos() + offset; }

// --- other window functions --------------------------------------------------------------

void PressSpeedButton(QAbstractButton *button)
{
    if (!button)
        return;
    if (button->isCheckable())
        button->setChecked(true);
    button->click();
}

void SetReadOnlyTabStops(QWidget *parent, bool flag)
{
    if (!parent)
        return;
    // Labels with neither picture nor text are skipped, as the focus would land on nothing
    // visible.
    for (QLabel *l : parent->findChildren<QLabel *>())
        if (!l->pixmap().isNull() || !l->text().isEmpty())
            l->setFocusPolicy(flag ? Qt::TabFocus : Qt::NoFocus);
    // Switched off, the fields still take the focus by mouse, so their text can be selected and
    // copied. Editable fields are not touched.
    const Qt::FocusPolicy edit = flag ? Qt::StrongFocus : Qt::ClickFocus;
    for (QLineEdit *e : parent->findChildren<QLineEdit *>())
        if (e->isReadOnly())
            e->setFocusPolicy(edit);
    for (QPlainTextEdit *e : parent->findChildren<QPlainTextEdit *>())
        if (e->isReadOnly())
            e->setFocusPolicy(edit);
    for (QTextEdit *e : parent->findChildren<QTextEdit *>())
        if (e->isReadOnly())
            e->setFocusPolicy(edit);
}

int GetFilterIndex(const QString &filter, const QString &ext)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    // The filter alternates descriptions and patterns, and a description without a pattern at the
    // end is dropped by the division. An empty filter splits into one part and so gives 0 pairs.
    const int pairs = int(parts.size() / 2);
    // The index counts from 1. For "Text|*.txt|All|*.*", ".TXT" gives 1, while ".doc" is found
    // nowhere and gives the last pair, 2. The match is a plain substring, so ".htm" also finds
    // "*.html".
    for (int i = 0; i < pairs; ++i)
        if (parts.at(2 * i + 1).contains(ext, Qt::CaseInsensitive))
            return i + 1;
    return pairs;
}

// --- system actions ----------------------------------------------------------------------

bool EnableShutdownPrivilege()
{
    // The session manager decides on the request itself; there is no privilege to enable.
    return true;
}

bool ExitWindowsPrompt(const QString &prompt, unsigned flags, unsigned reason)
{
    Q_UNUSED(reason);
    if (!prompt.isEmpty() && !ConfirmDialog(prompt))
        return false;
    if (!EnableShutdownPrivilege())
        return false;
    // Logging off is what remains when none of the tested flags is set. With several set, power
    // off goes before reboot and reboot before shutdown.
    win::TPowerAction action = win::TPowerAction::paLogOff;
    if (flags & EWX_POWEROFF)
        action = win::TPowerAction::paPowerOff;
    else if (flags & EWX_REBOOT)
        action = win::TPowerAction::paReboot;
    else if (flags & EWX_SHUTDOWN)
        action = win::TPowerAction::paShutdown;
    return win::PerformPowerAction(action, (flags & (EWX_FORCE | EWX_FORCEIFHUNG)) != 0);
}

bool ShutdownPrompt(const QString &prompt, bool reboot, unsigned reason)
{
    Q_UNUSED(reason);
    if (!prompt.isEmpty() && !ConfirmDialog(prompt))
        return false;
    if (!EnableShutdownPrivilege())
        return false;
    // Always forced, unlike ExitWindowsPrompt, where the flags decide.
    return win::PerformPowerAction(reboot ? win::TPowerAction::paReboot : win::TPowerAction::paShutdown, true);
}

bool CanStandby()
{
    // Whether or not the power capabilities can be read, standby counts as possible.
    return true;
}

bool StandbyOrHibernate(bool hibernate)
{
    const bool ok = EnableShutdownPrivilege();
    if (!ok)
        return false;
    // The outcome of the power action is not passed on: true means that the request was made, not
    // that the machine went to sleep.
    if (hibernate || CanStandby())
        win::PerformPowerAction(hibernate ? win::TPowerAction::paHibernate : win::TPowerAction::paSuspend, false);
    return ok;
}

// --- code pages --------------------------------------------------------------------------

namespace {
struct CodePageInfo
{
    int Number;
    const char *Name;  // the system's description of the code page
    const char *Iconv; // converter name on this system
};

// Rows may stand in any order, because GetCodePageList sorts by the shown text. A row whose
// converter this system lacks drops out of the list.
constexpr CodePageInfo kCodePages[] = {
    {37, "IBM EBCDIC - U.S./Canada", "IBM037"},
    {437, "OEM - United States", "IBM437"},
    {500, "IBM EBCDIC - International", "IBM500"},
    {737, "OEM - Greek 437G", "CP737"},
    {775, "OEM - Baltic", "CP775"},
    {850, "OEM - Multilingual Latin I", "IBM850"},
    {852, "OEM - Latin II", "IBM852"},
    {855, "OEM - Cyrillic", "IBM855"},
    {857, "OEM - Turkish", "IBM857"},
    {858, "OEM - Multilingual Latin I + Euro", "IBM858"},
    {860, "OEM - Portuguese", "IBM860"},
    {861, "OEM - Icelandic", "IBM861"},
    {862, "OEM - Hebrew", "IBM862"},
    {863, "OEM - Canadian French", "IBM863"},
    {864, "OEM - Arabic", "IBM864"},
    {865, "OEM - Nordic", "IBM865"},
    {866, "OEM - Russian", "IBM866"},
    {869, "OEM - Modern Greek", "IBM869"},
    {874, "ANSI/OEM - Thai", "CP874"},
    {932, "ANSI/OEM - Japanese Shift-JIS", "CP932"},
    {936, "ANSI/OEM - Simplified Chinese GBK", "CP936"},
    {949, "ANSI/OEM - Korean", "CP949"},
    {950, "ANSI/OEM - Traditional Chinese Big5", "BIG5"},
    {1200, "Unicode UTF-16, little endian", "UTF-16LE"},
    {1201, "Unicode UTF-16, big endian", "UTF-16BE"},
    {1250, "ANSI - Central Europe", "CP1250"},
    {1251, "ANSI - Cyrillic", "CP1251"},
    {1252, "ANSI - Latin I", "CP1252"},
    {1253, "ANSI - Greek", "CP1253"},
    {1254, "ANSI - Turkish", "CP1254"},
    {1255, "ANSI - Hebrew", "CP1255"},
    {1256, "ANSI - Arabic", "CP1256"},
    {1257, "ANSI - Baltic", "CP1257"},
    {1258, "ANSI/OEM - Viet Nam", "CP1258"},
    {10000, "MAC - Roman", "MACINTOSH"},
    {10007, "MAC - Cyrillic", "MAC-CYRILLIC"},
    {20866, "Russian - KOI8", "KOI8-R"},
    {21866, "Ukrainian - KOI8-U", "KOI8-U"},
    {28591, "ISO 8859-1 Latin I", "ISO-8859-1"},
    {28592, "ISO 8859-2 Central Europe", "ISO-8859-2"},
    {28593, "ISO 8859-3 Latin 3", "ISO-8859-3"},
    {28594, "ISO 8859-4 Baltic", "ISO-8859-4"},
    {28595, "ISO 8859-5 Cyrillic", "ISO-8859-5"},
    {28596, "ISO 8859-6 Arabic", "ISO-8859-6"},
    {28597, "ISO 8859-7 Greek", "ISO-8859-7"},
    {28598, "ISO 8859-8 Hebrew; Visual", "ISO-8859-8"},
    {28599, "ISO 8859-9 Turkish", "ISO-8859-9"},
    {28603, "ISO 8859-13 Estonian", "ISO-8859-13"},
    {28605, "ISO 8859-15 Latin 9", "ISO-8859-15"},
    {51932, "EUC - Japanese", "EUC-JP"},
    {51949, "EUC - Korean", "EUC-KR"},
    {54936, "GB18030 Simplified Chinese", "GB18030"},
    {65000, "UTF-7", "UTF-7"},
    {65001, "UTF-8", "UTF-8"},
};

bool converterExists(const char *name)
{
    // iconv_open reports failure with the value -1, not with null. Only the direction from the
    // code page to UTF-16 is tried.
    iconv_t cd = iconv_open("UTF-16LE", name);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    iconv_close(cd);
    return true;
}
} // namespace

bool GetCodePageList(QList<TCodePageEntry> &list, const QString &firstEntry)
{
    QList<TCodePageEntry> entries;
    for (const CodePageInfo &cp : kCodePages)
        if (converterExists(cp.Iconv))
            entries.append({QStringLiteral("%1 - (%2)").arg(QString::fromLatin1(cp.Name)).arg(cp.Number), cp.Number});
    // Tested before firstEntry is added, so that entry alone never counts as a list. On false the
    // caller's list is unchanged.
    if (entries.isEmpty())
        return false;
    // The leading space sorts this entry ahead of the code pages, whose texts start with letters.
    // Its number 0 belongs to no row of the table.
    if (!firstEntry.isEmpty())
        entries.append({QLatin1Char(' ') + firstEntry, 0});
    std::sort(entries.begin(), entries.end(), [](const TCodePageEntry &a, const TCodePageEntry &b) {
        return a.Text.compare(b.Text, Qt::CaseInsensitive) < 0;
    });
    list = entries;
    return true;
}
