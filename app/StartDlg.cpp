/*
 * Sums up a backup task for a small dialog, returns which button the user chose, and supplies a
 * splash window for program start. Task details come from ReadTaskInfo. The automatic schedule
 * comes from the configuration passed in, or, without one, from the default ini file. Prepare
 * turns that summary into visible icons, texts and a layout, and Execute runs it before going
 * modal. The splash is separate: InstallStartScreen hands its showing, waiting and closing to the
 * program as callbacks that share one window.
 */
#include "StartDlg.h"

#include "MainConfig.h"
#include "ProgramStart.h"
#include "TrayIconImages.h"

#include "foundation/AutoTask.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/GetText.h"
#include "foundation/InitProg.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "foundation/UnicodeIniFile.h"
#include "ui/ShowMessageDlg.h"
#include "ui/StyleUtils.h"
#include "ui/WinUtils.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyle>
#include <QTimer>

namespace {

// Upper limit for the entry count read from the file, so a damaged or huge number cannot stretch
// the search.
constexpr int MaxScheduleEntries = 16;
constexpr int DialogWidth = 480;

// The parent owns the label through Qt's object tree, so no caller deletes it.
QLabel *newLabel(QWidget *parent, const QString &name, const QString &text = QString())
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

// Images start hidden because each stands for a property that a task may lack; setModeImage shows
// the ones that apply.
QLabel *newImage(QWidget *parent, const QString &name, const QString &hint)
{
    auto *l = newLabel(parent, name);
    l->setAlignment(Qt::AlignCenter);
    if (!hint.isEmpty())
        SetHint(l, hint);
    l->hide();
    return l;
}

// The images of the dialog's image list: 0 encrypt, 1 compress, 2 both, 3 automatic backup
// (inactive), 4 automatic backup (active); then the security copies, mail, Task Scheduler and
// external programs.
QPixmap modeImage(const QWidget *w, int index)
{
    // The position in this array is the image number. Prepare passes 3 to 6 and 8 as literals, so
    // reordering the entries changes the meaning of the icons.
    static const QStyle::StandardPixmap icons[] = {
        QStyle::SP_DialogSaveButton, QStyle::SP_DriveFDIcon, QStyle::SP_DriveHDIcon, QStyle::SP_BrowserStop,
        QStyle::SP_BrowserReload, QStyle::SP_DialogApplyButton, QStyle::SP_MessageBoxInformation,
        QStyle::SP_FileDialogDetailedView, QStyle::SP_MediaPlay};
    // A number outside the array gives an empty pixmap instead of reading past its end.
    if (index < 0 || index >= int(std::size(icons)))
        return {};
    return w->style()->standardIcon(icons[index]).pixmap(16, 16);
}

void setModeImage(QLabel *image, int index)
{
    image->setPixmap(modeImage(image, index));
    image->show();
}

} // namespace

// Without an application data folder the default handed on is empty. If no folder results, the
// empty return value makes FindTaskSchedule report no schedule.
QString DefaultIniFile()
{
    const QString appData = GetUserAppDataDir();
    const QString def = appData.isEmpty() ? QString() : AddPath(AddPathDelimiter(appData), QStringLiteral("orvane6\\"));
    const QString folder = GetIniPathOverride(def);
    return folder.isEmpty() ? QString() : AddPath(AddPathDelimiter(folder), QStringLiteral("orvane.ini"));
}

bool FindTaskSchedule(const QString &iniFile, const QString &taskFile, bool &active, QString &description)
{
    // Both outputs are reset first, so the early false returns leave "inactive" and an empty text,
    // not the caller's old values.
    active = false;
    description.clear();
    if (iniFile.isEmpty() || !FileExists(iniFile))
        return false;
    std::unique_ptr<TUnicodeIniFile> ini;
    // A file that cannot be opened counts as having no schedule, so the dialog can still show the
    // rest of the summary.
    try {
        ini = TUnicodeIniFile::CreateForRead(iniFile);
    } catch (...) {
        return false;
    }
    if (!ini)
        return false;
    // A missing count reads as 0; -1 becomes 0 and 40 becomes 16, which searches AutoTask0 to
    // AutoTask15.
    const int count = qBound(0, ini->ReadInteger(QStringLiteral("Config"), QStringLiteral("TaskCount"), 0),
                             MaxScheduleEntries);
    for (int n = 0; n < count; ++n) {
        const QString section = QStringLiteral("AutoTask") + QString::number(n);
        const QString name = ini->ReadString(section, QStringLiteral("Name"), QString());
        // An entry without a name is skipped and does not end the search, so gaps in the numbering
        // do no harm.
        if (name.isEmpty() || name.compare(taskFile, Qt::CaseInsensitive) != 0)
            continue;
        TAutoTask task(name);
        task.LoadFromIni(*ini, section);
        active = task.IsActive();
        description = task.GetScheduleDesc();
        return true;
    }
    return false;
}

