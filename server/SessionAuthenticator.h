#pragma once

#include "platform/rpc/Authenticator.h"
#include "server/LoginThrottle.h"

#include <QSqlDatabase>

// Operator sessions over the database: Server.Login checks the password
// against OPERADOR.DSSENHAHASH and records SHA-256(token) in SESSAOSERV; the
// token itself is known only to the client. Tokens checked recently are kept
// in a small in-memory cache, so most calls do not touch SESSAOSERV; a session
// removed from the table stops working within cacheSeconds.
//
// Device cookies (DISPOSITIVOSERV): a successful login gives the client a
// device cookie for the operator (context.issuedDeviceCookie), kept as its
// SHA-256 only. A login that shows it again for the same operator is
// throttled under that device alone (see LoginThrottle), and the cookie
// stays the same; one unused for deviceDays is purged.
class SessionAuthenticator : public rpc::Authenticator
{
public:
    static constexpr int touchSeconds = 60;
    static constexpr int deviceDays = 90;

    explicit SessionAuthenticator(
        int idleHours, const LoginThrottle::Policy &throttle = LoginThrottle::Policy());

    QString login(
        rpc::CallContext &context, const QString &operatorCode, const QString &password) override;
    QString operatorOf(rpc::CallContext &context, const QString &token) override;
    bool logout(rpc::CallContext &context, const QString &token) override;

    static QString loginRefusedMessage() { return QStringLiteral("Operador ou senha inválidos."); }
    static QString tokenHash(const QString &token); // SHA-256 of the token text, lower-case hex
    // Removes the sessions unused for `idleHours` (housekeeping). Returns how
    // many. Throws std::runtime_error.
    static int purgeExpired(QSqlDatabase db, int idleHours);
    // Removes the device cookies unused for deviceDays. Returns how many.
    static int purgeDevices(QSqlDatabase db);

private:
    QString lookUp(rpc::CallContext &context, const QString &hash) const;
    // The hash of the context's device cookie when it is one of `operatorCode`.
    static QString knownDevice(rpc::CallContext &context, const QString &operatorCode);
    static QString newDevice(rpc::CallContext &context, const QString &operatorCode);

    const qint64 m_idleMsecs;
    const LoginThrottle m_throttle;
};
