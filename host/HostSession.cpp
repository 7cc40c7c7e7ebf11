/*
 * Answers the screens from the identity and password given at login, the database connection and
 * the local cache of reference tables. install() makes the object the current session and
 * uninstall() takes it back, which the destructor also does. dataProc() and codePicture() look a
 * row up in the cache and throw a message when the value is unusable. Since they read cached rows,
 * a change in the database is seen only after refreshLocalCache().
 */
#include "host/HostSession.h"

#include "db/ParamKeys.h"

#include <QDateTime>
#include <stdexcept>

namespace {

[[noreturn]] void fail(const QString &message)
{
    throw std::runtime_error(message.toStdString());
}

} // namespace

HostSession::HostSession(QSqlDatabase db, Identity identity, QString password)
    : m_db(db)
    , m_identity(std::move(identity))
    , m_password(std::move(password))
    , m_cache(db)
{ }

HostSession::~HostSession()
{
    uninstall();
    m_password.fill(QChar(0));
}

void HostSession::install()
{
    SessionServices::install(this);
}

void HostSession::uninstall()
{
    // SessionServices::install() returns the session it replaces, which is how this one learns who
    // is current; until the second call no session is installed.
    SessionServices *installed = SessionServices::install(nullptr);
    if (installed != this)
        SessionServices::install(installed); // another session's turn: leave it in place
}

QDate HostSession::toDate(const QVariant &value)
{
    if (value.isNull())
        return QDate();
    if (value.metaType().id() == QMetaType::QDate)
        return value.toDate();
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime().date();
    // An ISO date takes ten characters, so "2026-03-02 00:00:00" is cut to "2026-03-02"; text in
    // another form gives an invalid date.
    const QString text = value.toString().trimmed();
    return QDate::fromString(text.left(10), Qt::ISODate);
}

QDate HostSession::dataProc(const QString &branch) const
{
    const CachedTable &branches = m_cache.table(QStringLiteral("FILIAL"));
    const int row = branches.findRow(QStringLiteral("CDFILIAL"), branch);
    if (row < 0)
        fail(QStringLiteral("Filial \"%1\" não cadastrada.").arg(branch));
    const QDate date = toDate(branches.value(row, QStringLiteral("DTPROCESSO")));
    if (!date.isValid())
        fail(QStringLiteral("A filial %1 não tem data de processamento válida.").arg(branch));
    return date;
}

QString HostSession::codePicture(int kind) const
{
    // A wrong kind is a mistake in the calling code, hence invalid_argument rather than the
    // runtime_error of fail().
    if (kind != 0 && kind != 1)
        throw std::invalid_argument("code picture kind must be 0 (product) or 1 (dish)");
    const QString key
        = QString::fromLatin1(kind == 0 ? ParamKeys::productPicture : ParamKeys::dishPicture);
    const CachedTable &params = m_cache.table(QStringLiteral("PARAMGERAL"));
    const int row = params.findRow(QStringLiteral("CDPARAM"), key);
    const QString picture = params.value(row, QStringLiteral("DSVALOR")).toString().trimmed();
    if (picture.isEmpty()) {
        fail(QStringLiteral("A máscara de código de %1 não está cadastrada (PARAMGERAL, %2).")
                 .arg(kind == 0 ? QStringLiteral("produto") : QStringLiteral("prato"), key));
    }
    return picture;
}

void HostSession::refreshLocalCache(const QStringList &tables)
{
    m_cache.refresh(tables);
}
