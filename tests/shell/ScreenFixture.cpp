/*
 * Builds the environment in order of dependence: start() puts the database into the temporary
 * directory and launches a server on it, and newSession() points a session at the same file and
 * port. start() must have succeeded first, because newSession() dereferences the server.
 */
#include "tests/shell/ScreenFixture.h"

#include "db/DemoScale.h"
#include "tests/common/TestDatabase.h"
#include "tests/common/WorkProbe.h"

#include <QApplication>
#include <QTcpSocket>
#include <QWidget>

bool ScreenFixture::start(const QStringList &serverArguments)
{
    return start(serverArguments, DemoScale::small());
}

bool ScreenFixture::start(const QStringList &serverArguments, const DemoScale &scale)
{
    try {
        // The scale is recognised by its name alone; a match takes the shared copy instead of
        // building a database.
        if (scale.name == DemoScale::small().name)
            TestDatabase::copySharedDemo(databaseFile());
        else
            TestDatabase::createDemo(databaseFile(), scale);
    } catch (const std::exception &e) {
        m_failure = QString::fromUtf8(e.what());
        return false;
    }
    m_server = std::make_unique<TestServer>(QStringLiteral("sqlite:") + databaseFile(),
        serverArguments, TestServer::Modules::WithTestEcho);
    if (!m_server->start()) {
        m_failure = m_server->failure();
        return false;
    }
    return true;
}

QString ScreenFixture::databaseFile() const
{
    return m_dir.filePath(QStringLiteral("screen.db"));
}

TestSession &ScreenFixture::newSession()
{
    // The old session is destroyed before its successor is built, so references to it end here.
    m_session.reset();
    m_session
        = TestSession::screenHost(QStringLiteral("sqlite:") + databaseFile(), m_server->port());
    m_session->serverHost = m_server->host();
    return *m_session;
}

QWidget *shownBusyAnimation()
{
    return activeBusyAnimation();
}

int downPort()
{
    // Port 0 lets the system choose a free port, and the probe stops listening when it is
    // destroyed on return.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

DroppingListener::DroppingListener()
{
    listen(QHostAddress::LocalHost, 0);
}

void DroppingListener::incomingConnection(qintptr socketDescriptor)
{
    QTcpSocket socket;
    socket.setSocketDescriptor(socketDescriptor);
    socket.abort();
}
