// The small status window of shorter jobs (directory scans, FTP listings, copying a selection):
// a status line, an info line, a progress bar and an optional Cancel button. Created once and
// kept; callers show it, update its lines between their steps, poll Stopped and hide it.
#pragma once

#include "Form.h"

#include <QLabel>
#include <QPoint>

class TNewProgressBar;

class TStatusWindow : public TForm
{
    Q_OBJECT
public:
    explicit TStatusWindow(QWidget *parent = nullptr);

    // Shows the window (first call) or updates it (while visible). AllowBreak shows the
    // Cancel button. On the first call AInterval >= 1 makes the bar a running bar with that
    // timer interval in ms, a negative value a position bar at 0, and 0 hides it.
    void ShowStatus(const QPoint &APos, const QString &Title, const QString &Stat, bool AllowBreak, int AInterval);

    // The status line, shortened as a path to the width of the bar.
    void SetStatus(const QString &text);
    // The info line, likewise.
    void SetInfo(const QString &text);
    // Bar position, kept within the bar's range.
    void SetProgress(int value);

    // Set by the Cancel button, cleared by each ShowStatus.
    bool Stopped = false;

    QLabel *StatusLabel;
    QLabel *ProgLabel;
    TButton *btnCancel;
    TNewProgressBar *pbStatus;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void FormShow() override;

private:
    void centerCancel();
};

// The window of the program (created at start-up; null before).
extern TStatusWindow *StatusWindow;
