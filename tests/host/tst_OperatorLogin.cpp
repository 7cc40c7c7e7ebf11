/*
 * Checks the verification of an operator's code, password and branch against the demo data: which
 * combinations are accepted, what an accepted result carries, and the exact text of each refusal.
 * Before every data row a TestDatabase object is made and its SQLite file opened as the connection
 * "login"; verify() finds that connection by name, and cleanup() removes it before it lets the
 * database go. A row gives either an error text or the branch expected after acceptance, so the
 * error column alone decides which checks apply.
 */
#include "host/OperatorLogin.h"
#include "tests/common/TestDatabase.h"

#include <QtTest>
#include <memory>

class tst_OperatorLogin : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void verify_data();
    void verify();

private:
    std::unique_ptr<TestDatabase> m_demo;
};

void tst_OperatorLogin::init()
{
    m_demo = std::make_unique<TestDatabase>(
        QStringLiteral("sqlite"), TestDatabase::Content::SmallDemo);
    KRD_REQUIRE_DATABASE(*m_demo);
    // A name of its own keeps the default connection out of the test. The local handle ends with
    // init(), so the later functions look the connection up by this name.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("login"));
    db.setDatabaseName(m_demo->filePath());
    QVERIFY(db.open());
}

void tst_OperatorLogin::cleanup()
{
    // The handle here is a temporary that is gone at the end of the statement. removeDatabase()
    // needs that, as Qt warns and breaks remaining handles when a connection is removed while in
    // use. The file's owner is reset last, once nothing has the file open.
    QSqlDatabase::database(QStringLiteral("login")).close();
    QSqlDatabase::removeDatabase(QStringLiteral("login"));
    m_demo.reset();
}

void tst_OperatorLogin::verify_data()
{
    QTest::addColumn<QString>("oper");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("branch");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("acceptedBranch");
    QTest::addColumn<QString>("branchName");

    // Five rows share this text, so a wrong password and an unknown operator must be told in the
    // same words.
    const QString refused = QStringLiteral("Operador ou senha inválidos.");
    QTest::newRow("operator of every branch") << "SUPERV"
                                              << "supervisor"
                                              << "0003"
                                              << ""
                                              << "0003"
                                              << "Metalúrgica Joinville";
    // With an empty branch the login has to choose one itself, hence "0001" is expected although
    // the row never passes it.
    QTest::newRow("no branch given: the operator's first") << "REGSE"
                                                           << "regional"
                                                           << ""
                                                           << ""
                                                           << "0001"
                                                           << "Hospital São Lucas";
    // The blanks must be ignored in the lookup and be absent from the result: verify() compares
    // operatorCode with "NUTRI".
    QTest::newRow("operator code with blanks around") << " NUTRI "
                                                      << "nutricionista"
                                                      << "0001"
                                                      << ""
                                                      << "0001"
                                                      << "Hospital São Lucas";
    QTest::newRow("wrong password") << "SUPERV"
                                    << "errada"
                                    << "0001" << refused << ""
                                    << "";
    // "supervisor" is accepted in the first row, so only the letter case can cause this refusal.
    QTest::newRow("password in another letter case") << "SUPERV"
                                                     << "SUPERVISOR"
                                                     << "0001" << refused << ""
                                                     << "";
    QTest::newRow("empty password") << "SUPERV"
                                    << ""
                                    << "0001" << refused << ""
                                    << "";
    QTest::newRow("unknown operator") << "NINGUEM"
                                      << "supervisor"
                                      << "0001" << refused << ""
                                      << "";
    // Both values hold quotes that would end a string literal if pasted into a statement. They
    // have to count as plain text that matches no operator.
    QTest::newRow("SQL text as operator code") << "' OR '1'='1"
                                               << "x' OR '1'='1"
                                               << "0001" << refused << ""
                                               << "";
    // The same operator and password are accepted for 0001 above, so the refusal comes from the
    // branch alone and names both codes.
    QTest::newRow("branch not linked to the operator")
        << "NUTRI"
        << "nutricionista"
        << "0002"
        << "O operador NUTRI não tem acesso à filial 0002."
        << ""
        << "";
    QTest::newRow("branch outside the operator's region")
        << "REGSE"
        << "regional"
        << "0003"
        << "O operador REGSE não tem acesso à filial 0003."
        << ""
        << "";
    QTest::newRow("unknown branch") << "SUPERV"
                                    << "supervisor"
                                    << "9999"
                                    << "Filial \"9999\" não cadastrada."
                                    << ""
                                    << "";
    // The counterpart of the row without a branch: here there is no first branch to fall back on,
    // which is an error and not an empty success.
    QTest::newRow("operator without branches")
        << "NOVATO"
        << "novato"
        << ""
        << "O operador NOVATO não tem acesso a nenhuma filial."
        << ""
        << "";
}

void tst_OperatorLogin::verify()
{
    QFETCH(QString, oper);
    QFETCH(QString, password);
    QFETCH(QString, branch);
    QFETCH(QString, error);
    QFETCH(QString, acceptedBranch);
    QFETCH(QString, branchName);

    const OperatorLogin login(QSqlDatabase::database(QStringLiteral("login")));
    const OperatorLogin::Result result = login.verify(oper, password, branch);
    QCOMPARE(result.error, error);
    // The flag and the text must agree: ok is true exactly when error is empty.
    QCOMPARE(result.ok, error.isEmpty());
    // Refused rows leave the last two columns empty just to complete the row; those values are not
    // compared.
    if (result.ok) {
        QCOMPARE(result.operatorCode, oper.trimmed());
        QCOMPARE(result.branchCode, acceptedBranch);
        QCOMPARE(result.branchName, branchName);
        // No column holds the operator's name, so it only has to be filled in.
        QVERIFY(!result.operatorName.isEmpty());
    }
}

QTEST_MAIN(tst_OperatorLogin)
#include "tst_OperatorLogin.moc"
