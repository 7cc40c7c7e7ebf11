#include "db/DemoReports.h"
#include "db/Migrations.h"
#include "db/Schema.h"
#include "platform/data/DatabaseUrl.h"
#include "platform/reports/ReportDefinition.h"
#include "platform/reports/ReportStore.h"
#include "tests/common/EngineRows.h"
#include "tests/common/KrdDbProcess.h"
#include "tests/common/TestDatabase.h"
#include "tests/common/TestPaths.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

// The shipped report definitions on a database that already has some: what
// an upgrade adds, what it replaces and what it leaves.
class TestDemoReports : public QObject
{
    Q_OBJECT

    const QString code = QStringLiteral("KRD063");
    const QString byProduct = QStringLiteral("Consumo planejado por produto");
    const QString byBranch = QStringLiteral("Consumo planejado por filial e prato");
    const QString shoppingList = QStringLiteral("Lista de compras por produto");
    const QString byService = QStringLiteral("Consumo por filial e serviço");

    // Stays null in a test without data rows, so such a test must not call db(), storeRow(),
    // latest() or versions().
    std::unique_ptr<TestDatabase> m_database;

    // Gives a null string when the file cannot be opened. Two unreadable files would compare
    // equal, hence the isEmpty() checks in the tests.
    static QString readText(const QString &relativePath)
    {
        QFile file(TestPaths::sourceDir() + QLatin1Char('/') + relativePath);
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromUtf8(file.readAll());
    }
    static QString shippedToday(const QString &file)
    {
        return readText(QStringLiteral("db/reports/KRD063/") + file);
    }
    static QString shippedFirst(const QString &file)
    {
        return readText(QStringLiteral("tests/db/shipped/KRD063/") + file);
    }

    QSqlDatabase &db() { return m_database->db(); }

    // Writes the row directly rather than through ReportStore, so the text is stored as given and
    // the change time can lie in the past. A failed QVERIFY returns from this helper alone; the
    // test goes on, already marked as failed.
    void storeRow(const QString &name, const QString &definition, const QDateTime &changed)
    {
        QSqlQuery next(db());
        // MAX is NULL on an empty table, so COALESCE makes the first number 0 + 1 = 1; with rows 1
        // and 2 present the next is 3.
        QVERIFY(next.exec(QStringLiteral("SELECT COALESCE(MAX(CDRELATORIO), 0) + 1 FROM RELATORIO"))
            && next.next());
        m_database->exec(
            QStringLiteral("INSERT INTO RELATORIO (CDRELATORIO, CDCODREL, NMRELATORIO, DSDEFINICAO,"
                           " DTALTERACAO) VALUES (?, ?, ?, ?, ?)"),
            { next.value(0), code, name, definition, changed });
    }

    // The version ReportStore loads: the latest.
    QString latest(const QString &name)
    {
        QSqlQuery query(db());
        // Of two versions with the same change time, the one with the higher number comes first. A
        // name without rows gives a null string.
        query.prepare(QStringLiteral(
            "SELECT DSDEFINICAO FROM RELATORIO WHERE CDCODREL = ? AND NMRELATORIO = ?"
            " ORDER BY DTALTERACAO DESC, CDRELATORIO DESC"));
        query.addBindValue(code);
        query.addBindValue(name);
        if (!query.exec() || !query.next())
            return QString();
        return query.value(0).toString();
    }

    // Counts the rows of all reports together, replaced versions included. A failed query gives
    // -1, which no expected count can equal.
    int versions()
    {
        QSqlQuery query(db());
        return query.exec(QStringLiteral("SELECT COUNT(*) FROM RELATORIO")) && query.next()
            ? query.value(0).toInt()
            : -1;
    }

private slots:
    void init()
    {
        const QString engine = QString::fromLatin1(QTest::currentDataTag());
        if (engine.isEmpty())
            return;
        m_database = std::make_unique<TestDatabase>(engine, TestDatabase::Content::Empty);
        KRD_REQUIRE_DATABASE(*m_database);
    }
    void cleanup() { m_database.reset(); }

