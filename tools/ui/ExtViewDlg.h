// The dialog of the three programs the file confirmation window looks at files with: the external
// viewer, the file-comparison program and its command-line options.
#pragma once

#include "tools/ui/ConfirmFileView.h"
#include "ui/Form.h"

#include <functional>

class QLineEdit;

class TExternalViewerDialog : public TForm
{
    Q_OBJECT
public:
    explicit TExternalViewerDialog(QWidget *parent = nullptr);

    // Fills the fields; on OK writes them back and returns true.
    bool Execute(TFileViewPrograms &Programs);

    QLineEdit *edViewer, *edCompare, *edOptions;
    TButton *btViewer, *btCompare, *btOk, *btCancel;
    // Picks a program (title, start folder); empty when cancelled. Tests put their own in.
    std::function<QString(const QString &Title, const QString &Folder)> PickProgram;

private:
    void browse(QLineEdit *Edit, const QString &Title, bool Compare);
};

bool ShowExternalViewerDialog(TFileViewPrograms &Programs);
