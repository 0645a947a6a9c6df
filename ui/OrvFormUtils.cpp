/*
 * Small services shared by the windows: tool-tip blocking, opening the help file, caret handling
 * and history lists. Most work on the widget or list passed in; the state kept here is one shared
 * tool-tip filter and one replaceable help opener, each created on first use.
 */
#include "OrvFormUtils.h"

#include "ComboHistory.h"
#include "DialogConsts.h"
#include "Form.h"
#include "HistoryList.h"
#include "ShowMessageDlg.h"
#include "StyleUtils.h"
#include "WinUtils.h"
#include "foundation/OrvUtils.h"
#include "platform/WinPath.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QUrl>

int ScaleForMonitor(int pixels, const QWidget *form)
{
    return ScaleToForm(pixels, form);
}

namespace {
// Swallows the tool tips of the controls it is installed on.
class THintBlocker : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *event) override { return event->type() == QEvent::ToolTip; }
};
THintBlocker *hintBlocker()
{
    // One shared instance, so removeEventFilter takes off the very object that was installed. It
    // is never deleted and so outlives the widgets it filters.
    static THintBlocker *blocker = new THintBlocker;
    return blocker;
}
} // namespace

// Covers the descendants but not the control itself. Repeated calls with false do no harm, as Qt
// keeps a filter object only once per widget.
void SetShowHintAll(QWidget *control, bool flag)
{
    if (!control)
        return;
    for (QWidget *child : control->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        child->setProperty("ShowHint", flag);
        if (flag)
            child->removeEventFilter(hintBlocker());
        else
            child->installEventFilter(hintBlocker());
        SetShowHintAll(child, flag);
    }
}

bool StyleIsActiveForChoice()
{
    return StyleIsActive();
}

namespace {
THelpOpener &helpOpener()
{
    // The default ignores the topic and opens the file as a whole; a missing file counts as
    // failure.
    static THelpOpener opener = [](const QString &hostFile, const QString &) {
        return QFileInfo::exists(hostFile) && QDesktopServices::openUrl(QUrl::fromLocalFile(hostFile));
    };
    return opener;
}
} // namespace

void SetHelpOpener(THelpOpener opener)
{
    helpOpener() = std::move(opener);
}

QString HelpTopicLocation(const QString &fileName, const QString &topic)
{
    return topic.isEmpty() ? fileName : fileName + QStringLiteral("::/") + topic;
}

void ShowHelpTopic(const QString &topic)
{
    const QString file = GetHelpFileName();
    QString host = win::toHostPath(file);
    // Without a host path, the name is tried as it stands.
    if (host.isEmpty())
        host = file;
    const THelpOpener &open = helpOpener();
    if (!open || !open(host, topic))
        ErrorDialog(DialogConsts::HelpNotAvailable());
}

void AppendToEdit(QLineEdit *edit, const QString &text)
{
    if (!edit)
        return;
    edit->setText(edit->text() + text);
    edit->deselect();
    edit->end(false);
}

void AddRecentFile(THistoryList *list, const QString &fileName, const QString &taskFolder)
{
    if (!list)
        return;
    list->RemString(fileName);
    list->AddString(TaskRelativeName(taskFolder, fileName));
}

void ListToHistory(const TRecentEntries &strings, THistoryList *list)
{
    if (!list)
        return;
    list->ClearAll();
    // Goes backwards because each added string lands on top: A, B, C are added as C, B, A, which
    // leaves A first. The index is signed, so an empty list starts at -1 and adds nothing.
    for (qsizetype i = strings.size() - 1; i >= 0; --i)
        if (!strings.at(i).Object)
            list->AddString(strings.at(i).Text);
}

void UpdateComboHistory(QComboBox *combo, const QString &text)
{
    if (combo)
        AddComboHistoryItem(combo, text);
}

void AddComboTextToHistory(QComboBox *combo)
{
    if (combo)
        AddComboHistoryItem(combo, combo->currentText());
}