    // krd-db migrate on a database of an earlier release: its schema one
    // version behind, its reports as that release stored them (one edited by
    // hand since) and two reports shipped later missing.
    void migrateBringsShippedReportsUpToDate_data() { addEngineRows(); }
    void migrateBringsShippedReportsUpToDate()
    {
        const QString productFile = QStringLiteral("consumo-por-produto.json");
        const QString branchFile = QStringLiteral("consumo-por-filial-e-prato.json");
        QVERIFY(!shippedFirst(productFile).isEmpty());
        QVERIFY(shippedFirst(productFile) != shippedToday(productFile));
        const int latestVersion = Schema::latestVersion();
        // Leaves one schema step for krd-db to do. storeRow() needs the RELATORIO table, which
        // arrives with version 2, so the latest version has to be 3 or more here.
        Migrations::migrate(db(), latestVersion - 1);
        // Thirty days back, so that rows the upgrade writes now sort as newer in latest().
        const QDateTime installed = QDateTime::currentDateTime().addDays(-30);
        storeRow(byProduct, shippedFirst(productFile), installed);
        // One more space after "title": keeps the meaning of the JSON but changes its text:
        // "title":"A" becomes "title": "A". That has to be enough for the upgrade to leave the
        // report alone.
        const QString edited
            = shippedFirst(branchFile)
                  .replace(QStringLiteral("\"title\":"), QStringLiteral("\"title\": "));
        storeRow(byBranch, edited, installed);
        const QString url = m_database->url();
        const QString shownUrl = DatabaseUrl::parse(url).redacted();

        const KrdDbRun upgrade
            = runKrdDb({ QStringLiteral("migrate"), QStringLiteral("--db"), url });
        QCOMPARE(upgrade.err, QString());
        QCOMPARE(upgrade.exitCode, 0);
        // The whole output is compared, so the order of the lines counts and a line about the
        // edited byBranch report would fail the test.
        QCOMPARE(upgrade.out.split(QLatin1Char('\n')),
            QStringList({ QStringLiteral("Schema of %1 migrated from version %2 to %3")
                              .arg(shownUrl)
                              .arg(latestVersion - 1)
                              .arg(latestVersion),
                QStringLiteral("Stored report added: KRD063 \"%1\"").arg(byService),
                QStringLiteral("Stored report added: KRD063 \"%1\"").arg(shoppingList),
                QStringLiteral("Stored report given the definition shipped today: KRD063 \"%1\"")
                    .arg(byProduct) }));
        QCOMPARE(
            latest(byService), shippedToday(QStringLiteral("consumo-por-filial-e-servico.json")));
        QCOMPARE(latest(shoppingList),
            shippedToday(QStringLiteral("lista-de-compras-por-produto.json")));
        QCOMPARE(latest(byProduct), shippedToday(productFile));
        QCOMPARE(latest(byBranch), edited);
        // Two planted rows, two added reports and one new version of byProduct make 5; byBranch
        // gains none.
        QCOMPARE(versions(), 5); // the replaced version stays in the history

        const KrdDbRun again = runKrdDb({ QStringLiteral("migrate"), QStringLiteral("--db"), url });
        QCOMPARE(again.exitCode, 0);
        QCOMPARE(again.out,
            QStringLiteral("Schema of %1 is up to date (version %2)")
                .arg(shownUrl)
                .arg(latestVersion));
        QCOMPARE(versions(), 5);
        QCOMPARE(latest(byBranch), edited);
    }

