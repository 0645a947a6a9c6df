/*
 * Shows the contents of one folder in a modal list and lets the user step into subfolders and back
 * up, but not above the folder it was opened with. Show sets that root and fills the list;
 * double-clicks and the up button then refill it through the same routine. The current path and
 * the root are both kept with a trailing delimiter, so comparing them tells whether going up is
 * allowed. Files are only listed: double-clicking one does nothing.
 */
#include "ShowFilesDlg.h"

#include "DialogConsts.h"
#include "KitConsts.h"
#include "ShowMessageDlg.h"
#include "WinUtils.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/PathUtils.h"
#include "platform/WinFind.h"

#include <QDateTime>
#include <QHeaderView>
#include <QLocale>
#include <QStyle>
#include <cmath>

namespace {

// Marks folder rows on column 0, so OpenRow needn't rely on the translated type text.
enum { RoleIsDir = Qt::UserRole + 1 };

// Rounds up to whole kilobytes: 0 bytes gives 0, 1 byte gives 1, 1025 bytes give 2.
QString sizeText(qint64 size)
{
    return QLocale().toString((size + 1023) / 1024) + QStringLiteral(" KB");
}

QString timeText(quint64 fileTime)
{
    constexpr quint64 epochDiff = 116444736000000000ULL; // 1601 to 1970 in 100 ns
    // The subtraction below is unsigned and would wrap for earlier times; these, and an unset time
    // of 0, show as blank.
    if (fileTime <= epochDiff)
        return QString();
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(qint64((fileTime - epochDiff) / 10000));
    return QLocale().toString(t.toLocalTime(), QLocale::ShortFormat);
}

} // namespace

// Width of the name column in character units, growing linearly with the client width: 475 gives
// 202.67 * 75 / 475 = 32, and 525 gives 40. Below about 272 the result turns negative, which
// applyColumns clamps.
int ShowFilesNameColumnUnits(int clientWidth96)
{
    return int(std::lround((clientWidth96 - 272.0 - 1.0 / 3.0) * 75.0 / 475.0));
}

TShowFilesDialog::TShowFilesDialog(QWidget *parent)
    : TForm(parent)
{
    setObjectName(QStringLiteral("ShowFilesDialog"));
    SetBorderStyle(TFormBorderStyle::bsSizeable);
    SetPosition(TPosition::poScreenCenter);
    SetClientSize(525, 360);
    pnTop = new QLabel(this);
    pnTop->setObjectName(QStringLiteral("pnTop"));
    pnTop->setTextFormat(Qt::PlainText);
    pnTop->setFrameShape(QFrame::StyledPanel);
    pnTop->setIndent(6);
    SetBounds(pnTop, 0, 0, 525, 24);
    SetAlign(pnTop, TAlign::alTop);
    lvFiles = new QTreeWidget(this);
    lvFiles->setObjectName(QStringLiteral("lvFiles"));
    lvFiles->setRootIsDecorated(false);
    // Keeps the order in which fill adds the rows, folders before files.
    lvFiles->setSortingEnabled(false);
    lvFiles->setHeaderLabels({dgtx("dialogs", "Name"), dgtx("dialogs", "Size"), dgtx("dialogs", "Type"),
                              dgtx("dialogs", "Date modified")});
    SetBounds(lvFiles, 0, 24, 525, 296);
    SetAnchors(lvFiles, akAll);
    btnDirUp = new TButton(this);
    btnDirUp->setObjectName(QStringLiteral("btnDirUp"));
    btnDirUp->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
    SetHint(btnDirUp, dgtx("dialogs", "One directory up"));
    SetBounds(btnDirUp, 8, 328, 25, 25);
    SetAnchors(btnDirUp, TAnchors(TAnchorKind::akLeft) | TAnchorKind::akBottom);
    CloseBtn = new TButton(this, KitConsts::BtnClose().remove(QLatin1Char('&')));
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    SetBounds(CloseBtn, 442, 328, 75, 25);
    SetAnchors(CloseBtn, akRightBottom);
    CloseBtn->SetModalResult(mrOk);
    CloseBtn->SetDefault(true);
    connect(lvFiles, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item) { OpenRow(lvFiles->indexOfTopLevelItem(item)); });
    connect(btnDirUp, &QPushButton::clicked, this, [this] { DirUp(); });
    applyColumns(32);
}

