/*
 * Checks that SetChildEnabled switches every widget inside a container, nested ones too, and
 * leaves the container and its neighbours alone. The form built in init has widgets at two depths
 * inside panGrupo and one outside it for comparison.
 */
#include "services/vrx/SetChildEnabled.h"

#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>

class tst_SetChildEnabled : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everyWidgetInsideFollows_data();
    void everyWidgetInsideFollows();
    void nullContainerDoesNothing();

private:
    std::unique_ptr<QWidget> form;
    QFrame *panGrupo = nullptr;
    QList<QWidget *> inside;
    QLineEdit *outside = nullptr;
};

void tst_SetChildEnabled::init()
{
    form = std::make_unique<QWidget>();
    panGrupo = new QFrame(form.get());
    auto *group = new QGroupBox(panGrupo);
    // The last edit sits inside the group box, not directly in the panel, so it is reached only if
    // the call goes below the first level.
    inside = { new QLineEdit(panGrupo), new QPushButton(panGrupo), group, new QLineEdit(group) };
    outside = new QLineEdit(form.get());
}

void tst_SetChildEnabled::cleanup()
{
    form.reset();
    // The widgets died with the form, so the list would otherwise hold dangling pointers.
    inside.clear();
}

void tst_SetChildEnabled::everyWidgetInsideFollows_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::newRow("disable") << false;
    QTest::newRow("enable again") << true;
}

void tst_SetChildEnabled::everyWidgetInsideFollows()
{
    QFETCH(bool, enabled);
    // Sets the opposite state first, so the second call has a real change to make even when
    // enabling.
    SetChildEnabled(panGrupo, !enabled);
    SetChildEnabled(panGrupo, enabled);
    // isEnabled() would also be false below a disabled parent. WA_ForceDisabled shows whether the
    // widget itself was disabled.
    for (QWidget *widget : std::as_const(inside))
        QCOMPARE(widget->testAttribute(Qt::WA_ForceDisabled),
            !enabled); // its own state, not its parent's
    QVERIFY(panGrupo->isEnabled());
    QVERIFY(outside->isEnabled());
}

void tst_SetChildEnabled::nullContainerDoesNothing()
{
    SetChildEnabled(nullptr, false);
    QVERIFY(outside->isEnabled());
}

QTEST_MAIN(tst_SetChildEnabled)
#include "tst_SetChildEnabled.moc"
