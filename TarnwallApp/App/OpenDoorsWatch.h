#pragma once

#include "Browsers/BrowserState.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

class AppViewModel;

// During a lock, looks every half minute at the browsers the extension reaches and names the
// ways past it that stay open (private windows it was kept out of, guest windows). Strict mode's policies close them, so nothing is named while it holds; outside a
// lock nothing is looked at, so the look costs nothing then.
class OpenDoorsWatch : public QObject
{
    Q_OBJECT

public:
    static constexpr int kIntervalMs = 30'000;

    OpenDoorsWatch(AppViewModel& viewModel, std::function<QList<BrowserState>()> readStates,
                   QObject* parent = nullptr);

    void setStrictModeHolding(bool holding);
    const QStringList& lines() const { return m_lines; }

Q_SIGNALS:
    void linesChanged(const QStringList& lines);

private:
    bool wantsLook() const;
    // Looks now if a lock is in force; called on every change of the model, so a lock that
    // begins is looked at at once.
    void follow();
    void look();

    AppViewModel& m_viewModel;
    std::function<QList<BrowserState>()> m_readStates;
    bool m_strictModeHolding = false;
    QTimer m_timer;
    QStringList m_lines;
};
