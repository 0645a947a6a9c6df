// Small builders shared by the task option dialogs: named controls at their design bounds, the OK
// and Cancel buttons, and the range check of number fields on OK.
#pragma once

#include "ui/Form.h"
#include "ui/NamedControls.h"
#include "ui/NumberEdit.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace optdlg {

using named::Button;
using named::Check;
using named::Edit;
using named::Group;
using named::Radio;

QLabel *Label(QWidget *parent, const char *name, const QString &caption, int x, int y, int w, int h = 18);
// A decimal field limited to Min..Max with its up-down button to the right (width w with it).
TRangeEdit *Range(QWidget *parent, const char *name, qint64 Min, qint64 Max, int x, int y, int w,
                  TNumUpDown **UpDown = nullptr);
// OK (Enter) and Cancel (Esc) at the bottom right of a form of the given client size.
void OkCancel(TForm *form, TButton *&ok, TButton *&cancel, int clientWidth, int y);
// The range check of visible, enabled fields: false after the error box, with the field focused.
bool CheckRanges(std::initializer_list<TRangeEdit *> edits);

} // namespace optdlg
