// Until a dialog is built its function says "cancelled" and the pages keep its button disabled.
#include "TaskDialogs.h"

bool TaskDialogAvailable(TTaskDialog) { return false; }

bool EditExternalPrograms(QWidget *, TTaskSettings &) { return false; }
bool EditLogSettings(QWidget *, TTaskSettings &) { return false; }
bool EditBackupSecurityCopies(QWidget *, TTaskSettings &, int, bool) { return false; }
bool EditSyncSecurityCopies(QWidget *, TTaskSettings &, bool, bool) { return false; }
bool EditCompareSettings(QWidget *, TTaskSettings &, TFileSystem) { return false; }
bool EditFtpSettings(QWidget *, TFtpParams &) { return false; }
bool EditMailSettings(QWidget *, TTaskSettings &, const QString &) { return false; }
