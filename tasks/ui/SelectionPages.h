// The "Files" and "File types" pages below the source list of the task window: the attribute,
// size and time filters of the edited source entry, and its two type lists with the commands that
// move types between them. Every change goes into the entry at once; the window renews the
// entry's text and totals through OnEntryChanged. The rules live in tasks/SelectionSettings.h and
// tasks/TypeMoves.h.
#pragma once

#include "tasks/TaskEditor.h"

#include <QObject>

#include <functional>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QRadioButton;
class QSpinBox;
class QTreeWidget;
class QWidget;
class TButton;

class TSelectionPages : public QObject
{
    Q_OBJECT
public:
    // FilesPage and TypesPage are the two pages; FilterBtn, the name filter button, lives on the
    // Files page and is placed there.
    TSelectionPages(TTaskEditor &Editor, QWidget *FilesPage, QWidget *TypesPage, TButton *FilterBtn);

    // The entry's list text, the totals and the item states are to be renewed.
    std::function<void()> OnEntryChanged;

    // The Files page shows the selected entry (leaves entry and edit status as they were).
    void ShowSelectionSettings();
    // The Types page shows the selected entry's type lists; IncludeItem/ExcludeItem choose the
    // item each view selects (TypeMoves.h).
    void ShowTypes();

    // Counts the selected entry again on a thread of its own (unless it is too large for an
    // automatic rescan); a newer rescan supersedes an older one. OnEntryChanged follows when the
    // counts arrive.
    void RescanSelected();
    // Waits for a rescan under way (tests, closing).
    void WaitForRescan();
    class TBackgroundScan *Rescan = nullptr;

    // Handlers (also called by tests).
    void AttrClick(QCheckBox *Box);
    void SizeModeClick(TSizeMode Mode);
    void edMinExit();
    void edMaxExit();
    void cbTimeSlotCloseUp();
    void bbApplyTimeslotClick();
    void rgTimeSelectClick();
    void FromDateChange();
    void ToDateChange();
    void CopyTimeBtnClick();
    void IncludeBtnClick();
    void ExcludeBtnClick();
    void IncludeAllBtnClick();
    void ExcludeAllBtnClick();
    void IncludeRBClick();
    void ExtFilterBtnClick();

    // Files page.
    QLabel *paFilterMask, *lbRegular;
    QGroupBox *gbAttributes, *gbSize, *gbTimeSlot;
    QCheckBox *cbArcInclude, *cbArcExclude, *cbRoInclude, *cbRoExclude, *cbHidInclude, *cbHidExclude,
        *cbSysInclude, *cbSysExclude;
    QRadioButton *rbSzAll, *rbSzSmaller, *rbSzLarger, *rbSzBetween;
    class QLineEdit *edMin, *edMax;
    QLabel *lbAnd;
    QComboBox *cbTimeSlot;
    QWidget *rgTimeSelect;
    QRadioButton *rbModified, *rbCreated, *rbBoth;
    QDateTimeEdit *FromDate, *ToDate;
    QLabel *lbFrom, *lbTo, *lbDays, *lbSince, *lbSizeError;
    QSpinBox *reDays;
    TButton *bbApplyTimeslot, *CopyTimeBtn;
    // Types page.
    QTreeWidget *lvInclude, *lvExclude;
    TButton *IncludeBtn, *ExcludeBtn, *IncludeAllBtn, *ExcludeAllBtn, *ExtFilterBtn;
    QRadioButton *IncludeRB, *ExcludeRB;
    QLabel *laInclude, *laExclude;

    int IncludeItem = -1;
    int ExcludeItem = -1;

private:
    // The constructor's steps: the files page group by group, the types page, the background scan.
    void createFilesPage(QWidget *p, TButton *FilterBtn);
    void createAttributeGroup(QWidget *p);
    void createSizeGroup(QWidget *p);
    void createTimeSlotGroup(QWidget *p);
    void createTypesPage(QWidget *t);
    void setUpBackgroundScan();
    TExtensionList *entry() const;
    void autoRescan();
    void entryChanged(bool Rescan);
    void updateSizeControls();
    void updateTimeSlotControls();
    void timeSlotChanged();
    void sizeModeChanged();
    bool readSize(int Which);
    void typesMoved(const struct TTypeSelection &Sel);
    void fillTypeView(QTreeWidget *View, const TTypeList &List, int Item);

    TTaskEditor &m_editor;
    QWidget *m_files, *m_types;
    TButton *m_filterBtn;
    bool m_showing = false;
};
