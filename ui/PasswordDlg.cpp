/*
 * Asks for a password in a modal dialog and hands it back only on OK. The constructor builds three
 * stacked panels at design size; Execute then places the form, fits it to the prompt, runs it and
 * reads the field. The free functions all end in ShowPasswordDialog, and the byte-array ones go
 * through QueryPasswordAnsi, which converts the text.
 */
#include "PasswordDlg.h"

#include "Application.h"
#include "KitConsts.h"
#include "PasswordFields.h"
#include "WinUtils.h"

#include <QApplication>
#include <QClipboard>
#include <QStyle>
#include <cstdlib>

// Prefers the placeholder of a line edit, so the tip matches the text shown in the empty field;
// other controls, and edits without a placeholder, give their ordinary hint.
QString EditTextHintOf(const QWidget *control)
{
    if (auto *edit = qobject_cast<const QLineEdit *>(control)) {
        if (!edit->placeholderText().isEmpty())
            return edit->placeholderText();
    }
    return Hint(control);
}

TPasswordDialog::TPasswordDialog(QWidget *parent)
    : TForm(parent)
{
    setObjectName(QStringLiteral("PasswordDialog"));
    SetBorderStyle(TFormBorderStyle::bsDialog);
    setWindowTitle(dgtx("dialogs", "Dialog"));
    SetClientSize(320, 110);

    // The panels' design heights of 34, 36 and 40 add up to the client height of 110. The top and
    // bottom ones keep their height and the input panel takes what is left.
    pnTop = new QWidget(this);
    pnTop->setObjectName(QStringLiteral("pnTop"));
    SetBounds(pnTop, 0, 0, 320, 34);
    SetAlign(pnTop, TAlign::alTop);
    lblPrompt = new QLabel(pnTop);
    lblPrompt->setObjectName(QStringLiteral("lblPrompt"));
    // Plain text, so that characters such as < in a prompt are shown and not read as markup.
    lblPrompt->setTextFormat(Qt::PlainText);
    lblPrompt->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetBounds(lblPrompt, 10, 4, 300, 26);

    pnBottom = new QWidget(this);
    pnBottom->setObjectName(QStringLiteral("pnBottom"));
    SetBounds(pnBottom, 0, 70, 320, 40);
    SetAlign(pnBottom, TAlign::alBottom);
    btnSkip = new TButton(pnBottom, dgtx("dialogs", "Skip"));
    btnSkip->setObjectName(QStringLiteral("btnSkip"));
    SetBounds(btnSkip, 10, 8, 75, 25);
    // A result of its own lets callers tell Skip from OK and Cancel.
    btnSkip->SetModalResult(mrYes);
    CancelBtn = new TButton(pnBottom, KitConsts::BtnCancel());
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    SetBounds(CancelBtn, 155, 8, 75, 25);
    // Anchored to the right, so the button follows the edge when Execute widens the form for a
    // long prompt.
    SetAnchors(CancelBtn, TAnchors(TAnchorKind::akRight) | TAnchorKind::akTop);
    CancelBtn->SetModalResult(mrCancel);
    CancelBtn->SetCancel(true);
    OKBtn = new TButton(pnBottom, KitConsts::BtnOK());
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    SetBounds(OKBtn, 237, 8, 75, 25);
    SetAnchors(OKBtn, TAnchors(TAnchorKind::akRight) | TAnchorKind::akTop);
    OKBtn->SetModalResult(mrOk);
    OKBtn->SetDefault(true);

    pnInput = new QWidget(this);
    pnInput->setObjectName(QStringLiteral("pnInput"));
    SetBounds(pnInput, 0, 34, 320, 36);
    SetAlign(pnInput, TAlign::alClient);
    laPwd = new QLabel(dgtx("dialogs", "Password:"), pnInput);
    laPwd->setObjectName(QStringLiteral("laPwd"));
    SetBounds(laPwd, 10, 10, 70, 15);
    edtPwd = new QLineEdit(pnInput);
    edtPwd->setObjectName(QStringLiteral("edtPwd"));
    SetBounds(edtPwd, 85, 6, 190, 21);
    SetAnchors(edtPwd, TAnchors(TAnchorKind::akLeft) | TAnchorKind::akTop | TAnchorKind::akRight);
    MakePasswordField(edtPwd);
    SetHint(edtPwd, dgtx("dialogs", "Password"));
    edtPwd->setPlaceholderText(dgtx("dialogs", "Password"));
    laPwd->setBuddy(edtPwd);
    bbPaste = new TButton(pnInput);
    bbPaste->setObjectName(QStringLiteral("bbPaste"));
    SetBounds(bbPaste, 285, 4, 25, 25);
    SetAnchors(bbPaste, TAnchors(TAnchorKind::akRight) | TAnchorKind::akTop);
    const QIcon paste = QIcon::fromTheme(QStringLiteral("edit-paste"));
    if (paste.isNull())
        bbPaste->setText(QStringLiteral("..."));
    else
        bbPaste->setIcon(paste);
    SetHint(bbPaste, dgtx("dialogs", "Paste from clipboard"));
    connect(bbPaste, &QPushButton::clicked, this, [this] {
        // Emptied first, since insert() would otherwise put the clipboard text into what is
        // already typed.
        edtPwd->clear();
        edtPwd->insert(QApplication::clipboard()->text());
        edtPwd->setFocus();
    });

    setTabOrder(edtPwd, bbPaste);
    setTabOrder(bbPaste, OKBtn);
    setTabOrder(OKBtn, CancelBtn);
    setTabOrder(CancelBtn, btnSkip);
    if (Application().Tag() == 0)
        ScaleButtonGlyphs(this, DesignPpi, MonitorPpi(screen()));
}

