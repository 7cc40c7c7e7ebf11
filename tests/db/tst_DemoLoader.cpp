/*
 * Loads the small demo data and questions it with SQL. Most tests read one shared database through
 * m_demo, and their data tables hold statements that count violations, so 0 is the passing answer;
 * others compare sizes or lists. Tests that load data themselves, or expect a load to fail, use a
 * file or database of their own and open it in an inner block, because a connection can be removed
 * only after its handles are gone. Failures of the loader are read as text through loadFailure().
 */
#include "db/Credentials.h"
#include "db/DataChecksum.h"
#include "db/DbError.h"
#include "db/DemoLoader.h"
#include "db/DemoScale.h"
#include "db/Migrations.h"
#include "db/ParamKeys.h"
#include "db/Schema.h"
#include "platform/data/DatabaseUrl.h"
#include "tests/common/EngineRows.h"
#include "tests/common/TestDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

// The small demo data with seed 1: deterministic, referentially whole, and
// shaped the way the screen and the plan expect.
class TestDemoLoader : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The shared demo database. The tests read it and must not change it; the one load attempted
    // on it has to be refused.
    QSqlDatabase m_demo;
    // QtTest runs all tests on one object, so the number keeps growing and no two loads share a
    // connection name or a file.
    int m_serial = 0;

    // First column of the first row as text. A failed statement, or one without rows, gives a text
    // starting with "error: ", which no expected value matches and which the failed comparison
    // then prints. Where the result goes through toInt(), such a text counts as 0.
    QString scalar(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery query(m_demo);
        query.prepare(sql);
        for (const QVariant &value : values)
            query.addBindValue(value);
        if (!query.exec() || !query.next())
            return QStringLiteral("error: ") + query.lastError().text();
        return query.value(0).toString();
    }

    // The first column of each row, in the order of the statement. An error becomes a list of one
    // element, so it cannot pass for the empty list that an operator without branches must give.
    QStringList column(const QString &sql, const QVariantList &binds)
    {
        QSqlQuery query(m_demo);
        QStringList values;
        query.prepare(sql);
        for (const QVariant &value : binds)
            query.addBindValue(value);
        if (!query.exec())
            return { QStringLiteral("error: ") + query.lastError().text() };
        while (query.next())
            values << query.value(0).toString();
        return values;
    }

    // Loads a fresh SQLite database; returns its checksum.
    QString loadFresh(quint64 seed)
    {
        // The first load uses connection fresh-1 and file fresh-1.db, the second fresh-2 and
        // fresh-2.db, so each begins with an empty database.
        const QString connection = QStringLiteral("fresh-%1").arg(++m_serial);
        const QString url
            = QStringLiteral("sqlite:") + m_dir.filePath(connection + QStringLiteral(".db"));
        QString sum;
        {
            QSqlDatabase db = DatabaseUrl::parse(url).open(connection);
            // The loader refuses a database without the current schema, so the schema has to be
            // created first.
            Migrations::init(db);
            DemoLoader::load(db, DemoScale::small(), seed);
            sum = DataChecksum::compute(db);
            db.close();
        }
        // Runs after the block, when the local handle no longer exists.
        QSqlDatabase::removeDatabase(connection);
        return sum;
    }

    // The message of the DbError that the load throws, or an empty text when it succeeds.
    // Exceptions of another type pass through to the test.
    static QString loadFailure(QSqlDatabase &db)
    {
        try {
            DemoLoader::load(db, DemoScale::small(), 1);
        } catch (const DbError &error) {
            return error.message();
        }
        return QString();
    }

