/*
 * Drives a modal tree of remote folders over one FTP session. Execute opens the session, buildTree
 * lists the first level below FRoot, and the modal loop then answers the user: expanding a node
 * lists it afresh, choosing one puts its path into edSubDir, and DirUp rebuilds the tree one level
 * higher. Connecting, listing and changing the root go through RunConnectionWork, each with Abort
 * as its way out. The session lives only inside Execute, and m_filling marks the stretches where
 * the code itself changes the tree, so that the signal handlers ignore them.
 */
#include "tasks/ui/FtpDirDlg.h"

#include "tasks/ui/ConfirmCertDlg.h"
#include "tasks/ui/ConnectionWork.h"
#include "tasks/ui/FtpMailControls.h"

#include "foundation/ExtSysUtils.h"
#include "foundation/GetText.h"
#include "tasks/FtpSettings.h"
#include "tasks/TaskFileConsts.h"
#include "ui/PasswordDlg.h"
#include "ui/ShowMessageDlg.h"
#include "ui/WinUtils.h"

#include <QHeaderView>
#include <QTreeWidget>

using namespace ftpmailui;

namespace {

QString Ds(const char *text) { return dgtx("dialogs", text); }
QString rsTryConnect() { return dgtx("dialogs", "Trying to connect to FTP server"); }
QString rsSearchDirs() { return dgtx("dialogs", "Searching for directories"); }
QString rsConnectFailed() { return dgtx("dialogs", "Connection to FTP server failed"); }

// Item data holding the depth of a node: 0 for the root item, the parent's depth plus 1 for each
// listed child.
constexpr int kLevelRole = Qt::UserRole + 1;

const TAnchors akLeftTopRight = TAnchors(TAnchorKind::akLeft) | TAnchorKind::akTop | TAnchorKind::akRight;
const TAnchors akLeftBottomRight = TAnchors(TAnchorKind::akLeft) | TAnchorKind::akBottom | TAnchorKind::akRight;
const TAnchors akRightTop = TAnchors(TAnchorKind::akRight) | TAnchorKind::akTop;

} // namespace

TFtpDirDialog::TFtpDirDialog(QWidget *parent)
    : TForm(parent)
{
    SetUpDialog(this, "FtpDirDialog", Ds("Select FTP subdirectory"), 420, 420, TFormBorderStyle::bsSizeable,
                TPosition::poOwnerFormCenter);

    edBaseDir = NewEdit(this, "edBaseDir", 10, 28, 400, true);
    SetAnchors(edBaseDir, akLeftTopRight);
    NewLabel(this, Ds("&Root directory on FTP server"), 10, 8, 400, edBaseDir);
    tvSubDirs = new QTreeWidget(this);
    tvSubDirs->setObjectName(QStringLiteral("tvSubDirs"));
    tvSubDirs->header()->hide();
    SetBounds(tvSubDirs, 10, 80, 400, 240);
    SetAnchors(tvSubDirs, akAll);
    NewLabel(this, Ds("S&ubdirectories:"), 10, 60, 300, tvSubDirs);
    btnDirUp = NewButton(this, "btnDirUp", QStringLiteral(".."), 380, 54, 30, 25, Ds("One directory up"));
    SetAnchors(btnDirUp, akRightTop);
    edSubDir = NewEdit(this, "edSubDir", 10, 348, 400, true);
    SetAnchors(edSubDir, akLeftBottomRight);
    auto *laSub = NewLabel(this, Ds("&Selected subdirectory:"), 10, 328, 400, edSubDir);
    SetAnchors(laSub, TAnchors(TAnchorKind::akLeft) | TAnchorKind::akBottom);
    btnOk = NewButton(this, "btnOk", Ds("OK"), 250, 385, 75);
    btnOk->SetModalResult(mrOk);
    btnOk->SetDefault(true);
    SetAnchors(btnOk, akRightBottom);
    btnCancel = NewButton(this, "btnCancel", Ds("Cancel"), 335, 385, 75);
    btnCancel->SetModalResult(mrCancel);
    btnCancel->SetCancel(true);
    SetAnchors(btnCancel, akRightBottom);

    connect(btnDirUp, &QPushButton::clicked, this, &TFtpDirDialog::DirUp);
    // The signal also comes from setExpanded in buildTree; without the m_filling test the root
    // would be listed a second time right after its first listing.
    connect(tvSubDirs, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *it) {
        if (!m_filling)
            ExpandNode(it);
    });
    // The current item is null when the tree is emptied, and it also moves while code removes
    // nodes or selects the root; edSubDir keeps its text in those cases.
    connect(tvSubDirs, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *it, QTreeWidgetItem *) {
        if (it && !m_filling)
            edSubDir->setText(NodePath(it));
    });
}

TFtpDirDialog::~TFtpDirDialog() = default;

QString TFtpDirDialog::NodePath(QTreeWidgetItem *node) const
{
    QStringList texts;
    // Climbing to the top and prepending yields the texts root first: for b below a below the root
    // /pub the list is /pub, a, b.
    for (QTreeWidgetItem *n = node; n; n = n->parent())
        texts.prepend(n->text(0));
    return FtpNodePath(texts);
}

