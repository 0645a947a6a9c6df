/*
 * Runs the open and save dialogs on host paths while callers deal in Windows paths. AskFileName
 * converts the start path on the way in, prepares Qt's dialog with filters, start folder and
 * column widths, and passes the choice through DialogResultPath on the way out.
 */
#include "FileDialogs.h"

#include "DialogPaths.h"
#include "platform/WinPath.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QTreeView>

QStringList FileDialogFilters(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // Takes the parts in pairs; a name left without a pattern is dropped, so "Backup
    // tasks|*.buj|all" yields one filter.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << parts.at(i) + QStringLiteral(" (") + parts.at(i + 1) + QLatin1Char(')');
    return filters;
}

QString AskFileName(QWidget *parent, bool save, const QString &title, const QString &start, const QString &filter,
                    const QString &defaultExt)
{
    const QString host = start.isEmpty() ? QString() : win::toHostPath(start);
    QFileDialog dlg(parent, title);
    // The column setup below looks up the tree view of Qt's own dialog, which a native dialog
    // would not show.
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setNameFilters(FileDialogFilters(filter));
    dlg.setDefaultSuffix(defaultExt);
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dlg.setViewMode(QFileDialog::Detail);
    const QFileInfo info(host);
    if (!host.isEmpty() && info.isDir())
        dlg.setDirectory(host);
    else if (!host.isEmpty()) {
        dlg.setDirectory(info.absolutePath());
        // A file to open is preselected if it exists; a save keeps a name that is still to be
        // created.
        if (info.exists() || save)
            dlg.selectFile(info.fileName());
    }
    // the columns after the name take the width of their texts ("304 bytes", the date)
    if (auto *view = dlg.findChild<QTreeView *>(QStringLiteral("treeView"))) {
        QHeaderView *header = view->header();
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        header->setStretchLastSection(false);
    }
    dlg.resize(qMax(dlg.width(), 760), qMax(dlg.height(), 460));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return DialogResultPath(dlg.selectedFiles().first());
}
