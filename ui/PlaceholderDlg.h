// Picks one placeholder (dates, times, paths, mail subjects, command lines of external
// programs, log file names, portable devices) for insertion at the cursor.
#pragma once

#include "Form.h"
#include "foundation/Ordinals.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QList>
#include <QPoint>
#include <QSpinBox>
#include <QStackedWidget>

#include <optional>

enum class TPhType { Time, Path, Mail, PreEx, PostEx, BuLog, OtherLog, Portable };

// The pages of the dialog, in their order.
enum class TPhPage { DateTime, Path, Mail, System, PostExec, PreExec, Time, BuLog, OtherLog, Portable };

// One choice of a page: a placeholder, or a link to another page.
struct TPhItem
{
    QString Caption;
    QString Placeholder;
    std::optional<TPhPage> Link; // the page a link opens
};

// The choices of a page (captions translated).
QList<TPhItem> PlaceholderItems(TPhPage page);
TPhPage PlaceholderPageOf(TPhType pt);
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
    QList<TPage> Pages; // in the order of TPhPage
    TPage &Page(TPhPage page) { return Pages[Ord(page)]; }
    const TPage &Page(TPhPage page) const { return Pages.at(Ord(page)); }
    QSpinBox *reCycle;
    QWidget *pnBottom;
    TButton *OKBtn;
    TButton *CancelBtn;

    TPhPage CurrentPage() const { return static_cast<TPhPage>(pcPlaceholder->currentIndex()); }
    int ItemIndex(TPhPage page) const;
    // Selects an item as a click does (following links to other pages).
    void SelectItem(TPhPage page, int index);
    // The placeholder of the selected item of the open page.
    QString Selected() const;

private:
    void openPage(TPhPage page, int index);
    void itemChosen(TPhPage page, int index);
};

// The chosen placeholder, or empty on Cancel. The action names what the mail page is for.
QString ShowPlaceholderDialog(const QPoint &pos, TPhType pt, const QString &action = QString());
