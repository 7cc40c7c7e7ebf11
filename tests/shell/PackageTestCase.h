#pragma once

#include "tests/common/RecordingSink.h"
#include "tests/common/TestSession.h"
#include "tests/shell/ScreenFixture.h"
#include "tests/shell/ScreenPackage.h"

#include <QObject>
#include <memory>

class QMdiArea;
class TfrmDadosGerRel;

// The set-up of a test class that opens the screen through its built
// package: the fixture and the package once for the class, a fresh session
// and message sink for every test function, and the form closed after it.
class PackageTestCase : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

protected:
    QMdiArea *area() const { return fixture.session().mdiArea(); }
    TestSession &session() const { return fixture.session(); }
    // Runs IniProc and returns the form in the MDI area (null when IniProc failed).
    TfrmDadosGerRel *openForm();

    ScreenFixture fixture;
    std::unique_ptr<ScreenPackage> package;
    std::unique_ptr<RecordingSink> sink;
};
