// The naming dialog of security copies shared by the restore, verify and clean-up windows: the
// folder prefix and the file suffix of the copies a backup makes when it replaces a file and of
// those its synchronisation makes, whether each kind is included (not in verify mode, which
// always excludes both), and their import from a backup task file.
#pragma once

#include "foundation/ProgramSettings.h"
#include "ui/Form.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

struct TProgramContext;

class TRestBakDialog : public TForm
{
    Q_OBJECT
public:
    explicit TRestBakDialog(QWidget *parent = nullptr);

    // Mode 0 restore, 1 verify, 2 clean-up. True on OK (the records changed only then).
    bool Execute(int Mode, const QString &Caption, TSecSettings &Bak, const QString &TaskFile, TSecSettings &Sync);
    // Fills the four edits from the backup task file, as a new tool task takes them over.
    void ImportFrom(const QString &BackupTaskFile);

    QRadioButton *rbBakDirsIgnore, *rbBakDirsInclude, *rbBakFilesIgnore, *rbBakFilesInclude;
    QRadioButton *rbSyncDirsIgnore, *rbSyncDirsInclude, *rbSyncFilesIgnore, *rbSyncFilesInclude;
    QLineEdit *edBakPrefix, *edBakSuffix, *edSyncPrefix, *edSyncSuffix;
    TButton *btnFileDate, *btnBuDate, *btnBuTime, *btnBuHist, *btnSyncFileDate, *btnSyncBuDate, *btnSyncBuTime;
    TButton *btnImport, *btOk, *btCancel;
    QLabel *laHint;

    // The file dialog of the import (null: the default dialog).
    std::function<QString(const QString &Start)> AskBackupTask;
    // The program the dialog works for: the default dialog of the import starts in its task folder
    // without a task file, and the import reads the backup task with it. Null: none.
    const TProgramContext *Program = nullptr;

private:
    QString m_taskFile;
};

// Program: the program the dialog works for (TRestBakDialog::Program).
bool ShowRestBakDialog(int Mode, const QString &Caption, TSecSettings &Bak, const QString &TaskFile,
                       TSecSettings &Sync, const TProgramContext *Program);
