/*
 * Asks for an account and a program to start under it, and hands both back with the password. A
 * start button records its kind in Mode and closes with mrOk; CloseQuery then checks that the
 * chosen program exists, and Execute asks for a password when the account calls for one.
 * LoadFromIni must have run for settings to be kept, because the destructor writes only to the
 * file and section named there. The saved list of applications comes from History, not from the
 * rows of the combo box.
 */
#include "AppDlg.h"

#include "StarterConsts.h"
#include "StarterGroups.h"

#include "foundation/FileUtils.h"
#include "foundation/GetText.h"
#include "foundation/PathUtils.h"
#include "foundation/UnicodeIniFile.h"
#include "foundation/WinShell.h"
#include "ui/NewPwdDlg.h"
#include "ui/ShowMessageDlg.h"
#include "ui/WinUtils.h"

#include "platform/WinPath.h"

#include <QFileDialog>

using namespace StarterConsts;

TAppDialog::TAppDialog(QWidget *parent) : TForm(parent)
{
    setObjectName(QStringLiteral("AppDialog"));
    setWindowTitle(rsStartApp());
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetClientSize(500, 226);

    leUser = new QLineEdit(this);
    leUser->setObjectName(QStringLiteral("leUser"));
    auto *laUser = new QLabel(gtx("&User account:"), this);
    laUser->setBuddy(leUser);
    SetBounds(laUser, 10, 10, 300, 17);
    SetBounds(leUser, 10, 28, 240, 23);

    edFileManager = new QLineEdit(this);
    edFileManager->setObjectName(QStringLiteral("edFileManager"));
    auto *laFm = new QLabel(gtx("User selected &file manager:"), this);
    laFm->setBuddy(edFileManager);
    SetBounds(laFm, 10, 62, 480, 17);
    SetBounds(edFileManager, 10, 80, 320, 23);
    bbSelFileManager = new TButton(this, QStringLiteral("..."));
    bbSelFileManager->setObjectName(QStringLiteral("bbSelFileManager"));
    SetHint(bbSelFileManager, gtx("Select file manager"));
    SetBounds(bbSelFileManager, 336, 79, 34, 25);
    bbStartFileManager = new TButton(this, gtx("&Start"));
    bbStartFileManager->setObjectName(QStringLiteral("bbStartFileManager"));
    SetHint(bbStartFileManager, gtx("Run file manager"));
    SetBounds(bbStartFileManager, 380, 79, 110, 25);

    cbApplication = new QComboBox(this);
    cbApplication->setObjectName(QStringLiteral("cbApplication"));
    cbApplication->setEditable(true);
    // Typed text must not become a row by itself; the rows come from History alone.
    cbApplication->setInsertPolicy(QComboBox::NoInsert);
    auto *laApp = new QLabel(gtx("&Other application:"), this);
    laApp->setBuddy(cbApplication);
    SetBounds(laApp, 10, 114, 480, 17);
    SetBounds(cbApplication, 10, 132, 320, 24);
    bbSelApp = new TButton(this, QStringLiteral("..."));
    bbSelApp->setObjectName(QStringLiteral("bbSelApp"));
    SetHint(bbSelApp, gtx("Select application"));
    SetBounds(bbSelApp, 336, 131, 34, 25);
    bbStartApp = new TButton(this, gtx("St&art"));
    bbStartApp->setObjectName(QStringLiteral("bbStartApp"));
    SetHint(bbStartApp, gtx("Run selected application"));
    SetBounds(bbStartApp, 380, 131, 110, 25);

    bbClose = new TButton(this, gtx("&Close"));
    bbClose->setObjectName(QStringLiteral("bbClose"));
    // CloseQuery lets any result but mrOk pass, so closing this way needs no valid program.
    bbClose->SetModalResult(mrCancel);
    bbClose->SetCancel(true);
    SetBounds(bbClose, 380, 190, 110, 26);

    // Qt's dialog works on host paths, so the folder is converted on the way in and the chosen
    // file on the way out. Cancelling gives an empty string, which select takes as no change.
    PickProgram = [this](const QString &title, const QString &folder) {
        const QString host = QFileDialog::getOpenFileName(this, title, win::toHostPath(folder), QString(), nullptr,
                                                          QFileDialog::DontUseNativeDialog);
        return host.isEmpty() ? QString() : win::fromHostPath(host);
    };
    AskPassword = [](const QString &title, QString &pwd) { return InputNewPassword(CenterMainFormPos, title, pwd); };
    // Where the file pickers open when the current entry has no existing folder.
    m_programs = GetProgramFilesFolder(0);

    connect(bbStartFileManager, &QPushButton::clicked, this, [this] {
        // Mode is set before the modal result, since CloseQuery and Execute read it to choose
        // which field counts.
        Mode = TAppMode::FileManager;
        SetModalResult(mrOk);
    });
    connect(bbStartApp, &QPushButton::clicked, this, [this] {
        Mode = TAppMode::Application;
        SetModalResult(mrOk);
    });
    connect(bbSelFileManager, &QPushButton::clicked, this, [this] { select(true); });
    connect(bbSelApp, &QPushButton::clicked, this, [this] { select(false); });
}