// A configuration passed in is decisive: when none of its entries match, the ini file is not
// consulted. Null entries and those without a task name are passed over, and the first match wins.
TStartTaskSummary StartTaskSummary(const TProgramContext &program, const QString &taskFile, const TMainConfig *config)
{
    TStartTaskSummary s;
    s.Info = ReadTaskInfo(program, taskFile);
    QString description;
    if (config) {
        for (const auto &t : config->AutoTasks)
            if (t && !t->TaskName.isEmpty() && t->TaskPath.compare(taskFile, Qt::CaseInsensitive) == 0) {
                s.AutoShown = true;
                s.AutoActive = t->IsActive();
                description = t->GetScheduleDesc();
                break;
            }
    } else {
        s.AutoShown = FindTaskSchedule(DefaultIniFile(), taskFile, s.AutoActive, description);
    }
    // Without a schedule the hint stays empty, and Prepare leaves imgAuto hidden.
    if (s.AutoShown)
        s.AutoHint = gtx("Time schedule for backup") + QStringLiteral(": ") + description;
    return s;
}

QString StartTaskMissingText(const QString &taskFile)
{
    return QStringLiteral("Orvane\r\n") + SafeFormat(gtx("File\r\n\"%s\"\r\nnot found!"), taskFile);
}

// ---- the start dialog -------------------------------------------------------------------------

TStartDialog::TStartDialog(const TProgramContext &program) : m_program(program)
{
    setObjectName(QStringLiteral("StartDialog"));
    SetBorderStyle(TFormBorderStyle::bsDialog);
    laTask = newLabel(this, QStringLiteral("laTask"), gtx("Backup task:"));
    lblTaskName = newLabel(this, QStringLiteral("lblTaskName"));
    QFont bold = lblTaskName->font();
    bold.setBold(true);
    lblTaskName->setFont(bold);
    // The hints of this image and of imgAuto depend on the task, so they are empty here and set in
    // Prepare.
    imgMode = newImage(this, QStringLiteral("imgMode"), QString());
    imgSec = newImage(this, QStringLiteral("imgSec"), gtx("Security copies"));
    imgMail = newImage(this, QStringLiteral("imgMail"), gtx("Send mail after backup"));
    imgSched = newImage(this, QStringLiteral("imgSched"), gtx("Triggered by Windows Task Scheduler"));
    imgAuto = newImage(this, QStringLiteral("imgAuto"), QString());
    imgExec = newImage(this, QStringLiteral("imgExec"), gtx("External programs"));
    memNote = new QPlainTextEdit(this);
    memNote->setObjectName(QStringLiteral("memNote"));
    memNote->setReadOnly(true);
    memNote->setFrameShape(QFrame::NoFrame);
    // No scroll bar is needed for the line breaks of the note, because layoutFor makes the box as
    // high as their count requires.
    memNote->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    laDest = newLabel(this, QStringLiteral("laDest"), gtx("Destination:"));
    edBuDest = new QLineEdit(this);
    edBuDest->setObjectName(QStringLiteral("edBuDest"));
    edBuDest->setReadOnly(true);
    laBuMethod = newLabel(this, QStringLiteral("laBuMethod"));
    laBuSync = newLabel(this, QStringLiteral("laBuSync"));
    laLastBuTime = newLabel(this, QStringLiteral("laLastBuTime"));
    btStart = new TButton(this, gtx("Start backup"));
    btStart->setObjectName(QStringLiteral("btStart"));
    // The modal results are the sd values themselves, so Execute can return them without
    // translation.
    btStart->SetModalResult(TModalResult(sdStart));
    btStart->SetDefault(true);
    btEdit = new TButton(this, gtx("Edit"));
    btEdit->setObjectName(QStringLiteral("btEdit"));
    btEdit->SetModalResult(TModalResult(sdEdit));
    btControl = new TButton(this, gtx("Control Panel"));
    btControl->setObjectName(QStringLiteral("btControl"));
    btControl->SetModalResult(TModalResult(sdControlPanel));
    btCancel = new TButton(this, gtx("Cancel"));
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btCancel->SetModalResult(TModalResult(sdCancel));
    btCancel->SetCancel(true);
    layoutFor(0);
}