QString TPasswordDialog::HintOf(QWidget *control) const
{
    return EditTextHintOf(control);
}

TModalResult TPasswordDialog::Execute(const QPoint &pos, const QString &title, const QString &prompt, bool showSkip,
                                      QString &password)
{
    // Comes before the measuring, because the margin below depends on the monitor the form is on.
    // At twice the design resolution the margin of 2 becomes 4.
    PlaceForm(this, pos);
    setWindowTitle(title);
    // Size the prompt to its lines.
    const int m = MulDiv(2, MonitorPpi(screen()), DesignPpi);
    lblPrompt->setText(prompt);
    const QFont f = lblPrompt->font();
    // Qt gives -1 as the pixel size of a font set in points, so the height is then taken from
    // FontHeight, without its sign.
    const int fh = f.pixelSize() > 0 ? f.pixelSize() : std::abs(FontHeight(f));
    const int lines = LineCount(prompt);
    const int pw = MaxLineWidthOfFont(prompt, f);
    // Each line gets its font height plus one margin, and the whole gets two more. With a height
    // of 13, a margin of 2 and two lines this is 15 * 2 + 4 = 34, and the panel becomes 38.
    const int lh = (fh + m) * lines + 2 * m;
    const int labelLeft = lblPrompt->x();
    SetBounds(pnTop, 0, 0, ClientWidth(), lh + 2 * m);
    SetBounds(lblPrompt, labelLeft, m, pw, lh);
    // Clears what an earlier run of the same dialog object left in the field.
    edtPwd->clear();
    btnSkip->setVisible(showSkip);
    // The form is only ever widened here: a prompt 400 wide with a left margin of 10 makes a
    // client width of 420.
    if (ClientWidth() < pw)
        SetClientWidth(pw + 2 * labelLeft);
    // Summed last, when the top panel already has its new height.
    SetClientHeight(pnTop->height() + pnInput->height() + pnBottom->height());
    edtPwd->setFocus();
    const TModalResult r = ShowModal();
    // Any other result leaves the caller's password as it was.
    if (r == mrOk)
        password = edtPwd->text();
    return r;
}

void TPasswordDialog::FormShow()
{
    edtPwd->setFocus();
    // Only a form at its designed position is moved into the work area.
    if (Position() == TPosition::poDesigned)
        FitControlToWorkArea(this);
}

TModalResult ShowPasswordDialog(const QPoint &pos, const QString &title, const QString &prompt, bool showSkip,
                                QString &password)
{
    TPasswordDialog dlg;
    return dlg.Execute(pos, title, prompt, showSkip, password);
}

TModalResult QueryPasswordAnsi(const QPoint &pos, const QString &title, const QString &prompt, bool showSkip,
                               QByteArray &password)
{
    QString s;
    const TModalResult r = ShowPasswordDialog(pos, title, prompt, showSkip, s);
    // The text goes through a local string, so the caller's bytes change only on OK. They are
    // UTF-8, so one character may take several bytes: é takes two.
    if (r == mrOk)
        password = s.toUtf8();
    return r;
}

TModalResult InputPasswordAt(const QPoint &pos, const QString &title, const QString &prompt, bool showSkip,
                             QByteArray &password)
{
    return QueryPasswordAnsi(pos, title, prompt, showSkip, password);
}

TModalResult InputPassword(const QString &title, const QString &prompt, bool showSkip, QByteArray &password)
{
    // Passes the CenterMainFormPos constant in place of a screen point.
    return QueryPasswordAnsi(CenterMainFormPos, title, prompt, showSkip, password);
}

bool InputPasswordStrAt(const QPoint &pos, const QString &title, const QString &prompt, QString &password)
{
    // Skip stays hidden because a bool could not tell it from Cancel.
    return ShowPasswordDialog(pos, title, prompt, false, password) == mrOk;
}

bool InputPasswordAnsiAt(const QPoint &pos, const QString &title, const QString &prompt, QByteArray &password)
{
    return QueryPasswordAnsi(pos, title, prompt, false, password) == mrOk;
}