void TShowFilesDialog::applyColumns(int firstUnits)
{
    const int unit = lvFiles->fontMetrics().horizontalAdvance(QLatin1Char('X'));
    const int units[4] = {firstUnits, 12, 13, 18};
    for (int i = 0; i < 4; ++i)
        lvFiles->setColumnWidth(i, ScaleToForm(qMax(1, units[i]) * unit, this));
}

void TShowFilesDialog::resizeEvent(QResizeEvent *event)
{
    TForm::resizeEvent(event);
    // Client widths are design pixels already.
    applyColumns(ShowFilesNameColumnUnits(ClientWidth()));
}

// Rebuilds the list for a folder. If the search finds nothing to open, the list stays empty, yet
// the path and caption still change.
void TShowFilesDialog::fill(const QString &folder)
{
    m_current = AddPathDelimiter(folder);
    lvFiles->clear();
    QList<QTreeWidgetItem *> dirs, files;
    win::FindData fd;
    win::FindHandle h = win::findFirstFile(m_current + QLatin1Char('*'), &fd);
    if (h != win::InvalidFindHandle) {
        do {
            if (fd.name == QLatin1String(".") || fd.name == QLatin1String(".."))
                continue;
            const bool isDir = (fd.attributes & faDirectory) != 0;
            auto *item = new QTreeWidgetItem;
            item->setText(0, fd.name);
            item->setData(0, RoleIsDir, isDir);
            item->setIcon(0, style()->standardIcon(isDir ? QStyle::SP_DirIcon : QStyle::SP_FileIcon));
            if (isDir) {
                item->setText(2, dgtx("dialogs", "Folder"));
            } else {
                item->setText(1, sizeText(fd.size));
                item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
                const QString ext = GetExt(fd.name);
                item->setText(2, ext.isEmpty() ? dgtx("dialogs", "File") : ext.mid(1).toUpper());
            }
            item->setText(3, timeText(fd.lastWriteTime));
            (isDir ? dirs : files).append(item);
        } while (win::findNextFile(h, &fd));
        win::findClose(h);
    }
    // The tree takes ownership of the rows, which have no parent until here.
    lvFiles->addTopLevelItems(dirs);
    lvFiles->addTopLevelItems(files);
    pnTop->setText(m_current);
}

void TShowFilesDialog::updateUp()
{
    btnDirUp->setEnabled(m_current.compare(RootName, Qt::CaseInsensitive) != 0);
}

void TShowFilesDialog::OpenRow(int row)
{
    QTreeWidgetItem *item = lvFiles->topLevelItem(row);
    if (!item || !item->data(0, RoleIsDir).toBool())
        return;
    // The new path is built before fill clears the list; that deletes the item, so it must not be
    // used afterwards.
    fill(m_current + item->text(0));
    updateUp();
}

void TShowFilesDialog::DirUp()
{
    if (m_current.compare(RootName, Qt::CaseInsensitive) == 0)
        return;
    fill(ExtractFilePath(RemovePathDelimiter(m_current)));
    SetHint(lvFiles, DialogConsts::Directory() + QLatin1Char(' ') + m_current);
    updateUp();
}

void TShowFilesDialog::Show(const QString &title, const QString &dir)
{
    setWindowTitle(title.isEmpty() ? DialogConsts::ShowFiles() : title);
    if (!DirectoryExists(dir)) {
        ErrorDialog(SafeFormat(DialogConsts::DirNotFound(), dir));
        return;
    }
    // Set anew on each call, so the limit for going up follows the folder passed in.
    RootName = AddPathDelimiter(dir);
    fill(dir);
    // Replaces the caption set by fill with the path as the caller wrote it.
    pnTop->setText(dir);
    SetHint(lvFiles, DialogConsts::Directory() + QLatin1Char(' ') + dir);
    btnDirUp->setEnabled(false);
    ShowModal();
}

void ShowDirectoryFiles(const QString &title, const QString &dir)
{
    TShowFilesDialog dlg;
    dlg.Show(title, dir);
}