// Places everything from top to bottom, with the note pushing down what follows. Without a note,
// the destination starts at 82, the buttons at 208, and the window is 248 high. Three lines of 16
// pixels give a box of 56, moving the rest by 62 to a height of 310.
void TStartDialog::layoutFor(int noteLines)
{
    const int w = DialogWidth - 24;
    SetBounds(laTask, 12, 10, w, 20);
    SetBounds(lblTaskName, 12, 30, w, 22);
    int x = 12;
    // Each image keeps its own slot (12, 36, 60 and so on), so a hidden one leaves a gap and the
    // others do not move.
    for (QLabel *i : {imgMode, imgSec, imgMail, imgSched, imgAuto, imgExec}) {
        SetBounds(i, x, 56, 20, 20);
        x += 24;
    }
    int y = 82;
    if (noteLines > 0) {
        const int h = noteLines * memNote->fontMetrics().lineSpacing() + 8;
        SetBounds(memNote, 12, y, w, h);
        y += h + 6;
    }
    SetBounds(laDest, 12, y, w, 20);
    SetBounds(edBuDest, 12, y + 20, w, 24);
    SetBounds(laBuMethod, 12, y + 50, w, 20);
    SetBounds(laBuSync, 12, y + 72, w, 20);
    SetBounds(laLastBuTime, 12, y + 94, w, 20);
    y += 126;
    const int bw = 108, gap = 8;
    // Right-aligns the row: 480 - 12 - 432 - 24 = 12, so the four buttons also begin at the left
    // margin.
    int bx = DialogWidth - 12 - 4 * bw - 3 * gap;
    for (TButton *b : {btStart, btEdit, btControl, btCancel}) {
        SetBounds(b, bx, y, bw, 28);
        bx += bw + gap;
    }
    SetClientSize(DialogWidth, y + 40);
}

// Can be called again for another task, since the icons of the previous one are hidden before the
// new ones are chosen. For a missing file only the title and the stored name have changed.
bool TStartDialog::Prepare(const QString &title, const QString &taskFile, const TMainConfig *config)
{
    setWindowTitle(title);
    m_taskFile = taskFile;
    if (!FileExists(taskFile))
        return false;
    for (QLabel *i : {imgMode, imgSec, imgMail, imgSched, imgAuto, imgExec})
        i->hide();
    const TStartTaskSummary s = StartTaskSummary(m_program, taskFile, config);
    const TTaskInfo &info = s.Info;
    memNote->setPlainText(info.Note);
    // A negative number means the task has no mode image.
    if (info.ModeImage >= 0) {
        setModeImage(imgMode, info.ModeImage);
        SetHint(imgMode, info.ModeHint);
    }
    if (s.AutoShown) {
        setModeImage(imgAuto, s.AutoActive ? 4 : 3);
        SetHint(imgAuto, s.AutoHint);
    }
    if (info.HasExec)
        setModeImage(imgExec, 8);
    if (info.HasMail)
        setModeImage(imgMail, 6);
    if (info.HasSec)
        setModeImage(imgSec, 5);
    edBuDest->setText(info.Destination);
    edBuDest->setPlaceholderText(gtx("Destination:") + QLatin1Char(' ') + info.Destination);
    SetHint(edBuDest, info.DestHint);
    laBuMethod->setText(info.MethodText);
    laBuSync->setText(info.SyncText);
    laLastBuTime->setText(info.LastBackupText);
    // Counts line breaks plus one: "a\nb" gives 2. An empty note gives 0, which hides the box and
    // closes its space.
    const int lines = info.Note.isEmpty() ? 0 : int(info.Note.count(QLatin1Char('\n')) + 1);
    memNote->setVisible(lines > 0);
    layoutFor(lines);
    // Shortening needs the label's final width and bold font, so it follows the layout; the hint
    // keeps the full path.
    lblTaskName->setText(MinimizeName(taskFile, lblTaskName->fontMetrics(), lblTaskName->width()));
    SetHint(lblTaskName, taskFile);
    return true;
}

