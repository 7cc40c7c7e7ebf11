/*
 * Tests the cursor, field lookup, searching and table model that datasets share, using a client
 * dataset as the concrete type. init() fills it with the three rows of services(), and the
 * expected positions in nearly all tests depend on those rows and on CDFILIAL being hidden. Three
 * numberings meet here: RecNo() counts from 1, currentRow() and model rows count from 0, and model
 * columns skip hidden fields while field indexes do not.
 */
#include "platform/data/TClientDataSet.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTest>
#include <memory>
#include <stdexcept>

// The cursor, the field lookups and the table model of a dataset, over a
// client dataset filled with three services.
class tst_TDataSet : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void walkFromFirstToEof();
    void walkBackToBof();
    void emptyAndClosedAreAtEofAndBof();
    void recNo();
    void locate_data();
    void locate();
    void locateWithBadArgumentsThrows();
    void fieldByName();
    void fieldsReadTheCurrentRow();

    void modelShowsVisibleFieldsWithLabels();
    void hidingAFieldRemovesItsColumn();
    void fixedCharIsPaddedForDisplay();
    void rowRoleSurvivesASortProxy();
    void modelFollowsCloseAndRefill();
    void modelReportsWrittenValues();

private:
    static DataPacket services();
    std::unique_ptr<TClientDataSet> m_cds;
};

// The rows are chosen for the searches: code "01" occurs in rows 1 and 3, and the third name is
// null. The first column holds empty text, not null.
DataPacket tst_TDataSet::services()
{
    DataPacket packet;
    packet.columns = { { "IDMARCADO", DataPacket::ColumnType::String, 1 },
        { "CDFILIAL", DataPacket::ColumnType::String, 4 },
        { "CDSERVFILI", DataPacket::ColumnType::String, 5 },
        { "NMSERVICO", DataPacket::ColumnType::String, 40 } };
    packet.rows = { { "", "0001", "01", "Desjejum" }, { "", "0001", "02", "Almoço" },
        { "", "0002", "01", QVariant() } };
    return packet;
}

void tst_TDataSet::init()
{
    m_cds = std::make_unique<TClientDataSet>();
    m_cds->setObjectName(QStringLiteral("cdsServico"));
    TField *marked = m_cds->AddField(QStringLiteral("IDMARCADO"), 1);
    marked->SetDisplayLabel(QStringLiteral(" "));
    marked->SetFixedChar(true);
    // Hiding this field shifts the model: columns 0, 1 and 2 show the fields with indexes 0, 2 and
    // 3.
    m_cds->AddField(QStringLiteral("CDFILIAL"), 4)->SetVisible(false);
    m_cds->AddField(QStringLiteral("CDSERVFILI"), 5)->SetDisplayLabel(QStringLiteral("Código"));
    m_cds->AddField(QStringLiteral("NMSERVICO"), 40)->SetDisplayLabel(QStringLiteral("Nome"));
    m_cds->SetData(services());
}

void tst_TDataSet::cleanup()
{
    m_cds.reset();
}

void tst_TDataSet::walkFromFirstToEof()
{
    QStringList seen;
    m_cds->First();
    // Eof becomes true only when Next() finds no further row, so the last row is still visited.
    // The cursor then stays on it, which is why RecNo() is 3 afterwards.
    while (!m_cds->Eof()) {
        seen << m_cds->FieldByName(QStringLiteral("CDFILIAL"))->AsString() + QLatin1Char('/')
                + m_cds->FieldByName(QStringLiteral("CDSERVFILI"))->AsString();
        m_cds->Next();
    }
    QCOMPARE(seen, (QStringList { "0001/01", "0001/02", "0002/01" }));
    QCOMPARE(m_cds->RecNo(), 3);
}

void tst_TDataSet::walkBackToBof()
{
    QStringList seen;
    m_cds->Last();
    // Last() sets Eof at once, unlike arriving at the last row with Next().
    QVERIFY(m_cds->Eof());
    // Bof turns true when Prior() cannot move back from row 1, so the first row is read too and
    // the codes come out from last to first.
    while (!m_cds->Bof()) {
        seen << m_cds->FieldByName(QStringLiteral("CDSERVFILI"))->AsString();
        m_cds->Prior();
    }
    QCOMPARE(seen, (QStringList { "01", "02", "01" }));
    QCOMPARE(m_cds->RecNo(), 1);
}

