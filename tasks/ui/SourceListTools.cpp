/*
 * Gives the task window's source list its right-click menu and a tooltip label of its own. The
 * menu commands work on the editor's source list and then have the form refill the list box, so
 * the two stay in step. A row of the box is used directly as an index into the editor's sources.
 * Mouse events of the list's viewport pass through the event filter, which shows, moves or hides
 * the label.
 */
#include "SourceListTools.h"
#include "BackupForm.h"

#include "tasks/SelectionText.h"
#include "tasks/SourceListMenu.h"

#include "foundation/ProgramSettings.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/GetText.h"
#include "foundation/Placeholders.h"
#include "foundation/StringObjectList.h"
#include "ui/PhDirDlg.h"
#include "ui/SelectListItemsDlg.h"
#include "foundation/ProgramContext.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QMouseEvent>
#include <QScrollBar>

using namespace SourceListMenuConsts;

TSourceListTools::TSourceListTools(TBackupForm &Form) : QObject(&Form), m_form(Form)
{
    setObjectName(QStringLiteral("SourceListTools"));
    // The form owns the menu and the label below, so neither is deleted here.
    pmSources = new QMenu(&Form);
    pmSources->setObjectName(QStringLiteral("pmSources"));
    pmiReplace = pmSources->addAction(rsReplaceSelected(), this, &TSourceListTools::pmiReplaceClick);
    pmiReplace->setObjectName(QStringLiteral("pmiReplace"));
    pmiReplDir = pmSources->addAction(rsReplaceUnavailable(), this, &TSourceListTools::pmiReplDirClick);
    pmiReplDir->setObjectName(QStringLiteral("pmiReplDir"));
    pmiRemove = pmSources->addAction(rsRemoveUnavailable(), this, &TSourceListTools::pmiRemoveClick);
    pmiRemove->setObjectName(QStringLiteral("pmiRemove"));
    // Availability can change between two openings, so the items are enabled anew each time the
    // menu is about to show.
    connect(pmSources, &QMenu::aboutToShow, this, &TSourceListTools::UpdateSourceMenu);

    // Qt::ToolTip makes the label a window of its own although it has a parent, so its geometry is
    // set in screen coordinates.
    HintWin = new QLabel(&Form, Qt::ToolTip);
    HintWin->setObjectName(QStringLiteral("HintWin"));
    HintWin->setForegroundRole(QPalette::ToolTipText);
    HintWin->setBackgroundRole(QPalette::ToolTipBase);
    HintWin->setAutoFillBackground(true);
    HintWin->setFrameShape(QFrame::Box);
    HintWin->setMargin(0);
    HintWin->setIndent(3);
    HintWin->hide();

    QListWidget *box = Form.SelectedDirBox;
    box->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(box, &QWidget::customContextMenuRequested, this, [this, box](const QPoint &pos) {
        // The label is hidden first, or it could stay up beside the menu.
        ReleaseTooltip();
        pmSources->popup(box->viewport()->mapToGlobal(pos));
    });
    // Without tracking, Qt sends mouse moves only while a button is held, and the filter ignores
    // just those moves.
    box->setMouseTracking(true);
    box->viewport()->setMouseTracking(true);
    // A scroll area receives its mouse events at the viewport, so the filter sits there and not on
    // the box.
    box->viewport()->installEventFilter(this);
    UpdateSourceMenu();
}

void TSourceListTools::UpdateSourceMenu()
{
    const TSourceMenuState s = SourceMenuState(m_form.Editor.Sources());
    pmiReplace->setEnabled(s.Replace);
    pmiReplDir->setEnabled(s.ReplaceUnavailable);
    pmiRemove->setEnabled(s.RemoveUnavailable);
}

// With no sources at all this acts as the add button; with sources but no current row (-1) it does
// nothing.
void TSourceListTools::pmiReplaceClick()
{
    const int sel = m_form.SelectedDirBox->currentRow();
    if (m_form.Editor.Sources().IsEmpty()) {
        m_form.AddDirBtnClick();
        return;
    }
    if (sel >= 0)
        ReplaceSourceFolder(QString(), sel);
}

void TSourceListTools::pmiReplDirClick()
{
    const TSourceList &list = m_form.Editor.Sources();
    const QList<int> gone = UnavailableEntries(list);
    if (gone.isEmpty())
        return;
    // ReplaceSourceFolder moves the selection to the entry it replaced, so the old one is kept to
    // be put back at the end.
    const int keep = m_form.Editor.Selected;
    // A single missing folder needs no choice, so its folder dialog opens at once.
    if (gone.size() == 1) {
        ReplaceSourceFolder(SafeFormat(rsReplacementFor(), list[gone.first()].SPath), gone.first());
    } else {
        TStringObjectList items;
        for (const int i : gone)
            items.append(TStringObject{list[i].SPath, qint64(0)});
        if (!ShowSelectListItemsDialog(m_form.gbProcess->mapToGlobal(QPoint(0, 0)), rsReplaceTitle(), rsReplaceText(),
                                       gtx("Directories:"), items))
            return;
        // Line k of the dialog stands for entry gone[k], and bit 0 of its Object says whether it
        // was chosen. With gone = {1, 4} and only the second line chosen, k = 1 replaces entry 4.
        for (int k = 0; k < items.size(); ++k)
            if (items[k].Object.toLongLong() & 1)
                ReplaceSourceFolder(SafeFormat(rsReplacementFor(), items[k].Text), gone[k]);
    }
    // the list shows the entry it showed before
    if (keep >= 0 && keep < list.Count() && list[keep].IsAvailable && m_form.Editor.Selected != keep) {
        // Reached only when the earlier entry is available; otherwise the selection stays where
        // the replacements left it.
        m_form.Editor.Selected = keep;
        m_form.FillSourceList();
    }
}

