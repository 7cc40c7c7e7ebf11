#include "platform/rpc/JsonCodec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using rpc::JsonCodec;
using rpc::RpcError;
using rpc::Value;

// Lets Value be a column type in the data tables. It has to stand outside any namespace and before
// the first use of addColumn<Value>().
Q_DECLARE_METATYPE(rpc::Value)

class tst_JsonCodec : public QObject
{
    Q_OBJECT

private slots:
    void valueRoundTrip_data();
    void valueRoundTrip();
    void badValue_data();
    void badValue();
    void nestingLimit_data();
    void nestingLimit();
    void packetRoundTrip();
    void packetCells_data();
    void packetCells();
    void request();
    void badRequest_data();
    void badRequest();
    void idOfARefusedRequestIsKept();
    void answerWithWriteBack();
    void errorAnswer();
    void badAnswer_data();
    void badAnswer();
};

namespace {

// Qt writes the keys of an object in alphabetical order and this form adds no spaces. Expected
// texts therefore have "name", "size", "type" in that order, whatever order the codec inserts them
// in.
QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Any JSON text, scalars included.
QJsonValue parse(const QByteArray &text)
{
    // The brackets are needed because a JSON document in Qt holds an array or an object, not a
    // bare scalar. Malformed text gives an empty document, and at(0) is then undefined, which
    // badValue() checks for.
    const QJsonDocument document = QJsonDocument::fromJson("[" + text + "]");
    return document.array().at(0);
}

// Wraps the number 1 in the given count of arrays: nested(2) is written as
// {"array":[{"array":[{"i4":1}]}]}, and nested(0) is the bare number.
Value nested(int levels)
{
    Value value(1);
    for (int i = 0; i < levels; ++i)
        value = Value(QList<Value> { value });
    return value;
}

// Has each column type at least once. Date comes twice, once for a date alone and once with a
// time, as the two are written differently.
DataPacket samplePacket()
{
    DataPacket packet;
    // The third member is the size. Only the text column has one, and a size of 0 is left out of
    // the JSON.
    packet.columns = {
        { QStringLiteral("CDFILIAL"), DataPacket::ColumnType::String, 4 },
        { QStringLiteral("QTREFEICAO"), DataPacket::ColumnType::Integer, 0 },
        { QStringLiteral("QTPORCAO"), DataPacket::ColumnType::Float, 0 },
        { QStringLiteral("DTCARDAPIO"), DataPacket::ColumnType::Date, 0 },
        { QStringLiteral("DTCRIACAO"), DataPacket::ColumnType::Date, 0 },
        { QStringLiteral("IDATIVO"), DataPacket::ColumnType::Boolean, 0 },
    };
    // The second row is all nulls, so each column type is also tried without a value. 0.125 is
    // exact in binary, which keeps its text the same everywhere.
    packet.rows = {
        { QStringLiteral("0001"), 120, 0.125, QDate(2024, 12, 25),
            QDateTime(QDate(2024, 12, 25), QTime(10, 30, 0, 250)), true },
        { QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant() },
    };
    return packet;
}

} // namespace