void tst_TDataSet::emptyAndClosedAreAtEofAndBof()
{
    m_cds->EmptyDataSet();
    m_cds->First();
    QVERIFY(m_cds->Active());
    QVERIFY(m_cds->IsEmpty());
    QVERIFY(m_cds->Eof());
    QVERIFY(m_cds->Bof());
    // Zero means that there is no current row. Both end flags are set together, so a loop in
    // either direction ends without a pass.
    QCOMPARE(m_cds->RecNo(), 0);
    QVERIFY(m_cds->FieldByName(QStringLiteral("CDFILIAL"))->IsNull());

    m_cds->Close();
    QVERIFY(m_cds->Eof());
    QVERIFY(m_cds->Bof());
    QCOMPARE(m_cds->RecordCount(), 0);
    // The fields outlive closing, and reading one gives empty text instead of an error.
    QCOMPARE(m_cds->FieldByName(QStringLiteral("CDFILIAL"))->AsString(), QString());
}

void tst_TDataSet::recNo()
{
    QSignalSpy scrolled(m_cds.get(), &TDataSet::afterScroll);
    QCOMPARE(m_cds->RecNo(), 1);
    m_cds->SetRecNo(3);
    QCOMPARE(m_cds->RecNo(), 3);
    // Record 3 is row 2, as one counts from 1 and the other from 0.
    QCOMPARE(m_cds->currentRow(), 2);
    QCOMPARE(scrolled.count(), 1);
    // With three rows, 4 and 0 are both out of range. They are ignored: the cursor stays on record
    // 3 and no scroll signal is sent.
    m_cds->SetRecNo(4);
    m_cds->SetRecNo(0);
    QCOMPARE(m_cds->RecNo(), 3);
    QCOMPARE(scrolled.count(), 1);
}

void tst_TDataSet::locate_data()
{
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<int>("recNo"); // 0: not found, the cursor stays on row 2

    QTest::newRow("one field") << "NMSERVICO" << QVariantList { "Almoço" } << 2;
    // Field names are separated by semicolons, and the blank after the separator is ignored.
    QTest::newRow("two fields, names in any case")
        << "cdfilial; CdServFili" << QVariantList { "0002", "01" } << 3;
    // The search starts at the first row and not at the cursor, so record 1 is found although the
    // cursor stands on 2.
    QTest::newRow("first of several matches") << "CDSERVFILI" << QVariantList { "01" } << 1;
    QTest::newRow("letter case is significant") << "NMSERVICO" << QVariantList { "almoço" } << 0;
    QTest::newRow("no partial match") << "NMSERVICO" << QVariantList { "Almo" } << 0;
    QTest::newRow("no match with padding") << "CDFILIAL" << QVariantList { "0001 " } << 0;
    QTest::newRow("null matches null") << "NMSERVICO" << QVariantList { QVariant() } << 3;
    // Only a null finds the null name in row 3; empty text finds nothing.
    QTest::newRow("empty text is not null") << "NMSERVICO" << QVariantList { "" } << 0;
}

void tst_TDataSet::locate()
{
    QFETCH(QString, fields);
    QFETCH(QVariantList, values);
    QFETCH(int, recNo);

    // Starting on the middle row lets a failed search show that it left the cursor where it was.
    m_cds->SetRecNo(2);
    QCOMPARE(m_cds->Locate(fields, values), recNo != 0);
    QCOMPARE(m_cds->RecNo(), recNo != 0 ? recNo : 2);
}

void tst_TDataSet::locateWithBadArgumentsThrows()
{
    // Two field names with one value do not pair up, which is an error and not a failed search.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
        m_cds->Locate(QStringLiteral("CDFILIAL;CDSERVFILI"), QVariantList { "0001" }));
    try {
        m_cds->Locate(QStringLiteral("CDPRODUTO"), QVariantList { "1" });
        QFAIL("no exception");
    } catch (const std::runtime_error &error) {
        QCOMPARE(QString::fromUtf8(error.what()),
            QStringLiteral("Field 'CDPRODUTO' not found in dataset 'cdsServico'"));
    }
}

