/*
 * Judges how a TPanel is painted by comparing images of it. render() grabs each panel at one fixed
 * size, so two images differ only if the panels draw something different, and the caption and
 * bevel tests compare a changed panel with a plain or flat one.
 */
#include "platform/widgets/ScreenFonts.h"
#include "platform/widgets/TPanel.h"

#include <QFont>
#include <QImage>
#include <QTest>

class tst_TPanel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void captionIsDrawnOnlyWhenAsked();
    void bevelsAreDrawn_data();
    void bevelsAreDrawn();
};

namespace {

QImage render(TPanel &panel)
{
    panel.resize(120, 27);
    return panel.grab().toImage();
}

} // namespace

void tst_TPanel::initTestCase()
{
    substituteScreenFonts();
}

void tst_TPanel::captionIsDrawnOnlyWhenAsked()
{
    TPanel plain;
    TPanel captioned;
    captioned.SetCaption(QStringLiteral("panRelat"));
    QCOMPARE(captioned.Caption(), QStringLiteral("panRelat"));
    // A caption is not drawn until SetShowCaption(true), so up to here both panels must look the
    // same.
    QCOMPARE(render(captioned), render(plain));
    captioned.SetShowCaption(true);
    QVERIFY(render(captioned) != render(plain));
}

void tst_TPanel::bevelsAreDrawn_data()
{
    // The bevels travel as int, a type QTest columns take without a metatype declaration, and are
    // cast back in the test.
    QTest::addColumn<int>("outer");
    QTest::addColumn<int>("inner");
    QTest::newRow("raised outer bevel") << int(TPanel::Bevel::Raised) << int(TPanel::Bevel::None);
    QTest::newRow("lowered outer bevel") << int(TPanel::Bevel::Lowered) << int(TPanel::Bevel::None);
    QTest::newRow("lowered inner bevel only")
        << int(TPanel::Bevel::None) << int(TPanel::Bevel::Lowered);
}

void tst_TPanel::bevelsAreDrawn()
{
    QFETCH(int, outer);
    QFETCH(int, inner);
    TPanel flat;
    flat.SetBevelOuter(TPanel::Bevel::None);
    TPanel panel;
    panel.SetBevelOuter(TPanel::Bevel(outer));
    panel.SetBevelInner(TPanel::Bevel(inner));
    const QImage picture = render(panel);
    QVERIFY(picture != render(flat));
    // The top left pixel belongs to the outer bevel: light when raised, dark when lowered. With no
    // outer bevel the corner is not checked, and that row rests on the difference from the flat
    // panel alone.
    const QColor corner = picture.pixelColor(0, 0);
    const QColor light = panel.palette().color(QPalette::Light);
    const QColor dark = panel.palette().color(QPalette::Dark);
    if (TPanel::Bevel(outer) == TPanel::Bevel::Raised)
        QCOMPARE(corner.rgb(), light.rgb());
    else if (TPanel::Bevel(outer) == TPanel::Bevel::Lowered)
        QCOMPARE(corner.rgb(), dark.rgb());
}

QTEST_MAIN(tst_TPanel)
#include "tst_TPanel.moc"
