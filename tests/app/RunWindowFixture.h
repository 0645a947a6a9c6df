// Real backup runs with their windows, in the test process: the controller starts a task file as
// the main window does, the engine runs it, the progress window shows it and the run's questions
// open their dialogs, which the modal driver answers. The end screen is closed with its "Done"
// button as soon as it shows.
#pragma once

#include "app/EngineRunService.h"
#include "app/RunControl.h"
#include "app/RunWindows.h"

#include "foundation/OrvUtils.h"
#include "foundation/ExtSysUtils.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "support/gui/ModalDriver.h"
#include "tasks/TaskFile.h"
#include "ui/ProgressWindow.h"
#include "foundation/ProgramContext.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QDirIterator>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace orvtest {

class RunWindowTest : public ::testing::Test
{
protected:
    RunWindowTest() : service(control) {}

    void SetUp() override
    {
        program.Settings.Directories.LogDir = QStringLiteral("C:\\logs");
        program.Settings.Directories.TempDir = QStringLiteral("C:\\tmp");
        program.Settings.OtherSettings.MaxWaitTime = 1;
        program.Settings.OtherSettings.MinPwdLength = 0;
        program.IniDir = QStringLiteral("C:\\cfg\\");
        program.DefaultLogName = QStringLiteral("C:\\cfg\\default.log");
        for (const char *d : {"cfg", "logs", "tmp", "Tasks"})
            QDir().mkpath(drives.host(QStringLiteral("C:\\") + QLatin1String(d)));
        service.SetWindows(&windows);
        control.SetRunService(&service);
        // The end screen waits for "Done": pressed as soon as it shows. Questions are answered
        // in the order they were queued, each once its box is the top modal window.
        // (a timer of its own: a timer is not fired again inside a loop its own slot runs)
        QObject::connect(&answerer, &QTimer::timeout, [this] {
            QWidget *m = QApplication::activeModalWidget();
            if (!m || !m->isVisible() || m == lastAnswered) {
                unanswered = 0;
                return;
            }
            if (!answers.isEmpty()) {
                lastAnswered = m;
                const auto fn = answers.takeFirst();
                ++answered;
                fn(m);
                return;
            }
            if (++unanswered > 500) { // 10 s: a question nobody expected
                ADD_FAILURE() << "unexpected question: " << m->windowTitle().toStdString();
                unanswered = 0;
                m->close();
            }
        });
        answerer.start(20);
        QObject::connect(&closer, &QTimer::timeout, [this] {
            TProgressWindow *w = windows.Progress();
            if (w->IsActive && !w->AutoUpdate && w->isVisible() && !w->Button->Cancel()) {
                endScreens << w->StatusLabel1->text();
                if (onEndScreen)
                    onEndScreen(w);
                endKinds << w->Button->text();
                if (endWithLog && w->ViewLog->isVisible())
                    w->ViewLogClick();
                else
                    w->ButtonClick();
            }
            // a question opened from here runs a loop of its own: no second call inside it
            if (during && !inDuring) {
                inDuring = true;
                during();
                inDuring = false;
            }
        });
        closer.start(20);
    }
    void TearDown() override
    {
        closer.stop();
        answerer.stop();
        orvtest::closeLeftoverWindows();
    }

    // A task that backs C:\data up into E:\backup with its verbose log C:\logs\<name>.log.
    QString saveTask(const QString &name, const std::function<void(TTaskSettings &)> &change = {},
                     const std::function<void(TExtensionList &)> &changeEntry = {})
    {
        TTaskFile task(ProgramContext());
        task.ResetTask();
        TTaskSettings &s = task.Settings;
        s.Destination = QStringLiteral("E:\\backup");
        s.DriveId = QStringLiteral("Drive_?");
        s.DestMode = StorageModes::OneDir;
        s.TaskBufferSize = 65536;
        s.TaskLogMode = 3;
        s.TaskLogName = QStringLiteral("C:\\logs\\") + name + QStringLiteral(".log");
        if (change)
            change(s);
        auto e = std::make_unique<TExtensionList>(TTimePeriod(), TSubDirMode::Normal);
        e->SPath = e->VPath = QStringLiteral("C:\\data");
        e->Selected = true;
        if (changeEntry)
            changeEntry(*e);
        task.Sources.Add(std::move(e));
        const QString path = QStringLiteral("C:\\Tasks\\") + name + QStringLiteral(".buj");
        EXPECT_TRUE(task.SaveTaskFile(path));
        return path;
    }
    void writeFiles(int count, int size)
    {
        for (int i = 0; i < count; ++i)
            drives.write(QStringLiteral("C:\\data\\f%1.bin").arg(i, 2, 10, QLatin1Char('0')),
                         QByteArray(size, char('a' + i % 26)));
    }
    // Queues the answer of the next question (its box is handed over).
    void answer(std::function<void(QWidget *)> fn) { answers.append(std::move(fn)); }
    // An answer that presses the button with this caption.
    void answerClick(const QString &caption, std::function<void(QWidget *)> look = {})
    {
        answer([caption, look](QWidget *w) {
            if (look)
                look(w);
            for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
                if (b->isVisible() && b->text() == caption) {
                    b->click();
                    return;
                }
            ADD_FAILURE() << "no button " << caption.toStdString() << " in " << w->windowTitle().toStdString();
            w->close();
        });
    }
    // Every text of a box's labels, line breaks as "\n".
    static QString textsOf(QWidget *w)
    {
        QString t;
        for (QLabel *l : w->findChildren<QLabel *>())
            t += l->text() + QLatin1Char('|');
        return t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }

    // The run as the main window starts it: a person is there.
    int runTask(const QString &file)
    {
        control.RunTaskList(file, TThreadPriority::Normal, TInteraction::Prompt);
        return control.ResultCode();
    }
    QString logOf(const QString &name) const
    {
        return QString::fromUtf8(drives.read(QStringLiteral("C:\\logs\\") + name + QStringLiteral(".log")));
    }
    // Files below a Windows folder, temporary copies left out.
    int filesBelow(const QString &windowsFolder) const
    {
        int n = 0;
        QDirIterator it(drives.host(windowsFolder), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            if (!it.next().endsWith(QLatin1String(".tmp"), Qt::CaseInsensitive))
                ++n;
        return n;
    }

    orvtest::TempDrives drives{{QStringLiteral("C"), QStringLiteral("E")}};
    // The program's settings and folders of the test, installed for the runs.
    TProgramContext program;
    TProgramContextScope programScope{program};
    TRunControl control{program};
    TEngineRunService service;
    TRunWindows windows{program};
    QTimer closer, answerer;
    // Runs every 20 ms while a run works (after the end-screen check).
    std::function<void()> during;
    bool inDuring = false;
    std::function<void(TProgressWindow *)> onEndScreen;
    bool endWithLog = false; // the end screen is closed with "Log" instead of "Done"
    QList<std::function<void(QWidget *)>> answers;
    QPointer<QWidget> lastAnswered;
    int answered = 0;
    int unanswered = 0;
    QStringList endScreens, endKinds;
};

} // namespace orvtest
