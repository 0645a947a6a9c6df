// The small window that confirms a start from the notification menu's "Start backups" items:
// perform the backups, perform them and then put the computer on standby or hibernate it, or
// cancel. It opens next to the mouse position.
#pragma once

#include "ui/Form.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

// The answers: backup only, backup then standby, backup then hibernate, cancel.
enum : int { siBackup = 1, siCancel = 2, siStandby = 6, siHibernate = 7 };

// Where the window goes: its bottom-right corner 20 pixels left of and above the position, not
// closer than 10 pixels to the left and top edges of the work area, and wholly inside it.
QPoint StartImmDialogPos(const QPoint &position, const QSize &size, const QRect &workArea);

class TStartImmDialog : public TForm
{
    Q_OBJECT

public:
    explicit TStartImmDialog(QWidget *parent = nullptr);

    // Shows the window for the task name at the position; returns one of the answers above.
    int Execute(const QPoint &position, const QString &taskName);

    TButton *bbBackup = nullptr;
    TButton *bbStandby = nullptr;
    TButton *bbHibernate = nullptr;
    TButton *bbCancel = nullptr;
};

int ShowStartImmDialog(const QPoint &position, const QString &taskName);
