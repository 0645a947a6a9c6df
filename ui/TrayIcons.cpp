/*
 * Keeps notification-area icons in one table keyed by window and number, and carries out the
 * operations on the QSystemTrayIcon, the log file or both. AddTrayIcon makes the entry that the
 * other operations look up through find(), so they give false until it has succeeded. Clicks
 * travel the other way, as messages posted to the window. Without a system tray an entry has no
 * icon, and the operations then do no more than log.
 */
#include "TrayIcons.h"

#include "platform/WinSaveFile.h"

#include <QHash>
#include <QPair>
#include <QSystemTrayIcon>

namespace {

struct TrayEntry
{
    QSystemTrayIcon *icon = nullptr; // none where only the log file stands in for the tray
    TWindowHandle window;
    int id = 0;
    int callbackMessage = 0;
};

using TrayKey = QPair<QObject *, int>;

QHash<TrayKey, TrayEntry> &entries()
{
    static QHash<TrayKey, TrayEntry> e;
    return e;
}

// An entry can outlive its window until it is next looked up. The key is a bare address, so only
// the stored handle tells a window that is gone, or a new one at the same address, from the
// registered one. The returned pointer holds only until the table changes.
TrayEntry *find(const TWindowHandle &window, int id)
{
    auto it = entries().find(TrayKey(window.data(), id));
    if (it == entries().end())
        return nullptr;
    if (!it->window) {
        // The window went: so does its icon.
        delete it->icon;
        entries().erase(it);
        return nullptr;
    }
    return &*it;
}

// The Windows limits of the notify-icon record (with the closing zero).
QString tipText(const QString &s)
{
    return s.left(127);
}
QString titleText(const QString &s)
{
    return s.left(63);
}
QString balloonText(const QString &s)
{
    return s.left(255);
}

QString trayLogName()
{
    return qEnvironmentVariable("ORVANE_TRAY_LOG");
}

QString logField(QString s)
{
    // The backslash goes first; otherwise the ones added by the later replacements would be
    // doubled, and a line feed would come out with two of them.
    s.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    s.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    s.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    s.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    return s;
}

void logCall(const QString &op, int id, const QStringList &fields = {})
{
    const QString name = trayLogName();
    if (name.isEmpty())
        return;
    QStringList parts{op, QString::number(id)};
    // The callers cut texts before passing them, so escaping can take a field past its limit: 255
    // line feeds become 510 characters.
    for (const QString &f : fields)
        parts << logField(f);
    win::appendToHostFile(name, (parts.join(QLatin1Char('\t')) + QLatin1Char('\n')).toUtf8());
}

void showBalloon(QSystemTrayIcon *icon, const QString &title, const QString &text, const QIcon &image, bool sound)
{
    if (title.isEmpty() || !icon)
        return;
    const QString t = titleText(title), b = balloonText(text);
    if (!image.isNull())
        icon->showMessage(t, b, image);
    else
        icon->showMessage(t, b, QSystemTrayIcon::Information);
    Q_UNUSED(sound);   // the desktop decides whether a notification sounds
}

} // namespace

bool TrayAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable() || !trayLogName().isEmpty();
}

