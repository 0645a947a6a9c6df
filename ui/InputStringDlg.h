// Asks for one line of text (adding and changing list entries).
#pragma once

#include "Form.h"

#include <QLabel>
#include <QLineEdit>
#include <QPoint>

class TInputStringDialog : public TForm
{
    Q_OBJECT
public:
    explicit TInputStringDialog(QWidget *parent = nullptr);

    bool Execute(const QPoint &pos, const QString &title, const QString &desc, QString &text);

    QLabel *Descriptor;
    QLineEdit *TextField;
    TButton *OKBtn;
    TButton *CancelBtn;
    int defWidth = 0;
};

// True on OK.
bool InputStringAt(const QPoint &pos, const QString &title, const QString &desc, QString &text);
