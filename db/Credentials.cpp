/*
 * Turns a password into a self-describing PBKDF2 string and checks a password against one. Both
 * ways go through derive(): hash() writes the iteration count and salt next to the key, and
 * verify() reads them back, so older strings still match after defaultIterations changes.
 */
#include "db/Credentials.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace {

constexpr int defaultIterations = 20000;
// verify() rejects a stored key of any other length, so changing this invalidates existing
// strings.
constexpr int keyLength = 32;

QByteArray derive(const QString &password, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(
        QCryptographicHash::Sha256, password.toUtf8(), salt, iterations, keyLength);
}

QByteArray randomSalt()
{
    QByteArray salt(16, Qt::Uninitialized);
    // The 16 bytes are filled as 16 / 4 = 4 words of 32 bits, so the length must stay a multiple
    // of four.
    QRandomGenerator::system()->fillRange(
        reinterpret_cast<quint32 *>(salt.data()), salt.size() / 4);
    return salt;
}

// Compares in time independent of where the first difference is.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}

} // namespace

QString Credentials::hash(const QString &password, const QByteArray &salt)
{
    const QByteArray useSalt = salt.isEmpty() ? randomSalt() : salt;
    const QByteArray key = derive(password, useSalt, defaultIterations);
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(defaultIterations)
        .arg(QString::fromLatin1(useSalt.toBase64()), QString::fromLatin1(key.toBase64()));
}

bool Credentials::verify(const QString &password, const QString &stored)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts.at(0) != QLatin1String("pbkdf2-sha256"))
        return false;
    bool ok = false;
    const int iterations = parts.at(1).toInt(&ok);
    // Checked before deriving, to cap the work a stored count can demand.
    if (!ok || iterations < 1000 || iterations > 10000000)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts.at(2).toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts.at(3).toLatin1());
    if (salt.isEmpty() || expected.size() != keyLength)
        return false;
    return sameBytes(derive(password, salt, iterations), expected);
}
