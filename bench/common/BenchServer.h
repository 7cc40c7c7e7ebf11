#pragma once

#include "bench/common/ServerProcess.h"
#include "platform/rpc/RpcClient.h"

#include <QSqlDatabase>
#include <QString>
#include <memory>

struct DemoScale;

// The demo data of `scale` (seed 1) in the fresh database `db`, at the latest
// schema version; says on stderr how long the load took on `engine`.
void loadBenchDemo(QSqlDatabase db, const DemoScale &scale, const QString &engine);

// A krd-server for a benchmark on the database `url` (`db` is the
// benchmark's own connection to it), and a client logged in to it as
// `operatorCode`, who is given a fresh random password first. Calls may take
// up to half an hour. Throws std::runtime_error when the server does not
// come up.
class BenchServer
{
public:
    BenchServer(
        const QString &program, QSqlDatabase db, const QString &url, const QString &operatorCode);

    ServerProcess &process() { return m_process; }
    rpc::Client &client() { return *m_client; }

private:
    ServerProcess m_process;
    std::unique_ptr<rpc::Client> m_client;
};
