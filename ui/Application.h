// Program-wide state of the windows: the application object of the form kit.
// Holds the title, the main form, the tag (non-zero: dialogs leave their images unscaled),
// the global hint switch, the error box that event handlers use instead of raising,
// and the beep hook.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <exception>
#include <functional>

class QWidget;

class TApplication : public QObject
{
    Q_OBJECT
public:
    static TApplication &Instance();

    QString Title() const;
    void SetTitle(const QString &title) { m_title = title; }

    QWidget *MainForm() const { return m_mainForm; }
    void SetMainForm(QWidget *form) { m_mainForm = form; }

    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }

    // Global switch for tool tips (hints) of all controls.
    bool ShowHint() const { return m_showHint; }
    void SetShowHint(bool on);

    // Shows an error box with the message; used where an event handler fails.
    // A handler set with SetOnException receives the message instead (tests use it).
    void ShowException(const QString &message);
    void HandleException(const std::exception &e);
    void SetOnException(std::function<void(const QString &)> handler) { m_onException = std::move(handler); }

    // Runs a handler and turns anything it throws into the error box; false when it threw.
    template <class F>
    bool Guard(F &&handler)
    {
        try {
            handler();
            return true;
        } catch (const std::exception &e) {
            HandleException(e);
        } catch (...) {
            ShowException(QStringLiteral("Unknown error"));
        }
        return false;
    }

    // Sounds the beep of a message kind (0 default, 0x10 error, 0x30 warning, 0x40 information).
    // Counted; a hook replaces the sound (tests count instead of beeping).
    void Beep(unsigned type = 0);
    int BeepCount() const { return m_beeps; }
    unsigned LastBeep() const { return m_lastBeep; }
    void SetBeepHook(std::function<void(unsigned)> hook) { m_beepHook = std::move(hook); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TApplication();
    QString m_title;
    QPointer<QWidget> m_mainForm;
    int m_tag = 0;
    bool m_showHint = true;
    bool m_filterInstalled = false;
    int m_beeps = 0;
    unsigned m_lastBeep = 0;
    std::function<void(const QString &)> m_onException;
    std::function<void(unsigned)> m_beepHook;
};

inline TApplication &Application() { return TApplication::Instance(); }

// The beep of the classic message functions.
inline void MessageBeep(unsigned type = 0) { Application().Beep(type); }
