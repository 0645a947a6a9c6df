// The dialog for a desktop shortcut or a scheduled task of groups: its name, the groups it runs
// and the options of the unattended run. It reads and writes the starter's own command line
// (StarterShortcuts.h) and binds its controls to TShortcutOptions.
#pragma once

#include "StarterShortcuts.h"

#include "ui/Form.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

class TRadioGroup;

class TShortcutDialog : public TForm
{
    Q_OBJECT
public:
    explicit TShortcutDialog(QWidget *parent = nullptr);

    // The starter's settings folder, shown when the command line names none.
    QString SettingsFolder;

    // Title, label of the name, the lock box shown, the groups (in list order), the name and the
    // command line (in: the preset, out: the groups and options), the OK caption (empty: "OK").
    bool Execute(const QString &title, const QString &caption, bool showLock, const QStringList &groups, QString &name,
                 QString &cmdLine, const QString &prompt);

    // The controls' values and back.
    TShortcutOptions Options() const;
    void SetOptions(const TShortcutOptions &options);
    void UpdateTerminate();

    QLabel *laName;
    QLineEdit *edName;
    QLabel *laGroups;
    QListWidget *lbGroups;
    TRadioGroup *rgAction;
    QCheckBox *cbTerm, *cbLock, *cbWriteLog;
    QLabel *laPathCaption, *laPath;
    TButton *OKBtn, *CancelBtn;
    int FActErr = 0;
    QString FIniPath;

protected:
    bool CloseQuery() override;
};
