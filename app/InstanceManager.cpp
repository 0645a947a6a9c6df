/*
 * Decides at start-up whether this process becomes the listening instance, passes its work to the
 * running one, or works alone. Init reads the flags, claims the channel and, when another process
 * holds it, sends a task file or a call to the front. In the listening instance messages reach
 * deliver, which queues them until SetHandlers supplies the receivers. Init must run before
 * SetRefusalLog, which has no effect without a channel.
 */
#include "InstanceManager.h"
#include "CmdLine.h"

#include "foundation/FileUtils.h"
#include "foundation/InitProg.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "foundation/WinApiUtils.h"
#include "platform/WinPath.h"
#include "platform/WinSystem.h"

#include <QThread>

namespace {

// The first instance may still be making its channel: a second start tries for this long.
constexpr int ChannelWaitMs = 5000;

bool isToolTask(const QString &file)
{
    const QString ext = GetExt(file).toLower();
    return ext == QLatin1String("rsj") || ext == QLatin1String("cuj") || ext == QLatin1String("vfj");
}

// A task file argument as a whole Windows path (relative names against the current folder).
QString absoluteTaskArg(const QString &argument)
{
    const QString value = CmdPathValue(argument);
    if (value.isEmpty())
        return {};
    // Relative names are resolved in this process, because the running program may have a
    // different current folder.
    const QString here = win::currentDirectory();
    return here.isEmpty() ? value : ExpandRelativePath(AddPathDelimiter(here), value);
}

} // namespace

QString GetProgramTitle(const TProgramIdentity &program)
{
    QString version = GetProgVersion(program, 4, QStringLiteral("6.3.34"));
    // "6.3.34" has its last dot at index 3 and becomes "6.3"; a version without a dot stays whole.
    const int dot = version.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        version.truncate(dot);
    return QStringLiteral("Orvane ") + version;
}

TInstanceManager::TInstanceManager(const QString &folder)
    : m_folder(folder)
{
}

TInstanceManager::~TInstanceManager() = default;

QString TInstanceManager::MarkName() { return QStringLiteral("Orvane-") + GetUserSidText(); }

bool TInstanceManager::Init(const QStringList &arguments, const TCmdLineContext &context)
{
    InstanceFlags = GetCommandLineFlags(arguments, context, ArgLine);
    // Starts with work of their own run beside a running program and take no part.
    if ((InstanceFlags & (ifBatch | ifEdit | ifEnd | ifIni)) != 0)
        return true;
    m_channel = std::make_unique<win::SingleInstance>(MarkName(), m_folder);
    // The receiver is set before listening starts, so no message can arrive without one.
    m_channel->Received = [this](const win::TInstanceMessage &m) { deliver(m); };
    // An unusable channel does not keep the program from starting; it then runs without listening
    // for later starts.
    if (!m_channel->usable())
        return true;
    if (m_channel->claim()) {
        m_channel->listen();
        return true;
    }
    auto send = [this](const win::TInstanceMessage &m) {
        // the running program may not listen yet: it is asked again until the time is up
        for (int waited = 0; waited < ChannelWaitMs; waited += 100) {
            // At most 50 rounds, with pauses of 100 ms between them; time spent inside send is not
            // counted. A successful claim after a failed send means the other program has gone, so
            // the loop stops and the isFirst check at the end of Init takes over.
            if (m_channel->send(m, ChannelWaitMs))
                return true;
            if (!m_channel->claim() && waited + 100 < ChannelWaitMs)
                QThread::msleep(100);
            else
                break;
        }
        return false;
    };
    if (m_channel->isFirst()) {
        // the running program ended meanwhile: this start is the first now
        m_channel->listen();
        return true;
    }
    const QString arg = GetFirstParameter(arguments);
    QString file = arg.isEmpty() ? QString() : absoluteTaskArg(arg);
    if (!file.isEmpty() && FileExists(file)) {
        // 6 opens the file in the running program and is preset because tool tasks skip the
        // question. For a backup task 7 shows it, 2 cancels, and other answers run it here.
        int r = 6;
        if (!isToolTask(file) && (InstanceFlags & ifEdit) == 0) {
            file = AddExt(file, QStringLiteral("buj"), 0);
            r = AskStart ? AskStart(file) : 2;
        }
        if (r == 6 || r == 7) {
            win::TInstanceMessage m;
            m.Message = win::InstanceMsgCopyData;
            m.Data = 1;
            m.WParam = r == 7 ? 1 : 0;
            m.Text = file;
            send(m);
        } else if (r == 2) {
            return false;
        } else {
            // the backup runs in this process
            InstanceFlags = ifRunHere;
            // Dropping the channel keeps this process out of the instance handling while it runs
            // the backup. InstanceFlags now holds the run-here flag alone, so the flags from the
            // command line are gone.
            m_channel.reset();
            return true;
        }
    }
    // A start with any flag, such as "auto", does not call the running window to the front.
    if (InstanceFlags == 0) {
        win::TInstanceMessage m;
        m.Message = win::InstanceMsgToFront;
        send(m);
    }
    if (m_channel->isFirst()) {
        m_channel->listen();
        return true;
    }
    return false;
}

void TInstanceManager::SetHandlers(std::function<void(int, const QString &)> handOver, std::function<void()> toFront)
{
    m_handOver = std::move(handOver);
    m_toFront = std::move(toFront);
    // The queue is copied and emptied first, because deliver appends to m_waiting again when
    // handOver is empty; looping over the member itself would then change it underway.
    const QList<win::TInstanceMessage> waiting = m_waiting;
    m_waiting.clear();
    for (const win::TInstanceMessage &m : waiting)
        deliver(m);
}

void TInstanceManager::SetRefusalLog(std::function<void(const QString &)> log)
{
    if (m_channel)
        m_channel->Refused = std::move(log);
}

void TInstanceManager::deliver(const win::TInstanceMessage &message)
{
    // The hand-over receiver alone decides about queueing, so calls to the front wait for it too
    // and keep their order of arrival.
    if (!m_handOver) {
        m_waiting.append(message);
        return;
    }
    if (message.Message == win::InstanceMsgToFront) {
        if (m_toFront)
            m_toFront();
        return;
    }
    m_handOver(int(message.WParam), message.Text);
}
