#pragma once

#include <QDateTime>
#include <QDialog>

#include <optional>

class QLabel;

// The small sheet that counts down the cancel delay after a stop was requested. Closing it
// changes nothing: the unlock still takes effect at its time.
class UnlockWaitView : public QDialog
{
    Q_OBJECT

public:
    UnlockWaitView(std::optional<QDateTime> unlockWaitUntil, QDateTime now, QWidget* parent = nullptr);

    void setUnlockWaitUntil(std::optional<QDateTime> unlockWaitUntil);
    // The model's clock moved.
    void setNow(const QDateTime& now);

    // The remaining time as "%02d:%02d:%02d", whole seconds rounded up; "00:00:00" once passed.
    static QString countdownText(const std::optional<QDateTime>& unlockWaitUntil, const QDateTime& now);

private:
    void refresh();

    std::optional<QDateTime> m_unlockWaitUntil;
    QDateTime m_now;
    QLabel* m_countdown = nullptr;
};