void tst_JsonCodec::valueRoundTrip_data()
{
    QTest::addColumn<Value>("value");
    QTest::addColumn<QByteArray>("json");

    QTest::newRow("null") << Value() << QByteArray(R"({"null":null})");
    QTest::newRow("text with accents")
        << Value(QStringLiteral("Refeição às 12h")) << QByteArray(R"({"bstr":"Refeição às 12h"})");
    // Empty text stays a bstr and doesn't turn into null; the type check in valueRoundTrip() would
    // catch that.
    QTest::newRow("empty text") << Value(QString()) << QByteArray(R"({"bstr":""})");
    QTest::newRow("true") << Value(true) << QByteArray(R"({"bool":true})");
    // Written as a subtraction because 2147483648 without its sign doesn't fit an int.
    QTest::newRow("smallest i4") << Value(qint32(-2147483647 - 1))
                                 << QByteArray(R"({"i4":-2147483648})");
    // Days are counted from 1899-12-30 and the fraction is the time of day, so .5 is noon.
    QTest::newRow("date with time")
        << Value::fromDate(46012.5) << QByteArray(R"({"date":46012.5})");
    // A date before the epoch is a negative count; its sign and fraction must pass through
    // unchanged.
    QTest::newRow("date before the epoch")
        << Value::fromDate(-1.25) << QByteArray(R"({"date":-1.25})");
    QTest::newRow("pair of texts")
        << Value(QList<Value> { Value(QStringLiteral("_17")), Value(QStringLiteral("42")) })
        << QByteArray(R"({"array":[{"bstr":"_17"},{"bstr":"42"}]})");
    QTest::newRow("empty array") << Value(QList<Value>()) << QByteArray(R"({"array":[]})");
    // A text and a packet side by side in one array: packets can stand inside other values, not
    // only alone.
    QTest::newRow("server result with a packet")
        << Value(QList<Value> { Value(QString()),
               Value(DataPacket {
                   { { QStringLiteral("CDGRUPFILI"), DataPacket::ColumnType::String, 10 } },
                   { { QStringLiteral("0001") } } }) })
        << QByteArray(
               R"({"array":[{"bstr":""},{"packet":{"columns":[{"name":"CDGRUPFILI","size":10,"type":"string"}],"rows":[["0001"]]}}]})");
}

void tst_JsonCodec::valueRoundTrip()
{
    QFETCH(Value, value);
    QFETCH(QByteArray, json);

    // Decoding below starts from the expected text and not from this output, so a fault shared by
    // encoder and decoder can't cancel itself out.
    QCOMPARE(compact(JsonCodec::encodeValue(value)), json);
    const Value decoded = JsonCodec::decodeValue(parse(json));
    QCOMPARE(decoded.type(), value.type());
    QVERIFY(decoded == value);
}