void TSourceListTools::pmiRemoveClick()
{
    // The removal works on a copy of the selection, which is written back only if entries were
    // removed; a result of 0 leaves the task unchanged.
    int sel = m_form.Editor.Selected;
    if (RemoveUnavailableEntries(m_form.Editor.Sources(), sel) == 0)
        return;
    m_form.Editor.Selected = sel;
    m_form.Editor.Changed();
    m_form.FillSourceList();
}

void TSourceListTools::ReplaceSourceFolder(const QString &Title, int Index)
{
    TSourceList &list = m_form.Editor.Sources();
    // A negative index means the first entry; an index past the end, as with an empty list, ends
    // the call.
    if (Index < 0)
        Index = 0;
    if (Index >= list.Count())
        return;
    m_form.pcSelection->setCurrentWidget(m_form.tsSubDir);
    const TExtensionList &e = list[Index];
    // The dialog starts in this folder and returns the choice in the same variable.
    QString dir = ExistingParentFolder(e.SPath, m_form.Program.UserDocsDir);
    const QString title = Title.isEmpty() ? SafeFormat(rsReplacementFor(), e.VPath) : Title;
    if (!SelectBackupDirectory(QCursor::pos(), title, dir) || dir.trimmed().isEmpty())
        return;
    if (m_form.Editor.ReplaceSourceFolder(Index, dir.trimmed()))
        m_form.Editor.Selected = Index;
    // the entry's type lists are cleared also when the new folder could not be scanned
    m_form.FillSourceList();
}

void TSourceListTools::ShowTooltipAt(const QPoint &ViewportPos)
{
    QListWidget *box = m_form.SelectedDirBox;
    QListWidgetItem *item = box->itemAt(ViewportPos);
    // Below the last line there is no item and the row is -1, which hides the label just as a row
    // without a source does.
    const int row = item ? box->row(item) : -1;
    if (row < 0 || row >= m_form.Editor.Sources().Count()) {
        ReleaseTooltip();
        return;
    }
    const TExtensionList &e = m_form.Editor.Sources()[row];
    TEntryDisplayContext ctx;
    ctx.NoVolCheck = m_form.Editor.Task.Settings.NoVolCheck;
    const TSourceTooltip tip = SourceListTooltip(EntryDisplayText(e, false, true, ctx), item->text(), e.IsAvailable);
    const QFontMetrics fm(HintWin->font());
    // The first visible row, from which the tooltip's position is reckoned; -1 for no item counts
    // as row 0.
    const int top = box->row(box->itemAt(QPoint(1, 1)));
    const int itemHeight = box->visualItemRect(item).height();
    QRect r = SourceTooltipRect(tip, row, top < 0 ? 0 : top, itemHeight, fm.height(),
                                [&fm](const QString &t) { return fm.horizontalAdvance(t); },
                                [](int v) { return v; }); // design pixels: Qt scales them
    HintWin->setText(tip.Lines.join(QLatin1Char('\n')));
    // The rectangle is relative to the viewport until here; moving its corner keeps the size.
    r.moveTopLeft(box->viewport()->mapToGlobal(r.topLeft()));
    // the label's frame and indent need room beside the text
    r.setWidth(r.width() + 2 * HintWin->frameWidth() + HintWin->indent());
    HintWin->setGeometry(r);
    HintWin->show();
    HintWin->raise();
}

void TSourceListTools::ReleaseTooltip() { HintWin->hide(); }

bool TSourceListTools::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_form.SelectedDirBox->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            auto *me = static_cast<QMouseEvent *>(event);
            // Moves with a button or modifier key held leave the label as it is.
            if (m_form.Program.Settings.ViewSettings.ShowToolTips && me->buttons() == Qt::NoButton
                && me->modifiers() == Qt::NoModifier)
                ShowTooltipAt(me->position().toPoint());
        } else if (event->type() == QEvent::Leave || event->type() == QEvent::Hide) {
            // The label is a separate window and would outlive the list on screen if it were not
            // hidden here.
            ReleaseTooltip();
        } else if (event->type() == QEvent::ToolTip && HintWin->isVisible()) {
            return true; // the line's own tooltip is up: no second one for the list
        }
    }
    return QObject::eventFilter(watched, event);
}
