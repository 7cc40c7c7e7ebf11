#pragma once

#include "tests/common/TestServer.h"
#include "tests/common/TestSession.h"

#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>
#include <memory>

class QWidget;

struct DemoScale;

// The real parts under a screen test: a private copy of the small demo
// database (or a demo database of another scale), a krd-server on a loopback
// port serving it (with the test module "Test.Echo"), and a session pointing
// at both.
class ScreenFixture
{
public:
    // Copies the database (makes it, at another scale than the small one) and
    // starts the server (with `serverArguments` besides its usual ones); false
    // with failure() set when either cannot be done.
    bool start(const QStringList &serverArguments = {});
    bool start(const QStringList &serverArguments, const DemoScale &scale);
    QString failure() const { return m_failure; }

    QString databaseFile() const;
    TestServer &server() { return *m_server; }

    // A fresh session (operator SUPERV at branch 0001, the server's address).
    TestSession &newSession();
    TestSession &session() const { return *m_session; }
    void endSession() { m_session.reset(); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<TestSession> m_session;
    QString m_failure;
};

// The busy animation's layer while it is active (it shows itself a moment
// after it was asked for); nullptr when none is.
QWidget *shownBusyAnimation();

// A loopback port where nothing listens: a server that is down.
int downPort();

// A loopback listener that accepts every connection and closes it at once:
// a transport that fails in the middle of a call.
class DroppingListener : public QTcpServer
{
public:
    DroppingListener();

protected:
    void incomingConnection(qintptr socketDescriptor) override;
};
