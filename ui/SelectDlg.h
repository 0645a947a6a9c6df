// The selection dialog: a message with a row of buttons created at run time from a list
// of captions, an optional check box, and a result telling which button was pressed.
#pragma once

#include "Form.h"
#include "Graphics.h"
#include "ShowMessageDlg.h"

#include <QCheckBox>
#include <QLabel>
#include <QList>
#include <QPoint>
#include <QStringList>

using TButtonArray = QStringList;

class TSelectDialog : public TForm
{
    Q_OBJECT
public:
    explicit TSelectDialog(QWidget *parent = nullptr);

    int Execute(const QPoint &pos, const QString &title, const QString &text, TMsgDlgType dlgType,
                TFontStyles textStyle, const TButtonArray &buttons, const QString &option, int buttonWidth,
                int preSelection, const QString &defaultButton);

    QLabel *imgIcon;
    QCheckBox *cbOption;
    QLabel *stCaption;
    TImageList ilIcons{32, 32};

    QList<TButton *> Buttons;
    int Selection = -1;
    int FBw = 0;
    int FPreSel = 0;
    bool ActiveScreenReader = false;
    QString FCaption;
    QString FOption;
    QString FDefault;
    TButtonArray FButtons;

protected:
    void FormShow() override;
};

// The open dialog; null while none is open.
extern TSelectDialog *SelectDialog;

// Index of the pressed button (from 0); -1 for the last (cancel) button, Esc or the close
// box; plus 256 when the result is not negative and the option box is ticked.
int ShowSelectDialogAt(const QPoint &pos, const QString &title, const QString &text, TMsgDlgType dlgType,
                       TFontStyles textStyle, const TButtonArray &buttons, const QString &option = QString(),
                       int buttonWidth = 0, int preSelection = 0, const QString &defaultButton = QString());
int ShowSelectDialog(const QString &title, const QString &text, TMsgDlgType dlgType, TFontStyles textStyle,
                     const TButtonArray &buttons, const QString &option = QString(), int buttonWidth = 0,
                     int preSelection = 0, const QString &defaultButton = QString());

// Where the buttons go (pure): client width W and the left of the option box/message are
// given; returns each button's rectangle (captions first, the cancel button last) and sets
// the client height.
struct TSelectLayout
{
    QList<QRect> ButtonRects;
    int ClientWidth = 0;
    int ClientHeight = 0;
    QRect MessageRect;
    QRect OptionRect;
};
TSelectLayout SelectDialogLayout(int buttonCount, int buttonWidth, int fontPixelHeight, int textWidth,
                                 int lineCount, bool boldText, bool withOption, int optionHeight);
