// Ticking entries of a list (source folders to export or replace): bit 0 of each entry's
// object value tells whether it is ticked.
#pragma once

#include "Form.h"
#include "foundation/StringObjectList.h"

#include <QLabel>
#include <QListWidget>
#include <QPoint>

class TSelectListItemsDialog : public TForm
{
    Q_OBJECT
public:
    explicit TSelectListItemsDialog(QWidget *parent = nullptr);

    bool Execute(const QPoint &APos, const QString &ATitle, const QString &ADesc, const QString &AName,
                 TStringObjectList &SList);

    QLabel *laDesc;
    QLabel *laName;
    QListWidget *clItems;
    TButton *bbNone;
    TButton *bbAll;
    TButton *bbOk;
    TButton *bbCancel;

private:
    void checkAll(bool on);
};

bool ShowSelectListItemsDialog(const QPoint &APos, const QString &ATitle, const QString &ADesc, const QString &AName,
                               TStringObjectList &SList);
