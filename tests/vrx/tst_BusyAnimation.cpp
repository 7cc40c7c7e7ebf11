#include "platform/widgets/ScreenFonts.h"
#include "services/vrx/BusyAnimation.h"
#include "services/vrx/MensErro.h"
#include "services/vrx/MessageSink.h"

#include <QApplication>
#include <QEventLoop>
#include <QFont>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <memory>

namespace {

// Runs `onShow` where a message box would be shown, and installs itself for
// its lifetime.
class WatchingSink : public MessageSink
{
public:
    // Members are initialized in declaration order, so the callback is stored before install makes
    // this sink reachable.
    explicit WatchingSink(std::function<void()> onShow)
        : m_onShow(std::move(onShow))
        , m_previous(MessageSink::install(this))
    { }
    ~WatchingSink() override { MessageSink::install(m_previous); }
    // Runs synchronously, so for the caller the message lasts as long as the callback does.
    void show(Kind, const QString &) override { m_onShow(); }

private:
    std::function<void()> m_onShow;
    MessageSink *m_previous;
};

} // namespace

class tst_BusyAnimation : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void nestedUseShowsTheLatestAndNeedsEveryRemoval();
    void unbalancedRemovalIsHarmless();
    void keepsMovingWhileALocalEventLoopWaits();
    void kindsLookDifferent();
    void blocksMouseClicksAndLeavesTheFocus();
    void withoutMainFormCoversTheActiveWindow();
    void withoutAnyWindowShowsItsOwn();
    void dyingMainFormTakesItAlong();
    void messageHidesTheBoxWhileItShows();

private:
    QWidget *overlay() const;
    static QWidget *topLevelOverlay();

    std::unique_ptr<QMainWindow> mainWindow;
    QLineEdit *edit = nullptr;
    QPushButton *button = nullptr;
};

void tst_BusyAnimation::initTestCase()
{
    // Runs once, before init builds the first window.
    substituteScreenFonts();
}

// The window is built but not shown. Each test shows it when needed, because
// withoutAnyWindowShowsItsOwn depends on there being no active window.
void tst_BusyAnimation::init()
{
    mainWindow = std::make_unique<QMainWindow>();
    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);
    edit = new QLineEdit(central);
    button = new QPushButton(QStringLiteral("OK"), central);
    layout->addWidget(edit);
    layout->addWidget(button);
    mainWindow->setCentralWidget(central);
    mainWindow->resize(640, 400);
}

void tst_BusyAnimation::cleanup()
{
    // A failed check leaves its test early with boxes still active. Ten removals exceed the
    // deepest nesting used here, which is two, and the surplus ones rely on what
    // unbalancedRemovalIsHarmless checks.
    for (int i = 0; i < 10; ++i)
        DeactiveShowAvi();
    mainWindow.reset();
    QApplication::processEvents();
}

QWidget *tst_BusyAnimation::overlay() const
{
    // Searches all descendants, so it finds the box under the central widget too. It needs a live
    // mainWindow and gives null once the box is deleted.
    return mainWindow->findChild<QWidget *>(QStringLiteral("vrxBusyOverlay"));
}

// Finds a box that has no parent window, which a search among the children of mainWindow would
// miss.
QWidget *tst_BusyAnimation::topLevelOverlay()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("vrxBusyOverlay"))
            return widget;
    }
    return nullptr;
}

void tst_BusyAnimation::nestedUseShowsTheLatestAndNeedsEveryRemoval()
{
    mainWindow->show();
    ActiveShowAvi(mainWindow.get(), 0, QStringLiteral("Conectando..."));
    QWidget *layer = overlay();
    QVERIFY(layer);
    // The box becomes visible only after its delay, while the widget exists as soon as the call
    // returns.
    QTRY_VERIFY(layer->isVisible());
    QCOMPARE(layer->parentWidget(), mainWindow->centralWidget());
    QCOMPARE(layer->geometry(), mainWindow->centralWidget()->rect());

    ActiveShowAvi(mainWindow.get(), 6, QStringLiteral("Carregando serviços..."));
    // The nested call changes the kind and caption of the same widget instead of stacking a second
    // one.
    QCOMPARE(overlay(), layer);
    QCOMPARE(layer->property("kind").toInt(), 6);
    QCOMPARE(layer->property("caption").toString(), QStringLiteral("Carregando serviços..."));

    DeactiveShowAvi();
    // One of two uses has ended, so the box stays and goes back from kind 6 to kind 0 with the
    // first caption.
    QVERIFY(layer->isVisible());
    QCOMPARE(layer->property("kind").toInt(), 0);
    QCOMPARE(layer->property("caption").toString(), QStringLiteral("Conectando..."));

    DeactiveShowAvi();
    // Hiding is immediate, but the widget itself may go later, so only its disappearance is
    // polled.
    QVERIFY(!layer->isVisible());
    QTRY_COMPARE(overlay(), nullptr);
}

