// A combo box whose drop-down list is a THistoryList remembering what the user typed (server
// names, user names, remote folders, mail subjects). It loads its history from a section of
// a settings file and saves it there when it is destroyed.
#pragma once

#include "HistoryList.h"

#include <QComboBox>
#include <functional>

// The two looks of an editable combo box: TComboBoxStyle::Simple is an edit field only (no drop-down
// button, no list), TComboBoxStyle::DropDown an edit field with its list.
enum class TComboBoxStyle { DropDown = 0, Simple = 1 };
void SetComboBoxStyle(QComboBox *combo, TComboBoxStyle style);
TComboBoxStyle ComboBoxStyle(const QComboBox *combo);

class THistoryCombo : public QComboBox
{
    Q_OBJECT
public:
    explicit THistoryCombo(QWidget *parent = nullptr);
    ~THistoryCombo() override;

    THistoryList *HistoryList() const { return m_historyList; }
    bool AutoUpdate() const { return m_autoUpdate; }
    void SetAutoUpdate(bool on) { m_autoUpdate = on; }
    int MaxItems() const { return m_historyList->MaxLen(); }
    void SetMaxItems(int n) { m_historyList->SetMaxLen(n); }
    QString IniFileName() const { return m_iniFileName; }
    void SetIniFileName(const QString &name) { m_iniFileName = name; }
    QString IniSection() const { return m_iniSection; }
    void SetIniSection(const QString &section) { m_iniSection = section; }
    bool EraseSection() const { return m_eraseSection; }
    void SetEraseSection(bool on) { m_eraseSection = on; }
    bool Modified() const { return m_modified; }
    void SetModified(bool on) { m_modified = on; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool on);
    QString Text() const { return currentText(); }
    void SetText(const QString &text) { setEditText(text); }
    // Called when the box loses the focus, before the history is updated.
    void SetOnExit(std::function<void(THistoryCombo *)> handler) { m_onExit = std::move(handler); }

    // After the form set the file and the section: loads the history when both are known.
    void Loaded();
    void LoadFromIni(const QString &iniName, const QString &iniSection);
    void LoadFromIni(const TMemIniFile &ini, const QString &iniSection);
    void SaveToIni(TMemIniFile &ini, const QString &iniSection, bool erase);
    void AssignList(const QStringList &list);
    void AddItem(const QString &s);
    void AddItemObject(const QString &s, QObject *object);
    void DeleteItem(const QString &s);
    // Index of the first entry that begins with text (ignoring case); -1 when none does.
    int FindItem(const QString &text) const;
    // The items become the history; a drop-down when there is one and the box can be edited.
    void UpdateList();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QString m_saveText;
    bool m_readOnly = false;
    bool m_modified = false;
    bool m_autoUpdate = true;
    QString m_iniFileName;
    QString m_iniSection;
    THistoryList *m_historyList;
    bool m_eraseSection = false;
    bool m_awayForWindow = false;
    std::function<void(THistoryCombo *)> m_onExit;
};
