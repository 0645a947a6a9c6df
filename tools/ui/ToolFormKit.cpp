#include "tools/ui/ToolFormKit.h"

#include "foundation/OrvUtils.h"

namespace toolform {

TButton *Button(QWidget *parent, const char *name, const QString &caption, const QString &hint, int x, int y, int w,
                int h)
{
    auto *b = new TButton(parent, caption);
    b->setObjectName(QLatin1String(name));
    if (!hint.isEmpty())
        SetHint(b, hint);
    SetBounds(b, x, y, w, h);
    return b;
}

QLabel *Label(QWidget *parent, const char *name, const QString &caption, int x, int y, int w, int h)
{
    auto *l = new QLabel(caption, parent);
    l->setObjectName(QLatin1String(name));
    SetBounds(l, x, y, w, h);
    return l;
}

QCheckBox *Check(QWidget *parent, const char *name, const QString &caption, int x, int y, int w)
{
    auto *c = new QCheckBox(caption, parent);
    c->setObjectName(QLatin1String(name));
    SetBounds(c, x, y, w, 20);
    return c;
}

QRadioButton *Radio(QWidget *parent, const char *name, const QString &caption, int x, int y, int w)
{
    auto *r = new QRadioButton(caption, parent);
    r->setObjectName(QLatin1String(name));
    SetBounds(r, x, y, w, 20);
    return r;
}

QGroupBox *Group(QWidget *parent, const char *name, const QString &caption, int x, int y, int w, int h)
{
    auto *g = new QGroupBox(caption, parent);
    g->setObjectName(QLatin1String(name));
    SetBounds(g, x, y, w, h);
    return g;
}

QComboBox *HistoryBox(QWidget *parent, const char *name, const QString &hint, int x, int y, int w)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    if (!hint.isEmpty())
        SetHint(c, hint);
    SetBounds(c, x, y, w, 23);
    return c;
}

QLineEdit *Edit(QWidget *parent, const char *name, int x, int y, int w, bool ReadOnly)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(ReadOnly);
    SetBounds(e, x, y, w, 23);
    return e;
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
    const QSignalBlocker block(Box);
    Box->clear();
    Box->addItems(History);
    Box->setEditText(Text);
}

QString FormCaption(const QString &Title, const QString &TaskFile)
{
    return FormCaptionText(Title, TaskFile);
}

} // namespace toolform
