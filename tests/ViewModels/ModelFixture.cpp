#include "ModelFixture.h"

#include <QFile>

Result<BlockConfigurationSnapshot> ControllableStore::loadSnapshot()
{
    if (failLoad)
        return Result<BlockConfigurationSnapshot>::failure(QStringLiteral("simulated read error"));
    if (memory)
        return Result<BlockConfigurationSnapshot>(*memory);
    return ConfigurationStore::loadSnapshot();
}

Result<void> ControllableStore::saveSnapshot(const BlockConfigurationSnapshot& snapshot)
{
    ++saveAttempts;
    if (failSave)
        return Result<void>::failure(QStringLiteral("simulated write error"));
    if (memory) {
        memory = snapshot;
        return Result<void>::success();
    }
    return ConfigurationStore::saveSnapshot(snapshot);
}

ModelTest::ModelTest()
    : configurationPath(folder.filePath(QStringLiteral("configuration.json"))),
      clock(std::make_shared<ManualClock>(start)), workspace(std::make_shared<FakeWorkspace>()),
      accessibility(std::make_shared<FakeAccessibilityTree>()),
      activityLogPath(folder.filePath(QStringLiteral("activity-log.json")))
{
    makeModel(BlockerPlatform{workspace, accessibility, std::make_shared<NoScriptHost>()});
}

void ModelTest::makeModel(BlockerPlatform platform)
{
    model.reset();
    auto ownedStore = std::make_unique<ControllableStore>(configurationPath);
    store = ownedStore.get();

    AppViewModel::Dependencies dependencies;
    dependencies.store = std::move(ownedStore);
    dependencies.activityLogStore =
        std::make_unique<ActivityLogStore>(AppViewModel::kMaxActivityEntries, activityLogPath);
    dependencies.blockerPlatform = std::move(platform);
    dependencies.clock = clock;
    dependencies.calendar = [this] {
        return calendar;
    };
    dependencies.formatShortTime = [](QTime time) {
        return time.toString(QStringLiteral("HH:mm"));
    };
    dependencies.writeLine = [this](const QByteArray& line) {
        lines.append(QString::fromUtf8(line));
    };
    model = std::make_unique<AppViewModel>(std::move(dependencies));
}

void ModelTest::storeSnapshot(const BlockConfigurationSnapshot& snapshot)
{
    ASSERT_TRUE(ConfigurationStore(configurationPath).saveSnapshot(snapshot).ok());
}

BlockConfigurationSnapshot ModelTest::storedSnapshot() const
{
    Result<BlockConfigurationSnapshot> loaded = ConfigurationStore(configurationPath).loadSnapshot();
    EXPECT_TRUE(loaded.ok()) << loaded.error().toStdString();
    return loaded ? loaded.value() : BlockConfigurationSnapshot();
}

bool ModelTest::hasStoredFile() const
{
    return QFile::exists(configurationPath);
}

AppViewModel& ModelTest::loadedWith(const BlockConfigurationSnapshot& snapshot)
{
    storeSnapshot(snapshot);
    model->load();
    store->saveAttempts = 0;
    lines.clear();
    return *model;
}

AppViewModel& ModelTest::loadedFromMemory(BlockConfigurationSnapshot snapshot)
{
    store->memory = std::move(snapshot);
    model->load();
    store->saveAttempts = 0;
    lines.clear();
    return *model;
}

BlockConfigurationSnapshot ModelTest::enabledSnapshot()
{
    BlockConfigurationSnapshot snapshot = BlockConfigurationSnapshot::sample();
    snapshot.activation.isEnabled = true;
    return snapshot;
}
