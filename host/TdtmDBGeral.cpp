#include "host/TdtmDBGeral.h"

#include <QLoggingCategory>
#include <stdexcept>

namespace {
Q_LOGGING_CATEGORY(lcDataModule, "krd.host.db")
} // namespace

QString TdtmDBGeral::connectionName()
{
    return QStringLiteral("dtmDBGeral");
}

TdtmDBGeral::TdtmDBGeral(QObject *parent)
    : QObject(parent)
{
    setObjectName(connectionName());
}

TdtmDBGeral::~TdtmDBGeral()
{
    close();
}

void TdtmDBGeral::open(const QString &url)
{
    // The old connection goes first, so a failure further down leaves the object closed and not on
    // its previous database.
    if (m_open)
        close();
    const DatabaseUrl parsed = DatabaseUrl::parse(url);
    if (!parsed.isValid())
        throw std::runtime_error(parsed.errorText().toStdString());
    // Connection names are shared by the whole process, so a second instance is refused while the
    // first is open.
    if (QSqlDatabase::contains(connectionName()))
        throw std::runtime_error("A conexão \"dtmDBGeral\" com o banco de dados já está aberta.");

    parsed.open(connectionName());
    const QString defaultName = QString::fromLatin1(QSqlDatabase::defaultConnection);
    if (!QSqlDatabase::contains(defaultName)) {
        try {
            parsed.open(defaultName);
            m_ownsDefault = true;
        } catch (...) {
            // Takes back the first connection, otherwise the next open() would be refused as
            // already open.
            QSqlDatabase::removeDatabase(connectionName());
            throw;
        }
    } else {
        qCWarning(lcDataModule)
            << "a default database connection exists already; leaving it as it is";
    }
    m_url = parsed;
    m_open = true;
    qCInfo(lcDataModule).noquote() << "database open:" << m_url.redacted();
}

void TdtmDBGeral::close()
{
    if (!m_open)
        return;
    // Each QSqlDatabase handle must be gone before its connection is removed.
    {
        // The false argument fetches the handle without reopening a connection that has dropped.
        QSqlDatabase db = QSqlDatabase::database(connectionName(), false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName());
    if (m_ownsDefault) {
        const QString defaultName = QString::fromLatin1(QSqlDatabase::defaultConnection);
        {
            QSqlDatabase db = QSqlDatabase::database(defaultName, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(defaultName);
        m_ownsDefault = false;
    }
    m_open = false;
    qCInfo(lcDataModule).noquote() << "database closed:" << m_url.redacted();
}

bool TdtmDBGeral::isOpen() const
{
    return m_open;
}

QSqlDatabase TdtmDBGeral::database() const
{
    // A default-constructed handle is invalid, so callers can test it with isValid().
    if (!m_open)
        return QSqlDatabase();
    return QSqlDatabase::database(connectionName(), false);
}