// Messages begin with the path to the faulty spot, starting at "value". Array, column and row
// indexes in it count from 0.
void tst_JsonCodec::badValue_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("message");

    // The start of the message shared by the i4 rows; each row adds what was found.
    const QString wholeI4
        = QStringLiteral("must be a whole number from -2147483648 to 2147483647, got ");
    const QString packetOf = QStringLiteral(R"({"packet":{"columns":[%1],"rows":[%2]}})");
    // Puts the column and row texts into the packet frame. Both are filled in by one arg() call,
    // so a percent sign in the first could not be taken for a place marker.
    const auto packet = [&](const char *columns, const char *rows) {
        return packetOf.arg(QLatin1String(columns), QLatin1String(rows)).toUtf8();
    };
    // Two columns, A for text and B for whole numbers, used by the rows that test cells.
    const char *const abCols = R"({"name":"A","type":"string"},{"name":"B","type":"integer"})";

    QTest::newRow("a bare string") << QByteArray(
        R"("x")") << R"(value: a value must be an object like {"bstr":"text"}, got a string)";
    QTest::newRow("a bare number")
        << QByteArray("5") << R"(value: a value must be an object like {"bstr":"text"}, got 5)";
    QTest::newRow("no type key") << QByteArray(
        "{}") << "value: no type key (bstr, bool, i4, date, null, array or packet)";
    QTest::newRow("two type keys")
        << QByteArray(R"({"bstr":"a","i4":1})") << R"(value: two type keys, "bstr" and "i4")";
    QTest::newRow("unknown type key")
        << QByteArray(R"({"text":"a"})") << R"(value: unexpected key "text")";
    // The flag belongs to the arguments of a request. On a value decoded alone it is an unknown
    // key like any other.
    QTest::newRow("by-reference flag outside an argument")
        << QByteArray(R"({"bstr":"a","byref":true})") << R"(value: unexpected key "byref")";
    QTest::newRow("bstr holding a number")
        << QByteArray(R"({"bstr":5})") << "value.bstr: must be a string, got 5";
    QTest::newRow("bstr holding null")
        << QByteArray(R"({"bstr":null})") << "value.bstr: must be a string, got null";
    // A fraction is refused rather than rounded.
    QTest::newRow("fractional i4") << QByteArray(R"({"i4":3.5})") << "value.i4: " + wholeI4 + "3.5";
    // One more than the largest i4, 2147483647; it must not wrap round to a negative number.
    QTest::newRow("i4 past 32 bits")
        << QByteArray(R"({"i4":2147483648})") << "value.i4: " + wholeI4 + "2147483648";
    QTest::newRow("i4 as text") << QByteArray(R"({"i4":"5"})")
                                << "value.i4: " + wholeI4 + "a string";
    QTest::newRow("bool as number")
        << QByteArray(R"({"bool":1})") << "value.bool: must be true or false, got 1";
    QTest::newRow("date as text") << QByteArray(R"({"date":"2024-01-01"})")
                                  << "value.date: must be a day count from 1899-12-30 within the "
                                     "years 100 to 9999, got a string";
    // The number is given as 1e9 but reported in plain digits, so the expected text ends in
    // 1000000000.
    QTest::newRow("date past year 9999") << QByteArray(R"({"date":1e9})")
                                         << "value.date: must be a day count from 1899-12-30 "
                                            "within the years 100 to 9999, got 1000000000";
    // The key alone doesn't make a null; the value under it must be null too.
    QTest::newRow("null holding zero")
        << QByteArray(R"({"null":0})") << "value.null: must be null, got 0";
    QTest::newRow("array holding an object")
        << QByteArray(R"({"array":{}})") << "value.array: must be an array, got an object";
    // The first element is valid, so the index 1 in the path shows that the decoder names the
    // element at fault.
    QTest::newRow("bare number inside an array")
        << QByteArray(R"({"array":[{"i4":1},5]})")
        << R"(value.array[1]: a value must be an object like {"bstr":"text"}, got 5)";
    // Each level adds its own piece to the path, so the message leads straight to the inner i4.
    QTest::newRow("bad value two arrays down")
        << QByteArray(R"({"array":[{"array":[{"i4":true}]}]})")
        << "value.array[0].array[0].i4: " + wholeI4 + "true";

    QTest::newRow("packet as an array")
        << QByteArray(R"({"packet":[]})")
        << R"(value.packet: a data packet must be an object with "columns" and "rows", got an array)";
    QTest::newRow("packet without rows")
        << QByteArray(R"({"packet":{"columns":[]}})") << R"(value.packet: missing key "rows")";
    // Unknown keys are refused, not skipped, so a misspelt key can't pass unnoticed.
    QTest::newRow("packet with an extra key")
        << QByteArray(R"({"packet":{"columns":[],"rows":[],"x":1}})")
        << R"(value.packet: unexpected key "x")";
    QTest::newRow("column as a number")
        << packet("5", "")
        << R"(value.packet.columns[0]: a column must be an object like {"name":"CDFILIAL","type":"string","size":4}, got 5)";
    QTest::newRow("column of an unknown type")
        << packet(R"({"name":"A","type":"text"})", "")
        << R"(value.packet.columns[0].type: must be one of "string", "integer", "float", "date", "boolean")";
    // One space is not empty, but it still counts as blank.
    QTest::newRow("blank column name") << packet(R"({"name":" ","type":"string"})",
        "") << "value.packet.columns[0].name: must be a non-blank text of at most 256 characters";
    QTest::newRow("column without a type")
        << packet(R"({"name":"A"})", "") << R"(value.packet.columns[0]: missing key "type")";
    QTest::newRow("negative column size") << packet(R"({"name":"A","type":"string","size":-1})",
        "") << "value.packet.columns[0].size: must be a whole number from 0 to 1048576, got -1";
    // 1e12 doesn't fit 32 bits, so the range must be checked before the number is narrowed to an
    // int.
    QTest::newRow("absurd column size") << packet(R"({"name":"A","type":"string","size":1e12})", "")
                                        << "value.packet.columns[0].size: must be a whole number "
                                           "from 0 to 1048576, got 1000000000000";
    // Names are compared without regard to case. The message gives the second spelling and its
    // index.
    QTest::newRow("column name twice in another case")
        << packet(R"({"name":"A","type":"string"},{"name":"a","type":"integer"})", "")
        << "value.packet.columns[1]: column a appears twice";
    QTest::newRow("row as a number")
        << packet(abCols, "5") << "value.packet.rows[0]: a row must be an array of values, got 5";
    // A row must have exactly one value per column; a short one is not filled up with nulls.
    QTest::newRow("short row") << packet(abCols, R"(["x"])")
                               << "value.packet.rows[0]: 1 values for 2 columns";
    // The decoder doesn't convert a 5 to text, although the encoder writes a number into a string
    // column as text, as packetCells_data() shows.
    QTest::newRow("number in a string column")
        << packet(abCols, R"([5,1])") << "value.packet.rows[0][0]: column A holds text, got 5";
    // The first row is valid, so rows[1][1] is the second cell of the second row.
    QTest::newRow("fraction in an integer column") << packet(abCols,
        R"(["x",1],["y",1.5])") << "value.packet.rows[1][1]: column B holds whole numbers, got 1.5";
    QTest::newRow("day/month/year in a date column")
        << packet(R"({"name":"D","type":"date"})", R"(["25/12/2024"])")
        << R"(value.packet.rows[0][0]: column D holds dates ("yyyy-MM-dd" or "yyyy-MM-ddTHH:mm:ss"), got "25/12/2024")";
    // Dates in a packet are local and carry no zone, so even a well-formed "Z" time is refused.
    QTest::newRow("time zone in a date column")
        << packet(R"({"name":"D","type":"date"})", R"(["2024-12-25T10:00:00Z"])")
        << R"(value.packet.rows[0][0]: column D holds dates ("yyyy-MM-dd" or "yyyy-MM-ddTHH:mm:ss"), got "2024-12-25T10:00:00Z")";
    QTest::newRow("text in a boolean column") << packet(R"({"name":"F","type":"boolean"})",
        R"(["T"])") << "value.packet.rows[0][0]: column F holds true or false, got a string";
    QTest::newRow("text in a float column") << packet(R"({"name":"N","type":"float"})",
        R"(["1"])") << "value.packet.rows[0][0]: column N holds numbers, got a string";
}

