#pragma once

#include "krdrpc_export.h"

#include "RemoteDataModule.h"

#include <QByteArray>
#include <QStringList>

#include <memory>

namespace rpc {

// Decodes one JSON-RPC request body, calls the method of a hosted module and
// encodes the answer. Never throws: malformed JSON, an unknown module or
// method, a wrong argument count or type, and an exception inside the method
// all become JSON-RPC error answers with a clear message.
// Modules are registered before serving starts; handle() is then safe to call
// from several threads at once.
class KRDRPC_EXPORT Dispatcher
{
public:
    Dispatcher();
    ~Dispatcher();

    void registerModule(std::shared_ptr<RemoteDataModule> module);
    QStringList moduleNames() const;

    // The handshake method every server answers: "Server.Modules" (no
    // arguments) returns an array of the hosted modules' names.
    static QString handshakeMethod() { return QStringLiteral("Server.Modules"); }

    QByteArray handle(const QByteArray &body, CallContext &context) const;

private:
    QList<std::shared_ptr<RemoteDataModule>> m_modules;
};

} // namespace rpc
