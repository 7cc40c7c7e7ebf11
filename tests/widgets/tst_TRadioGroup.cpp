/*
 * Checks that a TRadioGroup keeps its chosen index, its radio buttons and its OnClick handler in
 * step, whether the choice comes from code, the mouse or the keyboard. For each run init() builds
 * a group of two items whose handler counts in clicks. Tests that count first choose a start item
 * and then set clicks back to 0, so that only the step under test is measured.
 */
#include "platform/widgets/ScreenFonts.h"
#include "platform/widgets/TRadioGroup.h"

#include <QFont>
#include <QRadioButton>
#include <QTest>
#include <memory>

class tst_TRadioGroup : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void setItemIndex_data();
    void setItemIndex();
    void clickOnItemRunsOnClickOnce();
    void arrowKeyMovesTheChoice();
    void newItemsStartUnchecked();

private:
    std::unique_ptr<TRadioGroup> group;
    int clicks = 0;
};

void tst_TRadioGroup::initTestCase()
{
    substituteScreenFonts();
}

void tst_TRadioGroup::init()
{
    group = std::make_unique<TRadioGroup>();
    group->setTitle(QStringLiteral("Ordenação"));
    group->SetItems({ QStringLiteral("Código"), QStringLiteral("Alfabética") });
    group->resize(117, 63);
    clicks = 0;
    group->OnClick = [this](QObject *sender) {
        QCOMPARE(sender, group.get());
        ++clicks;
    };
}

void tst_TRadioGroup::cleanup()
{
    group.reset();
}

void tst_TRadioGroup::setItemIndex_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("expectedClicks");
    // An index of -1 means that no item is chosen. OnClick is expected when the resulting index
    // differs from the one before, even though the change comes from code.
    QTest::newRow("none to first") << -1 << 0 << 0 << 1;
    QTest::newRow("first to second") << 0 << 1 << 1 << 1;
    QTest::newRow("second to none") << 1 << -1 << -1 << 1;
    QTest::newRow("same item again") << 1 << 1 << 1 << 0;
    // With two items 5 is not a valid index and ends as -1. Coming from 0 that is a change, hence
    // one click.
    QTest::newRow("out of range is none") << 0 << 5 << -1 << 1;
    QTest::newRow("none stays none") << -1 << -1 << -1 << 0;
}

void tst_TRadioGroup::setItemIndex()
{
    QFETCH(int, start);
    QFETCH(int, index);
    QFETCH(int, expected);
    QFETCH(int, expectedClicks);
    group->SetItemIndex(start);
    // Choosing the start item may itself have run OnClick, as it does for 0 and 1.
    clicks = 0;
    group->SetItemIndex(index);
    QCOMPARE(group->ItemIndex(), expected);
    QCOMPARE(clicks, expectedClicks);
    // When expected is -1 no i matches it, so both buttons must be unchecked.
    for (int i = 0; i < 2; ++i)
        QCOMPARE(group->button(i)->isChecked(), i == expected);
}

void tst_TRadioGroup::clickOnItemRunsOnClickOnce()
{
    group->show();
    group->SetItemIndex(0);
    clicks = 0;
    QTest::mouseClick(group->button(1), Qt::LeftButton);
    QCOMPARE(group->ItemIndex(), 1);
    QCOMPARE(clicks, 1);
    // Clicking the item that is already chosen changes nothing, so OnClick must not run a second
    // time.
    QTest::mouseClick(group->button(1), Qt::LeftButton);
    QCOMPARE(group->ItemIndex(), 1);
    QCOMPARE(clicks, 1);
}

void tst_TRadioGroup::arrowKeyMovesTheChoice()
{
    group->show();
    // The button can take the keyboard focus only once the window is active.
    QVERIFY(QTest::qWaitForWindowActive(group.get()));
    group->SetItemIndex(0);
    clicks = 0;
    group->button(0)->setFocus();
    QTest::keyClick(group->button(0), Qt::Key_Down);
    QCOMPARE(group->ItemIndex(), 1);
    QCOMPARE(clicks, 1);
}

void tst_TRadioGroup::newItemsStartUnchecked()
{
    group->SetItemIndex(1);
    group->SetItems({ QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") });
    // The old choice is dropped even though index 1 would also exist in the new list.
    QCOMPARE(group->ItemIndex(), -1);
    QCOMPARE(group->button(2)->text(), QStringLiteral("C"));
    // The valid indexes are now 0 to 2; one past the end gives a null pointer.
    QCOMPARE(group->button(3), nullptr);
}

QTEST_MAIN(tst_TRadioGroup)
#include "tst_TRadioGroup.moc"
