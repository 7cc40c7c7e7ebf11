/*
 * Checks how TDBPicture reads a picture such as "99.99.999": the groups between separators are the
 * levels, and their lengths add up to 2, 4 and 7. Nivel turns a code into its level and TamAcNivel
 * turns a level into the length reached there; both exchange levels as text. The filler test
 * chains them with Replicate, and the last two tests hold the same rules against the pictures and
 * products of the demo database.
 */
#include "db/ParamKeys.h"
#include "services/vrx/Replicate.h"
#include "services/vrx/TDBPicture.h"
#include "tests/vrx/DemoColumn.h"

#include <QtTest>

namespace {
const QString productPicture = QStringLiteral("99.99.999");
const QString dishPicture = QStringLiteral("999.9999");
} // namespace

class tst_TDBPicture : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the _data slot of the same name and runs it once per row.
    void structure_data();
    void structure();
    void Nivel_data();
    void Nivel();
    void TamAcNivel_data();
    void TamAcNivel();
    void upperLevelDishGetsFiller_data();
    void upperLevelDishGetsFiller();
    void demoPicturesAreTheExpectedOnes();
    void demoProductLevelsFollowThePicture();
};

void tst_TDBPicture::structure_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<int>("levels");
    QTest::addColumn<int>("fullLength");
    QTest::addColumn<QString>("editMask");

    QTest::newRow("products") << productPicture << 3 << 7 << "99.99.999;0;_";
    QTest::newRow("dishes") << dishPicture << 2 << 7 << "999.9999;0;_";
    QTest::newRow("dash and slash separate levels") << "99-99/999" << 3 << 7 << "99-99/999;0;_";
    QTest::newRow("one level") << "9999" << 1 << 4 << "9999;0;_";
    // Empty groups are dropped: "99..99" has two levels of two positions, yet the edit mask keeps
    // both dots.
    QTest::newRow("repeated separators make no empty level") << "99..99" << 2 << 4 << "99..99;0;_";
    QTest::newRow("separators at the ends make no level") << ".99.99." << 2 << 4 << ".99.99.;0;_";
    // The ">" fills no position, so only the two letters and the two digits count, which makes 4.
    QTest::newRow("letters are positions") << ">AA.99" << 2 << 4 << ">AA.99;0;_";
    // In the picture itself there is a single backslash. The 9 after it is fixed text, so the
    // length is 2 + 2 and not 5.
    QTest::newRow("escaped position is a literal") << "99\\9.99" << 2 << 4 << "99\\9.99;0;_";
    // Without a picture the edit mask is empty too; the ";0;_" ending isn't added.
    QTest::newRow("empty picture") << "" << 0 << 0 << "";
}

void tst_TDBPicture::structure()
{
    QFETCH(QString, picture);
    QFETCH(int, levels);
    QFETCH(int, fullLength);
    QFETCH(QString, editMask);
    const TDBPicture dbPicture(picture);
    QCOMPARE(dbPicture.GetTtNiveis(), levels);
    QCOMPARE(dbPicture.FullLength(), fullLength);
    // The length reached at the last level must be the full length. This also holds for the empty
    // picture, where level 0 gives 0.
    QCOMPARE(dbPicture.TamAcNivel(QString::number(levels)), fullLength);
    QCOMPARE(dbPicture.EditMask(), editMask);
}

void tst_TDBPicture::Nivel_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("level");

    QTest::newRow("blank code is level 0") << productPicture << ""
                                           << "0";
    QTest::newRow("blanks only are level 0") << productPicture << "   "
                                             << "0";
    // Blanks and separators are taken out before the length is measured, so nothing is left here.
    QTest::newRow("literals only are level 0") << productPicture << " . . "
                                               << "0";
    QTest::newRow("first level complete") << productPicture << "12"
                                          << "1";
    QTest::newRow("first level short") << productPicture << "1"
                                       << "1";
    // A code takes the first level whose length is enough: 3 characters are more than 2 but fit in
    // 4, so level 2.
    QTest::newRow("between levels counts as higher") << productPicture << "123"
                                                     << "2";
    QTest::newRow("second level") << productPicture << "1234"
                                  << "2";
    QTest::newRow("second level with literals") << productPicture << "12.34"
                                                << "2";
    QTest::newRow("last level") << productPicture << "1234567"
                                << "3";
    QTest::newRow("last level with literals") << productPicture << "12.34.567"
                                              << "3";
    // Nine characters fit no level, so the last one is taken instead of an error.
    QTest::newRow("longer than full length is last level") << productPicture << "123456789"
                                                           << "3";
    QTest::newRow("blanks around are trimmed") << productPicture << " 12  "
                                               << "1";
    QTest::newRow("dish first level") << dishPicture << "123"
                                      << "1";
    QTest::newRow("dish last level") << dishPicture << "1234"
                                     << "2";
    // Without the dot the code has 7 characters, the full length of the dish picture.
    QTest::newRow("dish with literal") << dishPicture << "001.0001"
                                       << "2";
    QTest::newRow("empty picture") << ""
                                   << "123"
                                   << "0";
}

