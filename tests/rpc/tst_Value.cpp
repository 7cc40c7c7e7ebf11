/*
 * Pins down how rpc::Value converts between types, counts days for dates and compares for
 * equality. The tests are driven by tables: a function ending in _data fills the rows, and the
 * function of the same name without the suffix runs once per row. Conversions either give a value
 * or throw a TypeError whose exact text is checked. Dates are day counts from 30 December 1899
 * with the time as a fraction, so 45651.75 is 25 December 2024 at 18:00.
 */
#include "platform/rpc/RpcError.h"
#include "platform/rpc/Value.h"

#include <QTest>
#include <cmath>
#include <limits>

using rpc::Value;

Q_DECLARE_METATYPE(rpc::Value)

class tst_Value : public QObject
{
    Q_OBJECT

private slots:
    void readAs_data();
    void readAs();
    void oleDays_data();
    void oleDays();
    void daysOutsideTheRange_data();
    void daysOutsideTheRange();
    void equality_data();
    void equality();
    void invalidDatesAreNull();
};

namespace {

// Takes a braced list in the rows below; calls can be nested to build arrays inside arrays.
Value array(const QList<Value> &items)
{
    return Value(items);
}

// Picks the conversion by name, so that one table can cover them all. A name not matched here is
// read as an array, and just the item count is returned, which a QVariant can compare with a plain
// number.
QVariant readAs(const Value &value, const QString &as)
{
    if (as == QLatin1String("string"))
        return value.toString();
    if (as == QLatin1String("int"))
        return value.toInt();
    if (as == QLatin1String("bool"))
        return value.toBool();
    if (as == QLatin1String("date"))
        return value.toOleDate();
    return value.toArray().size();
}

} // namespace

