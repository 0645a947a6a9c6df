// The questions of the task window's remove button: remove the selected entry only, or remove it
// and delete the files backed up from it (locally or on the FTP server), with the report of the
// deletion. The rules live in tasks/EntryBackupRemoval.h.
#pragma once

class QWidget;
class QString;
class TTaskEditor;

// Asks how entry Index goes, near the button, and deletes its backup when that was chosen
// (every outcome is reported in a message box). False when the user cancelled: the entry stays.
// Caption titles the password question of a network destination.
bool ConfirmEntryRemoval(TTaskEditor &Editor, int Index, QWidget *RemBtn, const QString &Caption);
