// One interactive orvane per user. A start decides here, before any window exists, whether it
// is the first instance (it then listens for the messages of later starts), a batch start that
// runs on its own ("force", "clean", "restore", "verify", "showlog", "directory", "edit", "end",
// "ini", "portable"), or a second start: that one brings the running program to the front, hands
// a task file over to it (after the start question for a backup task) or runs the backup itself
// when the question says so, and otherwise ends. A second "auto" start ends silently.
//
// "elevate" has no counterpart here: the program never restarts itself with other rights; the
// option is left out of the argument text and has no other effect.
#pragma once

#include "platform/WinInstance.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

struct TCmdLineContext;
struct TProgramIdentity;

// "Orvane" and the program's version without its last part ("Orvane 6.3").
QString GetProgramTitle(const TProgramIdentity &program);

class TInstanceManager
{
public:
    // folder: where the marks lie (empty: the user's runtime folder).
    explicit TInstanceManager(const QString &folder = QString());
    ~TInstanceManager();

    // The start question of a second start for a backup task file (1 start, 6 edit, 7 show in
    // the main window, 2 cancel). Without one the start is cancelled: nobody can answer.
    std::function<int(const QString &taskFile)> AskStart;

    // The decision; false when this start ends now (with exit code 0). InstanceFlags then holds
    // the flags of the arguments, or only the run-here flag after the start question.
    bool Init(const QStringList &arguments, const TCmdLineContext &context);
    quint8 InstanceFlags = 0;
    QString ArgLine;
    bool IsFirst() const { return m_channel && m_channel->isFirst(); }

    // The first instance: the receivers of a hand-over (mode 1 show, 0 open) and of the call to
    // the front. A hand-over arriving before they are set is kept and delivered when they are.
    void SetHandlers(std::function<void(int mode, const QString &file)> handOver, std::function<void()> toFront);
    // Refusals of malformed messages (default: standard error).
    void SetRefusalLog(std::function<void(const QString &)> log);

    // The mark's name of the user of this process.
    static QString MarkName();

private:
    void deliver(const win::TInstanceMessage &message);

    QString m_folder;
    std::unique_ptr<win::SingleInstance> m_channel;
    std::function<void(int, const QString &)> m_handOver;
    std::function<void()> m_toFront;
    QList<win::TInstanceMessage> m_waiting;
};
