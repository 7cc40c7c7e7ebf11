// The package's exports, read from the built module's dynamic symbols the way
// the host finds them.

#include "shell/PackageInfoTable.h"
#include "tests/common/TestPaths.h"

#include <QLibrary>
#include <QtTest>

// Loads the module with QLibrary before every test row and unloads it afterwards, so resolved
// addresses hold only within one row. The tests look up exported names, read the unit table
// through its getter, and run Initialize and Finalize while watching an exported flag.
class tst_PackageEntry : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void exportsItsEntryPointsAndGlobals_data();
    void exportsItsEntryPointsAndGlobals();
    void unitTableHoldsTheFormUnit();
    void initializeRunsTheUnitInitialization();

private:
    QLibrary m_library;
};

void tst_PackageEntry::init()
{
    m_library.setFileName(TestPaths::modulesDir() + QStringLiteral("/PKG_KRD06300.so"));
    // A failure here makes Qt Test skip the test function, so no test resolves symbols in a module
    // that did not load.
    QVERIFY2(m_library.load(), qPrintable(m_library.errorString()));
}

void tst_PackageEntry::cleanup()
{
    m_library.unload();
}

void tst_PackageEntry::exportsItsEntryPointsAndGlobals_data()
{
    QTest::addColumn<QString>("symbol");
    // One row for each symbol, so a missing export is reported by name.
    for (const char *symbol : { "IniProc", "Initialize", "Finalize", "GetPackageInfoTable",
             "frmPesqConsProd", "boIdCriado" })
        QTest::newRow(symbol) << QString::fromLatin1(symbol);
}

void tst_PackageEntry::exportsItsEntryPointsAndGlobals()
{
    QFETCH(QString, symbol);
    QVERIFY2(m_library.resolve(symbol.toLatin1().constData()), qPrintable(m_library.errorString()));
}

void tst_PackageEntry::unitTableHoldsTheFormUnit()
{
    using GetTable = const PackageInfoTable *(*)();
    const auto getTable = reinterpret_cast<GetTable>(m_library.resolve("GetPackageInfoTable"));
    QVERIFY(getTable);
    const PackageInfoTable *table = getTable();
    QVERIFY(table);
    QCOMPARE(table->unitCount, 1);
    QCOMPARE(QString::fromLatin1(table->units[0].name), QStringLiteral("Cli_krd06300"));
    QVERIFY(table->units[0].initialization);
    QVERIFY(table->units[0].finalization);
}

void tst_PackageEntry::initializeRunsTheUnitInitialization()
{
    // For a variable, resolve returns its address, so writes through this pointer change the
    // module's own flag.
    auto *boIdCriado = reinterpret_cast<bool *>(m_library.resolve("boIdCriado"));
    const auto initialize = reinterpret_cast<void (*)()>(m_library.resolve("Initialize"));
    const auto finalize = reinterpret_cast<void (*)()>(m_library.resolve("Finalize"));
    QVERIFY(boIdCriado && initialize && finalize);

    *boIdCriado = true;
    // The flag was just set to true, so false afterwards can only come from Initialize.
    initialize();
    QCOMPARE(*boIdCriado, false);
    finalize();
    QCOMPARE(*boIdCriado, false);
}

QTEST_MAIN(tst_PackageEntry)
#include "tst_PackageEntry.moc"
