#include "tests/shell/ScreenFixture.h"

#include "tests/common/TestDatabase.h"

#include <QApplication>
#include <QTcpSocket>
#include <QWidget>

bool ScreenFixture::start(const QStringList &serverArguments)
{
    try {
        TestDatabase::copySharedDemo(databaseFile());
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
    m_session.reset();
    m_session
        = TestSession::screenHost(QStringLiteral("sqlite:") + databaseFile(), m_server->port());
    m_session->serverHost = m_server->host();
    return *m_session;
}

QWidget *shownBusyAnimation()
{
    const QWidgetList widgets = QApplication::allWidgets();
    for (QWidget *widget : widgets) {
        if (widget->objectName() == QLatin1String("vrxBusyOverlay"))
            return widget;
    }
    return nullptr;
}

int downPort()
{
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