void tst_BusyAnimation::unbalancedRemovalIsHarmless()
{
    mainWindow->show();
    // Surplus removals must not be remembered. If they counted as minus two, the single activation
    // below would show nothing.
    DeactiveShowAvi();
    DeactiveShowAvi();
    QCOMPARE(overlay(), nullptr);
    ActiveShowAvi(mainWindow.get(), 1, QStringLiteral("Preparando dados para impressão..."));
    QTRY_VERIFY(overlay() && overlay()->isVisible());
    DeactiveShowAvi();
    DeactiveShowAvi();
    QTRY_COMPARE(overlay(), nullptr);
}

void tst_BusyAnimation::keepsMovingWhileALocalEventLoopWaits()
{
    mainWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(mainWindow.get()));
    ActiveShowAvi(mainWindow.get(), 1, QStringLiteral("Calculando previsão de consumo..."));
    QWidget *layer = overlay();
    QImage early;
    QImage late;
    int earlyFrame = 0;
    int lateFrame = 0;
    bool visibleWhileWaiting = false;

    // What a remote call does while it waits for its answer; the test looks
    // from within it: once the box shows, and again four frames later.
    QEventLoop wait;
    QTimer look;
    look.setInterval(10);
    connect(&look, &QTimer::timeout, &wait, [&] {
        if (!layer->isVisible())
            return;
        const int frame = layer->property("frame").toInt();
        if (early.isNull()) {
            early = layer->grab().toImage();
            earlyFrame = frame;
        } else if (frame - earlyFrame >= 4) {
            late = layer->grab().toImage();
            lateFrame = frame;
            visibleWhileWaiting = true;
            wait.quit();
        }
    });
    look.start();
    QTimer::singleShot(60000, &wait, &QEventLoop::quit); // only if it stood still
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    look.stop();
    DeactiveShowAvi();

    QVERIFY(visibleWhileWaiting);
    QVERIFY2(lateFrame - earlyFrame >= 4,
        qPrintable(QStringLiteral("%1 -> %2").arg(earlyFrame).arg(lateFrame)));
    QVERIFY(early != late);
    QTRY_COMPARE(overlay(), nullptr);
}

void tst_BusyAnimation::kindsLookDifferent()
{
    mainWindow->show();
    QList<QImage> pictures;
    for (const int kind : { 0, 1, 6 }) {
        // The caption is the same for each kind, so a difference between the pictures comes from
        // the kind. grab() renders the widget without waiting for it to be visible.
        ActiveShowAvi(mainWindow.get(), kind, QStringLiteral("Aguarde"));
        pictures << overlay()->grab().toImage();
        DeactiveShowAvi();
        // Waits for deletion so that the next kind starts with a new box.
        QTRY_COMPARE(overlay(), nullptr);
    }
    QVERIFY(pictures.at(0) != pictures.at(1));
    QVERIFY(pictures.at(1) != pictures.at(2));
    QVERIFY(pictures.at(0) != pictures.at(2));
}

