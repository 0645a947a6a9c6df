// The sessions of the scheduled-task wizard: the task it opens (a registered one, one picked from
// the list, a new or an imported one), the controls filled from it, the modal session and the
// definition saved and registered; the commands on the registered tasks.
#include "TaskSchedDlg.h"
#include "TaskSchedDlgParts.h"

#include "SelectSchedTaskDlg.h"

#include "foundation/ExtSysUtils.h"
#include "foundation/GetText.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/WinTask.h"
#include "foundation/WinApiUtils.h"
#include "ui/InputTextDlg.h"
#include "ui/PasswordDlg.h"
#include "ui/ShowMessageDlg.h"
#include "ui/WinUtils.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>

#include <cmath>

using namespace taskscheddlg;

namespace {

// Turns a task index into an editable task definition, lets the user change it in the modal wizard
// and registers the result. Execute passes one TSession through the steps: open, pick or create
// the task, fill the controls, show the dialog, save. The steps before the dialog can end the
// session early with a result code, where 2 means nothing was registered. m_trigger, AdvSet, FTask
// and FKeptArguments are set while the controls are filled and read again by save, so fillControls
// must run before runSession. The commands at the end work directly on the registered tasks by
// one-based index.
QString actionText(TOrvAction kind)
{
    switch (kind) {
    case TOrvAction::Backup: return gtx("Backup");
    case TOrvAction::Restore: return gtx("Restore");
    case TOrvAction::Cleanup: return gtx("Cleanup");
    case TOrvAction::Schedule: return gtx("Alternating schedule");
    case TOrvAction::Verify: return gtx("Verify");
    case TOrvAction::Starter: return gtx("Start backups");
    case TOrvAction::MailSaver: return gtx("Thunderbird mail backup");
    }
    return QString();
}

} // namespace

// What a session works on: the task service's folder, the definition (a registered task's, or
// one made for the session), the task's name and the trigger edited (-1: a new one).
struct TTaskScheduleDialog::TSession
{
    // Borrowed from TaskSchedule and not owned by the session.
    TWinTaskFolder *Folder = nullptr;
    // Owns a definition made for this session and stays empty for a registered task. Task may
    // point into it, so the session must live until save has returned.
    std::unique_ptr<TWinTask> Created;
    TWinTask *Task = nullptr;
    QString Name;
    int Trigger = -1;
    // Set when Task belongs to the folder. Edits then change the folder's own copy, so a cancelled
    // session has to refresh the folder to drop them.
    bool Existing = false;
};

int TTaskScheduleDialog::Execute(int aIndex, TOrvAction kind, const QString &aPath, const QString &aTask,
                                 const QString &aOptions, int &aTaskNr, int &aTrgNr, bool retry)
{
    // Trigger index 0 opens the first trigger of the task, or a new one if the task has none.
    return Execute(aIndex, 0, kind, aPath, aTask, aOptions, aTaskNr, aTrgNr, retry);
}

int TTaskScheduleDialog::Execute(int aIndex, TOrvAction kind, const QString &aPath, const QString &aTask,
                                 const QString &aOptions)
{
    int taskNr = 0, trgNr = 0;
    return Execute(aIndex, 0, kind, aPath, aTask, aOptions, taskNr, trgNr, false);
}

// aIndex chooses the source: 1 and up is a listed task counted from one, 0 shows the selection
// list, a negative value makes a new task, and -2 imports the XML file named by aTask.
int TTaskScheduleDialog::Execute(int aIndex, int aTrgIndex, TOrvAction kind, const QString &aPath,
                                 const QString &aTask, const QString &aOptions, int &aTaskNr, int &aTrgNr, bool retry)
{
    SetPosition(TPosition::poOwnerFormCenter);
    aTaskNr = 0;
    if (!IsAvailable()) {
        ErrorDialog(gtx("Scheduled tasks are not available on this computer!"));
        return 2;
    }
    const QString word = prepareForKind(kind, aPath, aTask);
    TSession session;
    session.Folder = TaskSchedule->TaskFolder();
    if (aIndex >= 1 && !openListedTask(aIndex, aTrgIndex, session))
        return 2;
    bool asNew = aIndex < 0;
    // Must come before the test of asNew, because the pick can end in the wish for a new task.
    // aIndex is still 0 then, so makeNewTask proposes a name instead of importing a file.
    if (aIndex == 0)
        if (const std::optional<int> ended = pickListedTask(kind, word, aOptions, session, aTaskNr, aTrgNr, asNew))
            return *ended;
    if (asNew)
        if (const std::optional<int> ended = makeNewTask(aIndex, kind, word, aTask, aOptions, session))
            return *ended;
    if (!fillControls(session, retry))
        return 2;
    // Zero-based, or -1 for a new trigger. It stays so if the user cancels; save replaces it with
    // the trigger's real position.
    aTrgNr = session.Trigger;
    return runSession(session, aTaskNr, aTrgNr);
}

