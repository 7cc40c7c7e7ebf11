// CSV bytes for spreadsheets: byte-order mark, separators, decimal sign,
// quoting, formula texts, in both forms.

#include "platform/reports/CsvRowWriter.h"

#include <QBuffer>
#include <QtTest>

// One set of rows is written in both dialects and compared byte for byte, so the two expected
// texts differ only in separator and decimal sign.
class tst_CsvRowWriter : public QObject
{
    Q_OBJECT

private slots:
    void bytes_data();
    void bytes();
};

void tst_CsvRowWriter::bytes_data()
{
    QTest::addColumn<bool>("international");
    QTest::addColumn<QByteArray>("expected");

    // The literal is split after \xBA because the c and a of "car" are hex digits and would be
    // read as part of the escape. Texts are always quoted, with inner quotes doubled. A text
    // starting with = gets an apostrophe, while the number -0,500 stays bare.
    QTest::newRow("Brazilian: semicolon and decimal comma")
        << false
        << QByteArray("\xEF\xBB\xBF\"Filial\";\"Produto\";\"Quantidade\"\r\n"
                      "\"0001\";\"A\xC3\xA7\xC3\xBA"
                      "car; \"\"extra\"\"\";12,704\r\n"
                      "\"0002\";\"'=1+1\";-0,500\r\n"
                      "\"0003\";;1234567,000\r\n");
    QTest::newRow("international: comma and decimal point")
        << true
        << QByteArray("\xEF\xBB\xBF\"Filial\",\"Produto\",\"Quantidade\"\r\n"
                      "\"0001\",\"A\xC3\xA7\xC3\xBA"
                      "car; \"\"extra\"\"\",12.704\r\n"
                      "\"0002\",\"'=1+1\",-0.500\r\n"
                      "\"0003\",,1234567.000\r\n");
}

void tst_CsvRowWriter::bytes()
{
    QFETCH(bool, international);
    QFETCH(QByteArray, expected);
    QBuffer out;
    // The buffer has to be open before the writer gets it.
    out.open(QIODevice::WriteOnly);
    using Cell = CsvRowWriter::Cell;
    CsvRowWriter writer(out,
        international ? CsvRowWriter::Dialect::international()
                      : CsvRowWriter::Dialect::brazilian());
    writer.writeCaptions(
        { QStringLiteral("Filial"), QStringLiteral("Produto"), QStringLiteral("Quantidade") });
    writer.writeRow({ Cell::text(QStringLiteral("0001")),
        Cell::text(QStringLiteral("Açúcar; \"extra\"")), Cell::number(12.704, 3) });
    writer.writeRow({ Cell::text(QStringLiteral("0002")), Cell::text(QStringLiteral("=1+1")),
        Cell::number(-0.5, 3) });
    // A null value leaves nothing between the separators, not even quotes. 1234567 must come out
    // without a thousands separator.
    writer.writeRow({ Cell::text(QStringLiteral("0003")), Cell { QVariant(), false, 0 },
        Cell::number(1234567, 3) });
    // Checked first, so that a failed write isn't reported as a difference in bytes.
    QVERIFY(writer.ok());
    QCOMPARE(out.data(), expected);
}

QTEST_GUILESS_MAIN(tst_CsvRowWriter)
#include "tst_CsvRowWriter.moc"
