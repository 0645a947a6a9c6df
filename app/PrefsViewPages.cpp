// The preferences pages "View", "Program start" and "Shutdown": their controls, what they load
// from the settings and store back.
#include "PrefsDialog.h"
#include "PrefsDialogParts.h"

#include "PrefsRules.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/GetText.h"
#include "foundation/OrvUtils.h"
#include "tasks/ui/OptionDlgKit.h"
#include "ui/Graphics.h"
#include "ui/NewPwdDlg.h"
#include "ui/WinUtils.h"
#include "foundation/ProgramContext.h"

using namespace optdlg;
using namespace prefsdlg;

// The page of the view settings (page 0).
void TPrefsDialog::createViewPage()
{
    // Builds the controls without values; loadViewPage sets them. The two group boxes at the top
    // share the row: the first is 236 wide, the second starts at 246 and takes the rest.
    const int W = PageW;
    QWidget *p = newPage(Ord(TPrefsPage::View), gtx("View"), gtx("View settings"));
    QGroupBox *g = Group(p, "gbProgress", gtx("Total progress"), 0, 0, 236, 72);
    rbFileCount = Radio(g, "rbFileCount", gtx("from file count"), 10, 22, 216);
    rbFileSize = Radio(g, "rbFileSize", gtx("from file size"), 10, 44, 216);
    g = Group(p, "gbStatus", gtx("Status window"), 246, 0, W - 246, 72);
    cbStatusOnTop = Check(g, "cbStatusOnTop", gtx("Show always on top"), 10, 22, W - 266);
    cbSound = Check(p, "cbSound", gtx("Play sound"), 0, 82, 236);
    cbShowTips = Check(p, "cbShowTips", gtx("Show tooltips"), 0, 106, 236);
    cbDarkMode = Check(p, "cbDarkMode", gtx("Allow dark mode"), 246, 82, W - 246);
    cbNotifications = Check(p, "cbNotifications", gtx("Show Windows notifications"), 246, 106, W - 246);
    Label(p, "laWait", gtx("Close on automatic backups after:"), 0, 142, 290);
    // The range control is set up for waiting times from 1 to 20 seconds.
    reWait = Range(p, "reWait", 1, 20, 296, 139, 70);
    Label(p, "laWaitUnit", gtx("seconds"), 372, 142, W - 372);
    g = Group(p, "gbComment", gtx("Colors for comments in backup task list"), 0, 176, W, 100);
    bbBgCol = Button(g, "bbBgCol", gtx("Background color"), QString(), 10, 26, 170, 27);
    bbFgCol = Button(g, "bbFgCol", gtx("Font color"), QString(), 10, 60, 170, 27);
    pbCommentColor = Label(g, "pbCommentColor", QString(), 192, 26, W - 204, 61);
    // The label serves as colour preview. It does not paint the Window colour of its own palette
    // unless its background is filled automatically.
    pbCommentColor->setAutoFillBackground(true);
    pbCommentColor->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    pbCommentColor->setFont(boldFont(pbCommentColor->font()));
    // The chosen colour stays in FComBgCol until storeViewPage writes it to the settings, so
    // closing without storing loses nothing there. The hook may be unset, and both colour buttons
    // hand over the same custom colour list.
    connect(bbBgCol, &QPushButton::clicked, this, [this] {
        if (PrefsHooks().PickColour && PrefsHooks().PickColour(FComBgCol, FCustomCols))
            paintCommentColors();
    });
    connect(bbFgCol, &QPushButton::clicked, this, [this] {
        if (PrefsHooks().PickColour && PrefsHooks().PickColour(FComFgCol, FCustomCols))
            paintCommentColors();
    });
}

