// The prompter of the program services: retry boxes, error boxes and password prompts shown
// with the kit's dialogs. The application object registers it when it is created.
#pragma once

#include "foundation/UserPrompter.h"

class TDialogPrompter : public IUserPrompter
{
public:
    bool AskRetry(const QString &text) override;
    void ShowError(const QString &text) override;
    bool AskPassword(const QString &caption, const QString &text, QString &password) override;
};

// Makes the dialogs the prompter of the program services.
void RegisterDialogPrompter();
