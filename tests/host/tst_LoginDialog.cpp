/*
 * Drives the login dialog through its real widgets, found by object name, with simulated key
 * presses. Each Return makes the dialog call the check given in init, which notes the operator in
 * m_checked and returns an empty string to accept or a message to refuse. The tests then look at
 * what the dialog shows, how it ended and whether it still holds the password.
 */
#include "host/LoginDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// The dialog checks through a callback; here one that accepts ANA / "certa".
class tst_LoginDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void operatorPrefilledAndPasswordFocused();
    void refusalShowsMessageAndAsksAgain();
    void rejectedAfterThreeRefusals();
    void acceptedPasswordHandedOverOnce();

private:
    void typePasswordAndEnter(const QString &password);

    std::unique_ptr<LoginDialog> m_dialog;
    QStringList m_checked;
};

// The callback writes to m_checked, so the list is emptied before each test and its size equals
// the number of checks made.
void tst_LoginDialog::init()
{
    m_checked.clear();
    m_dialog = std::make_unique<LoginDialog>(
        QStringLiteral("ANA"), [this](const QString &oper, const QString &password) {
            m_checked << oper;
            return oper == QLatin1String("ANA") && password == QLatin1String("certa")
                ? QString()
                : QStringLiteral("Operador ou senha inválidos.");
        });
    m_dialog->show();
    // Focus and key events are tested, so the window has to be on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
}

void tst_LoginDialog::cleanup()
{
    m_dialog.reset();
}

// Types after whatever the field already holds, so a second try works just because the dialog
// empties the field after a refusal. Otherwise "errada" followed by "certa" would be checked as
// "erradacerta".
void tst_LoginDialog::typePasswordAndEnter(const QString &password)
{
    auto *edit = m_dialog->findChild<QLineEdit *>(QStringLiteral("edtSenha"));
    edit->setFocus();
    QTest::keyClicks(edit, password);
    QTest::keyClick(edit, Qt::Key_Return);
}

void tst_LoginDialog::operatorPrefilledAndPasswordFocused()
{
    QCOMPARE(m_dialog->findChild<QLineEdit *>(QStringLiteral("edtOperador"))->text(),
        QStringLiteral("ANA"));
    QCOMPARE(m_dialog->focusWidget(), m_dialog->findChild<QLineEdit *>(QStringLiteral("edtSenha")));
    QCOMPARE(m_dialog->findChild<QLineEdit *>(QStringLiteral("edtSenha"))->echoMode(),
        QLineEdit::Password);
}

// A first refusal keeps the dialog open, shows the callback's text unchanged and clears the
// password. The single entry in m_checked shows that one Return causes one check.
void tst_LoginDialog::refusalShowsMessageAndAsksAgain()
{
    typePasswordAndEnter(QStringLiteral("errada"));
    QVERIFY(m_dialog->isVisible());
    QCOMPARE(m_dialog->findChild<QLabel *>(QStringLiteral("lblMensagem"))->text(),
        QStringLiteral("Operador ou senha inválidos."));
    QVERIFY(m_dialog->findChild<QLineEdit *>(QStringLiteral("edtSenha"))->text().isEmpty());
    QCOMPARE(m_checked, QStringList { QStringLiteral("ANA") });
}

// The loop follows maxAttempts(), while the count of 3 further down fixes the limit itself, so
// changing the limit means changing this test.
void tst_LoginDialog::rejectedAfterThreeRefusals()
{
    for (int i = 0; i < LoginDialog::maxAttempts(); ++i)
        typePasswordAndEnter(QStringLiteral("errada"));
    QCOMPARE(m_dialog->result(), int(QDialog::Rejected));
    // QDialog::Rejected is 0, which is also the result of a dialog that has not ended yet. That it
    // is hidden shows that it really closed.
    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(m_checked.size(), 3);
    QVERIFY(m_dialog->takePassword().isEmpty());
}

// A refusal does not spoil a later success. takePassword hands the text over and forgets it, so
// the second call returns an empty string and the caller has to keep the first result as long as
// it needs it.
void tst_LoginDialog::acceptedPasswordHandedOverOnce()
{
    typePasswordAndEnter(QStringLiteral("errada"));
    typePasswordAndEnter(QStringLiteral("certa"));
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
    QCOMPARE(m_dialog->operatorCode(), QStringLiteral("ANA"));
    QCOMPARE(m_dialog->takePassword(), QStringLiteral("certa"));
    QVERIFY(m_dialog->takePassword().isEmpty());
}

QTEST_MAIN(tst_LoginDialog)
#include "tst_LoginDialog.moc"
