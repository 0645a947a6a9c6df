// "Advanced Schedule Options": expiry, repetition, time limit and the power and network
// conditions of a scheduled task's trigger, edited on a TAdvancedSettings record.
#pragma once

#include "TaskSchedUtils.h"

#include "ui/Form.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QSpinBox;
class QTimeEdit;
class QWidget;

class TAdvancedScheduleDialog : public TForm
{
    Q_OBJECT
public:
    TAdvancedScheduleDialog();
    // Shows the record; true and the record written back for OK.
    bool Execute(TAdvancedSettings &settings);

    QCheckBox *cbExpire = nullptr;
    QDateEdit *dpExpire = nullptr;
    QTimeEdit *tpExpire = nullptr;
    QCheckBox *cbRepeat = nullptr, *cbStopAtEnd = nullptr;
    QWidget *pnRepeat = nullptr;
    QSpinBox *edInterval = nullptr, *edDuration = nullptr, *edLimit = nullptr;
    QComboBox *cbxInterval = nullptr, *cbxDuration = nullptr, *cbxLimit = nullptr;
    QCheckBox *cbLimit = nullptr, *cbReRun = nullptr, *cbPower = nullptr, *cbOnBatteries = nullptr;
    QCheckBox *cbWakeUp = nullptr, *cbNetwork = nullptr;
    TButton *btOk = nullptr, *btCancel = nullptr;

private:
    void updateEnabled();
};

bool AdvancedSchedule(TAdvancedSettings &settings);
