// The first 256 characters of a font in a 16 x 16 grid; returns the chosen one.
#pragma once

#include "Form.h"

#include <QLabel>
#include <QLineEdit>
#include <QPoint>
#include <QTableWidget>

class TCharTableDialog : public TForm
{
    Q_OBJECT
public:
    explicit TCharTableDialog(QWidget *parent = nullptr);

    // The chosen character's code, 0 on Cancel.
    quint16 Execute(const QPoint &pos, const QString &fontName);

    // Width and height of every cell of the grid.
    static constexpr int CellSize = 20;

    QTableWidget *CharGrid;
    QLabel *laValue;
    QLineEdit *leValue;
    TButton *SelectBtn;
    TButton *CancelBtn;
    QString DefFontName;
    QString GridFontName;

    // The code of the selected cell.
    int SelectedCode() const;
    // Selects the character whose hexadecimal code the text holds; other texts are ignored.
    void SelectHex(const QString &text);
};

// The character the table shows for a code: Windows code page 1252 (the euro sign, quotation
// marks, dashes ... in 80 to 9F), a null character for the control codes and the codes that
// page leaves empty.
QChar CharTableChar(int code);

// Parses a hexadecimal character code of 0 to FF; -1 for anything else.
int ParseCharCode(const QString &text);

quint16 ShowCharTable(const QPoint &pos, const QString &fontName);