bool AddTrayIcon(const TWindowHandle &Window, int Id, int CallbackMessage, bool Sound, const QString &Tip,
                 const QString &BalloonText, const QString &BalloonTitle, const QIcon &BalloonIcon, const QIcon &Icon)
{
    // A number already in use for this window is refused. The lookup also clears an entry left by
    // a window that is gone.
    if (!Window || !TrayAvailable() || find(Window, Id))
        return false;
    TrayEntry e;
    e.window = Window;
    e.id = Id;
    e.callbackMessage = CallbackMessage > 0 ? CallbackMessage : 0;
    // Logged before the two cases part, so the line is written with and without a tray. Balloon
    // text without a title is logged as empty, because no balloon would show it.
    logCall(QStringLiteral("add"), Id,
            {Sound ? QStringLiteral("1") : QStringLiteral("0"), titleText(BalloonTitle),
             BalloonTitle.isEmpty() ? QString() : balloonText(BalloonText), tipText(Tip)});
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        entries().insert(TrayKey(Window.data(), Id), e);
        return true;
    }
    e.icon = new QSystemTrayIcon;
    if (!Icon.isNull())
        e.icon->setIcon(Icon);
    if (!Tip.isEmpty())
        e.icon->setToolTip(tipText(Tip));
    // The handlers take copies of the handle and the numbers, because e is a local that ends with
    // this call.
    const TWindowHandle window = Window;
    const int message = e.callbackMessage;
    QObject::connect(e.icon, &QSystemTrayIcon::activated, e.icon, [window, Id, message](QSystemTrayIcon::ActivationReason r) {
        if (!message)
            return;
        int mouse = 0;
        switch (r) {
        case QSystemTrayIcon::Trigger: mouse = TrayLButtonUp; break;
        case QSystemTrayIcon::DoubleClick: mouse = TrayLButtonDblClk; break;
        case QSystemTrayIcon::Context: mouse = TrayRButtonUp; break;
        case QSystemTrayIcon::MiddleClick: mouse = TrayMButtonUp; break;
        default: return;
        }
        PostMessage(window, message, Id, mouse);
    });
    QObject::connect(e.icon, &QSystemTrayIcon::messageClicked, e.icon, [window, Id, message] {
        if (message)
            PostMessage(window, message, Id, TrayBalloonUserClick);
    });
    // Shown before the balloon, because QSystemTrayIcon shows no message for an icon that is not
    // visible.
    e.icon->show();
    entries().insert(TrayKey(Window.data(), Id), e);
    // The balloon shows the balloon icon, else the notification icon.
    showBalloon(e.icon, BalloonTitle, BalloonText, BalloonIcon.isNull() ? Icon : BalloonIcon, Sound);
    return true;
}

bool AddTrayIconSimple(const TWindowHandle &Window, int Id, int CallbackMessage, bool Sound, const QString &Tip,
                       const QString &BalloonText, const QString &BalloonTitle, const QIcon &Icon)
{
    return AddTrayIcon(Window, Id, CallbackMessage, Sound, Tip, BalloonText, BalloonTitle, QIcon(), Icon);
}

bool ShowTrayBalloon(const TWindowHandle &Window, int Id, const QString &Title, bool Sound, const QString &Text)
{
    TrayEntry *e = find(Window, Id);
    if (!e)
        return false;
    // An empty title still gives true, with nothing logged or shown: the result tells whether the
    // icon exists.
    if (!Title.isEmpty())
        logCall(QStringLiteral("balloon"), Id,
                {Sound ? QStringLiteral("1") : QStringLiteral("0"), titleText(Title), balloonText(Text)});
    showBalloon(e->icon, Title, Text, e->icon ? e->icon->icon() : QIcon(), Sound);
    return true;
}

bool ModifyTrayIcon(const TWindowHandle &Window, int Id, const QIcon &Icon, const QString &Tip)
{
    TrayEntry *e = find(Window, Id);
    if (!e)
        return false;
    // A null image or an empty tip means unchanged, so neither can be removed this way.
    if (!Icon.isNull()) {
        logCall(QStringLiteral("image"), Id);
        if (e->icon)
            e->icon->setIcon(Icon);
    }
    if (!Tip.isEmpty()) {
        logCall(QStringLiteral("tip"), Id, {tipText(Tip)});
        if (e->icon)
            e->icon->setToolTip(tipText(Tip));
    }
    return true;
}

bool SetTrayIcon(const TWindowHandle &Window, int Id, const QIcon &Icon)
{
    return ModifyTrayIcon(Window, Id, Icon, QString());
}

bool DeleteTrayIcon(const TWindowHandle &Window, int Id)
{
    TrayEntry *e = find(Window, Id);
    if (!e)
        return false;
    logCall(QStringLiteral("delete"), Id);
    delete e->icon;
    // The entry goes with this call, so e must not be used after it.
    entries().remove(TrayKey(Window.data(), Id));
    return true;
}

bool SetTrayIconMenu(const TWindowHandle &Window, int Id, QMenu *Menu)
{
    TrayEntry *e = find(Window, Id);
    if (!e)
        return false;
    // QSystemTrayIcon does not take ownership of the menu; the caller has to keep it alive while
    // it is set.
    if (e->icon)
        e->icon->setContextMenu(Menu);
    return true;
}