void tst_BusyAnimation::blocksMouseClicksAndLeavesTheFocus()
{
    mainWindow->show();
    QVERIFY(QTest::qWaitForWindowActive(mainWindow.get()));
    edit->setFocus();
    int clicks = 0;
    connect(button, &QPushButton::clicked, this, [&] { ++clicks; });
    // The click goes to the native window at this point, and Qt then picks the widget lying there.
    // Sending it straight to the button would bypass the box on top.
    const QPoint onButton = button->mapTo(mainWindow.get(), button->rect().center());

    ActiveShowAvi(mainWindow.get(), 1, QStringLiteral("Aguarde"));
    QTRY_VERIFY(overlay()->isVisible());
    QTest::mouseClick(mainWindow->windowHandle(), Qt::LeftButton, {}, onButton);
    QCOMPARE(clicks, 0);
    QCOMPARE(QApplication::focusWidget(), edit);

    DeactiveShowAvi();
    QTRY_COMPARE(overlay(), nullptr);
    // The same click now counts, which proves that the point was right and that the box had
    // stopped the first one.
    QTest::mouseClick(mainWindow->windowHandle(), Qt::LeftButton, {}, onButton);
    QCOMPARE(clicks, 1);
}

void tst_BusyAnimation::withoutMainFormCoversTheActiveWindow()
{
    mainWindow->show();
    QVERIFY(QTest::qWaitForWindowActive(mainWindow.get()));
    // With a null form the box goes into the active window, so the window has to be active before
    // this call.
    ActiveShowAvi(nullptr, 0, QStringLiteral("Conectando..."));
    QTRY_VERIFY(overlay() && overlay()->isVisible());
    DeactiveShowAvi();
    QTRY_COMPARE(overlay(), nullptr);
}

void tst_BusyAnimation::withoutAnyWindowShowsItsOwn()
{
    // Precondition: init shows no window, so the box has no window to cover and has to open its
    // own.
    QCOMPARE(QApplication::activeWindow(), nullptr);
    ActiveShowAvi(nullptr, 6, QStringLiteral("Carregando..."));
    QWidget *window = topLevelOverlay();
    QVERIFY(window);
    QTRY_VERIFY(window->isVisible());
    QVERIFY(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    DeactiveShowAvi();
    QTRY_COMPARE(topLevelOverlay(), nullptr);
}

void tst_BusyAnimation::dyingMainFormTakesItAlong()
{
    mainWindow->show();
    ActiveShowAvi(mainWindow.get(), 1, QStringLiteral("Aguarde"));
    // The box dies with its window while one use is still counted. The removal that follows must
    // not touch the dead widget, and the next activation has to start afresh in the new window.
    mainWindow.reset();
    DeactiveShowAvi();
    mainWindow = std::make_unique<QMainWindow>();
    mainWindow->setCentralWidget(new QWidget);
    mainWindow->show();
    ActiveShowAvi(mainWindow.get(), 1, QStringLiteral("Aguarde"));
    QTRY_VERIFY(overlay() && overlay()->isVisible());
    DeactiveShowAvi();
    QTRY_COMPARE(overlay(), nullptr);
}

// A message box in front of the box would hide what it says, or contradict a
// box that still reads "Cancelando...": the box stays out of sight while the
// message shows (its modal loop runs past the box's delay) and comes back
// after it, as the work goes on.
void tst_BusyAnimation::messageHidesTheBoxWhileItShows()
{
    mainWindow->show();
    ActiveShowAvi(mainWindow.get(), 1, QStringLiteral("Aguarde"));
    QWidget *layer = overlay();
    QTRY_VERIFY(layer->isVisible());
    QList<bool> shownDuringMessage;
    // Looks twice during the message: at once, and after twice the show delay, when a show timer
    // still running would have brought the box back.
    const WatchingSink sink([&] {
        shownDuringMessage << layer->isVisible();
        QTest::qWait(2 * showAviDelayMsecs);
        shownDuringMessage << layer->isVisible();
    });
    MensErro(QStringLiteral("Plano em uso."), false);
    QCOMPARE(shownDuringMessage, QList<bool>({ false, false }));
    // The box was hidden and not rebuilt, so the pointer taken before the message is still the
    // current one.
    QCOMPARE(overlay(), layer);
    QTRY_VERIFY(layer->isVisible());
    DeactiveShowAvi();
    QTRY_COMPARE(overlay(), nullptr);
}

QTEST_MAIN(tst_BusyAnimation)
#include "tst_BusyAnimation.moc"
