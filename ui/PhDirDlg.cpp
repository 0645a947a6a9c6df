/*
 * Lets the user edit a folder path that may contain placeholders, and hands the text back
 * unexpanded. The path can be typed, extended with a picked placeholder, or replaced by a folder
 * from the directory picker. Execute fits the dialog to its caption on each call before showing
 * it, and writes to the caller's string only on OK.
 */
#include "PhDirDlg.h"

#include "Application.h"
#include "DirDlgConsts.h"
#include "DirDlgShell.h"
#include "ShellDirDlg.h"
#include "WinUtils.h"
#include "foundation/PathUtils.h"
#include "PlaceholderDlg.h"
#include "foundation/Placeholders.h"

#include <QStyle>

namespace {
// The placeholder picker for folder placeholders; empty on Cancel.
QString pickPathPlaceholder(const QPoint &pos)
{
    return ShowPlaceholderDialog(pos, TPhType::Path);
}

// A path without its trailing delimiter; a drive root keeps it ("C:\").
QString withoutDelimiter(const QString &path)
{
    // The root keeps its backslash because "C:" alone means the current directory of that drive,
    // not its root.
    if (path.size() == 3 && path.mid(1) == QStringLiteral(":\\"))
        return path;
    return RemovePathDelimiter(path);
}
} // namespace

TPhDirDialog::TPhDirDialog(QWidget *parent) : TForm(parent)
{
    SetBorderStyle(TFormBorderStyle::bsDialog);
    setWindowTitle(DirDlgConsts::SelectBackupDir());
    SetClientSize(440, 112);
    // The full height, with room for the hint; Execute derives both of its heights from this
    // value.
    dh = 112;
    laHint = new QLabel(this);
    laHint->setObjectName(QStringLiteral("laHint"));
    laHint->setWordWrap(true);
    SetBounds(laHint, 8, 8, 424, 34);
    edFolder = new QLineEdit(this);
    edFolder->setObjectName(QStringLiteral("edFolder"));
    SetHint(edFolder, DirDlgConsts::BackupDirHint());
    SetBounds(edFolder, 8, 46, 364, 23);
    bbPlaceholder = new QToolButton(this);
    bbPlaceholder->setObjectName(QStringLiteral("bbPlaceholder"));
    bbPlaceholder->setText(QStringLiteral("%"));
    SetHint(bbPlaceholder, DirDlgConsts::PlaceholderHint());
    SetBounds(bbPlaceholder, 376, 45, 26, 25);
    bbDirMode = new QToolButton(this);
    bbDirMode->setObjectName(QStringLiteral("bbDirMode"));
    bbDirMode->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    SetHint(bbDirMode, DirDlgConsts::SelectDirHint());
    SetBounds(bbDirMode, 406, 45, 26, 25);
    bbOk = new TButton(this, DirDlgConsts::OK());
    bbOk->SetModalResult(mrOk);
    bbOk->SetDefault(true);
    SetBounds(bbOk, 276, 80, 75, 25);
    bbCancel = new TButton(this, DirDlgConsts::Cancel());
    bbCancel->SetModalResult(mrCancel);
    bbCancel->SetCancel(true);
    SetBounds(bbCancel, 357, 80, 75, 25);
    // These controls hang on the bottom edge, so they move up when Execute makes the dialog lower:
    // the path field goes from 46 to 8, where the hint stood.
    for (QWidget *w : {static_cast<QWidget *>(edFolder), static_cast<QWidget *>(bbPlaceholder),
                       static_cast<QWidget *>(bbDirMode), static_cast<QWidget *>(bbOk),
                       static_cast<QWidget *>(bbCancel)})
        SetAnchors(w, TAnchors(TAnchorKind::akLeft) | TAnchorKind::akBottom);
    connect(bbPlaceholder, &QToolButton::clicked, this, [this] { PlaceholderClick(); });
    connect(bbDirMode, &QToolButton::clicked, this, [this] { Application().Guard([this] { DirModeClick(); }); });
}

bool TPhDirDialog::Execute(const QPoint &APos, const QString &ACaption, QString &Dir)
{
    // A negative x or y asks for a centred dialog.
    if (APos.x() >= 0 && APos.y() >= 0)
        PlaceForm(this, APos);
    else
        PlaceForm(this, CenterScreenPos);
    edFolder->setText(Dir);
    laHint->setText(ACaption);
    const bool hint = !ACaption.isEmpty();
    laHint->setVisible(hint);
    // 112 with a hint, 74 without. Starting from dh rather than the current height keeps repeated
    // calls from shrinking the dialog further.
    SetClientHeight(hint ? dh : dh - 38);
    edFolder->setFocus();
    if (ShowModal() != mrOk)
        return false;
    Dir = edFolder->text();
    return true;
}

void TPhDirDialog::PlaceholderClick()
{
    // The text goes in at the cursor and replaces a selection; an empty result must not reach
    // insert, which would delete the selected text.
    const QString ph = pickPathPlaceholder(ControlBottomRight(bbPlaceholder));
    if (!ph.isEmpty())
        edFolder->insert(ph);
}

void TPhDirDialog::DirModeClick()
{
    // Expansion serves only to find a starting folder. If no folder is picked, the field keeps its
    // placeholders; a picked folder replaces the whole text with a plain path.
    QString dir = GetExistingDir(ReplacePathPlaceholders(edFolder->text()), DirDlgDocumentsFolder());
    if (SelectDirectory(DirDlgConsts::SelectBackupDir(), true, true, QString(), dir))
        edFolder->setText(withoutDelimiter(dir));
}

bool SelectBackupDirectory(const QPoint &APos, const QString &ACaption, QString &Dir)
{
    TPhDirDialog dlg;
    return dlg.Execute(APos, ACaption, Dir);
}
