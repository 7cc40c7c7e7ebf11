/*
 * Tests how a client dataset gets its rows, either from a packet through SetData() or one at a
 * time through Append() after CreateDataSet(). init() defines four fields but leaves the dataset
 * closed, so each test decides how to open it. Results are mostly read back with column(), which
 * walks the whole dataset and therefore moves the cursor. Checks of the current row have to come
 * before such a call.
 */
#include "platform/data/TClientDataSet.h"

#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <stdexcept>

// Filling a client dataset from server packets: binding by name, ordering,
// emptying, appending and writing.
class tst_TClientDataSet : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void columnsBindToFieldsByName();
    void valuesKeepTheirStringForm_data();
    void valuesKeepTheirStringForm();
    void indexFieldNamesOrder_data();
    void indexFieldNamesOrder();
    void unknownIndexFieldThrows();
    void createAndEmpty();
    void appendKeepsIndexOrder();
    void setAsStringWritesTheCurrentRow();
    void withoutFieldsThePacketDefinesThem();

private:
    QStringList column(const QString &fieldName);
    std::unique_ptr<TClientDataSet> m_cds;
};

void tst_TClientDataSet::init()
{
    // The order of the fields matters, since Append() takes its values by position: mark, code,
    // name, flag. The object name appears in an error text checked by createAndEmpty().
    m_cds = std::make_unique<TClientDataSet>();
    m_cds->setObjectName(QStringLiteral("cdsFiliGrup"));
    m_cds->AddField(QStringLiteral("IDMARCADO"), 1)->SetFixedChar(true);
    m_cds->AddField(QStringLiteral("CDFILIAL"), 4);
    m_cds->AddField(QStringLiteral("NMFILIAL"), 30);
    m_cds->AddField(QStringLiteral("IDCNTRRESC"), 1)->SetVisible(false);
}

void tst_TClientDataSet::cleanup()
{
    m_cds.reset();
}

// Collects one field over all rows in dataset order. The field object is fetched once, as it reads
// whatever row the cursor is on. Nulls become "<null>" so that they can be told from empty text.
// The walk leaves the cursor at the end.
QStringList tst_TClientDataSet::column(const QString &fieldName)
{
    QStringList values;
    TField *field = m_cds->FieldByName(fieldName);
    for (m_cds->First(); !m_cds->Eof(); m_cds->Next())
        values << (field->IsNull() ? QStringLiteral("<null>") : field->AsString());
    return values;
}

void tst_TClientDataSet::columnsBindToFieldsByName()
{
    DataPacket packet; // another order, other letter case, no IDMARCADO, one extra column
    packet.columns = { { "nmfilial", DataPacket::ColumnType::String, 30 },
        { "EXTRA", DataPacket::ColumnType::Integer, 0 },
        { "CdFilial", DataPacket::ColumnType::String, 4 },
        { "IDCNTRRESC", DataPacket::ColumnType::String, 1 } };
    packet.rows = { { "Porto Alegre", 1, "0001", "N" }, { "Curitiba", 2, "0003", "S" } };

    QSignalSpy changed(m_cds.get(), &TDataSet::dataChanged);
    m_cds->SetData(packet);
    QVERIFY(m_cds->Active());
    // At least one signal is required; the exact number is left open.
    QVERIFY(changed.count() >= 1);
    QCOMPARE(m_cds->RecNo(), 1);
    // The packet neither adds nor removes fields once some are defined: EXTRA is dropped, and
    // IDMARCADO, which has no column, reads as null in each row.
    QCOMPARE(m_cds->Fields().size(), 4);
    QCOMPARE(m_cds->RecordCount(), 2);
    QCOMPARE(column("CDFILIAL"), (QStringList { "0001", "0003" }));
    QCOMPARE(column("NMFILIAL"), (QStringList { "Porto Alegre", "Curitiba" }));
    QCOMPARE(column("IDCNTRRESC"), (QStringList { "N", "S" }));
    QCOMPARE(column("IDMARCADO"), (QStringList { "<null>", "<null>" }));
    QVERIFY(!m_cds->FindField(QStringLiteral("EXTRA")));
}

