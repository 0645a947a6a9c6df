// Asks for one line of text, optionally with earlier entries and the character table.
#pragma once

#include "Form.h"

#include <QComboBox>
#include <QLabel>
#include <QPoint>
#include <QStringList>

class TInputTextDialog : public TForm
{
    Q_OBJECT
public:
    explicit TInputTextDialog(QWidget *parent = nullptr);

    bool Execute(const QPoint &pos, const QString &title, const QString &desc, bool showTable,
                 const QString &fontName, QString &text);

    QLabel *Descriptor;
    QComboBox *TextField;
    TButton *OKBtn;
    TButton *CancelBtn;
    TButton *CharTabBtn;
    QString FIniName;
    QString FIniSection;
    int defWidth = 0;

    // The field's entries.
    QStringList Items() const;
    void SetItems(const QStringList &items);
    // Appends a character to the text (what the character table's choice does).
    void AppendChar(QChar c);

protected:
    bool CloseQuery() override;

private:
    // The text as typed when OK closed the dialog (the box may pick a list entry that
    // differs only in case when it loses the focus).
    QString m_accepted;
};

// True on OK. With a list, the field offers its entries (sorted when asked) and after OK the
// list receives the field's entries with the new text at the top.
bool InputTextEx(const QPoint &pos, const QString &title, const QString &desc, bool showTable,
                 const QString &fontName, QStringList *list, bool sorted, QString &text);
bool InputText(const QPoint &pos, const QString &title, const QString &desc, bool showTable, QString &text);
