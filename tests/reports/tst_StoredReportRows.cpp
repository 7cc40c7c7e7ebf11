// The rows of every stored KRD063 report over real consumption plans of the
// small and medium demo scales, on SQLite and on PostgreSQL, compared with
// committed digests (tests/reports/golden/rows/): for each group of the
// report's first group field, in the order the rows came, the row count, the
// sums of the numeric columns and a hash of the rows; then the totals. The
// plans are made by a real krd-server; the reports run through the report
// engine's query runner with the values the screen sets.
//
// After a deliberate change of the demo data or of what a report shows,
// rewrite the digests with
//     KRD_UPDATE_GOLDEN=1 ctest -R tst_StoredReportRows
// (with KRD_TEST_PG_URL set, PostgreSQL then checks them in the same run).
#include "contract/PlanViews.h"
#include "contract/RemoteMethods.h"
#include "db/Credentials.h"
#include "db/DemoLoader.h"
#include "db/DemoScale.h"
#include "platform/reports/ReportExpression.h"
#include "platform/reports/ReportQueryRunner.h"
#include "platform/reports/ReportStore.h"
#include "platform/rpc/RpcClient.h"
#include "platform/rpc/Value.h"
#include "tests/common/TestDatabase.h"
#include "tests/common/TestPaths.h"
#include "tests/common/TestServer.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <map>
#include <memory>

using rpc::Argument;
using rpc::Value;

namespace {

const QString reportCode = QStringLiteral("KRD063");
const QString operatorCode = QString::fromLatin1(DemoLoader::operatorAll);
constexpr int periodDays = 31;

// Returns the first column of the result as texts. A failing statement throws with its SQL and the
// driver's message, which the test reports when it happens while the plans are being built.
QStringList column(QSqlDatabase db, const QString &sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql))
        throw std::runtime_error(
            QStringLiteral("%1: %2").arg(sql, query.lastError().text()).toStdString());
    QStringList values;
    while (query.next())
        values << query.value(0).toString();
    return values;
}

// Puts the separator on both sides of each key: "013" and "023" give "_013_023_", and an empty
// list gives a lone "_".
QString selection(const QStringList &keys)
{
    QString text = QStringLiteral("_");
    for (const QString &key : keys)
        text += key + u'_';
    return text;
}

// A plan as the screen hands it to the reports.
struct Plan
{
    // Without the "_" that the server puts in front; see makePlan().
    QString number;
    // Passed as P_NRLISTAPROD. The test may replace it with the list of another plan.
    QString list;
    // Both dates belong to the period.
    QDate first;
    QDate last;
};

// One demo scale on one engine: its database, a krd-server over it, and two
// plans: "todos" (every branch, service, product and kind for 31 days) and
// "parcial" (the branches of the Sudeste region, one leaf product in ten,
// menu and per-capita kinds, ten days).
class DemoPlans
{
public:
    // The steps depend on each other: the data and the operator's password must be in place before
    // the server is started and logged in to, and the plans need that session. A failure throws,
    // so a finished object has both plans.
    DemoPlans(const QString &engine, const DemoScale &scale)
        : m_database(engine, TestDatabase::Content::Schema)
    {
        if (!m_database.failure().isEmpty())
            throw std::runtime_error(m_database.failure().toStdString());
        QSqlDatabase db = m_database.db();
        DemoLoader::load(db, scale, 1);
        // A new random password for this run; the database gets its hash, and the login below
        // sends the plain text.
        const QString password = QString::number(QRandomGenerator::system()->generate64(), 36);
        m_database.exec(QStringLiteral("UPDATE OPERADOR SET DSSENHAHASH = ? WHERE CDOPERADOR = ?"),
            { Credentials::hash(password), operatorCode });

        m_server = std::make_unique<TestServer>(m_database.url());
        if (!m_server->start(30000))
            throw std::runtime_error(m_server->failure().toStdString());
        rpc::Client client(m_server->host(), m_server->port());
        client.setTimeout(10 * 60 * 1000);
        client.login(operatorCode, password);

        // Starts a quarter of the scale's days before the base date, in whole days: 30 days would
        // give 7.
        const QDate first = DemoLoader::baseDate().addDays(-(scale.days / 4));
        // The last day counts too, so 31 days end 30 days after the first.
        m_plans[QStringLiteral("todos")] = makePlan(client, first, first.addDays(periodDays - 1),
            QStringLiteral("CFP"), QString(), QStringLiteral("T"));
        // Codes ending in 3 give the one in ten; the fixed order keeps the selection text the same
        // from run to run.
        const QStringList tenth = column(db,
            QStringLiteral("SELECT CDPRODUTO FROM PRODUTO WHERE CDNVPRODUTO = 3"
                           " AND CDPRODUTO LIKE '%3' ORDER BY CDPRODUTO"));
        m_plans[QStringLiteral("parcial")] = makePlan(client, first.addDays(3), first.addDays(12),
            QStringLiteral("CXP"), QStringLiteral("0000000002"), selection(tenth));
    }

