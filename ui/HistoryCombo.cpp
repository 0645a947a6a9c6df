/*
 * Keeps an editable combo box in step with its THistoryList: the list owns the entries, and
 * UpdateList copies them into the box and picks the look. Gaining the focus notes the starting
 * text; a real exit runs the handler, sets the modified flag and, with auto-update on, puts the
 * text at the front of the history. The list sends no change signal, so changes made directly
 * through HistoryList() reach the box at the next UpdateList.
 */
#include "HistoryCombo.h"

#include "Application.h"

#include "foundation/Exceptions.h"
#include "foundation/FileUtils.h"

#include <QFocusEvent>
#include <QLineEdit>

namespace {
const char *StyleProperty = "orvComboStyle";
const QString SimpleSheet = QStringLiteral("QComboBox::drop-down { width: 0px; border: none; }"
                                           " QComboBox::down-arrow { image: none; width: 0px; }");
} // namespace

void SetComboBoxStyle(QComboBox *combo, TComboBoxStyle style)
{
    if (!combo->isEditable())
        combo->setEditable(true);
    // Without a stored property ComboBoxStyle reports DropDown, so the validity test lets a first
    // call with DropDown still record and apply it. An unchanged style skips the style sheet,
    // since UpdateList comes here every time.
    if (ComboBoxStyle(combo) == style && combo->property(StyleProperty).isValid())
        return;
    combo->setProperty(StyleProperty, int(style));
    combo->setStyleSheet(style == TComboBoxStyle::Simple ? SimpleSheet : QString());
}

TComboBoxStyle ComboBoxStyle(const QComboBox *combo)
{
    const QVariant v = combo->property(StyleProperty);
    return v.isValid() ? TComboBoxStyle(v.toInt()) : TComboBoxStyle::DropDown;
}

THistoryCombo::THistoryCombo(QWidget *parent) : QComboBox(parent), m_historyList(new THistoryList(this))
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    SetComboBoxStyle(this, TComboBoxStyle::Simple);
}

THistoryCombo::~THistoryCombo()
{
    // The list is a child object, so it still exists here; the QObject destructor deletes it
    // later. An exception leaving a destructor would end the program, hence the catch.
    if (!m_iniFileName.isEmpty() && !m_iniSection.isEmpty()) {
        try {
            m_historyList->SaveToIni(m_iniFileName, m_iniSection, m_eraseSection);
        } catch (const std::exception &e) {
            Application().HandleException(e);
        }
    }
}

void THistoryCombo::SetReadOnly(bool on)
{
    if (on == m_readOnly)
        return;
    m_readOnly = on;
    if (lineEdit())
        lineEdit()->setReadOnly(on);
    UpdateList();
}

void THistoryCombo::Loaded()
{
    if (!m_iniFileName.isEmpty() && !m_iniSection.isEmpty()) {
        m_historyList->LoadFromIni(m_iniFileName, m_iniSection);
        UpdateList();
    }
}

void THistoryCombo::LoadFromIni(const QString &iniName, const QString &iniSection)
{
    // Both names are kept even when the file does not exist yet, so the destructor can still save
    // there.
    m_iniFileName = iniName;
    m_iniSection = iniSection;
    if (FileExists(iniName) && !iniSection.isEmpty()) {
        m_historyList->LoadFromIni(iniName, iniSection);
        UpdateList();
    }
}

void THistoryCombo::LoadFromIni(const TMemIniFile &ini, const QString &iniSection)
{
    m_historyList->LoadFromIni(ini, iniSection);
    UpdateList();
}

void THistoryCombo::SaveToIni(TMemIniFile &ini, const QString &iniSection, bool erase)
{
    m_historyList->SaveToIni(ini, iniSection, erase);
}

void THistoryCombo::AssignList(const QStringList &list)
{
    m_historyList->AssignList(list);
    UpdateList();
}

void THistoryCombo::AddItem(const QString &s)
{
    m_historyList->AddString(s);
    UpdateList();
}

void THistoryCombo::AddItemObject(const QString &s, QObject *object)
{
    m_historyList->AddStringObject(s, object);
    UpdateList();
}

void THistoryCombo::DeleteItem(const QString &s)
{
    m_historyList->RemString(s);
    UpdateList();
}

int THistoryCombo::FindItem(const QString &text) const
{
    // An empty text matches the first entry, giving 0 unless the history is empty.
    const QStringList &items = m_historyList->Strings();
    for (int i = 0; i < items.size(); ++i) {
        if (QString::localeAwareCompare(items[i].left(text.size()).toLower(), text.toLower()) == 0)
            return i;
    }
    return -1;
}

void THistoryCombo::UpdateList()
{
    // clear() also empties the edit field, so the text is taken first and put back last, after
    // index -1 has deselected the entries. Signals are blocked so that listeners do not take the
    // rebuild for a change of text.
    const QString text = currentText();
    const bool blocked = blockSignals(true);
    clear();
    addItems(m_historyList->Strings());
    setCurrentIndex(-1);
    setEditText(text);
    blockSignals(blocked);
    SetComboBoxStyle(this, count() > 0 && !m_readOnly ? TComboBoxStyle::DropDown : TComboBoxStyle::Simple);
}

void THistoryCombo::focusInEvent(QFocusEvent *event)
{
    QComboBox::focusInEvent(event);
    // coming back from the list or from another window is no new entry
    const bool back = m_awayForWindow;
    m_awayForWindow = false;
    if (!m_modified && !back)
        m_saveText = currentText();
}

void THistoryCombo::focusOutEvent(QFocusEvent *event)
{
    QComboBox::focusOutEvent(event);
    // the list opening, another window or an error box taking the focus is no exit
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) {
        m_awayForWindow = true;
        return;
    }
    // The handler runs first, so a text it sets is the one compared and stored below.
    if (m_onExit)
        m_onExit(this);
    // While m_modified is set, focusInEvent keeps the old m_saveText: after "a" became "b", typing
    // "a" again clears the flag.
    m_modified = QString::localeAwareCompare(currentText().toLower(), m_saveText.toLower()) != 0;
    if (m_autoUpdate) {
        m_historyList->AddString(currentText());
        UpdateList();
    }
}
