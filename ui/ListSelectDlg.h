// The pop-up list: a borderless list that closes as soon as an entry is clicked or it loses
// the focus, and reports the clicked entry's tag.
#pragma once

#include "Form.h"
#include "Graphics.h"

#include <QListWidget>
#include <QPoint>
#include <QStringList>
#include <functional>

using TOnSelect = std::function<void(int AIndex)>;

class TListSelectDialog : public TForm
{
    Q_OBJECT
public:
    explicit TListSelectDialog(QWidget *parent = nullptr);

    void Clear();
    // Replaces the entries (tags are their positions) and selects AIndex when >= 0.
    void Assign(const QStringList &AItems, int AIndex);
    // Appends an entry; its tag is the position it was added at.
    void Add(const QString &AItem);
    // Appends an entry with the tag AIndex.
    void AddItem(const QString &AItem, int AIndex);
    // Appends every item with Prefix in front.
    void AddList(const QStringList &AItems, const QString &Prefix);
    QString GetItem(int Index) const;
    int Count() const { return lbSelect->count(); }
    // Selects the entry with this tag (none when absent).
    void SelectTag(int tag);

    // Shows the list at APos without waiting; nothing for an empty list.
    void ShowList(const QPoint &APos, int AHeight);

    // Minimum client width (0 at creation).
    int Width() const { return FWidth; }
    void SetWidth(int w) { FWidth = w; }
    TOnSelect OnSelect() const { return FOnSelect; }
    void SetOnSelect(TOnSelect handler) { FOnSelect = std::move(handler); }
    TColor BakColor() const { return m_bakColor; }
    void SetBakColor(TColor c);
    bool Sorted() const { return lbSelect->isSortingEnabled(); }
    void SetSorted(bool on);

    // Client size ShowList gives for items of this widest text width (pure rule).
    static QSize ListClientSize(int widestText, int count, int minWidth, int height);

    QListWidget *lbSelect;

protected:
    void changeEvent(QEvent *event) override;

private:
    void itemClicked(QListWidgetItem *item);
    int FWidth = 0;
    TOnSelect FOnSelect;
    TColor m_bakColor = clWindow;
};
