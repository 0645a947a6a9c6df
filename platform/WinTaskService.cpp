#include "WinTaskService.h"

#include "WinAccounts.h"
#include "WinError.h"
#include "WinPath.h"
#include "WinProcess.h"
#include "WinSaveFile.h"
#include "WinSystem.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QThread>
#include <QTimeZone>
#include <QUuid>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <atomic>
#include <cmath>
#include <crypt.h>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <pwd.h>
#include <shadow.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace win {

namespace {

const QString TaskNamespace = QStringLiteral("http://schemas.microsoft.com/windows/2004/02/mit/task");
const QString XmlExt = QStringLiteral(".xml");
const QString StateExt = QStringLiteral(".state");
const QString RunMark = QStringLiteral(".run-");
constexpr quint32 SchedEMissingNode = 0x80041319;
constexpr quint32 HrNotSupported = 0x80070032;
constexpr quint32 HrDirectory = 0x8007010B;

QMutex g_mutex;
QString g_storeOverride;
std::atomic<bool> g_securityDone{false};

const char *const DayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char *const MonthNames[12] = {"January", "February", "March", "April", "May", "June",
                                    "July", "August", "September", "October", "November", "December"};

} // namespace

// ---- Errors -------------------------------------------------------------------------------------

QString hresultMessage(quint32 hr)
{
    return systemMessage(hr);
}

quint32 coInitializeSecurity()
{
    bool expected = false;
    return g_securityDone.compare_exchange_strong(expected, true) ? SOk : RpcETooLate;
}

// ---- XML ----------------------------------------------------------------------------------------

namespace {

QString boolText(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

void textElement(QXmlStreamWriter &w, const char *name, const QString &value, bool always = false)
{
    if (always || !value.isEmpty())
        w.writeTextElement(QLatin1String(name), value);
}

// An element that carries its id as an attribute when it has one.
void startElementWithId(QXmlStreamWriter &w, const char *name, const QString &id)
{
    w.writeStartElement(QLatin1String(name));
    if (!id.isEmpty())
        w.writeAttribute(QStringLiteral("id"), id);
}

QString logonTypeText(int t)
{
    switch (t) {
    case TaskLogonPassword: return QStringLiteral("Password");
    case TaskLogonS4U: return QStringLiteral("S4U");
    case TaskLogonInteractiveToken: return QStringLiteral("InteractiveToken");
    case TaskLogonGroup: return QStringLiteral("Group");
    case TaskLogonServiceAccount: return QStringLiteral("ServiceAccount");
    case TaskLogonInteractiveTokenOrPassword: return QStringLiteral("InteractiveTokenOrPassword");
    default: return QString();
    }
}

int logonTypeOf(const QString &s)
{
    for (int t = 1; t <= 6; ++t)
        if (s == logonTypeText(t))
            return t;
    return TaskLogonNone;
}

const char *const InstanceNames[4] = {"Parallel", "Queue", "IgnoreNew", "StopExisting"};

void writeDays(QXmlStreamWriter &w, quint16 mask)
{
    w.writeStartElement(QStringLiteral("DaysOfWeek"));
    for (int i = 0; i < 7; ++i)
        if (mask & (1u << i))
            w.writeEmptyElement(QLatin1String(DayNames[i]));
    w.writeEndElement();
}

void writeMonths(QXmlStreamWriter &w, quint16 mask)
{
    w.writeStartElement(QStringLiteral("Months"));
    for (int i = 0; i < 12; ++i)
        if (mask & (1u << i))
            w.writeEmptyElement(QLatin1String(MonthNames[i]));
    w.writeEndElement();
}

void writeTrigger(QXmlStreamWriter &w, const TaskTrigger &t)
{
    const char *element = nullptr;
    switch (t.Type) {
    case TaskTriggerEvent: element = "EventTrigger"; break;
    case TaskTriggerTime: element = "TimeTrigger"; break;
    case TaskTriggerDaily: case TaskTriggerWeekly: case TaskTriggerMonthly: case TaskTriggerMonthlyDow:
        element = "CalendarTrigger"; break;
    case TaskTriggerIdle: element = "IdleTrigger"; break;
    case TaskTriggerRegistration: element = "RegistrationTrigger"; break;
    case TaskTriggerBoot: element = "BootTrigger"; break;
    case TaskTriggerLogon: element = "LogonTrigger"; break;
    case TaskTriggerSessionStateChange: element = "SessionStateChangeTrigger"; break;
    default: return; // a custom trigger has no XML form of its own
    }
    startElementWithId(w, element, t.Id);
    if (!t.RepetitionInterval.isEmpty()) {
        w.writeStartElement(QStringLiteral("Repetition"));
        textElement(w, "Interval", t.RepetitionInterval);
        textElement(w, "Duration", t.RepetitionDuration);
        textElement(w, "StopAtDurationEnd", boolText(t.StopAtDurationEnd), true);
        w.writeEndElement();
    }
    textElement(w, "StartBoundary", t.StartBoundary);
    textElement(w, "EndBoundary", t.EndBoundary);
    textElement(w, "ExecutionTimeLimit", t.ExecutionTimeLimit);
    textElement(w, "Enabled", boolText(t.Enabled), true);
    switch (t.Type) {
    case TaskTriggerEvent:
        textElement(w, "Subscription", t.Subscription);
        textElement(w, "Delay", t.Delay);
        break;
    case TaskTriggerBoot:
    case TaskTriggerRegistration:
        textElement(w, "Delay", t.Delay);
        break;
    case TaskTriggerLogon:
        textElement(w, "UserId", t.UserId);
        textElement(w, "Delay", t.Delay);
        break;
    case TaskTriggerSessionStateChange:
        textElement(w, "UserId", t.UserId);
        textElement(w, "StateChange", QString::number(t.StateChange), true);
        break;
    case TaskTriggerTime:
        textElement(w, "RandomDelay", t.RandomDelay);
        break;
    case TaskTriggerDaily:
        textElement(w, "RandomDelay", t.RandomDelay);
        w.writeStartElement(QStringLiteral("ScheduleByDay"));
        textElement(w, "DaysInterval", QString::number(t.DaysInterval), true);
        w.writeEndElement();
        break;
    case TaskTriggerWeekly:
        textElement(w, "RandomDelay", t.RandomDelay);
        w.writeStartElement(QStringLiteral("ScheduleByWeek"));
        writeDays(w, t.DaysOfWeek);
        textElement(w, "WeeksInterval", QString::number(t.WeeksInterval), true);
        w.writeEndElement();
        break;
    case TaskTriggerMonthly:
        textElement(w, "RandomDelay", t.RandomDelay);
        w.writeStartElement(QStringLiteral("ScheduleByMonth"));
        w.writeStartElement(QStringLiteral("DaysOfMonth"));
        for (int i = 0; i < 31; ++i)
            if (t.DaysOfMonth & (1u << i))
                w.writeTextElement(QStringLiteral("Day"), QString::number(i + 1));
        if ((t.DaysOfMonth & 0x80000000u) || t.RunOnLastDayOfMonth)
            w.writeTextElement(QStringLiteral("Day"), QStringLiteral("Last"));
        w.writeEndElement();
        writeMonths(w, t.MonthsOfYear);
        w.writeEndElement();
        break;
    case TaskTriggerMonthlyDow:
        textElement(w, "RandomDelay", t.RandomDelay);
        w.writeStartElement(QStringLiteral("ScheduleByMonthDayOfWeek"));
        w.writeStartElement(QStringLiteral("Weeks"));
        for (int i = 0; i < 4; ++i)
            if (t.WeeksOfMonth & (1u << i))
                w.writeTextElement(QStringLiteral("Week"), QString::number(i + 1));
        if (t.RunOnLastWeekOfMonth || (t.WeeksOfMonth & 0x10))
            w.writeTextElement(QStringLiteral("Week"), QStringLiteral("Last"));
        w.writeEndElement();
        writeDays(w, t.DaysOfWeek);
        writeMonths(w, t.MonthsOfYear);
        w.writeEndElement();
        break;
    default:
        break;
    }
    w.writeEndElement();
}

void writeAction(QXmlStreamWriter &w, const TaskAction &a)
{
    switch (a.Type) {
    case TaskActionExec:
        startElementWithId(w, "Exec", a.Id);
        textElement(w, "Command", a.Path, true);
        textElement(w, "Arguments", a.Arguments);
        textElement(w, "WorkingDirectory", a.WorkingDirectory);
        break;
    case TaskActionComHandler:
        startElementWithId(w, "ComHandler", a.Id);
        textElement(w, "ClassId", a.ClassId, true);
        textElement(w, "Data", a.Data);
        break;
    case TaskActionSendEmail:
        startElementWithId(w, "SendEmail", a.Id);
        textElement(w, "Server", a.Server);
        textElement(w, "Subject", a.Subject);
        textElement(w, "To", a.To);
        textElement(w, "Cc", a.Cc);
        textElement(w, "Bcc", a.Bcc);
        textElement(w, "ReplyTo", a.ReplyTo);
        textElement(w, "From", a.From);
        textElement(w, "Body", a.Body);
        break;
    case TaskActionShowMessage:
        startElementWithId(w, "ShowMessage", a.Id);
        textElement(w, "Title", a.Title);
        textElement(w, "Body", a.MessageBody);
        break;
    default:
        return;
    }
    w.writeEndElement();
}

// A small element tree of the read XML.
struct XNode
{
    QString name;
    QString text;
    QHash<QString, QString> attrs;
    QList<XNode> children;

    const XNode *child(const char *n) const
    {
        for (const XNode &c : children)
            if (c.name == QLatin1String(n))
                return &c;
        return nullptr;
    }
    QString value(const char *n) const
    {
        const XNode *c = child(n);
        return c ? c->text.trimmed() : QString();
    }
    bool has(const char *n) const { return child(n) != nullptr; }
    bool flag(const char *n, bool def) const
    {
        const XNode *c = child(n);
        if (!c)
            return def;
        const QString v = c->text.trimmed();
        return v == QLatin1String("true") || v == QLatin1String("1");
    }
    int number(const char *n, int def) const
    {
        bool ok = false;
        const int v = value(n).toInt(&ok);
        return ok ? v : def;
    }
};

bool readNode(QXmlStreamReader &r, XNode &node)
{
    // r stands on the start element of node.
    node.name = r.name().toString();
    for (const QXmlStreamAttribute &a : r.attributes())
        node.attrs.insert(a.name().toString(), a.value().toString());
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            XNode c;
            if (!readNode(r, c))
                return false;
            node.children.append(c);
        } else if (r.isCharacters()) {
            node.text += r.text();
        } else if (r.isEndElement()) {
            return true;
        }
    }
    return false;
}

