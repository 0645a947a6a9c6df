// Questions the program services ask the user: retry boxes, error boxes and password prompts.
// The user interface registers the real prompter; without one nothing is shown, a retry box
// counts as cancelled and a password prompt as cancelled.
#pragma once

#include <QString>

class IUserPrompter
{
public:
    virtual ~IUserPrompter() = default;
    // A retry box with "Retry" and "Cancel"; true for "Retry".
    virtual bool AskRetry(const QString &text) = 0;
    // An error box shown at the mouse position.
    virtual void ShowError(const QString &text) = 0;
    // The password prompt, centred on the main window; false when cancelled.
    virtual bool AskPassword(const QString &caption, const QString &text, QString &password) = 0;
};

void SetUserPrompter(IUserPrompter *prompter);
IUserPrompter *UserPrompter();
