// Small builders of the controls of the FTP and mail dialogs: each control with its object name,
// placed at its design bounds; the dialogs' frame and the history boxes' "Edit list ..." menu.
#pragma once

#include "ui/Anchors.h"
#include "ui/Form.h"
#include "ui/HistoryCombo.h"
#include "ui/NumberEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPoint>
#include <QRadioButton>

#include <functional>

namespace ftpmailui {

// A dialog's frame: its object name, title, border, place and client size.
inline void SetUpDialog(TForm *form, const char *name, const QString &title, int w, int h,
                        TFormBorderStyle border = TFormBorderStyle::bsDialog,
                        TPosition position = TPosition::poScreenCenter)
{
    form->setObjectName(QLatin1String(name));
    form->setWindowTitle(title);
    form->SetBorderStyle(border);
    form->SetPosition(position);
    form->SetClientSize(w, h);
}

// An editable box with a history of its own (15 texts).
inline THistoryCombo *NewHistory(QWidget *parent, const char *name, int x, int y, int w)
{
    auto *c = new THistoryCombo(parent);
    c->setObjectName(QLatin1String(name));
    c->setEditable(true);
    c->SetMaxItems(15);
    SetBounds(c, x, y, w, 23);
    return c;
}

// A number field taking whole numbers from min to max.
inline TRangeEdit *NewRange(QWidget *parent, const char *name, int x, int y, int w, int min, int max)
{
    auto *e = new TRangeEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->SetMinValue(min);
    e->SetMaxValue(max);
    SetBounds(e, x, y, w, 23);
    return e;
}

// The choice of the secure data connection ("cbSecure"): none, if available (explicit), required
// (explicit), always (implicit).
QComboBox *NewSecureBox(QWidget *parent, int x, int y, int w);

// The popup menu of a box: "Edit list ..." (or Cancel); edit gets the place below the box.
void AddEditListMenu(QWidget *form, QComboBox *combo, std::function<void(const QPoint &pos)> edit);
// The same for a history box that edits its own history.
void AddHistoryMenu(QWidget *form, THistoryCombo *combo);
// The history list editor for a history box's own history, at pos.
void EditOwnHistory(QWidget *form, THistoryCombo *combo, const QPoint &pos);

inline TButton *NewButton(QWidget *parent, const char *name, const QString &caption, int x, int y, int w,
                          int h = 25, const QString &hint = QString())
{
    auto *b = new TButton(parent, caption);
    b->setObjectName(QLatin1String(name));
    if (!hint.isEmpty())
        SetHint(b, hint);
    SetBounds(b, x, y, w, h);
    return b;
}

inline QLabel *NewLabel(QWidget *parent, const QString &caption, int x, int y, int w, QWidget *buddy = nullptr,
                        int h = 17)
{
    auto *l = new QLabel(caption, parent);
    SetBounds(l, x, y, w, h);
    if (buddy)
        l->setBuddy(buddy);
    return l;
}

inline QLineEdit *NewEdit(QWidget *parent, const char *name, int x, int y, int w, bool readOnly = false)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(readOnly);
    SetBounds(e, x, y, w, 23);
    return e;
}

inline QCheckBox *NewCheck(QWidget *parent, const char *name, const QString &caption, int x, int y, int w)
{
    auto *c = new QCheckBox(caption, parent);
    c->setObjectName(QLatin1String(name));
    SetBounds(c, x, y, w, 20);
    return c;
}

inline QRadioButton *NewRadio(QWidget *parent, const char *name, const QString &caption, int x, int y, int w)
{
    auto *r = new QRadioButton(caption, parent);
    r->setObjectName(QLatin1String(name));
    SetBounds(r, x, y, w, 20);
    return r;
}

// A row of black circles as long as the password.
inline QString PasswordDots(int length)
{
    return QString(length, QChar(0x25CF));
}

} // namespace ftpmailui
