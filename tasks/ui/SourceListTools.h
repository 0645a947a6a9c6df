// The source list's context menu (replace the selected folder, replace the folders no longer
// available, remove the entries no longer available) and the list's tooltip window, attached to
// the task window. The rules live in tasks/SourceListMenu.h.
#pragma once

#include <QLabel>
#include <QMenu>
#include <QObject>
#include <QString>

class TBackupForm;

class TSourceListTools : public QObject
{
    Q_OBJECT
public:
    explicit TSourceListTools(TBackupForm &Form);

    QMenu *pmSources;
    QAction *pmiReplace, *pmiReplDir, *pmiRemove;
    // The tooltip of the line under the mouse (hidden when none).
    QLabel *HintWin;

    // Enables the menu items by the entries' availability.
    void UpdateSourceMenu();
    void pmiReplaceClick();
    void pmiReplDirClick();
    void pmiRemoveClick();
    // Points entry Index at a folder chosen in the folder dialog (Title empty: "Replacement for"
    // the entry's folder).
    void ReplaceSourceFolder(const QString &Title, int Index);
    // The tooltip for the list line at the position of the list's viewport; released without one.
    void ShowTooltipAt(const QPoint &ViewportPos);
    void ReleaseTooltip();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TBackupForm &m_form;
};