QString TTaskScheduleDialog::prepareForKind(TOrvAction kind, const QString &aPath, const QString &aTask)
{
    // Ends a path with one backslash, so "C:\Jobs" becomes "C:\Jobs\". An empty path stays empty
    // and does not turn into the root.
    FPath = aPath.isEmpty() || aPath.endsWith(QLatin1Char('\\')) ? aPath : aPath + QLatin1Char('\\');
    FTask = aTask;
    OrvAction = kind;
    // These two kinds have no program page. runSession then starts at the schedule step, and save
    // works from the kept arguments.
    ShowProgPage = kind != TOrvAction::Starter && kind != TOrvAction::MailSaver;
    const QString word = actionText(kind);
    setWindowTitle(gtx("Windows Scheduled Task Wizard") + QStringLiteral(" (") + word + QLatin1Char(')'));
    const bool taskFiles = kind == TOrvAction::Backup || kind == TOrvAction::Restore || kind == TOrvAction::Cleanup || kind == TOrvAction::Verify;
    laTasks->setText(kind == TOrvAction::Schedule  ? gtx("Name of alternating schedule:")
                     : kind == TOrvAction::MailSaver ? gtx("Thunderbird mail profile:")
                     : kind == TOrvAction::Starter   ? QString()
                                           : fmt(gtx("Tasks (%s):"), word));
    // Only the four kinds that work on task files let the user choose or type tasks; for the
    // others the field just shows a name.
    btnTask->setVisible(taskFiles);
    edTasks->setReadOnly(!taskFiles);
    bbErrorAction->setVisible(kind == TOrvAction::Backup);
    return word;
}

bool TTaskScheduleDialog::openListedTask(int aIndex, int aTrgIndex, TSession &s)
{
    TaskSchedule->Refresh();
    s.Folder = TaskSchedule->TaskFolder();
    // aIndex counts from one, so an index equal to the count is still the last task.
    if (!s.Folder || aIndex > s.Folder->TaskCount())
        return false;
    s.Task = s.Folder->Tasks(aIndex - 1)->Definition();
    s.Name = s.Folder->Tasks(aIndex - 1)->TaskName();
    // a negative trigger index asks for a new trigger
    s.Trigger = s.Task->TriggerCount() > 0 && aTrgIndex >= 0 ? qMin(aTrgIndex, s.Task->TriggerCount() - 1) : -1;
    s.Existing = true;
    return true;
}

