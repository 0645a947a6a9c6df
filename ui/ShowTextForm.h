// A text in a read-only box: modal with an OK button, or for a number of seconds without one.
#pragma once

#include "Form.h"

#include <QPlainTextEdit>
#include <QWidget>
#include <functional>

class TfrmShow : public TForm
{
    Q_OBJECT
public:
    explicit TfrmShow(QWidget *parent = nullptr);

    // Nothing for an empty text. Delay 0: modal until OK, Esc or close. Otherwise shown without
    // a button for Delay seconds (no pause for a negative Delay), then closed.
    void Execute(const QString &ATitle, const QString &AText, int Delay);

    QPlainTextEdit *memShow;
    QWidget *panButtons;
    TButton *btnOK;
};

// The window while ShowTextForm runs (null otherwise).
extern TfrmShow *frmShow;

void ShowTextForm(const QString &ATitle, const QString &AText, int Delay);

// The pause between two message rounds of a timed display (100 ms); tests replace it so that
// nothing sleeps. An empty function restores the real pause.
using TWaitSleep = std::function<void(int ms)>;
void SetShowTextSleep(TWaitSleep sleep);
