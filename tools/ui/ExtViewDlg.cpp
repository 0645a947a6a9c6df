/*
 * Lets the user edit two program paths and the comparison options, by typing or by picking a
 * program file. Execute copies the caller's values into the fields, runs the dialog modally and
 * copies them back only on OK. The browse buttons change nothing but the fields, so cancelling
 * also drops what was picked.
 */
#include "tools/ui/ExtViewDlg.h"

#include "tools/ui/ToolFormKit.h"

#include "foundation/GetText.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "platform/WinPath.h"
#include "platform/WinShellFolders.h"

#include <QFileDialog>

using namespace toolform;

TExternalViewerDialog::TExternalViewerDialog(QWidget *parent) : TForm(parent)
{
    setObjectName(QStringLiteral("ExternalViewerDialog"));
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetPosition(TPosition::poScreenCenter);
    setWindowTitle(gtx("Settings for file preview and comparison"));
    SetClientSize(460, 190);
    Label(this, "laViewer", gtx("External viewer:"), 10, 10, 400);
    edViewer = Edit(this, "edViewer", 10, 28, 404);
    btViewer = Button(this, "btViewer", QStringLiteral("..."), gtx("Select external file viewer"), 420, 27, 30);
    Label(this, "laCompare", gtx("External program for file comparison:"), 10, 60, 400);
    edCompare = Edit(this, "edCompare", 10, 78, 404);
    btCompare = Button(this, "btCompare", QStringLiteral("..."), gtx("Select external file-comparison program"), 420, 77, 30);
    Label(this, "laOptions", gtx("Command line options for file comparison:"), 10, 110, 400);
    edOptions = Edit(this, "edOptions", 10, 128, 440);
    named::OkCancel(this, btOk, btCancel, QRect(290, 158, 75, 25), QRect(375, 158, 75, 25));
    connect(btViewer, &QPushButton::clicked, this, [this] { browse(edViewer, gtx("Select external file viewer"), false); });
    connect(btCompare, &QPushButton::clicked, this,
            [this] { browse(edCompare, gtx("Select external file-comparison program"), true); });
    // Each call links one pair, so the chain has to be built from front to back; it puts each
    // browse button right after its field.
    setTabOrder(edViewer, btViewer);
    setTabOrder(btViewer, edCompare);
    setTabOrder(edCompare, btCompare);
    setTabOrder(btCompare, edOptions);
    setTabOrder(edOptions, btOk);
    setTabOrder(btOk, btCancel);
}

// Starts in the folder of the program already entered, or in the system folder when the field is
// blank. An empty result means cancelled and leaves the fields as they are.
void TExternalViewerDialog::browse(QLineEdit *Edit, const QString &Title, bool Compare)
{
    const QString current = Edit->text().trimmed();
    const QString folder = current.isEmpty() ? win::knownFolderPath(win::KnownFolder::System) : ExtractFilePath(current);
    QString file;
    if (PickProgram) {
        file = PickProgram(Title, folder);
    } else {
        // The Qt dialog works with host paths while the fields hold Windows paths, hence the
        // conversion both ways. PickProgram gets and returns the path unconverted.
        const QString host = QFileDialog::getOpenFileName(this, Title, win::toHostPath(folder),
                                                          gtx("Programs") + QStringLiteral(" (*)"), nullptr,
                                                          QFileDialog::DontUseNativeDialog);
        if (!host.isEmpty())
            file = win::fromHostPath(host);
    }
    if (file.isEmpty())
        return;
    Edit->setText(file);
    // Options belong to one particular program, so choosing another replaces whatever was typed
    // there.
    if (Compare)
        edOptions->setText(DefaultCompareOptions(file));
}

bool TExternalViewerDialog::Execute(TFileViewPrograms &Programs)
{
    edViewer->setText(Programs.ViewProg);
    edCompare->setText(Programs.CompProg);
    edOptions->setText(Programs.CompOpt);
    if (ShowModal() != mrOk)
        return false;
    // Trimming turns a field of blanks into an empty string.
    Programs.ViewProg = edViewer->text().trimmed();
    Programs.CompProg = edCompare->text().trimmed();
    Programs.CompOpt = edOptions->text().trimmed();
    return true;
}

bool ShowExternalViewerDialog(TFileViewPrograms &Programs)
{
    // Lives on the stack without a parent, which works because Execute returns only after the
    // dialog has closed.
    TExternalViewerDialog dlg;
    return dlg.Execute(Programs);
}
