// "Settings for file comparison": how the copy decision compares a source file with its backup
// (compare mode, time tolerance, the daylight-saving hour); the restore tool takes the time group
// alone.
#pragma once

#include "ui/Form.h"
#include "ui/NumberEdit.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>

class TTimeCompareDialog : public TForm
{
    Q_OBJECT
public:
    explicit TTimeCompareDialog(QWidget *parent = nullptr);

    bool Execute(const QPoint &Pos, bool Above, bool Backup, bool NoSizeCompare, int &Mode, int &Tolerance,
                 bool &IgnoreHour);

    QWidget *paTop, *paCenter, *paBottom;
    QGroupBox *gbMode, *gbTime;
    QRadioButton *rbNewer, *rbExact, *rbTimeSize, *rbSizeOnly;
    TRangeEdit *reTimeDiff;
    QCheckBox *cbDstIgnore;
    TButton *OKBtn, *CancelBtn;
    int BHeight = 0;

protected:
    bool CloseQuery() override;
};

// The compare settings of a backup task; they change only on OK.
bool EditCompareSettings(const QPoint &Pos, bool Above, bool Backup, bool NoSizeCompare, int &Mode, int &Tolerance,
                         bool &IgnoreHour);
// The time group alone (restore tool).
bool ShowTimeCompareDialog(const QPoint &Pos, int &Tolerance, bool &IgnoreHour);