quint16 readDays(const XNode *n)
{
    quint16 mask = 0;
    if (n)
        for (const XNode &c : n->children)
            for (int i = 0; i < 7; ++i)
                if (c.name == QLatin1String(DayNames[i]))
                    mask |= quint16(1u << i);
    return mask;
}

quint16 readMonths(const XNode *n)
{
    quint16 mask = 0;
    if (n)
        for (const XNode &c : n->children)
            for (int i = 0; i < 12; ++i)
                if (c.name == QLatin1String(MonthNames[i]))
                    mask |= quint16(1u << i);
    return mask;
}

void readTriggerCommon(const XNode &n, TaskTrigger &t)
{
    t.Id = n.attrs.value(QStringLiteral("id"));
    t.Enabled = n.flag("Enabled", true);
    t.StartBoundary = n.value("StartBoundary");
    t.EndBoundary = n.value("EndBoundary");
    t.ExecutionTimeLimit = n.value("ExecutionTimeLimit");
    if (const XNode *rep = n.child("Repetition")) {
        t.RepetitionInterval = rep->value("Interval");
        t.RepetitionDuration = rep->value("Duration");
        t.StopAtDurationEnd = rep->flag("StopAtDurationEnd", false);
    }
    t.Delay = n.value("Delay");
    t.RandomDelay = n.value("RandomDelay");
    t.UserId = n.value("UserId");
    t.Subscription = n.value("Subscription");
}

bool readTrigger(const XNode &n, TaskTrigger &t)
{
    t = TaskTrigger();
    const QString &k = n.name;
    if (k == QLatin1String("TimeTrigger"))
        t.Type = TaskTriggerTime;
    else if (k == QLatin1String("EventTrigger"))
        t.Type = TaskTriggerEvent;
    else if (k == QLatin1String("IdleTrigger"))
        t.Type = TaskTriggerIdle;
    else if (k == QLatin1String("RegistrationTrigger"))
        t.Type = TaskTriggerRegistration;
    else if (k == QLatin1String("BootTrigger"))
        t.Type = TaskTriggerBoot;
    else if (k == QLatin1String("LogonTrigger"))
        t.Type = TaskTriggerLogon;
    else if (k == QLatin1String("SessionStateChangeTrigger"))
        t.Type = TaskTriggerSessionStateChange;
    else if (k == QLatin1String("CalendarTrigger"))
        t.Type = TaskTriggerDaily;
    else
        return false;
    readTriggerCommon(n, t);
    if (t.Type == TaskTriggerSessionStateChange)
        t.StateChange = n.number("StateChange", 0);
    if (t.Type != TaskTriggerDaily)
        return true;
    if (const XNode *d = n.child("ScheduleByDay")) {
        t.DaysInterval = qint16(d->number("DaysInterval", 1));
    } else if (const XNode *wk = n.child("ScheduleByWeek")) {
        t.Type = TaskTriggerWeekly;
        t.DaysOfWeek = readDays(wk->child("DaysOfWeek"));
        t.WeeksInterval = qint16(wk->number("WeeksInterval", 1));
    } else if (const XNode *m = n.child("ScheduleByMonth")) {
        t.Type = TaskTriggerMonthly;
        if (const XNode *days = m->child("DaysOfMonth"))
            for (const XNode &c : days->children) {
                const QString v = c.text.trimmed();
                if (v == QLatin1String("Last")) {
                    t.DaysOfMonth |= 0x80000000u;
                    t.RunOnLastDayOfMonth = true;
                } else if (const int day = v.toInt(); day >= 1 && day <= 31) {
                    t.DaysOfMonth |= 1u << (day - 1);
                }
            }
        t.MonthsOfYear = readMonths(m->child("Months"));
    } else if (const XNode *m = n.child("ScheduleByMonthDayOfWeek")) {
        t.Type = TaskTriggerMonthlyDow;
        if (const XNode *weeks = m->child("Weeks"))
            for (const XNode &c : weeks->children) {
                const QString v = c.text.trimmed();
                if (v == QLatin1String("Last"))
                    t.RunOnLastWeekOfMonth = true;
                else if (const int wn = v.toInt(); wn >= 1 && wn <= 4)
                    t.WeeksOfMonth |= quint16(1u << (wn - 1));
            }
        t.DaysOfWeek = readDays(m->child("DaysOfWeek"));
        t.MonthsOfYear = readMonths(m->child("Months"));
    }
    return true;
}

