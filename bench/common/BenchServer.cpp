/*
 * Fills a benchmark's database and brings up a server with a logged-in client on it. loadBenchDemo
 * has to come first, because the constructor updates a row of OPERADOR. The constructor stores the
 * new password hash, starts the process, and only then reads the host and port for the client, as
 * they are unknown before.
 */
#include "bench/common/BenchServer.h"

#include "db/Credentials.h"
#include "db/DbError.h"
#include "db/DemoLoader.h"
#include "db/DemoScale.h"
#include "db/Migrations.h"

#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

namespace {

constexpr int callTimeoutMs = 30 * 60 * 1000;

QString grantPassword(QSqlDatabase db, const QString &operatorCode)
{
    // 64 random bits in base 36 make at most 13 characters. The table receives just the hash; the
    // text itself is returned for the login.
    const QString password = QString::number(QRandomGenerator::system()->generate64(), 36);
    QSqlQuery grant(db);
    grant.prepare(QStringLiteral("UPDATE OPERADOR SET DSSENHAHASH = ? WHERE CDOPERADOR = ?"));
    grant.addBindValue(Credentials::hash(password));
    grant.addBindValue(operatorCode);
    if (!grant.exec())
        throw DbError(
            QStringLiteral("password of %1: %2").arg(operatorCode, grant.lastError().text()));
    return password;
}

} // namespace

void loadBenchDemo(QSqlDatabase db, const DemoScale &scale, const QString &engine)
{
    Migrations::init(db);
    const DemoLoader::Report load = DemoLoader::load(db, scale, 1);
    QTextStream(stderr) << "  " << scale.name << " on " << engine << ": demo data loaded in "
                        << QString::number(load.seconds, 'f', 1) << " s" << Qt::endl;
}

BenchServer::BenchServer(
    const QString &program, QSqlDatabase db, const QString &url, const QString &operatorCode)
    : m_process(program, url)
{
    const QString password = grantPassword(db, operatorCode);
    m_process.start();
    m_client = std::make_unique<rpc::Client>(m_process.host(), m_process.port());
    m_client->setTimeout(callTimeoutMs);
    m_client->login(operatorCode, password);
}
