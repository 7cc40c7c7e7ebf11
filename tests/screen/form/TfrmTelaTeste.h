#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class TNetConnection;

// The test screen's form: "Perguntar" asks the module KRD99001.rdmTelaTeste
// for the operator's greeting (Saudacao) and shows it, or the call's error.
class TfrmTelaTeste : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmTelaTeste(QWidget *parent = nullptr);

private:
    void ask();

    QPushButton *m_ask;
    QLabel *m_answer;
    TNetConnection *m_net;
};