void TPrefsDialog::loadViewPage(const TOrvSettings &s)
{
    const TOrvViewSettings &vs = s.ViewSettings;
    (vs.SizeProgress ? rbFileSize : rbFileCount)->setChecked(true);
    cbStatusOnTop->setChecked(vs.StatusOnTop);
    cbSound->setChecked(vs.PlaySound);
    cbShowTips->setChecked(vs.ShowToolTips);
    cbDarkMode->setChecked(vs.DarkMode);
    cbNotifications->setChecked(vs.ShowNotifications);
    reWait->SetValue(vs.AutoWaitTime);
    // Colours have no control that holds them, so these members carry them from loading to
    // storing. The preview has to be painted after they are set.
    FComBgCol = vs.ComBgCol;
    FComFgCol = vs.ComFgCol;
    FCustomCols = vs.CustomCols;
    paintCommentColors();
}

void TPrefsDialog::storeViewPage(TOrvSettings &s)
{
    TOrvViewSettings &vs = s.ViewSettings;
    vs.SizeProgress = rbFileSize->isChecked();
    vs.StatusOnTop = cbStatusOnTop->isChecked();
    vs.PlaySound = cbSound->isChecked();
    // The set describes the changes of this one store, so entries from an earlier run are dropped
    // first.
    vs.WindowActions = {};
    // Compares with the old setting and therefore has to come before the assignment below.
    // Tooltips stored as on and now unchecked put ToolTips into the set; an unchanged box leaves
    // it out.
    if (cbShowTips->isChecked() != vs.ShowToolTips)
        vs.WindowActions.include(TWindowAction::ToolTips);
    vs.ShowToolTips = cbShowTips->isChecked();
    vs.DarkMode = cbDarkMode->isChecked();
    vs.ShowNotifications = cbNotifications->isChecked();
    vs.AutoWaitTime = rangeValue(reWait);
    vs.ComBgCol = FComBgCol;
    vs.ComFgCol = FComFgCol;
    // Two different slots are used so that, in a full list, the font colour does not overwrite the
    // background colour just entered. The updated list stays in the member, so storing again finds
    // both colours present.
    FCustomCols = AddCustomColor(FCustomCols, FComBgCol, 0);
    FCustomCols = AddCustomColor(FCustomCols, FComFgCol, 1);
    vs.CustomCols = FCustomCols;
}

// The page of the program start settings (page 1).
void TPrefsDialog::createStartPage()
{
    // The values, and whether laEventLog is visible, are set by loadStartPage.
    const int W = PageW;
    QWidget *p = newPage(Ord(TPrefsPage::Start), gtx("Program start"), gtx("Settings for program start"));
    QGroupBox *g = Group(p, "gbNormalStart", gtx("Normal start"), 0, 0, W, 72);
    cbSplash = Check(g, "cbSplash", gtx("Without splash screen"), 10, 22, W - 20);
    cbScan = Check(g, "cbScan", gtx("Always scan directories on opening the task editor"), 10, 44, W - 20);
    g = Group(p, "gbAutoStart", gtx("Automatic backups"), 0, 80, W, 76);
    Label(g, "laStartup", gtx("Delay after start:"), 10, 25, 190);
    reStartup = Range(g, "reStartup", 5, 3600, 206, 22, 80);
    Label(g, "laStartupUnit", gtx("seconds"), 292, 25, W - 302);
    cbNotify = Check(g, "cbNotify", gtx("Notification of failed backup on last logoff"), 10, 50, W - 20);
    g = Group(p, "gbUpdates", gtx("Automatic program updates"), 0, 164, W, 150);
    cbUpdate = Check(g, "cbUpdate", gtx("Check for updates"), 10, 22, 220);
    cbProxy = Check(g, "cbProxy", gtx("Use proxy for updates"), 240, 22, W - 250);
    Label(g, "laProxy", gtx("Server name:"), 10, 55, 120);
    edProxy = Edit(g, "edProxy", 136, 52, 190);
    Label(g, "laPort", gtx("Port:"), 336, 55, 50);
    // 0 to 65535 is the full range of a TCP port number.
    rePort = Range(g, "rePort", 0, 65535, 388, 52, W - 398);
    Label(g, "laUser", gtx("User name:"), 10, 85, 120);
    edUser = Edit(g, "edUser", 136, 82, 190);
    Label(g, "laProxyPwd", gtx("Password:"), 10, 115, 120);
    edProxyPwd = Edit(g, "edProxyPwd", 136, 112, 190);
    // This field shows placeholder characters, not the password, which is held in ProxyPwd. It is
    // read-only because typed text would never reach that member.
    edProxyPwd->setReadOnly(true);
    bbPassword = Button(g, "bbPassword", gtx("Specify password"), QString(), 336, 110, W - 346, 27);
    connect(bbPassword, &QPushButton::clicked, this, [this] {
        // The input dialog works on a copy, so cancelling it leaves ProxyPwd and the display as
        // they were.
        QString pwd = ProxyPwd;
        if (InputNewPassword(ControlTopLeft(bbPassword), windowTitle(), pwd)) {
            ProxyPwd = pwd;
            showProxyPassword();
        }
    });
    laEventLog = Label(p, "laEventLog", gtx("Event logging enabled"), 0, 324, W);
}

