#pragma once

#include "Platform/UserDefaults.h"

// User defaults in an INI file only the user may read, by default
// $XDG_CONFIG_HOME/tarnwall/Tarnwall.conf. Every write is saved at once.
class IniUserDefaults : public UserDefaults
{
public:
    static QString defaultFilePath();

    explicit IniUserDefaults(QString filePath = defaultFilePath());

    std::optional<QString> string(const QString& key) const override;
    std::optional<double> number(const QString& key) const override;
    bool setString(const QString& key, const QString& value) override;
    bool setNumber(const QString& key, double value) override;
    bool remove(const QString& key) override;

    const QString& filePath() const { return m_filePath; }

private:
    bool write(const QString& key, const QVariant* value);

    QString m_filePath;
};
