/*
 * Forwards each late-bound call to its connection, which does the actual work.
 */
#include "services/vrx/TServerObject.h"

#include "services/vrx/TNetConnection.h"

TServerObject::TServerObject(TNetConnection *connection)
    : m_connection(connection)
{ }

rpc::Value TServerObject::Call(const QString &method, const QList<TArg> &args) const
{
    // The QPointer reads null once the connection has been destroyed.
    if (!m_connection)
        throw EConnectionError(
            QStringLiteral("Conexão com o servidor de aplicação já encerrada: %1 não foi chamado.")
                .arg(method));
    return m_connection->call(method, args);
}
