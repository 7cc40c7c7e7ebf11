/*
 * Checks the flat button's glyph for both states, its hint, its click and its handling of errors
 * from OnClick. The glyph tests compare real pixels, both in the icon and in the drawn widget. The
 * error tests read the messages from the RecordingSink that init creates before the button.
 */
#include "platform/widgets/ScreenFonts.h"
#include "services/vrx/Glyphs.h"
#include "services/vrx/MensErro.h"
#include "services/vrx/TButtonFlat.h"
#include "tests/common/RecordingSink.h"

#include <QFont>
#include <QIcon>
#include <QImage>
#include <QTest>
#include <memory>
#include <stdexcept>

namespace {

// Whether the picture holds a pixel of the hand's colours (skin or cuff).
bool hasColouredPixel(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Pure grey has saturation 0, and transparent pixels are skipped because their colour
            // can't be seen. The limit of 80 out of 255 leaves room for a faint tint.
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > 0 && c.saturation() > 80)
                return true;
        }
    }
    return false;
}

// Takes the picture the icon would give for that mode. QImage also compares the format, so
// everything is brought to ARGB32.
QImage stateImage(const TButtonFlat &button, QIcon::Mode mode)
{
    return button.icon()
        .pixmap(QSize(16, 16), mode)
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class tst_TButtonFlat : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void glyphStates_data();
    void glyphStates();
    void drawnGlyphFollowsEnabledState();
    void hintShownOnlyWithShowHint();
    void clickRunsOnClickAndTakesNoFocus();
    void handlerErrorsAreReported_data();
    void handlerErrorsAreReported();

private:
    std::unique_ptr<TButtonFlat> button;
    std::unique_ptr<RecordingSink> sink;
};

void tst_TButtonFlat::initTestCase()
{
    substituteScreenFonts();
}

void tst_TButtonFlat::init()
{
    sink = std::make_unique<RecordingSink>();
    button = std::make_unique<TButtonFlat>();
    button->resize(21, 21);
}

void tst_TButtonFlat::cleanup()
{
    button.reset();
    sink.reset();
}

void tst_TButtonFlat::glyphStates_data()
{
    QTest::addColumn<bool>("twoStates");
    QTest::newRow("two states side by side") << true;
    QTest::newRow("one picture, greyed when disabled") << false;
}

void tst_TButtonFlat::glyphStates()
{
    QFETCH(bool, twoStates);
    // The strip is 32 by 16: the coloured picture on the left and its grey one on the right.
    const QPixmap both = Glyphs::pointingHand();
    QCOMPARE(both.size(), QSize(32, 16));
    const QImage colour = both.copy(0, 0, 16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage grey = both.copy(16, 0, 16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    QVERIFY(hasColouredPixel(colour));
    QVERIFY(!hasColouredPixel(grey));

    // In the second case only the left half is handed over, so the button has to make the grey
    // picture itself, and it must equal the drawn one pixel by pixel.
    button->SetGlyph(twoStates ? both : both.copy(0, 0, 16, 16));
    // SetGlyph finds the count without being told: 2 for the 32 by 16 strip, 1 for the 16 by 16
    // picture.
    QCOMPARE(button->NumGlyphs(), twoStates ? 2 : 1);
    QCOMPARE(stateImage(*button, QIcon::Normal), colour);
    QCOMPARE(stateImage(*button, QIcon::Disabled), grey);
}

void tst_TButtonFlat::drawnGlyphFollowsEnabledState()
{
    button->SetGlyph(Glyphs::pointingHand());
    button->show();
    // grab() runs the widget's own painting, so this covers what glyphStates can't see by asking
    // the icon.
    QVERIFY(hasColouredPixel(button->grab().toImage()));
    button->setEnabled(false);
    QVERIFY(!hasColouredPixel(button->grab().toImage()));
}

void tst_TButtonFlat::hintShownOnlyWithShowHint()
{
    button->SetHint(QStringLiteral("Pesquisar"));
    // The hint shows without a call to SetShowHint, so showing is on by default.
    QCOMPARE(button->toolTip(), QStringLiteral("Pesquisar"));
    button->SetShowHint(false);
    QCOMPARE(button->toolTip(), QString());
    // Switching the display off empties only the tooltip. The text is kept, which lets the last
    // step bring it back.
    QCOMPARE(button->Hint(), QStringLiteral("Pesquisar"));
    button->SetShowHint(true);
    QCOMPARE(button->toolTip(), QStringLiteral("Pesquisar"));
}

void tst_TButtonFlat::clickRunsOnClickAndTakesNoFocus()
{
    QObject *clickedBy = nullptr;
    button->OnClick = [&](QObject *sender) { clickedBy = sender; };
    button->show();
    QTest::mouseClick(button.get(), Qt::LeftButton);
    QCOMPARE(clickedBy, button.get());
    QVERIFY(!button->hasFocus());
    // With NoFocus a click leaves the keyboard focus where it was, so the field being edited isn't
    // left.
    QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    QVERIFY(button->autoRaise());
}

void tst_TButtonFlat::handlerErrorsAreReported_data()
{
    QTest::addColumn<bool>("abort");
    QTest::addColumn<QStringList>("messages");
    // One message, not two: the abort that follows MensErro's text adds nothing of its own.
    QTest::newRow("abort after a message stays silent")
        << true << QStringList { "Filial deve ser informada." };
    QTest::newRow("other error is reported") << false << QStringList { "falhou" };
}

void tst_TButtonFlat::handlerErrorsAreReported()
{
    QFETCH(bool, abort);
    QFETCH(QStringList, messages);
    button->OnClick = [abort](QObject *) {
        // With true, MensErro shows its text and then leaves by an exception. If it returned, the
        // throw below would add "falhou" to the messages.
        if (abort)
            MensErro(QStringLiteral("Filial deve ser informada."), true);
        throw std::runtime_error("falhou");
    };
    button->show();
    // The click passes through Qt's event handling, so the button has to catch the exception
    // itself; the test goes on and reads what was reported.
    QTest::mouseClick(button.get(), Qt::LeftButton);
    QCOMPARE(sink->texts, messages);
}

QTEST_MAIN(tst_TButtonFlat)
#include "tst_TButtonFlat.moc"