void tst_TDataSet::fieldByName()
{
    // Both sides are pointers, so the lookup must return the very same field object, whatever the
    // letter case.
    QCOMPARE(m_cds->FieldByName(QStringLiteral("nmservico")), m_cds->Fields().at(3));
    QCOMPARE(m_cds->Fields().at(3)->Index(), 3);
    QVERIFY(!m_cds->FindField(QStringLiteral("NMPRODUTO")));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, m_cds->FieldByName(QStringLiteral("NMPRODUTO")));
    // The name differs from the existing CDFILIAL by letter case alone and is refused, leaving the
    // four fields as they were.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, m_cds->AddField(QStringLiteral("cdfilial"), 4));
    QCOMPARE(m_cds->Fields().size(), 4);
}

void tst_TDataSet::fieldsReadTheCurrentRow()
{
    // The pointer is fetched once and then reads each row the cursor moves to.
    TField *name = m_cds->FieldByName(QStringLiteral("NMSERVICO"));
    QCOMPARE(name->AsString(), QStringLiteral("Desjejum"));
    m_cds->Next();
    QCOMPARE(name->Value(), QVariant(QStringLiteral("Almoço")));
    m_cds->Next();
    QVERIFY(name->IsNull());
    // A null also reads as empty text, so IsNull() is needed to tell the two apart.
    QCOMPARE(name->AsString(), QString());
    // The text "0002" is converted to a number, which drops the leading zeros.
    QCOMPARE(m_cds->FieldByName(QStringLiteral("CDFILIAL"))->AsInteger(), 2);
}

void tst_TDataSet::modelShowsVisibleFieldsWithLabels()
{
    QAbstractItemModel *model = m_cds->model();
    // While it lives, the tester checks the model's structure and signals and reports violations
    // as test failures.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->columnCount(), 3);
    const QStringList labels { model->headerData(0, Qt::Horizontal).toString(),
        model->headerData(1, Qt::Horizontal).toString(),
        model->headerData(2, Qt::Horizontal).toString() };
    QCOMPARE(labels, (QStringList { " ", "Código", "Nome" }));
    QCOMPARE(model->headerData(1, Qt::Horizontal, TDataSet::FieldNameRole).toString(),
        QStringLiteral("CDSERVFILI"));
    // Column 1 is the field with index 2, because hidden CDFILIAL at index 1 takes no column.
    QCOMPARE(model->headerData(1, Qt::Horizontal, TDataSet::FieldIndexRole).toInt(), 2);
    // No display width was set, so the field's size of 40 is reported.
    QCOMPARE(model->headerData(2, Qt::Horizontal, TDataSet::DisplayWidthRole).toInt(), 40);
    QCOMPARE(model->index(1, 2).data().toString(), QStringLiteral("Almoço"));
    // The value role keeps the null, while the display role turns it into empty text for views.
    QVERIFY(model->index(2, 2).data(TDataSet::ValueRole).isNull());
    QCOMPARE(model->index(2, 2).data().toString(), QString());
}

void tst_TDataSet::hidingAFieldRemovesItsColumn()
{
    QAbstractItemModel *model = m_cds->model();
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);

    m_cds->FieldByName(QStringLiteral("CDSERVFILI"))->SetVisible(false);
    // Changing visibility resets the model once, so views lose their indexes and selection.
    // NMSERVICO moves from column 2 to column 1.
    QCOMPARE(reset.count(), 1);
    QCOMPARE(model->columnCount(), 2);
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Nome"));
    QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("Desjejum"));

    // The shown field takes its place by field order, between IDMARCADO and NMSERVICO. It has no
    // label, so the header falls back to its name.
    m_cds->FieldByName(QStringLiteral("CDFILIAL"))->SetVisible(true);
    QCOMPARE(model->columnCount(), 3);
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("CDFILIAL"));
    QCOMPARE(model->index(2, 1).data().toString(), QStringLiteral("0002"));
}

