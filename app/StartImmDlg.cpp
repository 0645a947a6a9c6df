/*
 * Asks how a backup start should end, in a modal window of four buttons placed near a given point.
 * ShowStartImmDialog builds a fresh dialog for each call; its constructor sizes the window, and
 * Execute needs that size to work out the place before it shows the window. The number of the
 * pressed button then goes back to the caller as the answer.
 */
#include "StartImmDlg.h"

#include "foundation/GetText.h"
#include "ui/Anchors.h"

#include <algorithm>

#include <QGuiApplication>
#include <QScreen>

namespace {

// the captions carry line breaks of their own; a button shows one "\n" per line
QString twoLines(const QString &caption)
{
    QString s = caption;
    return s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

} // namespace

QPoint StartImmDialogPos(const QPoint &position, const QSize &size, const QRect &workArea)
{
    // For position (100, 1060), size 524 x 70 and a work area of 1920 x 1040 at (0, 0), left
    // starts at -444 and is raised to 10, while top starts at 970, which is just the limit 1040 -
    // 70.
    int left = position.x() - 20 - size.width();
    int top = position.y() - 20 - size.height();
    // inside the work area: the right and bottom edges first, so that the left and top margins win
    left = std::min(left, workArea.x() + workArea.width() - size.width());
    top = std::min(top, workArea.y() + workArea.height() - size.height());
    left = std::max(left, workArea.x() + 10);
    top = std::max(top, workArea.y() + 10);
    return {left, top};
}

TStartImmDialog::TStartImmDialog(QWidget *parent) : TForm(parent)
{
    setObjectName(QStringLiteral("StartImmDialog"));
    SetBorderStyle(TFormBorderStyle::bsDialog);
    bbBackup = new TButton(this, gtx("Perform backup"));
    bbBackup->setObjectName(QStringLiteral("bbBackup"));
    bbBackup->SetModalResult(mrOk);
    bbBackup->SetDefault(true);
    bbStandby = new TButton(this, twoLines(gtx("Perform backup,\r\nthen standby")));
    bbStandby->setObjectName(QStringLiteral("bbStandby"));
    bbStandby->SetModalResult(mrYes);
    bbHibernate = new TButton(this, twoLines(gtx("Perform backup,\r\nthen hibernate")));
    bbHibernate->setObjectName(QStringLiteral("bbHibernate"));
    bbHibernate->SetModalResult(mrNo);
    bbCancel = new TButton(this, gtx("Cancel"));
    bbCancel->setObjectName(QStringLiteral("bbCancel"));
    bbCancel->SetModalResult(mrCancel);
    bbCancel->SetCancel(true);
    // four buttons in a row, wide and tall enough for the two-line captions
    int w = 120;
    // The widest caption sets one width for all four buttons, so a long caption widens the row.
    for (TButton *b : {bbBackup, bbStandby, bbHibernate, bbCancel})
        w = std::max(w, b->fontMetrics().boundingRect(QRect(0, 0, 1000, 100), 0, b->text()).width() + 24);
    const int h = 2 * bbStandby->fontMetrics().lineSpacing() + 16;
    int x = 10;
    for (TButton *b : {bbBackup, bbStandby, bbHibernate, bbCancel}) {
        SetBounds(b, x, 10, w, h);
        x += w + 8;
    }
    // x stands 8 pixels past the last button, so 2 more give the right margin of 10: with w = 120,
    // x is 522 and the client width 524.
    SetClientSize(x + 2, h + 20);
}

int TStartImmDialog::Execute(const QPoint &position, const QString &taskName)
{
    setWindowTitle(gtx("Backup task: ") + taskName);
    QScreen *screen = QGuiApplication::screenAt(position);
    // screenAt gives null for a point that lies on no screen.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QPoint p = StartImmDialogPos(position, frameGeometry().size(), screen->availableGeometry());
        SetPosition(TPosition::poDesigned);
        SetLeftTop(p.x(), p.y());
    }
    const int r = int(ShowModal());
    // The button's modal result is compared with the si values directly, so both sets must keep
    // the same numbers; a result outside the three starts counts as cancel.
    return r == siBackup || r == siStandby || r == siHibernate ? r : siCancel;
}

int ShowStartImmDialog(const QPoint &position, const QString &taskName)
{
    TStartImmDialog dlg;
    return dlg.Execute(position, taskName);
}
