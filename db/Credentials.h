#pragma once

#include <QByteArray>
#include <QString>

// Operator credentials as stored in OPERADOR.DSSENHAHASH: never the password,
// only "pbkdf2-sha256$ITERATIONS$SALT$HASH" (salt and hash in base64).
namespace Credentials {

// A new stored form for `password` with a random salt (or the given one,
// which keeps demo data deterministic).
QString hash(const QString &password, const QByteArray &salt = QByteArray());

// True when `password` matches the stored form; false for a malformed one.
bool verify(const QString &password, const QString &stored);

} // namespace Credentials
