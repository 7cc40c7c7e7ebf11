#include "server/rdmPesqConsProd/ConsumptionPlan.h"

#include "db/Counters.h"
#include "db/ParamKeys.h"
#include "server/ServerLog.h"
#include "server/SqlStatement.h"
#include "server/rdmPesqConsProd/BranchAccess.h"
#include "server/rdmPesqConsProd/PlanAggregator.h"
#include "server/rdmPesqConsProd/PlanDatabase.h"
#include "server/rdmPesqConsProd/PlanNameOrder.h"
#include "server/rdmPesqConsProd/PlanReader.h"
#include "server/rdmPesqConsProd/TestPlanPause.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSet>
#include <QThread>
#include <cstring>
#include <memory>
#include <vector>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// From this many rows on, a plan's key is made known to the planner's
// statistics right away: the reports read the plan next, and a plan taken
// for a handful of rows gets nested loops that cost seconds at this size.
constexpr qint64 rowsWorthStatistics = 5000;

// Rows written between two looks at the cancellation.
constexpr int rowsBetweenChecks = 8192;

// The plan's looks at its cancellation and its test delay or pauses.
class PlanControl
{
public:
    explicit PlanControl(const ConsumptionPlan::Control &control)
        : m_control(control)
    { }

    void check() const
    {
        if (m_control.cancellation)
            m_control.cancellation->check();
    }
    bool cancelled() const
    {
        return m_control.cancellation && m_control.cancellation->isCancelled();
    }
    void testDelay(const char *stage) const
    {
        if (m_control.testPauses) {
            TestPlanPause::standAt(stage, m_control.cancellation);
            check();
        }
        if (m_control.testDelayMs <= 0)
            return;
        if (m_control.cancellation)
            m_control.cancellation->waitFor(m_control.testDelayMs);
        else
            QThread::msleep(ulong(m_control.testDelayMs));
        check();
    }
    // Throws CallCancelled when the record of the finished plan finds it
    // cancelled.
    void recordFinished(qint64 plan, qint64 list) const
    {
        if (m_control.recordFinished && !m_control.recordFinished(plan, list))
            throw rpc::CallCancelled();
    }
    // A cancel stops the statement that runs on `database` meanwhile.
    std::unique_ptr<rpc::CallCancellation::Interrupt> interruptOn(PlanDatabase &database) const
    {
        if (!m_control.cancellation)
            return nullptr;
        return std::make_unique<rpc::CallCancellation::Interrupt>(
            *m_control.cancellation, database.interrupter());
    }

private:
    const ConsumptionPlan::Control &m_control;
};

// The quantities of the plan rows are computed before this transaction, from
// one reading snapshot: the write transaction only writes, which keeps the
// SQLite write lock short. The plan stays consistent because every row comes
// from that one snapshot of the reference data, and nothing else writes rows
// under the new plan and list numbers.
class PlanWriter
{
public:
    PlanWriter(QSqlDatabase db, PlanDatabase &database, const PlanRequest &request,
        const QStringList &branches, const PlanAggregator &plan,
        const std::vector<PlanAggregator::Row> &rows, const std::vector<qint32> &byName,
        const std::vector<PlanAggregator::ServiceRow> &serviceRows,
        const std::vector<qint32> &servicesByName, const PlanControl &control)
        : m_db(db)
        , m_database(database)
        , m_request(request)
        , m_branches(SelectionString::listOf(branches))
        , m_plan(plan)
        , m_rows(rows)
        , m_byName(byName)
        , m_serviceRows(serviceRows)
        , m_servicesByName(servicesByName)
        , m_control(control)
    { }

    // Takes the plan and list numbers and writes everything, or nothing.
    // Throws PlanDatabase::Busy when the write lock cannot be had.
    void write(ConsumptionPlan::Outcome &outcome)
    {
        // With one writer for the whole database the numbers are taken inside
        // the write transaction: it waits for the lock once, and a plan that
        // gives up leaves no gap. Elsewhere they are taken before it, each in
        // a statement of its own, so that concurrent plans never queue on the
        // counter row (an abandoned number is only a gap).
        const bool singleWriter = m_database.hasSingleWriter();
        if (!singleWriter)
            takeNumbers(outcome);
        PlanDatabase::Transaction transaction(m_database, PlanDatabase::Mode::Writing);
        if (singleWriter)
            takeNumbers(outcome);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        writeProductList(outcome.listNumber, now);
        writeHeader(outcome.planNumber, outcome.listNumber, now);
        const PlanViewSet &views = m_request.views;
        outcome.rows = qint64(m_rows.size());
        if (views.has(PlanViews::rows))
            writeRows(outcome.planNumber);
        if (views.has(PlanViews::alphabetical))
            writeNameOrder(outcome.planNumber, PlanViews::alphabetical, m_byName);
        writeProductRows(outcome.planNumber);
        if (views.has(PlanViews::byService))
            writeServiceRows(outcome.planNumber);
        if (views.has(PlanViews::byServiceAlphabetical))
            writeNameOrder(outcome.planNumber, PlanViews::byServiceAlphabetical, m_servicesByName);
        m_control.testDelay(TestPlanPause::beforeCommit);
        m_control.check();
        m_control.recordFinished(outcome.planNumber, outcome.listNumber);
        transaction.commit();
    }

private:
    bool allServices() const { return m_request.allServices || m_request.services.isAll(); }

