/*
 * Builds named, positioned controls for the tool windows and keeps the histories of their editable
 * combo boxes. A box's items are its history: AddTextToHistory reads them, moves the current text
 * to the front and writes them back.
 */
#include "tools/ui/ToolFormKit.h"


#include "foundation/OrvUtils.h"

namespace toolform {


QLabel *Label(QWidget *parent, const char *name, const QString &caption, int x, int y, int w, int h)
{
    return named::Label(parent, name, caption, x, y, w, h);
}




QComboBox *HistoryBox(QWidget *parent, const char *name, const QString &hint, int x, int y, int w)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setEditable(true);
    // Otherwise Enter would insert the typed text itself, bypassing the trimming and limit in
    // AddTextToHistory.
    c->setInsertPolicy(QComboBox::NoInsert);
    if (!hint.isEmpty())
        SetHint(c, hint);
    SetBounds(c, x, y, w, 23);
    return c;
}


QSpinBox *Count(QWidget *parent, const char *name, int x, int y, int w, int Min, int Max)
{
    auto *s = new QSpinBox(parent);
    s->setObjectName(QLatin1String(name));
    s->setRange(Min, Max);
    SetBounds(s, x, y, w, 23);
    return s;
}

void AddTextToHistory(QComboBox *Box)
{
    const QString text = Box->currentText().trimmed();
    if (text.isEmpty())
        return;
    QStringList h = HistoryOf(Box);
    // The newest spelling wins: "C:\A", "D:\B" with "d:\b" entered becomes "d:\b", "C:\A".
    h.removeIf([&](const QString &s) { return s.compare(text, Qt::CaseInsensitive) == 0; });
    h.prepend(text);
    while (h.size() > 20)
        h.removeLast();
    SetHistory(Box, h, text);
}

QStringList HistoryOf(const QComboBox *Box)
{
    QStringList h;
    for (int i = 0; i < Box->count(); ++i)
        h << Box->itemText(i);
    return h;
}

void SetHistory(QComboBox *Box, const QStringList &History, const QString &Text)
{
    // Listeners to the box's signals don't see the passing states of the refill, nor the final
    // text.
    const QSignalBlocker block(Box);
    Box->clear();
    Box->addItems(History);
    // Comes last because filling an empty box selects its first item.
    Box->setEditText(Text);
}

QString FormCaption(const QString &Title, const QString &TaskFile)
{
    return FormCaptionText(Title, TaskFile);
}

} // namespace toolform