private slots:
    void init()
    {
        m_demo = DatabaseUrl::parse(TestDatabase::sharedDemoUrl()).open(QStringLiteral("demo"));
    }

    void cleanup()
    {
        m_demo.close();
        // Without this the member would still refer to the connection when it is removed, and the
        // next init() opens one under the same name.
        m_demo = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("demo"));
    }

    void sameSeedGivesTheSameData_data()
    {
        QTest::addColumn<quint64>("seed");
        QTest::addColumn<bool>("same");
        QTest::newRow("same seed") << quint64(1) << true;
        // The second row shows that the seed has an effect: a loader that ignored it would pass
        // the first row alone.
        QTest::newRow("other seed") << quint64(2) << false;
    }
    void sameSeedGivesTheSameData()
    {
        QFETCH(quint64, seed);
        QFETCH(bool, same);
        // Two separate loads are compared by checksum, and the outcome is matched against the
        // flag, so one line covers both equal and different data.
        QCOMPARE(loadFresh(seed) == DataChecksum::compute(m_demo), same);
    }

    void everyReferenceResolves_data()
    {
        // Each statement counts the rows of one table that lack a partner in another. The row name
        // tells which table and which link is broken when the count is not 0.
        QTest::addColumn<QString>("orphans");
        QTest::newRow("FILIOPER operator")
            << "SELECT COUNT(*) FROM FILIOPER X WHERE NOT EXISTS"
               " (SELECT 1 FROM OPERADOR O WHERE O.CDOPERADOR = X.CDOPERADOR)";
        QTest::newRow("FILIOPER branch")
            << "SELECT COUNT(*) FROM FILIOPER X WHERE NOT EXISTS"
               " (SELECT 1 FROM FILIAL F WHERE F.CDFILIAL = X.CDFILIAL)";
        QTest::newRow("GRUPFILIITEM group")
            << "SELECT COUNT(*) FROM GRUPFILIITEM X WHERE NOT EXISTS"
               " (SELECT 1 FROM GRUPFILI G WHERE G.CDGRUPFILI = X.CDGRUPFILI)";
        QTest::newRow("GRUPFILIITEM branch")
            << "SELECT COUNT(*) FROM GRUPFILIITEM X WHERE NOT EXISTS"
               " (SELECT 1 FROM FILIAL F WHERE F.CDFILIAL = X.CDFILIAL)";
        QTest::newRow("SERVICO branch")
            << "SELECT COUNT(*) FROM SERVICO X WHERE NOT EXISTS"
               " (SELECT 1 FROM FILIAL F WHERE F.CDFILIAL = X.CDFILIAL)";
        // 'P' in CDFILAUXPRAT is not a branch code, so those dishes are left out here. The menu
        // check further down accepts them for any branch.
        QTest::newRow("PRATO own branch")
            << "SELECT COUNT(*) FROM PRATO X WHERE X.CDFILAUXPRAT <> 'P' AND NOT EXISTS"
               " (SELECT 1 FROM FILIAL F WHERE F.CDFILIAL = X.CDFILAUXPRAT)";
        QTest::newRow("FICHATEC dish") << "SELECT COUNT(*) FROM FICHATEC X WHERE NOT EXISTS"
                                          " (SELECT 1 FROM PRATO P WHERE P.CDPRATO = X.CDPRATO)";
        // Recipes may name products of level 3 only. A group or subgroup would be found by its
        // code but has no unit to measure a portion in.
        QTest::newRow("FICHATEC leaf product")
            << "SELECT COUNT(*) FROM FICHATEC X WHERE NOT EXISTS"
               " (SELECT 1 FROM PRODUTO P WHERE P.CDPRODUTO = X.CDPRODUTO"
               " AND P.CDNVPRODUTO = 3)";
        QTest::newRow("CARDAPIO service")
            << "SELECT COUNT(*) FROM CARDAPIO X WHERE NOT EXISTS"
               " (SELECT 1 FROM SERVICO S WHERE S.CDFILIAL = X.CDFILIAL"
               " AND S.CDSERVFILI = X.CDSERVFILI)";
        // A menu may use the dishes marked 'P' and those of its own branch; a dish of another
        // branch counts as an orphan even though it exists.
        QTest::newRow("CARDAPIO dish of the branch")
            << "SELECT COUNT(*) FROM CARDAPIO X WHERE NOT EXISTS"
               " (SELECT 1 FROM PRATO P WHERE P.CDPRATO = X.CDPRATO"
               " AND P.CDFILAUXPRAT IN ('P', X.CDFILIAL))";
        QTest::newRow("CARDAPIO dish with a recipe")
            << "SELECT COUNT(*) FROM CARDAPIO X WHERE NOT EXISTS"
               " (SELECT 1 FROM FICHATEC F WHERE F.CDPRATO = X.CDPRATO)";
        QTest::newRow("PREVREFEICAO service")
            << "SELECT COUNT(*) FROM PREVREFEICAO X WHERE NOT EXISTS"
               " (SELECT 1 FROM SERVICO S WHERE S.CDFILIAL = X.CDFILIAL"
               " AND S.CDSERVFILI = X.CDSERVFILI)";
        QTest::newRow("PERCAPITA service")
            << "SELECT COUNT(*) FROM PERCAPITA X WHERE NOT EXISTS"
               " (SELECT 1 FROM SERVICO S WHERE S.CDFILIAL = X.CDFILIAL"
               " AND S.CDSERVFILI = X.CDSERVFILI)";
        QTest::newRow("PERCAPITA leaf product")
            << "SELECT COUNT(*) FROM PERCAPITA X WHERE NOT EXISTS"
               " (SELECT 1 FROM PRODUTO P WHERE P.CDPRODUTO = X.CDPRODUTO"
               " AND P.CDNVPRODUTO = 3)";
        QTest::newRow("CONSFIXO service")
            << "SELECT COUNT(*) FROM CONSFIXO X WHERE NOT EXISTS"
               " (SELECT 1 FROM SERVICO S WHERE S.CDFILIAL = X.CDFILIAL"
               " AND S.CDSERVFILI = X.CDSERVFILI)";
        QTest::newRow("CONSFIXO leaf product")
            << "SELECT COUNT(*) FROM CONSFIXO X WHERE NOT EXISTS"
               " (SELECT 1 FROM PRODUTO P WHERE P.CDPRODUTO = X.CDPRODUTO"
               " AND P.CDNVPRODUTO = 3)";
        // The parent is one level higher and its tree code is a prefix of the child's: a leaf
        // starting with 1002 needs a level 2 node 1002, which in turn needs a level 1 node 10.
        QTest::newRow("PRODUTO parent node")
            << "SELECT COUNT(*) FROM PRODUTO X WHERE X.CDNVPRODUTO > 1 AND NOT EXISTS"
               " (SELECT 1 FROM PRODUTO P WHERE P.CDNVPRODUTO = X.CDNVPRODUTO - 1"
               " AND X.CDARVPROD LIKE P.CDARVPROD || '%')";
    }
    void everyReferenceResolves()
    {
        QFETCH(QString, orphans);
        QCOMPARE(scalar(orphans), QStringLiteral("0"));
    }

    void productTreeFollowsThePicture_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("codeLength");
        QTest::addColumn<bool>("hasUnit");
        // The lengths add up the parts of the picture 99.99.999 without its dots: 2, then 2 + 2 =
        // 4, then 4 + 3 = 7.
        QTest::newRow("group") << 1 << 2 << false;
        QTest::newRow("subgroup") << 2 << 4 << false;
        QTest::newRow("leaf") << 3 << 7 << true;
    }
    void productTreeFollowsThePicture()
    {
        QFETCH(int, level);
        QFETCH(int, codeLength);
        QFETCH(bool, hasUnit);
        // Fixes the picture first, since the code lengths in the data table are worked out from it
        // and mean nothing for another one.
        QCOMPARE(scalar(QStringLiteral("SELECT DSVALOR FROM PARAMGERAL WHERE CDPARAM = ?"),
                     { QString::fromLatin1(ParamKeys::productPicture) }),
            QStringLiteral("99.99.999"));
        const QString where = QStringLiteral(" FROM PRODUTO WHERE CDNVPRODUTO = %1").arg(level);
        // A level without products would have no violations either, so the level must be shown to
        // exist before the count of 0 says anything.
        QVERIFY(scalar(QStringLiteral("SELECT COUNT(*)") + where).toInt() > 0);
        // Counts the products that break either rule. SQLite yields 1 or 0 for a condition, so the
        // unit test can be compared with the number put in for hasUnit.
        QCOMPARE(
            scalar(QStringLiteral("SELECT COUNT(*)") + where
                + QStringLiteral(" AND (LENGTH(CDARVPROD) <> %1 OR (SGUNIDADE IS NOT NULL) <> %2)")
                      .arg(codeLength)
                      .arg(hasUnit ? 1 : 0)),
            QStringLiteral("0"));
    }

    void leavesAreAtTheLastLevelOfThePicture()
    {
        const QString picture
            = scalar(QStringLiteral("SELECT DSVALOR FROM PARAMGERAL WHERE CDPARAM = ?"),
                { QString::fromLatin1(ParamKeys::productPicture) });
        // Two dots separate three parts, so 99.99.999 gives 3 levels.
        const int levels = int(picture.count(QLatin1Char('.'))) + 1;
        QCOMPARE(scalar(QStringLiteral("SELECT MAX(CDNVPRODUTO) FROM PRODUTO")),
            QString::number(levels));
        // Of the 2000 products of the small scale, 1946 are leaves, which leaves 54 for the groups
        // and subgroups above them.
        QCOMPARE(
            scalar(
                QStringLiteral("SELECT COUNT(*) FROM PRODUTO WHERE CDNVPRODUTO = %1").arg(levels)),
            QStringLiteral("1946"));
    }

    void dishCodesFollowThePicture()
    {
        QCOMPARE(scalar(QStringLiteral("SELECT DSVALOR FROM PARAMGERAL WHERE CDPARAM = ?"),
                     { QString::fromLatin1(ParamKeys::dishPicture) }),
            QStringLiteral("999.9999"));
        // 999.9999 without its dot is 7 characters. The range works on text because the first
        // three are zero-padded: '001' to '015' sort as the numbers do.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM PRATO WHERE LENGTH(CDPRATO) <> 7"
                                       " OR SUBSTR(CDPRATO, 1, 3) NOT BETWEEN '001' AND '015'")),
            QStringLiteral("0"));
        // These are lower limits, not exact numbers: the split of the 500 dishes may shift as long
        // as both kinds stay well represented.
        QVERIFY(
            scalar(QStringLiteral("SELECT COUNT(*) FROM PRATO WHERE CDFILAUXPRAT = 'P'")).toInt()
            > 400);
        QVERIFY(
            scalar(QStringLiteral("SELECT COUNT(*) FROM PRATO WHERE CDFILAUXPRAT <> 'P'")).toInt()
            > 10);
    }

    void sizesOfTheSmallScale_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        QTest::newRow("branches") << "SELECT COUNT(*) FROM FILIAL"
                                  << "5";
        QTest::newRow("products") << "SELECT COUNT(*) FROM PRODUTO"
                                  << "2000";
        QTest::newRow("dishes") << "SELECT COUNT(*) FROM PRATO"
                                << "500";
        QTest::newRow("three services per branch")
            << "SELECT COUNT(*) FROM FILIAL F WHERE (SELECT COUNT(*) FROM SERVICO S"
               " WHERE S.CDFILIAL = F.CDFILIAL) <> 3"
            << "0";
        // 5 branches with 3 services each make 15 services, and 15 times 14 days is 210. DISTINCT
        // is needed because a menu has a row for each dish.
        QTest::newRow("a menu every day of every service")
            << "SELECT COUNT(*) FROM (SELECT DISTINCT CDFILIAL, CDSERVFILI, DTCARDAPIO FROM "
               "CARDAPIO) M"
            << "210";
        // The same 210 without DISTINCT, so this table has one row for each service and day.
        QTest::newRow("planned diners every day of every service")
            << "SELECT COUNT(*) FROM PREVREFEICAO"
            << "210";
        // Counts the branches whose own processing date has no menu; each branch has its own date,
        // so one common day would not do.
        QTest::newRow("menu period holds the processing date")
            << "SELECT COUNT(*) FROM FILIAL F WHERE NOT EXISTS (SELECT 1 FROM CARDAPIO C"
               " WHERE C.CDFILIAL = F.CDFILIAL AND C.DTCARDAPIO = F.DTPROCESSO)"
            << "0";
        QTest::newRow("processing dates near the base date")
            << "SELECT MIN(DTPROCESSO) || ' ' || MAX(DTPROCESSO) FROM FILIAL"
            << "2026-03-02 2026-03-06";
        // Two distinct values mean that both states occur among the five branches, so a filter on
        // this column has something to keep and something to drop.
        QTest::newRow("rescinded and active branches")
            << "SELECT COUNT(DISTINCT IDCNTRRESC) FROM FILIAL"
            << "2";
        // The factor 1.0 forces a division with decimals. Between integers, 10.6 would be cut to
        // 10 before ROUND could make it 11.
        QTest::newRow("about eleven products per recipe")
            << "SELECT CAST(ROUND(COUNT(*) * 1.0 / COUNT(DISTINCT CDPRATO)) AS INTEGER) FROM "
               "FICHATEC"
            << "11";
        // Ten characters of which the first eight are zeros, so the groups differ in the last two.
        QTest::newRow("group codes at full width")
            << "SELECT COUNT(*) FROM GRUPFILI WHERE LENGTH(CDGRUPFILI) <> 10 OR CDGRUPFILI NOT "
               "LIKE '00000000%'"
            << "0";
        // The comparison itself is the selected value, and SQLite returns it as 1 when at least
        // one group has no branch.
        QTest::newRow("a group without branches")
            << "SELECT COUNT(*) > 0 FROM GRUPFILI G WHERE NOT EXISTS"
               " (SELECT 1 FROM GRUPFILIITEM I WHERE I.CDGRUPFILI = G.CDGRUPFILI)"
            << "1";
        // 5 branches times 3 services gives 15 pairs, so no service lacks its norms. Joining the
        // codes is unambiguous because the branch part is four characters in each.
        QTest::newRow("per-capita norms")
            << "SELECT COUNT(DISTINCT CDFILIAL || CDSERVFILI) FROM PERCAPITA"
            << "15";
        QTest::newRow("fixed consumption")
            << "SELECT COUNT(DISTINCT CDFILIAL || CDSERVFILI) FROM CONSFIXO"
            << "15";
    }
    void sizesOfTheSmallScale()
    {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        QCOMPARE(scalar(sql), expected);
    }

    // What a planner would not believe: oil by the kilogram, a kilogram of
    // anything in one portion, meat in a dessert, seasoning by the handful.
    void recipesAsAKitchenMakesThem_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("no oil sold by the kilogram")
            << "SELECT COUNT(*) FROM PRODUTO WHERE SGUNIDADE = 'kg'"
               " AND (NMPRODUTO LIKE 'Óleo%' OR NMPRODUTO LIKE 'Azeite%')";
        // Portions are in the unit of the product, so 0.25 is 250 g for kg and 250 ml for l.
        // Products counted in other units are left out, since the limit has no meaning for them.
        QTest::newRow("no portion above 250 g or 250 ml")
            << "SELECT COUNT(*) FROM FICHATEC F JOIN PRODUTO P ON P.CDPRODUTO = F.CDPRODUTO"
               " WHERE P.SGUNIDADE IN ('kg', 'l') AND F.QTPORCAO > 0.25";
        // The first four digits of the tree code select a subgroup; 0.02 of a litre is 20 ml.
        QTest::newRow("oil by the spoonful")
            << "SELECT COUNT(*) FROM FICHATEC F JOIN PRODUTO P ON P.CDPRODUTO = F.CDPRODUTO"
               " WHERE SUBSTR(P.CDARVPROD, 1, 4) = '1002' AND F.QTPORCAO > 0.02";
        // For a product in kilograms, 0.006 is 6 g.
        QTest::newRow("dry seasoning by the gram")
            << "SELECT COUNT(*) FROM FICHATEC F JOIN PRODUTO P ON P.CDPRODUTO = F.CDPRODUTO"
               " WHERE SUBSTR(P.CDARVPROD, 1, 4) = '1101' AND F.QTPORCAO > 0.006";
        // Desserts are recognised by the dish group 013. Whole product groups are excluded by two
        // digits, but oil by four, because the rest of group 10 is allowed.
        QTest::newRow("no meat, fish or oil in a dessert")
            << "SELECT COUNT(*) FROM FICHATEC F JOIN PRODUTO P ON P.CDPRODUTO = F.CDPRODUTO"
               " WHERE SUBSTR(F.CDPRATO, 1, 3) = '013'"
               " AND (SUBSTR(P.CDARVPROD, 1, 2) IN ('01', '02', '03', '04')"
               "      OR SUBSTR(P.CDARVPROD, 1, 4) = '1002')";
        QTest::newRow("every dish has a main product of its kind")
            << "SELECT COUNT(*) FROM PRATO D WHERE NOT EXISTS"
               " (SELECT 1 FROM FICHATEC F WHERE F.CDPRATO = D.CDPRATO)";
    }
    void recipesAsAKitchenMakesThem()
    {
        QFETCH(QString, sql);
        QCOMPARE(scalar(sql), QStringLiteral("0"));
    }

    void operatorsSeeTheirBranches_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QStringList>("branches");
        QTest::newRow("all branches")
            << "SUPERV" << QStringList { "0001", "0002", "0003", "0004", "0005" };
        QTest::newRow("part of the branches") << "REGSE" << QStringList { "0001", "0002", "0005" };
        QTest::newRow("one branch") << "NUTRI" << QStringList { "0001" };
        // An operator without a branch is a valid case and must give an empty list, not an error.
        QTest::newRow("no branch") << "NOVATO" << QStringList {};
    }
    void operatorsSeeTheirBranches()
    {
        QFETCH(QString, op);
        QFETCH(QStringList, branches);
        // The ORDER BY is needed because the lists are compared element by element, and SQL
        // promises no order without it.
        QCOMPARE(column(QStringLiteral(
                            "SELECT F.CDFILIAL FROM FILIAL F, FILIOPER FO WHERE FO.CDOPERADOR = ?"
                            " AND F.CDFILIAL = FO.CDFILIAL ORDER BY F.CDFILIAL"),
                     { op }),
            branches);
    }

    void demoPasswordsAreStoredHashed_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("password");
        QTest::newRow("SUPERV") << "SUPERV"
                                << "supervisor";
        QTest::newRow("REGSE") << "REGSE"
                               << "regional";
        QTest::newRow("NUTRI") << "NUTRI"
                               << "nutricionista";
        QTest::newRow("NOVATO") << "NOVATO"
                                << "novato";
    }
    void demoPasswordsAreStoredHashed()
    {
        QFETCH(QString, op);
        QFETCH(QString, password);
        const QString stored = scalar(
            QStringLiteral("SELECT DSSENHAHASH FROM OPERADOR WHERE CDOPERADOR = ?"), { op });
        // The stored text must not show the password, must accept it, and must reject it with one
        // character added. The last check is there because a verify() that accepted anything would
        // pass the one before.
        QVERIFY(!stored.contains(password));
        QVERIFY(Credentials::verify(password, stored));
        QVERIFY(!Credentials::verify(password + QLatin1Char('x'), stored));
    }

    // The PostgreSQL load drops the foreign keys for speed and re-creates them.
    void foreignKeysGuardTheLoadedData_data() { addEngineRows(); }
    void foreignKeysGuardTheLoadedData()
    {
        QFETCH(QString, engine);
        // A database of its own for the row, because the insert below would change shared data if
        // it were accepted.
        TestDatabase guarded(engine, TestDatabase::Content::SmallDemo);
        KRD_REQUIRE_DATABASE(guarded);
        const QString url = guarded.url();
        // Starts as true so that the test can pass only through an insert that was really tried
        // and refused.
        bool orphanAccepted = true;
        {
            QSqlDatabase db = DatabaseUrl::parse(url).open(QStringLiteral("guarded"));
            QSqlQuery query(db);
            // The demo dish groups end at 015, so dish 9999999 does not exist and the row breaks
            // the link to PRATO. SQLite by default checks foreign keys only on a connection that
            // has them switched on, so there the test also depends on how open() sets up the
            // connection.
            orphanAccepted = query.exec(
                QStringLiteral("INSERT INTO CARDAPIO (CDFILIAL, CDSERVFILI, DTCARDAPIO,"
                               " CDPRATO, QTREFEICAO) VALUES ('0001', 'ALM', '2026-03-02',"
                               " '9999999', 10)"));
            // Releases the statement before its connection is closed.
            query.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("guarded"));
        QVERIFY(!orphanAccepted);
    }

    void loadRefusesADatabaseThatIsNotEmpty()
    {
        // The check has to come before the first write, as the message promises; a load that went
        // ahead would damage the data that the other tests read.
        QCOMPARE(loadFailure(m_demo),
            QStringLiteral(
                "table PARAMGERAL already holds rows: demo data is loaded into an empty database "
                "only, nothing was changed"));
    }

    void loadRefusesADatabaseWithoutSchema()
    {
        const QString url = QStringLiteral("sqlite:") + m_dir.filePath(QStringLiteral("bare.db"));
        QString failure;
        {
            QSqlDatabase db = DatabaseUrl::parse(url).open(QStringLiteral("bare"));
            // Migrations::init() is left out on purpose: the empty file counts as version 0.
            failure = loadFailure(db);
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("bare"));
        QCOMPARE(failure,
            QStringLiteral(
                "the database schema is at version 0, not %1: create it with init or bring "
                "it up with migrate before loading demo data")
                .arg(Schema::latestVersion()));
    }

    void failedLoadLeavesNoRows()
    {
        const QString url
            = QStringLiteral("sqlite:") + m_dir.filePath(QStringLiteral("failing.db"));
        QString failure;
        QString branches;
        {
            QSqlDatabase db = DatabaseUrl::parse(url).open(QStringLiteral("failing"));
            // With the schema in place the load gets past its version check and fails later, while
            // it is writing rows.
            Migrations::init(db);
            QSqlQuery query(db);
            // The trigger aborts the first insert into CARDAPIO and so stops the load partway, at
            // a point the test chooses.
            QVERIFY(query.exec(QStringLiteral("CREATE TRIGGER NOMENU BEFORE INSERT ON CARDAPIO"
                                              " BEGIN SELECT RAISE(ABORT, 'menu refused'); END")));
            failure = loadFailure(db);
            // Read on the same connection, where rows of an open transaction would still be
            // visible. A count of 0 therefore shows that the load has been undone, not merely left
            // uncommitted.
            QVERIFY(query.exec(QStringLiteral("SELECT COUNT(*) FROM FILIAL")) && query.next());
            branches = query.value(0).toString();
            query.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("failing"));
        // The trigger's own text must arrive in the error. It shows that the load failed where
        // intended and not at an earlier check, which would leave FILIAL empty as well.
        QVERIFY2(failure.contains(QLatin1String("menu refused")), qPrintable(failure));
        QCOMPARE(branches, QStringLiteral("0"));
    }
};

QTEST_GUILESS_MAIN(TestDemoLoader)
#include "tst_DemoLoader.moc"
