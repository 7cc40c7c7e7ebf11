// Page furniture of the stored reports on the small fixed plan of
// ReportFixture, laid out in pages (A5 landscape, so that the plan fills
// several) and written as text, page footers included: the filters block for
// the choices of all, a list or a group of branches, group headings repeated
// on the pages that continue them, totals per unit in the group footers and
// per kind at the end, codes with their pictures, names in pt-BR order.
// Compared with tests/reports/golden/pages/; rewrite them after a deliberate
// change with KRD_UPDATE_GOLDEN=1.
#include "platform/reports/ReportCursor.h"
#include "platform/reports/ReportLayout.h"
#include "platform/reports/ReportPageStore.h"
#include "platform/reports/ReportPdfWriter.h"
#include "platform/reports/ReportStore.h"
#include "platform/reports/ReportTextWriter.h"
#include "platform/reports/ReportValueFormat.h"
#include "tests/reports/ReportFixture.h"

#include <QBuffer>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <map>

namespace {

const QString byProduct = QStringLiteral("Consumo planejado por produto");
const QString byBranchAndDish = QStringLiteral("Consumo planejado por filial e prato");
const QString shoppingList = QStringLiteral("Lista de compras por produto");

using Values = QHash<QString, QString>;

// The filters texts the screen gives for its three choices of branches.
Values allBranches()
{
    return {};
}

Values listOfBranches()
{
    return { { "P_FILTRO_FILIAIS", "0001 - Hospital Central, 0002 - Refinaria Norte" },
        { "P_FILTRO_SERVICOS",
            "ALM - Almoço (filial 0001), JAN - Jantar (filial 0001), ALM - Almoço (filial 0002)" },
        { "P_FILTRO_PRODUTOS", "Alcatra em cubos, Batata inglesa, Óleo de soja" } };
}

Values groupOfBranches()
{
    return { { "P_FILTRO_GRUPO", "0000000002 - Regional Sudeste" },
        { "P_FILTRO_FILIAIS",
            "12 filiais: 0001 - Hospital Central, 0002 - Refinaria Norte, 0003 - Usina "
            "Cubatão, 0004 - Escola Técnica Santo André, 0005 - Restaurante Industrial "
            "Paulínia, ..." },
        { "P_FILTRO_PRODUTOS",
            "27 produtos: Alcatra bovina em peça kg premium, Batata inglesa lavada especial, "
            "Cenoura extra AA, Óleo de soja refinado 900 ml, Copo descartável 200 ml, ..." } };
}

Values alphabetical()
{
    return { { "P_ORDENA", "1" }, { "P_FILTRO_ORDEM", "Alfabética" } };
}

Values merged(Values values, const Values &more)
{
    for (auto it = more.cbegin(); it != more.cend(); ++it)
        values.insert(it.key(), it.value());
    return values;
}

} // namespace

class tst_ReportLayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pagesMatchGoldenFiles_data();
    void pagesMatchGoldenFiles();
    void headingNeverEndsAPage_data();
    void headingNeverEndsAPage();
    void reportWithoutFurnitureIsUnchanged();
    void totalsFitTheirColumns_data();
    void totalsFitTheirColumns();
    void filtersBandWhereItsPlaceSays_data();
    void filtersBandWhereItsPlaceSays();
    void pdfTextShowsTheFurniture();

private:
    ReportDefinition storedReport(const QString &name) const;
    TParams paramsFor(const ReportDefinition &def, const Values &overrides) const;

    QTemporaryDir m_dir;
    QSqlDatabase m_db;
};

void tst_ReportLayout::initTestCase()
{
    QVERIFY(m_dir.isValid());
    ReportValueFormat::setCodePicture(QStringLiteral("product"), QStringLiteral("99.99.999"));
    ReportValueFormat::setCodePicture(QStringLiteral("dish"), QStringLiteral("999.9999"));
    m_db = ReportFixture::openSqlite(
        m_dir.filePath(QStringLiteral("fixture.db")), QStringLiteral("fixture"));
    ReportFixture::fill(m_db);
}

ReportDefinition tst_ReportLayout::storedReport(const QString &name) const
{
    ReportDefinition def = ReportStore(m_db).load(QStringLiteral("KRD063"), name);
    def.page.size = QStringLiteral("A5");
    def.page.landscape = true; // the same width as A4 upright, two fifths of its height
    return def;
}

TParams tst_ReportLayout::paramsFor(const ReportDefinition &def, const Values &overrides) const
{
    TParams params = def.declaredParams();
    ReportFixture::apply(params, merged(ReportFixture::screenValues(), overrides));
    return params;
}

