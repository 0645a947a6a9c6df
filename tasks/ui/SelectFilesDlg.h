// "Files to be backed up": the single files of a source entry, chosen from the files of its
// folder; the filter text is the list of chosen names, included or (inverted) excluded.
#pragma once

#include "foundation/TextFilter.h"

#include "ui/Form.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

class TSelectFilesDialog : public TForm
{
    Q_OBJECT
public:
    explicit TSelectFilesDialog(QWidget *parent = nullptr);

    bool Execute(const QPoint &Pos, const QString &Dir, TTextFilter &Filter);

    QLineEdit *lePath;
    QLabel *laPath, *laExisting, *laSelected;
    QListWidget *FileListBox, *lbFiles;
    TButton *btnAdd, *btnRemove, *OKBtn, *CancelBtn;
    QCheckBox *cbInvert;

    void AddClick();
    void RemoveClick();
    QStringList SelectedNames() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
};

// Edits the filter of a single-files entry of the folder; it changes only on OK.
bool ShowSelectFilesDialog(const QString &Dir, TTextFilter &Filter);
bool ShowSelectFilesDialogAt(const QPoint &Pos, const QString &Dir, TTextFilter &Filter);
