// Confirms deleting files at the source after a backup, with its two sub-options.
#pragma once

#include "Form.h"

#include <QCheckBox>
#include <QLabel>

class TConfirmDeleteDialog : public TForm
{
    Q_OBJECT
public:
    explicit TConfirmDeleteDialog(QWidget *parent = nullptr);

    bool Execute(const QString &title, int &delDirs);

    QLabel *imgWarning;
    QLabel *laWarning;
    QLabel *laQuestion;
    QCheckBox *cbDeleteDirs;
    QCheckBox *cbDelRootDir;
    TButton *YesBtn;
    TButton *NoBtn;
};

// True on Yes. DelDirs bit 0: delete empty subdirectories, bit 1: delete empty root
// directories; read to preset the boxes, written only on Yes.
bool ConfirmDeletion(const QString &title, int &delDirs);
