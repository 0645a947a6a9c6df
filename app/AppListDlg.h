// The dialog that edits the list of utility programs ("Edit application list"), and the items
// the list adds to the end of a menu.
#pragma once

#include "AppList.h"
#include "ui/Form.h"

#include <functional>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;

class TAppListDialog : public TForm
{
    Q_OBJECT
public:
    TAppListDialog();
    // Runs the dialog at the point; true for OK with the edited list copied back into list.
    bool Execute(const QPoint &pos, const QString &title, TAppList &list, const QString &progPath);

    // The list box at an index: refilled, the entry selected and its file shown (none outside).
    void ShowList(int index);
    int Selected() const;
    void AddApp();
    void ChangeApp();
    void RenameApp();
    void RemoveApp();
    void MoveUp();
    void MoveDown();

    QListWidget *lbxStringList = nullptr;
    QLabel *laAppPath = nullptr;
    QLineEdit *edAppPath = nullptr;
    QGroupBox *gbApp = nullptr, *gbOrder = nullptr;
    TButton *btnAdd = nullptr, *btnDelete = nullptr, *btnEdit = nullptr, *btnRename = nullptr;
    TButton *UpBtn = nullptr, *DownBtn = nullptr, *OKBtn = nullptr, *CancelBtn = nullptr;
    QString ProgPath;
    TAppList AppList; // the working copy

    // The questions the dialog asks, replaceable in tests: the open dialog (start folder and file
    // name; the chosen file or empty), the input box and the confirmation, each at a point.
    std::function<QString(const QString &folder, const QString &fileName)> ChooseFile;
    std::function<bool(const QPoint &pos, const QString &title, const QString &desc, QString &text)> AskText;
    std::function<bool(const QPoint &pos, const QString &text)> Confirm;

private:
    void updateButtons();
    QPoint questionPos(const QWidget *button) const;
};

bool ShowAppListDialog(const QPoint &pos, const QString &title, TAppList &list, const QString &progPath);

// Puts the list's items behind the first menuSize actions of the menu (those beyond are removed
// first): a separator when menuSize > 0, then one item per entry named "miApp" + two digits; a
// click calls onClick with the item and the entry's program file.
void BuildAppMenu(QMenu *menu, int menuSize, const TAppList &list,
                  const std::function<void(QAction *, const QString &)> &onClick);
