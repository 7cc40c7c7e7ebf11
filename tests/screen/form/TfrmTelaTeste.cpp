#include "tests/screen/form/TfrmTelaTeste.h"

#include "services/vrx/SessionFunctions.h"
#include "services/vrx/TNetConnection.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmTelaTeste::TfrmTelaTeste(QWidget *parent)
    : QWidget(parent)
    , m_ask(new QPushButton(QStringLiteral("&Perguntar"), this))
    , m_answer(new QLabel(this))
    , m_net(new TNetConnection(this))
{
    setObjectName(QStringLiteral("frmTelaTeste"));
    setWindowTitle(QStringLiteral("Tela de teste"));
    m_ask->setObjectName(QStringLiteral("btnPerguntar"));
    m_answer->setObjectName(QStringLiteral("lblResposta"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_ask);
    layout->addWidget(m_answer);
    m_net->SetServerName(QStringLiteral("KRD99001.rdmTelaTeste"));
    m_net->BeforeConnect = [this](QObject *) {
        m_net->SetHost(WebURL());
        m_net->SetPort(WebPort());
    };
    connect(m_ask, &QPushButton::clicked, this, &TfrmTelaTeste::ask);
}

void TfrmTelaTeste::ask()
{
    try {
        m_answer->setText(
            m_net->AppServer().Call(QStringLiteral("Saudacao"), { Operador() }).toString());
    } catch (const std::exception &error) {
        m_answer->setText(QString::fromUtf8(error.what()));
    }
}
