// The naming dialog of security copies shared by the restore, verify and clean-up windows: the
// folder prefix and the file suffix of the copies a backup makes when it replaces a file and of
// those its synchronisation makes, whether each kind is included (not in verify mode, which
// always excludes both), and their import from a backup task file.
#pragma once

#include "foundation/BuConsts.h"
#include "ui/Form.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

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
    // Where the default dialog of the import starts without a task file: the program's task folder.
    QString TaskFolder;

private:
    QString m_taskFile;
};

// TaskFolder: the program's task folder (TRestBakDialog::TaskFolder).
bool ShowRestBakDialog(int Mode, const QString &Caption, TSecSettings &Bak, const QString &TaskFile,
                       TSecSettings &Sync, const QString &TaskFolder);
