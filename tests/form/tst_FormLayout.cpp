#include "platform/widgets/TBevel.h"
#include "platform/widgets/TMaskEdit.h"
#include "platform/widgets/TPanel.h"
#include "platform/widgets/TRadioGroup.h"
#include "services/vrx/TBtnPesquisa.h"
#include "services/vrx/TButtonFlat.h"
#include "services/vrx/TDateEditPlus.h"
#include "tests/common/TestDatabase.h"
#include "tests/common/TestSession.h"
#include "tests/form/FreshForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <memory>

namespace {

constexpr int noTab = -1; // takes no keyboard focus: labels, bevels, flat and lookup buttons

// A control as the screen lays it out. A null caption or hint is not compared
// (base form components whose caption or hint the screen leaves alone).
struct ControlRow
{
    const char *name;
    const char *className;
    const char *parent;
    // Left, top, width and height in pixels, relative to the parent and not to the form.
    QRect bounds;
    // The tab position among the controls of the same parent. Only the order counts, so gaps are
    // allowed: panGrupo holds 0 and 2, which are compared as ranks 0 and 1.
    int tab;
    const char *caption;
    int fontPixels;
    bool bold;
    // The words stateOf() produces, in the order it produces them; the comparison is on the whole
    // string.
    const char *state;
    const char *hint = nullptr;
    bool autoSize = false; // a label sized to its caption: at least the stored width
};

// clang-format off
const ControlRow controls[] = {
    // The base form's components, with the screen's changes
    { "lblCodTela", "QLabel", "frmPesqConsProd", { 6, 7, 50, 13 }, noTab, "KRD06300", 11, false, "enabled nofocus", nullptr, true },
    { "panMenu", "TPanel", "frmPesqConsProd", { 0, 0, 499, 27 }, 0, nullptr, 11, false, "enabled nofocus" },
    { "lblCodRel", "QLabel", "panMenu", { 62, 200, 38, 13 }, noTab, "KRD063", 11, false, "enabled nofocus", nullptr, true },
    { "panHelp", "TPanel", "panMenu", { 142, 0, 28, 27 }, 0, nullptr, 11, false, "enabled nofocus" },
    { "sbtHelp", "TButtonFlat", "panHelp", { 1, 1, 25, 25 }, noTab, nullptr, 11, false, "enabled nofocus" },
    { "panBotoes", "TPanel", "panMenu", { 238, 0, 261, 27 }, 1, nullptr, 11, false, "enabled nofocus" },
    { "sbtCancel", "TButtonFlat", "panBotoes", { 179, 1, 80, 25 }, noTab, nullptr, 11, false, "enabled nofocus" },
    { "grbDadosRel", "QGroupBox", "frmPesqConsProd", { 0, 27, 499, 280 }, 1, nullptr, 11, false, "enabled nofocus" },
    { "bvlSeparator", "TBevel", "grbDadosRel", { 2, 37, 495, 4 }, noTab, nullptr, 11, false, "enabled nofocus" },
    { "panRelat", "TPanel", "grbDadosRel", { 2, 15, 495, 22 }, 0, "panRelat", 11, false, "enabled nofocus" },
    { "lblRelat", "QLabel", "panRelat", { 6, 4, 57, 13 }, noTab, "Relatório", 11, false, "enabled nofocus" },
    { "cbbReportNames", "QComboBox", "panRelat", { 66, 0, 327, 21 }, 0, nullptr, 11, false, "enabled" },
    { "sbtFiltros", "QToolButton", "panRelat", { 397, 0, 96, 21 }, 1, "&Filtros salvos", 11, false, "enabled" },
    // The hidden list boxes of the command bar
    { "lsbCdPossiveis", "QListWidget", "panMenu", { 12, 140, 26, 13 }, 2, nullptr, 11, false, "enabled hidden" },
    { "lsbCdEscolhidos", "QListWidget", "panMenu", { 13, 156, 28, 21 }, 3, nullptr, 11, false, "enabled hidden" },
    // The bands and boxes of the filter area
    { "panGrupo", "TPanel", "grbDadosRel", { 2, 41, 495, 27 }, 1, "", 11, false, "enabled nofocus" },
    { "Bevel1", "TBevel", "grbDadosRel", { 2, 68, 495, 6 }, noTab, nullptr, 11, false, "enabled nofocus" },
    { "ntbFilial", "TNotebook", "grbDadosRel", { 2, 74, 495, 27 }, 2, nullptr, 11, false, "enabled nofocus" },
    { "Matriz", "QWidget", "ntbFilial", { 0, 0, 495, 27 }, 0, nullptr, 11, false, "enabled nofocus" },
    { "Bevel2", "TBevel", "grbDadosRel", { 2, 101, 495, 5 }, noTab, nullptr, 11, false, "enabled nofocus" },
    { "grbData", "QGroupBox", "grbDadosRel", { 4, 106, 194, 63 }, 3, "Data", 11, true, "enabled nofocus" },
    { "grbServ", "QGroupBox", "grbDadosRel", { 202, 106, 171, 63 }, 4, "Serviço", 12, true, "enabled nofocus" },
    { "grbProd", "QGroupBox", "grbDadosRel", { 377, 106, 117, 63 }, 8, "Produto", 12, true, "enabled nofocus" },
    { "grbPrato", "QGroupBox", "grbDadosRel", { 4, 169, 369, 63 }, 6, "Prato", 12, true, "enabled nofocus" },
    { "rdgOrdena", "TRadioGroup", "grbDadosRel", { 377, 169, 117, 63 }, 5, "Ordenação", 11, true, "enabled nofocus" },
    { "grbTipoCons", "QGroupBox", "grbDadosRel", { 5, 232, 489, 43 }, 7, "Tipo de Consumo", 11, true, "enabled nofocus" },
    // Group of branches
    { "lblGrupFili", "QLabel", "panGrupo", { 6, 6, 147, 13 }, noTab, "Agrupamento de Filiais", 11, true, "enabled nofocus" },
    { "medCdGrupo", "TMaskEdit", "panGrupo", { 153, 3, 100, 21 }, 0, nullptr, 11, false, "enabled empty" },
    { "btpGrupo", "TBtnPesquisa", "panGrupo", { 258, 3, 21, 21 }, noTab, "", 11, false, "enabled nofocus", "Pesquisar" },
    { "edtNmGrupo", "QLineEdit", "panGrupo", { 283, 3, 208, 21 }, 2, nullptr, 11, false, "disabled nofocus empty" },
    // Branch choice
    { "lblfilial", "QLabel", "Matriz", { 6, 7, 57, 13 }, noTab, "Filial", 12, true, "enabled nofocus" },
    { "rbtTodosFili", "QRadioButton", "Matriz", { 68, 7, 78, 17 }, 0, "Todas", 12, true, "enabled checked" },
    { "rbtListaFili", "QRadioButton", "Matriz", { 208, 7, 67, 16 }, 1, "Lista", 12, true, "enabled unchecked" },
    { "sbtFilial", "TButtonFlat", "Matriz", { 277, 4, 21, 21 }, noTab, "", 11, false, "disabled nofocus", "" },
    // Period
    { "lblDataInic", "QLabel", "grbData", { 6, 14, 57, 13 }, noTab, "de", 11, true, "enabled nofocus" },
    { "lblDataFina", "QLabel", "grbData", { 6, 39, 57, 13 }, noTab, "até", 11, true, "enabled nofocus" },
    { "depDataInic", "TDateEditPlus", "grbData", { 46, 11, 100, 21 }, 0, nullptr, 12, false, "enabled empty" },
    { "depDataFina", "TDateEditPlus", "grbData", { 46, 36, 100, 21 }, 1, nullptr, 12, false, "enabled empty" },
    { "edtDataInic", "QLineEdit", "grbData", { 148, 11, 40, 21 }, 3, nullptr, 12, false, "disabled nofocus empty" },
    { "edtDataFina", "QLineEdit", "grbData", { 148, 36, 40, 21 }, 2, nullptr, 12, false, "disabled nofocus empty" },
    // Services
    { "rbtTodosServ", "QRadioButton", "grbServ", { 6, 14, 78, 17 }, 0, "Todos", 12, true, "enabled checked" },
    { "rbtListaServ", "QRadioButton", "grbServ", { 6, 39, 60, 16 }, 1, "Lista", 12, true, "enabled unchecked" },
    { "sbtServico", "TButtonFlat", "grbServ", { 80, 36, 17, 21 }, noTab, "", 12, true, "disabled nofocus", "Pesquisar" },
    // Products
    { "rbtTodosProd", "QRadioButton", "grbProd", { 6, 14, 78, 17 }, 0, "Todos", 12, true, "enabled unchecked" },
    { "rbtListaProd", "QRadioButton", "grbProd", { 6, 39, 60, 16 }, 1, "Lista", 12, true, "enabled checked" },
    { "sbtProduto", "TButtonFlat", "grbProd", { 80, 36, 17, 21 }, noTab, "", 12, true, "enabled nofocus", "Pesquisar" },
    // Dishes
    { "Label2", "QLabel", "grbPrato", { 6, 15, 35, 13 }, noTab, "de", 12, true, "enabled nofocus" },
    { "Label3", "QLabel", "grbPrato", { 6, 40, 35, 13 }, noTab, "até", 12, true, "enabled nofocus" },
    { "medPratoIni", "TMaskEdit", "grbPrato", { 41, 12, 100, 21 }, 0, nullptr, 12, false, "enabled empty" },
    { "medPratoFin", "TMaskEdit", "grbPrato", { 41, 37, 100, 21 }, 1, nullptr, 12, false, "enabled empty" },
    { "BtnPratoIni", "TBtnPesquisa", "grbPrato", { 146, 12, 21, 21 }, noTab, "", 12, true, "enabled nofocus", "Pesquisar" },
    { "BtnPratoFin", "TBtnPesquisa", "grbPrato", { 146, 36, 21, 21 }, noTab, "", 12, true, "enabled nofocus", "Pesquisar" },
    { "edtNmPratoIni", "QLineEdit", "grbPrato", { 172, 12, 190, 21 }, 2, nullptr, 12, false, "disabled nofocus empty" },
    { "edtNmPratoFin", "QLineEdit", "grbPrato", { 172, 37, 190, 21 }, 3, nullptr, 12, false, "disabled nofocus empty" },
    // Kinds of consumption
    { "chkCardapio", "QCheckBox", "grbTipoCons", { 68, 18, 74, 17 }, 0, "Cardápio", 11, true, "enabled checked" },
    { "chkPercapita", "QCheckBox", "grbTipoCons", { 219, 18, 86, 17 }, 1, "Per Capita", 11, true, "enabled checked" },
    { "chkFixo", "QCheckBox", "grbTipoCons", { 377, 18, 56, 17 }, 2, "Fixo", 11, true, "enabled checked" },
};
// clang-format on

const ControlRow *rowOf(const QString &name)
{
    for (const ControlRow &row : controls) {
        if (name == QLatin1String(row.name))
            return &row;
    }
    // Null tells that the table has no such control. controlName() uses this as its test for
    // climbing further, while control() dereferences the result because its names come from the
    // table.
    return nullptr;
}

// A control that has a place in its container's keyboard order (the
// screen's windowed controls): not a label, bevel or flat button.
bool isWindowed(const QWidget *widget)
{
    // The isWindow() test leaves out child widgets that are windows of their own, such as popups,
    // which have no place in the container's tab order.
    return !widget->isWindow() && !qobject_cast<const QLabel *>(widget)
        && !qobject_cast<const TBevel *>(widget) && !qobject_cast<const TButtonFlat *>(widget);
}

// The widgets of `window` in the order of its focus chain.
QList<QWidget *> focusChain(QWidget *window)
{
    // Qt links the focus chain in a ring, so the walk ends when it comes back to the window, which
    // itself stands first in the list.
    QList<QWidget *> chain { window };
    for (QWidget *next = window->nextInFocusChain(); next != window;
         next = next->nextInFocusChain())
        chain.append(next);
    return chain;
}

QString captionOf(const QWidget *widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    if (const auto *box = qobject_cast<const QGroupBox *>(widget))
        return box->title();
    if (const auto *panel = qobject_cast<const TPanel *>(widget))
        return panel->Caption();
    // Other classes have no caption here and give an empty string.
    return QString();
}

// Describes a control as words in a fixed order: enabled or disabled, then hidden, nofocus,
// checked or unchecked, and empty where they apply. A greyed edit box with no text gives "disabled
// nofocus empty".
QString stateOf(const QWidget *widget, const QWidget *form)
{
    QStringList words { widget->isEnabled() ? QStringLiteral("enabled")
                                            : QStringLiteral("disabled") };
    // Asks whether the widget would show if the form did, so the answer depends on the widget and
    // the containers between and not on the form being on screen.
    if (!widget->isVisibleTo(form))
        words << QStringLiteral("hidden");
    if (widget->focusPolicy() == Qt::NoFocus)
        words << QStringLiteral("nofocus");
    // Plain push buttons are not checkable and get neither word.
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget);
        button && button->isCheckable())
        words << (button->isChecked() ? QStringLiteral("checked") : QStringLiteral("unchecked"));
    // TMaskEdit comes before the general QLineEdit branch, so that its emptiness is judged by its
    // own Text() rather than by the raw text of the edit.
    if (const auto *mask = qobject_cast<const TMaskEdit *>(widget)) {
        if (mask->Text().isEmpty())
            words << QStringLiteral("empty");
    } else if (const auto *edit = qobject_cast<const QLineEdit *>(widget)) {
        if (edit->text().isEmpty())
            words << QStringLiteral("empty");
    } else if (const auto *date = qobject_cast<const TDateEditPlus *>(widget)) {
        if (date->Text().isEmpty())
            words << QStringLiteral("empty");
    }
    return words.join(u' ');
}

