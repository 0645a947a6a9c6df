/*
 * Lets the user edit a text filter: its mode, its expressions, how several of them are joined and
 * whether they are regular. Execute copies the caller's filter into the controls and into
 * m_filter; on OK, CloseQuery reads the controls back and checks them, and only then does the
 * caller's filter change. Earlier expressions are loaded by the constructor and written by the
 * destructor, using the ini file and section set through SetFilterDialogIni before the dialog is
 * built.
 */
#include "FilterDlg.h"

#include "OptionDlgKit.h"

#include "tasks/OptionDialogRules.h"

#include "foundation/GetText.h"
#include "foundation/MemIniFile.h"
#include "ui/EditHistListDlg.h"
#include "ui/HistoryList.h"
#include "ui/ShowMessageDlg.h"
#include "ui/WinUtils.h"

using namespace optdlg;

namespace {

// Each dialog copies both values when it is built, so a later change doesn't reach an open one.
// While either is empty, the history is neither loaded nor saved.
QString g_iniName, g_section;

QString Ds(const char *text) { return dgtx("dialogs", text); }

} // namespace

void SetFilterDialogIni(const QString &IniFile, const QString &Section)
{
    g_iniName = IniFile;
    g_section = Section;
}

TFilterDialog::TFilterDialog(QWidget *parent) : TForm(parent)
{
    setObjectName(QStringLiteral("FilterDialog"));
    SetBorderStyle(TFormBorderStyle::bsDialog);
    setWindowTitle(Ds("Text filter dialog"));
    SetClientSize(440, 290);

    gbFilter = Group(this, "gbFilter", QString(), 8, 6, 424, 214);
    NoMaskBtn = Radio(gbFilter, "NoMaskBtn", Ds("A&ll"), 10, 24, 90);
    IncMaskBtn = Radio(gbFilter, "IncMaskBtn", Ds("All &matching"), 104, 24, 150);
    ExcMaskBtn = Radio(gbFilter, "ExcMaskBtn", Ds("All &not matching"), 258, 24, 160);
    lbMask = Label(gbFilter, "lbMask", Ds("&Filter expressions:"), 10, 54, 300);
    cbFilter = new THistoryCombo(gbFilter);
    cbFilter->setObjectName(QStringLiteral("cbFilter"));
    cbFilter->setEditable(true);
    cbFilter->SetMaxItems(15);
    cbFilter->setMaxVisibleItems(15);
    cbFilter->SetAutoUpdate(false);
    SetBounds(cbFilter, 10, 72, 404, 23);
    lbMask->setBuddy(cbFilter);
    btnEditMask = Button(gbFilter, "btnEditMask", Ds("&Edit expressions"), QString(), 10, 102, 170);
    rgEval = new TRadioGroup(gbFilter, Ds("Evaluate multiple expressions by"));
    rgEval->setObjectName(QStringLiteral("rgEval"));
    rgEval->SetColumns(2);
    rgEval->SetItems({Ds("&OR operation"), Ds("&AND operation")});
    SetBounds(rgEval, 10, 136, 404, 66);
    RegExpCB = Check(this, "RegExpCB", Ds("Use &regular expressions"), 14, 226, 300);
    OkCancel(this, OKBtn, CancelBtn, 440, 256);

    // The clicked signal comes from the user only, not from setChecked, so Execute can set the
    // buttons without running these handlers on half-filled controls.
    for (QRadioButton *b : {NoMaskBtn, IncMaskBtn, ExcMaskBtn})
        connect(b, &QRadioButton::clicked, this, [this] { radioClick(); });
    connect(RegExpCB, &QCheckBox::clicked, this, [this] { regularClick(); });
    connect(rgEval, &TRadioGroup::Clicked, this, [this](int) { evalClick(); });
    connect(btnEditMask, &QPushButton::clicked, this, [this] { EditMaskClick(); });
    connect(cbFilter, &QComboBox::activated, this, [this](int index) {
        // A leading + marks expressions joined by AND. Picking such an entry from the history
        // selects index 1, any other entry index 0, so that the group matches the text.
        rgEval->SetItemIndex(cbFilter->itemText(index).startsWith(u'+') ? 1 : 0);
    });

    m_iniName = g_iniName;
    m_section = g_section;
    if (!m_iniName.isEmpty() && !m_section.isEmpty()) {
        TMemIniFile ini(m_iniName);
        cbFilter->AssignList(LoadHistoryEntries(ini, m_section, 15));
    }
}

TFilterDialog::~TFilterDialog()
{
    if (m_iniName.isEmpty() || m_section.isEmpty())
        return;
    TMemIniFile ini(m_iniName);
    SaveHistoryEntries(ini, m_section, cbFilter->HistoryList()->Strings(), true);
    try {
        ini.UpdateFile();
    } catch (...) {
        // a settings file that cannot be written loses the new history entries only
    }
}

// Brings the other controls in line with the chosen mode; FormShow calls it too, for the first
// display. Choosing All replaces the typed expression with * and locks the box.
void TFilterDialog::radioClick()
{
    const bool all = NoMaskBtn->isChecked();
    RegExpCB->setEnabled(!all);
    if (all)
        RegExpCB->setChecked(false);
    btnEditMask->setEnabled(!all && !RegExpCB->isChecked());
    cbFilter->setEnabled(!all);
    if (all)
        cbFilter->setEditText(QStringLiteral("*"));
    lbMask->setEnabled(RegExpCB->isEnabled());
    if (isVisible() && !all)
        cbFilter->setFocus();
}