void tst_TClientDataSet::valuesKeepTheirStringForm_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("stored");

    QTest::newRow("text as sent, blanks kept") << QVariant("Sul  ") << QVariant("Sul  ");
    QTest::newRow("integer") << QVariant(42) << QVariant("42");
    QTest::newRow("float") << QVariant(1.5) << QVariant("1.5");
    // The capital letter differs from QVariant's own conversion, which gives "true".
    QTest::newRow("boolean") << QVariant(true) << QVariant("True");
    QTest::newRow("date") << QVariant(QDate(2024, 1, 31)) << QVariant("2024-01-31");
    QTest::newRow("null stays null") << QVariant() << QVariant();
}

void tst_TClientDataSet::valuesKeepTheirStringForm()
{
    QFETCH(QVariant, value);
    QFETCH(QVariant, stored);
    DataPacket packet;
    // The column is declared as String for every row, even where the value sent is a number, a
    // boolean or a date.
    packet.columns = { { "NMFILIAL", DataPacket::ColumnType::String, 30 } };
    packet.rows = { { value } };
    m_cds->SetData(packet);
    const QVariant actual = m_cds->FieldByName(QStringLiteral("NMFILIAL"))->Value();
    // Nulls are compared first because a null variant also converts to an empty string and could
    // pass for empty text.
    QCOMPARE(actual.isNull(), stored.isNull());
    if (!stored.isNull()) {
        // Without the type check, a stored integer 42 would pass too, since its toString() is also
        // "42".
        QCOMPARE(actual.typeId(), int(QMetaType::QString));
        QCOMPARE(actual.toString(), stored.toString());
    }
}

void tst_TClientDataSet::indexFieldNamesOrder_data()
{
    QTest::addColumn<QString>("index");
    QTest::addColumn<QStringList>("order"); // CDFILIAL of the rows, in dataset order

    QTest::newRow("empty keeps packet order")
        << "" << QStringList { "0004", "0002", "0001", "0003", "0005" };
    QTest::newRow("one field") << "CDFILIAL"
                               << QStringList { "0001", "0002", "0003", "0004", "0005" };
    // Null comes first (0005), then Águas Claras (0002). The two Belém rows are split by the
    // second field, N (0001) before S (0004), and Curitiba (0003) is last.
    QTest::newRow("two fields, then packet order for ties")
        << "NMFILIAL;IDCNTRRESC" << QStringList { "0005", "0002", "0001", "0004", "0003" };
    // Plain code point order would put "Á" after "C". The two Belém rows are equal here, so they
    // stay as sent, 0004 before 0001. The field name is given in lower case and still matches.
    QTest::newRow("accented letters sort with their base letter")
        << "nmfilial" << QStringList { "0005", "0002", "0004", "0001", "0003" };
}

void tst_TClientDataSet::indexFieldNamesOrder()
{
    QFETCH(QString, index);
    QFETCH(QStringList, order);
    DataPacket packet;
    packet.columns = { { "CDFILIAL", DataPacket::ColumnType::String, 4 },
        { "NMFILIAL", DataPacket::ColumnType::String, 30 },
        { "IDCNTRRESC", DataPacket::ColumnType::String, 1 } };
    packet.rows = { { "0004", "Belém", "S" }, { "0002", "Águas Claras", "N" },
        { "0001", "Belém", "N" }, { "0003", "Curitiba", "N" }, { "0005", QVariant(), "N" } };

    // Here the index is known before the rows arrive, so loading has to sort them.
    m_cds->SetIndexFieldNames(index);
    m_cds->SetData(packet);
    QCOMPARE(column("CDFILIAL"), order);

    // The same order when the index is set on the open dataset.
    m_cds->SetIndexFieldNames(QString());
    // Reloading without an index restores the packet order; otherwise the rows would already be
    // sorted and the next call would prove nothing.
    m_cds->SetData(packet);
    m_cds->SetIndexFieldNames(index);
    QCOMPARE(column("CDFILIAL"), order);
}

void tst_TClientDataSet::unknownIndexFieldThrows()
{
    m_cds->CreateDataSet();
    m_cds->SetIndexFieldNames(QStringLiteral("CDFILIAL"));
    QVERIFY_THROWS_EXCEPTION(
        std::runtime_error, m_cds->SetIndexFieldNames(QStringLiteral("NOMEFILIAL;CDSERVFILI")));
    // A refused index leaves the previous one in force.
    QCOMPARE(m_cds->IndexFieldNames(), QStringLiteral("CDFILIAL"));
}