    // A shipped version edited and saved in the designer is the user's from
    // then on; saved without edits it keeps the shipped text, which an
    // upgrade still recognises.
    void designerVersionIsKept_data() { addEngineRows(); }
    void designerVersionIsKept()
    {
        const QString file = QStringLiteral("consumo-por-produto.json");
        Migrations::init(db());
        storeRow(byProduct, shippedFirst(file), QDateTime::currentDateTime().addDays(-2));
        ReportDefinition def = ReportDefinition::fromJson(shippedFirst(file).toUtf8());
        ReportStore(db()).save(code, byProduct, def);
        QCOMPARE(latest(byProduct), shippedFirst(file));
        def.noDataText = QStringLiteral("Nada a mostrar.");
        ReportStore(db()).save(code, byProduct, def);
        const QString saved = latest(byProduct);
        QVERIFY(saved != shippedFirst(file));

        QCOMPARE(installDemoReports(db()).updated, QStringList());
        QCOMPARE(latest(byProduct), saved);
    }

    // Every version of a definition that the history holds is one that an
    // upgrade recognises.
    void everyShippedVersionIsListed()
    {
        const QString source = TestPaths::sourceDir();
        QProcess git;
        git.start(QStringLiteral("git"),
            { QStringLiteral("-C"), source, QStringLiteral("log"), QStringLiteral("--format=%H"),
                QStringLiteral("--"), QStringLiteral("db/reports") });
        // waitForFinished() is false when git cannot be started or takes longer than a minute; a
        // folder that is no repository gives a non-zero exit code.
        if (!git.waitForFinished(60000) || git.exitCode() != 0)
            QSKIP("no git history of the sources here");
        const QStringList commits
            = QString::fromLatin1(git.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        if (commits.isEmpty())
            QSKIP("the history of the sources is not here (a shallow copy?)");
        const QString listed = readText(QStringLiteral("db/reports/shipped-versions.txt"));
        QVERIFY(!listed.isEmpty());
        // The extra null string adds a round for the working tree, so a changed definition is
        // checked before it is committed.
        for (const QString &commit : commits + QStringList { QString() }) {
            QProcess files;
            // The commit's definitions; the empty commit stands for the working tree.
            if (commit.isEmpty()) {
                // ls-files names tracked files, so a new definition is seen once it has been added
                // to git. No shell is involved: git expands the pattern itself, and its * also
                // matches across folders such as KRD063.
                files.start(QStringLiteral("git"),
                    { QStringLiteral("-C"), source, QStringLiteral("ls-files"),
                        QStringLiteral("db/reports/*.json") });
            } else {
                files.start(QStringLiteral("git"),
                    { QStringLiteral("-C"), source, QStringLiteral("ls-tree"), QStringLiteral("-r"),
                        QStringLiteral("--name-only"), commit, QStringLiteral("db/reports") });
            }
            QVERIFY(files.waitForFinished(60000));
            for (const QString &path :
                QString::fromUtf8(files.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
                // ls-tree returns whatever lies under db/reports, which can include
                // shipped-versions.txt.
                if (!path.endsWith(QLatin1String(".json")))
                    continue;
                QByteArray bytes;
                if (commit.isEmpty()) {
                    QFile file(source + QLatin1Char('/') + path);
                    QVERIFY(file.open(QIODevice::ReadOnly));
                    bytes = file.readAll();
                } else {
                    QProcess show;
                    show.start(QStringLiteral("git"),
                        { QStringLiteral("-C"), source, QStringLiteral("show"),
                            commit + QLatin1Char(':') + path });
                    QVERIFY(show.waitForFinished(60000));
                    bytes = show.readAllStandardOutput();
                }
                // An entry is 64 hex digits, a space and the path below db/reports, so
                // db/reports/KRD063/consumo-por-produto.json is listed as
                // KRD063/consumo-por-produto.json after its hash.
                const QString line
                    = QString::fromLatin1(
                          QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex())
                    + QLatin1Char(' ') + path.mid(QStringLiteral("db/reports/").size());
                // A plain substring search, so the order of the list does not matter. The test
                // stops at the first missing entry, and the message holds the line to add.
                QVERIFY2(listed.contains(line),
                    qPrintable(QStringLiteral("add \"%1\" to db/reports/shipped-versions.txt "
                                              "(version of %2 in %3)")
                                   .arg(line, path, commit.isEmpty() ? "the work tree" : commit)));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestDemoReports)
#include "tst_DemoReports.moc"
