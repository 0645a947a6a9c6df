/*
 * Provides the single application object that holds the title, filters tool tips, and routes
 * errors and beeps either to a hook or to the default box or sound. Creating it also registers the
 * dialog prompter, form retranslation and the title source.
 */
#include "Application.h"

#include "DialogPrompter.h"
#include "ShowMessageDlg.h"
#include "Translate.h"
#include "foundation/OrvUtils.h"

#include <QApplication>
#include <QEvent>

TApplication::TApplication()
{
    // The program services ask the user through the kit's dialogs.
    RegisterDialogPrompter();
    // A language change reaches the application's windows; the program's texts use its title.
    InstallFormRetranslation();
    // The title is read at each call, so later changes count. It must not be called before this
    // constructor returns, because Instance is still initialising its static.
    SetProgramTitleSource([] { return TApplication::Instance().Title(); });
}

TApplication &TApplication::Instance()
{
    static TApplication *app = new TApplication;
    return *app;
}

QString TApplication::Title() const
{
    if (!m_title.isEmpty())
        return m_title;
    return QCoreApplication::applicationName();
}

void TApplication::SetShowHint(bool on)
{
    m_showHint = on;
    // The filter is installed once and stays; eventFilter tests m_showHint, so hints can be
    // switched back on.
    if (!on && !m_filterInstalled && qApp) {
        qApp->installEventFilter(this);
        m_filterInstalled = true;
    }
}

bool TApplication::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ToolTip && !m_showHint)
        return true;
    return QObject::eventFilter(watched, event);
}

void TApplication::ShowException(const QString &message)
{
    if (m_onException) {
        m_onException(message);
        return;
    }
    ErrorDialog(message, 0);
}

void TApplication::HandleException(const std::exception &e)
{
    ShowException(QString::fromUtf8(e.what()));
}

void TApplication::Beep(unsigned type)
{
    ++m_beeps;
    m_lastBeep = type;
    if (m_beepHook)
        m_beepHook(type);
    else
        QApplication::beep();
}