void tst_TDataSet::fixedCharIsPaddedForDisplay()
{
    QAbstractItemModel *model = m_cds->model();
    // A fixed-char field is fitted to its size of 1 for display alone: stored "" shows as one
    // blank and stored "XY" shows as "X".
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral(" "));
    QCOMPARE(model->index(0, 0).data(TDataSet::ValueRole).toString(), QString());
    m_cds->FieldByName(QStringLiteral("IDMARCADO"))->SetAsString(QStringLiteral("XY"));
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("X"));
    QCOMPARE(m_cds->FieldByName(QStringLiteral("IDMARCADO"))->AsString(), QStringLiteral("XY"));
}

void tst_TDataSet::rowRoleSurvivesASortProxy()
{
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(m_cds->model());
    proxy.sort(2, Qt::AscendingOrder); // by name: null, "Almoço", "Desjejum"
    QCOMPARE(proxy.index(1, 2).data().toString(), QStringLiteral("Almoço"));
    // The proxy reverses the rows, so its rows 0, 1 and 2 are dataset rows 2, 1 and 0. The role
    // passes through unchanged and still gives the dataset row.
    QCOMPARE(proxy.index(1, 0).data(TDataSet::RowRole).toInt(), 1);
    QCOMPARE(proxy.index(2, 0).data(TDataSet::RowRole).toInt(), 0);
    // The role counts from 0 and SetRecNo() from 1, hence the added one: proxy row 2 gives 0 and
    // leads to record 1.
    m_cds->SetRecNo(proxy.index(2, 0).data(TDataSet::RowRole).toInt() + 1);
    QCOMPARE(
        m_cds->FieldByName(QStringLiteral("NMSERVICO"))->AsString(), QStringLiteral("Desjejum"));
}

void tst_TDataSet::modelFollowsCloseAndRefill()
{
    QAbstractItemModel *model = m_cds->model();
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(m_cds.get(), &TDataSet::dataChanged);

    m_cds->Close();
    QCOMPARE(model->rowCount(), 0);
    // Closing removes the rows but leaves the columns, as the fields are still defined.
    QCOMPARE(model->columnCount(), 3);
    m_cds->SetData(services());
    QCOMPARE(model->rowCount(), 3);
    m_cds->SetIndexFieldNames(QStringLiteral("NMSERVICO"));
    // The null name sorts first and is displayed as empty text.
    QCOMPARE(model->index(0, 2).data().toString(), QString());
    QCOMPARE(model->index(1, 2).data().toString(), QStringLiteral("Almoço"));
    // Closing, refilling and sorting each reset the model exactly once.
    QCOMPARE(reset.count(), 3);
    QVERIFY(changed.count() >= 3);
}

void tst_TDataSet::modelReportsWrittenValues()
{
    QAbstractItemModel *model = m_cds->model();
    QSignalSpy cellChanged(model, &QAbstractItemModel::dataChanged);
    m_cds->SetRecNo(2);
    m_cds->FieldByName(QStringLiteral("NMSERVICO"))
        ->SetAsString(QStringLiteral("Almoço executivo"));
    QCOMPARE(cellChanged.count(), 1);
    // The first argument of the signal is the top left index: record 2 is model row 1, and the
    // name is visible column 2.
    QCOMPARE(cellChanged.at(0).at(0).toModelIndex(), model->index(1, 2));
    QCOMPARE(model->index(1, 2).data().toString(), QStringLiteral("Almoço executivo"));
    m_cds->FieldByName(QStringLiteral("CDFILIAL"))
        ->SetAsString(QStringLiteral("0009")); // hidden: no cell
    // The write to the hidden field is stored, but it has no cell to report, so the count stays at
    // one.
    QCOMPARE(cellChanged.count(), 1);
    QCOMPARE(m_cds->FieldByName(QStringLiteral("CDFILIAL"))->AsString(), QStringLiteral("0009"));
}

QTEST_GUILESS_MAIN(tst_TDataSet)
#include "tst_TDataSet.moc"
