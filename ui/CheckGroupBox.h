// A group box whose caption is a check box that enables or disables everything inside it.
#pragma once

#include <QGroupBox>
#include <functional>

class TCheckGroupBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit TCheckGroupBox(QWidget *parent = nullptr);

    QString Caption() const { return title(); }
    void SetCaption(const QString &caption) { setTitle(caption); }
    bool Checked() const { return isChecked(); }
    void SetChecked(bool on);
    // Called when the user ticks or clears the caption.
    void SetOnCheckClick(std::function<void(TCheckGroupBox *)> handler) { m_onCheckClick = std::move(handler); }
    // Every child control is enabled exactly when the box is checked.
    void Invalidate();

private:
    std::function<void(TCheckGroupBox *)> m_onCheckClick;
};
