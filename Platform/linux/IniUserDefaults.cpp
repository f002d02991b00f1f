#include "IniUserDefaults.h"

#include "Shared/PrivateFile.h"
#include "Shared/StoragePaths.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {
constexpr QFileDevice::Permissions kFilePermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
} // namespace

QString IniUserDefaults::defaultFilePath()
{
    return StoragePaths::configurationFolder() + QStringLiteral("/Tarnwall.conf");
}

IniUserDefaults::IniUserDefaults(QString filePath) : m_filePath(std::move(filePath)) {}

std::optional<QString> IniUserDefaults::string(const QString& key) const
{
    // A fresh QSettings per call: its status then describes this call only. Instances share
    // Qt's per-file cache, so this costs no extra reads.
    const QSettings settings(m_filePath, QSettings::IniFormat);
    if (!settings.contains(key))
        return std::nullopt;
    const QVariant value = settings.value(key);
    // An INI value edited into a list ("a, b") or a typed blob is not a text.
    if (value.typeId() != QMetaType::QString && value.typeId() != QMetaType::Double)
        return std::nullopt;
    return value.toString();
}

std::optional<double> IniUserDefaults::number(const QString& key) const
{
    const QSettings settings(m_filePath, QSettings::IniFormat);
    if (!settings.contains(key))
        return std::nullopt;
    bool ok = false;
    const double value = settings.value(key).toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

bool IniUserDefaults::setString(const QString& key, const QString& value)
{
    const QVariant variant(value);
    return write(key, &variant);
}

bool IniUserDefaults::setNumber(const QString& key, double value)
{
    const QVariant variant(value);
    return write(key, &variant);
}

bool IniUserDefaults::remove(const QString& key)
{
    return write(key, nullptr);
}

bool IniUserDefaults::write(const QString& key, const QVariant* value)
{
    // Create the file private before QSettings first saves it: QSaveFile keeps the mode of the
    // file it replaces.
    if (!QFileInfo::exists(m_filePath) && !PrivateFile::writeAtomically(m_filePath, {}))
        return false;

    QSettings settings(m_filePath, QSettings::IniFormat);
    if (value)
        settings.setValue(key, *value);
    else
        settings.remove(key);
    settings.sync();
    QFile::setPermissions(m_filePath, kFilePermissions);
    return settings.status() == QSettings::NoError;
}