// Why the caption of `widget` is not drawn whole inside its bounds; empty
// when it is.
QString captionClipping(const QWidget *widget)
{
    const QString text = captionOf(widget);
    const QFontMetrics metrics = widget->fontMetrics();
    QRect room;
    int inkBottom = metrics.height();
    if (qobject_cast<const QLabel *>(widget)) {
        // A label draws from its top edge: its ink must end above the bottom.
        room = widget->rect();
        inkBottom = metrics.ascent() + metrics.tightBoundingRect(text).bottom() + 1;
    } else if (qobject_cast<const QRadioButton *>(widget)
        || qobject_cast<const QCheckBox *>(widget)) {
        QStyleOptionButton option;
        option.initFrom(widget);
        option.text = text;
        const bool radio = qobject_cast<const QRadioButton *>(widget);
        room = widget->style()->subElementRect(
            radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &option, widget);
    } else if (const auto *box = qobject_cast<const QGroupBox *>(widget)) {
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = text;
        option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        const QRect label = box->style()->subControlRect(
            QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
        room = QRect(label.topLeft(), QPoint(box->width() - 1, label.bottom()));
    } else if (qobject_cast<const QToolButton *>(widget)) {
        // A tool button draws its text centred inside its frame.
        const int frame = widget->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
        room = widget->rect().adjusted(frame, 0, -frame, 0);
    }
    if (metrics.horizontalAdvance(text) > room.width())
        return QStringLiteral("needs %1 pixels across, has %2")
            .arg(metrics.horizontalAdvance(text))
            .arg(room.width());
    if (inkBottom > room.height())
        return QStringLiteral("needs %1 pixels down, has %2").arg(inkBottom).arg(room.height());
    return QString();
}

} // namespace

