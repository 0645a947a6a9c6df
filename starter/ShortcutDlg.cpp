/*
 * Edits the name, groups and run options of a shortcut or task and turns them into a command line.
 * Execute parses the given command line, SetOptions spreads the result over the controls, and
 * after OK Options collects it again for ShortcutCommandLine. FActErr and FIniPath cannot be
 * edited here; they are held as members so that they survive this round trip. CloseQuery keeps the
 * dialog open until a group is selected and a shown name is valid.
 */
#include "ShortcutDlg.h"

#include "StarterConsts.h"

#include "foundation/GetText.h"
#include "foundation/Ordinals.h"
#include "foundation/PathUtils.h"
#include "ui/KitConsts.h"
#include "ui/RadioGroup.h"
#include "ui/ShowMessageDlg.h"
#include "ui/WinUtils.h"

namespace {

// The action of a row of "Action after backups" (the rows stand in the order of the values; no row
// chosen is no action).
TShortcutAction actionOf(int row)
{
    // The last argument is the result for a row outside the range Nothing to Restart.
    return FromOrd(row, TShortcutAction::Nothing, TShortcutAction::Restart, TShortcutAction::Nothing);
}

} // namespace

TShortcutDialog::TShortcutDialog(QWidget *parent) : TForm(parent)
{
    setObjectName(QStringLiteral("ShortcutDialog"));
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetClientSize(520, 380);
    const TAnchors akLR = TAnchors(TAnchorKind::akLeft) | TAnchorKind::akTop | TAnchorKind::akRight;

    edName = new QLineEdit(this);
    edName->setObjectName(QStringLiteral("edName"));
    laName = new QLabel(this);
    laName->setObjectName(QStringLiteral("laName"));
    laName->setBuddy(edName);
    SetBounds(laName, 10, 10, 500, 17);
    SetBounds(edName, 10, 28, 500, 23);
    SetAnchors(edName, akLR);

    lbGroups = new QListWidget(this);
    lbGroups->setObjectName(QStringLiteral("lbGroups"));
    // In this mode a click toggles one row and leaves the others selected, with no key held.
    lbGroups->setSelectionMode(QAbstractItemView::MultiSelection);
    laGroups = new QLabel(gtx("Select backup &groups:"), this);
    laGroups->setObjectName(QStringLiteral("laGroups"));
    laGroups->setBuddy(lbGroups);
    SetBounds(laGroups, 10, 62, 240, 17);
    SetBounds(lbGroups, 10, 80, 240, 200);
    SetHint(lbGroups, gtx("Select backup groups"));

    rgAction = new TRadioGroup(this, gtx("Action after backups"));
    rgAction->setObjectName(QStringLiteral("rgAction"));
    // Rows are converted to TShortcutAction by position, from None in row 0 to Restart in row 6,
    // so a new action must take the same place in both.
    rgAction->SetItems({gtx("None"), gtx("Prompt"), gtx("Standby"), gtx("Hibernate"), gtx("Logoff"), gtx("Shutdown"),
                        gtx("Restart")});
    SetBounds(rgAction, 262, 74, 248, 180);
    cbTerm = new QCheckBox(StarterConsts::rsTerminateAll(), this);
    cbTerm->setObjectName(QStringLiteral("cbTerm"));
    SetBounds(cbTerm, 10, 288, 500, 20);
    cbLock = new QCheckBox(gtx("Lock screen during backup"), this);
    cbLock->setObjectName(QStringLiteral("cbLock"));
    SetBounds(cbLock, 262, 258, 248, 20);
    cbWriteLog = new QCheckBox(gtx("Write log file"), this);
    cbWriteLog->setObjectName(QStringLiteral("cbWriteLog"));
    SetBounds(cbWriteLog, 10, 310, 240, 20);
    laPathCaption = new QLabel(gtx("Path for settings and log:"), this);
    laPathCaption->setObjectName(QStringLiteral("laPathCaption"));
    SetBounds(laPathCaption, 10, 334, 170, 17);
    laPath = new QLabel(this);
    laPath->setObjectName(QStringLiteral("laPath"));
    // Keeps a path with markup characters from being drawn as rich text.
    laPath->setTextFormat(Qt::PlainText);
    SetBounds(laPath, 180, 334, 330, 17);

    OKBtn = new TButton(this, KitConsts::BtnOK());
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    SetBounds(OKBtn, 354, 364, 75, 25);
    OKBtn->SetModalResult(mrOk);
    OKBtn->SetDefault(true);
    CancelBtn = new TButton(this, KitConsts::BtnCancel());
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    SetBounds(CancelBtn, 435, 364, 75, 25);
    CancelBtn->SetModalResult(mrCancel);
    CancelBtn->SetCancel(true);
    // The buttons end at 364 + 25 = 389, below the height of 380 set at the start, so the window
    // is made taller.
    SetClientSize(520, 399);

    connect(rgAction, &TRadioGroup::Clicked, this, [this] { UpdateTerminate(); });
}