// Returns no value when the session should go on, either with the picked task in s or with asNew
// set. Otherwise the value is the final result of Execute.
std::optional<int> TTaskScheduleDialog::pickListedTask(TOrvAction kind, const QString &word, const QString &aOptions,
                                                       TSession &s, int &aTaskNr, int &aTrgNr, bool &asNew)
{
    int pickedTrigger = 0, pickedTask = -1;
    const int picked = SelectScheduledTask(word, TaskSchedule, ExtractFileName(FProgramFile), pickedTrigger,
                                           pickedTask);
    if (picked == mrOk && pickedTask >= 0) {
        // The folder is read again after the list closes, so the picked position is checked
        // against the current count before it is used.
        TaskSchedule->TaskFolder()->Refresh();
        s.Folder = TaskSchedule->TaskFolder();
        if (!s.Folder || pickedTask >= s.Folder->TaskCount())
            return 2;
        s.Task = s.Folder->Tasks(pickedTask)->Definition();
        s.Name = s.Folder->Tasks(pickedTask)->TaskName();
        // Unlike in openListedTask, a negative trigger index becomes 0 here, so a pick gives a new
        // trigger only if the task has none.
        s.Trigger = s.Task->TriggerCount() > 0 ? qBound(0, pickedTrigger, s.Task->TriggerCount() - 1) : -1;
        s.Existing = true;
        const int action = s.Task->IndexOfNextExecAction(0);
        if (kind == TOrvAction::Starter && action >= 0) {
            // the starter's groups and options of the task are edited in the starter's own dialog first
            QString arguments = s.Task->Actions(action)->Arguments();
            // The callback may change the arguments in place. If it declines, the folder is
            // refreshed and the caller still learns which task was selected. Without a callback
            // the arguments stay as they are, apart from trimming.
            if (EditStarterTask && !EditStarterTask(s.Name, arguments, aOptions)) {
                s.Folder->Refresh();
                aTaskNr = pickedTask + 1;
                aTrgNr = 0;
                return 2;
            }
            // This changes only the definition in memory; the task itself changes when save
            // registers it.
            s.Task->Actions(action)->SetArguments(arguments.trimmed());
            // the task keeps the starter name its definition data holds
            const QString prefix = OrvUserData(TOrvAction::Starter, QString());
            // What follows the prefix is the starter's name. A name given by the caller wins, and
            // save passes FTask on with the definition values.
            if (FTask.isEmpty() && s.Task->UserData().startsWith(prefix, Qt::CaseInsensitive))
                FTask = s.Task->UserData().mid(prefix.size());
        }
    } else if (picked == mrNo) {
        // A starter task is not created from this list, so this case ends with its own code 7
        // instead of the question.
        if (kind == TOrvAction::Starter) {
            ErrorDialog(fmt(gtx("No scheduled tasks using %s found!"), QStringLiteral("OrvStarter")));
            return 7;
        }
        const QString program = kind == TOrvAction::Schedule    ? QStringLiteral("OrvAgenda")
                                : kind == TOrvAction::MailSaver ? QStringLiteral("MailSaver")
                                                      : QStringLiteral("Orvane");
        if (!ConfirmDialog(fmt(gtx("No scheduled tasks using %s found!\r\nCreate new task?"), program)))
            return 2;
        asNew = true;
    } else if (picked == mrYes) {
        return 6;
    } else {
        // Also reached when the list is confirmed without a task. pickedTask is then -1, which
        // gives task number 0; a selected fourth task (3) gives 4.
        aTaskNr = pickedTask + 1;
        aTrgNr = 0;
        return 2;
    }
    return std::nullopt;
}

// Leaves s.Task on a fresh definition or on the existing task of the same name. As in
// pickListedTask, no value means go on.
std::optional<int> TTaskScheduleDialog::makeNewTask(int aIndex, TOrvAction kind, const QString &word,
                                                    const QString &aTask, const QString &aOptions, TSession &s)
{
    QString firstArgs;
    if (aIndex == -2)
        s.Name = ExtractFileName(aTask).section(QLatin1Char('.'), 0, -2);
    else
        NewTaskNameAndArguments(kind, aTask, aOptions, FPath, s.Name, firstArgs);
    TaskSchedule->Refresh();
    s.Folder = TaskSchedule->TaskFolder();
    const int found = s.Folder ? s.Folder->IndexOfTask(s.Name) : -1;
    if (found >= 0) {
        // On yes the registered definition is edited as it stands, starting with its first
        // trigger. Neither the proposed arguments nor the import file are used.
        if (!ConfirmDialog(fmt(gtx("Task \"%s\" already exists - edit?"), s.Name)))
            return 2;
        s.Task = s.Folder->Tasks(found)->Definition();
        s.Trigger = s.Task->TriggerCount() > 0 ? 0 : -1;
        s.Existing = true;
        return std::nullopt;
    }
    // Starter and schedule tasks keep the proposed name. For the other kinds the prompt repeats,
    // with the name entered last, until the name is valid or the user cancels.
    if (kind != TOrvAction::Starter && kind != TOrvAction::Schedule) {
        for (;;) {
            if (!InputText(CenterScreenPos, word, gtx("Name of new scheduled task:"), false, s.Name))
                return 2;
            if (ValidScheduledTaskName(s.Name))
                break;
            ErrorDialog(gtx("Task Scheduler") + QLatin1Char('\n')
                        + fmt(fmt(gtx("\"%s\" contains invalid characters (%s)!"), s.Name), InvalidTaskNameChars()));
        }
    }
    try {
        s.Created = NewScheduledTaskDefinition(*TaskSchedule, FProgramFile, firstArgs.trimmed());
    } catch (const std::exception &e) {
        ErrorDialog(gtx("Error creating new scheduled task!") + QStringLiteral("\n- ") + QString::fromUtf8(e.what()));
        return 2;
    }
    if (aIndex == -2) {
        QString xml;
        try {
            // An unreadable file is thrown as the same exception type a failing SetXmlText raises,
            // so one handler reports both. The code carries system error 2, the one the text is
            // made from, in its low 16 bits.
            if (!ReadTaskXmlFile(aTask, xml))
                throw EOleSysError(SystemErrorText(2), 0x80070002u);
            s.Created->SetXmlText(xml);
        } catch (const EOleSysError &e) {
            ErrorDialog(gtx("Error creating new scheduled task!") + QStringLiteral("\n- ") + e.Message());
            return 2;
        }
        // An import starts with its first trigger. A plain new task keeps -1, so save adds the
        // trigger.
        s.Trigger = s.Created->TriggerCount() > 0 ? 0 : -1;
    }
    // A plain pointer to what s.Created owns, so the later steps need not know where the task came
    // from.
    s.Task = s.Created.get();
    return std::nullopt;
}

