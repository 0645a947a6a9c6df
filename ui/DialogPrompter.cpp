/*
 * Answers the prompts of the program services with dialogs, showing errors at the cursor point.
 */
#include "DialogPrompter.h"

#include "PasswordDlg.h"
#include "ShowMessageDlg.h"
#include "WinUtils.h"

bool TDialogPrompter::AskRetry(const QString &text)
{
    return RetryDialog(text);
}

void TDialogPrompter::ShowError(const QString &text)
{
    ErrorDialogAt(GetCursorPoint(), text);
}

bool TDialogPrompter::AskPassword(const QString &caption, const QString &text, QString &password)
{
    return InputPasswordStrAt(CenterMainFormPos, caption, text, password);
}

void RegisterDialogPrompter()
{
    // Static, because SetUserPrompter is given its address and the object must outlive this call.
    static TDialogPrompter prompter;
    SetUserPrompter(&prompter);
}
