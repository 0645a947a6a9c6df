// A timer as the forms use it: Enabled, Interval and an OnTimer handler.
// Tests fire it with Fire() instead of waiting for the interval to pass.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

class TTimer : public QObject
{
    Q_OBJECT
public:
    explicit TTimer(QObject *owner = nullptr, int interval = 1000);

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    int Interval() const { return m_interval; }
    // Changing the interval of an enabled timer restarts it.
    void SetInterval(int ms);
    void SetOnTimer(std::function<void()> handler);

    // Runs the handler now, as a tick would (also when disabled).
    void Fire();
    // True while the underlying timer runs (enabled with an interval above 0 and a handler).
    bool IsRunning() const { return m_timer.isActive(); }

private:
    void update();
    QTimer m_timer;
    bool m_enabled = true;
    int m_interval;
    std::function<void()> m_onTimer;
};
