// The list editor: a list of patterns or file types that can be added to, changed, removed,
// reordered and reset to defaults, and that can hand back the selected entry (or entries).
#pragma once

#include "Form.h"
#include "foundation/EnumSet.h"
#include "foundation/StringUtils.h"

#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPoint>
#include <QStringList>
#include <functional>

enum class TSelectOption : quint8 { Prompt = 0, Edit = 1, Order = 2, Multi = 3, DelAll = 4, NoConfirm = 5 };
using TSelectOptions = TEnumSet<TSelectOption>;

// Validator of new and changed entries.
using TCheckEntry = std::function<bool(const QString &AText)>;

class TSelectFromListDialog : public TForm
{
    Q_OBJECT
public:
    explicit TSelectFromListDialog(QWidget *parent = nullptr);

    TModalResult Execute(const QPoint &APos, const QString &Title, const QString &Desc, const QString &Hint,
                         TSelectOptions Options, int ACols, TTextChange Convert, const QString &Default,
                         QStringList &SList, QString &AText, bool ShowCancel = true, TCheckEntry CheckEntry = {});
    bool Select(const QPoint &APos, const QString &Title, const QString &Desc, const QString &Hint,
                TSelectOptions Options, int ACols, TTextChange Convert, const QString &Default, QStringList &SList,
                QString &AText, bool ShowCancel = true, TCheckEntry CheckEntry = {});

    QListWidget *lbxStringList;
    QLabel *lbDesc;
    QGroupBox *gbEdit;
    TButton *bbAdd;
    TButton *bbRemove;
    TButton *bbChange;
    TButton *bbDefault;
    TButton *bbRemoveAll;
    QGroupBox *gbMove;
    TButton *bbUp;
    TButton *bbDown;
    QLabel *lbHint;
    TButton *bbOk;
    TButton *bbPrompt;
    TButton *bbCancel;

    bool m_edit = false;
    int dist = 5;
    int hh = 30;
    bool m_noConfirm = false;
    QString m_text;
    QString DefDelimitedText;
    TCheckEntry m_checkEntry;

    // The button actions (also reached by the buttons).
    void AddClick();
    void ChangeClick(const QPoint &promptPos);
    void RemoveClick();
    void RemoveAllClick();
    void DefaultClick();
    void UpClick();
    void DownClick();

private:
    void doubleClicked();
    bool confirm(QWidget *near, const QString &question);
    void layoutControls(bool withDefault, bool withDelAll);
    void setColumns(int cols);
    int m_cols = 1;

protected:
    void resizeEvent(QResizeEvent *event) override;
};

// Runs the list editor with "Cancel" shown and no validator; true unless it ended with Cancel.
bool SelectFromList(const QPoint &APos, const QString &Title, const QString &Desc, const QString &Hint,
                    TSelectOptions Options, int ACols, TTextChange Convert, const QString &Default, QStringList &SList,
                    QString &AText);
