/*
 * Asks for an operator code and a password and lets the given check decide on them. The OK button
 * runs tryLogin(), which closes the dialog as accepted when the check returns an empty text, and
 * otherwise shows that text and waits for another try until the attempts run out. After acceptance
 * the caller collects the password once with takePassword().
 */
#include "host/LoginDialog.h"

#include "services/vrx/HandlerGuard.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

LoginDialog::LoginDialog(const QString &operatorCode, Check check, QWidget *parent)
    : QDialog(parent)
    , m_check(std::move(check))
    , m_operator(new QLineEdit(operatorCode, this))
    , m_password(new QLineEdit(this))
    , m_message(new QLabel(this))
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(
        QStringLiteral("%1 - Acesso do operador").arg(QApplication::applicationDisplayName()));
    m_operator->setObjectName(QStringLiteral("edtOperador"));
    m_operator->setMaxLength(20);
    m_password->setObjectName(QStringLiteral("edtSenha"));
    m_password->setEchoMode(QLineEdit::Password);
    m_message->setObjectName(QStringLiteral("lblMensagem"));
    m_message->setStyleSheet(QStringLiteral("color: #b00000"));
    m_message->setWordWrap(true);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Entrar"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Cancelar"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Operador:"), m_operator);
    form->addRow(QStringLiteral("&Senha:"), m_password);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_message);
    layout->addWidget(buttons);
    setMinimumWidth(320);

    // With a code already filled in, the operator has only the password left to type.
    if (operatorCode.isEmpty())
        m_operator->setFocus();
    else
        m_password->setFocus();

    connect(
        buttons, &QDialogButtonBox::accepted, this, [this] { vrx::guard([&] { tryLogin(); }); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QString LoginDialog::operatorCode() const
{
    return m_operator->text().trimmed();
}

QString LoginDialog::takePassword()
{
    // Copied before the fill: fill() detaches m_accepted from the shared text, so the returned
    // password stays whole. A second call returns an empty string.
    QString password = m_accepted;
    m_accepted.fill(QChar(0));
    m_accepted.clear();
    return password;
}

QString LoginDialog::message() const
{
    return m_message->text();
}

void LoginDialog::tryLogin()
{
    const QString password = m_password->text();
    m_password->clear();
    // The field is already cleared here, so a new try needs the password typed afresh. If the
    // check throws, m_attempts is not raised and the try does not count as a refusal.
    const QString refusal = m_check(operatorCode(), password);
    if (refusal.isEmpty()) {
        m_accepted = password;
        m_message->clear();
        accept();
        return;
    }
    m_message->setText(refusal);
    if (++m_attempts >= maxAttempts()) {
        reject();
        return;
    }
    m_password->setFocus();
}