void tst_TDBPicture::Nivel()
{
    QFETCH(QString, picture);
    QFETCH(QString, code);
    QFETCH(QString, level);
    QCOMPARE(TDBPicture(picture).Nivel(code), level);
}

void tst_TDBPicture::TamAcNivel_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("level");
    QTest::addColumn<int>("length");

    QTest::newRow("level 0") << productPicture << "0" << 0;
    QTest::newRow("level 1") << productPicture << "1" << 2;
    QTest::newRow("level 2") << productPicture << "2" << 4;
    QTest::newRow("level 3") << productPicture << "3" << 7;
    // Levels beyond the last stop at the full length, so no caller gets more than 7 here.
    QTest::newRow("above the last level") << productPicture << "4" << 7;
    // A negative level and a text that isn't a number both give 0, the same as level 0.
    QTest::newRow("negative level") << productPicture << "-1" << 0;
    QTest::newRow("not a number") << productPicture << "x" << 0;
    QTest::newRow("empty text") << productPicture << "" << 0;
    QTest::newRow("blanks around the number") << productPicture << " 2 " << 4;
    QTest::newRow("dish level 1") << dishPicture << "1" << 3;
    QTest::newRow("dish level 2") << dishPicture << "2" << 7;
}

void tst_TDBPicture::TamAcNivel()
{
    QFETCH(QString, picture);
    QFETCH(QString, level);
    QFETCH(int, length);
    QCOMPARE(TDBPicture(picture).TamAcNivel(level), length);
}

// The upper bound of the dish range: the final dish's code followed by "z"
// up to the full length of the code.
void tst_TDBPicture::upperLevelDishGetsFiller_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("finalDish");
    QTest::addColumn<QString>("filler");

    QTest::newRow("first of three levels 2, 4, 7") << productPicture << "12"
                                                   << "zzzzz";
    QTest::newRow("second of three levels") << productPicture << "1234"
                                            << "zzz";
    QTest::newRow("last level gets none") << productPicture << "1234567"
                                          << "";
    // A blank code is level 0 with length 0, so the filler takes all 7 positions and the upper
    // bound covers every dish.
    QTest::newRow("blank final dish") << productPicture << ""
                                      << "zzzzzzz";
    QTest::newRow("dish first level") << dishPicture << "001"
                                      << "zzzz";
    QTest::newRow("dish last level") << dishPicture << "0010001"
                                     << "";
}

void tst_TDBPicture::upperLevelDishGetsFiller()
{
    QFETCH(QString, picture);
    QFETCH(QString, finalDish);
    QFETCH(QString, filler);
    const TDBPicture dish(picture);
    // For "12" the level is 1 and the length reached is 2; the full length is 7, so five "z" are
    // due.
    const int reached = dish.TamAcNivel(dish.Nivel(finalDish));
    // Asks for the length of the last level, which structure shows to be the same as FullLength.
    const int full = dish.TamAcNivel(QString::number(dish.GetTtNiveis()));
    QCOMPARE(Replicate(QStringLiteral("z"), full - reached), filler);
}

namespace {
// Reads one picture from the parameter table. value(0) gives an empty text when there is no such
// row, so a missing parameter fails a comparison instead of breaking the access.
QString demoPicture(const char *key)
{
    return demoColumn(QStringLiteral("SELECT DSVALOR FROM PARAMGERAL WHERE CDPARAM = ?"),
        { QString::fromLatin1(key) })
        .value(0);
}
} // namespace

void tst_TDBPicture::demoPicturesAreTheExpectedOnes()
{
    // Ties the constants above to the stored pictures, so the tables of this class cover the ones
    // the demo data really uses.
    QCOMPARE(demoPicture(ParamKeys::productPicture), productPicture);
    QCOMPARE(demoPicture(ParamKeys::dishPicture), dishPicture);
}

// Every stored product's level is the level its tree code has in the picture.
void tst_TDBPicture::demoProductLevelsFollowThePicture()
{
    const TDBPicture product(demoPicture(ParamKeys::productPicture));
    // The helper is read here as one text per row, so code and level are joined with a bar and
    // split again in the loop.
    const QStringList rows
        = demoColumn(QStringLiteral("SELECT CDARVPROD || '|' || CDNVPRODUTO FROM PRODUTO"));
    // With no rows the loop would check nothing and the test would still pass.
    QVERIFY(rows.size() > 100);
    for (const QString &row : rows) {
        const QStringList parts = row.split(u'|');
        // The stored level is compared as text, the form in which Nivel returns it. The first
        // product that differs ends the test.
        QCOMPARE(product.Nivel(parts.at(0)), parts.at(1));
    }
}

QTEST_GUILESS_MAIN(tst_TDBPicture)
#include "tst_TDBPicture.moc"