void TPrefsDialog::loadStartPage(const TOrvSettings &s)
{
    const TOrvStartSettings &ss = s.StartSettings;
    cbSplash->setChecked(ss.NoSplashScreen);
    reStartup->SetValue(ss.StartupDelay);
    cbNotify->setChecked(ss.FailNotification);
    cbScan->setChecked(ss.ScanOnStart);
    laEventLog->setVisible(m_program.UseEventLog);
    cbUpdate->setChecked(ss.CheckUpdates);
    cbProxy->setChecked(ss.ProxySettings.UseProxy);
    edProxy->setText(ss.ProxySettings.Server);
    // storeStartPage reads this flag to detect edits by the user. Filling the field must not count
    // as one, and the same holds for edUser.
    edProxy->setModified(false);
    rePort->SetValue(ss.ProxySettings.Port);
    edUser->setText(ss.ProxySettings.Username);
    edUser->setModified(false);
    ProxyPwd = ss.ProxySettings.Password;
    // Must follow the assignment of ProxyPwd, whose length it displays.
    showProxyPassword();
}

void TPrefsDialog::storeStartPage(TOrvSettings &s)
{
    TOrvStartSettings &ss = s.StartSettings;
    ss.NoSplashScreen = cbSplash->isChecked();
    ss.StartupDelay = rangeValue(reStartup);
    ss.FailNotification = cbNotify->isChecked();
    ss.ScanOnStart = cbScan->isChecked();
    // Collects the update fields first, so that they can be compared with the stored settings
    // before any of those are overwritten.
    TProxyEdits edits;
    edits.CheckUpdates = cbUpdate->isChecked();
    edits.UseProxy = cbProxy->isChecked();
    edits.Server = edProxy->text();
    edits.ServerModified = edProxy->isModified();
    edits.Port = rangeValue(rePort);
    edits.Username = edUser->text();
    edits.UserModified = edUser->isModified();
    edits.Password = ProxyPwd;
    // Has to run while ss still holds the old proxy values and CheckUpdates. After the assignments
    // below, the comparisons by value would find no difference, and a changed port, for instance,
    // would go unnoticed.
    ss.UpdateChg = UpdateSettingsChanged(ss, edits);
    ss.ProxySettings.UseProxy = edits.UseProxy;
    ss.ProxySettings.Server = edits.Server;
    ss.ProxySettings.Port = edits.Port;
    ss.ProxySettings.Username = edits.Username;
    ss.ProxySettings.Password = edits.Password;
    ss.CheckUpdates = edits.CheckUpdates;
}