// The text of every page, as the pages come.
QString pagesText(const ReportDefinition &def, const TParams &params, const QSqlDatabase &db)
{
    ReportCursor cursor(def, params, db);
    ReportLayout layout(def, cursor, params);
    layout.setNow(QDateTime(QDate(2025, 3, 3), QTime(7, 30)));
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    ReportTextWriter::write(layout, out);
    return QString::fromUtf8(out.data());
}

void tst_ReportLayout::pagesMatchGoldenFiles_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<Values>("overrides");
    QTest::addColumn<QString>("golden");

    QTest::newRow("by branch and dish, all branches")
        << byBranchAndDish << allBranches() << "por-filial-e-prato.txt";
    QTest::newRow("by branch and dish, a list of branches, alphabetical")
        << byBranchAndDish << merged(listOfBranches(), alphabetical())
        << "por-filial-e-prato-lista-alfabetica.txt";
    QTest::newRow("by product, a group of branches")
        << byProduct << groupOfBranches() << "por-produto-grupo.txt";
    QTest::newRow("shopping list, alphabetical")
        << shoppingList << alphabetical() << "lista-de-compras-alfabetica.txt";
}

void tst_ReportLayout::pagesMatchGoldenFiles()
{
    QFETCH(QString, report);
    QFETCH(Values, overrides);
    QFETCH(QString, golden);

    const ReportDefinition def = storedReport(report);
    const QString actual = pagesText(def, paramsFor(def, overrides), m_db);
    QVERIFY(actual.contains(QStringLiteral("Página 1 de ")));
    ReportFixture::compareWithGolden(actual.toUtf8(), QStringLiteral("pages/") + golden);
}

void tst_ReportLayout::headingNeverEndsAPage_data()
{
    QTest::addColumn<QString>("report");
    QTest::newRow("by branch and dish") << byBranchAndDish;
    QTest::newRow("by product") << byProduct;
}

// Whatever the page's height, the last line of a page's body is never a
// group heading alone: a heading moves to the next page with its first line.
void tst_ReportLayout::headingNeverEndsAPage()
{
    QFETCH(QString, report);
    ReportDefinition def = storedReport(report);
    const TParams params = paramsFor(def, {});
    int continued = 0;
    for (double bottom = 10; bottom <= 70; bottom += 1.5) {
        def.page.marginBottom = bottom;
        const double bodyBottom
            = def.page.paperSize().height() - bottom - def.pageFooterBand.height();
        ReportCursor cursor(def, params, m_db);
        ReportLayout layout(def, cursor, params);
        ReportPage page;
        std::vector<QList<ReportOp>> pages;
        while (layout.nextPage(page))
            pages.push_back(page.ops);
        for (size_t p = 0; p + 1 < pages.size(); ++p) {
            std::map<double, QList<ReportOp>> lines;
            for (const ReportOp &op : pages.at(p)) {
                if (op.kind == ReportOp::Kind::Text && op.rect.top() < bodyBottom - 0.01)
                    lines[op.rect.top()].append(op);
            }
            QVERIFY(!lines.empty());
            const QList<ReportOp> &last = lines.rbegin()->second;
            const bool heading = last.size() == 1 && last.first().bold
                && qFuzzyCompare(last.first().rect.width(), def.page.contentWidth());
            QVERIFY2(!heading,
                qPrintable(QStringLiteral("bottom margin %1: page %2 ends with \"%3\"")
                               .arg(bottom)
                               .arg(p + 1)
                               .arg(last.first().text)));
            for (const ReportOp &op : pages.at(p + 1))
                continued += op.text.endsWith(QStringLiteral(" (continuação)")) ? 1 : 0;
        }
    }
    QVERIFY(continued > 0);
}

// A definition without a filters band, repeated headings or split totals
// lays out as before: one heading per group, its totals on one line.
void tst_ReportLayout::reportWithoutFurnitureIsUnchanged()
{
    ReportDefinition def = storedReport(byBranchAndDish);
    def.filtersBand = ReportFiltersBand();
    def.pageHeaderBand = ReportBand();
    def.totalsBy.clear();
    for (ReportGroup &group : def.groups)
        group.repeatHeader = false;
    for (ReportColumn &column : def.columns)
        column.totalBy.clear();
    const QString text = pagesText(def, paramsFor(def, {}), m_db);
    QVERIFY(!text.contains(QStringLiteral("Período:")));
    QVERIFY(!text.contains(QStringLiteral("continuação")));
    QVERIFY(!text.contains(QStringLiteral("Impresso em:")));
    QCOMPARE(text.count(QStringLiteral("Total da filial:")), 2);
    QVERIFY(text.contains(QRegularExpression(QStringLiteral("Total da filial: +1.561,500\\n"))));
}