class tst_FormLayout : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void control_data();
    void control();
    void captionFitsItsBounds_data();
    void captionFitsItsBounds();
    void controlsLieInsideTheirBoxFrame_data();
    void controlsLieInsideTheirBoxFrame();
    void fontIsTheSubstitutedScreenFont();
    void setting_data();
    void setting();
    void freshFormDefaults_data();
    void freshFormDefaults();
    void tabWalksTheFiltersInLayoutOrder();
    void tabEntersAGroupOnItsCheckedOption();
    void lookupTooltipsNameTheirKey_data();
    void lookupTooltipsNameTheirKey();

private:
    QWidget *widget(const char *name) const;
    // The control whose table row holds `widget` (itself or an ancestor).
    QString controlName(QWidget *widget) const;

    std::unique_ptr<TestSession> session;
    std::unique_ptr<FreshForm> fresh;
    TfrmPesqConsProd *form = nullptr;
};

void tst_FormLayout::initTestCase()
{
    // Text areas and group box frames are computed by the style, so a fixed one keeps the measured
    // rectangles from varying with the desktop.
    QApplication::setStyle(QStringLiteral("Fusion"));
}

void tst_FormLayout::init()
{
    session = TestSession::demoSupervisor(TestDatabase::sharedDemoUrl(), QStringLiteral("form"));
    fresh = std::make_unique<FreshForm>();
    // A failure here makes Qt Test pass over the test function, so no test works with a form that
    // did not come up.
    QVERIFY(fresh->ok);
    form = fresh->form;
}