void tst_Value::readAs_data()
{
    QTest::addColumn<Value>("value");
    QTest::addColumn<QString>("as");
    QTest::addColumn<QVariant>("expected");
    // An empty error means that the conversion must succeed. When a text is given, the conversion
    // must throw it, and the expected column is an unused QVariant().
    QTest::addColumn<QString>("error");

    const QString none;
    // Text is the lenient conversion: null gives an empty string here, while the integer and
    // Boolean rows below refuse null.
    QTest::newRow("null as string is empty") << Value() << "string" << QVariant(QString()) << none;
    QTest::newRow("bstr as string") << Value(QStringLiteral("São José")) << "string"
                                    << QVariant(QStringLiteral("São José")) << none;
    QTest::newRow("true as string")
        << Value(true) << "string" << QVariant(QStringLiteral("True")) << none;
    QTest::newRow("false as string")
        << Value(false) << "string" << QVariant(QStringLiteral("False")) << none;
    QTest::newRow("i4 as string") << Value(-42) << "string" << QVariant(QStringLiteral("-42"))
                                  << none;
    // The time appears only when the day has a fraction: 45651.0 prints the date alone, and
    // 45651.75 adds 18:00:00, since 0.75 of 24 hours is 18.
    QTest::newRow("whole date as string")
        << Value::fromDate(45651.0) << "string" << QVariant(QStringLiteral("25/12/2024")) << none;
    QTest::newRow("date with time as string")
        << Value::fromDate(45651.75) << "string" << QVariant(QStringLiteral("25/12/2024 18:00:00"))
        << none;
    QTest::newRow("array as string") << array({ Value(1) }) << "string" << QVariant()
                                     << QStringLiteral("cannot read an array value as text");

    QTest::newRow("i4 as int") << Value(2147483647) << "int" << QVariant(2147483647) << none;
    // True is -1, as in COM and Basic, not 1 as in C++. The Boolean rows below read -1 back as
    // true.
    QTest::newRow("true as int is -1") << Value(true) << "int" << QVariant(-1) << none;
    // Spaces around a number are ignored, but the whole text must be numeric: "15a" is an error
    // and is not cut down to 15.
    QTest::newRow("numeric text as int")
        << Value(QStringLiteral(" 15 ")) << "int" << QVariant(15) << none;
    QTest::newRow("other text as int")
        << Value(QStringLiteral("15a")) << "int" << QVariant()
        << QStringLiteral("cannot read the text \"15a\" as an integer");
    QTest::newRow("null as int") << Value() << "int" << QVariant()
                                 << QStringLiteral("cannot read a null value as an integer");
    // Even a date without a fraction is refused, although an integer may be read as a date further
    // down.
    QTest::newRow("date as int") << Value::fromDate(1.0) << "int" << QVariant()
                                 << QStringLiteral("cannot read a date value as an integer");

    QTest::newRow("bool as bool") << Value(true) << "bool" << QVariant(true) << none;
    QTest::newRow("zero i4 as bool") << Value(0) << "bool" << QVariant(false) << none;
    QTest::newRow("-1 i4 as bool") << Value(-1) << "bool" << QVariant(true) << none;
    QTest::newRow("TRUE text as bool")
        << Value(QStringLiteral("TRUE")) << "bool" << QVariant(true) << none;
    QTest::newRow("0 text as bool")
        << Value(QStringLiteral("0")) << "bool" << QVariant(false) << none;
    QTest::newRow("other text as bool")
        << Value(QStringLiteral("sim")) << "bool" << QVariant()
        << QStringLiteral("cannot read the text \"sim\" as a Boolean");
    QTest::newRow("null as bool") << Value() << "bool" << QVariant()
                                  << QStringLiteral("cannot read a null value as a Boolean");

    QTest::newRow("date as date") << Value::fromDate(46012.5) << "date" << QVariant(46012.5)
                                  << none;
    // An integer counts as whole days, so 2 is 1 January 1900.
    QTest::newRow("i4 as date") << Value(2) << "date" << QVariant(2.0) << none;
    QTest::newRow("ISO text as date")
        << Value(QStringLiteral("2024-12-25")) << "date" << QVariant(45651.0) << none;
    // 06:00 is a quarter of a day, hence the .25.
    QTest::newRow("ISO text with time as date")
        << Value(QStringLiteral("2024-12-25T06:00:00")) << "date" << QVariant(45651.25) << none;
    // A 25 can only be a day, so this row fixes the order as day first.
    QTest::newRow("day/month/year text as date")
        << Value(QStringLiteral("25/12/2024")) << "date" << QVariant(45651.0) << none;
    // A day that does not exist is an error; it does not roll over into March.
    QTest::newRow("impossible day as date")
        << Value(QStringLiteral("31/02/2024")) << "date" << QVariant()
        << QStringLiteral("cannot read the text \"31/02/2024\" as a date");
    QTest::newRow("bool as date") << Value(true) << "date" << QVariant()
                                  << QStringLiteral("cannot read a bool value as a date");

    // The null item counts too, so the size is 2.
    QTest::newRow("array as array")
        << array({ Value(1), Value() }) << "array" << QVariant(2) << none;
    QTest::newRow("bstr as array") << Value(QStringLiteral("x")) << "array" << QVariant()
                                   << QStringLiteral("cannot read a bstr value as an array");
}

void tst_Value::readAs()
{
    QFETCH(Value, value);
    QFETCH(QString, as);
    QFETCH(QVariant, expected);
    QFETCH(QString, error);

    try {
        // The leading :: is needed because the member function readAs hides the helper of the same
        // name.
        const QVariant actual = ::readAs(value, as);
        // Reached only when nothing was thrown, so a row that names an error fails here. The
        // reverse case fails in the catch, where the message is compared with an empty text.
        QVERIFY2(error.isEmpty(), qPrintable(QStringLiteral("no error, expected: ") + error));
        QCOMPARE(actual, expected);
    } catch (const rpc::TypeError &e) {
        QCOMPARE(e.message(), error);
        QCOMPARE(e.code(), int(rpc::RpcError::InvalidParams));
    }
}

void tst_Value::oleDays_data()
{
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<double>("days");

    QTest::newRow("the epoch") << QDateTime(QDate(1899, 12, 30), QTime(0, 0)) << 0.0;
    QTest::newRow("1 January 1900") << QDateTime(QDate(1900, 1, 1), QTime(0, 0)) << 2.0;
    QTest::newRow("Christmas 2024") << QDateTime(QDate(2024, 12, 25), QTime(0, 0)) << 45651.0;
    QTest::newRow("noon") << QDateTime(QDate(2025, 12, 21), QTime(12, 0)) << 46012.5;
    // The sign belongs to the whole days alone: -1 is 29 December and .25 is 06:00 on that day.
    // Plain arithmetic from the epoch would give -0.75.
    QTest::newRow("before the epoch the fraction still runs forward")
        << QDateTime(QDate(1899, 12, 29), QTime(6, 0)) << -1.25;
    // One millisecond before midnight must not be rounded up into the next day.
    QTest::newRow("last millisecond of a day") << QDateTime(QDate(2024, 1, 1),
        QTime(23, 59, 59, 999)) << 45292.0 + 86399999.0 / 86400000.0;
    // This row and the next are the ends of the accepted range; daysOutsideTheRange_data() goes
    // one day past each.
    QTest::newRow("first day of year 100") << QDateTime(QDate(100, 1, 1), QTime(0, 0)) << -657434.0;
    QTest::newRow("last day of year 9999")
        << QDateTime(QDate(9999, 12, 31), QTime(0, 0)) << 2958465.0;
}

