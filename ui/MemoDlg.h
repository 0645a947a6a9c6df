// Edits a multi-line text, or a comma-separated list one item per line.
#pragma once

#include "Form.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPoint>

class TMemoDialog : public TForm
{
    Q_OBJECT
public:
    explicit TMemoDialog(QWidget *parent = nullptr);

    bool Execute(const QPoint &pos, const QString &title, const QString &desc, QString &text, bool useCommaText);

    QLabel *Descriptor;
    QPlainTextEdit *Memo;
    TButton *OKBtn;
    TButton *CancelBtn;
};

// The client width for a text whose widest line needs wanted pixels: the current width, or
// the wanted one when that is larger, but never more than half the work area.
int MemoClientWidth(int clientWidth, int wanted, int workAreaWidth);

// True on OK. A comma-separated list (items with blanks quoted) is edited one item per line.
bool ShowMemoDialog(const QPoint &pos, const QString &title, const QString &desc, QString &text);
// True on OK; the text is plain multi-line text (lines end in CR LF).
bool ShowMemoText(const QPoint &pos, const QString &title, const QString &desc, QString &text);