void tst_FormLayout::cleanup()
{
    // The form goes first because it was created on top of the session.
    fresh.reset();
    session.reset();
    form = nullptr;
}

// findChild() searches below the form and does not return the form itself, so the form's own name
// is tested first.
QWidget *tst_FormLayout::widget(const char *name) const
{
    if (form->objectName() == QLatin1String(name))
        return form;
    return form->findChild<QWidget *>(QLatin1String(name));
}

QString tst_FormLayout::controlName(QWidget *widget) const
{
    // The focus often sits on an inner widget, such as the line edit inside a date editor.
    // Climbing to the nearest ancestor with a table row turns that into "depDataInic", and an
    // option button of the ordering group into "rdgOrdena".
    for (QWidget *w = widget; w && w != form; w = w->parentWidget()) {
        if (rowOf(w->objectName()))
            return w->objectName();
    }
    // A focused widget without a row appears as its class name in angle brackets, which makes an
    // unexpected tab stop readable in the failure text. No focus at all gives an empty string.
    return widget
        ? QStringLiteral("<%1>").arg(QString::fromLatin1(widget->metaObject()->className()))
        : QString();
}

void tst_FormLayout::control_data()
{
    QTest::addColumn<QString>("name");
    // One test row per table entry, with the control's name as its tag, so a failure names the
    // control.
    for (const ControlRow &row : controls)
        QTest::newRow(row.name) << QString::fromLatin1(row.name);
}

