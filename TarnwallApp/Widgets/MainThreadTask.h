#pragma once

#include <QMetaObject>
#include <QObject>

#include <utility>

// Runs `work` on the context's thread once control is back in the event loop, so that a button's
// action returns at once and its decision is taken when the work runs. Dropped if the context is
// destroyed first.
template <typename Work> void postMainThreadTask(QObject* context, Work&& work)
{
    QMetaObject::invokeMethod(context, std::forward<Work>(work), Qt::QueuedConnection);
}