bool readAction(const XNode &n, TaskAction &a)
{
    a = TaskAction();
    a.Id = n.attrs.value(QStringLiteral("id"));
    if (n.name == QLatin1String("Exec")) {
        a.Type = TaskActionExec;
        a.Path = n.value("Command");
        a.Arguments = n.value("Arguments");
        a.WorkingDirectory = n.value("WorkingDirectory");
    } else if (n.name == QLatin1String("ComHandler")) {
        a.Type = TaskActionComHandler;
        a.ClassId = n.value("ClassId");
        a.Data = n.value("Data");
    } else if (n.name == QLatin1String("SendEmail")) {
        a.Type = TaskActionSendEmail;
        a.Server = n.value("Server");
        a.Subject = n.value("Subject");
        a.To = n.value("To");
        a.Cc = n.value("Cc");
        a.Bcc = n.value("Bcc");
        a.ReplyTo = n.value("ReplyTo");
        a.From = n.value("From");
        a.Body = n.value("Body");
    } else if (n.name == QLatin1String("ShowMessage")) {
        a.Type = TaskActionShowMessage;
        a.Title = n.value("Title");
        a.MessageBody = n.value("Body");
    } else {
        return false;
    }
    return true;
}

} // namespace

QString taskDefinitionToXml(const TaskDefinition &def)
{
    QString out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    out = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n");
    w.writeStartElement(QStringLiteral("Task"));
    w.writeAttribute(QStringLiteral("version"), QStringLiteral("1.%1").arg(qBound(0, def.Settings.Compatibility, 4)));
    w.writeDefaultNamespace(TaskNamespace);

    w.writeStartElement(QStringLiteral("RegistrationInfo"));
    textElement(w, "Date", def.Date);
    textElement(w, "Author", def.Author);
    textElement(w, "Version", def.Version);
    textElement(w, "Description", def.Description);
    textElement(w, "Documentation", def.Documentation);
    textElement(w, "Source", def.Source);
    textElement(w, "URI", def.URI);
    w.writeEndElement();

    w.writeStartElement(QStringLiteral("Triggers"));
    for (const TaskTrigger &t : def.Triggers)
        writeTrigger(w, t);
    w.writeEndElement();

    w.writeStartElement(QStringLiteral("Principals"));
    w.writeStartElement(QStringLiteral("Principal"));
    w.writeAttribute(QStringLiteral("id"), def.PrincipalId.isEmpty() ? QStringLiteral("Author") : def.PrincipalId);
    textElement(w, "UserId", def.UserId);
    textElement(w, "GroupId", def.GroupId);
    textElement(w, "DisplayName", def.DisplayName);
    textElement(w, "LogonType", logonTypeText(def.LogonType));
    textElement(w, "RunLevel", def.RunLevel == 1 ? QStringLiteral("HighestAvailable") : QStringLiteral("LeastPrivilege"), true);
    w.writeEndElement();
    w.writeEndElement();

    const TaskSettings &s = def.Settings;
    w.writeStartElement(QStringLiteral("Settings"));
    textElement(w, "MultipleInstancesPolicy",
                QLatin1String(InstanceNames[qBound(0, s.MultipleInstances, 3)]), true);
    textElement(w, "DisallowStartIfOnBatteries", boolText(s.DisallowStartIfOnBatteries), true);
    textElement(w, "StopIfGoingOnBatteries", boolText(s.StopIfGoingOnBatteries), true);
    textElement(w, "AllowHardTerminate", boolText(s.AllowHardTerminate), true);
    textElement(w, "StartWhenAvailable", boolText(s.StartWhenAvailable), true);
    textElement(w, "RunOnlyIfNetworkAvailable", boolText(s.RunOnlyIfNetworkAvailable), true);
    w.writeStartElement(QStringLiteral("IdleSettings"));
    textElement(w, "Duration", s.IdleDuration);
    textElement(w, "WaitTimeout", s.IdleWaitTimeout);
    textElement(w, "StopOnIdleEnd", boolText(s.StopOnIdleEnd), true);
    textElement(w, "RestartOnIdle", boolText(s.RestartOnIdle), true);
    w.writeEndElement();
    textElement(w, "AllowStartOnDemand", boolText(s.AllowDemandStart), true);
    textElement(w, "Enabled", boolText(s.Enabled), true);
    textElement(w, "Hidden", boolText(s.Hidden), true);
    textElement(w, "RunOnlyIfIdle", boolText(s.RunOnlyIfIdle), true);
    textElement(w, "WakeToRun", boolText(s.WakeToRun), true);
    textElement(w, "ExecutionTimeLimit", s.ExecutionTimeLimit.isEmpty() ? QStringLiteral("PT0S") : s.ExecutionTimeLimit, true);
    textElement(w, "DeleteExpiredTaskAfter", s.DeleteExpiredTaskAfter);
    textElement(w, "Priority", QString::number(s.Priority), true);
    if (!s.RestartInterval.isEmpty() || s.RestartCount > 0) {
        w.writeStartElement(QStringLiteral("RestartOnFailure"));
        textElement(w, "Interval", s.RestartInterval);
        textElement(w, "Count", QString::number(s.RestartCount), true);
        w.writeEndElement();
    }
    w.writeEndElement();

    if (!def.Data.isEmpty())
        textElement(w, "Data", def.Data);

    w.writeStartElement(QStringLiteral("Actions"));
    w.writeAttribute(QStringLiteral("Context"), def.PrincipalId.isEmpty() ? QStringLiteral("Author") : def.PrincipalId);
    for (const TaskAction &a : def.Actions)
        writeAction(w, a);
    w.writeEndElement();

    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

quint32 taskDefinitionFromXml(const QString &xml, TaskDefinition &def)
{
    // The declaration names the encoding of the bytes the text came from; the text itself is
    // read as it stands.
    QString text = xml;
    static const QRegularExpression decl(QStringLiteral("^\\s*<\\?xml[^>]*\\?>"));
    text.remove(decl);
    QXmlStreamReader r(text);
    XNode root;
    bool found = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            if (!readNode(r, root))
                return SchedEMalformedXml;
            found = true;
            break;
        }
    }
    if (!found || r.hasError())
        return SchedEMalformedXml;
    while (!r.atEnd())
        r.readNext();
    if (r.hasError() || root.name != QLatin1String("Task"))
        return SchedEMalformedXml;

    TaskDefinition d;
    const QString version = root.attrs.value(QStringLiteral("version"));
    if (version.startsWith(QLatin1String("1.")))
        d.Settings.Compatibility = qBound(0, version.mid(2).toInt(), 4);
    if (const XNode *ri = root.child("RegistrationInfo")) {
        d.Date = ri->value("Date");
        d.Author = ri->value("Author");
        d.Version = ri->value("Version");
        d.Description = ri->value("Description");
        d.Documentation = ri->value("Documentation");
        d.Source = ri->value("Source");
        d.URI = ri->value("URI");
    }
    if (const XNode *trs = root.child("Triggers"))
        for (const XNode &c : trs->children) {
            TaskTrigger t;
            if (readTrigger(c, t))
                d.Triggers.append(t);
        }
    if (const XNode *ps = root.child("Principals"))
        if (const XNode *p = ps->child("Principal")) {
            d.PrincipalId = p->attrs.value(QStringLiteral("id"), QStringLiteral("Author"));
            d.UserId = p->value("UserId");
            d.GroupId = p->value("GroupId");
            d.DisplayName = p->value("DisplayName");
            d.LogonType = logonTypeOf(p->value("LogonType"));
            if (d.LogonType == TaskLogonNone && !d.GroupId.isEmpty())
                d.LogonType = TaskLogonGroup;
            d.RunLevel = p->value("RunLevel") == QLatin1String("HighestAvailable") ? 1 : 0;
        }
    if (const XNode *s = root.child("Settings")) {
        TaskSettings &st = d.Settings;
        const QString mi = s->value("MultipleInstancesPolicy");
        for (int i = 0; i < 4; ++i)
            if (mi == QLatin1String(InstanceNames[i]))
                st.MultipleInstances = i;
        st.DisallowStartIfOnBatteries = s->flag("DisallowStartIfOnBatteries", true);
        st.StopIfGoingOnBatteries = s->flag("StopIfGoingOnBatteries", true);
        st.AllowHardTerminate = s->flag("AllowHardTerminate", true);
        st.StartWhenAvailable = s->flag("StartWhenAvailable", false);
        st.RunOnlyIfNetworkAvailable = s->flag("RunOnlyIfNetworkAvailable", false);
        if (const XNode *idle = s->child("IdleSettings")) {
            if (idle->has("Duration"))
                st.IdleDuration = idle->value("Duration");
            if (idle->has("WaitTimeout"))
                st.IdleWaitTimeout = idle->value("WaitTimeout");
            st.StopOnIdleEnd = idle->flag("StopOnIdleEnd", true);
            st.RestartOnIdle = idle->flag("RestartOnIdle", false);
        }
        st.AllowDemandStart = s->flag("AllowStartOnDemand", true);
        st.Enabled = s->flag("Enabled", true);
        st.Hidden = s->flag("Hidden", false);
        st.RunOnlyIfIdle = s->flag("RunOnlyIfIdle", false);
        st.WakeToRun = s->flag("WakeToRun", false);
        if (s->has("ExecutionTimeLimit"))
            st.ExecutionTimeLimit = s->value("ExecutionTimeLimit");
        st.DeleteExpiredTaskAfter = s->value("DeleteExpiredTaskAfter");
        st.Priority = s->number("Priority", 7);
        if (const XNode *rf = s->child("RestartOnFailure")) {
            st.RestartInterval = rf->value("Interval");
            st.RestartCount = rf->number("Count", 0);
        }
    }
    d.Data = root.value("Data");
    if (const XNode *as = root.child("Actions"))
        for (const XNode &c : as->children) {
            TaskAction a;
            if (readAction(c, a))
                d.Actions.append(a);
        }
    def = d;
    return SOk;
}

