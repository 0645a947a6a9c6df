// A drop-down list whose items carry check marks: the user ticks any number of items in the
// open list, and the closed box shows the short names of the ticked ones ("Mo,Fr") with a hint
// listing their long names. Each item's text is "long|short" ("Monday|Mo"); without "|" both
// are the whole text. The forms read and write the ticks as a bit mask.
#pragma once

#include "Graphics.h"

#include <QComboBox>
#include <QList>
#include <QSet>
#include <QStringList>
#include <functional>

// --- rules (no widgets) ----------------------------------------------------------------------

QString CheckItemLongText(const QString &item);
QString CheckItemShortText(const QString &item);

struct TCheckComboTexts
{
    int CheckedCount = 0;
    QString ShortTexts;   // short texts of the checked items joined by ","
    QString LongTexts;    // long texts of the checked items joined by ","
};
// The texts of the checked items in item order.
TCheckComboTexts CheckComboTexts(const QStringList &items, const QList<bool> &checked);
// Bit i for each checked item i among the first 32.
quint32 CheckMaskOf(const QList<bool> &checked);
// The states after writing a mask: the first 32 items follow their bits, the others keep
// theirs. count receives the number of set bits that fall on existing items.
QList<bool> ChecksFromMask(const QList<bool> &checked, quint32 mask, int &count);

// --- the control -------------------------------------------------------------------------------

using TSelected = QSet<quint8>;

class TCheckComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TCheckComboBox(QWidget *parent = nullptr);

    // Hooks the list again when it is shown next.
    void Init();
    int AddChecked(const QString &value, bool checked);
    // Sets an item's state and reports it through OnCheckClick; other indexes are ignored.
    void SetChecked(int index, bool checked);
    bool IsChecked(int index) const;
    void CheckAll(bool checked);
    QString GetLongString(int index) const;
    QString GetShortString(int index) const;
    int CheckedCount();

    TSelected SelectedIndexes() const;
    void SetSelectedIndexes(const TSelected &set);
    quint32 Selected();
    void SetSelected(quint32 mask);

    TColor ColorFocus() const { return m_colorFocus; }
    void SetColorFocus(TColor c);
    TColor ColorNotFocus() const { return m_colorNotFocus; }
    void SetColorNotFocus(TColor c);
    int DefaultIndex() const { return m_defaultIndex; }
    void SetDefaultIndex(int index);
    // Shown in the closed box instead of the checked items when not empty.
    QString Caption() const { return m_fixedText; }
    void SetCaption(const QString &text);
    QString HintPrefix() const { return m_hintPrefix; }
    void SetHintPrefix(const QString &prefix);
    void SetOnCheckClick(std::function<void(TCheckComboBox *)> handler) { m_onCheckClick = std::move(handler); }

    // The text of the closed box ("Mo,Fr" or the caption).
    QString DisplayText();

    void showPopup() override;
    void hidePopup() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void markTexts();
    void calcText();
    QList<bool> checks() const;
    void setState(int index, bool checked);
    void hookList();

    QObject *m_listHandle = nullptr;
    TColor m_colorFocus = clSkyBlue;
    TColor m_colorNotFocus = clInfoBk;
    int m_defaultIndex = -1;
    int m_checkedCount = 0;
    std::function<void(TCheckComboBox *)> m_onCheckClick;
    QString m_fixedText;
    QString m_hintPrefix;
    QString m_sHint;
    bool m_calcText = true;
};
