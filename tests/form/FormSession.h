/*
 * Supplies the session services from plain public fields, which a test can change at any time; the
 * overrides read them at the moment of the call. Construction opens the database and installs the
 * object, and destruction puts the previous session back, so sessions have to end in the reverse
 * of the order they began.
 */
#pragma once

#include "platform/data/DatabaseUrl.h"
#include "services/vrx/SessionServices.h"
#include "tests/common/TestDatabase.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QStringList>

// The operator's session for the form's tests, installed for its lifetime:
// the supervisor of the small demo database at branch 0001, its database
// opened under the connection "form" (the shared demo file, only read).
class FormSession : public SessionServices
{
public:
    // Members are initialised in declaration order, so the database is open before install() makes
    // this object reachable.
    FormSession()
        : m_db(DatabaseUrl::parse(TestDatabase::sharedDemoUrl()).open(QStringLiteral("form")))
        , m_previous(SessionServices::install(this))
    { }
    ~FormSession() override
    {
        // The previous session returns before the database closes. The handle is then emptied,
        // because removeDatabase() needs the connection to be unreferenced.
        SessionServices::install(m_previous);
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("form"));
    }

    bool moduFili() const override { return singleBranch; }
    QString filiProc() const override { return branch; }
    QString operador() const override { return operatorCode; }
    // A code without an entry gives an invalid QDate.
    QDate dataProc(const QString &code) const override { return processingDates.value(code); }
    QString webURL() const override { return serverHost; }
    int webPort() const override { return serverPort; }
    QString codePicture(int kind) const override { return pictures.value(kind); }
    // Only records the request, one list of tables per call.
    void refreshLocalCache(const QStringList &tables) override { refreshed.append(tables); }
    QWidget *mainForm() const override { return nullptr; }
    QSqlDatabase database() const override { return m_db; }
    QString serverPassword() const override { return password; }

    bool singleBranch = false;
    QString branch = QStringLiteral("0001");
    QString operatorCode = QStringLiteral("SUPERV");
    QString password = QStringLiteral("supervisor");
    QHash<QString, QDate> processingDates;
    QString serverHost;
    int serverPort = 0;
    QHash<int, QString> pictures;
    QList<QStringList> refreshed;

private:
    QSqlDatabase m_db;
    SessionServices *m_previous;
};
