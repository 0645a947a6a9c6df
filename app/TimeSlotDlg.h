// The time-slot dialog: before a run whose command line asks for the time slot, the user picks
// which files by their time stamps take part. The rules are in TimeSlot.h.
#pragma once

#include "TimeSlot.h"

#include "ui/Form.h"

class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QRadioButton;
class QSpinBox;
class TRadioGroup;

class TTimeSlotDialog : public TForm
{
    Q_OBJECT
public:
    TTimeSlotDialog();
    // Shows the period, runs the dialog and writes the choice back; false for Cancel (the mode is
    // then TTimeMode::Off).
    bool Execute(TTimePeriod &Period);

    QGroupBox *gbTimeSlot = nullptr;
    QRadioButton *rbTmAll = nullptr, *rbTmNewer = nullptr, *rbTmOlder = nullptr, *rbTmSpan = nullptr,
                 *rbTmToday = nullptr, *rbTmLastDays = nullptr, *rbTmPrevDays = nullptr;
    QDateTimeEdit *FromDate = nullptr;
    QDateTimeEdit *ToDate = nullptr;
    QLabel *lbFrom = nullptr, *lbTo = nullptr, *lbDays = nullptr;
    QSpinBox *reDays = nullptr; // with its up-down arrows
    TRadioGroup *rgTimeSelect = nullptr;
    TButton *OKBtn = nullptr, *CancelBtn = nullptr;

    TTimeSlotButton SelectedButton() const;
    // Shows the controls of the selected button.
    void ArrangeControls();

private:
    QRadioButton *button(TTimeSlotButton b) const;
    bool m_coupling = false;
};

// Creates the dialog, runs it and frees it; true when the user confirmed.
bool SelectTimeSlot(TTimePeriod &Period);