    // Stops the server while the database it works on still exists.
    ~DemoPlans() { m_server.reset(); }

    QSqlDatabase db() { return m_database.db(); }
    // Throws std::out_of_range for a name the constructor did not add.
    Plan plan(const QString &name) const { return m_plans.at(name); }

private:
    static Plan makePlan(rpc::Client &client, const QDate &first, const QDate &last,
        const QString &kinds, const QString &group, const QString &products)
    {
        QList<Argument> args {
            { Value::fromDate(first), false },
            { Value::fromDate(last), false },
            { Value(kinds), false },
            { Value(QStringLiteral("P")), false },
            { Value(qint32(0)), false },
            { Value(QStringLiteral("N")), false },
            { Value(products), true },
            { Value(operatorCode), false },
            { Value(first.toString(QStringLiteral("yyyyMMdd"))), false },
            { Value(last.toString(QStringLiteral("yyyyMMdd"))), false },
            { Value(true), false },
            { Value(group), false },
            { Value(QString()), true },
            { Value(true), false },
            { Value(QString()), true },
            { Value(PlanViews::allTables().join(QLatin1Char(PlanViews::separator))), false },
        };
        const Value answer
            = client.call(PesqConsProdContract::proConsPlanVisoes().qualifiedName(), args);
        const QString planText = answer.toArray().value(0).toString();
        if (!planText.startsWith(u'_'))
            throw std::runtime_error(("plan refused: " + planText).toStdString());
        return { planText.mid(1), answer.toArray().value(1).toString(), first, last };
    }

    // Declared before the server so that it is destroyed after it. This matters when the
    // constructor throws, as the destructor above does not run then.
    TestDatabase m_database;
    std::unique_ptr<TestServer> m_server;
    std::map<QString, Plan> m_plans;
};

// The parameter values the screen sets for `plan`: its period as the date
// editors show it, every kind, every dish (the bounds of an empty range with
// the dish picture 999.9999), code order; then `overrides`.
TParams screenParams(const ReportDefinition &def, const Plan &plan, const QVariantMap &overrides)
{
    QHash<QString, QString> values {
        { QStringLiteral("P_DTINICIAL"), plan.first.toString(QStringLiteral("dd/MM/yyyy")) },
        { QStringLiteral("P_DTFINAL"), plan.last.toString(QStringLiteral("dd/MM/yyyy")) },
        { QStringLiteral("P_CDPRATINI"), QStringLiteral("000") },
        { QStringLiteral("P_CDPRATFIN"), QStringLiteral("zzzzzzz") },
        { QStringLiteral("P_TAMNIV"), QStringLiteral("3") },
        { QStringLiteral("P_NRLISTAPROD"), plan.list },
        { QStringLiteral("P_CDRECINICIALSEL"), QString() },
        { QStringLiteral("P_CDRECFINALSEL"), QString() },
        { QStringLiteral("P_ORDENA"), QStringLiteral("0") },
        { QStringLiteral("P_CARDAPIO"), QStringLiteral("C") },
        { QStringLiteral("P_FIXO"), QStringLiteral("F") },
        { QStringLiteral("P_PERCAPITA"), QStringLiteral("P") },
    };
    // The plan holds every plan view.
    values.insert(QLatin1String(PlanViews::productSummaryParameter), plan.number);
    for (const PlanViews::View &view : PlanViews::all)
        values.insert(QLatin1String(view.parameter), plan.number);
    // Comes after the defaults and the view parameters, so that a case can replace any of them.
    for (auto it = overrides.cbegin(); it != overrides.cend(); ++it)
        values.insert(it.key(), it.value().toString());
    TParams params = def.declaredParams();
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        // Reports declare different parameters: a value the report does not declare is dropped,
        // and a declared parameter without a value here stays as declaredParams() gave it.
        if (TParam *param = params.FindParam(it.key()))
            param->SetAsString(it.value());
    }
    return params;
}