bool TFtpDirDialog::listInto(QTreeWidgetItem *node)
{
    const int level = node->data(0, kLevelRole).toInt();
    // The root item asks for an empty path instead of its own text; deeper nodes ask for their
    // full path.
    const QString path = level >= 1 ? NodePath(node) : QString();
    QStringList names;
    TFtpBrowseSession *session = FTP.get();
    if (!session)
        return false;
    // The work fills names through a reference to this local, so the loop below relies on
    // RunConnectionWork returning only once the work has ended.
    const bool ok = RunConnectionWork({Ds("FTP connection"), rsSearchDirs(),
                                       [session, path, &names] { return session->ListSubDirs(path, names); },
                                       [session] { session->Abort(); }, CenterMainFormPos});
    m_filling = true;
    for (const QString &n : names) {
        auto *child = new QTreeWidgetItem(node, {n});
        child->setData(0, kLevelRole, level + 1);
        new QTreeWidgetItem(child, {QString()}); // lets the node be expanded
    }
    m_filling = false;
    return ok;
}

bool TFtpDirDialog::buildTree()
{
    m_filling = true;
    tvSubDirs->clear();
    // The root item needs its depth before listInto runs, because listInto derives both the path
    // and the depth of the children from it.
    auto *root = new QTreeWidgetItem(tvSubDirs, {FRoot});
    root->setData(0, kLevelRole, 0);
    m_filling = false;
    const bool ok = listInto(root);
    // Expanding and selecting the root happen under the guard: the children have just been listed,
    // and edSubDir stays as it is until the user picks a node.
    m_filling = true;
    root->setExpanded(true);
    tvSubDirs->setCurrentItem(root);
    m_filling = false;
    return ok;
}

void TFtpDirDialog::ExpandNode(QTreeWidgetItem *node)
{
    if (!FTP)
        return; // no connection (any more): the node keeps what it shows
    // Removes the blank placeholder or the result of an earlier expansion, so a repeated expansion
    // creates no duplicates. The guard is needed because the current item may be among the removed
    // nodes, which would otherwise write another path into edSubDir.
    m_filling = true;
    qDeleteAll(node->takeChildren());
    m_filling = false;
    listInto(node);
    tvSubDirs->sortItems(0, Qt::AscendingOrder);
    tvSubDirs->scrollToItem(node);
}

void TFtpDirDialog::DirUp()
{
    const QString parent = FtpParentDir(FRoot);
    TFtpBrowseSession *session = FTP.get();
    if (!session)
        return;
    const bool ok = RunConnectionWork({Ds("FTP connection"), rsSearchDirs(),
                                       [session, parent] { return session->SetRemoteDir(parent); },
                                       [session] { session->Abort(); }, CenterMainFormPos});
    // After a failed or aborted change FRoot, the tree and edBaseDir all stay at the old folder
    // and still agree with each other.
    if (!ok)
        return;
    // The new root is read back from the session, not taken from the computed parent; the URL is
    // then built with the m_params that Execute stored.
    FRoot = session->Root();
    buildTree();
    edBaseDir->setText(MakeFtpUrl(m_params, FRoot));
}

bool TFtpDirDialog::Execute(const TCertInfos &certs, const TFtpParams &params, const QString &logName,
                            QString &selected)
{
    m_params = params;
    // The password: the one of the settings, else asked for this connection only.
    QString password = QString::fromUtf8(params.Password);
    if (password.isEmpty()) {
        const QString prompt = SafeFormat(TaskFileConsts::rsFtpPasswordNeeded(), params.Host, params.Port,
                                          params.Username);
        // Leaving here is possible without cleanup, since the session is created only further
        // down.
        if (ShowPasswordDialog(CenterMainFormPos, TaskFileConsts::rsFtpConnection(), prompt, false, password) != mrOk)
            return false;
    }
    edBaseDir->setText(MakeFtpUrl(params, params.Directory));

    FTP = std::make_unique<TFtpBrowseSession>(certs);
    FTP->SetConfirmCert([](const TCerticateInfo &info) { return ShowConfirmCertDialog(info); });
    TFtpBrowseSession *session = FTP.get();
    bool cancelled = false;
    const bool ok = RunConnectionWork({TaskFileConsts::rsFtpConnection(),
                                       rsTryConnect() + QStringLiteral(": ") + params.Host,
                                       [session, params, password, logName] {
                                           return session->Connect(params, password, logName, params.Directory);
                                       },
                                       [session] { session->Abort(); }, CenterMainFormPos},
                                      &cancelled);
    password.fill(QLatin1Char(' '));
    bool result = false;
    if (!ok) {
        // A connection the user cancelled ends silently; only a real failure gets a message.
        if (!cancelled)
            ErrorDialog(rsConnectFailed());
    } else {
        FRoot = session->Root();
        buildTree();
        if (ShowModal() == mrOk) {
            selected = edSubDir->text();
            result = true;
        }
    }
    // Runs after a failed connection as well. With FTP null again, DirUp, ExpandNode and listInto
    // return before touching the network.
    FTP->Disconnect();
    FTP.reset();
    return result;
}

bool ShowFtpDirDialog(const TProgramContext &Program, QWidget *parent, const TFtpParams &params,
                      const QString &logName, QString &selected)
{
    // Declared before the dialog and therefore destroyed after it, so the certificate data
    // outlives the session the dialog owns.
    TCertInfos certs;
    InitCertInfos(Program, certs);
    TFtpDirDialog dlg(parent);
    return dlg.Execute(certs, params, logName, selected);
}