void tst_ReportLayout::totalsFitTheirColumns_data()
{
    QTest::addColumn<QString>("report");
    QTest::newRow("by product") << byProduct;
    QTest::newRow("by branch and dish") << byBranchAndDish;
    QTest::newRow("shopping list") << shoppingList;
    QTest::newRow("by branch and service") << QStringLiteral("Consumo por filial e serviço");
}

// A total under a thousand million with its three decimals ("28.924.215,000"
// and bigger), bold at the report's size, fits its column with the
// column's margins, so it is neither shrunk nor crowds the next column.
void tst_ReportLayout::totalsFitTheirColumns()
{
    QFETCH(QString, report);
    const ReportDefinition def = storedReport(report);
    QFont font(def.fontFamily);
    font.setPointSizeF(def.fontSize);
    font.setBold(true);
    QImage device(1, 1, QImage::Format_Mono);
    device.setDotsPerMeterX(int(1200 / 0.0254));
    device.setDotsPerMeterY(int(1200 / 0.0254));
    const double mm
        = QFontMetricsF(font, &device).horizontalAdvance(QStringLiteral("999.999.999,999"))
        / (1200 / 25.4);
    for (const ReportColumn &column : def.columns) {
        if (column.total == ReportTotal::None)
            continue;
        QVERIFY2(mm <= (column.width - 1.6) * 0.98,
            qPrintable(
                QStringLiteral("%1: %2 mm for %3 mm").arg(column.field).arg(mm).arg(column.width)));
    }
}

void tst_ReportLayout::filtersBandWhereItsPlaceSays_data()
{
    QTest::addColumn<ReportFiltersPlace>("place");
    QTest::addColumn<bool>("everyPage");
    QTest::addColumn<bool>("afterTotal"); // first shown after the grand total

    QTest::newRow("first page, after the title") << ReportFiltersPlace::FirstPage << false << false;
    QTest::newRow("top of every page") << ReportFiltersPlace::EveryPage << true << false;
    QTest::newRow("report's end") << ReportFiltersPlace::ReportEnd << false << true;
}

void tst_ReportLayout::filtersBandWhereItsPlaceSays()
{
    QFETCH(ReportFiltersPlace, place);
    QFETCH(bool, everyPage);
    QFETCH(bool, afterTotal);
    ReportDefinition def = storedReport(byProduct);
    def.filtersBand.place = place;
    const QString text = pagesText(def, paramsFor(def, {}), m_db);
    const qsizetype pages = text.count(QStringLiteral("Página "));
    QVERIFY(pages >= 2);
    QCOMPARE(text.count(QStringLiteral("Período:          01/03/2025")), everyPage ? pages : 1);
    QCOMPARE(
        text.indexOf(QStringLiteral("Período:")) > text.indexOf(QStringLiteral("Total geral:")),
        afterTotal);
    QCOMPARE(text.indexOf(QStringLiteral("Consumo planejado por produto")), text.indexOf(u'C'));
}

// The PDF, read back by pdftotext, has what the text shows: the filters,
// the dish code with its picture, the continued headings, the totals per
// unit and per kind, and the page count on every page.
void tst_ReportLayout::pdfTextShowsTheFurniture()
{
    const ReportDefinition def = storedReport(byBranchAndDish);
    const TParams params = paramsFor(def, groupOfBranches());
    ReportCursor cursor(def, params, m_db);
    ReportLayout layout(def, cursor, params);
    ReportPageStore pages;
    pages.appendAll(layout);
    const QString pdf = m_dir.filePath(QStringLiteral("furniture.pdf"));
    {
        QFile out(pdf);
        QVERIFY(out.open(QIODevice::WriteOnly));
        ReportPdfWriter::write(layout.format(), pages, out, def.title);
    }
    QProcess reader;
    reader.start(
        QStringLiteral("pdftotext"), { QStringLiteral("-layout"), pdf, QStringLiteral("-") });
    QVERIFY(reader.waitForFinished(30000));
    const QString text = QString::fromUtf8(reader.readAllStandardOutput()).simplified();
    for (const QString &expected :
        { QStringLiteral("Grupo de filiais: 0000000002 - Regional Sudeste"),
            QStringLiteral("0004 - Escola Técnica Santo André, 0005 - Restaurante Industrial"),
            QStringLiteral("Cardápio - prato 001.0001 Carne de panela"),
            QStringLiteral("Filial 0001 - Hospital Central (continuação)"),
            QStringLiteral("Total da filial: kg 60,600 l 0,900 un 1.500,000"),
            QStringLiteral("Total Per Capita: kg 3,333 un 1.740,000"),
            QStringLiteral("Página 1 de 3"), QStringLiteral("Página 3 de 3") })
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" in ") + text));
}

QTEST_MAIN(tst_ReportLayout)
#include "tst_ReportLayout.moc"
