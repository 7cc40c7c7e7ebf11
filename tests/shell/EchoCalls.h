#pragma once

#include "platform/rpc/RpcClient.h"
#include "platform/rpc/Value.h"

#include <QList>
#include <QString>
#include <QStringList>

// The test's own line to the server's "Test.Echo" module, logged in as the
// same operator as the screen, to read what the screen's calls sent there
// and to queue the answers they get.
class EchoCalls
{
public:
    EchoCalls(
        const QString &host, quint16 port, const QString &operatorCode, const QString &password);

    struct Call
    {
        QString method;
        QList<rpc::Value> arguments;
        QList<bool> byRef;

        // The arguments as "type=value", "&" marking a by-reference one:
        // "bstr&=_0001_", "date=2026-03-02", "bool=true", "i4=0".
        QStringList described() const;
    };

    // The calls recorded since the last take, in order.
    QList<Call> take();
    // Queues `answer` as the next answer of `method`.
    void answer(const QString &method, const rpc::Value &answer);

private:
    rpc::Client m_client;
};
