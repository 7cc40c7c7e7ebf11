/*
 * Stands in for the session services while the object lives: the constructor installs it and keeps
 * what was installed before, and the destructor puts that back. Sessions therefore nest like a
 * stack and have to be destroyed in reverse order of creation. screenHost() builds on
 * demoSupervisor(), which opens the connection that readOne() later queries for dates and
 * pictures.
 */
#include "tests/common/TestSession.h"

#include "platform/data/DatabaseUrl.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QSqlQuery>
#include <QVariant>
#include <atomic>
#include <stdexcept>

TestSession::TestSession()
    : m_previous(SessionServices::install(this))
{ }

TestSession::~TestSession()
{
    SessionServices::install(m_previous);
    m_mainWindow.reset();
    if (m_connectionName.isEmpty())
        return;
    // removeDatabase() needs the connection out of use, so db is closed and then overwritten with
    // an empty handle first. A db the test set itself leaves m_connectionName empty and stays
    // open.
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

std::unique_ptr<TestSession> TestSession::demoSupervisor(
    const QString &databaseUrl, const QString &connectionName)
{
    auto session = std::make_unique<TestSession>();
    session->branch = QStringLiteral("0001");
    session->operatorCode = QStringLiteral("SUPERV");
    session->password = QStringLiteral("supervisor");
    session->db = DatabaseUrl::parse(databaseUrl).open(connectionName);
    session->m_connectionName = connectionName;
    return session;
}

std::unique_ptr<TestSession> TestSession::screenHost(const QString &databaseUrl, int serverPort)
{
    // Counts up so that two screen hosts in one process don't share a connection name: the first
    // gets screen-session-1, the next screen-session-2.
    static std::atomic<int> serial { 0 };
    auto session = demoSupervisor(databaseUrl, QStringLiteral("screen-session-%1").arg(++serial));
    session->readsDatabase = true;
    session->serverHost = QStringLiteral("127.0.0.1");
    session->serverPort = serverPort;
    session->m_mainWindow = std::make_unique<QMainWindow>();
    session->m_mainWindow->setCentralWidget(new QMdiArea);
    session->m_mainWindow->resize(1000, 700);
    session->m_mainWindow->show();
    session->m_mainWindow->activateWindow();
    return session;
}

QMdiArea *TestSession::mdiArea() const
{
    return m_mainWindow ? qobject_cast<QMdiArea *>(m_mainWindow->centralWidget()) : nullptr;
}

bool TestSession::moduFili() const
{
    if (failModuFili > 0) {
        --failModuFili;
        throw std::runtime_error(moduFiliFailure().toStdString());
    }
    return singleBranch;
}

QDate TestSession::dataProc(const QString &branchCode) const
{
    if (failDataProc > 0) {
        --failDataProc;
        throw std::runtime_error(dataProcFailure().toStdString());
    }
    // A date set by the test wins over the table. With readsDatabase off, an unlisted branch gives
    // a null QDate.
    if (processingDates.contains(branchCode) || !readsDatabase)
        return processingDates.value(branchCode);
    const QString text
        = readOne(QStringLiteral("SELECT DTPROCESSO FROM FILIAL WHERE CDFILIAL = ?"), branchCode);
    // Keeps only the date part, so 2024-03-05T00:00:00 becomes 2024-03-05; empty text gives an
    // invalid date.
    return QDate::fromString(text.left(10), Qt::ISODate);
}

QString TestSession::webURL() const
{
    ++serverAddressReads;
    return serverHost;
}

QString TestSession::codePicture(int kind) const
{
    if (pictures.contains(kind) || !readsDatabase)
        return pictures.value(kind);
    const QString key = kind == 0 ? QStringLiteral("PICT_PRODUTO") : QStringLiteral("PICT_PRATO");
    return readOne(QStringLiteral("SELECT DSVALOR FROM PARAMGERAL WHERE CDPARAM = ?"), key);
}

void TestSession::refreshLocalCache(const QStringList &tables)
{
    if (failRefresh > 0) {
        --failRefresh;
        throw std::runtime_error(refreshFailure().toStdString());
    }
    refreshed.append(tables);
}

QWidget *TestSession::mainForm() const
{
    return m_mainWindow ? m_mainWindow.get() : main;
}

QString TestSession::readOne(const QString &sql, const QString &key) const
{
    QSqlQuery query(db);
    query.prepare(sql);
    query.addBindValue(key);
    // A failed statement and a missing row look the same to callers: a null string.
    if (!query.exec() || !query.next())
        return QString();
    return query.value(0).toString();
}
