/*
 * Keeps settings in one hash of variants and returns a value only when its stored type matches the
 * getter. A test can therefore plant a wrongly typed value with putRaw, see it read as missing,
 * and still find the key with contains. The typed setters and remove return false without touching
 * the hash while m_failWrites is set; putRaw ignores that switch.
 */
#pragma once

#include "Platform/UserDefaults.h"

#include <QHash>
#include <QVariant>

// User defaults held in memory. `putRaw` stores a value of any type, as a hand-edited or
// foreign settings file may hold; `failWrites` makes every later write fail unsaved.
class InMemoryUserDefaults : public UserDefaults
{
public:
    std::optional<QString> string(const QString& key) const override
    {
        const auto it = m_values.find(key);
        // A key holding, say, an integer from putRaw reads as absent here rather than being
        // converted.
        if (it == m_values.end() || it->typeId() != QMetaType::QString)
            return std::nullopt;
        return it->toString();
    }

    std::optional<double> number(const QString& key) const override
    {
        const auto it = m_values.find(key);
        if (it == m_values.end() || it->typeId() != QMetaType::Double)
            return std::nullopt;
        return it->toDouble();
    }

    bool setString(const QString& key, const QString& value) override { return put(key, value); }
    bool setNumber(const QString& key, double value) override { return put(key, value); }

    bool remove(const QString& key) override
    {
        if (m_failWrites)
            return false;
        m_values.remove(key);
        return true;
    }

    void putRaw(const QString& key, const QVariant& value) { m_values.insert(key, value); }
    bool contains(const QString& key) const { return m_values.contains(key); }
    void failWrites(bool fail = true) { m_failWrites = fail; }

private:
    bool put(const QString& key, const QVariant& value)
    {
        if (m_failWrites)
            return false;
        m_values.insert(key, value);
        return true;
    }

    QHash<QString, QVariant> m_values;
    bool m_failWrites = false;
};