// Class, container, bounds, keyboard order, caption, font, default state and
// hint of every control, as the layout tables give them.
void tst_FormLayout::control()
{
    QFETCH(QString, name);
    const ControlRow &row = *rowOf(name);
    QWidget *control = widget(row.name);
    QVERIFY2(control, "no control of that name");

    QCOMPARE(control->metaObject()->className(), row.className);
    QVERIFY(control->parentWidget());
    QCOMPARE(control->parentWidget()->objectName(), QLatin1String(row.parent));
    if (row.autoSize) {
        QCOMPARE(control->pos(), row.bounds.topLeft());
        QCOMPARE(control->height(), row.bounds.height());
        QCOMPARE_GE(control->width(), row.bounds.width());
    } else {
        QCOMPARE(control->geometry(), row.bounds);
    }
    if (row.caption)
        QCOMPARE(captionOf(control), QString::fromUtf8(row.caption));
    QCOMPARE(control->font().pixelSize(), row.fontPixels);
    QCOMPARE(control->font().bold(), row.bold);
    QCOMPARE(stateOf(control, form), QLatin1String(row.state));
    if (auto *flat = qobject_cast<TButtonFlat *>(control); flat && row.hint && flat->ShowHint()) {
        // The hint as laid out; the tooltip adds the key and what it does.
        QCOMPARE(flat->Hint(), QString::fromUtf8(row.hint));
        QCOMPARE(flat->toolTip(), flat->Hint() + flat->HintDetail());
    } else if (row.hint) {
        QCOMPARE(control->toolTip(), QString::fromUtf8(row.hint));
    }
    if (auto *button = qobject_cast<TButtonFlat *>(control); button && row.hint)
        QCOMPARE(button->Glyph().size(), QSize(32, 16)); // enabled and disabled states of 16 x 16

    if (row.tab == noTab) {
        QCOMPARE(control->focusPolicy(), Qt::NoFocus);
        return;
    }
    // Its rank among the windowed controls of its container, in the window's
    // focus chain, is the rank of its TabOrder among theirs.
    const QList<QWidget *> chain = focusChain(control->window());
    QList<QWidget *> siblings;
    for (QWidget *sibling :
        control->parentWidget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (isWindowed(sibling))
            siblings.append(sibling);
    }
    std::sort(siblings.begin(), siblings.end(),
        [&](QWidget *a, QWidget *b) { return chain.indexOf(a) < chain.indexOf(b); });
    int expectedRank = 0;
    int expectedSiblings = 0;
    for (const ControlRow &other : controls) {
        if (qstrcmp(other.parent, row.parent) != 0 || other.tab == noTab)
            continue;
        ++expectedSiblings;
        if (other.tab < row.tab)
            ++expectedRank;
    }
    QCOMPARE(siblings.size(), expectedSiblings);
    QCOMPARE(siblings.indexOf(control), expectedRank);
}

void tst_FormLayout::captionFitsItsBounds_data()
{
    QTest::addColumn<QString>("name");
    for (const ControlRow &row : controls) {
        // Leaves out null and empty captions, where there is nothing to measure, and panels, for
        // which captionClipping() has no rectangle.
        if (row.caption && *row.caption && QLatin1String(row.className) != QLatin1String("TPanel"))
            QTest::newRow(row.name) << QString::fromLatin1(row.name);
    }
}

// With the substituted font, each caption is drawn whole inside its bounds.
void tst_FormLayout::captionFitsItsBounds()
{
    QFETCH(QString, name);
    QWidget *control = widget(name.toLatin1().constData());
    QVERIFY(control);
    const QString clipping = captionClipping(control);
    // The returned reason doubles as the failure message, so a failing row tells how many pixels
    // are needed and how many there are.
    QVERIFY2(clipping.isEmpty(), qPrintable(clipping));
}

void tst_FormLayout::controlsLieInsideTheirBoxFrame_data()
{
    QTest::addColumn<QString>("name");
    // The six titled boxes of the filter area. rdgOrdena is among them because a radio group is
    // also found as a QGroupBox.
    for (const char *box :
        { "grbData", "grbServ", "grbProd", "grbPrato", "rdgOrdena", "grbTipoCons" })
        QTest::newRow(box) << QString::fromLatin1(box);
}

// Every control of a box lies inside the box's frame and clear of its
// caption: no frame line or caption crosses a control.
void tst_FormLayout::controlsLieInsideTheirBoxFrame()
{
    QFETCH(QString, name);
    auto *box = form->findChild<QGroupBox *>(name);
    QVERIFY(box);
    // Rebuilds the option by hand, since subControlRect() works from the title, line width and
    // parts named here and not from what is on screen.
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    const QRect frame
        = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, box);
    const QRect label
        = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    const QFontMetrics metrics = box->fontMetrics();
    // Takes the ink of the title and not the whole label rectangle, so a control may reach into
    // the blank space around the letters. tightBoundingRect() is relative to the baseline, hence
    // the shift by the label's top plus the ascent.
    const QRect caption = metrics.tightBoundingRect(box->title())
                              .translated(label.left(), label.top() + metrics.ascent());
    // Drops the one-pixel frame line on each side, so a control that touches the line counts as
    // crossing it.
    const QRect inside = frame.adjusted(1, 1, -1, -1);
    const QList<QWidget *> children = box->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    // With no children the loop would check nothing and the test would pass without proof.
    QVERIFY(!children.isEmpty());
    for (const QWidget *child : children) {
        // Puts name, position and size into the message, in the form "name at x,y wxh", so a
        // failing control can be placed without running the form.
        const QString where = child->objectName() + QStringLiteral(" at ")
            + QStringLiteral("%1,%2 %3x%4")
                  .arg(child->x())
                  .arg(child->y())
                  .arg(child->width())
                  .arg(child->height());
        QVERIFY2(inside.contains(child->geometry()),
            qPrintable(where + QStringLiteral(" crosses the frame")));
        QVERIFY2(!caption.intersects(child->geometry()),
            qPrintable(where + QStringLiteral(" covers the caption")));
    }
}

