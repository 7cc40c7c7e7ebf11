#include "server/SessionAuthenticator.h"

#include "db/Credentials.h"
#include "platform/rpc/RpcError.h"
#include "server/ServerLog.h"
#include "server/SqlStatement.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <stdexcept>

namespace {

// Must stay a multiple of 4, because newToken() fills the bytes as 32-bit words: 32 bytes are 8
// words and give 64 hex digits.
constexpr int tokenBytes = 32;

QString newToken()
{
    QByteArray bytes(tokenBytes, Qt::Uninitialized);
    // system() draws from the operating system's secure generator; a seeded generator would make
    // tokens predictable.
    QRandomGenerator::system()->fillRange(
        reinterpret_cast<quint32 *>(bytes.data()), tokenBytes / 4);
    return QString::fromLatin1(bytes.toHex());
}

// Accepts just what newToken() can produce, so upper-case hex is refused. Other text is turned
// away before it costs a hash, a lock or a query.
bool looksLikeToken(const QString &token)
{
    if (token.size() != tokenBytes * 2)
        return false;
    for (QChar c : token) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    }
    return true;
}

// A stored form of no real password: an unknown operator costs as much time
// as a wrong password, so the answer time does not tell which was wrong.
const QString &decoyHash()
{
    // Hashed once, on first use; the language makes this initialisation happen once even when
    // several threads arrive together.
    static const QString stored
        = Credentials::hash(QStringLiteral("no operator has this password"));
    return stored;
}

// OPERADOR.CDOPERADOR is this wide.
constexpr int operatorCodeWidth = 10;

// Makes an operator code fit for one log line: a newline in it would otherwise start a line of its
// own.
QString printable(const QString &text)
{
    QString result = text.left(operatorCodeWidth);
    for (QChar &c : result) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('?');
    }
    return result;
}

[[noreturn]] void failQuery(const QSqlQuery &query, const char *what)
{
    throw std::runtime_error(QStringLiteral("cannot %1 operator sessions: %2")
                                 .arg(QLatin1String(what), query.lastError().text())
                                 .toStdString());
}

// The caller's address without its port ("10.0.0.7:51234" or, from a
// trusted proxy, "10.0.0.7" alone).
QString clientAddress(const QString &peer)
{
    // A bare address must be recognised first: cutting "::1" at its last colon would leave ":".
    if (!QHostAddress(peer).isNull())
        return peer;
    return peer.left(peer.lastIndexOf(QLatin1Char(':')));
}

// DTULTIMOUSO as either engine gives it back: a timestamp, or the text that
// SQLite keeps.
QDateTime readTime(const QVariant &value)
{
    // Text that does not parse gives an invalid time, which lookUp() treats as an expired session.
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime();
    return QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
}

} // namespace

// The cast comes before the multiplication because 597 hours, 2149200000 ms, already exceed a
// 32-bit int.
SessionAuthenticator::SessionAuthenticator(int idleHours, const LoginThrottle::Policy &throttle)
    : m_idleMsecs(qint64(idleHours) * 3600 * 1000)
    , m_throttle(throttle)
{ }

QString SessionAuthenticator::tokenHash(const QString &token)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString SessionAuthenticator::login(
    rpc::CallContext &context, const QString &operatorCode, const QString &password)
{
    // No operator code is longer than its column or holds a control
    // character; such a text is not even looked up.
    const bool plausible = !operatorCode.isEmpty() && operatorCode.size() <= operatorCodeWidth
        && std::none_of(operatorCode.cbegin(), operatorCode.cend(),
            [](QChar c) { return c.category() == QChar::Other_Control; })
        && password.size() <= 1024 && !password.contains(QChar(0));
    if (!plausible) {
        qCInfo(lcServer).noquote() << "login refused for an unknown operator from" << context.peer;
        throw rpc::RpcError(rpc::RpcError::LoginRefused, loginRefusedMessage());
    }
    LoginThrottle::Attempt attempt;
    attempt.operatorCode = operatorCode;
    attempt.address = clientAddress(context.peer);
    attempt.device = knownDevice(context, operatorCode);
    LoginThrottle::Claim claim;
    if (!m_throttle.claim(context.database, attempt, &claim)) {
        qCInfo(lcServer).noquote()
            << "login refused unchecked: too many failed logins, from" << attempt.address;
        throw rpc::RpcError(rpc::RpcError::LoginRefused, loginRefusedMessage());
    }
    QSqlQuery query(context.database);
    query.prepare(QStringLiteral("SELECT DSSENHAHASH FROM OPERADOR WHERE CDOPERADOR = :operator"));
    query.bindValue(QStringLiteral(":operator"), operatorCode);
    if (!query.exec())
        failQuery(query, "read the operators for");
    const bool known = query.next();
    const QString stored = known ? query.value(0).toString() : decoyHash();
    query.finish();
    if (!Credentials::verify(password, stored) || !known) {
        const QString who = known ? QStringLiteral("operator ") + printable(operatorCode)
                                  : QStringLiteral("an unknown operator");
        qCInfo(lcServer).noquote() << "login refused for" << who << "from" << context.peer;
        if (m_throttle.failed(context.database, claim))
            qCWarning(lcServer).noquote()
                << "logins locked after repeated failures for" << who << "from" << attempt.address
                << (attempt.device.isEmpty() ? "" : "(on its known device)");
        throw rpc::RpcError(rpc::RpcError::LoginRefused, loginRefusedMessage());
    }
    m_throttle.succeeded(context.database, claim);

    const QString token = newToken();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QSqlQuery insert(context.database);
    insert.prepare(
        QStringLiteral("INSERT INTO SESSAOSERV (CDTOKENHASH, CDOPERADOR, DTCRIACAO, DTULTIMOUSO) "
                       "VALUES (:hash, :operator, :created, :used)"));
    insert.bindValue(QStringLiteral(":hash"), tokenHash(token));
    insert.bindValue(QStringLiteral(":operator"), operatorCode);
    insert.bindValue(QStringLiteral(":created"), now);
    insert.bindValue(QStringLiteral(":used"), now);
    if (!insert.exec())
        failQuery(insert, "record");
    context.issuedDeviceCookie
        = attempt.device.isEmpty() ? newDevice(context, operatorCode) : context.deviceCookie;
    return token;
}

