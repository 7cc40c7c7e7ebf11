/*
 * Answers the host's queries from fields that a test sets and from the demo database. The
 * constructor installs the object as the current services once database and window are ready, and
 * the destructor puts the previous services back before it takes those down.
 */
#include "tests/shell/ScreenSession.h"

#include "platform/data/DatabaseUrl.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QSqlQuery>
#include <QVariant>
#include <stdexcept>

namespace {

QString readOne(const QSqlDatabase &db, const QString &sql, const QString &key)
{
    QSqlQuery query(db);
    query.prepare(sql);
    query.addBindValue(key);
    // A failed query and a missing row both give an empty string.
    if (!query.exec() || !query.next())
        return QString();
    return query.value(0).toString();
}

} // namespace

// Qt keeps connections by name, so the object's address keeps sessions that are alive together
// apart.
ScreenSession::ScreenSession(const QString &databaseFile)
    : m_connectionName(QStringLiteral("screen-session-%1").arg(quintptr(this)))
{
    m_db = DatabaseUrl::parse(QStringLiteral("sqlite:") + databaseFile).open(m_connectionName);
    m_mainWindow = std::make_unique<QMainWindow>();
    m_mainWindow->setCentralWidget(new QMdiArea);
    m_mainWindow->resize(1000, 700);
    m_mainWindow->show();
    m_mainWindow->activateWindow();
    m_previous = SessionServices::install(this);
}

ScreenSession::~ScreenSession()
{
    // Sessions that overlap must end in reverse order of creation, or a destroyed one would be
    // installed again.
    SessionServices::install(m_previous);
    m_mainWindow.reset();
    m_db.close();
    // The member must let go of the connection first, as removeDatabase() expects no handle to be
    // left using it.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

QMdiArea *ScreenSession::mdiArea() const
{
    return qobject_cast<QMdiArea *>(m_mainWindow->centralWidget());
}

bool ScreenSession::moduFili() const
{
    // With the counter at 2, two calls throw and the third answers.
    if (failModuFili > 0) {
        --failModuFili;
        throw std::runtime_error(moduFiliFailure().toStdString());
    }
    return singleBranch;
}

QDate ScreenSession::dataProc(const QString &branchCode) const
{
    if (failDataProc > 0) {
        --failDataProc;
        throw std::runtime_error(dataProcFailure().toStdString());
    }
    const QString text = readOne(
        m_db, QStringLiteral("SELECT DTPROCESSO FROM FILIAL WHERE CDFILIAL = ?"), branchCode);
    // Ten characters cover the date part; an empty text gives an invalid date.
    return QDate::fromString(text.left(10), Qt::ISODate);
}

QString ScreenSession::webURL() const
{
    ++serverAddressReads;
    return serverHost;
}

int ScreenSession::webPort() const
{
    return serverPort;
}

QString ScreenSession::codePicture(int kind) const
{
    const QString key = kind == 0 ? QStringLiteral("PICT_PRODUTO") : QStringLiteral("PICT_PRATO");
    return readOne(m_db, QStringLiteral("SELECT DSVALOR FROM PARAMGERAL WHERE CDPARAM = ?"), key);
}

void ScreenSession::refreshLocalCache(const QStringList &tables)
{
    if (failRefresh > 0) {
        --failRefresh;
        throw std::runtime_error(refreshFailure().toStdString());
    }
    // The list is added as one element, so refreshed.size() counts successful calls, not tables.
    refreshed.append(tables);
}

QWidget *ScreenSession::mainForm() const
{
    return m_mainWindow.get();
}