// font() returns the family that was asked for and QFontInfo the one really used, so the two
// checks together prove the substitution. The pixel sizes show that both sizes of the control
// table, 11 and 12, are met exactly and not rounded to a near one.
void tst_FormLayout::fontIsTheSubstitutedScreenFont()
{
    QCOMPARE(form->font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(QFontInfo(form->font()).family(), QStringLiteral("Liberation Sans"));
    QCOMPARE(QFontInfo(form->rbtTodosFili->font()).pixelSize(), 12);
    QCOMPARE(QFontInfo(form->medCdGrupo->font()).pixelSize(), 11);
}

using Getter = std::function<QVariant(const TfrmPesqConsProd &)>;
// Makes the function type known to QMetaType, through which Qt Test stores and fetches the values
// of a data column.
Q_DECLARE_METATYPE(Getter)

void tst_FormLayout::setting_data()
{
    // The rows hold functions instead of values because Qt Test builds the rows before init()
    // runs, when no form exists yet. Each function is applied later to the form made for its row.
    QTest::addColumn<Getter>("actual");
    QTest::addColumn<QVariant>("expected");
    // Gives an empty string for a missing link, so an unset association fails as a text comparison
    // and not as a null access. The getters copy this helper, since they are called after this
    // function has returned.
    const auto name
        = [](const QObject *object) { return object ? object->objectName() : QString(); };

    QTest::newRow("btpGrupo Associate")
        << Getter([=](auto &f) { return name(f.btpGrupo->Associate()); })
        << QVariant(QStringLiteral("medCdGrupo"));
    QTest::newRow("btpGrupo Title") << Getter([](auto &f) { return f.btpGrupo->Title(); })
                                    << QVariant(QStringLiteral("Filial"));
    QTest::newRow("btpGrupo DataSource")
        << Getter([=](auto &f) { return name(f.btpGrupo->DataSource()); })
        << QVariant(QStringLiteral("dtsGrupFili__"));
    QTest::newRow("btpGrupo EmptyError")
        << Getter([](auto &f) { return f.btpGrupo->EmptyError(); })
        << QVariant(QStringLiteral("Não há agrupamento de filiais cadastrado."));
    for (const char *button : { "BtnPratoIni", "BtnPratoFin" }) {
        // Picks the button on the form passed in. The captured name is a string literal and lives
        // for the whole program, so holding its pointer past the loop is fine.
        const auto lookup = [button](const TfrmPesqConsProd &f) {
            return qstrcmp(button, "BtnPratoIni") == 0 ? f.BtnPratoIni : f.BtnPratoFin;
        };
        const QString associate = qstrcmp(button, "BtnPratoIni") == 0
            ? QStringLiteral("medPratoIni")
            : QStringLiteral("medPratoFin");
        QTest::addRow("%s Associate", button)
            << Getter([=](auto &f) { return name(lookup(f)->Associate()); }) << QVariant(associate);
        QTest::addRow("%s Title", button) << Getter([=](auto &f) { return lookup(f)->Title(); })
                                          << QVariant(QStringLiteral("Prato"));
        QTest::addRow("%s DataSource", button)
            << Getter([=](auto &f) { return name(lookup(f)->DataSource()); })
            << QVariant(QStringLiteral("dtsPrato__"));
        QTest::addRow("%s EmptyError", button)
            << Getter([=](auto &f) { return lookup(f)->EmptyError(); })
            << QVariant(QStringLiteral("Não há prato cadastrado."));
    }
    for (const char *editor : { "depDataInic", "depDataFina" }) {
        // The same pattern as for the dish buttons: the editor is chosen when the getter runs,
        // from the form it is given.
        const auto date = [editor](const TfrmPesqConsProd &f) {
            return qstrcmp(editor, "depDataInic") == 0 ? f.depDataInic : f.depDataFina;
        };
        QTest::addRow("%s Color clInfoBk", editor)
            << Getter([=](auto &f) { return date(f)->Color(); }) << QVariant(QColor(255, 255, 225));
        QTest::addRow("%s ValidDateColor", editor)
            << Getter([=](auto &f) { return date(f)->ValidDateColor(); })
            << QVariant(QColor(Qt::blue));
        QTest::addRow("%s SaveTime", editor)
            << Getter([=](auto &f) { return date(f)->SaveTime(); }) << QVariant(false);
        QTest::addRow("%s NomeSemana", editor)
            << Getter([=](auto &f) { return date(f)->NomeSemana(); })
            << QVariant(QStringList {
                   "Domingo", "Segunda", "Terça", "Quarta", "Quinta", "Sexta", "Sábado" });
    }
    for (const char *box :
        { "edtNmGrupo", "edtDataInic", "edtDataFina", "edtNmPratoIni", "edtNmPratoFin" }) {
        // These boxes are disabled, so the colour that shows is the one of the disabled group. It
        // is compared with the application's button colour, read here after initTestCase() has set
        // the style. The template keyword is needed because the type of f is deduced.
        QTest::addRow("%s colour clBtnFace", box) << Getter([box](auto &f) {
            return f.template findChild<QLineEdit *>(QLatin1String(box))
                ->palette()
                .color(QPalette::Disabled, QPalette::Base);
        }) << QVariant(QApplication::palette().color(QPalette::Button));
    }
    QTest::newRow("rdgOrdena Items") << Getter([](auto &f) { return f.rdgOrdena->Items(); })
                                     << QVariant(QStringList { "Código", "Alfabética" });
    QTest::newRow("rdgOrdena ItemIndex")
        << Getter([](auto &f) { return f.rdgOrdena->ItemIndex(); }) << QVariant(0);
    // Reads the second option, to show that the font of the group reaches its items. Size and
    // weight are joined into one text, "11 px bold", so a single comparison covers both.
    QTest::newRow("rdgOrdena items take the box's font") << Getter([](auto &f) {
        const QFont font = f.rdgOrdena->button(1)->font();
        return QStringLiteral("%1 px%2").arg(font.pixelSize()).arg(font.bold() ? " bold" : "");
    }) << QVariant(QStringLiteral("11 px bold"));
    // Goes with the ShowHint row that follows: the text is stored but not shown, which is why the
    // control table expects an empty tooltip for sbtFilial.
    QTest::newRow("sbtFilial Hint kept") << Getter([](auto &f) { return f.sbtFilial->Hint(); })
                                         << QVariant(QStringLiteral("Pesquisar"));
    QTest::newRow("sbtFilial ShowHint")
        << Getter([](auto &f) { return f.sbtFilial->ShowHint(); }) << QVariant(false);
    for (const char *button : { "sbtFilial", "sbtServico", "sbtProduto" }) {
        QTest::addRow("%s Flat", button) << Getter([button](auto &f) {
            return f.template findChild<TButtonFlat *>(QLatin1String(button))->Flat();
        }) << QVariant(true);
    }
    // Enumeration values are compared as integers on both sides, so the QVariant comparison works
    // on a plain type.
    QTest::newRow("Bevel1 line at the top")
        << Getter([](auto &f) { return int(f.Bevel1->shape()); })
        << QVariant(int(TBevel::Shape::TopLine));
    QTest::newRow("Bevel2 line at the bottom")
        << Getter([](auto &f) { return int(f.Bevel2->shape()); })
        << QVariant(int(TBevel::Shape::BottomLine));
    QTest::newRow("panGrupo without outer bevel")
        << Getter([](auto &f) { return int(static_cast<TPanel *>(f.panGrupo)->BevelOuter()); })
        << QVariant(int(TPanel::Bevel::None));
    QTest::newRow("ntbFilial single page")
        << Getter([](auto &f) { return f.ntbFilial->count(); }) << QVariant(1);
    // The following rows check buddies: a label can't take the focus itself and names the editor
    // that belongs to it.
    QTest::newRow("lblGrupFili FocusControl")
        << Getter([=](auto &f) { return name(f.lblGrupFili->buddy()); })
        << QVariant(QStringLiteral("medCdGrupo"));
    QTest::newRow("lblDataInic FocusControl")
        << Getter([=](auto &f) { return name(f.lblDataInic->buddy()); })
        << QVariant(QStringLiteral("depDataInic"));
    QTest::newRow("lblDataFina FocusControl")
        << Getter([=](auto &f) { return name(f.lblDataFina->buddy()); })
        << QVariant(QStringLiteral("depDataFina"));
    QTest::newRow("Label2 FocusControl") << Getter([=](auto &f) { return name(f.Label2->buddy()); })
                                         << QVariant(QStringLiteral("medPratoIni"));
    QTest::newRow("medCdGrupo no edit mask")
        << Getter([](auto &f) { return f.medCdGrupo->EditMask(); }) << QVariant(QString());
    QTest::newRow("lsbCdPossiveis ItemHeight")
        << Getter([](auto &f) { return f.lsbCdPossiveis->gridSize().height(); }) << QVariant(13);
    QTest::newRow("lsbCdEscolhidos ItemHeight")
        << Getter([](auto &f) { return f.lsbCdEscolhidos->gridSize().height(); }) << QVariant(13);
}

void tst_FormLayout::setting()
{
    QFETCH(Getter, actual);
    QFETCH(QVariant, expected);
    QCOMPARE(actual(*form), expected);
}

// One row for each filter with a choice between everything and a list. The picker button is
// enabled just where the list option is on, and products are the one filter that starts that way.
void tst_FormLayout::freshFormDefaults_data()
{
    QTest::addColumn<QString>("checkedOption");
    QTest::addColumn<QString>("pickerButton");
    QTest::addColumn<bool>("pickerEnabled");
    QTest::newRow("branches on Todas") << "rbtTodosFili"
                                       << "sbtFilial" << false;
    QTest::newRow("services on Todos") << "rbtTodosServ"
                                       << "sbtServico" << false;
    QTest::newRow("products on Lista") << "rbtListaProd"
                                       << "sbtProduto" << true;
}

// Before its first activation: the options of each all-or-list filter, the
// ordering, the three kinds, and empty codes, names and weekdays.
void tst_FormLayout::freshFormDefaults()
{
    QFETCH(QString, checkedOption);
    QFETCH(QString, pickerButton);
    QFETCH(bool, pickerEnabled);
    QVERIFY(form->findChild<QRadioButton *>(checkedOption)->isChecked());
    QCOMPARE(form->findChild<TButtonFlat *>(pickerButton)->isEnabled(), pickerEnabled);

    // From here on the checks don't depend on the row and are repeated for each of the three.
    QCOMPARE(form->rdgOrdena->ItemIndex(), 0);
    QCOMPARE(form->rdgOrdena->button(0)->text(), QStringLiteral("Código"));
    QVERIFY(form->chkCardapio->isChecked() && form->chkPercapita->isChecked()
        && form->chkFixo->isChecked());
    for (const TMaskEdit *code : { form->medCdGrupo, form->medPratoIni, form->medPratoFin })
        QCOMPARE(code->Text(), QString());
    for (const QLineEdit *box : { form->edtNmGrupo, form->edtNmPratoIni, form->edtNmPratoFin,
             form->edtDataInic, form->edtDataFina })
        QCOMPARE(box->text(), QString());
}

// From the first filter control the tab key visits the filters in the order
// of the layout and never stops on a display-only box, label or button; it
// then goes round through the report list back to the start. A group of
// options is one stop, on its checked option (the arrow keys move inside it).
void tst_FormLayout::lookupTooltipsNameTheirKey_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("toolTip");
    QTest::newRow("group") << "btpGrupo"
                           << "Pesquisar (F9): lista os agrupamentos de filiais";
    QTest::newRow("first dish") << "BtnPratoIni"
                                << "Pesquisar (F9): lista os pratos";
    QTest::newRow("last dish") << "BtnPratoFin"
                               << "Pesquisar (F9): lista os pratos";
    QTest::newRow("services") << "sbtServico"
                              << "Pesquisar (F6 ou F9 em \"Lista\"): escolhe os serviços";
    QTest::newRow("products") << "sbtProduto"
                              << "Pesquisar (F6 ou F9 em \"Lista\"): escolhe os produtos";
}