bool isNumber(const QVariant &value)
{
    // Goes by the type the query returned, not by the look of the value: a code such as "0012"
    // held as text is not a number, so it is hashed as it stands and not summed.
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// Ten-thousandths: every quantity of a plan is a NUMERIC(15, 4).
qint64 units(const QVariant &value)
{
    // Whole units make the sums exact and independent of the order of addition. Rounding removes
    // the noise of binary fractions: 12.704 becomes 127040 even if the product falls slightly
    // below it.
    return qint64(std::llround(value.toDouble() * 10000.0));
}

QString quantityText(qint64 units)
{
    // Padding to five digits leaves at least one before the point: 127040 gives "12.7040", -5
    // gives "-0.0005" and 0 gives "0.0000".
    const QString digits = QString::number(std::abs(units)).rightJustified(5, u'0');
    return (units < 0 ? QStringLiteral("-") : QString()) + digits.left(digits.size() - 4) + u'.'
        + digits.right(4);
}

// The fields a report shows: its columns, its group fields and the fields
// its group headers name, as far as the query returns them; sorted.
QStringList shownFields(const ReportDefinition &def, const ReportData &data)
{
    QStringList names;
    for (const ReportColumn &c : def.columns)
        names << c.field.toUpper();
    for (const ReportGroup &g : def.groups) {
        names << g.field.toUpper();
        // Footers are searched as well as headers.
        for (const QString &text : { g.header, g.footer }) {
            for (const QString &name : ReportExpression::names(text))
                names << name.toUpper();
        }
    }
    QStringList shown;
    for (const QString &name : names) {
        // Names are in upper case by now, so the same field used as column and as group is taken
        // once.
        if (data.fieldIndex(name) >= 0 && !shown.contains(name))
            shown << name;
    }
    // Sorting keeps the digest unchanged when a report merely rearranges its columns.
    shown.sort();
    return shown;
}

// The digest described at the top of this file, one line per group run.
QString digest(const ReportDefinition &def, const ReportData &data, const QString &caseName)
{
    const QStringList fields = shownFields(def, data);
    QList<int> indexes;
    for (const QString &f : fields)
        indexes << data.fieldIndex(f);
    // Without a group, or when the query does not return its field, the index is -1 and the rows
    // form a single run under the key "*".
    const int groupIndex
        = def.groups.isEmpty() ? -1 : data.fieldIndex(def.groups.first().field.toUpper());

    // Consecutive rows with the same group value. The sums run parallel to `fields`, with zeros
    // left at the columns that hold no numbers.
    struct Run
    {
        QString key;
        qint64 rows = 0;
        QList<qint64> sums;
        QCryptographicHash hash { QCryptographicHash::Sha1 };
    };
    // Held by pointer because the hash object can't be copied.
    std::vector<std::unique_ptr<Run>> runs;
    QList<qint64> totals(fields.size(), 0);
    for (const QVariantList &row : data.rows) {
        const QString key = groupIndex < 0 ? QStringLiteral("*") : row.value(groupIndex).toString();
        // Compares with the last run only, so keys A, A, B, A give three runs. A group that the
        // query's order splits therefore shows up in the digest instead of being merged.
        if (runs.empty() || runs.back()->key != key) {
            runs.push_back(std::make_unique<Run>());
            runs.back()->key = key;
            runs.back()->sums = QList<qint64>(fields.size(), 0);
        }
        Run &run = *runs.back();
        ++run.rows;
        QStringList cells;
        for (int i = 0; i < indexes.size(); ++i) {
            const QVariant value = row.value(indexes.at(i));
            if (value.isNull()) {
                // A mark of its own keeps a null apart from an empty text; it adds nothing to the
                // sums.
                cells << QStringLiteral("\\N");
            } else if (isNumber(value)) {
                // Numbers are hashed in the fixed four-decimal form, so an integer 5 and a double
                // 5.0 both count as "5.0000". Both engines are held to the same golden file,
                // whatever numeric type their drivers return.
                run.sums[i] += units(value);
                totals[i] += units(value);
                cells << quantityText(units(value));
            } else {
                cells << value.toString();
            }
        }
        // The hash takes the rows one after another, so a change of order within a run changes it
        // too.
        run.hash.addData(cells.join(u'\t').toUtf8() + '\n');
    }

    // A column counts as numeric if at least one row has a number in it. One that is null
    // throughout is left out of the sums rather than shown as zero.
    QStringList numeric;
    for (int i = 0; i < fields.size(); ++i) {
        bool any = false;
        for (const QVariantList &row : data.rows) {
            if (isNumber(row.value(indexes.at(i)))) {
                any = true;
                break;
            }
        }
        if (any)
            numeric << fields.at(i);
    }
    // Walks the fields in the same order as `numeric`, so the sums line up with the names in the
    // "sums of" line.
    auto sumsText = [&](const QList<qint64> &sums) {
        QStringList texts;
        for (int i = 0; i < fields.size(); ++i) {
            if (numeric.contains(fields.at(i)))
                texts << quantityText(sums.at(i));
        }
        return texts.join(u' ');
    };
    QString text = QStringLiteral("report: %1\ncase: %2\nfields: %3\nsums of: %4\n")
                       .arg(def.title, caseName, fields.join(u' '), numeric.join(u' '));
    text += QStringLiteral("rows: %1\ntotals: %2\n").arg(data.rows.size()).arg(sumsText(totals));
    // Tab-separated: key, row count, sums, and the first 16 hex digits of the SHA-1, which stand
    // for 8 of its 20 bytes.
    for (const auto &run : runs)
        text += QStringLiteral("%1\t%2\t%3\t%4\n")
                    .arg(run->key)
                    .arg(run->rows)
                    .arg(sumsText(run->sums),
                        QString::fromLatin1(run->hash.result().toHex().left(16)));
    return text;
}

// "Consumo planejado por produto" -> "consumo-planejado-por-produto".
QString slug(const QString &name)
{
    // Decomposition splits an accented letter into the letter and its mark, and the expression
    // below removes the mark: "Serviço" becomes "servico". Lower case has to come first, since
    // capitals would be removed as well.
    QString plain = name.normalized(QString::NormalizationForm_D).toLower();
    plain.remove(QRegularExpression(QStringLiteral("[^a-z0-9 ]")));
    return plain.simplified().replace(u' ', u'-');
}

QString goldenPath(const QString &name)
{
    // Lies in the source tree, so an update changes the committed files themselves.
    return TestPaths::sourceDir() + QStringLiteral("/tests/reports/golden/rows/") + name;
}

QString readText(const QString &path)
{
    QFile file(path);
    // A file that can't be opened gives an empty text, which the test reports as missing.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The first line where the two texts differ, for a readable failure.
QString firstDifference(const QString &actual, const QString &expected)
{
    const QStringList a = actual.split(u'\n');
    const QStringList e = expected.split(u'\n');
    // Runs to the end of the longer text; value() gives an empty string past the end of the
    // shorter one, so missing or extra lines are found too.
    for (int i = 0; i < std::max(a.size(), e.size()); ++i) {
        if (a.value(i) != e.value(i))
            return QStringLiteral("line %1\n  actual:   %2\n  expected: %3")
                .arg(i + 1)
                .arg(a.value(i), e.value(i));
    }
    return QString();
}

struct Case
{
    // Becomes part of the golden file's name and of its "case:" line, so renaming a case means
    // renaming or rewriting its files.
    QString name;
    QString plan;
    QString listOf; // the plan whose product list the report gets
    QVariantMap overrides;
};

const QList<Case> &cases()
{
    // A new case needs one golden file per stored report and scale. The last case joins the rows
    // of one plan with the product list of the other, to cover a list that does not match its
    // plan.
    static const QList<Case> list {
        { QStringLiteral("codigo"), QStringLiteral("todos"), QStringLiteral("todos"), {} },
        { QStringLiteral("alfabetica-sem-fixo"), QStringLiteral("todos"), QStringLiteral("todos"),
            { { QStringLiteral("P_ORDENA"), QStringLiteral("1") },
                { QStringLiteral("P_FIXO"), QStringLiteral("X") } } },
        { QStringLiteral("pratos-002-a-004-sem-percapita"), QStringLiteral("todos"),
            QStringLiteral("todos"),
            { { QStringLiteral("P_CDPRATINI"), QStringLiteral("002") },
                { QStringLiteral("P_CDPRATFIN"), QStringLiteral("004zzzz") },
                { QStringLiteral("P_CDRECINICIALSEL"), QStringLiteral("002") },
                { QStringLiteral("P_CDRECFINALSEL"), QStringLiteral("004") },
                { QStringLiteral("P_PERCAPITA"), QStringLiteral("X") } } },
        { QStringLiteral("plano-parcial"), QStringLiteral("parcial"), QStringLiteral("parcial"),
            {} },
        { QStringLiteral("lista-de-outro-plano"), QStringLiteral("todos"),
            QStringLiteral("parcial"), {} },
    };
    return list;
}

} // namespace

class tst_StoredReportRows : public QObject
{
    Q_OBJECT

private slots:
    void rowsMatchGoldenDigests_data();
    void rowsMatchGoldenDigests();

private:
    DemoPlans *plans(const QString &engine, const QString &scale);

    // Keyed by engine and scale, such as "sqlite/small", and kept until the test object goes, as
    // building an entry means loading data and running a server. The map owns what plans()
    // returns.
    std::map<QString, std::unique_ptr<DemoPlans>> m_plans;
};

DemoPlans *tst_StoredReportRows::plans(const QString &engine, const QString &scale)
{
    const QString key = engine + u'/' + scale;
    auto found = m_plans.find(key);
    // If the constructor throws, nothing is stored and a later call starts afresh. The scale's
    // name must be one that DemoScale knows, because the result is dereferenced at once.
    if (found == m_plans.end())
        found = m_plans.emplace(key, std::make_unique<DemoPlans>(engine, *DemoScale::byName(scale)))
                    .first;
    return found->second.get();
}

void tst_StoredReportRows::rowsMatchGoldenDigests_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("scale");
    for (const char *engine : { "sqlite", "postgresql" }) {
        for (const char *scale : { "small", "medium" })
            QTest::addRow("%s %s", engine, scale) << engine << scale;
    }
}