void tst_JsonCodec::badValue()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, message);

    const QJsonValue parsed = parse(json);
    // Guards the table itself: a typing error in a row would otherwise test the refusal of an
    // undefined value.
    QVERIFY2(!parsed.isUndefined(), "the test's JSON must parse");
    try {
        JsonCodec::decodeValue(parsed);
        // QFAIL leaves the function, so a value wrongly accepted is reported as a failure and
        // never reaches the handler below.
        QFAIL("decoded without error");
    } catch (const RpcError &e) {
        QCOMPARE(e.message(), message);
        // Any bad value is blamed on the caller's arguments, whatever its kind.
        QCOMPARE(e.code(), int(RpcError::InvalidParams));
    }
}

// Uses the codec's own constant for the edge, while the message checked in nestingLimit() says 32
// in words of its own. Changing the limit means changing that text too.
void tst_JsonCodec::nestingLimit_data()
{
    QTest::addColumn<int>("levels");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("at the limit") << JsonCodec::maxDepth << true;
    QTest::newRow("one past the limit") << JsonCodec::maxDepth + 1 << false;
    // Deep input must end in the same ordinary refusal as one level too many.
    QTest::newRow("far past the limit") << 400 << false;
}

void tst_JsonCodec::nestingLimit()
{
    QFETCH(int, levels);
    QFETCH(bool, accepted);

    // Stands outside the try block because the limit applies to decoding; encoding the deeper
    // values has to succeed.
    const QJsonObject json = JsonCodec::encodeValue(nested(levels));
    try {
        QVERIFY(JsonCodec::decodeValue(json) == nested(levels));
        QVERIFY(accepted);
    } catch (const RpcError &e) {
        QVERIFY(!accepted);
        // Only the end is compared, since the path before it grows with each level.
        QVERIFY2(e.message().endsWith(QLatin1String(": nested deeper than 32 levels")),
            qPrintable(e.message()));
    }
}