void tst_FormLayout::lookupTooltipsNameTheirKey()
{
    QFETCH(QString, button);
    QFETCH(QString, toolTip);
    QCOMPARE(form->findChild<TButtonFlat *>(button)->toolTip(), toolTip);
}

// Once another option is checked (a click, an arrow key), Tab and Shift+Tab
// enter its group on that one.
void tst_FormLayout::tabEntersAGroupOnItsCheckedOption()
{
    QVERIFY(QTest::qWaitForWindowActive(&fresh->area));
    QTest::mouseClick(form->rbtListaServ, Qt::LeftButton, {}, QPoint(6, 8));
    form->depDataFina->lineEdit()->setFocus();
    QTRY_VERIFY(form->depDataFina->lineEdit()->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(controlName(QApplication::focusWidget()), QStringLiteral("rbtListaServ"));

    form->rdgOrdena->button(0)->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down); // checks "Alfabética"
    QVERIFY(form->rdgOrdena->button(1)->isChecked());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(controlName(QApplication::focusWidget()), QStringLiteral("rbtListaServ"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(controlName(QApplication::focusWidget()), QStringLiteral("rdgOrdena"));
    QCOMPARE(QApplication::focusWidget(), form->rdgOrdena->button(1));
}

void tst_FormLayout::tabWalksTheFiltersInLayoutOrder()
{
    QVERIFY(QTest::qWaitForWindowActive(&fresh->area));
    form->medCdGrupo->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), form->medCdGrupo);

    QStringList walk { controlName(QApplication::focusWidget()) };
    for (int i = 0; i < 20; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walk << controlName(QApplication::focusWidget());
        if (QApplication::focusWidget() == form->medCdGrupo)
            break;
    }
    const QStringList expected { "medCdGrupo", "rbtTodosFili", "depDataInic", "depDataFina",
        "rbtTodosServ", "rdgOrdena", "medPratoIni", "medPratoFin", "chkCardapio", "chkPercapita",
        "chkFixo", "rbtListaProd", "cbbReportNames", "sbtFiltros", "medCdGrupo" };
    QCOMPARE(walk, expected);
}

QTEST_MAIN(tst_FormLayout)
#include "tst_FormLayout.moc"
