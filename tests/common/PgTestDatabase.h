#pragma once

#include <QString>

// A PostgreSQL database of a test's own on the server at KRD_TEST_PG_URL:
// created under a unique name by the constructor, dropped by the destructor.
//
//     if (!PgTestDatabase::available())
//         QSKIP("no PostgreSQL server (KRD_TEST_PG_URL is empty)");
//     PgTestDatabase pg(PgTestDatabase::Content::SmallDemo);
//     QSqlDatabase db = DatabaseUrl::parse(pg.url()).open("pg");
//
// Close every connection to it before the object dies (the drop forces
// remaining sessions off, but Qt connections left open then fail).
class PgTestDatabase
{
public:
    enum class Content {
        Empty, // no tables at all
        Schema, // the schema at the latest version, no rows
        SmallDemo, // schema and the small demo data with seed 1
    };

    // Throws std::runtime_error when there is no server or creation fails.
    explicit PgTestDatabase(Content content = Content::Empty);
    ~PgTestDatabase();
    PgTestDatabase(const PgTestDatabase &) = delete;
    PgTestDatabase &operator=(const PgTestDatabase &) = delete;

    static bool available(); // KRD_TEST_PG_URL is set
    QString url() const { return m_url; }

private:
    QString m_url;
};
