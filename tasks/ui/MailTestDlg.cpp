/*
 * Shows the result of a test mail in one window that is made on the first call and reused by later
 * ones. Each call hands Execute a new text, icon, log path and printer settings; it lays the
 * window out for them and then runs it modally. The two log buttons work while the window is open
 * and use the path and printer settings stored by that call.
 */
#include "tasks/ui/MailTestDlg.h"

#include "tasks/ui/FtpMailControls.h"

#include "foundation/ProgramSettings.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/GetText.h"
#include "ui/ShowMemo.h"
#include "ui/ShowMessageDlg.h"
#include "foundation/ProgramContext.h"

#include <QApplication>
#include <QGroupBox>
#include <QPointer>
#include <QStyle>

using namespace ftpmailui;

namespace {
// Becomes null by itself when the window is destroyed, so the next ShowMailTestDialog makes a new
// one instead of using a dead pointer.
QPointer<TMailTestDialog> g_dialog;
}

TMailTestDialog::TMailTestDialog(QWidget *parent)
    : TForm(parent)
{
    SetUpDialog(this, "MailTestDialog", gtx("Mail delivery status"), 400, 170);
    imgIcon = new QLabel(this);
    imgIcon->setObjectName(QStringLiteral("imgIcon"));
    SetBounds(imgIcon, 10, 10, 32, 32);
    stInfo = new QLabel(this);
    stInfo->setObjectName(QStringLiteral("stInfo"));
    stInfo->setTextFormat(Qt::PlainText);
    stInfo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    stInfo->setWordWrap(true); // the text has its own line breaks; the window is made to fit it
    // These bounds are only a start: Execute sets them again for each text. The log buttons are
    // children of the group box and move with it.
    SetBounds(stInfo, 52, 10, 338, 40);
    auto *g = new QGroupBox(gtx("SMTP communication log"), this);
    g->setObjectName(QStringLiteral("gbLog"));
    gbLog = g;
    SetBounds(g, 10, 60, 250, 60);
    btnShow = NewButton(g, "btnShow", gtx("&Show"), 10, 24, 110);
    btnDelete = NewButton(g, "btnDelete", gtx("&Delete"), 130, 24, 110);
    btnOk = NewButton(this, "btnOk", gtx("OK"), 315, 130, 75);
    btnOk->SetModalResult(mrOk);
    btnOk->SetDefault(true);
    btnOk->SetCancel(true);
    connect(btnShow, &QPushButton::clicked, this, &TMailTestDialog::ShowLog);
    connect(btnDelete, &QPushButton::clicked, this, &TMailTestDialog::DeleteLog);
}

void TMailTestDialog::ShowLog()
{
    // The log may be absent or already deleted with the other button; the click then does nothing.
    if (!FileExists(m_logName))
        return;
    ShowTextFileSimple(windowTitle(), m_logName, CenterMainFormPos, TShowDlgType::Modal,
                       TShowDlgButtons{TShowDlgBtn::Print, TShowDlgBtn::Search}, m_printer, true, 0);
}

void TMailTestDialog::DeleteLog()
{
    if (!FileExists(m_logName))
        return;
    // The question opens at the lower right corner of the Delete button.
    if (ConfirmDialogAt(btnDelete->mapToGlobal(QPoint(btnDelete->width(), btnDelete->height())),
                        SafeFormat(gtx("Delete log file \"%s\"?"), m_logName)))
        RemoveFile(m_logName);
}

void TMailTestDialog::Execute(const TPrinterSettings &printer, const QString &text, const QString &logName, int icon)
{
    m_printer = printer;
    m_logName = logName;
    // Icon 4 hides the picture and moves the text to the left edge. Values other than 1, 2 and 4
    // get the information icon.
    const bool withIcon = icon != 4;
    imgIcon->setVisible(withIcon);
    if (withIcon) {
        const QStyle::StandardPixmap sp = icon == 1 ? QStyle::SP_MessageBoxCritical
                                        : icon == 2 ? QStyle::SP_DialogApplyButton
                                                    : QStyle::SP_MessageBoxInformation;
        imgIcon->setPixmap(style()->standardIcon(sp).pixmap(32, 32));
    }
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    stInfo->setText(shown);
    const int left = withIcon ? imgIcon->x() + imgIcon->width() + 10 : 10;
    const QSize ts = stInfo->fontMetrics().size(0, shown);
    // Ten percent is added because the label wraps words while the height is measured from
    // unwrapped lines. With the icon, a text 300 wide and 30 high gives left 52, width 330 + 52 +
    // 20 = 402 and text height 32; the group then starts at 52 and the client height is 52 + 60 +
    // 45 = 157.
    const int width = qMax(int(ts.width() * 1.1) + left + 20, 280);
    const int textHeight = qMax(ts.height(), 32);
    SetBounds(stInfo, left, 10, width - left - 10, textHeight);
    SetBounds(gbLog, 10, 20 + textHeight, 250, 60);
    SetClientSize(width, gbLog->y() + gbLog->height() + 45);
    btnOk->move(width - btnOk->width() - 10, gbLog->y() + gbLog->height() + 10);
    ShowModal();
}

void ShowMailTestDialog(const TPrinterSettings &printer, const QString &text, const QString &logName, int icon)
{
    if (!g_dialog)
        g_dialog = new TMailTestDialog(nullptr);
    g_dialog->Execute(printer, text, logName, icon);
}

TMailTestDialog *MailTestDialog()
{
    return g_dialog.data();
}