// Unchecks the box as well as disabling it, so going to an action that forbids termination and
// back leaves it unchecked.
void TShortcutDialog::UpdateTerminate()
{
    const bool allowed = TerminateAllowed(actionOf(rgAction->ItemIndex()));
    cbTerm->setEnabled(allowed);
    if (!allowed)
        cbTerm->setChecked(false);
}

TShortcutOptions TShortcutDialog::Options() const
{
    TShortcutOptions o;
    // Walks the rows, so the groups come out in list order whatever the order of the clicks.
    for (int i = 0; i < lbGroups->count(); ++i)
        if (lbGroups->item(i)->isSelected())
            o.Groups << lbGroups->item(i)->text();
    o.Action = actionOf(rgAction->ItemIndex());
    o.Terminate = cbTerm->isEnabled() && cbTerm->isChecked();
    // Execute calls this after the dialog has closed, when isVisible() would be false for every
    // control. isVisibleTo tells whether the box itself was hidden by showLock.
    o.LockScreen = cbLock->isVisibleTo(this) && cbLock->isChecked();
    o.WriteLog = cbWriteLog->isChecked();
    o.ActErr = FActErr;
    o.IniPath = FIniPath;
    return o;
}

void TShortcutDialog::SetOptions(const TShortcutOptions &o)
{
    // Matches by text, so a group in the options that is not in the list is dropped.
    for (int i = 0; i < lbGroups->count(); ++i)
        lbGroups->item(i)->setSelected(o.Groups.contains(lbGroups->item(i)->text()));
    rgAction->SetItemIndex(Ord(o.Action));
    // Must follow the action and precede the check box: cbTerm takes o.Terminate only while
    // enabled, and the state left from an earlier action could lose it.
    UpdateTerminate();
    cbTerm->setChecked(cbTerm->isEnabled() && o.Terminate);
    cbLock->setChecked(o.LockScreen);
    cbWriteLog->setChecked(o.WriteLog);
    FActErr = o.ActErr;
    FIniPath = o.IniPath;
    // The default folder is only displayed. FIniPath stays empty, so Options still reports that no
    // folder was named.
    const QString path = FIniPath.isEmpty() ? SettingsFolder : FIniPath;
    // Shortens the path in the middle to fit the label, leaving its start and end readable; the
    // tool tip has it in full.
    laPath->setText(laPath->fontMetrics().elidedText(path, Qt::ElideMiddle, laPath->width()));
    laPath->setToolTip(path);
}

bool TShortcutDialog::Execute(const QString &title, const QString &caption, bool showLock, const QStringList &groups,
                              QString &name, QString &cmdLine, const QString &prompt)
{
    setWindowTitle(title);
    OKBtn->setText(prompt.isEmpty() ? KitConsts::BtnOK() : prompt);
    laName->setText(caption);
    edName->setText(name);
    lbGroups->clear();
    // The list must be filled before SetOptions, which can select only rows that exist.
    lbGroups->addItems(groups);
    cbLock->setVisible(showLock);
    TShortcutOptions o;
    ParseShortcutCommandLine(cmdLine, groups, showLock, o);
    SetOptions(o);
    PlaceForm(this, CenterMainFormPos);
    edName->setFocus();
    if (ShowModal() != mrOk)
        return false;
    // name and cmdLine change only on OK; after a cancel the caller keeps its preset.
    name = edName->text().trimmed();
    cmdLine = ShortcutCommandLine(Options());
    return true;
}

bool TShortcutDialog::CloseQuery()
{
    if (ModalResult() != mrOk)
        return true;
    // Asks Options rather than the list, so the check covers exactly the groups that Execute will
    // write.
    if (Options().Groups.isEmpty()) {
        ErrorDialog(StarterConsts::rsNoGroupSelected());
        lbGroups->setFocus();
        return false;
    }
    // A caller may hide the name field; its text is then not checked, as the user could not
    // correct it.
    if (edName->isVisibleTo(this)) {
        const QString error = ShortcutNameError(edName->text().trimmed());
        if (!error.isEmpty()) {
            // The list of invalid characters holds "|", which would split off a box caption.
            ErrorDialog(QLatin1Char('|') + error);
            edName->setFocus();
            return false;
        }
    }
    return true;
}
