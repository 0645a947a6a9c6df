// The date dialog of the deletion of old log files: a fixed date or a number of days, weeks,
// months or years before now.
#pragma once

#include "foundation/ProgramSettings.h"
#include "foundation/DateTimeUtils.h"
#include "ui/Form.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QRadioButton;
class QSpinBox;
class QStackedWidget;

// The date "count units" back from now (days as 24-hour steps, weeks as 7 days, months,
// years as 12 months); unit 0 days .. 3 years.
TDateTime RelativeDate(int unit, int count, TDateTime now);

class TSelectDateDialog : public TForm
{
    Q_OBJECT
public:
    TSelectDateDialog();
    // Runs the dialog at the point with the caption; true for OK with the selection written back.
    bool Execute(const QPoint &pos, const QString &caption, TDateSelection &selection);

    QRadioButton *rbFixed = nullptr, *rbRelative = nullptr;
    QStackedWidget *pgDate = nullptr;
    QDateEdit *dpDate = nullptr;
    QSpinBox *edCount = nullptr;
    QComboBox *cbUnit = nullptr;
    QLabel *laRelDate = nullptr;
    TButton *btOk = nullptr, *btCancel = nullptr;

private:
    void updateRelative();
};

bool SelectLogDeleteDate(const QPoint &pos, const QString &caption, TDateSelection &selection);
