#pragma once

#include <QObject>

class UserDefaults;

// How long a requested stop of a running lock waits, in hours, kept in the user defaults under
// "cancelUnlockDelayHours" and written on every change. The stored number is handed on as it is;
// the places that use it clamp it.
class CancelDelaySetting : public QObject
{
    Q_OBJECT

public:
    explicit CancelDelaySetting(UserDefaults& defaults, QObject* parent = nullptr);

    double hours() const { return m_hours; }
    void setHours(double hours);

Q_SIGNALS:
    void changed(double hours);

private:
    UserDefaults& m_defaults;
    double m_hours = 0;
};
