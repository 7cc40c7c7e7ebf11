#include "db/DemoReports.h"
#include "db/Migrations.h"
#include "platform/reports/ReportDefinition.h"
#include "platform/reports/ReportStore.h"
#include "tests/common/EngineRows.h"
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
// an upgrade replaces and what it leaves.
class TestDemoReports : public QObject
{
    Q_OBJECT

    const QString code = QStringLiteral("KRD063");
    const QString byProduct = QStringLiteral("Consumo planejado por produto");
    const QString byBranch = QStringLiteral("Consumo planejado por filial e prato");
    const QString shoppingList = QStringLiteral("Lista de compras por produto");

    std::unique_ptr<TestDatabase> m_database;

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

    void storeRow(const QString &name, const QString &definition, const QDateTime &changed)
    {
        QSqlQuery next(db());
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
        query.prepare(QStringLiteral(
            "SELECT DSDEFINICAO FROM RELATORIO WHERE CDCODREL = ? AND NMRELATORIO = ?"
            " ORDER BY DTALTERACAO DESC, CDRELATORIO DESC"));
        query.addBindValue(code);
        query.addBindValue(name);
        if (!query.exec() || !query.next())
            return QString();
        return query.value(0).toString();
    }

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
        m_database = std::make_unique<TestDatabase>(engine, TestDatabase::Content::Schema);
        KRD_REQUIRE_DATABASE(*m_database);
    }
    void cleanup() { m_database.reset(); }

    void upgradeReplacesOnlyDefinitionsAsShipped_data() { addEngineRows(); }
    void upgradeReplacesOnlyDefinitionsAsShipped()
    {
        const QString productFile = QStringLiteral("consumo-por-produto.json");
        const QString branchFile = QStringLiteral("consumo-por-filial-e-prato.json");
        QVERIFY(!shippedFirst(productFile).isEmpty());
        QVERIFY(shippedFirst(productFile) != shippedToday(productFile));
        const QDateTime installed = QDateTime::currentDateTime().addDays(-30);
        // As the first release installed it; and one changed by hand since (one blank more).
        storeRow(byProduct, shippedFirst(productFile), installed);
        const QString edited
            = shippedFirst(branchFile)
                  .replace(QStringLiteral("\"title\":"), QStringLiteral("\"title\": "));
        storeRow(byBranch, edited, installed);

        const DemoReportsInstalled upgrade = updateShippedReports(db());

        QCOMPARE(upgrade.added, 0);
        QCOMPARE(upgrade.updated, 1);
        QCOMPARE(latest(byProduct), shippedToday(productFile));
        QCOMPARE(latest(byBranch), edited);
        QVERIFY(latest(shoppingList).isNull());
        QCOMPARE(versions(), 3); // the old one stays in the history

        const DemoReportsInstalled install = installDemoReports(db());
        QCOMPARE(install.added, 2); // the shopping list and the report by branch and service
        QCOMPARE(install.updated, 0);
        QCOMPARE(latest(shoppingList),
            shippedToday(QStringLiteral("lista-de-compras-por-produto.json")));
        QCOMPARE(latest(byBranch), edited);

        const DemoReportsInstalled again = installDemoReports(db());
        QCOMPARE(again.added + again.updated, 0);
        QCOMPARE(versions(), 5);
    }

    // A shipped version saved again in the designer is the user's from then on.
    void designerVersionIsKept_data() { addEngineRows(); }
    void designerVersionIsKept()
    {
        const QString file = QStringLiteral("consumo-por-produto.json");
        storeRow(byProduct, shippedFirst(file), QDateTime::currentDateTime().addDays(-2));
        ReportDefinition def = ReportDefinition::fromJson(shippedFirst(file).toUtf8());
        ReportStore(db()).save(code, byProduct, def);
        const QString saved = latest(byProduct);
        QVERIFY(saved != shippedFirst(file));

        QCOMPARE(updateShippedReports(db()).updated, 0);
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
        if (!git.waitForFinished(60000) || git.exitCode() != 0)
            QSKIP("no git history of the sources here");
        const QStringList commits
            = QString::fromLatin1(git.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        if (commits.isEmpty())
            QSKIP("the history of the sources is not here (a shallow copy?)");
        const QString listed = readText(QStringLiteral("db/reports/shipped-versions.txt"));
        QVERIFY(!listed.isEmpty());
        for (const QString &commit : commits + QStringList { QString() }) {
            QProcess files;
            // The commit's definitions; the empty commit stands for the working tree.
            if (commit.isEmpty()) {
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
                const QString line
                    = QString::fromLatin1(
                          QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex())
                    + QLatin1Char(' ') + path.mid(QStringLiteral("db/reports/").size());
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