void tst_JsonCodec::packetRoundTrip()
{
    const DataPacket packet = samplePacket();
    // The date without a time is written as ten characters; the one with a time keeps its
    // milliseconds, .250. The null row keeps all six places.
    const QByteArray expected
        = R"({"columns":[{"name":"CDFILIAL","size":4,"type":"string"},{"name":"QTREFEICAO","type":"integer"},)"
          R"({"name":"QTPORCAO","type":"float"},{"name":"DTCARDAPIO","type":"date"},{"name":"DTCRIACAO","type":"date"},)"
          R"({"name":"IDATIVO","type":"boolean"}],"rows":[["0001",120,0.125,"2024-12-25","2024-12-25T10:30:00.250",true],)"
          R"([null,null,null,null,null,null]]})";
    QCOMPARE(compact(JsonCodec::encodePacket(packet)), expected);
    QCOMPARE(JsonCodec::decodePacket(JsonCodec::encodePacket(packet)), packet);
}

// Encoding is more lenient than decoding: a cell of another type is converted when nothing is lost
// by it and refused otherwise.
void tst_JsonCodec::packetCells_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("cell");
    QTest::addColumn<QByteArray>("json"); // empty when the cell cannot be written
    using T = DataPacket::ColumnType;

    // Text from the database that reads as a whole number is written as a number, without quotes.
    QTest::newRow("integer column from numeric text")
        << int(T::Integer) << QVariant(QStringLiteral("12")) << QByteArray("12");
    // 3.0 loses nothing as a whole number, while 3.5 in the next row would, so that one is
    // refused.
    QTest::newRow("integer column from a whole double")
        << int(T::Integer) << QVariant(3.0) << QByteArray("3");
    QTest::newRow("integer column from a fraction")
        << int(T::Integer) << QVariant(3.5) << QByteArray();
    QTest::newRow("integer column from other text")
        << int(T::Integer) << QVariant(QStringLiteral("abc")) << QByteArray();
    // JSON numbers are commonly read as doubles, which hold each whole number exactly only up to
    // 2^53. 2^60 lies beyond that.
    QTest::newRow("integer column past 2^53")
        << int(T::Integer) << QVariant(qlonglong(1) << 60) << QByteArray();
    QTest::newRow("date column from ISO text")
        << int(T::Date) << QVariant(QStringLiteral("2024-12-25")) << QByteArray(R"("2024-12-25")");
    // The space between date and time becomes the "T" that the decoder asks for.
    QTest::newRow("date column from SQLite timestamp text")
        << int(T::Date) << QVariant(QStringLiteral("2024-12-25 10:30:00"))
        << QByteArray(R"("2024-12-25T10:30:00")");
    QTest::newRow("date column from other text")
        << int(T::Date) << QVariant(QStringLiteral("Natal")) << QByteArray();
    QTest::newRow("string column from a number")
        << int(T::String) << QVariant(7) << QByteArray(R"("7")");
    QTest::newRow("boolean column from 0") << int(T::Boolean) << QVariant(0) << QByteArray("false");
    // JSON has no way to write infinity.
    QTest::newRow("float column from infinity")
        << int(T::Float) << QVariant(qInf()) << QByteArray();
    // This variant knows its type but holds no value. It must become null, not the 0 that toInt()
    // would give.
    QTest::newRow("SQL null of a typed column")
        << int(T::Integer) << QVariant(QMetaType::fromType<int>()) << QByteArray("null");
}