bool TTaskScheduleDialog::fillControls(TSession &session, bool retry)
{
    TWinTask *task = session.Task;
    const bool existing = session.Existing;
    const TDateTime now = Now();
    // A retry on an existing task keeps the program page, description and account as the user left
    // them. Name, working directory, advanced settings and trigger are loaded again in any case.
    if (!(retry && existing)) {
        resetProgramPage();
        // Times count in days, so multiplying by 1440 gives minutes and rounding drops the
        // seconds: 10:30:40 becomes 10:31:00. resetSchedule also presets account, run level and
        // AdvSet, so the task's own values must follow it.
        resetSchedule(std::round(now * 1440) / 1440);
        leDesc->setText(task->Description());
        (task->LogonType() == TLogonType::Token ? rbLoggedOn : rbWithPassword)->setChecked(true);
        cbHighest->setChecked(task->HighestRunLevel());
        // A definition without a user keeps the current user that resetSchedule has entered.
        if (!task->UserId().isEmpty())
            edUser->setText(task->UserId());
    }
    edJobName->setText(session.Name);
    // Without a program action both the arguments and the working directory are empty.
    const int actionIndex = task->IndexOfNextExecAction(0);
    const QString arguments = actionIndex >= 0 ? task->Actions(actionIndex)->Arguments() : QString();
    edWorkDir->setText(actionIndex >= 0 ? task->Actions(actionIndex)->WorkingDirectory().remove(QLatin1Char('"'))
                                        : QString());
    FKeptArguments = arguments;
    if (ShowProgPage && !(retry && existing))
        fillProgramPage(arguments);
    TWinTaskSettings *s = task->Settings();
    // Follows resetSchedule, which replaces AdvSet with defaults. ReadTriggerValues below gets the
    // same object.
    AdvSet.ReRun = s->RunIfMissed();
    AdvSet.PowerOnly = s->DisallowOnBatteries();
    AdvSet.StopBattery = s->StopOnBatteries();
    AdvSet.WakeUp = s->WakeToRun();
    AdvSet.NetworkOnly = s->RunOnlyIfNetwork();
    if (s->Compatibility() < TWinTaskCompatibility::Vista)
        s->SetCompatibility(GetTaskCompatibility());

    const int trigger = session.Trigger;
    if (trigger < 0) {
        laTrigger->setText(gtx("New schedule"));
    } else {
        TWinTaskTrigger *t = task->Triggers(trigger);
        TSchedTriggerValues v;
        // Set before the trigger is read, so the start has a value beforehand.
        v.Start = now;
        if (!ReadTriggerValues(*t, task->Date(), now, v, AdvSet)) {
            ErrorDialog(fmt(gtx("The trigger mode \"%s\" is not supported by Orvane.\r\nPlease use the Windows Task "
                                "Scheduler for editing!"),
                            t->TriggerTypeAsString()));
            if (!existing)
                session.Folder->Refresh();
            return false;
        }
        // Uses the account field, which therefore has to be filled by now.
        if (v.LogonUser.isEmpty())
            v.LogonUser = edUser->text();
        showTriggerValues(v);
        laTrigger->setText(OrdinalText(trigger + 1) + QLatin1Char(' ') + gtx("Schedule"));
    }
    // Set only once the trigger could be shown; save uses it to decide between changing a trigger
    // and adding one.
    m_trigger = trigger;
    return true;
}

