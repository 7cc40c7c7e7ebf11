// The pt-BR order of names: the same on SQLite (registered from ICU) as on
// PostgreSQL (its own ICU collation), and the order a dictionary has.

#include "platform/data/DatabaseUrl.h"
#include "platform/data/SqlCollation.h"
#include "tests/common/EngineRows.h"
#include "tests/common/TestDatabase.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace {

// Names as the demo data and the planners write them, in dictionary order.
const QStringList dictionaryOrder = { QStringLiteral("abacaxi"), QStringLiteral("Ábaco"),
    QStringLiteral("Acém bovino"), QStringLiteral("açúcar cristal"),
    QStringLiteral("Açúcar refinado"), QStringLiteral("Alface"), QStringLiteral("Azeite de oliva"),
    QStringLiteral("Cação em postas"), QStringLiteral("Café"), QStringLiteral("Canjica"),
    QStringLiteral("coxão mole"), QStringLiteral("Coxão mole"), QStringLiteral("Óleo de soja"),
    QStringLiteral("Ovo branco"), QStringLiteral("Pão francês"), QStringLiteral("Zebu") };

QStringList sortedBy(QSqlDatabase db, const QString &orderBy)
{
    QSqlQuery query(db);
    query.exec(QStringLiteral("DROP TABLE IF EXISTS NOMES"));
    query.exec(QStringLiteral("CREATE TABLE NOMES (NOME VARCHAR(40))"));
    QStringList shuffled = dictionaryOrder;
    std::reverse(shuffled.begin(), shuffled.end());
    std::swap(shuffled[2], shuffled[9]);
    for (const QString &name : shuffled) {
        query.prepare(QStringLiteral("INSERT INTO NOMES VALUES (?)"));
        query.addBindValue(name);
        query.exec();
    }
    QStringList names;
    if (!query.exec(QStringLiteral("SELECT NOME FROM NOMES ORDER BY ") + orderBy))
        return { query.lastError().text() };
    while (query.next())
        names.append(query.value(0).toString());
    query.exec(QStringLiteral("DROP TABLE NOMES"));
    return names;
}

} // namespace

class tst_SqlCollation : public QObject
{
    Q_OBJECT

private slots:
    void namesInDictionaryOrder_data();
    void namesInDictionaryOrder();
    void inMemoryAsInTheDatabase();
};

void tst_SqlCollation::namesInDictionaryOrder_data()
{
    addEngineRows();
}

void tst_SqlCollation::namesInDictionaryOrder()
{
    QFETCH(QString, engine);
    TestDatabase database(engine);
    KRD_REQUIRE_DATABASE(database);
    // A connection as the programs open it: DatabaseUrl registers the collation.
    {
        QSqlDatabase db = DatabaseUrl::parse(database.url()).open(QStringLiteral("names"));
        const QString collated
            = QStringLiteral("NOME COLLATE \"%1\"").arg(QLatin1String(SqlCollation::name));
        QCOMPARE(sortedBy(db, collated), dictionaryOrder);
        // Registering again on the same connection changes nothing.
        SqlCollation::install(db);
        QCOMPARE(sortedBy(db, collated), dictionaryOrder);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("names"));
}

void tst_SqlCollation::inMemoryAsInTheDatabase()
{
    QStringList names = dictionaryOrder;
    std::reverse(names.begin(), names.end());
    std::sort(names.begin(), names.end(),
        [](const QString &a, const QString &b) { return SqlCollation::compare(a, b) < 0; });
    QCOMPARE(names, dictionaryOrder);
}

QTEST_GUILESS_MAIN(tst_SqlCollation)
#include "tst_SqlCollation.moc"
