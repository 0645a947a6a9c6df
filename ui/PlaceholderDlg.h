// Picks one placeholder (dates, times, paths, mail subjects, command lines of external
// programs, log file names, portable devices) for insertion at the cursor.
#pragma once

#include "Form.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QList>
#include <QPoint>
#include <QSpinBox>
#include <QStackedWidget>

enum TPhType { ptTime, ptPath, ptMail, ptPreEx, ptPostEx, ptBuLog, ptOtherLog, ptPortable };

// The pages of the dialog, in their order.
enum TPhPage { ppDateTime, ppPath, ppMail, ppSystem, ppPostExec, ppPreExec, ppTime, ppBuLog, ppOtherLog, ppPortable };

// One choice of a page: a placeholder, or a link to another page.
struct TPhItem
{
    QString Caption;
    QString Placeholder;
    int Link = -1;
};

// The choices of a page (captions translated).
QList<TPhItem> PlaceholderItems(int page);
int PlaceholderPageOf(TPhType pt);
// The text a choice yields: "?" in an alternating placeholder becomes the cycle value.
QString PlaceholderText(const TPhItem &item, int cycle);
// The largest cycle value of an alternating choice of the time page (0: no cycle).
int CycleMaximum(const QString &placeholder);

class TPlaceHolderDialog : public TForm
{
    Q_OBJECT
public:
    explicit TPlaceHolderDialog(QWidget *parent = nullptr);

    QString Execute(const QPoint &pos, TPhType pt, const QString &action);

    struct TPage
    {
        QWidget *Sheet = nullptr;
        QGroupBox *Group = nullptr;
        QButtonGroup *Buttons = nullptr;
        QList<TPhItem> Items;
    };

    QStackedWidget *pcPlaceholder;
    QList<TPage> Pages;
    QSpinBox *reCycle;
    QWidget *pnBottom;
    TButton *OKBtn;
    TButton *CancelBtn;

    int CurrentPage() const { return pcPlaceholder->currentIndex(); }
    int ItemIndex(int page) const;
    // Selects an item as a click does (following links to other pages).
    void SelectItem(int page, int index);
    // The placeholder of the selected item of the open page.
    QString Selected() const;

private:
    void openPage(int page, int index);
    void itemChosen(int page, int index);
};

// The chosen placeholder, or empty on Cancel. The action names what the mail page is for.
QString ShowPlaceholderDialog(const QPoint &pos, TPhType pt, const QString &action = QString());
