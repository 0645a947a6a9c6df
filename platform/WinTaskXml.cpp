// The Task Scheduler 2.0 XML of a task definition, written and read.
#include "WinTaskService.h"

#include "WinError.h"

#include <QXmlStreamReader>
#include <QRegularExpression>
#include <QXmlStreamWriter>

#include <memory>
#include <vector>

namespace win {

namespace {

// Written only as the default namespace of the root element. Reading goes by local names, so XML
// with another namespace, or with none, is taken as well.
const QString TaskNamespace = QStringLiteral("http://schemas.microsoft.com/windows/2004/02/mit/task");

// The index is the bit number in a DaysOfWeek mask, so the order matters: bit 0 is Sunday, bit 6
// is Saturday. writeDays and readDays share this table.
const char *const DayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
// Indexed by bit number like DayNames, with bit 0 for January and bit 11 for December.
const char *const MonthNames[12] = {"January", "February", "March", "April", "May", "June",
                                    "July", "August", "September", "October", "November", "December"};
} // namespace

// ---- XML ----------------------------------------------------------------------------------------

namespace {

// XML Schema booleans are lower case, and XNode::flag compares case-sensitively when it reads them
// back.
QString boolText(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

// Leaves out an element whose value is empty, so an unset optional field simply has no element.
// Callers pass always where the element must appear whatever its value, as for booleans and
// numbers.
void textElement(QXmlStreamWriter &w, const char *name, const QString &value, bool always = false)
{
    if (always || !value.isEmpty())
        w.writeTextElement(QLatin1String(name), value);
}

// An element that carries its id as an attribute when it has one.
void startElementWithId(QXmlStreamWriter &w, const char *name, const QString &id)
{
    w.writeStartElement(QLatin1String(name));
    // The attribute has to go out before any child or text. The element stays open, and the caller
    // must close it with writeEndElement.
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
    // textElement drops an empty value, so a definition without a known logon type gets no
    // LogonType element.
    default: return QString();
    }
}

// Inverts logonTypeText by trying the numbers 1 to 6, so a type added there is read back only when
// its number lies in this range.
int logonTypeOf(const QString &s)
{
    for (int t = 1; t <= 6; ++t)
        if (s == logonTypeText(t))
            return t;
    // Reached for missing as well as unknown text; taskDefinitionFromXml then looks at GroupId
    // before it settles for this value.
    return TaskLogonNone;
}

// The index is the value of MultipleInstances. Writing clamps to 0..3 before indexing, and reading
// searches the same table, so a new policy needs both bounds changed.
const char *const InstanceNames[4] = {"Parallel", "Queue", "IgnoreNew", "StopExisting"};

// Each set bit becomes an empty element named after the day: mask 0x22 has bits 1 and 5 and gives
// Monday and Friday. A zero mask still writes an empty DaysOfWeek, and bits above 6 are ignored.
void writeDays(QXmlStreamWriter &w, quint16 mask)
{
    w.writeStartElement(QStringLiteral("DaysOfWeek"));
    for (int i = 0; i < 7; ++i)
        if (mask & (1u << i))
            w.writeEmptyElement(QLatin1String(DayNames[i]));
    w.writeEndElement();
}

// Works like writeDays over twelve bits: mask 0x0801 gives January and December.
void writeMonths(QXmlStreamWriter &w, quint16 mask)
{
    w.writeStartElement(QStringLiteral("Months"));
    for (int i = 0; i < 12; ++i)
        if (mask & (1u << i))
            w.writeEmptyElement(QLatin1String(MonthNames[i]));
    w.writeEndElement();
}

// Writes one trigger in three steps: the element name chosen by type, the fields shared by the
// trigger types, then those of the one type. An unsupported type returns before anything is
// opened, which keeps the start and end calls paired.
void writeTrigger(QXmlStreamWriter &w, const TaskTrigger &t)
{
    const char *element = nullptr;
    switch (t.Type) {
    case TaskTriggerEvent: element = "EventTrigger"; break;
    case TaskTriggerTime: element = "TimeTrigger"; break;
    // The four calendar types share one element name. Only the ScheduleBy... child written further
    // down tells them apart, and readTrigger relies on it.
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
    // The interval decides whether there is a repetition at all; a duration without an interval is
    // not written.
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
        // Written as the plain number, which readTrigger takes back with XNode::number.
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
        // Bits 0 to 30 stand for days 1 to 31, and bit 31 is kept for the last day. A mask of
        // 0x80004001 gives the days 1, 15 and Last.
        for (int i = 0; i < 31; ++i)
            if (t.DaysOfMonth & (1u << i))
                w.writeTextElement(QStringLiteral("Day"), QString::number(i + 1));
        // The last day can be asked for by bit 31 or by the flag. Testing both together writes a
        // single Last even when both are set.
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
        // Bits 0 to 3 stand for weeks 1 to 4, so 0x05 gives weeks 1 and 3. The last week comes
        // from bit 4 or from its own flag, again written once.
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

// Each known case opens its element and leaves it open for the shared writeEndElement at the end.
// The default case must return, since that call would otherwise close the surrounding Actions
// element.
void writeAction(QXmlStreamWriter &w, const TaskAction &a)
{
    switch (a.Type) {
    case TaskActionExec:
        startElementWithId(w, "Exec", a.Id);
        // Command, like ClassId below, is written even when empty; the other fields of an action
        // appear only when they hold text.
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
        // A message keeps its text in MessageBody, apart from the Body of an e-mail, though both
        // use an element named Body. readAction makes the same distinction.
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
    // The local name, without a namespace prefix.
    QString name;
    // Character data directly inside this element, not that of its children. It includes the line
    // breaks and indentation between children, which is why the accessors trim it.
    QString text;
    QHash<QString, QString> attrs;
    // Children are held by value in document order, so a node owns its whole subtree.
    QList<XNode> children;

    // Looks at direct children only and returns the first match, so later duplicates are ignored.
    // The pointer goes into the children list and is valid only while the tree lives and that list
    // is unchanged.
    const XNode *child(const char *n) const
    {
        for (const XNode &c : children)
            if (c.name == QLatin1String(n))
                return &c;
        return nullptr;
    }
    // A missing element and an empty one both give an empty string; use has() where the difference
    // counts.
    QString value(const char *n) const
    {
        const XNode *c = child(n);
        return c ? c->text.trimmed() : QString();
    }
    bool has(const char *n) const { return child(n) != nullptr; }
    // The default applies only to a missing element. One that is present but holds anything except
    // "true" or "1", even nothing, counts as false.
    bool flag(const char *n, bool def) const
    {
        const XNode *c = child(n);
        if (!c)
            return def;
        const QString v = c->text.trimmed();
        return v == QLatin1String("true") || v == QLatin1String("1");
    }
    // Falls back to the default for a missing element, for text that is not a number and for one
    // that does not fit an int.
    int number(const char *n, int def) const
    {
        bool ok = false;
        const int v = value(n).toInt(&ok);
        return ok ? v : def;
    }
};

// Reads one element with its subtree by recursion. Each call consumes the input up to its own end
// element, so an end element seen in the loop always belongs to this node and not to a child.
// Returns false when the input ends or breaks before that.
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
            // Appended, not assigned, because text can arrive in several pieces, for example
            // around a child element or a comment.
            node.text += r.text();
        } else if (r.isEndElement()) {
            return true;
        }
    }
    return false;
}

// The reverse of writeDays. A null node, meaning no DaysOfWeek element, gives 0; unknown names are
// skipped, and a repeated day sets the same bit again.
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

// Follows the rules of readDays, with January in bit 0.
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

// Reads the shared fields, and also those that only some types use; where the element is missing
// they become empty. Without a Repetition element the repetition fields keep the values that
// readTrigger has just reset.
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

// Maps the element name to a type, reads the shared fields, then refines calendar triggers by
// their schedule child. Returns false for an unknown element, which the caller skips without
// failing the whole document.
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
    // At this point Daily means no more than "CalendarTrigger"; every other type is complete. The
    // schedule child decides the final type, and without a known one the trigger stays daily.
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
        // The reverse of the writer's mapping: "15" sets bit 14, and "Last" sets both bit 31 and
        // the flag, so code that looks at either one sees it. Text that is not a number converts
        // to 0 and fails the range test.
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
        // Weeks 1 to 4 set bits 0 to 3, while "Last" is reported through the flag alone, without
        // bit 4.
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

// Fills the action for one of the four known elements. For another name it returns false, with the
// action reset except for its id, and the caller must not use it.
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

// Builds the document from top to bottom with one writer, so each section must be closed before
// the next begins. Out-of-range numbers are clamped or mapped, not reported; there is no failure
// result.
QString taskDefinitionToXml(const TaskDefinition &def)
{
    QString out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    // The writer appends to this string, so the declaration has to be in place before the first
    // element. It is put in by hand to name UTF-16.
    out = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n");
    w.writeStartElement(QStringLiteral("Task"));
    // Compatibility becomes the minor version within 0..4: 2 gives "1.2", while 9 is clamped to
    // "1.4".
    w.writeAttribute(QStringLiteral("version"), QStringLiteral("1.%1").arg(qBound(0, def.Settings.Compatibility, 4)));
    // Has to follow the start of Task directly, while its start tag can still take attributes.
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
    // The same fallback name is used for the Context of Actions below. The two must agree, since
    // Context refers to the principal by this id.
    w.writeAttribute(QStringLiteral("id"), def.PrincipalId.isEmpty() ? QStringLiteral("Author") : def.PrincipalId);
    textElement(w, "UserId", def.UserId);
    textElement(w, "GroupId", def.GroupId);
    textElement(w, "DisplayName", def.DisplayName);
    textElement(w, "LogonType", logonTypeText(def.LogonType));
    // Only 1 asks for the highest level; any other number is written as LeastPrivilege.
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
    // The Task Scheduler takes PT0S as no time limit. Leaving the element out would bring in its
    // default limit instead, so an empty value is spelled out.
    textElement(w, "ExecutionTimeLimit", s.ExecutionTimeLimit.isEmpty() ? QStringLiteral("PT0S") : s.ExecutionTimeLimit, true);
    textElement(w, "DeleteExpiredTaskAfter", s.DeleteExpiredTaskAfter);
    textElement(w, "Priority", QString::number(s.Priority), true);
    // Either value alone is enough for the element. The count is then always written, the interval
    // only when set.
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

// Parses the whole text into an XNode tree first and picks the fields by name afterwards, so the
// order of elements does not matter and unknown ones are ignored. Everything is collected in a
// local definition; on SchedEMalformedXml the caller's def is untouched.
quint32 taskDefinitionFromXml(const QString &xml, TaskDefinition &def)
{
    // The declaration names the encoding of the bytes the text came from; the text itself is
    // read as it stands.
    QString text = xml;
    // Also takes white space ahead of the declaration, which the XML reader would refuse there.
    static const QRegularExpression decl(QStringLiteral("^\\s*<\\?xml[^>]*\\?>"));
    text.remove(decl);
    QXmlStreamReader r(text);
    XNode root;
    bool found = false;
    // Skips comments and the like up to the first start element, which is the root; readNode then
    // consumes all of it.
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
    // Reads on behind the root so that trailing content that is not well-formed, such as a second
    // root element, is found as an error too.
    while (!r.atEnd())
        r.readNext();
    if (r.hasError() || root.name != QLatin1String("Task"))
        return SchedEMalformedXml;

    TaskDefinition d;
    const QString version = root.attrs.value(QStringLiteral("version"));
    // "1.3" gives 3 and "1.10" is clamped to 4. A missing version or another major number leaves
    // the default of TaskSettings.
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
            // The default covers a missing attribute and matches the name the writer uses for an
            // empty PrincipalId. Only the first Principal is read.
            d.PrincipalId = p->attrs.value(QStringLiteral("id"), QStringLiteral("Author"));
            d.UserId = p->value("UserId");
            d.GroupId = p->value("GroupId");
            d.DisplayName = p->value("DisplayName");
            d.LogonType = logonTypeOf(p->value("LogonType"));
            // A group principal may come without a LogonType; a GroupId is then enough to tell the
            // type.
            if (d.LogonType == TaskLogonNone && !d.GroupId.isEmpty())
                d.LogonType = TaskLogonGroup;
            d.RunLevel = p->value("RunLevel") == QLatin1String("HighestAvailable") ? 1 : 0;
        }
    if (const XNode *s = root.child("Settings")) {
        TaskSettings &st = d.Settings;
        const QString mi = s->value("MultipleInstancesPolicy");
        // An unknown or missing policy matches nothing and leaves the initial value.
        for (int i = 0; i < 4; ++i)
            if (mi == QLatin1String(InstanceNames[i]))
                st.MultipleInstances = i;
        // These defaults stand for single elements missing inside Settings. When Settings itself
        // is missing, the initial values of TaskSettings stay.
        st.DisallowStartIfOnBatteries = s->flag("DisallowStartIfOnBatteries", true);
        st.StopIfGoingOnBatteries = s->flag("StopIfGoingOnBatteries", true);
        st.AllowHardTerminate = s->flag("AllowHardTerminate", true);
        st.StartWhenAvailable = s->flag("StartWhenAvailable", false);
        st.RunOnlyIfNetworkAvailable = s->flag("RunOnlyIfNetworkAvailable", false);
        if (const XNode *idle = s->child("IdleSettings")) {
            // has() keeps the initial duration when the element is missing, whereas a present but
            // empty element replaces it.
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
        // Keeps the initial limit when the element is missing. A written PT0S comes back as that
        // text, not as an empty string.
        if (s->has("ExecutionTimeLimit"))
            st.ExecutionTimeLimit = s->value("ExecutionTimeLimit");
        st.DeleteExpiredTaskAfter = s->value("DeleteExpiredTaskAfter");
        st.Priority = s->number("Priority", 7);
        if (const XNode *rf = s->child("RestartOnFailure")) {
            st.RestartInterval = rf->value("Interval");
            st.RestartCount = rf->number("Count", 0);
        }
    }
    // The writer escapes markup in Data, so it comes back here as plain text, trimmed at both
    // ends.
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

} // namespace win