void TFilterDialog::regularClick()
{
    // The OR/AND choice and the list editor are for plain expressions only, so both are withdrawn
    // for a regular one, and the text is rewritten for the new kind.
    const bool regular = RegExpCB->isChecked();
    btnEditMask->setEnabled(!regular && !NoMaskBtn->isChecked());
    rgEval->setVisible(!regular);
    cbFilter->setEditText(FilterTextForRegular(cbFilter->currentText(), regular));
}

void TFilterDialog::evalClick()
{
    // The choice between OR and AND is kept in the text itself, so it must be rewritten on each
    // click.
    cbFilter->setEditText(FilterTextWithEval(cbFilter->currentText(), rgEval->ItemIndex() == 1));
}

void TFilterDialog::EditMaskClick()
{
    // The text is split into its parts, edited as a list and joined again with the operation now
    // selected. Cancelling the list leaves the text alone.
    TStringObjectList parts = TStringObjectList::FromStrings(FilterTextParts(cbFilter->currentText()));
    int index = -1;
    const QPoint at = mapToGlobal(QPoint(width(), 0));
    if (ShowEditHistListDialog(at, windowTitle() + u':', lbMask->text().remove(u'&'), parts, true, true, index))
        cbFilter->setEditText(FilterTextOfParts(parts.Strings(), rgEval->ItemIndex() == 1));
}

void TFilterDialog::FormShow()
{
    // Without history entries there is nothing to drop down, so the box is shown as a simple one.
    SetComboBoxStyle(cbFilter, cbFilter->count() > 0 ? TComboBoxStyle::DropDown : TComboBoxStyle::Simple);
    cbFilter->setEnabled(!NoMaskBtn->isChecked());
    radioClick();
}

// Decides whether the dialog may close. Any result but OK passes unchecked, because Execute then
// drops m_filter.
bool TFilterDialog::CloseQuery()
{
    if (ModalResult() != mrOk)
        return true;
    QString text = cbFilter->currentText();
    if (!text.isEmpty()) {
        // A hidden check box counts as not ticked: a caller that passes ShowRegular as false gets
        // a plain filter back after OK.
        m_filter.SetRegular(!RegExpCB->isHidden() && RegExpCB->isChecked());
    } else {
        m_filter.SetRegular(false);
        text = QStringLiteral("*");
    }
    m_filter.SetMode(NoMaskBtn->isChecked() ? TFilterMode::Off : IncMaskBtn->isChecked() ? TFilterMode::Include : TFilterMode::Exclude);
    // With All, the text isn't handed to SetFilter, so it is neither checked nor added to the
    // history.
    if (m_filter.Mode() == TFilterMode::Off)
        return true;
    try {
        m_filter.SetFilter(text);
    } catch (const EFilterError &) {
        // An invalid expression keeps the dialog open, with the focus back in the box so that it
        // can be corrected.
        ErrorDialog(InvalidFilterText(m_filter.Regular()));
        cbFilter->setFocus();
        return false;
    }
    // Only an accepted expression gets this far, so a mistyped one doesn't enter the history.
    cbFilter->HistoryList()->AddString(m_filter.Filter());
    return true;
}

bool TFilterDialog::Execute(const QPoint &Pos, const QString &Title, const QString &Desc, bool ShowRegular,
                            bool ShowList, TTextFilter &Filter)
{
    PlaceForm(this, Pos);
    m_filter = Filter;
    setWindowTitle(Title);
    gbFilter->setTitle(Desc);
    RegExpCB->setVisible(ShowRegular);
    btnEditMask->setVisible(ShowList);
    const QString text = Filter.Filter();
    rgEval->SetItemIndex(text.startsWith(u'+') ? 1 : 0);
    // The current expression joins the list, so the user can return to it after picking another.
    cbFilter->AddItem(text);
    cbFilter->setEditText(text);
    RegExpCB->setChecked(Filter.Regular());
    rgEval->setVisible(!Filter.Regular());
    NoMaskBtn->setChecked(Filter.Mode() == TFilterMode::Off);
    IncMaskBtn->setChecked(Filter.Mode() == TFilterMode::Include);
    ExcMaskBtn->setChecked(Filter.Mode() == TFilterMode::Exclude);
    if (ShowModal() != mrOk)
        return false;
    Filter = m_filter;
    return true;
}

bool ShowFilterDialogAt(const QPoint &Pos, const QString &Title, const QString &Desc, bool ShowRegular, bool ShowList,
                        TTextFilter &Filter)
{
    // The dialog lives for this one call, and its destructor writes the history on the way out,
    // also after a cancel.
    TFilterDialog dlg;
    return dlg.Execute(Pos, Title, Desc, ShowRegular, ShowList, Filter);
}

bool ShowFilterDialog(const QString &Title, const QString &Desc, bool ShowRegular, bool ShowList, TTextFilter &Filter)
{
    return ShowFilterDialogAt(CenterMainFormPos, Title, Desc, ShowRegular, ShowList, Filter);
}
