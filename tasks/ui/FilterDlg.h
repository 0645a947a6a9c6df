// "Text filter dialog": a name filter of file-name, extension or folder masks or a regular
// expression, with the mode (all, all matching, all not matching), the evaluation of several
// expressions (OR, AND) and a history of used expressions.
#pragma once

#include "foundation/TextFilter.h"

#include "ui/Form.h"
#include "ui/HistoryCombo.h"
#include "ui/RadioGroup.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

class TFilterDialog : public TForm
{
    Q_OBJECT
public:
    explicit TFilterDialog(QWidget *parent = nullptr);
    ~TFilterDialog() override;

    bool Execute(const QPoint &Pos, const QString &Title, const QString &Desc, bool ShowRegular, bool ShowList,
                 TTextFilter &Filter);

    QGroupBox *gbFilter;
    QRadioButton *NoMaskBtn, *IncMaskBtn, *ExcMaskBtn;
    QLabel *lbMask;
    THistoryCombo *cbFilter;
    TButton *btnEditMask, *OKBtn, *CancelBtn;
    TRadioGroup *rgEval;
    QCheckBox *RegExpCB;

    void EditMaskClick();

protected:
    bool CloseQuery() override;
    void FormShow() override;

private:
    void radioClick();
    void regularClick();
    void evalClick();
    TTextFilter m_filter{true, true};
    QString m_iniName, m_section;
};

// The settings file and section of the next filter dialog's history.
void SetFilterDialogIni(const QString &IniFile, const QString &Section);
// Edits the filter; it changes only on OK.
bool ShowFilterDialog(const QString &Title, const QString &Desc, bool ShowRegular, bool ShowList, TTextFilter &Filter);
bool ShowFilterDialogAt(const QPoint &Pos, const QString &Title, const QString &Desc, bool ShowRegular, bool ShowList,
                        TTextFilter &Filter);