void tst_Value::oleDays()
{
    QFETCH(QDateTime, when);
    QFETCH(double, days);

    // QCOMPARE allows doubles a relative difference of about 1e-12, which at this size of day
    // count is more than a millisecond. The date-time comparisons that follow are the ones exact
    // to the millisecond.
    QCOMPARE(Value::oleDaysFromDateTime(when), days);
    QCOMPARE(Value::dateTimeFromOleDays(days), when);
    QCOMPARE(Value::fromDateTime(when).toDateTime(), when);
    // The path for dates without a time: whatever the row's hour, the day alone must come back.
    QCOMPARE(Value::fromDate(when.date()).toDate(), when.date());
}

void tst_Value::daysOutsideTheRange_data()
{
    QTest::addColumn<double>("days");
    QTest::newRow("year 10000") << 2958466.0;
    QTest::newRow("year 99") << -657435.0;
    // NaN compares false with both limits, so a check for "below or above" would let it through;
    // it needs a row of its own.
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
}

void tst_Value::daysOutsideTheRange()
{
    QFETCH(double, days);
    // The two ways in report differently: the static conversion returns an invalid QDateTime,
    // while reading through a Value throws.
    QVERIFY(!Value::dateTimeFromOleDays(days).isValid());
    QVERIFY_THROWS_EXCEPTION(rpc::TypeError, Value::fromDate(days).toDate());
}

void tst_Value::equality_data()
{
    QTest::addColumn<Value>("a");
    QTest::addColumn<Value>("b");
    QTest::addColumn<bool>("equal");

    DataPacket packet;
    packet.columns = { { QStringLiteral("CDFILIAL"), DataPacket::ColumnType::String, 4 } };
    packet.rows = { { QStringLiteral("0001") } };
    // A copy with one cell changed, so the last row fails to match by that cell alone and not by
    // its columns or row count.
    DataPacket other = packet;
    other.rows[0][0] = QStringLiteral("0002");

    QTest::newRow("nulls") << Value() << Value() << true;
    QTest::newRow("same text") << Value(QStringLiteral("a")) << Value(QStringLiteral("a")) << true;
    // Equality looks at the type as well, though toInt() would read this text as 5.
    QTest::newRow("text and number of the same look")
        << Value(QStringLiteral("5")) << Value(5) << false;
    // These two read the same through toString() and must still be unequal.
    QTest::newRow("empty text and null") << Value(QString()) << Value() << false;
    QTest::newRow("nested arrays") << array({ Value(1), array({ Value(true) }) })
                                   << array({ Value(1), array({ Value(true) }) }) << true;
    // The difference sits one level down, so comparing just the outer items or the sizes would
    // miss it.
    QTest::newRow("arrays differing inside")
        << array({ Value(1), array({ Value(true) }) })
        << array({ Value(1), array({ Value(false) }) }) << false;
    QTest::newRow("same packets") << Value(packet) << Value(packet) << true;
    QTest::newRow("packets differing in a cell") << Value(packet) << Value(other) << false;
}

void tst_Value::equality()
{
    QFETCH(Value, a);
    QFETCH(Value, b);
    QFETCH(bool, equal);
    QCOMPARE(a == b, equal);
}

// An invalid Qt date becomes null on the way in and throws nothing, unlike a day count out of
// range, which fails when it is read.
void tst_Value::invalidDatesAreNull()
{
    QVERIFY(Value::fromDate(QDate()).isNull());
    QVERIFY(Value::fromDateTime(QDateTime()).isNull());
}

// Runs without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(tst_Value)
#include "tst_Value.moc"
