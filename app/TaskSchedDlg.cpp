// The scheduled-task wizard: its making and the way through its pages and steps (the check of
// the task files, Next, Back). The controls (TaskSchedDlgPages.cpp), what they show and give
// (TaskSchedDlgValues.cpp) and the sessions on the task service (TaskSchedDlgSession.cpp) have
// files of their own.
#include "TaskSchedDlg.h"
#include "TaskSchedDlgParts.h"

#include "foundation/FileUtils.h"
#include "foundation/GetText.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "platform/WinPath.h"
#include "ui/MemoDlg.h"
#include "ui/ShowMessageDlg.h"

#include <QApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>

using namespace taskscheddlg;

namespace {

// The items of a comma list, quoted items dequoted.
QStringList commaItems(const QString &text)
{
    QStringList items;
    QString s = text.trimmed();
    while (!s.isEmpty()) {
        // The call has to take the item off the front of s, since the loop ends only when s is
        // empty.
        const QString item = CutNextQuotedItem(s, QLatin1Char(','), QLatin1Char('"')).trimmed();
        s = s.trimmed();
        // Empty items are dropped, so a doubled or trailing comma does not make checkTasks look
        // for a file without a name.
        if (!item.isEmpty())
            items << item;
    }
    return items;
}

} // namespace

TTaskScheduleDialog::TTaskScheduleDialog()
{
    setObjectName(QStringLiteral("TaskScheduleDialog"));
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetClientSize(640, 470);
    label(this, gtx("Name of task:"), 12, 12, 140);
    edJobName = edit(this, QStringLiteral("edJobName"), 156, 10, 472);
    edJobName->setReadOnly(true);
    pcPages = new QStackedWidget(this);
    pcPages->setObjectName(QStringLiteral("pcPages"));
    SetBounds(pcPages, 0, 44, 640, 382);
    // pcPages must exist by now because the builders add their pages to it. btBack and btNext do
    // not exist yet, so the builders must not check a cycle button: its handler calls showStep,
    // which uses both.
    buildProgramPage();
    buildSchedulePage();
    btBack = pushButton(this, QStringLiteral("btBack"), gtx("< &Back"), 342, 434, 92);
    btNext = pushButton(this, QStringLiteral("btNext"), gtx("&Next >"), 440, 434, 92);
    btNext->SetDefault(true);
    btCancel = pushButton(this, QStringLiteral("btCancel"), gtx("Cancel"), 538, 434, 92);
    btCancel->SetModalResult(mrCancel);
    btCancel->SetCancel(true);
    connect(btNext, &QPushButton::clicked, this, [this] { nextClicked(); });
    connect(btBack, &QPushButton::clicked, this, [this] { backClicked(); });
    wut = DefaultWakeUpQuery();
    // The file dialog works with host paths, the wizard with its own form, so the folder is
    // converted on the way in and each chosen file on the way out. A cancelled dialog gives an
    // empty list.
    ChooseTaskFiles = [this](const QString &title, const QString &filter, const QString &folder) {
        const QStringList hosts = QFileDialog::getOpenFileNames(this, title, win::toHostPath(folder), filter);
        QStringList files;
        for (const QString &h : hosts)
            files << win::fromHostPath(h);
        return files;
    };
    EditQueryText = [](const QPoint &pos, const QString &title, const QString &prompt, QString &text) {
        return ShowMemoText(pos, title, prompt, text);
    };
    // When the conversion yields nothing, the host path is kept, so that the program action still
    // has a file to name.
    FProgramFile = win::fromHostPath(QApplication::applicationFilePath());
    if (FProgramFile.isEmpty())
        FProgramFile = QApplication::applicationFilePath();
}

TTaskScheduleDialog::~TTaskScheduleDialog() = default;

// The index of the checked button is also the ordinal of TSchedCycle that showStep expects; with
// no button checked it is 0, Daily.
int TTaskScheduleDialog::cycle() const
{
    for (int i = 0; i < 6; ++i)
        if (rbCycle[i]->isChecked())
            return i;
    return 0;
}

