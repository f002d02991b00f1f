/*
 * Polls browser states on a timer only while a reader is set, strict mode is not holding and a
 * duration lock is active. Each model change or strict-mode change checks that condition again.
 * Each look turns the states into lines with OpenDoors::lockLines and emits linesChanged only when
 * they differ, so leaving that state emits one empty list.
 */
#include "OpenDoorsWatch.h"

#include "Browsers/OpenDoors.h"
#include "TarnwallApp/ViewModels/AppViewModel.h"

OpenDoorsWatch::OpenDoorsWatch(AppViewModel& viewModel, std::function<QList<BrowserState>()> readStates,
                               QObject* parent)
    : QObject(parent), m_viewModel(viewModel), m_readStates(std::move(readStates))
{
    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &OpenDoorsWatch::look);
    connect(&m_viewModel, &AppViewModel::snapshotChanged, this, &OpenDoorsWatch::follow);
    connect(&m_viewModel, &AppViewModel::nowChanged, this, &OpenDoorsWatch::follow);
    follow();
}

void OpenDoorsWatch::setStrictModeHolding(bool holding)
{
    // A repeated value changes nothing; otherwise the timer restarts from a full interval and a
    // look runs at once.
    if (holding == m_strictModeHolding)
        return;
    m_strictModeHolding = holding;
    m_timer.stop();
    if (wantsLook())
        m_timer.start();
    look();
}

bool OpenDoorsWatch::wantsLook() const
{
    return m_readStates && !m_strictModeHolding && m_viewModel.isDurationLockActive();
}

void OpenDoorsWatch::follow()
{
    if (wantsLook() == m_timer.isActive())
        return;
    if (wantsLook())
        m_timer.start();
    look();
}

void OpenDoorsWatch::look()
{
    if (!wantsLook())
        m_timer.stop();
    const QStringList lines = wantsLook() ? OpenDoors::lockLines(m_readStates()) : QStringList();
    if (lines == m_lines)
        return;
    m_lines = lines;
    Q_EMIT linesChanged(m_lines);
}