// The edit fields can still be read here, because the base class deletes child widgets only after
// this body has run.
TAppDialog::~TAppDialog()
{
    if (m_iniName.isEmpty())
        return;
    // An exception leaving a destructor would end the program, so it is caught here.
    try {
        auto ini = TUnicodeIniFile::CreateForWrite(m_iniName, false);
        ini->WriteInteger(m_section, QStringLiteral("Top"), y());
        ini->WriteInteger(m_section, QStringLiteral("Left"), x());
        ini->WriteInteger(m_section, QStringLiteral("Height"), height());
        ini->WriteInteger(m_section, QStringLiteral("Width"), width());
        ini->WriteString(m_section, QStringLiteral("FileManager"), edFileManager->text().trimmed());
        ini->WriteString(m_section, QStringLiteral("Application"), cbApplication->currentText().trimmed());
        // Clears old entries first. If five were saved and three remain, App3 and App4 would
        // otherwise come back at the next load. The 50 matches the bound in LoadFromIni.
        for (int i = 0; i < 50; ++i)
            ini->DeleteKey(m_section, QStringLiteral("App") + QString::number(i));
        for (int i = 0; i < History.size(); ++i)
            ini->WriteString(m_section, QStringLiteral("App") + QString::number(i), History[i]);
        ini->Free();
    } catch (...) {
        // a settings file that cannot be written keeps its old entries
    }
}

void TAppDialog::LoadFromIni(const QString &iniName, const QString &section)
{
    // Kept for the destructor, which saves to the same place.
    m_iniName = iniName;
    m_section = section;
    auto ini = TUnicodeIniFile::CreateForRead(iniName);
    edFileManager->setText(ini->ReadString(section, QStringLiteral("FileManager"), QString()));
    History.clear();
    for (int i = 0; i < 50; ++i) {
        const QString a = ini->ReadString(section, QStringLiteral("App") + QString::number(i), QString());
        // The first missing or empty key ends the list, so the entries must be numbered from App0
        // without gaps.
        if (a.isEmpty())
            break;
        History << a;
    }
    cbApplication->clear();
    cbApplication->addItems(History);
    // Set after the rows, because filling an empty combo box selects its first item and puts that
    // into the edit field.
    cbApplication->setEditText(ini->ReadString(section, QStringLiteral("Application"), QString()));
    const int top = ini->ReadInteger(section, QStringLiteral("Top"), -1);
    const int left = ini->ReadInteger(section, QStringLiteral("Left"), -1);
    // A missing key reads as -1, so the window is moved only when both coordinates are stored and
    // not negative.
    if (top >= 0 && left >= 0)
        move(left, top);
}

void TAppDialog::select(bool fileManager)
{
    // The application field may hold a whole command line, so its program is taken out first; the
    // file manager field is used as a plain path.
    const QString current = fileManager ? edFileManager->text().trimmed()
                                        : ApplicationProgram(cbApplication->currentText());
    const QString folder = !current.isEmpty() && DirectoryExists(ExtractFilePath(current)) ? ExtractFilePath(current)
                                                                                             : m_programs;
    // Without a picker function the result is empty, the same as a cancelled choice.
    const QString file = PickProgram ? PickProgram(fileManager ? gtx("Select file manager") : gtx("Select application"),
                                                   folder)
                                     : QString();
    if (file.isEmpty())
        return;
    if (fileManager) {
        edFileManager->setText(file);
    } else {
        // The pick enters History first and the rows are rebuilt from it, so list and saved
        // entries agree; the edit text again comes last.
        AddApplicationHistory(History, file);
        cbApplication->clear();
        cbApplication->addItems(History);
        cbApplication->setEditText(file);
    }
}

bool TAppDialog::CloseQuery()
{
    // Only a start button needs a valid program. Returning false keeps the dialog open with the
    // focus on the field to correct.
    if (ModalResult() != mrOk)
        return true;
    // The whole trimmed text must name a file, so arguments after the file manager are refused,
    // unlike for the application below.
    if (Mode == TAppMode::FileManager && !FileExists(edFileManager->text().trimmed())) {
        ErrorDialog(rsNoFileManager());
        edFileManager->setFocus();
        return false;
    }
    if (Mode == TAppMode::Application) {
        const QString program = ApplicationProgram(cbApplication->currentText());
        if (program.isEmpty() || !FileExists(program)) {
            ErrorDialog(rsNoApplication());
            cbApplication->setFocus();
            return false;
        }
    }
    return true;
}

// user, pwd and app are written only once nothing can be cancelled any more, so on false the
// caller's values are unchanged.
bool TAppDialog::Execute(QString &user, QString &pwd, QString &app)
{
    leUser->setText(user);
    PlaceForm(this, CenterMainFormPos);
    if (ShowModal() != mrOk)
        return false;
    const QString account = leUser->text().trimmed();
    // The stored password is kept unless ApplicationPasswordNeeded, given the old and new account,
    // asks for another; the question then starts from an empty one.
    QString password = pwd;
    if (ApplicationPasswordNeeded(user, pwd, account)) {
        password.clear();
        if (!AskPassword || !AskPassword(rsPwdForUser() + account, password))
            return false;
    }
    user = account;
    pwd = password;
    if (Mode == TAppMode::FileManager) {
        app = edFileManager->text().trimmed();
    } else {
        // Returns the full command line, arguments included, and adds it to the history that the
        // destructor saves.
        app = cbApplication->currentText().trimmed();
        AddApplicationHistory(History, app);
    }
    return true;
}
