/*
 * Tests that a data source follows the dataset it is given, offers that dataset's model and
 * signals each real change. The datasets belong to the fixture, while each source is local to its
 * test and is gone before cleanup() runs. The source merely watches its dataset, so it must let go
 * by itself when that dataset is destroyed.
 */
#include "platform/data/TClientDataSet.h"
#include "platform/data/TDataSource.h"

#include <QSignalSpy>
#include <QTest>
#include <memory>

// A data source points at one dataset at a time and hands its model to views.
class tst_TDataSource : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void rePointingFollowsTheDataSet();
    void sameDataSetIsNoChange();
    void deadDataSetDetaches();

private:
    std::unique_ptr<TClientDataSet> m_branches;
    std::unique_ptr<TClientDataSet> m_groupBranches;
};

void tst_TDataSource::init()
{
    m_branches = std::make_unique<TClientDataSet>();
    m_branches->AddField(QStringLiteral("CDFILIAL"), 4);
    m_branches->CreateDataSet();
    m_branches->Append({ "0001" });
    // This dataset is never opened; its model still reports two columns, since they come from the
    // fields.
    m_groupBranches = std::make_unique<TClientDataSet>();
    m_groupBranches->AddField(QStringLiteral("IDMARCADO"), 1);
    m_groupBranches->AddField(QStringLiteral("CDFILIAL"), 4);
}

void tst_TDataSource::cleanup()
{
    m_branches.reset();
    m_groupBranches.reset();
}

void tst_TDataSource::rePointingFollowsTheDataSet()
{
    TDataSource source;
    QSignalSpy changed(&source, &TDataSource::dataSetChanged);
    QVERIFY(!source.model());

    source.SetDataSet(m_branches.get());
    QCOMPARE(source.DataSet(), m_branches.get());
    QCOMPARE(source.model(), m_branches->model());
    QCOMPARE(source.model()->columnCount(), 1);

    source.SetDataSet(m_groupBranches.get());
    QCOMPARE(source.model(), m_groupBranches->model());
    QCOMPARE(source.model()->columnCount(), 2);

    source.SetDataSet(nullptr);
    QVERIFY(!source.DataSet());
    QVERIFY(!source.model());
    // Three changes are counted: the first dataset, the second one and the final detaching.
    QCOMPARE(changed.count(), 3);
}

void tst_TDataSource::sameDataSetIsNoChange()
{
    TDataSource source;
    source.SetDataSet(m_branches.get());
    // The spy is attached after the first assignment, so it counts just the repeated one.
    QSignalSpy changed(&source, &TDataSource::dataSetChanged);
    source.SetDataSet(m_branches.get());
    QCOMPARE(changed.count(), 0);
}

void tst_TDataSource::deadDataSetDetaches()
{
    TDataSource source;
    source.SetDataSet(m_branches.get());
    source.SetDataSet(m_groupBranches.get());
    QSignalSpy changed(&source, &TDataSource::dataSetChanged);
    m_branches.reset(); // no longer watched
    QCOMPARE(changed.count(), 0);
    // Destroying the dataset still in use must clear both the pointer and the model and signal
    // once, as an explicit detach does.
    m_groupBranches.reset();
    QCOMPARE(changed.count(), 1);
    QVERIFY(!source.DataSet());
    QVERIFY(!source.model());
}

QTEST_GUILESS_MAIN(tst_TDataSource)
#include "tst_TDataSource.moc"