void tst_JsonCodec::packetCells()
{
    QFETCH(int, type);
    QFETCH(QVariant, cell);
    QFETCH(QByteArray, json);

    DataPacket packet;
    // The table holds the column type as an int, which Qt Test can store without a metatype
    // declaration, so it is cast back here.
    packet.columns = { { QStringLiteral("C"), DataPacket::ColumnType(type), 0 } };
    packet.rows = { { cell } };
    try {
        const QJsonObject encoded = JsonCodec::encodePacket(packet);
        // Reached only when encoding did not throw, so a row with empty json must fail at this
        // point.
        QVERIFY2(!json.isEmpty(), "written, but expected a refusal");
        const QJsonValue written
            = encoded.value(QLatin1String("rows")).toArray().at(0).toArray().at(0);
        // The cell goes back into an array because a document can't hold a bare scalar; the
        // expected text gets the same brackets.
        QCOMPARE(
            QJsonDocument(QJsonArray { written }).toJson(QJsonDocument::Compact), "[" + json + "]");
    } catch (const RpcError &e) {
        QVERIFY2(json.isEmpty(), qPrintable(e.message()));
        // A cell that can't be written is the server's own fault, hence InternalError and not the
        // InvalidParams used for bad input.
        QCOMPARE(e.code(), int(RpcError::InternalError));
        // Names the row by its index and the column by its name; what follows depends on the cell
        // and isn't compared.
        QVERIFY2(e.message().startsWith(QLatin1String("data packet row 0, column C (")),
            qPrintable(e.message()));
    }
}

void tst_JsonCodec::request()
{
    rpc::Request request;
    request.id = 7;
    request.method = QStringLiteral("KRD06300.rdmPesqConsProd.DelLista");
    request.params = { Value(QStringLiteral("12")), Value(0) };
    // One flag per argument, in the same order as params. A false flag is not written to the JSON,
    // and its absence is read back as false.
    request.byRef = { true, false };
    const QByteArray json = JsonCodec::encodeRequest(request);
    QCOMPARE(json,
        QByteArray(R"({"id":7,"jsonrpc":"2.0","method":"KRD06300.rdmPesqConsProd.DelLista",)"
                   R"("params":[{"bstr":"12","byref":true},{"i4":0}]})"));

    const rpc::Request decoded = JsonCodec::decodeRequest(json);
    QCOMPARE(decoded.id, QJsonValue(7));
    QCOMPARE(decoded.method, request.method);
    QVERIFY(decoded.params == request.params);
    QCOMPARE(decoded.byRef, request.byRef);

    // "params" may be left out, which is the same as having no arguments. The id is a text here
    // and stays one.
    const rpc::Request withoutParams
        = JsonCodec::decodeRequest(R"({"jsonrpc":"2.0","id":"a","method":"Server.Modules"})");
    QCOMPARE(withoutParams.id, QJsonValue(QStringLiteral("a")));
    QVERIFY(withoutParams.params.isEmpty());
}

