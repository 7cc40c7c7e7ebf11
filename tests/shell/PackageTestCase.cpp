/*
 * Maps the test framework's hooks onto the fixture: server and package span the class, while
 * session and sink are renewed around each test function.
 */
#include "tests/shell/PackageTestCase.h"

#include <QTest>

void PackageTestCase::initTestCase()
{
    QVERIFY2(fixture.start(), qPrintable(fixture.failure()));
    package = std::make_unique<ScreenPackage>();
}

void PackageTestCase::cleanupTestCase()
{
    fixture.endSession();
    package.reset();
}

void PackageTestCase::init()
{
    sink = std::make_unique<RecordingSink>();
    fixture.newSession();
}

void PackageTestCase::cleanup()
{
    // The form is looked up through the session's MDI area, so it must be closed before the
    // session ends.
    if (TfrmDadosGerRel *form = ScreenPackage::form(area()))
        ScreenPackage::close(form);
    fixture.endSession();
    sink.reset();
}

TfrmDadosGerRel *PackageTestCase::openForm()
{
    if (!package->open())
        qWarning("IniProc failed: %s", qPrintable(package->failure()));
    return ScreenPackage::form(area());
}