void tst_StoredReportRows::rowsMatchGoldenDigests()
{
    QFETCH(QString, engine);
    QFETCH(QString, scale);
    // Checked before plans(), so that an engine that isn't there skips the row instead of failing
    // it.
    if (!TestDatabase::available(engine))
        QSKIP("no PostgreSQL server (KRD_TEST_PG_URL is empty)");
    DemoPlans *demo = nullptr;
    try {
        demo = plans(engine, scale);
    } catch (const std::exception &e) {
        QFAIL(e.what());
    }
    // Its presence alone counts: an empty value or "0" switches the update on as well.
    const bool update
        = QProcessEnvironment::systemEnvironment().contains(QStringLiteral("KRD_UPDATE_GOLDEN"));
    const ReportStore store(demo->db());
    const QList<StoredReport> reports = store.list(reportCode);
    // With no reports the loops below would check nothing and the test would pass.
    QVERIFY(!reports.isEmpty());
    // Differences are gathered and reported together at the end, so one run shows every file that
    // is off.
    QStringList failures;
    for (const StoredReport &report : reports) {
        const ReportDefinition def = store.load(report.code, report.name);
        for (const Case &c : cases()) {
            // A copy, so that swapping the list leaves the cached plan as it was for the next
            // case.
            Plan plan = demo->plan(c.plan);
            plan.list = demo->plan(c.listOf).list;
            const ReportData data
                = ReportQueryRunner::run(def, screenParams(def, plan, c.overrides), demo->db());
            const QString actual = digest(def, data, c.name);
            // The engine is not part of the name, for example
            // "small-consumo-planejado-por-produto-codigo.txt", so SQLite and PostgreSQL must give
            // the same digest.
            const QString name
                = QStringLiteral("%1-%2-%3.txt").arg(scale, slug(report.name), c.name);
            if (update) {
                QFile file(goldenPath(name));
                QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(goldenPath(name)));
                file.write(actual.toUtf8());
                qWarning("golden file %s rewritten", qPrintable(name));
                // A rewritten file is not compared, as it would only be checked against itself.
                continue;
            }
            const QString expected = readText(goldenPath(name));
            if (expected.isEmpty())
                failures << QStringLiteral("%1: missing (KRD_UPDATE_GOLDEN=1 writes it)").arg(name);
            else if (actual != expected)
                failures << QStringLiteral("%1: %2").arg(name, firstDifference(actual, expected));
        }
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
}

QTEST_GUILESS_MAIN(tst_StoredReportRows)
#include "tst_StoredReportRows.moc"
