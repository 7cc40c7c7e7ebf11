#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;

// The operator's login: operator code (prefilled when known) and password.
// "Entrar" hands both to the check; a refusal shows its message in the
// dialog and asks again, up to maxAttempts() times, after which the dialog
// is rejected. The password is not kept by the dialog after it closes.
class LoginDialog : public QDialog
{
    Q_OBJECT
public:
    // Returns an empty text when the login is accepted, else the message to show.
    using Check = std::function<QString(const QString &operatorCode, const QString &password)>;

    LoginDialog(const QString &operatorCode, Check check, QWidget *parent = nullptr);

    static int maxAttempts() { return 3; }
    QString operatorCode() const;
    // The accepted password; empty unless the dialog was accepted. Taking it clears it.
    QString takePassword();
    QString message() const; // the last refusal shown

private:
    void tryLogin();

    Check m_check;
    QLineEdit *m_operator;
    QLineEdit *m_password;
    QLabel *m_message;
    QString m_accepted;
    int m_attempts = 0;
};
