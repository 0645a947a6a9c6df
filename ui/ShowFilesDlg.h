// Shows the folders and files of a folder; the user may walk down and back up, never above
// the starting folder.
#pragma once

#include "Form.h"

#include <QLabel>
#include <QTreeWidget>

class TShowFilesDialog : public TForm
{
    Q_OBJECT
public:
    explicit TShowFilesDialog(QWidget *parent = nullptr);

    void Show(const QString &title, const QString &dir);

    QLabel *pnTop;
    QTreeWidget *lvFiles;
    TButton *btnDirUp;
    TButton *CloseBtn;
    QString RootName;

    // The folder the list shows (with trailing delimiter).
    QString CurrentFolder() const { return m_current; }
    // Opens the sub-folder of the given row, as a double click does.
    void OpenRow(int row);
    void DirUp();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fill(const QString &folder);
    void updateUp();
    void applyColumns(int firstUnits);
    QString m_current;
};

// The width of the name column in the list's character units for a client width at 96 pixels
// per inch; the other three columns are 12, 13 and 18 units wide.
int ShowFilesNameColumnUnits(int clientWidth96);

// Shows the folder; an error box and nothing else when it does not exist.
void ShowDirectoryFiles(const QString &title, const QString &dir);