void tst_JsonCodec::badRequest_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    const auto call = [](const char *params) {
        return QByteArray(R"({"jsonrpc":"2.0","id":1,"method":"M.X","params":)") + params + "}";
    };
    QByteArray manyParams = "[";
    for (int i = 0; i <= JsonCodec::maxParams; ++i)
        manyParams += (i ? "," : "") + QByteArray(R"({"null":null})");
    manyParams += "]";

    QTest::newRow("empty body") << QByteArray("  ") << int(RpcError::ParseError) << "empty request";
    QTest::newRow("not JSON") << QByteArray("hello") << int(RpcError::ParseError)
                              << "malformed JSON in the request at offset 1: illegal value";
    QTest::newRow("cut short") << QByteArray(R"({"jsonrpc":"2.0")") << int(RpcError::ParseError)
                               << "malformed JSON in the request at offset 16: unterminated string";
    QTest::newRow("an array") << QByteArray("[1]") << int(RpcError::InvalidRequest)
                              << "the request must be a JSON object";
    QTest::newRow("no id") << QByteArray(R"({"jsonrpc":"2.0","method":"M.X"})")
                           << int(RpcError::InvalidRequest)
                           << R"(the request has no "id" (notifications are not served))";
    QTest::newRow("id as an object") << QByteArray(R"({"jsonrpc":"2.0","id":{},"method":"M.X"})")
                                     << int(RpcError::InvalidRequest)
                                     << R"("id" must be null, a string or a number, got an object)";
    QTest::newRow("no version") << QByteArray(R"({"id":1,"method":"M.X"})")
                                << int(RpcError::InvalidRequest)
                                << R"(the request has no "jsonrpc" member)";
    QTest::newRow("old version") << QByteArray(R"({"jsonrpc":"1.0","id":1,"method":"M.X"})")
                                 << int(RpcError::InvalidRequest)
                                 << R"("jsonrpc" must be "2.0", got "1.0")";
    QTest::newRow("extra key") << QByteArray(R"({"jsonrpc":"2.0","id":1,"method":"M.X","extra":1})")
                               << int(RpcError::InvalidRequest)
                               << R"(unexpected key "extra" in the request)";
    QTest::newRow("method as a number")
        << QByteArray(R"({"jsonrpc":"2.0","id":1,"method":5})") << int(RpcError::InvalidRequest)
        << R"("method" must be a non-empty string of at most 256 characters)";
    QTest::newRow("named params")
        << call(R"({"a":{"i4":1}})") << int(RpcError::InvalidParams)
        << R"(named arguments are not accepted: "params" must be an array (arguments are positional))";
    QTest::newRow("params as a number")
        << call("5") << int(RpcError::InvalidRequest)
        << R"("params" must be an array (arguments are positional), got 5)";
    QTest::newRow("bad second argument")
        << call(R"([{"i4":1},{"i4":"2"}])") << int(RpcError::InvalidParams)
        << "argument 2.i4: must be a whole number from -2147483648 to 2147483647, got a string";
    QTest::newRow("by-reference flag as text")
        << call(R"([{"bstr":"a","byref":"yes"}])") << int(RpcError::InvalidParams)
        << "argument 1.byref: must be true or false, got a string";
    QTest::newRow("too many arguments")
        << call(manyParams) << int(RpcError::InvalidRequest) << "more than 1024 arguments";
}

void tst_JsonCodec::badRequest()
{
    QFETCH(QByteArray, body);
    QFETCH(int, code);
    QFETCH(QString, message);

    try {
        JsonCodec::decodeRequest(body);
        QFAIL("decoded without error");
    } catch (const RpcError &e) {
        QCOMPARE(e.message(), message);
        // The code varies by row: broken JSON, a wrong envelope and bad arguments are told apart.
        QCOMPARE(e.code(), code);
    }
}

// The argument is bad, so decoding throws, yet the id has already been stored through the pointer.
// The id must be read before the arguments, or the error answer could not be matched to its
// request.
void tst_JsonCodec::idOfARefusedRequestIsKept()
{
    QJsonValue id;
    QVERIFY_THROWS_EXCEPTION(RpcError,
        JsonCodec::decodeRequest(R"({"jsonrpc":"2.0","id":9,"method":"M.X","params":[5]})", &id));
    QCOMPARE(id, QJsonValue(9));
}

void tst_JsonCodec::answerWithWriteBack()
{
    rpc::Answer answer;
    answer.value = Value(QString());
    // Keys are argument positions counted from 1. JSON has only text keys, so 15 is written as
    // "15" and must come back as a number.
    answer.byRef.insert(1, Value(QStringLiteral("W12")));
    answer.byRef.insert(15, Value(QStringLiteral("_0001_")));
    const QByteArray json = JsonCodec::encodeAnswer(QJsonValue(7), answer);
    // "byref" stands before "value" only because keys are sorted.
    QCOMPARE(json,
        QByteArray(
            R"({"id":7,"jsonrpc":"2.0","result":{"byref":{"1":{"bstr":"W12"},"15":{"bstr":"_0001_"}},)"
            R"("value":{"bstr":""}}})"));

    const rpc::Reply reply = JsonCodec::decodeAnswer(json);
    QVERIFY(!reply.error);
    QCOMPARE(reply.id, QJsonValue(7));
    QVERIFY(reply.answer.value == answer.value);
    QCOMPARE(reply.answer.byRef.keys(), QList<int>({ 1, 15 }));
    QVERIFY(reply.answer.byRef.value(15) == Value(QStringLiteral("_0001_")));
}

