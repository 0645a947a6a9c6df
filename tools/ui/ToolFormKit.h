// Small helpers the tool windows build their controls with: each control gets its object name,
// its caption and its design bounds (96-PPI design pixels) in one call.
#pragma once

#include "ui/Anchors.h"
#include "ui/Form.h"
#include "ui/NamedControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QStringList>

namespace toolform {

using named::Button;
using named::Check;
using named::Edit;
using named::Group;
using named::Radio;

QLabel *Label(QWidget *parent, const char *name, const QString &caption, int x, int y, int w, int h = 17);
// An editable combo box holding a history of texts.
QComboBox *HistoryBox(QWidget *parent, const char *name, const QString &hint, int x, int y, int w);
QSpinBox *Count(QWidget *parent, const char *name, int x, int y, int w, int Min, int Max);

// The combo box's text goes to the top of its history (at most 20 texts, no doubles).
void AddTextToHistory(QComboBox *Box);
QStringList HistoryOf(const QComboBox *Box);
void SetHistory(QComboBox *Box, const QStringList &History, const QString &Text);

// "Title - task" when a task name is given.
QString FormCaption(const QString &Title, const QString &TaskFile);

} // namespace toolform
