/*
 * Implements the fixture's controllable store and the model setup shared by every model test.
 * makeModel wires a fresh AppViewModel to a ControllableStore, to activity-log and last-good files
 * in the temporary folder, to the fixture's clock, calendar and fakes, and to a line sink. The
 * model owns the store, while the fixture keeps a raw pointer to it. Every helper that reads
 * results calls waitForSave first, because saves finish on the model's worker.
 */
#include "ModelFixture.h"

#include <QFile>

Result<BlockConfigurationSnapshot> ControllableStore::loadSnapshot()
{
    // failLoad takes precedence over memory, and memory over the file.
    if (failLoad)
        return Result<BlockConfigurationSnapshot>::failure(QStringLiteral("simulated read error"));
    if (memory)
        return Result<BlockConfigurationSnapshot>(*memory);
    return ConfigurationStore::loadSnapshot();
}

Result<ConfigurationStore::Saved> ControllableStore::saveEdited(const BlockConfigurationSnapshot& snapshot,
                                                                const QList<ConfigurationEdit>& edits)
{
    // Counted before the failure check, so failed saves count as attempts too.
    ++saveAttempts;
    if (failSave)
        return Result<Saved>::failure(QStringLiteral("simulated write error"));
    if (memory) {
        // The in-memory path ignores `edits` and stores the snapshot whole.
        memory = snapshot;
        return Saved{snapshot, false};
    }
    return ConfigurationStore::saveEdited(snapshot, edits);
}

ModelTest::ModelTest()
    : configurationPath(folder.filePath(QStringLiteral("configuration.json"))),
      clock(std::make_shared<ManualClock>(start)), workspace(std::make_shared<FakeWorkspace>()),
      accessibility(std::make_shared<FakeAccessibilityTree>()),
      activityLogPath(folder.filePath(QStringLiteral("activity-log.json"))),
      lastGoodPath(folder.filePath(QStringLiteral("last-good-configuration.json")))
{
    makeModel(BlockerPlatform{workspace, accessibility, std::make_shared<UnreachableAutomation>()});
}

void ModelTest::makeModel(BlockerPlatform platform)
{
    // Destroys the old model, and the store it owns, before a new store is made on the same file.
    model.reset();
    auto ownedStore = std::make_unique<ControllableStore>(configurationPath);
    // Raw pointer for tests; it stays valid only while `model` lives.
    store = ownedStore.get();

    AppViewModel::Dependencies dependencies;
    dependencies.store = std::move(ownedStore);
    dependencies.engine.activityLogStore =
        std::make_unique<ActivityLogStore>(AppViewModel::kMaxActivityEntries, activityLogPath);
    dependencies.lastGood = std::make_unique<LastGoodConfiguration>(lastGoodPath);
    dependencies.engine.platform = std::move(platform);
    dependencies.engine.clock = clock;
    // Read at call time, so the calendar member decides the model's time zone.
    dependencies.calendar = [this] {
        return calendar;
    };
    dependencies.formatShortTime = [](QTime time) {
        return time.toString(QStringLiteral("HH:mm"));
    };
    dependencies.writeLine = [this](const QByteArray& line) {
        lines.append(QString::fromUtf8(line));
    };
    UnreachableBrowserWatch::Dependencies watch;
    watch.workspace = workspace;
    watch.routes = {route};
    dependencies.engine.browserWatch = std::make_unique<UnreachableBrowserWatch>(std::move(watch));
    model = std::make_unique<AppViewModel>(std::move(dependencies));
}

void ModelTest::storeSnapshot(const BlockConfigurationSnapshot& snapshot)
{
    // Written through a plain ConfigurationStore, so the write is not counted as a save attempt.
    ASSERT_TRUE(ConfigurationStore(configurationPath).saveSnapshot(snapshot).ok());
}

BlockConfigurationSnapshot ModelTest::storedSnapshot() const
{
    model->waitForSave();
    // A separate plain store reads the file, so failLoad and memory never affect what the test
    // sees.
    Result<BlockConfigurationSnapshot> loaded = ConfigurationStore(configurationPath).loadSnapshot();
    EXPECT_TRUE(loaded.ok()) << loaded.error().toStdString();
    // A failed read has already failed the test; a default snapshot lets the caller continue.
    return loaded ? loaded.value() : BlockConfigurationSnapshot();
}

bool ModelTest::hasStoredFile() const
{
    model->waitForSave();
    return QFile::exists(configurationPath);
}

int ModelTest::saveAttempts() const
{
    model->waitForSave();
    return store->saveAttempts;
}

AppViewModel& ModelTest::loadedWith(const BlockConfigurationSnapshot& snapshot)
{
    storeSnapshot(snapshot);
    model->load();
    model->waitForSave();
    // Resetting the counter and lines after load keeps the startup line and any save started by
    // load out of the test's counts.
    store->saveAttempts = 0;
    lines.clear();
    return *model;
}

AppViewModel& ModelTest::loadedFromMemory(BlockConfigurationSnapshot snapshot)
{
    store->memory = std::move(snapshot);
    model->load();
    model->waitForSave();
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
