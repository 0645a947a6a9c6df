/*
 * Wraps a QTimer so that it ticks only while enabled, with a positive interval and a handler; the
 * setters call update() to keep that state.
 */
#include "Timer.h"

TTimer::TTimer(QObject *owner, int interval)
    : QObject(owner), m_interval(interval)
{
    connect(&m_timer, &QTimer::timeout, this, &TTimer::Fire);
}

void TTimer::SetOnTimer(std::function<void()> handler)
{
    m_onTimer = std::move(handler);
    update();
}

void TTimer::SetEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    update();
}

void TTimer::SetInterval(int ms)
{
    if (m_interval == ms)
        return;
    m_interval = ms;
    // update() leaves a running timer alone, so without this stop the old interval would go on.
    m_timer.stop();
    update();
}

void TTimer::Fire()
{
    if (m_onTimer)
        m_onTimer();
}

void TTimer::update()
{
    if (m_enabled && m_interval > 0 && m_onTimer) {
        if (!m_timer.isActive())
            m_timer.start(m_interval);
    } else {
        m_timer.stop();
    }
}
