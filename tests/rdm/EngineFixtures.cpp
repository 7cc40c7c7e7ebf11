/*
 * Looks an engine up in a map and, on a miss, starts a fixture, which is stored only once it has
 * started. An engine that failed is therefore tried again at the next request. The map keeps
 * ownership of what callers receive.
 */
#include "tests/rdm/EngineFixtures.h"

EngineFixtures::~EngineFixtures()
{
    for (auto &item : m_entries)
        item.second.fixture.reset(); // server and connections go before the database is dropped
}

PlanFixture *EngineFixtures::fixture(
    const QString &engine, QString *failure, bool *skip, const QStringList &serverArguments)
{
    *skip = false;
    auto found = m_entries.find(engine);
    if (found != m_entries.end())
        return found->second.fixture.get();
    Entry entry;
    QString postgresUrl;
    if (engine == QLatin1String("postgresql")) {
        entry.postgres = std::make_unique<TestDatabase>(engine, TestDatabase::Content::SmallDemo);
        *skip = !entry.postgres->unavailable().isEmpty();
        *failure = entry.postgres->failure();
        if (*skip || !failure->isEmpty())
            return nullptr;
        postgresUrl = entry.postgres->url();
    }
    entry.fixture = std::make_unique<PlanFixture>();
    if (!entry.fixture->start(postgresUrl, serverArguments)) {
        *failure = entry.fixture->failure();
        entry.fixture.reset();
        return nullptr;
    }
    // Taken before the move, which empties entry but leaves the fixture at the same address.
    PlanFixture *made = entry.fixture.get();
    m_entries.emplace(engine, std::move(entry));
    return made;
}