QString SessionAuthenticator::knownDevice(rpc::CallContext &context, const QString &operatorCode)
{
    if (!looksLikeToken(context.deviceCookie))
        return QString();
    const QString hash = tokenHash(context.deviceCookie);
    SqlStatement touch(context.database,
        QStringLiteral("UPDATE DISPOSITIVOSERV SET DTULTIMOUSO = ?"
                       " WHERE CDCOOKIEHASH = ? AND CDOPERADOR = ?"));
    touch.bind(QDateTime::currentDateTimeUtc()).bind(hash).bind(operatorCode).exec();
    return touch.rowsAffected() == 1 ? hash : QString();
}

QString SessionAuthenticator::newDevice(rpc::CallContext &context, const QString &operatorCode)
{
    const QString cookie = newToken();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    SqlStatement insert(context.database,
        QStringLiteral("INSERT INTO DISPOSITIVOSERV (CDCOOKIEHASH, CDOPERADOR, DTCRIACAO,"
                       " DTULTIMOUSO) VALUES (?, ?, ?, ?)"));
    insert.bind(tokenHash(cookie)).bind(operatorCode).bind(now).bind(now).exec();
    return cookie;
}

int SessionAuthenticator::purgeDevices(QSqlDatabase db)
{
    SqlStatement purge(db, QStringLiteral("DELETE FROM DISPOSITIVOSERV WHERE DTULTIMOUSO < ?"));
    purge.bind(QDateTime::currentDateTimeUtc().addDays(-deviceDays)).exec();
    return purge.rowsAffected();
}

QString SessionAuthenticator::operatorOf(rpc::CallContext &context, const QString &token)
{
    if (!looksLikeToken(token))
        return QString();
    return lookUp(context, tokenHash(token));
}

bool SessionAuthenticator::logout(rpc::CallContext &context, const QString &token)
{
    if (!looksLikeToken(token))
        return false;
    SqlStatement end(
        context.database, QStringLiteral("DELETE FROM SESSAOSERV WHERE CDTOKENHASH = ?"));
    end.bind(tokenHash(token)).exec();
    return end.rowsAffected() > 0;
}

QString SessionAuthenticator::lookUp(rpc::CallContext &context, const QString &hash) const
{
    QSqlQuery query(context.database);
    query.prepare(
        QStringLiteral("SELECT CDOPERADOR, DTULTIMOUSO FROM SESSAOSERV WHERE CDTOKENHASH = :hash"));
    query.bindValue(QStringLiteral(":hash"), hash);
    if (!query.exec())
        failQuery(query, "read");
    if (!query.next())
        return QString();
    const QString operatorCode = query.value(0).toString();
    const QDateTime lastUse = readTime(query.value(1));
    query.finish();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (!lastUse.isValid() || lastUse.msecsTo(now) > m_idleMsecs)
        return QString();
    if (lastUse.secsTo(now) < touchSeconds)
        return operatorCode;

    QSqlQuery touch(context.database);
    touch.prepare(
        QStringLiteral("UPDATE SESSAOSERV SET DTULTIMOUSO = :used WHERE CDTOKENHASH = :hash"));
    touch.bindValue(QStringLiteral(":used"), now);
    touch.bindValue(QStringLiteral(":hash"), hash);
    if (!touch.exec())
        failQuery(touch, "update");
    return operatorCode;
}

int SessionAuthenticator::purgeExpired(QSqlDatabase db, int idleHours)
{
    QSqlQuery purge(db);
    purge.prepare(QStringLiteral("DELETE FROM SESSAOSERV WHERE DTULTIMOUSO < :cutoff"));
    // At least one hour is kept: with 0 the cutoff would be the present moment and sessions in use
    // would be deleted.
    purge.bindValue(QStringLiteral(":cutoff"),
        QDateTime::currentDateTimeUtc().addSecs(-3600 * qint64(qMax(idleHours, 1))));
    if (!purge.exec())
        failQuery(purge, "purge");
    return purge.numRowsAffected();
}
