// "Backup selection preview": the files and folders a source selection takes (or leaves out), as
// the selection walk lists them, with a choice of the folders shown and a search. The walk runs
// off the GUI thread behind a small window with Cancel (PreviewSelection).
#pragma once

#include "tasks/OptionDialogRules.h"

#include "ui/Form.h"
#include "ui/RadioGroup.h"

#include <QAbstractTableModel>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

// The rows of a preview list for a list view (virtual: texts are made when shown).
class TPreviewModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    TPreviewModel(const TPreviewList &List, QObject *parent = nullptr) : QAbstractTableModel(parent), m_list(List) {}

    void SetRows(const QList<int> &Rows);
    const QList<int> &Rows() const { return m_rows; }
    bool Exclude = false;
    bool ShowCrTm = false;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const TPreviewList &m_list;
    QList<int> m_rows;
};

class TShowFilePreview : public TForm
{
    Q_OBJECT
public:
    TShowFilePreview(const TPreviewList &List, QWidget *parent = nullptr);
    ~TShowFilePreview() override;

    // Reads the window's place from section "Preview" of the settings file (once).
    void Init(const QString &IniFile);
    void Execute(const QString &Title, const QString &BaseDir, const QString &Hint, TPreviewOptions Options);

    QLabel *lblBase, *lblHint1, *laSearch;
    TRadioGroup *rgDirs;
    QTableView *lvwFiles;
    TPreviewModel *Model;
    QLineEdit *edSearch;
    TButton *btSearch, *btSearchNext, *OKBtn;

    // Builds the rows for the directory choice.
    void BuildRows();
    // "Find" (from the first row) and "Find next"; false with "No more matches found!".
    bool Find(bool FromStart);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    const TPreviewList &m_list;
    QString m_iniName;
    int FindIndex = 0;
};

// Shows the preview of a list modally. IniName: the program's settings file, which keeps the
// window's size.
void ShowFilePreview(const QString &IniName, const QString &Title, const QString &BaseDir, const QString &Hint, TPreviewOptions Options,
                     const TPreviewList &List);

// The walk of one source entry (as a run selects its files) off the GUI thread, behind the window
// "Scanning directories" whose Cancel ends it at once. False when it was cancelled.
bool ScanSelection(const TExtensionList &Entry, const TPreviewContext &Ctx, bool Inverse, bool ArchiveMode,
                   TPreviewList &List, int &Count, qint64 &Bytes);
// The same walk over several entries in turn (each with its own selection) into one list.
bool ScanSelections(const QList<const TExtensionList *> &Entries, const TPreviewContext &Ctx, bool Inverse,
                    bool FullPaths, bool ArchiveMode, TPreviewList &List, int &Count, qint64 &Bytes);
// The previews of the task window: the walk of the entry, then the preview window with the summary.
void PreviewSelection(const QString &IniName, const QString &Title, const TExtensionList &Entry, const TPreviewContext &Ctx, bool Inverse,
                      bool ArchiveMode, bool NotEmpty);