// ---- Times --------------------------------------------------------------------------------------

namespace {

const QDate OleBase(1899, 12, 30);

qint64 toSecs(double ole) { return qint64(std::llround(ole * 86400.0)); }
double fromSecs(qint64 s) { return double(s) / 86400.0; }

qint64 floorDiv(qint64 a, qint64 b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

QDate dateOfDay(qint64 day) { return OleBase.addDays(day); }

} // namespace

qint64 isoDurationSeconds(const QString &text)
{
    const QString s = text.trimmed().toUpper();
    if (s.isEmpty())
        return -1;
    if (!s.startsWith(QLatin1Char('P')))
        return 0;
    qint64 total = 0;
    bool inTime = false;
    QString num;
    for (int i = 1; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c.isDigit() || c == QLatin1Char('.')) {
            num += c;
            continue;
        }
        const double v = num.toDouble();
        num.clear();
        switch (c.unicode()) {
        case 'T': inTime = true; break;
        case 'Y': total += qint64(v * 365 * 86400); break;
        case 'W': total += qint64(v * 7 * 86400); break;
        case 'D': total += qint64(v * 86400); break;
        case 'H': total += qint64(v * 3600); break;
        case 'M': total += qint64(v * (inTime ? 60 : 30 * 86400)); break;
        case 'S': total += qint64(v); break;
        default: return 0;
        }
    }
    return total;
}

