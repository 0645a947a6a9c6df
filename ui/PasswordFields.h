// What the password dialogs share: the quality bar, the length limit of fields whose password
// is stored, and the reveal toggle.
#pragma once

#include "Graphics.h"

#include <QWidget>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPainter;

// Colour of column x of a quality bar of the given width: red to yellow over the left half,
// yellow to green over the right half.
TColor QualityBarColor(int x, int width);
// Draws the bar for a quality of 0..99: the colour ramp up to the quality's share of the
// width, the background after it, a black frame and the value with "%" centred.
void DrawQualityBar(QPainter &painter, const QRect &rect, int quality, const QColor &background);

// The quality bar of the new-password dialog.
class TQualityBar : public QWidget
{
    Q_OBJECT
public:
    explicit TQualityBar(QWidget *parent = nullptr);
    int Quality() const { return m_quality; }
    void SetQuality(int quality);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_quality = 0;
};

// The quality shown for a password: 0 below the minimum length.
int ShownPasswordQuality(const QString &password, int minLength);

// A password field whose text is stored in settings or task files holds no more than the
// stored form keeps, so a password is never cut silently when it is saved.
void LimitPasswordField(QLineEdit *edit);
// The longest leading part of a text that the stored form keeps whole.
QString FitPasswordToStore(const QString &text);

// A field that shows its text masked with "*".
void MakePasswordField(QLineEdit *edit);
// A masked field for a password that gets stored: named, limited to the stored form, with a
// placeholder text, and the label's buddy.
QLineEdit *NewStoredPasswordEdit(QWidget *parent, const QString &objectName, const QString &placeholder,
                                 QLabel *label);
// Shows the fields in plain text while the toggle is down, masked with "*" otherwise.
void ConnectRevealToggle(QAbstractButton *toggle, const QList<QLineEdit *> &fields);
