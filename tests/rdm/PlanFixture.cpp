#include "tests/rdm/PlanFixture.h"

#include "db/Credentials.h"
#include "db/DemoLoader.h"
#include "platform/data/DatabaseUrl.h"
#include "tests/common/TestDatabase.h"

#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <stdexcept>

namespace {

int fixtureCount = 0;

void exec(QSqlDatabase db, const QString &sql, const QVariantList &values)
{
    QSqlQuery query(db);
    if (!query.prepare(sql))
        throw std::runtime_error(
            QStringLiteral("%1: %2").arg(sql, query.lastError().text()).toStdString());
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw std::runtime_error(
            QStringLiteral("%1: %2").arg(sql, query.lastError().text()).toStdString());
}

QString randomPassword()
{
    return QString::number(QRandomGenerator::system()->generate64(), 36)
        + QString::number(QRandomGenerator::system()->generate64(), 36);
}

} // namespace

PlanFixture::PlanFixture()
    : m_connectionName(QStringLiteral("plan-fixture-%1").arg(++fixtureCount))
{ }

PlanFixture::~PlanFixture()
{
    m_server.reset();
    if (QSqlDatabase::contains(m_connectionName)) {
        QSqlDatabase::database(m_connectionName, false).close();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
}

bool PlanFixture::start(const QString &postgresUrl, const QStringList &serverArguments)
{
    try {
        m_url = postgresUrl.isEmpty()
            ? TestDatabase::copySharedDemo(m_dir.filePath(QStringLiteral("plan.db")))
            : postgresUrl;
        DatabaseUrl::parse(m_url).open(m_connectionName);
        setPasswords();
        addPilotKitchen();
    } catch (const std::exception &e) {
        m_failure = QString::fromUtf8(e.what());
        return false;
    }
    m_server = std::make_unique<TestServer>(m_url, serverArguments);
    if (!m_server->start()) {
        m_failure = m_server->failure();
        return false;
    }
    return true;
}

QSqlDatabase PlanFixture::db() const
{
    return QSqlDatabase::database(m_connectionName);
}

std::unique_ptr<rpc::Client> PlanFixture::client(const QString &operatorCode) const
{
    auto client = std::make_unique<rpc::Client>(m_server->host(), m_server->port());
    client->login(operatorCode, password(operatorCode));
    return client;
}

void PlanFixture::setPasswords()
{
    for (const char *code : { DemoLoader::operatorAll, DemoLoader::operatorRegional,
             DemoLoader::operatorOneBranch, DemoLoader::operatorNoBranch }) {
        const QString operatorCode = QString::fromLatin1(code);
        m_passwords.insert(operatorCode, randomPassword());
        exec(db(), QStringLiteral("UPDATE OPERADOR SET DSSENHAHASH = ? WHERE CDOPERADOR = ?"),
            { Credentials::hash(m_passwords.value(operatorCode)), operatorCode });
    }
}

// The pilot kitchen: services ALM and JAN, four products, one dish, and two
// days of menus and diners. Only the operator who sees all branches may use it.
//
//   recipe of dish 9990001      TP01 0.120 kg, TP02 0.080 kg per portion
//   menu (portions)             ALM 02/03: 150, ALM 03/03: 100, JAN 02/03: 40
//   planned diners              ALM 02/03: 200, ALM 03/03: 180, JAN 02/03: 50
//   per capita                  TP03: ALM 0.250 l, JAN 0.200 l
//   fixed daily                 TP04: ALM 3 un, JAN 2 un
void PlanFixture::addPilotKitchen()
{
    const QString branch = pilotBranch();
    const QString dish = pilotDish();
    const QDate day = pilotDay();
    const QDate next = day.addDays(1);
    auto insert
        = [this](const QString &sql, const QVariantList &values) { exec(db(), sql, values); };
    insert(QStringLiteral("INSERT INTO FILIAL (CDFILIAL, NMFILIAL, IDCNTRRESC, DTPROCESSO) VALUES "
                          "(?, ?, 'N', ?)"),
        { branch, QStringLiteral("Cozinha Piloto"), day });
    insert(QStringLiteral("INSERT INTO FILIOPER (CDOPERADOR, CDFILIAL) VALUES (?, ?)"),
        { QString::fromLatin1(DemoLoader::operatorAll), branch });
    for (const char *service : { "ALM", "JAN" })
        insert(QStringLiteral(
                   "INSERT INTO SERVICO (CDFILIAL, CDSERVFILI, NMSERVICO) VALUES (?, ?, ?)"),
            { branch, QString::fromLatin1(service),
                QStringLiteral("Serviço %1").arg(QLatin1String(service)) });
    const QList<QVariantList> products = {
        { QStringLiteral("TP01"), QStringLiteral("9901001"), QStringLiteral("Arroz piloto"),
            QStringLiteral("kg") },
        { QStringLiteral("TP02"), QStringLiteral("9901002"), QStringLiteral("Feijão piloto"),
            QStringLiteral("kg") },
        { QStringLiteral("TP03"), QStringLiteral("9901003"), QStringLiteral("Leite piloto"),
            QStringLiteral("l") },
        { QStringLiteral("TP04"), QStringLiteral("9901004"), QStringLiteral("Detergente piloto"),
            QStringLiteral("un") },
    };
    for (const QVariantList &product : products)
        insert(QStringLiteral(
                   "INSERT INTO PRODUTO (CDPRODUTO, CDARVPROD, NMPRODUTO, CDNVPRODUTO, SGUNIDADE)"
                   " VALUES (?, ?, ?, 3, ?)"),
            product);
    insert(QStringLiteral("INSERT INTO PRATO (CDPRATO, NMPRATO, CDFILAUXPRAT) VALUES (?, ?, 'P')"),
        { dish, QStringLiteral("Arroz com feijão piloto") });
    insert(QStringLiteral(
               "INSERT INTO FICHATEC (CDPRATO, CDPRODUTO, QTPORCAO) VALUES (?, 'TP01', 0.12)"),
        { dish });
    insert(QStringLiteral(
               "INSERT INTO FICHATEC (CDPRATO, CDPRODUTO, QTPORCAO) VALUES (?, 'TP02', 0.08)"),
        { dish });
    const QString menu = QStringLiteral(
        "INSERT INTO CARDAPIO (CDFILIAL, CDSERVFILI, DTCARDAPIO, CDPRATO, QTREFEICAO)"
        " VALUES (?, ?, ?, ?, ?)");
    insert(menu, { branch, QStringLiteral("ALM"), day, dish, 150 });
    insert(menu, { branch, QStringLiteral("ALM"), next, dish, 100 });
    insert(menu, { branch, QStringLiteral("JAN"), day, dish, 40 });
    const QString diners
        = QStringLiteral("INSERT INTO PREVREFEICAO (CDFILIAL, CDSERVFILI, DTREFEICAO, QTREFEICAO)"
                         " VALUES (?, ?, ?, ?)");
    insert(diners, { branch, QStringLiteral("ALM"), day, 200 });
    insert(diners, { branch, QStringLiteral("ALM"), next, 180 });
    insert(diners, { branch, QStringLiteral("JAN"), day, 50 });
    insert(QStringLiteral("INSERT INTO PERCAPITA (CDFILIAL, CDSERVFILI, CDPRODUTO, QTPERCAPITA) "
                          "VALUES (?, 'ALM', 'TP03', 0.25)"),
        { branch });
    insert(QStringLiteral("INSERT INTO PERCAPITA (CDFILIAL, CDSERVFILI, CDPRODUTO, QTPERCAPITA) "
                          "VALUES (?, 'JAN', 'TP03', 0.2)"),
        { branch });
    insert(QStringLiteral("INSERT INTO CONSFIXO (CDFILIAL, CDSERVFILI, CDPRODUTO, QTDIARIA) VALUES "
                          "(?, 'ALM', 'TP04', 3)"),
        { branch });
    insert(QStringLiteral("INSERT INTO CONSFIXO (CDFILIAL, CDSERVFILI, CDPRODUTO, QTDIARIA) VALUES "
                          "(?, 'JAN', 'TP04', 2)"),
        { branch });
}
