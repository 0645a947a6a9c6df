// A group box of radio buttons laid out in columns, one of them selected (ItemIndex).
#pragma once

#include <QGroupBox>
#include <QList>
#include <QRadioButton>
#include <QStringList>

class TRadioGroup : public QGroupBox
{
    Q_OBJECT
public:
    explicit TRadioGroup(QWidget *parent = nullptr, const QString &caption = QString());

    void SetItems(const QStringList &items);
    int Count() const { return int(m_buttons.size()); }
    QRadioButton *Item(int index) const { return m_buttons.value(index); }
    // -1 when none is selected.
    int ItemIndex() const;
    void SetItemIndex(int index);
    int Columns() const { return m_columns; }
    void SetColumns(int columns);

signals:
    void Clicked(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange();
    QList<QRadioButton *> m_buttons;
    int m_columns = 1;
};