int TStartDialog::Execute(const QString &title, const QString &taskFile, const TMainConfig *config)
{
    if (!Prepare(title, taskFile, config)) {
        ErrorDialog(StartTaskMissingText(taskFile));
        return sdCancel;
    }
    SetPosition(TPosition::poScreenCenter);
    const int r = int(ShowModal());
    // Any other modal result, 0 for instance, is returned as sdCancel, so callers only meet the
    // four answers.
    return r == sdStart || r == sdEdit || r == sdControlPanel ? r : sdCancel;
}

// The dialog keeps a reference to the program context, which must therefore outlive this modal
// call.
int ShowStartDialog(const TProgramContext &program, const QString &title, const QString &taskFile,
                    const TMainConfig *config)
{
    TStartDialog dlg(program);
    return dlg.Execute(title, taskFile, config);
}

// ---- the splash window --------------------------------------------------------------------------

TStartScreen::TStartScreen()
{
    setObjectName(QStringLiteral("StartScreen"));
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // Needed for the rounded card: without it the area outside the corners would be filled.
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(360, 200);
    imgLogo = newLabel(this, QStringLiteral("imgLogo"));
    imgLogo->setPixmap(TrayIconImage(NotifyIconName(0), true).pixmap(64, 64));
    imgLogo->setGeometry(20, 24, 64, 64);
    auto *name = newLabel(this, QStringLiteral("laName"), QStringLiteral("Orvane"));
    QFont big = name->font();
    big.setPixelSize(32);
    big.setBold(true);
    name->setFont(big);
    name->setGeometry(100, 30, 240, 48);
    paVers = newLabel(this, QStringLiteral("paVers"));
    paVers->setGeometry(100, 84, 240, 20);
    paCop = newLabel(this, QStringLiteral("paCop"));
    paCop->setGeometry(100, 106, 240, 20);
    paHint = newLabel(this, QStringLiteral("paHint"));
    QFont bold = paHint->font();
    bold.setBold(true);
    paHint->setFont(bold);
    paHint->setGeometry(20, 150, 320, 24);
    paHint->setAlignment(Qt::AlignCenter);
    for (QLabel *l : {paVers, paCop, paHint})
        l->hide();
    Timer = new QTimer(this);
    Timer->setInterval(100);
    // A QTimer repeats by default, so the first tick stops it. The tick arrives only while events
    // are processed.
    connect(Timer, &QTimer::timeout, this, [this] {
        Timer->stop();
        for (QLabel *l : {paVers, paCop, paHint})
            l->show();
    });
}

void TStartScreen::ShowMsg(const QString &version, const QString &notice, const QString &message)
{
    paVers->setText(version);
    paCop->setText(notice);
    paHint->setText(message);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect r = screen->availableGeometry();
        // Uses the area left free by the taskbar. With 1920 x 1040 at the origin, the centre (959,
        // 519) less (180, 100) puts the window at (779, 419).
        move(r.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    Timer->start();
}

void TStartScreen::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    // a rounded card in the window colour of the style; the corners stay transparent
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette().color(QPalette::Mid), 1));
    p.setBrush(palette().color(QPalette::Window));
    // A pen one pixel wide is centred on its path, so the inset of half a pixel keeps the whole
    // border inside the window.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

void InstallStartScreen(TProgram &program)
{
    // The shared holder lets both callbacks reach the same window. A window still open is freed
    // when the last callback holding it goes.
    auto splash = std::make_shared<std::unique_ptr<TStartScreen>>();
    program.ShowSplash = [splash](const QString &message) {
        *splash = std::make_unique<TStartScreen>();
        (*splash)->ShowMsg(ProgramVersionText(3), NoticeText(), message);
        // Lets the window appear at once, although the caller may go on working without returning
        // to an event loop.
        QCoreApplication::processEvents();
    };
    // Closing without an open splash, or twice, does nothing.
    program.CloseSplash = [splash] { splash->reset(); };
    // Blocks the caller for the given time in a nested event loop, so other handlers can run
    // meanwhile, among them the splash's 100 ms tick.
    program.WaitStartTimer = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
}