void tst_JsonCodec::errorAnswer()
{
    const QByteArray json = JsonCodec::encodeError(
        QJsonValue(3), RpcError::MethodNotFound, QStringLiteral("sem método"));
    QCOMPARE(json,
        QByteArray(R"({"error":{"code":-32601,"message":"sem método"},"id":3,"jsonrpc":"2.0"})"));
    // A well-formed error answer is returned in the reply and not thrown; decodeAnswer() throws
    // only for answers it can't read, as in badAnswer().
    const rpc::Reply reply = JsonCodec::decodeAnswer(json);
    QVERIFY(reply.error);
    QCOMPARE(reply.error->code(), int(RpcError::MethodNotFound));
    QCOMPARE(reply.error->message(), QStringLiteral("sem método"));
}

// Every message begins with "malformed answer: ", which sets a garbled answer apart from an error
// that the server reported.
void tst_JsonCodec::badAnswer_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");

    // What a client may get when some other web server answers at the address.
    QTest::newRow("an HTML page")
        << QByteArray("<html></html>")
        << "malformed answer: malformed JSON in the answer at offset 1: illegal value";
    QTest::newRow("result and error")
        << QByteArray(
               R"({"jsonrpc":"2.0","id":1,"result":{"value":{"null":null}},"error":{"code":1,"message":"x"}})")
        << R"(malformed answer: an answer holds exactly one of "result" and "error")";
    QTest::newRow("neither result nor error")
        << QByteArray(R"({"jsonrpc":"2.0","id":1})")
        << R"(malformed answer: an answer holds exactly one of "result" and "error")";
    QTest::newRow("result without a value") << QByteArray(R"({"jsonrpc":"2.0","id":1,"result":{}})")
                                            << R"(malformed answer: result: missing key "value")";
    // Positions start at 1, so "0" is refused as firmly as a name.
    QTest::newRow("write-back at position 0")
        << QByteArray(
               R"({"jsonrpc":"2.0","id":1,"result":{"value":{"null":null},"byref":{"0":{"i4":1}}}})")
        << R"(malformed answer: result.byref: "0" is not an argument position)";
    QTest::newRow("write-back keyed by a name")
        << QByteArray(
               R"({"jsonrpc":"2.0","id":1,"result":{"value":{"null":null},"byref":{"plan":{"i4":1}}}})")
        << R"(malformed answer: result.byref: "plan" is not an argument position)";
    // The path joins the argument's position with the value's own type key, and the i4 rule is the
    // same as for requests.
    QTest::newRow("bad written-back value") << QByteArray(
        R"({"jsonrpc":"2.0","id":1,"result":{"value":{"null":null},"byref":{"2":{"i4":0.5}}}})")
                                            << "malformed answer: result.byref argument 2.i4: must "
                                               "be a whole number from -2147483648 to 2147483647, "
                                               "got 0.5";
    QTest::newRow("error code as text")
        << QByteArray(R"({"jsonrpc":"2.0","id":1,"error":{"code":"x","message":"m"}})")
        << R"(malformed answer: "error.code" must be a whole number, got a string)";
    QTest::newRow("no version") << QByteArray(R"({"id":1,"result":{"value":{"null":null}}})")
                                << R"(malformed answer: the answer has no "jsonrpc" member)";
}

void tst_JsonCodec::badAnswer()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, message);

    try {
        JsonCodec::decodeAnswer(body);
        QFAIL("decoded without error");
    } catch (const RpcError &e) {
        QCOMPARE(e.message(), message);
        // The code is ParseError for every row, even for the 0.5 in an i4 that would be
        // InvalidParams in a request: here the fault lies with the answer, not with the caller's
        // arguments.
        QCOMPARE(e.code(), int(RpcError::ParseError));
    }
}

QTEST_GUILESS_MAIN(tst_JsonCodec)
#include "tst_JsonCodec.moc"
