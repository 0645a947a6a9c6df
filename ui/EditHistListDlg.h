// Editing a history list (the server and user-name histories of the connection settings):
// removing, changing and reordering its entries, which keep their objects.
#pragma once

#include "Form.h"
#include "foundation/StringObjectList.h"

#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPoint>
#include <QStringList>

class TEditHistListDialog : public TForm
{
    Q_OBJECT
public:
    explicit TEditHistListDialog(QWidget *parent = nullptr);

    bool Execute(const QPoint &APos, const QString &Title, const QString &Desc, TStringObjectList &HList, bool ADelete,
                 bool AEdit, int &AIndex);

    QLabel *lbDesc;
    QListWidget *lbxStringList;
    TButton *bbDelete;
    TButton *bbEdit;
    QGroupBox *gbMove;
    TButton *bbUp;
    TButton *bbDown;
    TButton *bbOk;
    TButton *bbCancel;
    // Entries removed during this run, with their objects.
    TStringObjectList DelList;

    void RemoveClick();
    void EditClick();
    void UpClick();
    void DownClick();

private:
    void moveSelected(int step);
};

bool ShowEditHistListDialog(const QPoint &APos, const QString &Title, const QString &Desc, TStringObjectList &HList,
                            bool ADelete, bool AEdit, int &AIndex);
// Removing allowed, editing not, no entry preselected.
bool EditHistoryList(const QPoint &APos, const QString &Title, const QString &Desc, TStringObjectList &HList);
bool EditHistoryList(const QPoint &APos, const QString &Title, const QString &Desc, QStringList &HList);