bool isoBoundaryToLocal(const QString &text, double &localDate)
{
    static const QRegularExpression re(QStringLiteral(
        "^\\s*(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(?:\\.\\d+)?(Z|[+-]\\d{2}:?\\d{2})?\\s*$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return false;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return false;
    QDate d = date;
    QTime t = time;
    const QString zone = m.captured(7);
    if (!zone.isEmpty()) {
        int offset = 0;
        if (zone != QLatin1String("Z")) {
            QString z = zone.mid(1);
            z.remove(QLatin1Char(':'));
            offset = (z.left(2).toInt() * 60 + z.mid(2, 2).toInt()) * 60;
            if (zone.startsWith(QLatin1Char('-')))
                offset = -offset;
        }
        const QDateTime local = QDateTime(date, time, QTimeZone(offset)).toLocalTime();
        d = local.date();
        t = local.time();
    }
    localDate = double(OleBase.daysTo(d)) + double(t.msecsSinceStartOfDay()) / 86400000.0;
    return true;
}

double localNow()
{
    const QDateTime now = QDateTime::currentDateTime();
    return double(OleBase.daysTo(now.date())) + double(now.time().msecsSinceStartOfDay()) / 86400000.0;
}

double nextTriggerTime(const TaskTrigger &t, double now)
{
    if (!t.Enabled)
        return 0;
    if (t.Type != TaskTriggerTime && t.Type != TaskTriggerDaily && t.Type != TaskTriggerWeekly
        && t.Type != TaskTriggerMonthly && t.Type != TaskTriggerMonthlyDow)
        return 0;
    double startDate = 0, endDate = 0;
    if (!isoBoundaryToLocal(t.StartBoundary, startDate))
        return 0;
    const bool hasEnd = isoBoundaryToLocal(t.EndBoundary, endDate);
    const qint64 startS = toSecs(startDate);
    const qint64 endS = hasEnd ? toSecs(endDate) : std::numeric_limits<qint64>::max();
    const qint64 nowS = toSecs(now);
    const qint64 interval = qMax<qint64>(0, isoDurationSeconds(t.RepetitionInterval));
    const qint64 duration = interval > 0 ? isoDurationSeconds(t.RepetitionDuration) : 0; // -1: no end
    const qint64 startDay = floorDiv(startS, 86400);
    const qint64 timeOfDay = startS - startDay * 86400;
    const qint64 nowDay = floorDiv(nowS, 86400);

    qint64 best = std::numeric_limits<qint64>::max();
    // The first run of one base occurrence after now.
    auto consider = [&](qint64 base) {
        if (base < startS || base > endS)
            return;
        qint64 next = base;
        if (base <= nowS) {
            if (interval <= 0)
                return;
            const qint64 k = (nowS - base) / interval + 1;
            if (duration >= 0 && k * interval >= duration)
                return;
            next = base + k * interval;
        }
        if (next <= endS && next < best)
            best = next;
    };

    if (t.Type == TaskTriggerTime) {
        consider(startS);
        return best == std::numeric_limits<qint64>::max() ? 0 : fromSecs(best);
    }

    // Base days from where an earlier occurrence may still repeat into the future.
    qint64 firstDay = startDay;
    if (duration >= 0)
        firstDay = qMax(startDay, nowDay - duration / 86400 - 1);
    else
        firstDay = qMax(startDay, nowDay - 3660);
    const qint64 lastDay = qMax(nowDay, startDay) + 366 * 9;
    const qint64 startSunday = startDay - dateOfDay(startDay).dayOfWeek() % 7;
    for (qint64 day = firstDay; day <= lastDay; ++day) {
        const qint64 base = day * 86400 + timeOfDay;
        if (base > endS)
            break;
        const QDate date = dateOfDay(day);
        const int dow = date.dayOfWeek() % 7; // 0 Sunday
        bool fires = false;
        switch (t.Type) {
        case TaskTriggerDaily:
            fires = (day - startDay) % qMax<qint64>(1, t.DaysInterval) == 0;
            break;
        case TaskTriggerWeekly: {
            const qint64 week = (day - dow - startSunday) / 7;
            fires = (t.DaysOfWeek & (1u << dow)) && week % qMax<qint64>(1, t.WeeksInterval) == 0;
            break;
        }
        case TaskTriggerMonthly: {
            if (!(t.MonthsOfYear & (1u << (date.month() - 1))))
                break;
            const bool last = date.day() == date.daysInMonth();
            fires = (t.DaysOfMonth & (1u << (date.day() - 1)))
                    || (last && ((t.DaysOfMonth & 0x80000000u) || t.RunOnLastDayOfMonth));
            break;
        }
        case TaskTriggerMonthlyDow: {
            if (!(t.MonthsOfYear & (1u << (date.month() - 1))) || !(t.DaysOfWeek & (1u << dow)))
                break;
            const int week = (date.day() - 1) / 7;
            const bool lastWeek = date.day() + 7 > date.daysInMonth();
            fires = (week < 4 && (t.WeeksOfMonth & (1u << week)))
                    || (lastWeek && (t.RunOnLastWeekOfMonth || (t.WeeksOfMonth & 0x10)));
            break;
        }
        default:
            break;
        }
        if (!fires)
            continue;
        consider(base);
        if (base > nowS)
            break; // later bases only give later runs
    }
    return best == std::numeric_limits<qint64>::max() ? 0 : fromSecs(best);
}

double nextRunTime(const TaskDefinition &def, double now)
{
    if (!def.Settings.Enabled)
        return 0;
    double best = 0;
    for (const TaskTrigger &t : def.Triggers) {
        const double n = nextTriggerTime(t, now);
        if (n > 0 && (best == 0 || n < best))
            best = n;
    }
    return best;
}

// ---- The store ----------------------------------------------------------------------------------

namespace {

QString storeRoot()
{
    QMutexLocker lock(&g_mutex);
    if (!g_storeOverride.isEmpty())
        return g_storeOverride;
    const QString env = qEnvironmentVariable("ORVANE_TASKS");
    if (!env.isEmpty())
        return env;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/orvane/tasks");
}

bool validName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.size() > 200)
        return false;
    for (const QChar c : name)
        if (c.unicode() < 32 || QStringLiteral("\\/:*?\"<>|").contains(c))
            return false;
    return !name.endsWith(QLatin1Char(' ')) && !name.endsWith(QLatin1Char('.'));
}

// Host folder of a folder path, found without regard to case; empty when it does not exist.
QString hostFolder(const QString &folderPath)
{
    QString dir = storeRoot();
    const QStringList parts = folderPath.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    for (const QString &p : parts) {
        if (!validName(p))
            return QString();
        const QStringList entries = QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QString found;
        for (const QString &e : entries)
            if (e.compare(p, Qt::CaseInsensitive) == 0) {
                found = e;
                break;
            }
        if (found.isEmpty())
            return QString();
        dir += QLatin1Char('/') + found;
    }
    return QFileInfo(dir).isDir() ? dir : QString();
}

QString folderPathText(const QString &folderPath)
{
    const QStringList parts = folderPath.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    return QLatin1Char('\\') + parts.join(QLatin1Char('\\')) + (parts.isEmpty() ? QString() : QStringLiteral("\\"));
}

// The stored name of a task in a host folder (its letter case); empty when there is none.
QString storedName(const QString &dir, const QString &name)
{
    const QStringList files = QDir(dir).entryList({QStringLiteral("*.xml")}, QDir::Files);
    for (const QString &f : files) {
        const QString n = f.left(f.size() - XmlExt.size());
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return n;
    }
    return QString();
}

// One lock of the store for changes and state updates, across processes.
class StoreLock
{
public:
    StoreLock()
    {
        const QByteArray p = QFile::encodeName(storeRoot() + QStringLiteral("/.lock"));
        m_fd = ::open(p.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd >= 0)
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~StoreLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    StoreLock(const StoreLock &) = delete;
    StoreLock &operator=(const StoreLock &) = delete;

private:
    int m_fd = -1;
};

// Every step of the save is checked (write, flush, sync, close, rename): on a failure the old
// file stays whole and the result is the HRESULT of the failure.
quint32 writeAtomically(const QString &file, const QByteArray &data)
{
    return hresultFromWin32(saveHostFile(file, data, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
}

QString decodeXmlBytes(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16BE).decode(bytes.mid(2));
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    // Without byte-order mark: UTF-16LE when the second byte is zero, else UTF-8.
    if (bytes.size() >= 2 && bytes.at(0) != 0 && bytes.at(1) == 0)
        return QStringDecoder(QStringDecoder::Utf16LE).decode(bytes);
    return QString::fromUtf8(bytes);
}

QByteArray encodeXml(const QString &xml)
{
    QStringEncoder enc(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    return enc.encode(xml);
}

struct Instance
{
    qint64 pid = 0;
    QString start;      // the process's start time in clock ticks
    QString result;     // name of the file the run leaves its exit code in
};

struct RunState
{
    double lastRunTime = 0;
    quint32 lastResult = SchedSTaskHasNotRun;
    int missedRuns = 0;
    QList<Instance> instances;
};

RunState readState(const QString &file)
{
    RunState s;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return s;
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    s.lastRunTime = o.value(QStringLiteral("lastRunTime")).toDouble();
    s.lastResult = quint32(o.value(QStringLiteral("lastResult")).toInteger(SchedSTaskHasNotRun));
    s.missedRuns = o.value(QStringLiteral("missedRuns")).toInt();
    for (const QJsonValue &v : o.value(QStringLiteral("instances")).toArray()) {
        const QJsonObject io = v.toObject();
        Instance i;
        i.pid = io.value(QStringLiteral("pid")).toInteger();
        i.start = io.value(QStringLiteral("start")).toString();
        i.result = io.value(QStringLiteral("result")).toString();
        s.instances.append(i);
    }
    return s;
}

bool writeState(const QString &file, const RunState &s)
{
    QJsonObject o;
    o.insert(QStringLiteral("lastRunTime"), s.lastRunTime);
    o.insert(QStringLiteral("lastResult"), qint64(s.lastResult));
    o.insert(QStringLiteral("missedRuns"), s.missedRuns);
    QJsonArray arr;
    for (const Instance &i : s.instances) {
        QJsonObject io;
        io.insert(QStringLiteral("pid"), i.pid);
        io.insert(QStringLiteral("start"), i.start);
        io.insert(QStringLiteral("result"), i.result);
        arr.append(io);
    }
    o.insert(QStringLiteral("instances"), arr);
    return writeAtomically(file, QJsonDocument(o).toJson()) == SOk;
}

// The start time of a live process (not a zombie) from /proc; empty when it is gone.
QString processStart(qint64 pid)
{
    if (pid <= 0)
        return QString();
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray stat = f.readAll();
    const int close = stat.lastIndexOf(')');
    if (close < 0)
        return QString();
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // fields[0] is the state (field 3 of the line), the start time is field 22.
    if (fields.size() < 20 || fields.at(0) == "Z" || fields.at(0) == "X")
        return QString();
    return QString::fromLatin1(fields.at(19));
}

// Folds ended instances into the state; true when something changed.
bool settleInstances(const QString &dir, RunState &s)
{
    bool changed = false;
    // The code an instance left (its file is put in place whole), taken and removed.
    auto takeResult = [](const QString &resultFile, quint32 *result) {
        QFile rf(resultFile);
        if (!rf.exists() || !rf.open(QIODevice::ReadOnly))
            return false;
        bool ok = false;
        const qint64 code = rf.readAll().trimmed().toLongLong(&ok);
        rf.close();
        QFile::remove(resultFile);
        *result = ok ? quint32(code) : SchedSTaskTerminated;
        return true;
    };
    for (int i = s.instances.size() - 1; i >= 0; --i) {
        const Instance inst = s.instances.at(i);
        const QString resultFile = dir + QLatin1Char('/') + inst.result;
        quint32 result = 0;
        if (takeResult(resultFile, &result)) {
            s.lastResult = result;
            s.instances.removeAt(i);
            changed = true;
        } else if (processStart(inst.pid) != inst.start) {
            // Gone: its code may have come between the two looks; else it ended from outside.
            s.lastResult = takeResult(resultFile, &result) ? result : SchedSTaskTerminated;
            s.instances.removeAt(i);
            changed = true;
        }
    }
    return changed;
}

quint32 checkService()
{
    return taskServiceState() == 4 ? SOk : SchedEServiceNotRunning;
}

QString userPart(const QString &account)
{
    const int p = account.lastIndexOf(QLatin1Char('\\'));
    return p < 0 ? account : account.mid(p + 1);
}

bool accountExists(const QString &user, uid_t *uid = nullptr, gid_t *gid = nullptr)
{
    const QByteArray name = user.toLocal8Bit();
    passwd pwbuf;
    passwd *pw = nullptr;
    std::vector<char> buf(16384);
    if (user.isEmpty() || ::getpwnam_r(name.constData(), &pwbuf, buf.data(), buf.size(), &pw) != 0 || !pw)
        return false;
    if (uid)
        *uid = pw->pw_uid;
    if (gid)
        *gid = pw->pw_gid;
    return true;
}

// Checks a logon as the process layer does: 0, 1326 (unknown user or wrong password) or 1314
// (no right to check another user's password).
quint32 checkLogon(const QString &user, const QString &password)
{
    if (!accountExists(user))
        return 1326;
    const bool self = user == currentUserName();
    if (::geteuid() != 0) {
        if (!self)
            return 1314;
        // The system's helper checks the password of the calling user.
        const char *helper = "/usr/sbin/unix_chkpwd";
        if (::access(helper, X_OK) != 0)
            return 1314;
        int in[2];
        if (::pipe2(in, O_CLOEXEC) != 0)
            return 1314;
        const QByteArray name = user.toLocal8Bit();
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(in[0], 0);
            const int devnull = ::open("/dev/null", O_WRONLY);
            if (devnull >= 0) {
                ::dup2(devnull, 1);
                ::dup2(devnull, 2);
            }
            ::execl(helper, helper, name.constData(), "nonull", static_cast<char *>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        QByteArray pass = password.toUtf8();
        pass.append('\0');
        if (pid > 0)
            [[maybe_unused]] ssize_t w = ::write(in[1], pass.constData(), pass.size());
        explicit_bzero(pass.data(), pass.size());
        ::close(in[1]);
        if (pid < 0)
            return 1314;
        int st = 0;
        while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
        }
        return WIFEXITED(st) && WEXITSTATUS(st) == 0 ? 0 : 1326;
    }
    const QByteArray name = user.toLocal8Bit();
    QByteArray hash;
    {
        spwd spbuf;
        spwd *sp = nullptr;
        std::vector<char> sbuf(16384);
        if (::getspnam_r(name.constData(), &spbuf, sbuf.data(), sbuf.size(), &sp) == 0 && sp && sp->sp_pwdp)
            hash = QByteArray(sp->sp_pwdp);
    }
    if (hash.isEmpty())
        return 1326;
    auto cd = std::make_unique<crypt_data>();
    memset(cd.get(), 0, sizeof(crypt_data));
    QByteArray pass = password.toUtf8();
    const char *res = ::crypt_r(pass.constData(), hash.constData(), cd.get());
    const bool ok = res && res[0] != '*' && hash == QByteArray(res);
    explicit_bzero(cd.get(), sizeof(crypt_data));
    explicit_bzero(pass.data(), pass.size());
    return ok ? 0 : 1326;
}

RegisteredTaskInfo loadTask(const QString &folderPath, const QString &dir, const QString &name, double now)
{
    RegisteredTaskInfo info;
    info.Name = name;
    info.Path = folderPathText(folderPath) + name;
    QFile f(dir + QLatin1Char('/') + name + XmlExt);
    if (f.open(QIODevice::ReadOnly))
        info.Xml = decodeXmlBytes(f.readAll());
    taskDefinitionFromXml(info.Xml, info.Definition);
    const QString stateFile = dir + QLatin1Char('/') + name + StateExt;
    RunState s = readState(stateFile);
    if (!s.instances.isEmpty()) {
        StoreLock lock;
        s = readState(stateFile);
        if (settleInstances(dir, s))
            writeState(stateFile, s);
    }
    info.LastRunTime = s.lastRunTime;
    info.LastTaskResult = s.lastResult;
    info.MissedRuns = s.missedRuns;
    if (!info.Definition.Settings.Enabled)
        info.State = TaskStateDisabled;
    else if (!s.instances.isEmpty())
        info.State = TaskStateRunning;
    else
        info.State = TaskStateReady;
    info.NextRunTime = nextRunTime(info.Definition, now);
    return info;
}

struct Located
{
    QString dir;
    QString name;
};

quint32 locate(const QString &folderPath, const QString &name, Located &loc)
{
    if (const quint32 e = checkService())
        return e;
    loc.dir = hostFolder(folderPath);
    if (loc.dir.isEmpty())
        return HrPathNotFound;
    if (!validName(name))
        return HrFileNotFound;
    loc.name = storedName(loc.dir, name);
    return loc.name.isEmpty() ? HrFileNotFound : SOk;
}

// Ends the process group of an instance: first asked, then forced.
void endInstance(const Instance &inst)
{
    if (processStart(inst.pid) != inst.start || inst.pid <= 1)
        return;
    ::kill(-pid_t(inst.pid), SIGTERM);
    for (int i = 0; i < 20; ++i) {
        if (processStart(inst.pid) != inst.start)
            return;
        QThread::msleep(50);
    }
    ::kill(-pid_t(inst.pid), SIGKILL);
}

} // namespace

void setTaskStoreFolder(const QString &hostFolder)
{
    QMutexLocker lock(&g_mutex);
    g_storeOverride = hostFolder;
}

QString taskStoreFolder() { return storeRoot(); }

quint32 taskServiceState()
{
    const QString root = storeRoot();
    if (!QDir().mkpath(root))
        return 1;
    ::chmod(QFile::encodeName(root).constData(), 0700);
    return ::access(QFile::encodeName(root).constData(), R_OK | W_OK | X_OK) == 0 ? 4 : 1;
}

quint32 taskFolderExists(const QString &folderPath)
{
    if (const quint32 e = checkService())
        return e;
    return hostFolder(folderPath).isEmpty() ? HrPathNotFound : SOk;
}

quint32 taskFolderTasks(const QString &folderPath, bool includeHidden, QList<RegisteredTaskInfo> &tasks)
{
    tasks.clear();
    if (const quint32 e = checkService())
        return e;
    const QString dir = hostFolder(folderPath);
    if (dir.isEmpty())
        return HrPathNotFound;
    const double now = localNow();
    QStringList files = QDir(dir).entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString &f : files) {
        const QString name = f.left(f.size() - XmlExt.size());
        if (!validName(name))
            continue;
        RegisteredTaskInfo info = loadTask(folderPath, dir, name, now);
        if (info.Definition.Settings.Hidden && !includeHidden)
            continue;
        tasks.append(info);
    }
    return SOk;
}

quint32 taskFolderSubFolders(const QString &folderPath, QStringList &names)
{
    names.clear();
    if (const quint32 e = checkService())
        return e;
    const QString dir = hostFolder(folderPath);
    if (dir.isEmpty())
        return HrPathNotFound;
    for (const QString &d : QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase))
        if (validName(d))
            names.append(d);
    return SOk;
}

quint32 createTaskFolder(const QString &folderPath, const QString &name)
{
    if (const quint32 e = checkService())
        return e;
    const QString dir = hostFolder(folderPath);
    if (dir.isEmpty())
        return HrPathNotFound;
    if (!validName(name))
        return HrInvalidName;
    StoreLock lock;
    for (const QString &d : QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (d.compare(name, Qt::CaseInsensitive) == 0)
            return HrAlreadyExists;
    return QDir(dir).mkdir(name) ? SOk : HrAccessDenied;
}

quint32 deleteTaskFolder(const QString &folderPath, const QString &name)
{
    if (const quint32 e = checkService())
        return e;
    const QString dir = hostFolder(folderPath + QLatin1Char('\\') + name);
    if (dir.isEmpty() || !validName(name))
        return HrFileNotFound;
    StoreLock lock;
    if (!QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty())
        return HrDirNotEmpty;
    return QDir().rmdir(dir) ? SOk : HrAccessDenied;
}

quint32 getRegisteredTask(const QString &folderPath, const QString &name, RegisteredTaskInfo &task)
{
    Located loc;
    if (const quint32 e = locate(folderPath, name, loc))
        return e;
    task = loadTask(folderPath, loc.dir, loc.name, localNow());
    return SOk;
}

quint32 registerTask(const QString &folderPath, const QString &name, const TaskDefinition &def, int flags,
                     const QString &userId, const QString &password, int logonType)
{
    if (const quint32 e = checkService())
        return e;
    const QString dir = hostFolder(folderPath);
    if (dir.isEmpty())
        return HrPathNotFound;
    if (!validName(name))
        return HrInvalidName;
    if (def.Actions.isEmpty())
        return SchedEMissingNode;
    if (logonType < TaskLogonNone || logonType > TaskLogonInteractiveTokenOrPassword)
        return HrInvalidArg;

    TaskDefinition stored = def;
    stored.LogonType = logonType;
    if (logonType == TaskLogonGroup) {
        stored.GroupId = userId.isEmpty() ? def.GroupId : userId;
        stored.UserId.clear();
        if (stored.GroupId.isEmpty())
            return HrNoneMapped;
    } else if (logonType == TaskLogonServiceAccount) {
        stored.UserId = userId.isEmpty() ? def.UserId : userId;
        if (stored.UserId.isEmpty())
            return HrNoneMapped;
    } else {
        stored.UserId = !userId.isEmpty() ? userId : !def.UserId.isEmpty() ? def.UserId : currentUserName();
        const QString user = userPart(stored.UserId);
        const bool needsPassword = logonType == TaskLogonPassword
                                   || (logonType == TaskLogonInteractiveTokenOrPassword && !password.isEmpty());
        if (needsPassword) {
            if (password.isEmpty())
                return HrLogonFailure;
            const quint32 e = checkLogon(user, password);
            if (e == 1314)
                return HrPrivilegeNotHeld;
            if (e != 0)
                return HrLogonFailure;
        } else if (!accountExists(user)) {
            return HrNoneMapped;
        }
    }

    StoreLock lock;
    const QString existing = storedName(dir, name);
    if (!existing.isEmpty() && !(flags & TaskUpdate))
        return HrAlreadyExists;
    if (existing.isEmpty() && !(flags & TaskCreate))
        return HrFileNotFound;
    const QString fileName = existing.isEmpty() ? name : existing;
    stored.URI = folderPathText(folderPath) + fileName;
    if (const quint32 e = writeAtomically(dir + QLatin1Char('/') + fileName + XmlExt, encodeXml(taskDefinitionToXml(stored))))
        return e;
    const QString stateFile = dir + QLatin1Char('/') + fileName + StateExt;
    if (!QFileInfo::exists(stateFile))
        writeState(stateFile, RunState());
    return SOk;
}

quint32 deleteTask(const QString &folderPath, const QString &name)
{
    Located loc;
    if (const quint32 e = locate(folderPath, name, loc))
        return e;
    StoreLock lock;
    const QString base = loc.dir + QLatin1Char('/') + loc.name;
    if (!QFile::remove(base + XmlExt))
        return HrAccessDenied;
    QFile::remove(base + StateExt);
    for (const QString &f : QDir(loc.dir).entryList({loc.name + RunMark + QLatin1Char('*')}, QDir::Files))
        QFile::remove(loc.dir + QLatin1Char('/') + f);
    return SOk;
}

quint32 setTaskEnabled(const QString &folderPath, const QString &name, bool enabled)
{
    Located loc;
    if (const quint32 e = locate(folderPath, name, loc))
        return e;
    StoreLock lock;
    const QString file = loc.dir + QLatin1Char('/') + loc.name + XmlExt;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return HrAccessDenied;
    TaskDefinition def;
    if (const quint32 e = taskDefinitionFromXml(decodeXmlBytes(f.readAll()), def))
        return e;
    f.close();
    def.Settings.Enabled = enabled;
    return writeAtomically(file, encodeXml(taskDefinitionToXml(def)));
}

quint32 runTask(const QString &folderPath, const QString &name, const QStringList &parameters)
{
    Located loc;
    if (const quint32 e = locate(folderPath, name, loc))
        return e;
    const RegisteredTaskInfo info = loadTask(folderPath, loc.dir, loc.name, localNow());
    const TaskDefinition &def = info.Definition;
    if (!def.Settings.Enabled)
        return SchedETaskDisabled;
    if (!def.Settings.AllowDemandStart)
        return HrAccessDenied;

    StoreLock lock;
    const QString stateFile = loc.dir + QLatin1Char('/') + loc.name + StateExt;
    RunState state = readState(stateFile);
    settleInstances(loc.dir, state);
    if (!state.instances.isEmpty()) {
        if (def.Settings.MultipleInstances == TaskInstancesStopExisting) {
            for (const Instance &i : state.instances)
                endInstance(i);
            state.instances.clear();
        } else if (def.Settings.MultipleInstances != TaskInstancesParallel) {
            writeState(stateFile, state);
            return SOk; // one instance runs already: the new start is dropped
        }
    }
    auto fail = [&](quint32 hr) {
        state.lastRunTime = localNow();
        state.lastResult = hr;
        writeState(stateFile, state);
        return hr;
    };

    // The account: the current user, or as root any other.
    QStringList prefix;
    const QString user = userPart(def.UserId);
    if (def.LogonType != TaskLogonGroup && def.LogonType != TaskLogonServiceAccount && !user.isEmpty()
        && user != currentUserName()) {
        uid_t uid = 0;
        gid_t gid = 0;
        if (!accountExists(user, &uid, &gid))
            return fail(HrNoneMapped);
        if (::geteuid() != 0)
            return fail(HrPrivilegeNotHeld);
        prefix << QStringLiteral("/usr/bin/setpriv") << QStringLiteral("--reuid=%1").arg(uid)
               << QStringLiteral("--regid=%1").arg(gid) << QStringLiteral("--init-groups")
               << QStringLiteral("--reset-env") << QStringLiteral("--");
    }

    // The programs, their arguments and folders, checked before anything starts.
    QStringList scriptArgs;
    int execCount = 0;
    for (const TaskAction &a : def.Actions) {
        if (a.Type != TaskActionExec)
            continue;
        ++execCount;
        QString args = a.Arguments;
        for (int i = parameters.size() - 1; i >= 0; --i)
            args.replace(QStringLiteral("$(Arg%1)").arg(i), parameters.at(i), Qt::CaseInsensitive);
        args = expandEnvironmentStrings(args);
        const QString program = expandEnvironmentStrings(a.Path);
        QString hostDir = QDir::homePath();
        if (!a.WorkingDirectory.isEmpty()) {
            const QString wd = expandEnvironmentStrings(a.WorkingDirectory);
            hostDir = wd.startsWith(QLatin1Char('/')) ? wd : toHostPath(wd);
            if (hostDir.isEmpty() || !QFileInfo(hostDir).isDir())
                return fail(HrDirectory);
        }
        const QString hostProgram = FindProgram(program, hostDir);
        if (hostProgram.isEmpty())
            return fail(HrFileNotFound);
        QStringList argv = CommandLineToArgv(QuoteArgument(program) + QLatin1Char(' ') + args);
        argv[0] = hostProgram;
        argv = prefix + argv;
        scriptArgs << hostDir << QString::number(argv.size()) << argv;
    }
    if (execCount == 0)
        return fail(HrNotSupported);

    const QString resultName = loc.name + RunMark + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Runs the actions one after the other and leaves the exit code of the last one.
    static const QString script = QStringLiteral(
        "r=$1; shift; a=(\"$@\"); i=0; s=0; n=${#a[@]}\n"
        "while [ \"$i\" -lt \"$n\" ]; do d=${a[i]}; c=${a[i+1]}; p=(\"${a[@]:i+2:c}\"); i=$((i+2+c))\n"
        "  (cd -- \"$d\" && exec \"${p[@]}\"); s=$?\n"
        "done\n"
        "printf '%d\\n' \"$s\" > \"$r.tmp\" && mv -f -- \"$r.tmp\" \"$r\"\n");
    StartupInfo si;
    si.ApplicationName = QStringLiteral("/bin/bash");
    si.CommandLine = ArgvToCommandLine(QStringList{QStringLiteral("bash"), QStringLiteral("-c"), script,
                                                   QStringLiteral("orvane-task"), loc.dir + QLatin1Char('/') + resultName}
                                       + scriptArgs);
    si.NullStdHandles = true;
    ProcessHandle process;
    if (const quint32 e = CreateProcess(si, process))
        return fail(hresultFromWin32(e));
    Instance inst;
    inst.pid = ProcessId(process);
    inst.start = processStart(inst.pid);
    inst.result = resultName;
    CloseProcess(process);
    if (inst.start.isEmpty()) {
        // Ended at once: its code may already be there.
        inst.start = QStringLiteral("-");
    }
    state.instances.append(inst);
    state.lastRunTime = localNow();
    state.lastResult = SchedSTaskRunning;
    settleInstances(loc.dir, state);
    writeState(stateFile, state);
    return SOk;
}

quint32 stopTask(const QString &folderPath, const QString &name)
{
    Located loc;
    if (const quint32 e = locate(folderPath, name, loc))
        return e;
    StoreLock lock;
    const QString stateFile = loc.dir + QLatin1Char('/') + loc.name + StateExt;
    RunState state = readState(stateFile);
    settleInstances(loc.dir, state);
    if (!state.instances.isEmpty()) {
        for (const Instance &i : state.instances) {
            endInstance(i);
            QFile::remove(loc.dir + QLatin1Char('/') + i.result);
        }
        state.instances.clear();
        state.lastResult = SchedSTaskTerminated;
    }
    writeState(stateFile, state);
    return SOk;
}

} // namespace win