    void takeNumbers(ConsumptionPlan::Outcome &outcome)
    {
        outcome.planNumber = Counters::takeNext(m_db, Counters::consPlan);
        outcome.listNumber = Counters::takeNext(m_db, Counters::listaProd);
    }

    void writeProductList(qint64 list, const QDateTime &now)
    {
        {
            SqlStatement header(m_db,
                QStringLiteral("INSERT INTO LISTAPRODCAB (NRLISTAPROD, CDOPERADOR, DTCRIACAO)"
                               " VALUES (?, ?, ?)"));
            header.bind(list).bind(m_request.operatorCode).bind(now).exec();
        }
        const std::unique_ptr<PlanRowWriter> products
            = m_database.writer(QStringLiteral("LISTAPROD"),
                { QStringLiteral("NRLISTAPROD"), QStringLiteral("CDPRODUTO") });
        const PlanCodes &codes = m_plan.products();
        for (int i = 0; i < codes.size(); ++i) {
            products->addInteger(list);
            products->addText(codes.code(i));
            products->endRow();
        }
        products->finish();
    }

    void writeHeader(qint64 plan, qint64 list, const QDateTime &now)
    {
        SqlStatement header(m_db,
            QStringLiteral("INSERT INTO CONSPLANCAB (NRCONSPLAN, CDOPERADOR, DTCRIACAO, DTINICIAL,"
                           " DTFINAL, CDTIPOCONS, NRLISTAPROD, DSARGUMENTOS)"
                           " VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
        header.bind(plan)
            .bind(m_request.operatorCode)
            .bind(now)
            .bind(m_request.initialDate)
            .bind(m_request.finalDate);
        header.bind(m_request.kindCode()).bind(list).bind(argumentsJson()).exec();
    }

    QString argumentsJson() const
    {
        auto selection = [](const SelectionString &s) -> QJsonValue {
            if (s.isAll())
                return QStringLiteral("T");
            return QJsonArray::fromStringList(s.keys());
        };
        const QJsonObject arguments {
            { QStringLiteral("base"), QStringLiteral("P") },
            { QStringLiteral("percentual"), m_request.percentage },
            { QStringLiteral("arredondamento"),
                m_request.roundUp ? QStringLiteral("S") : QStringLiteral("N") },
            { QStringLiteral("produtos"), selection(m_request.products) },
            { QStringLiteral("todasFiliais"), m_request.allBranches },
            { QStringLiteral("grupo"), m_request.group },
            { QStringLiteral("filiais"), QJsonArray::fromStringList(m_branches.keys()) },
            { QStringLiteral("todosServicos"), allServices() },
            { QStringLiteral("servicos"),
                allServices() ? QJsonValue(QStringLiteral("T")) : selection(m_request.services) },
            { QStringLiteral("visoes"), QJsonArray::fromStringList(m_request.views.names()) },
        };
        return QString::fromUtf8(QJsonDocument(arguments).toJson(QJsonDocument::Compact));
    }

    qint64 writeRows(qint64 plan)
    {
        static constexpr char kinds[] = "CFP";
        static constexpr char blank[] = "";
        const std::unique_ptr<PlanRowWriter> writer = m_database.writer(QStringLiteral("CONSPLAN"),
            { QStringLiteral("NRCONSPLAN"), QStringLiteral("NRLINHA"), QStringLiteral("CDFILIAL"),
                QStringLiteral("IDTIPOCONS"), QStringLiteral("CDPRATO"),
                QStringLiteral("CDPRODUTO"), QStringLiteral("QTCONSUMO") });
        qint64 line = 0;
        return writeNumbered(*writer, m_rows, [&](const PlanAggregator::Row &row) {
            writer->addInteger(plan);
            writer->addInteger(++line);
            writer->addText(m_plan.branches().code(row.branch));
            writer->addText(std::string_view(std::strchr(kinds, row.kind), 1));
            writer->addText(row.dish == PlanCodes::none
                    ? std::string_view(blank, 0)
                    : std::string_view(m_plan.dishes().code(row.dish)));
            writer->addText(m_plan.products().code(row.product));
            writer->addQuantity(row.quantity);
        });
    }

    // Writes every row of `rows` by `cells` (the cells of one row), looking at
    // the cancellation every rowsBetweenChecks rows; the rows written.
    template <typename Rows, typename Cells>
    qint64 writeNumbered(PlanRowWriter &writer, const Rows &rows, Cells cells) const
    {
        int sinceCheck = 0;
        for (const auto &row : rows) {
            if (++sinceCheck == rowsBetweenChecks) {
                sinceCheck = 0;
                m_control.check();
            }
            cells(row);
            writer.endRow();
        }
        writer.finish();
        return writer.rowCount();
    }

    // Each row's place in the alphabetical order, written in that order: the
    // index of the table then grows at its end, which costs far less than an
    // index over a column of CONSPLAN in random order. `byName` holds the
    // positions (0-based) of the rows that `view` orders, NRLINHA - 1.
    void writeNameOrder(qint64 plan, const PlanViews::View &view, const std::vector<qint32> &byName)
    {
        QElapsedTimer timer;
        timer.start();
        const QString table = QString::fromLatin1(view.table);
        const std::unique_ptr<PlanRowWriter> writer = m_database.writer(table,
            { QStringLiteral("NRCONSPLAN"), QStringLiteral("NRLINHAALFA"),
                QStringLiteral("NRLINHA") });
        qint64 place = 0;
        writeNumbered(*writer, byName, [&](qint32 row) {
            writer->addInteger(plan);
            writer->addInteger(++place);
            writer->addInteger(qint64(row) + 1); // the row's NRLINHA
        });
        qCDebug(lcServer) << "alphabetical order" << table << "of plan" << plan << "written in"
                          << timer.elapsed() << "ms";
    }

    void writeProductRows(qint64 plan)
    {
        static constexpr char kinds[] = "CFP";
        static constexpr char blank[] = "";
        // An empty view may carry no address, which SQLite would bind as NULL.
        auto text = [](std::string_view code) {
            return code.empty() ? std::string_view(blank, 0) : code;
        };
        const std::vector<PlanAggregator::ProductRow> summed = m_plan.productRows(m_rows);
        const std::unique_ptr<PlanRowWriter> writer
            = m_database.writer(QStringLiteral("CONSPLANPROD"),
                { QStringLiteral("NRCONSPLAN"), QStringLiteral("CDPRODUTO"),
                    QStringLiteral("CDPRODGRUPO"), QStringLiteral("IDTIPOCONS"),
                    QStringLiteral("CDPRATO"), QStringLiteral("QTCONSUMO") });
        for (const PlanAggregator::ProductRow &row : summed) {
            writer->addInteger(plan);
            writer->addText(m_plan.products().code(row.product));
            writer->addText(text(m_plan.groupOf(row.product)));
            writer->addText(std::string_view(std::strchr(kinds, row.kind), 1));
            writer->addText(row.dish == PlanCodes::none
                    ? text({})
                    : std::string_view(m_plan.dishes().code(row.dish)));
            writer->addQuantity(row.quantity);
            writer->endRow();
        }
        writer->finish();
    }

    void writeServiceRows(qint64 plan)
    {
        static constexpr char kinds[] = "CFP";
        const std::unique_ptr<PlanRowWriter> writer = m_database.writer(
            QStringLiteral("CONSPLANSERV"),
            { QStringLiteral("NRCONSPLAN"), QStringLiteral("NRLINHA"), QStringLiteral("CDFILIAL"),
                QStringLiteral("CDSERVFILI"), QStringLiteral("IDTIPOCONS"),
                QStringLiteral("CDPRODUTO"), QStringLiteral("QTCONSUMO") });
        qint64 line = 0;
        writeNumbered(*writer, m_serviceRows, [&](const PlanAggregator::ServiceRow &row) {
            writer->addInteger(plan);
            writer->addInteger(++line);
            writer->addText(m_plan.branches().code(row.branch));
            writer->addText(m_plan.services().code(row.service));
            writer->addText(std::string_view(std::strchr(kinds, row.kind), 1));
            writer->addText(m_plan.products().code(row.product));
            writer->addQuantity(row.quantity);
        });
    }

    QSqlDatabase m_db;
    PlanDatabase &m_database;
    const PlanRequest &m_request;
    SelectionString m_branches;
    const PlanAggregator &m_plan;
    const std::vector<PlanAggregator::Row> &m_rows;
    const std::vector<qint32> &m_byName;
    const std::vector<PlanAggregator::ServiceRow> &m_serviceRows;
    const std::vector<qint32> &m_servicesByName;
    const PlanControl &m_control;
};

// The reports read a plan right after it is written: its numbers must not be
// strangers to the planner's statistics then, nor the columns the reports
// filter on (on a database never analysed, their default estimates turn a
// streamed read into a sort).
void refreshStatistics(PlanDatabase &database, qint64 plan, const PlanViewSet &views)
{
    const QStringList filtered { QStringLiteral("NRCONSPLAN"), QStringLiteral("IDTIPOCONS"),
        QStringLiteral("CDPRATO") };
    const QStringList planNumber { QStringLiteral("NRCONSPLAN") };
    std::vector<std::pair<QString, QStringList>> tables {
        { QStringLiteral("CONSPLANPROD"), filtered },
        { QStringLiteral("LISTAPROD"), { QStringLiteral("NRLISTAPROD") } },
    };
    // A view the plan did not write gained no rows to learn.
    const std::pair<const PlanViews::View &, QStringList> viewTables[] = {
        { PlanViews::rows, filtered },
        { PlanViews::alphabetical, planNumber },
        { PlanViews::byServiceAlphabetical, planNumber },
        { PlanViews::byService, { QStringLiteral("NRCONSPLAN"), QStringLiteral("IDTIPOCONS") } },
    };
    for (const auto &[view, columns] : viewTables) {
        if (views.has(view))
            tables.emplace_back(QString::fromLatin1(view.table), columns);
    }
    for (const auto &[table, columns] : tables) {
        const QString failure = database.refreshStatistics(table, columns);
        if (!failure.isEmpty())
            qCWarning(lcServer).noquote() << "statistics of" << table << "not refreshed after plan"
                                          << plan << "(the reports on it may be slow):" << failure;
    }
}

// Where the levels of a code picture such as "99.99.999" end in the code
// written without literals (2, 4, 7): runs of code positions separated by
// literals.
std::vector<int> pictureLevelEnds(const QString &picture)
{
    static const QString positions = QStringLiteral("90aALlCc");
    std::vector<int> ends;
    int length = 0;
    bool inLevel = false;
    for (int i = 0; i < picture.size(); ++i) {
        const QChar c = picture.at(i);
        if (c == QLatin1Char('\\')) {
            ++i; // the next character is a literal
            inLevel = false;
        } else if (positions.contains(c)) {
            ++length;
            if (!inLevel)
                ends.push_back(length);
            else
                ends.back() = length;
            inLevel = true;
        } else if (c != QLatin1Char('>') && c != QLatin1Char('<')) {
            inLevel = false;
        }
    }
    return ends;
}

std::vector<int> productLevelEnds(QSqlDatabase db)
{
    SqlStatement picture(db, QStringLiteral("SELECT DSVALOR FROM PARAMGERAL WHERE CDPARAM = ?"));
    QSqlQuery &row = picture.bind(QString::fromLatin1(ParamKeys::productPicture)).exec();
    return row.next() ? pictureLevelEnds(row.value(0).toString()) : std::vector<int>();
}

} // namespace

QStringList ConsumptionPlan::resolveBranches(
    QSqlDatabase db, const PlanRequest &request, QString *refusal)
{
    const QString noBranches = QStringLiteral("Operador sem filiais permitidas.");
    if (request.allBranches && !request.group.isEmpty()) {
        if (!BranchAccess::groupExists(db, request.group)) {
            *refusal = QStringLiteral("Grupo de filiais não cadastrado.");
            return {};
        }
        const QStringList branches
            = BranchAccess::groupBranches(db, request.operatorCode, request.group);
        if (branches.isEmpty()
            && BranchAccess::operatorBranches(db, request.operatorCode).isEmpty())
            *refusal = noBranches;
        return branches;
    }
    const QStringList allowed = BranchAccess::operatorBranches(db, request.operatorCode);
    if (request.allBranches || request.branches.isAll()) {
        if (allowed.isEmpty())
            *refusal = noBranches;
        return allowed;
    }
    const QSet<QString> allowedSet(allowed.begin(), allowed.end());
    for (const QString &branch : request.branches.keys()) {
        if (!allowedSet.contains(branch)) {
            *refusal
                = QStringLiteral("Filial %1 não permitida para o operador.").arg(branch.left(20));
            return {};
        }
    }
    return request.branches.keys();
}

int ConsumptionPlan::leafLevel(QSqlDatabase db)
{
    const std::vector<int> ends = productLevelEnds(db);
    if (!ends.empty())
        return int(ends.size());
    SqlStatement deepest(db, QStringLiteral("SELECT MAX(CDNVPRODUTO) FROM PRODUTO"));
    QSqlQuery &max = deepest.exec();
    return max.next() ? max.value(0).toInt() : 0;
}

QString ConsumptionPlan::busyRefusal()
{
    return QStringLiteral("Banco de dados ocupado por outra gravação; o plano de consumo não foi"
                          " calculado. Tente novamente em instantes.");
}

namespace {

void releaseFreedHeap()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

ConsumptionPlan::Outcome computeControlled(
    QSqlDatabase db, const PlanRequest &request, const PlanControl &control)
{
    using Outcome = ConsumptionPlan::Outcome;
    Outcome outcome;
    QElapsedTimer timer;
    timer.start();
    control.check();
    const std::unique_ptr<PlanDatabase> database = PlanDatabase::forConnection(db);
    const std::unique_ptr<SqlDialect> dialect = SqlDialect::forDatabase(db);
    const auto interrupt = control.interruptOn(*database);
    const PlanViewSet &views = request.views;
    PlanAggregator plan;
    PlanNameOrder names;
    QStringList branches;
    {
        PlanDatabase::Transaction snapshot(*database, PlanDatabase::Mode::Reading);
        branches = ConsumptionPlan::resolveBranches(db, request, &outcome.refusal);
        if (!outcome.refusal.isEmpty())
            return outcome;
        const int level = request.products.isAll() ? ConsumptionPlan::leafLevel(db) : 0;
        const std::vector<int> ends = productLevelEnds(db);
        PlanReader(*database, *dialect, request, branches, level, ends.empty() ? 0 : ends.front())
            .readInto(plan);
        names.readNames(*database, plan,
            { views.has(PlanViews::alphabetical), views.has(PlanViews::byServiceAlphabetical) });
        snapshot.commit();
    }
    const qint64 read = timer.restart();
    control.testDelay(TestPlanPause::afterReading);
    const PlanAggregator::Adjustment adjustment { request.days(), request.percentage,
        request.roundUp };
    const std::vector<PlanAggregator::Row> rows = plan.rows(adjustment);
    // Only the views asked for are summed and sorted.
    std::vector<qint32> byName;
    if (views.has(PlanViews::alphabetical))
        byName = names.order(plan, rows);
    std::vector<PlanAggregator::ServiceRow> serviceRows;
    if (views.has(PlanViews::byService))
        serviceRows = plan.serviceRows(adjustment);
    std::vector<qint32> servicesByName;
    if (views.has(PlanViews::byServiceAlphabetical))
        servicesByName = names.serviceOrder(plan, serviceRows);
    const qint64 summed = timer.restart();
    control.check();
    try {
        PlanWriter(db, *database, request, branches, plan, rows, byName, serviceRows,
            servicesByName, control)
            .write(outcome);
    } catch (const PlanDatabase::Busy &busy) {
        qCWarning(lcServer) << "plan not written:" << busy.what();
        return Outcome { ConsumptionPlan::busyRefusal(), 0, 0, 0, false };
    }
    if (outcome.rows >= rowsWorthStatistics && !control.cancelled())
        refreshStatistics(*database, outcome.planNumber, views);
    qCDebug(lcServer) << "plan" << outcome.planNumber << "of" << outcome.rows << "rows read in"
                      << read << "ms, summed in" << summed << "ms, written with its views"
                      << views.names() << "in" << timer.elapsed() << "ms";
    return outcome;
}

} // namespace

ConsumptionPlan::Outcome ConsumptionPlan::compute(
    QSqlDatabase db, const PlanRequest &request, const Control &control)
{
    const PlanControl plan(control);
    // A large plan frees hundreds of megabytes on this worker thread; they go
    // back to the system at once, instead of each worker's heap keeping the
    // largest plan it ever computed.
    const auto returnFreedMemory = qScopeGuard([] { releaseFreedHeap(); });
    try {
        return computeControlled(db, request, plan);
    } catch (const rpc::CallCancelled &) {
    } catch (const DbError &) {
        // A statement that a cancel interrupted fails; any other failure is one.
        if (!plan.cancelled())
            throw;
    }
    qCInfo(lcServer) << "plan cancelled; nothing was written";
    Outcome cancelled;
    cancelled.cancelled = true;
    return cancelled;
}
