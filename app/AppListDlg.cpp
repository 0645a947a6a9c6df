/*
 * Edits a list of programs in a modal dialog and adds such a list to a menu. Execute copies the
 * caller's list into AppList, the button handlers change only that copy, and OK copies it back, so
 * Cancel discards everything. Each edit changes AppList first and then calls ShowList, which
 * rebuilds the list box from it, so rows and list indexes stay equal. User questions go through
 * the three function members set in the constructor.
 */
#include "AppListDlg.h"

#include "foundation/ExtSysUtils.h"
#include "foundation/GetText.h"
#include "foundation/PathUtils.h"
#include "platform/WinPath.h"
#include "ui/InputTextDlg.h"
#include "ui/ShowMessageDlg.h"
#include "ui/WinUtils.h"

#include <QAction>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>

namespace {

QString dlgText(const char *text) { return dgtx("dialogs", text); }

TButton *button(QWidget *parent, const char *name, const QString &caption, int x, int y, int w, int h)
{
    auto *b = new TButton(parent, caption);
    b->setObjectName(QLatin1String(name));
    SetBounds(b, x, y, w, h);
    return b;
}

} // namespace

TAppListDialog::TAppListDialog()
{
    setObjectName(QStringLiteral("AppListDialog"));
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetClientSize(450, 300);
    setWindowTitle(dlgText("Edit application list"));
    lbxStringList = new QListWidget(this);
    lbxStringList->setObjectName(QStringLiteral("lbxStringList"));
    SetBounds(lbxStringList, 10, 10, 270, 222);
    laAppPath = new QLabel(dlgText("Path:"), this);
    SetBounds(laAppPath, 10, 242, 60, 22);
    edAppPath = new QLineEdit(this);
    edAppPath->setObjectName(QStringLiteral("edAppPath"));
    edAppPath->setReadOnly(true);
    laAppPath->setBuddy(edAppPath);
    SetBounds(edAppPath, 70, 240, 370, 24);

    gbApp = new QGroupBox(dlgText("Application"), this);
    SetBounds(gbApp, 290, 4, 150, 150);
    btnAdd = button(gbApp, "btnAdd", dlgText("Add"), 10, 22, 130, 26);
    btnDelete = button(gbApp, "btnDelete", dlgText("Remove"), 10, 52, 130, 26);
    btnEdit = button(gbApp, "btnEdit", dlgText("Change"), 10, 82, 130, 26);
    btnRename = button(gbApp, "btnRename", dlgText("Rename"), 10, 112, 130, 26);
    gbOrder = new QGroupBox(dlgText("Change order"), this);
    SetBounds(gbOrder, 290, 160, 150, 72);
    UpBtn = button(gbOrder, "UpBtn", QStringLiteral("\u25B2"), 10, 26, 60, 30);
    SetHint(UpBtn, dlgText("Move item up"));
    DownBtn = button(gbOrder, "DownBtn", QStringLiteral("\u25BC"), 80, 26, 60, 30);
    SetHint(DownBtn, dlgText("Move item down"));

    OKBtn = button(this, "OKBtn", dlgText("OK"), 250, 270, 90, 26);
    OKBtn->SetModalResult(mrOk);
    OKBtn->SetDefault(true);
    CancelBtn = button(this, "CancelBtn", dlgText("Cancel"), 350, 270, 90, 26);
    CancelBtn->SetModalResult(mrCancel);
    CancelBtn->SetCancel(true);

    // The program's own path form is converted to the host's for the file dialog and back
    // afterwards. A cancelled dialog yields an empty string, which AddApp and ChangeApp take as
    // the signal to stop.
    ChooseFile = [this](const QString &folder, const QString &fileName) {
        const QString host = QFileDialog::getOpenFileName(
            this, dlgText("Select application"), win::toHostPath(AddPath(folder, fileName)),
            dlgText("Programs") + QStringLiteral(" (*.exe);;") + dlgText("all") + QStringLiteral(" (*)"));
        return host.isEmpty() ? QString() : win::fromHostPath(host);
    };
    // The last argument works both ways: it holds the suggested text on entry and the user's text
    // when the result is true.
    AskText = [](const QPoint &pos, const QString &title, const QString &desc, QString &text) {
        return InputText(pos, title, desc, false, text);
    };
    Confirm = [](const QPoint &pos, const QString &text) { return ConfirmDialogAt(pos, text); };

    // Serves selections made in the list box itself. ShowList blocks this signal while refilling
    // and updates the path and the buttons on its own.
    connect(lbxStringList, &QListWidget::currentRowChanged, this, [this](int row) {
        edAppPath->setText(row >= 0 ? AppList.GetApp(row) : QString());
        updateButtons();
    });
    connect(btnAdd, &QPushButton::clicked, this, [this] { AddApp(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { RemoveApp(); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { ChangeApp(); });
    connect(btnRename, &QPushButton::clicked, this, [this] { RenameApp(); });
    connect(UpBtn, &QPushButton::clicked, this, [this] { MoveUp(); });
    connect(DownBtn, &QPushButton::clicked, this, [this] { MoveDown(); });
}

// Turns the current row into an index that is valid in AppList, or -1, so the handlers need only
// one check before using it.
int TAppListDialog::Selected() const
{
    const int row = lbxStringList->currentRow();
    return row >= 0 && row < AppList.Count() ? row : -1;
}

void TAppListDialog::ShowList(int index)
{
    // Clearing and refilling can move the current row several times; without the blocker the
    // handler would run on a half-filled box.
    const QSignalBlocker block(lbxStringList);
    lbxStringList->clear();
    for (const TAppDesc &d : AppList.Items())
        lbxStringList->addItem(d.Caption);
    // An index outside the list is allowed and means no selection, as with ShowList(0) on an empty
    // list.
    if (index >= 0 && index < AppList.Count()) {
        lbxStringList->setCurrentRow(index);
        edAppPath->setText(AppList.GetApp(index));
    } else {
        lbxStringList->setCurrentRow(-1);
        edAppPath->clear();
    }
    updateButtons();
}

void TAppListDialog::updateButtons()
{
    // what needs a selected entry, and the moves that have room
    const int sel = Selected();
    btnDelete->setEnabled(sel >= 0);
    btnEdit->setEnabled(sel >= 0);
    btnRename->setEnabled(sel >= 0);
    // With three entries, row 0 can only move down and row 2 only up, because 2 + 1 is not below
    // 3.
    UpBtn->setEnabled(sel > 0);
    DownBtn->setEnabled(sel >= 0 && sel + 1 < AppList.Count());
}

// Places a question 100 pixels left of the button's bottom left corner and 10 below it.
QPoint TAppListDialog::questionPos(const QWidget *button) const
{
    return ControlBottomLeft(button) + QPoint(-100, 10);
}

// Browsing starts in the folder of the selected entry, or in ProgPath without a selection. AppList
// is touched only after both questions are answered, so cancelling either leaves it as it was.
void TAppListDialog::AddApp()
{
    const int sel = Selected();
    const QString folder = sel >= 0 ? ExtractFilePath(AppList.GetApp(sel)) : ProgPath;
    const QString file = ChooseFile(folder, QString());
    if (file.isEmpty())
        return;
    QString caption = DelExt(ExtractFileName(file));
    if (!AskText(questionPos(btnAdd), SafeFormat(dlgText("Application (%s)"), ExtractFileName(file)),
                 dlgText("Description:"), caption))
        return;
    ShowList(AppList.AddApp(caption, file));
}

// The suggested caption is taken from the new file, not from the old entry, so a caption the user
// typed earlier must be entered again to keep it.
void TAppListDialog::ChangeApp()
{
    const int sel = Selected();
    if (sel < 0)
        return;
    const QString old = AppList.GetApp(sel);
    const QString file = ChooseFile(ExtractFilePath(old), ExtractFileName(old));
    if (file.isEmpty())
        return;
    QString caption = DelExt(ExtractFileName(file));
    if (!AskText(questionPos(btnEdit), SafeFormat(dlgText("Application (%s)"), ExtractFileName(file)),
                 dlgText("Description:"), caption))
        return;
    AppList.PutCaption(sel, caption);
    AppList.PutApp(sel, file);
    ShowList(sel);
}

void TAppListDialog::RenameApp()
{
    const int sel = Selected();
    if (sel < 0)
        return;
    QString caption = AppList.GetCaption(sel);
    if (!AskText(questionPos(btnRename), ExtractFileName(AppList.GetApp(sel)), dlgText("Description:"), caption))
        return;
    AppList.PutCaption(sel, caption);
    ShowList(sel);
}

void TAppListDialog::RemoveApp()
{
    const int sel = Selected();
    if (sel < 0)
        return;
    if (!Confirm(questionPos(btnDelete),
                 dlgText("Remove application: ") + QLatin1Char('"') + AppList.GetCaption(sel) + QStringLiteral("\"?")))
        return;
    AppList.Delete(sel);
    // The following entry has moved up to sel and becomes selected. After deleting the last one,
    // sel equals the count and nothing is selected.
    ShowList(sel);
}

void TAppListDialog::MoveUp()
{
    const int sel = Selected();
    if (sel <= 0)
        return;
    // The selection follows the moved entry to its new row, so repeated clicks carry the same
    // entry further.
    AppList.Exchange(sel, sel - 1);
    ShowList(sel - 1);
}

void TAppListDialog::MoveDown()
{
    const int sel = Selected();
    if (sel < 0 || sel >= AppList.Count() - 1)
        return;
    AppList.Exchange(sel, sel + 1);
    ShowList(sel + 1);
}

bool TAppListDialog::Execute(const QPoint &pos, const QString &title, TAppList &list, const QString &progPath)
{
    setWindowTitle(title);
    ProgPath = progPath;
    // A full copy, taken before ShowList because that reads AppList.
    AppList = list;
    ShowList(0);
    PlaceForm(this, pos);
    if (ShowModal() != mrOk)
        return false;
    list = AppList;
    return true;
}

bool ShowAppListDialog(const QPoint &pos, const QString &title, TAppList &list, const QString &progPath)
{
    TAppListDialog dlg;
    return dlg.Execute(pos, title, list, progPath);
}

// Can be called again with the same menuSize after the list changes: the separator and items of
// the previous call lie beyond menuSize and are removed first.
void BuildAppMenu(QMenu *menu, int menuSize, const TAppList &list,
                  const std::function<void(QAction *, const QString &)> &onClick)
{
    // This is a copy of the menu's actions, so removing from the menu does not shift the indexes
    // of the loop.
    const QList<QAction *> actions = menu->actions();
    for (int i = menuSize; i < actions.size(); ++i) {
        menu->removeAction(actions[i]);
        // removeAction only detaches the action from the menu, so it has to be deleted separately.
        delete actions[i];
    }
    if (list.Count() == 0)
        return;
    if (menuSize > 0)
        menu->addSeparator();
    for (int i = 0; i < list.Count(); ++i) {
        QAction *a = menu->addAction(list.GetCaption(i));
        a->setObjectName(AppMenuItemName(i));
        // The list is captured by reference and must outlive the menu items, while onClick is
        // copied. The entry is looked up at the time of the click, so a changed program file is
        // picked up at once but a changed caption needs a rebuild; the range check covers a list
        // that has become shorter.
        QObject::connect(a, &QAction::triggered, menu, [a, &list, onClick] {
            const int index = AppMenuItemIndex(a->objectName());
            if (index >= 0 && index < list.Count() && onClick)
                onClick(a, list.GetApp(index));
        });
    }
}
