#pragma once

#include <QString>
#include <QTest>

// The rows "sqlite" and "postgresql" of a test that runs on both engines, in
// a QString column "engine"; the test makes its TestDatabase from
// QFETCH(QString, engine) or, in init(), from QTest::currentDataTag().
inline void addEngineRows()
{
    QTest::addColumn<QString>("engine");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}
