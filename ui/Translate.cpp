/*
 * Walks a tree of QObjects and replaces its texts with translations, keeping what it needs in
 * dynamic properties of the objects: the domain, the source text and the text last shown. A first
 * pass records these; a retranslation reads them back and compares the shown text to see whether
 * the program has changed it. Once the hook is installed, a language change runs the second kind
 * of pass over the top-level windows.
 */
#include "Translate.h"

#include "foundation/GetText.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QWidget>

#include <atomic>

namespace {

const char *const DomainKey = "_orvTrDomain";
const char *const IgnoreKey = "_orvTrIgnore";

QByteArray sourceKey(const char *prop) { return QByteArray("_orvTrSrc_") + prop; }
QByteArray shownKey(const char *prop) { return QByteArray("_orvTrSet_") + prop; }

// Translates one text property from its remembered English text. On the first translation the
// current text is remembered; later a text the program changed since is not touched (when
// retranslating) or taken as the new English text (when translating).
void translateText(QObject *obj, const char *prop, const QString &domain, bool initial)
{
    const QString current = obj->property(prop).toString();
    const QByteArray srcKey = sourceKey(prop);
    const QByteArray setKey = shownKey(prop);
    QVariant source = obj->property(srcKey.constData());
    // A text counts as the program's own when it differs from the one last set here. If "Open" was
    // shown as "Öffnen" and now reads "a.txt", a retranslation stops here, while a new translation
    // takes "a.txt" as the source.
    if (!source.isValid() || current != obj->property(setKey.constData()).toString()) {
        if (!initial || current.isEmpty())
            return;
        source = current;
        obj->setProperty(srcKey.constData(), current);
    }
    const QString text = dgtx(domain, source.toString());
    // Recorded even when the translation equals the current text, since the next pass compares
    // against it.
    obj->setProperty(setKey.constData(), text);
    if (text != current)
        obj->setProperty(prop, text);
}

void translateTabs(QTabWidget *tabs, const QString &domain, bool initial)
{
    QStringList sources = tabs->property(sourceKey("tabs").constData()).toStringList();
    QStringList shown = tabs->property(shownKey("tabs").constData()).toStringList();
    if (initial && sources.size() != tabs->count()) {
        sources.clear();
        for (int i = 0; i < tabs->count(); ++i)
            sources << tabs->tabText(i);
        // Before the first translation the source texts are what the tabs show, so the comparison
        // below lets every tab through.
        shown = sources;
        tabs->setProperty(sourceKey("tabs").constData(), sources);
    }
    // Tabs beyond the remembered ones have no source text and are left alone.
    for (int i = 0; i < tabs->count() && i < sources.size(); ++i) {
        if (tabs->tabText(i) != shown.value(i))
            continue;
        shown[i] = dgtx(domain, sources[i]);
        tabs->setTabText(i, shown[i]);
    }
    tabs->setProperty(shownKey("tabs").constData(), shown);
}

void translateObject(QObject *obj, const QString &domainGiven, bool initial)
{
    if (obj->property(IgnoreKey).toBool())
        return;
    QString domain = domainGiven;
    if (initial)
        obj->setProperty(DomainKey, domain);
    else {
        // An object without a domain also ends the descent, so the objects below it are not
        // reached from here.
        domain = obj->property(DomainKey).toString();
        if (domain.isEmpty())
            return; // never translated: nothing remembered
    }
    if (qobject_cast<QWidget *>(obj)) {
        for (const char *prop : {"windowTitle", "toolTip", "statusTip", "whatsThis"})
            translateText(obj, prop, domain, initial);
    }
    if (qobject_cast<QAbstractButton *>(obj) || qobject_cast<QLabel *>(obj))
        translateText(obj, "text", domain, initial);
    else if (qobject_cast<QAction *>(obj)) {
        for (const char *prop : {"text", "toolTip", "statusTip"})
            translateText(obj, prop, domain, initial);
    } else if (qobject_cast<QGroupBox *>(obj) || qobject_cast<QMenu *>(obj))
        translateText(obj, "title", domain, initial);
    else if (qobject_cast<QLineEdit *>(obj))
        translateText(obj, "placeholderText", domain, initial);
    if (auto *tabs = qobject_cast<QTabWidget *>(obj))
        translateTabs(tabs, domain, initial);
    // Children get the domain as it was given, which is empty in a retranslation; each then reads
    // its own, so subtrees translated with different domains keep them.
    for (QObject *child : obj->children())
        translateObject(child, domainGiven, initial);
}

} // namespace

void TranslateComponent(QObject *root, const QString &domain)
{
    InstallFormRetranslation();
    if (root)
        translateObject(root, domain, true);
}

void TranslateComponent(QObject *root) { TranslateComponent(root, QString::fromLatin1(DefaultTextDomain)); }

void RetranslateComponent(QObject *root)
{
    if (root)
        translateObject(root, QString(), false);
}

void SetNoTranslate(QObject *object, bool on)
{
    if (object)
        object->setProperty(IgnoreKey, on);
}

void RetranslateApplicationForms()
{
    if (!qApp)
        return;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        try {
            RetranslateComponent(w);
            QEvent change(QEvent::LanguageChange);
            QCoreApplication::sendEvent(w, &change);
        } catch (...) {
            // A window that fails to retranslate keeps its texts; the others go on.
        }
    }
}

void InstallFormRetranslation()
{
    // exchange returns the old value, so even with calls from several threads just one of them
    // adds the hook.
    static std::atomic<bool> installed{false};
    if (!installed.exchange(true))
        AddRetranslateHook(&RetranslateApplicationForms);
}