// Shows the trigger step for a cycle and undoes what the account step changed: the flag, the
// caption of Next and the locked cycle group. Back stays enabled only if there is a program page
// to return to.
void TTaskScheduleDialog::showStep(int c)
{
    m_onUser = false;
    btNext->setText(gtx("&Next >"));
    btBack->setEnabled(ShowProgPage);
    pcPages->setCurrentWidget(tsSchedule);
    rgCycle->setEnabled(true);
    switch (FromOrd(c, TSchedCycle::Daily, TSchedCycle::WakeUp, TSchedCycle::Daily)) {
    case TSchedCycle::Daily: pcSteps->setCurrentWidget(tsDaily); break;
    case TSchedCycle::Weekly: pcSteps->setCurrentWidget(tsWeekly); break;
    case TSchedCycle::Monthly: pcSteps->setCurrentWidget(tsMonthly); break;
    case TSchedCycle::OneTime: pcSteps->setCurrentWidget(tsOneTime); break;
    // Logon and waking up share the page tsEvent; the caption, the user line and the two query
    // buttons tell them apart.
    default: {
        pcSteps->setCurrentWidget(tsEvent);
        const bool logon = c == Ord(TSchedCycle::Logon);
        laEvent->setText(logon ? gtx("On logon of:") : gtx("On waking up the computer:"));
        // A user stored in the label's "user" property goes before the account field; a property
        // that was not set reads as an empty string.
        QString user = laUser->property("user").toString();
        if (user.isEmpty())
            user = edUser->text();
        laUser->setText(user);
        laUser->setVisible(logon);
        btEventReset->setVisible(!logon);
        btEventEdit->setVisible(!logon);
        break;
    }
    }
}

bool TTaskScheduleDialog::checkTasks()
{
    const QString text = edTasks->text().trimmed();
    if (text.isEmpty()) {
        ErrorDialog(gtx("No tasks specified!"));
        return false;
    }
    // A kind without a file extension has no task files to look up, so any text that is not empty
    // passes.
    if (OrvActionExt(OrvAction).isEmpty())
        return true;
    // The first missing file stops the check, so one message appears at a time.
    for (const QString &item : commaItems(text)) {
        const QString file = MakeFileName(FPath, item, OrvActionExt(OrvAction));
        if (!FileExists(file)) {
            ErrorDialog(gtx("File not found:") + QLatin1Char('\n') + file);
            return false;
        }
    }
    return true;
}

// Goes forward by one state per press: program page, trigger step, account step, then OK. The task
// files are checked on leaving the program page, and a failed check stays there.
void TTaskScheduleDialog::nextClicked()
{
    if (pcPages->currentWidget() == tsProgram) {
        if (!checkTasks())
            return;
        showStep(cycle());
        return;
    }
    if (!m_onUser) {
        m_onUser = true;
        pcSteps->setCurrentWidget(tsUser);
        // The cycle is locked during the account step, because Back returns to the step of the
        // checked cycle; showStep unlocks it.
        rgCycle->setEnabled(false);
        btBack->setEnabled(true);
        btNext->setText(gtx("&Done"));
        // An invisible field is left alone, so the focus does not go to a control the user cannot
        // see.
        if (edPassword->isVisible())
            edPassword->setFocus();
        return;
    }
    laUser->setText(edUser->text());
    SetModalResult(mrOk);
}

void TTaskScheduleDialog::backClicked()
{
    // From the account step, showStep goes back to the trigger step and clears m_onUser, so a
    // second press gets to the program page if there is one.
    if (m_onUser) {
        showStep(cycle());
        return;
    }
    if (ShowProgPage) {
        pcPages->setCurrentWidget(tsProgram);
        btBack->setEnabled(false);
        btNext->setText(gtx("&Next >"));
    }
}

TTaskScheduleDialog *TaskScheduleDialog()
{
    // The form is made on the first call and reused, so whatever a session does not reset carries
    // over to the next. A static object instead of a pointer would be destroyed after main, when
    // QApplication is usually gone, which widgets do not survive.
    static TTaskScheduleDialog *dialog = nullptr;
    if (!dialog)
        dialog = new TTaskScheduleDialog;
    return dialog;
}
