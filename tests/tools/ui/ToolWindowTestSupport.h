// Helpers of the tool window tests: actions that wait for a run started from a window (the run
// keeps the events turning, so a step of the modal driver could come while it still works), the
// end screen of the progress window, the confirmation window and the buttons of message boxes.
#pragma once

#include "tools/ui/ConfirmFilesDlg.h"
#include "tools/ui/ToolForm.h"
#include "ui/ProgressWindow.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace twt {

// The end screen of a run's progress window, as the user saw it: its status lines.
inline QStringList &endScreens()
{
    static QStringList lines;
    return lines;
}

// Closes the end screen of a progress window that waits for the user; true when there was one.
inline bool closeEndScreen()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *p = qobject_cast<TProgressWindow *>(w);
        if (!p || !p->isVisible() || !p->IsActive || p->AutoUpdate || !p->Button->isEnabled())
            continue;
        endScreens().append(p->Model.UpdateStatus.Status1);
        p->Button->click();
        return true;
    }
    return false;
}

// Then runs on the window once the run started from it has ended; the end screen of its progress
// window is closed on the way.
inline void afterRun(TToolForm *f, std::function<void(TToolForm *)> Then)
{
    auto *t = new QTimer(f);
    t->setInterval(10);
    QObject::connect(t, &QTimer::timeout, f, [f, t, Then] {
        if (closeEndScreen())
            return;
        if (!f->RunTookPlace || !f->isEnabled())
            return;
        t->stop();
        t->deleteLater();
        Then(f);
    });
    t->start();
}

inline void closeForm(TToolForm *f)
{
    f->SetEditStatus(TEditStatus::Saved);
    f->bbtBack->click();
}

// Then runs on the confirmation window as soon as it is shown.
inline void onConfirmWindow(QObject *owner, std::function<void(QWidget *)> Then)
{
    auto *t = new QTimer(owner);
    t->setInterval(10);
    QObject::connect(t, &QTimer::timeout, owner, [t, Then] {
        auto *c = qobject_cast<TConfirmFiles *>(QApplication::activeModalWidget());
        if (!c || !c->isVisible())
            return;
        t->stop();
        t->deleteLater();
        Then(c);
    });
    t->start();
}

inline void press(QWidget *box, TModalResult result)
{
    for (TButton *b : box->findChildren<TButton *>())
        if (b->ModalResult() == result) {
            b->click();
            return;
        }
    ADD_FAILURE() << "no button for " << result << " in " << box->windowTitle().toStdString();
}

inline QString textOf(QWidget *w)
{
    QString text;
    for (QLabel *l : w->findChildren<QLabel *>())
        text += l->text() + u'\n';
    return text;
}

inline TConfirmFiles *confirmWindow(QWidget *w)
{
    auto *c = qobject_cast<TConfirmFiles *>(w);
    EXPECT_NE(c, nullptr) << (w ? w->windowTitle().toStdString() : std::string("no window"));
    return c;
}

} // namespace twt
