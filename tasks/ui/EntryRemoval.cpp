/*
 * Settles with the user how a source entry leaves the task and, if wanted, deletes the files
 * backed up from it. Where EntryBackupPlace offers no deletion, a plain confirmation is enough;
 * otherwise the answer is to cancel, to remove the entry only or to delete its backup as well. The
 * entry itself isn't removed here: true tells the caller to do so.
 */
#include "EntryRemoval.h"

#include "tasks/EntryBackupRemoval.h"
#include "tasks/TaskEditor.h"
#include "tasks/TaskFileConsts.h"

#include "foundation/ExtSysUtils.h"
#include "foundation/GetText.h"
#include "ui/ConfirmDelDirDlg.h"
#include "ui/Form.h"
#include "ui/PasswordDlg.h"
#include "ui/ShowMessageDlg.h"

#include <QApplication>
#include <QWidget>

bool ConfirmEntryRemoval(TTaskEditor &Editor, int Index, QWidget *RemBtn, const QString &Caption)
{
    if (Index < 0 || Index >= Editor.Sources().Count())
        return false;
    const QPoint topLeft = RemBtn->mapToGlobal(QPoint(0, 0));
    const QPoint bottomLeft = RemBtn->mapToGlobal(QPoint(0, RemBtn->height()));
    const QPoint bottomRight = RemBtn->mapToGlobal(QPoint(RemBtn->width(), RemBtn->height()));
    const TTaskSettings &s = Editor.Settings();
    const TEntryBackupPlace place = EntryBackupPlace(s, Editor.Sources(), Index, true);
    if (!place.Offer)
        return ConfirmDialogAt(topLeft, Hint(RemBtn) + QLatin1Char('?'));
    const QString source = Editor.Sources()[Index].SPath;
    const TModalResult answer = ConfirmDeleteDirectory(topLeft, source, place.BackupDir);
    if (answer == mrCancel)
        return false;
    if (answer != mrYes)
        return true; // remove only
    TBackupDeletionResult result;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (place.Ftp) {
        // Override cursors stack, so the wait cursor is taken off for the password question and
        // set again afterwards; the single restore after the deletion then still matches.
        const auto ask = [bottomLeft](const QString &text, QString &password) {
            QApplication::restoreOverrideCursor();
            const bool ok = InputPasswordStrAt(bottomLeft, TaskFileConsts::rsFtpConnection(), text, password);
            QApplication::setOverrideCursor(Qt::WaitCursor);
            return ok;
        };
        result = DeleteFtpEntryBackup(Editor.Task.Program(), s, source, place, ask);
    } else {
        result = DeleteLocalEntryBackup(s, place, Caption);
    }
    QApplication::restoreOverrideCursor();
    if (IsDeletionError(result))
        ErrorDialogAt(bottomRight, BackupDeletionMessage(result));
    else
        InfoDialogAt(bottomRight, BackupDeletionMessage(result));
    // Also true after a failed deletion: the error has been shown, and the entry still goes.
    return true;
}
