// A list of text lines: shown modally with a Close button (a finished list of results), or
// non-modally in a corner of the screen while a job appends lines to it. One shared window,
// created on first use and kept.
#pragma once

#include "Form.h"
#include "foundation/ProgressModel.h"

#include <QLabel>
#include <QListWidget>
#include <QPoint>
#include <QStringList>
#include <QWidget>

class TShowStringListDialog : public TForm
{
    Q_OBJECT
public:
    explicit TShowStringListDialog(QWidget *parent = nullptr);

    // Modal display of a finished list.
    void Execute(const QPoint &APos, const QString &Title, const QString &Desc, const QString &Status,
                 const QStringList &StrList);
    void Execute(const QPoint &APos, const QString &Title, const QString &Desc, const QStringList &StrList);
    // Non-modal display of an empty list at a corner of the work area or centred on the screen.
    void ShowList(TStatusListPos APos, const QString &Title, const QString &Desc);
    void AddListItem(const QString &s);
    void CloseList();

    QWidget *paTop;
    QLabel *laDesc;
    QListWidget *lbStrings;
    QWidget *paBottom;
    QLabel *laStatus;
    TButton *CancelBtn;
    int bh = 0; // design height of the bottom panel

protected:
    void FormShow() override;

private:
    void showBottom(bool on);
};

// The shared window (null before its first use).
extern TShowStringListDialog *ShowStringListDialog;

void ShowStringListAt(const QPoint &APos, const QString &Title, const QString &Desc, const QString &Status,
                      const QStringList &StrList);
void ShowStringListPos(TStatusListPos Pos, const QString &Title, const QString &Desc);
// Appends a line to the shared window when it exists.
void AddStringListItem(const QString &s);
// Closes the shared window when it exists.
void CloseStringList();
