#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <QVariantList>

struct DemoScale;

// A throw-away database of one test's own, on the engine named "sqlite" (a
// file in a temporary folder) or "postgresql" (a fresh database on the server
// of the run, KRD_TEST_PG_URL), gone with the object. The constructor never
// throws: check the result with KRD_REQUIRE_DATABASE, which skips where the
// engine is missing and fails where the database could not be made.
//
//     TestDatabase database(engine, TestDatabase::Content::SmallDemo);
//     KRD_REQUIRE_DATABASE(database);
//     TClientDataSet data(database.db());
//
// Close every connection of the test's own to it before the object dies.
//
// The small demo database (scale "small", seed 1) is also kept as one shared
// SQLite file per test process (sharedDemoPath()), made on first use: tests
// that only read may open it directly; a test that writes takes a database of
// its own.
class TestDatabase
{
public:
    enum class Content {
        Empty, // no tables at all
        Schema, // the schema at the latest version, no rows
        SmallDemo, // schema and the small demo data with seed 1
        SchemaAndOperator, // the schema and only the operator of operatorCode() and password()
    };

    // The operator of Content::SchemaAndOperator.
    static QString operatorCode() { return QStringLiteral("0001"); }
    static QString password() { return QStringLiteral("fogão à lenha 7"); }

    explicit TestDatabase(
        const QString &engine = QStringLiteral("sqlite"), Content content = Content::Empty);
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    // False for "postgresql" when the run has no server.
    static bool available(const QString &engine);

    // Why the test cannot run here (QSKIP), empty when the engine is there.
    QString unavailable() const { return m_unavailable; }
    // What went wrong making the database (QFAIL), empty when it is ready.
    QString failure() const { return m_failure; }

    bool isPostgres() const { return m_postgres; }
    QString url() const { return m_url; }
    QString filePath() const; // the SQLite file, empty on PostgreSQL

    // The test's own connection, opened on first use, closed with the object.
    QSqlDatabase &db();
    // Runs `sql` with `values` bound in order on db(); throws
    // std::runtime_error with the statement and the database's message.
    void exec(const QString &sql, const QVariantList &values = {});

    static QString sharedDemoPath(); // do not write to it
    static QString sharedDemoUrl(); // "sqlite:" + sharedDemoPath()
    // Copies the shared demo file to `filePath` (replacing it) and returns the
    // URL of the copy, which the caller owns. Throws std::runtime_error.
    static QString copySharedDemo(const QString &filePath);
    // Makes a SQLite demo database of `scale` (seed 1) at `filePath` (a new
    // file) and returns its URL; the medium scale takes about a second.
    // Throws std::runtime_error.
    static QString createDemo(const QString &filePath, const DemoScale &scale);

private:
    void create(const QString &engine, Content content);

    QTemporaryDir m_dir;
    bool m_postgres = false;
    QString m_url;
    QString m_connectionName;
    QSqlDatabase m_db;
    QString m_unavailable;
    QString m_failure;
};

// In a test function or init(): skips the test where the database's engine
// is missing, fails it where the database could not be made.
#define KRD_REQUIRE_DATABASE(database)                                                             \
    do {                                                                                           \
        if (!(database).unavailable().isEmpty())                                                   \
            QSKIP(qPrintable((database).unavailable()));                                           \
        QVERIFY2((database).failure().isEmpty(), qPrintable((database).failure()));                \
    } while (false)