int TTaskScheduleDialog::runSession(TSession &session, int &aTaskNr, int &aTrgNr)
{
    m_onUser = false;
    btBack->setEnabled(false);
    btNext->setText(gtx("&Next >"));
    if (ShowProgPage) {
        pcPages->setCurrentWidget(tsProgram);
    } else {
        showStep(cycle());
        // Repeated after showStep, so that the first step opens without a way back.
        btBack->setEnabled(false);
    }
    const int result = ShowModal();
    if (result != mrOk) {
        // The password is cleared on both ways out, here and after save, which still has to read
        // it.
        edPassword->clear();
        if (session.Existing)
            session.Folder->Refresh();
        return 2;
    }
    const int saved = save(*session.Task, session.Name, aTaskNr, aTrgNr);
    edPassword->clear();
    return saved;
}

// Writes the definition values first, then the trigger, and registers last, so the task service
// gets both in one registration. Returns 1 on success.
int TTaskScheduleDialog::save(TWinTask &task, const QString &taskName, int &taskNr, int &trgNr)
{
    TSchedSaveValues sv;
    sv.Kind = OrvAction;
    sv.TaskText = FTask;
    sv.Description = leDesc->text();
    sv.LoggedOnUser = rbLoggedOn->isChecked();
    sv.HighestPrivileges = cbHighest->isChecked();
    sv.UserName = edUser->text().trimmed();
    sv.WorkDir = edWorkDir->text().trimmed();
    sv.ProgramFile = FProgramFile;
    if (ShowProgPage)
        ApplyDefinitionValues(task, sv, programPage(), FKeptArguments, FPath, AdvSet);
    else {
        // Without a program page a default page carrying only the kind is passed, next to the
        // arguments kept from the task.
        TSchedProgramPage keep;
        keep.OrvAction = OrvAction;
        ApplyDefinitionValues(task, sv, keep, FKeptArguments, FPath, AdvSet);
    }

    const TSchedTriggerValues v = triggerValues();
    const auto type = TriggerTypeOfCycle(v);
    TWinTaskTrigger *t = m_trigger >= 0 ? task.Triggers(m_trigger) : nullptr;
    // Both stay 0 for a new trigger. For an existing one they are read before it may be deleted,
    // because ApplyTriggerValues needs them afterwards.
    TDateTime oldStart = 0, oldEnd = 0;
    if (t) {
        oldStart = t->StartTime();
        oldEnd = t->EndTime();
        if (t->TriggerType() != type) {
            if (!task.DeleteTrigger(m_trigger)) {
                ErrorDialog(gtx("Could not delete trigger (%u)\r\nTask: ").replace(QStringLiteral("%u"),
                                                                                   QString::number(m_trigger))
                            + taskName);
            } else {
                // A changed cycle type replaces the trigger, and the new one is taken as the last.
                // With three triggers, changing the type of trigger 0 leaves m_trigger at 2.
                t = task.NewTrigger(type);
                m_trigger = task.TriggerCount() - 1;
            }
        }
    } else {
        t = task.NewTrigger(type);
        m_trigger = task.TriggerCount() - 1;
    }
    trgNr = m_trigger;
    ApplyTriggerValues(*t, v, AdvSet, oldStart, oldEnd);

    QString error;
    const int result = RegisterScheduledTask(*TaskSchedule->TaskFolder(), taskName, task, sv.UserName,
                                             edPassword->text(), taskNr, error);
    if (result != 1)
        ErrorDialog(error);
    return result;
}

