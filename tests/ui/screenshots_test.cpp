// Screenshots of every box kind in the light and the dark style, saved into
// <build>/screenshots for a look.
#include "support/gui/ModalDriver.h"
#include "ui/MsgDialogs.h"
#include "ui/SelectDlg.h"
#include "ui/ShowMessageDlg.h"
#include "ui/StyleUtils.h"
#include "ui/WinUtils.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using orvtest::ModalDriver;

namespace {
// Opens each box once, saves its picture and closes it again. styleTag only goes into the file
// names; the caller has to switch the style before the call, or the pictures do not match their
// names.
void shootAll(const QString &styleTag)
{
    struct Box
    {
        const char *name;
        TMsgDialogType kind;
        const char *text;
    } boxes[] = {
        {"information", TMsgDialogType::Information, "The backup has been completed."},
        {"warning", TMsgDialogType::Warning, "The destination drive is almost full.\r\nOnly 120 MB are left."},
        {"error", TMsgDialogType::Error, "Error writing to \"C:\\Backups\\Documents\\report.txt\""},
        {"confirm", TMsgDialogType::Confirm, "Delete task|Shall the task \"Documents\" be deleted?"},
        {"confirmerror", TMsgDialogType::ConfirmError, "The destination cannot be reached.\r\nGo on anyway?"},
        {"confirmretry", TMsgDialogType::ConfirmRetry, "Insert the next medium and press Retry."},
        {"confirmcancel", TMsgDialogType::ConfirmCancel, "Start the backup now?"},
        {"confirmyesno", TMsgDialogType::ConfirmYesNo, "Save the changes of the task before closing?"},
        {"custom", TMsgDialogType::Custom, "Name of the folder the backup goes to"},
    };
    for (const Box &b : boxes) {
        // The kind and the style make the name unique, for example msg-warning-dark.png, so the
        // second pass does not overwrite the first.
        const QString file = QStringLiteral("msg-%1-%2.png").arg(QString::fromLatin1(b.name), styleTag);
        ModalDriver d;
        // Queued before the box opens, because ShowMessageBox returns only after the box is
        // closed. The picture has to be taken first, while the box is still there.
        d.grab(file).closeBox();
        ShowMessageBox(CenterScreenPos, QString::fromUtf8(b.text), 0, b.kind, TMsgDlgBtn::Yes, TDefaultMonitor::Primary);
        EXPECT_TRUE(d.done()) << b.name;
        EXPECT_TRUE(QFileInfo::exists(ModalDriver::screenshotDir() + QLatin1Char('/') + file)) << file.toStdString();
    }
    // One driver serves the next two dialogs in turn, so the single done() at the end covers both.
    ModalDriver d;
    d.grab(QStringLiteral("select-%1.png").arg(styleTag)).key(Qt::Key_Escape);
    ShowSelectDialog(QStringLiteral("Backup task"), QStringLiteral("The task \"Documents\" is open.\r\nWhat shall happen?"),
                     TMsgDlgType::Confirmation, TFontStyle::Bold,
                     {QStringLiteral("Start backup"), QStringLiteral("Edit task"), QStringLiteral("Show in list"),
                      QStringLiteral("Later")},
                     QStringLiteral("Do not ask again"), 0, 0x100, QString());
    d.grab(QStringLiteral("timed-%1.png").arg(styleTag)).key(Qt::Key_Escape);
    TimedMessageDialog(QStringLiteral("Error executing process"), QStringLiteral("Stdout pipe creation failed"),
                       TMsgDlgType::Error, {TMsgDlgBtn::OK, TMsgDlgBtn::Cancel}, TMsgDlgBtn::OK, CenterScreenPos, 0);
    EXPECT_TRUE(d.done());
}
} // namespace

TEST(Screenshots, EveryBoxInTheLightAndTheDarkStyle)
{
    shootAll(QStringLiteral("light"));
    SetDarkStyleName(DarkStyleName);
    ApplyDarkStyle(true);
    // Stops here if the switch had no effect; otherwise light pictures would be saved under dark
    // names and the test would still pass.
    ASSERT_TRUE(StyleIsActive());
    shootAll(QStringLiteral("dark"));
    // The style applies to the whole process, so it is reset for later tests.
    ApplyDarkStyle(false);
}