void tst_TClientDataSet::createAndEmpty()
{
    try {
        // Emptying needs an open dataset, and at this point only the fields are defined.
        m_cds->EmptyDataSet();
        QFAIL("no exception");
    } catch (const std::runtime_error &error) {
        QCOMPARE(QString::fromUtf8(error.what()),
            QStringLiteral("Cannot empty the closed dataset 'cdsFiliGrup'"));
    }
    m_cds->CreateDataSet();
    QVERIFY(m_cds->Active());
    QVERIFY(m_cds->IsEmpty());
    m_cds->Append({ " ", "0001", "Porto Alegre", "N" });
    // Three values for four fields are accepted, and the last field stays null.
    m_cds->Append({ " ", "0002", "Curitiba" });
    QCOMPARE(m_cds->RecordCount(), 2);
    QVERIFY(m_cds->FieldByName(QStringLiteral("IDCNTRRESC"))->IsNull());

    // Emptying removes the rows but keeps the dataset open and its fields defined, and the model
    // must report no rows as well.
    m_cds->EmptyDataSet();
    QVERIFY(m_cds->Active());
    QVERIFY(m_cds->IsEmpty());
    QCOMPARE(m_cds->model()->rowCount(), 0);
    QCOMPARE(m_cds->Fields().size(), 4);
}

void tst_TClientDataSet::appendKeepsIndexOrder()
{
    m_cds->SetIndexFieldNames(QStringLiteral("CDFILIAL"));
    m_cds->CreateDataSet();
    m_cds->Append({ " ", "0003", "Curitiba" });
    m_cds->Append({ " ", "0001", "Porto Alegre" });
    m_cds->Append({ " ", "0002", "Belém" });
    // The cursor follows the appended row to its sorted place: "0002" lands between "0001" and
    // "0003", so it is record 2. This has to be read before column() moves the cursor.
    QCOMPARE(m_cds->RecNo(), 2);
    QCOMPARE(m_cds->FieldByName(QStringLiteral("NMFILIAL"))->AsString(), QStringLiteral("Belém"));
    QCOMPARE(column("CDFILIAL"), (QStringList { "0001", "0002", "0003" }));
    // More values than fields is an error, while fewer are allowed.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, m_cds->Append({ 1, 2, 3, 4, 5 }));
}

void tst_TClientDataSet::setAsStringWritesTheCurrentRow()
{
    m_cds->CreateDataSet();
    // The dataset is open but has no row to write to, so the write throws.
    QVERIFY_THROWS_EXCEPTION(
        std::runtime_error, m_cds->FieldByName(QStringLiteral("IDMARCADO"))->SetAsString("X"));
    m_cds->Append({ " ", "0001", "Porto Alegre", "N" });
    m_cds->Append({ " ", "0002", "Curitiba", "N" });
    // Moves back to the first row, so that the mark must land there and leave the second row's
    // blank alone.
    m_cds->First();
    m_cds->FieldByName(QStringLiteral("IDMARCADO"))->SetAsString(QStringLiteral("X"));
    QCOMPARE(column("IDMARCADO"), (QStringList { "X", " " }));

    TField *name = m_cds->FieldByName(QStringLiteral("NMFILIAL"));
    // Read-only applies to writes through the field; the rows were filled by Append() before it
    // was set.
    name->SetReadOnly(true);
    try {
        name->SetAsString(QStringLiteral("Outra"));
        QFAIL("no exception");
    } catch (const std::runtime_error &error) {
        QCOMPARE(
            QString::fromUtf8(error.what()), QStringLiteral("Field 'NMFILIAL' cannot be modified"));
    }
}

void tst_TClientDataSet::withoutFieldsThePacketDefinesThem()
{
    // This dataset has no fields of its own, so names and sizes come from the packet's columns,
    // whereas a dataset with fields ignores unknown columns.
    TClientDataSet cds;
    DataPacket packet;
    packet.columns = { { "CDGRUPFILI", DataPacket::ColumnType::String, 10 },
        { "NMGRUPFILI", DataPacket::ColumnType::String, 40 } };
    packet.rows = { { "0000000001", "Sul" } };
    cds.SetData(packet);
    QCOMPARE(cds.Fields().size(), 2);
    QCOMPARE(cds.FieldByName(QStringLiteral("CDGRUPFILI"))->Size(), 10);
    QCOMPARE(cds.FieldByName(QStringLiteral("NMGRUPFILI"))->AsString(), QStringLiteral("Sul"));
}

QTEST_GUILESS_MAIN(tst_TClientDataSet)
#include "tst_TClientDataSet.moc"