// aIndex counts from one, aTrgIndex from zero. Returns 1 when the task is registered without the
// trigger, 4 for a logon or account error and 2 otherwise.
int TTaskScheduleDialog::DeleteTrigger(int aIndex, int aTrgIndex)
{
    if (!TaskSchedule)
        return 2;
    TWinTaskFolder *folder = TaskSchedule->TaskFolder();
    if (!folder || aIndex < 1 || aIndex > folder->TaskCount())
        return 2;
    const QString name = folder->Tasks(aIndex - 1)->TaskName();
    TWinTask *task = folder->Tasks(aIndex - 1)->Definition();
    if (!task->DeleteTrigger(aTrgIndex)) {
        ErrorDialog(gtx("Error deleting schedule %u").replace(QStringLiteral("%u"), QString::number(aTrgIndex + 1)));
        return 2;
    }
    QString password;
    // Registering again needs the password unless the task runs with the user's logon token. By
    // now the trigger is already gone from the definition in memory, so a cancelled prompt
    // refreshes the folder.
    if (task->LogonType() != TLogonType::Token) {
        if (!InputPasswordStrAt(CenterScreenPos, name, gtx("To change this scheduled task requires a password!"), password)) {
            folder->Refresh();
            return 2;
        }
    }
    const QString user = task->UserId();
    if (folder->RegisterTask(name, task, user, password) >= 0)
        return 1;
    // Code and message are taken before the refresh, so they still describe the failed
    // registration.
    const quint32 code = folder->ErrorCode();
    const QString message = folder->ErrorMessage();
    // The low 16 bits hold the Windows error: 0x8007052E gives 1326, a failed logon, which falls
    // in the range tested below.
    const quint32 low = code & 0xFFFFu;
    folder->Refresh();
    if (low >= 1326 && low <= 1332) {
        ErrorDialog(SystemErrorText(code) + QLatin1Char('\n') + gtx("Could not create or modify scheduled task!"));
        return 4;
    }
    ErrorDialog(SystemErrorText(code) + QStringLiteral(" - \"") + message + QLatin1Char('"'));
    return 2;
}

// Finds a task by its user data, made of the action word, a hyphen and the name, ignoring case.
// The first match counts; the result is one-based like the indexes of the other commands, and 0
// means none.
int TTaskScheduleDialog::GetUserTask(TOrvAction kind, const QString &name)
{
    if (!TaskSchedule || !TaskSchedule->TaskFolder())
        return 0;
    const QString data = OrvActionWord(kind) + QLatin1Char('-') + name;
    TWinTaskFolder *folder = TaskSchedule->TaskFolder();
    for (int i = 0; i < folder->TaskCount(); ++i)
        if (folder->Tasks(i)->Definition()->UserData().compare(data, Qt::CaseInsensitive) == 0)
            return i + 1;
    return 0;
}

QString TTaskScheduleDialog::GetStatus(int aIndex)
{
    TWinTaskFolder *folder = TaskSchedule ? TaskSchedule->TaskFolder() : nullptr;
    if (!folder || aIndex < 1 || aIndex > folder->TaskCount())
        return QString();
    TWinRegisteredTask *t = folder->Tasks(aIndex - 1);
    // Reading the state can fail in the task service. The caller then gets an empty text, as for
    // an index out of range, and no message.
    try {
        return gtx("Status") + QStringLiteral(": ") + t->StatusAsString() + QLatin1Char('\n') + gtx("Last run time")
               + QStringLiteral(": ") + t->LastRunTimeAsString() + QLatin1Char('\n') + gtx("Next run time")
               + QStringLiteral(": ") + t->NextRunTimeAsString();
    } catch (const EOleSysError &) {
        return QString();
    }
}

void TTaskScheduleDialog::RunTask(int aIndex)
{
    TWinTaskFolder *folder = TaskSchedule ? TaskSchedule->TaskFolder() : nullptr;
    if (!folder || aIndex < 1 || aIndex > folder->TaskCount())
        return;
    try {
        folder->Tasks(aIndex - 1)->Run();
    } catch (const EOleSysError &e) {
        ErrorDialog(e.Message());
    }
}

// Deletes without asking. An index out of range is ignored, while a failed deletion is reported.
void TTaskScheduleDialog::DeleteTask(int aIndex)
{
    TWinTaskFolder *folder = TaskSchedule ? TaskSchedule->TaskFolder() : nullptr;
    if (!folder || aIndex < 1 || aIndex > folder->TaskCount())
        return;
    if (!folder->DeleteTask(folder->Tasks(aIndex - 1)->TaskName()))
        ErrorDialog(folder->ErrorMessage());
}