// The page of the shutdown settings (page 2).
void TPrefsDialog::createShutdownPage()
{
    const int W = PageW;
    QWidget *p = newPage(Ord(TPrefsPage::Shutdown), gtx("Shutdown"), gtx("Settings for backups on shutdown"));
    QGroupBox *g = Group(p, "gbDownMode", gtx("Default action after backup"), 0, 0, W, 96);
    rbPowerOff = Radio(g, "rbPowerOff", gtx("Power off"), 10, 22, W - 20);
    rbRestart = Radio(g, "rbRestart", gtx("Restart"), 10, 44, W - 20);
    rbHybrid = Radio(g, "rbHybrid", gtx("Allow hybrid sleep"), 10, 66, W - 20);
    g = Group(p, "gbSecurity", gtx("Security"), 0, 104, W, 50);
    cbLock = Check(g, "cbLock", gtx("Lock computer during backups on logoff/shutdown"), 10, 22, W - 20);
    // Locking and hybrid sleep exclude each other; lockClicked enforces this on every change of
    // the box.
    connect(cbLock, &QCheckBox::toggled, this, [this] { lockClicked(); });
    // The caption is given a height of 34 and word wrap, so that a long translation can run over
    // two lines. The number field beside it sits 3 lower.
    Label(p, "laDownDelay", gtx("Delay after backup on logoff/shutdown"), 0, 162, 300, 34)->setWordWrap(true);
    reDownDelay = Range(p, "reDownDelay", 0, 600, 306, 165, 80);
    Label(p, "laDownDelayUnit", gtx("seconds"), 392, 168, W - 392);
}

void TPrefsDialog::loadShutdownPage(const TOrvSettings &s)
{
    // Set on loading, because storeShutdownPage later asks whether the button is hidden.
    rbHybrid->setVisible(PrefsHooks().HybridShown);
    // The same hook value decides visibility and choice, so a stored hybrid mode selects "Power
    // off" where hybrid is not offered.
    const TShutdownChoice choice = ShutdownChoiceOf(s.ShutdownSettings.DownMode, PrefsHooks().HybridShown);
    (choice == TShutdownChoice::Restart ? rbRestart : choice == TShutdownChoice::Hybrid ? rbHybrid : rbPowerOff)->setChecked(true);
    cbLock->setChecked(s.ShutdownSettings.LockComputer);
    // Called directly because toggled is not emitted when the box keeps its state. It comes after
    // the radio buttons are set: if the settings hold both hybrid and the lock, the choice moves
    // to "Power off".
    lockClicked();
    reDownDelay->SetValue(s.ShutdownSettings.ShutdownDelay);
}

void TPrefsDialog::storeShutdownPage(TOrvSettings &s)
{
    // isHidden is true just for a button that was hidden itself. isVisible would also be false
    // while another page covers this one, and a hybrid choice would then be stored as PowerOff.
    s.ShutdownSettings.DownMode = DownModeOf(rbRestart->isChecked()                          ? TShutdownChoice::Restart
                                             : rbHybrid->isChecked() && !rbHybrid->isHidden() ? TShutdownChoice::Hybrid
                                                                                              : TShutdownChoice::PowerOff);
    s.ShutdownSettings.LockComputer = cbLock->isChecked();
    // A delay of 0 lies within the range of the field, which runs to 600 seconds.
    s.ShutdownSettings.ShutdownDelay = rangeValue(reDownDelay);
}

void TPrefsDialog::paintCommentColors()
{
    // Works on a copy of the palette, so the roles not set here keep their colours. Window is the
    // background that the label fills, WindowText the colour of its text.
    QPalette pal = pbCommentColor->palette();
    pal.setColor(QPalette::Window, colourOf(FComBgCol));
    pal.setColor(QPalette::WindowText, colourOf(FComFgCol));
    pbCommentColor->setPalette(pal);
    pbCommentColor->setContentsMargins(1, 1, 0, 0);
    pbCommentColor->setText(QStringLiteral("==> ") + gtx("Comment line"));
}

// One filled circle per character of the password, so the field reveals the length but not the
// text. An empty password leaves it empty.
void TPrefsDialog::showProxyPassword() { edProxyPwd->setText(QString(ProxyPwd.size(), QChar(0x25CF))); }

void TPrefsDialog::lockClicked()
{
    // Unchecking the lock makes hybrid selectable again but does not bring back an earlier hybrid
    // choice.
    rbHybrid->setEnabled(!cbLock->isChecked());
    // A disabled radio button would stay checked, so the choice is moved on explicitly. Checking
    // rbPowerOff unchecks rbHybrid, since both belong to the same group box.
    if (cbLock->isChecked() && rbHybrid->isChecked())
        rbPowerOff->setChecked(true);
}
