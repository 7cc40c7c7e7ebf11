#pragma once

#include "tests/common/TestDatabase.h"
#include "tests/rdm/PlanFixture.h"

#include <QString>
#include <QStringList>
#include <map>
#include <memory>

// One PlanFixture per database engine, made on first use and kept for the
// rest of the test class: "sqlite" (a copy of the small demo database) or
// "postgresql" (the small demo data in a database of its own on the server
// of the run).
class EngineFixtures
{
public:
    ~EngineFixtures();

    // Null with *failure set when it cannot be made; *skip is set instead
    // when the engine is PostgreSQL and the run has no server. The server is
    // started with `serverArguments` the first time.
    PlanFixture *fixture(const QString &engine, QString *failure, bool *skip,
        const QStringList &serverArguments = {});

private:
    struct Entry
    {
        std::unique_ptr<TestDatabase> postgres;
        std::unique_ptr<PlanFixture> fixture;
    };
    std::map<QString, Entry> m_entries;
};

// In init(): sets `target` to the fixture of the row's engine (the global
// column "engine"), skipping where the run has no PostgreSQL server and
// failing where it could not be made.
#define KRD_ENGINE_FIXTURE(fixtures, target)                                                       \
    do {                                                                                           \
        QFETCH_GLOBAL(QString, engine);                                                            \
        QString failure_;                                                                          \
        bool skip_ = false;                                                                        \
        (target) = (fixtures).fixture(engine, &failure_, &skip_);                                  \
        if (skip_)                                                                                 \
            QSKIP("no PostgreSQL server for the tests (KRD_TEST_PG_URL is empty)");                \
        QVERIFY2((target), qPrintable(failure_));                                                  \
    } while (false)
