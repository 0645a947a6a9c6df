// Asks for one line in a framed box (drive and volume names, names of new filters).
#pragma once

#include "Form.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPoint>

class TTextEingabe : public TForm
{
    Q_OBJECT
public:
    explicit TTextEingabe(QWidget *parent = nullptr);

    bool Execute(const QPoint &pos, const QString &title, const QString &desc, QString &text);

    QGroupBox *Rahmen;
    QLabel *Descriptor1;
    QLineEdit *TextFeld1;
    TButton *OKBtn;
    TButton *CancelBtn;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// True on OK.
bool InputTextSwitch(const QPoint &pos, const QString &title, const QString &desc, QString &text);
