// The form's controls at their fixed pixel places, with their captions,
// fonts, default states and keyboard order.

#include "form/TfrmPesqConsProd.h"
#include "platform/widgets/RadioTabStop.h"
#include "platform/widgets/TBevel.h"
#include "platform/widgets/TMaskEdit.h"
#include "platform/widgets/TNotebook.h"
#include "platform/widgets/TPanel.h"
#include "platform/widgets/TRadioGroup.h"
#include "services/vrx/Glyphs.h"
#include "services/vrx/TBtnPesquisa.h"
#include "services/vrx/TButtonFlat.h"
#include "services/vrx/TDateEditPlus.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QShowEvent>
#include <QStyle>
#include <QStyleFactory>
#include <QToolButton>
#include <type_traits>

namespace {

// "MS Sans Serif" (substituted by Liberation Sans) at the character height the
// pixel layout was made for: 8 pt is 11 pixels, 9 pt 12 pixels. Pixel sizes
// keep the captions inside their bounds whatever the screen's resolution.
struct FontSpec
{
    int pixels = 0; // 0: the container's font
    bool bold = false;
};

constexpr FontSpec parentFont {};
constexpr FontSpec font7 { 10, false };
constexpr FontSpec font8 { 11, false };
constexpr FontSpec font8Bold { 11, true };
constexpr FontSpec font9 { 12, false };
constexpr FontSpec font9Bold { 12, true };

const QString fontFamily = QStringLiteral("MS Sans Serif");
const QString searchHint = QStringLiteral("Pesquisar");
const QPoint storedPosition(410, 246);

QFont screenFont(FontSpec fontRow)
{
    QFont font(fontFamily);
    font.setPixelSize(fontRow.pixels);
    font.setBold(fontRow.bold);
    return font;
}

template <class W> constexpr bool hasTitle = std::is_base_of_v<QGroupBox, W>;
template <class W>
constexpr bool hasText = std::is_base_of_v<QLabel, W> || std::is_base_of_v<QAbstractButton, W>;

// One row of the layout: a control of class W named `name` inside `parent`
// at `bounds` (Left, Top, Width, Height), with its font and caption.
template <class W>
W *place(QWidget *parent, const char *name, QRect bounds, FontSpec font = parentFont,
    const QString &caption = QString())
{
    auto *widget = new W(parent);
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(bounds);
    if (font.pixels > 0)
        widget->setFont(screenFont(font));
    if constexpr (hasTitle<W>)
        widget->setTitle(caption);
    else if constexpr (hasText<W>)
        widget->setText(caption);
    else
        Q_ASSERT(caption.isNull());
    return widget;
}

// A label of fixed size whose caption starts at its top left corner.
QLabel *fixedLabel(QWidget *parent, const char *name, QRect bounds, FontSpec font,
    const QString &caption, QWidget *focusControl = nullptr)
{
    auto *label = place<QLabel>(parent, name, bounds, font, caption);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setBuddy(focusControl);
    return label;
}

// A label that sizes itself to its caption keeps its stored width where the
// caption fits and grows where the substituted font is wider.
void growToCaption(QLabel *label)
{
    label->resize(qMax(label->width(), label->sizeHint().width()), label->height());
}

// A box that only shows what a lookup or a date gives: disabled, out of the
// keyboard order, on the button face colour.
void makeDisplayOnly(QLineEdit *box)
{
    box->setEnabled(false);
    box->setFocusPolicy(Qt::NoFocus);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, QApplication::palette().color(QPalette::Button));
    box->setPalette(palette);
}

void makePickerButton(TButtonFlat *button, bool enabled, bool showHint)
{
    button->SetGlyph(Glyphs::pointingHand());
    button->SetHint(searchHint);
    button->SetShowHint(showHint);
    button->SetFlat(true);
    button->setEnabled(enabled);
}

void setDateEditorDefaults(TDateEditPlus *editor)
{
    editor->SetColor(QColor(255, 255, 225)); // clInfoBk
    editor->SetValidDateColor(Qt::blue);
    editor->SetSaveTime(false);
    editor->SetNomeSemana({ QStringLiteral("Domingo"), QStringLiteral("Segunda"),
        QStringLiteral("Terça"), QStringLiteral("Quarta"), QStringLiteral("Quinta"),
        QStringLiteral("Sexta"), QStringLiteral("Sábado") });
}

// Boxes drawn as the layout assumes: the frame line runs through the middle of
// the caption, so the controls placed just below the caption lie inside the
// frame (styles that put the caption above the frame would cross them). The
// style belongs to the form; without it the boxes keep the application's.
void useCaptionOnFrameStyle(QWidget *form, const QList<QGroupBox *> &boxes)
{
    QStyle *style = QStyleFactory::create(QStringLiteral("Windows"));
    if (!style)
        return;
    style->setParent(form);
    for (QGroupBox *box : boxes)
        box->setStyle(style);
}

void setHiddenList(QListWidget *list)
{
    list->setUniformItemSizes(true);
    list->setGridSize(QSize(list->width(), 13)); // ItemHeight 13
    list->setVisible(false);
}

// Puts `widgets` one after the other in the window's keyboard order. Controls
// that take no focus (containers, display-only boxes) are chained as well, so
// that each keeps its place in the order between its neighbours.
void chainTabOrder(const QList<QWidget *> &widgets)
{
    QList<Qt::FocusPolicy> policies;
    for (QWidget *widget : widgets) {
        policies.append(widget->focusPolicy());
        if (widget->focusPolicy() == Qt::NoFocus)
            widget->setFocusPolicy(Qt::TabFocus);
    }
    for (qsizetype i = 1; i < widgets.size(); ++i)
        QWidget::setTabOrder(widgets.at(i - 1), widgets.at(i));
    for (qsizetype i = 0; i < widgets.size(); ++i)
        widgets.at(i)->setFocusPolicy(policies.at(i));
}

} // namespace

void TfrmPesqConsProd::buildLayout()
{
    setObjectName(QStringLiteral("frmPesqConsProd"));
    setWindowTitle(QStringLiteral("Pesquisa de Consumo de Produtos"));
    setFont(screenFont(font8));
    setFixedSize(499, 323); // the scope line under the filters: form/ScopeLine.cpp
    SetHelpFile(QStringLiteral("Krdhelp.hlp"));
    SetHelpContext(12300800);

    adjustBaseComponents();
    buildFilterBands();
    buildDateBox();
    buildListBoxes();
    buildDishBox();
    buildOrderAndKinds();
    buildCommandBarLists();
    buildTabOrder();
    useCaptionOnFrameStyle(this, { grbData, grbServ, grbProd, grbPrato, rdgOrdena, grbTipoCons });
}

void TfrmPesqConsProd::adjustBaseComponents()
{
    lblCodTela->resize(50, lblCodTela->height());
    lblCodTela->setText(QStringLiteral("KRD06300"));
    growToCaption(lblCodTela);
    panMenu->setGeometry(panMenu->x(), panMenu->y(), 499, panMenu->height());
    lblCodRel->setGeometry(lblCodRel->x(), 200, 38, lblCodRel->height());
    SetReportCode(QStringLiteral("KRD063"));
    growToCaption(lblCodRel);
    panBotoes->resize(261, panBotoes->height());
    sbtCancel->move(179, sbtCancel->y());
    panHelp->move(142, panHelp->y());
    sbtHelp->move(1, sbtHelp->y());
    grbDadosRel->setGeometry(grbDadosRel->x(), grbDadosRel->y(), 499, 280);
    bvlSeparator->resize(495, 4);
    panRelat->resize(495, panRelat->height());
    panRelat->SetCaption(QStringLiteral("panRelat"));
    lblRelat->resize(57, lblRelat->height());
    cbbReportNames->setGeometry(66, cbbReportNames->y(), 327, cbbReportNames->height());
    sbtFiltros = place<QToolButton>(
        panRelat, "sbtFiltros", { 397, cbbReportNames->y(), 96, cbbReportNames->height() }, font8);
    sbtFiltros->setText(QStringLiteral("&Filtros salvos"));
    sbtFiltros->setToolTip(QStringLiteral(
        "Filtros salvos (Alt+F): salvar os filtros da tela com um nome, aplicar, renomear ou "
        "excluir"));
}

// The group of branches and the branch choice, as bands across the filter area.
void TfrmPesqConsProd::buildFilterBands()
{
    auto *grupo = place<TPanel>(grbDadosRel, "panGrupo", { 2, 41, 495, 27 });
    grupo->SetBevelOuter(TPanel::Bevel::None);
    panGrupo = grupo;
    medCdGrupo = place<TMaskEdit>(panGrupo, "medCdGrupo", { 153, 3, 100, 21 }, font8);
    lblGrupFili = fixedLabel(panGrupo, "lblGrupFili", { 6, 6, 147, 13 }, font8Bold,
        QStringLiteral("Agrupamento de Filiais"), medCdGrupo);
    btpGrupo = place<TBtnPesquisa>(panGrupo, "btpGrupo", { 258, 3, 21, 21 });
    btpGrupo->SetAssociate(medCdGrupo);
    btpGrupo->SetTitle(QStringLiteral("Filial"));
    btpGrupo->SetEmptyError(QStringLiteral("Não há agrupamento de filiais cadastrado."));
    btpGrupo->SetDescription(QStringLiteral("lista os agrupamentos de filiais"));
    edtNmGrupo = place<QLineEdit>(panGrupo, "edtNmGrupo", { 283, 3, 208, 21 }, font8);
    makeDisplayOnly(edtNmGrupo);

    Bevel1 = place<TBevel>(grbDadosRel, "Bevel1", { 2, 68, 495, 6 });
    Bevel1->setShape(TBevel::Shape::TopLine);

    auto *notebook = place<TNotebook>(grbDadosRel, "ntbFilial", { 2, 74, 495, 27 });
    ntbFilial = notebook;
    QWidget *matriz = notebook->AddPage(QStringLiteral("Matriz"));
    matriz->setObjectName(QStringLiteral("Matriz"));
    lblfilial
        = fixedLabel(matriz, "lblfilial", { 6, 7, 57, 13 }, font9Bold, QStringLiteral("Filial"));
    rbtTodosFili = place<QRadioButton>(
        matriz, "rbtTodosFili", { 68, 7, 78, 17 }, font9Bold, QStringLiteral("Todas"));
    rbtListaFili = place<QRadioButton>(
        matriz, "rbtListaFili", { 208, 7, 67, 16 }, font9Bold, QStringLiteral("Lista"));
    rbtTodosFili->setChecked(true);
    sbtFilial = place<TButtonFlat>(matriz, "sbtFilial", { 277, 4, 21, 21 });
    makePickerButton(sbtFilial, false, false);
    // What the branch list holds, in the room right of its picker button.
    lblResumoFili = fixedLabel(matriz, "lblResumoFili", { 304, 8, 186, 13 }, font8, QString());

    Bevel2 = place<TBevel>(grbDadosRel, "Bevel2", { 2, 101, 495, 5 });
    Bevel2->setShape(TBevel::Shape::BottomLine);
}

void TfrmPesqConsProd::buildDateBox()
{
    grbData = place<QGroupBox>(
        grbDadosRel, "grbData", { 4, 106, 194, 63 }, font8Bold, QStringLiteral("Data"));
    depDataInic = place<TDateEditPlus>(grbData, "depDataInic", { 46, 11, 100, 21 }, font9);
    depDataFina = place<TDateEditPlus>(grbData, "depDataFina", { 46, 36, 100, 21 }, font9);
    lblDataInic = fixedLabel(
        grbData, "lblDataInic", { 6, 14, 57, 13 }, parentFont, QStringLiteral("de"), depDataInic);
    lblDataFina = fixedLabel(
        grbData, "lblDataFina", { 6, 39, 57, 13 }, parentFont, QStringLiteral("até"), depDataFina);
    // The labels are wider than the gap before the editors: keep the editors on top.
    depDataInic->raise();
    depDataFina->raise();
    edtDataInic = place<QLineEdit>(grbData, "edtDataInic", { 148, 11, 40, 21 }, font9);
    edtDataFina = place<QLineEdit>(grbData, "edtDataFina", { 148, 36, 40, 21 }, font9);
    for (TDateEditPlus *editor : { depDataInic, depDataFina })
        setDateEditorDefaults(editor);
    for (QLineEdit *weekday : { edtDataInic, edtDataFina })
        makeDisplayOnly(weekday);
    // The named periods' menu, between the captions and left of the editors.
    sbtPeriodo = place<TButtonFlat>(grbData, "sbtPeriodo", { 26, 24, 18, 21 });
    sbtPeriodo->setArrowType(Qt::DownArrow);
    sbtPeriodo->SetFlat(true);
    sbtPeriodo->SetHint(QStringLiteral("Períodos"));
    sbtPeriodo->SetHintDetail(
        QStringLiteral(" (F7 na data): hoje, esta semana, o próximo mês... a partir da data de "
                       "processamento"));
}

// Services and products: all, or a list chosen with the picker button.
void TfrmPesqConsProd::buildListBoxes()
{
    grbServ = place<QGroupBox>(
        grbDadosRel, "grbServ", { 202, 106, 171, 63 }, font9Bold, QStringLiteral("Serviço"));
    rbtTodosServ = place<QRadioButton>(
        grbServ, "rbtTodosServ", { 6, 14, 78, 17 }, parentFont, QStringLiteral("Todos"));
    rbtListaServ = place<QRadioButton>(
        grbServ, "rbtListaServ", { 6, 39, 60, 16 }, parentFont, QStringLiteral("Lista"));
    rbtTodosServ->setChecked(true);
    sbtServico = place<TButtonFlat>(grbServ, "sbtServico", { 80, 36, 17, 21 });
    makePickerButton(sbtServico, false, true);
    sbtServico->SetHintDetail(QStringLiteral(" (F6 ou F9 em \"Lista\"): escolhe os serviços"));
    // What the service list holds, right of its picker button as the branches'.
    lblResumoServ = fixedLabel(grbServ, "lblResumoServ", { 101, 40, 67, 13 }, font8, QString());

    grbProd = place<QGroupBox>(
        grbDadosRel, "grbProd", { 377, 106, 117, 63 }, font9Bold, QStringLiteral("Produto"));
    rbtTodosProd = place<QRadioButton>(
        grbProd, "rbtTodosProd", { 6, 14, 78, 17 }, parentFont, QStringLiteral("Todos"));
    rbtListaProd = place<QRadioButton>(
        grbProd, "rbtListaProd", { 6, 39, 60, 16 }, parentFont, QStringLiteral("Lista"));
    rbtListaProd->setChecked(true);
    sbtProduto = place<TButtonFlat>(grbProd, "sbtProduto", { 80, 36, 17, 21 });
    makePickerButton(sbtProduto, true, true);
    sbtProduto->SetHintDetail(QStringLiteral(" (F6 ou F9 em \"Lista\"): escolhe os produtos"));
    // What the product list holds. The box has no room right of its picker
    // button, so the count sits on two lines right of "Todos", above the
    // button. Products start on "Lista" with nothing picked.
    lblResumoProd
        = fixedLabel(grbProd, "lblResumoProd", { 62, 11, 52, 24 }, font7, QStringLiteral("nenhum"));
    lblResumoProd->setAlignment(Qt::AlignRight | Qt::AlignTop);
    lblResumoProd->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TfrmPesqConsProd::buildDishBox()
{
    grbPrato = place<QGroupBox>(
        grbDadosRel, "grbPrato", { 4, 169, 369, 63 }, font9Bold, QStringLiteral("Prato"));
    medPratoIni = place<TMaskEdit>(grbPrato, "medPratoIni", { 41, 12, 100, 21 }, font9);
    medPratoFin = place<TMaskEdit>(grbPrato, "medPratoFin", { 41, 37, 100, 21 }, font9);
    Label2 = fixedLabel(
        grbPrato, "Label2", { 6, 15, 35, 13 }, font9Bold, QStringLiteral("de"), medPratoIni);
    Label3 = fixedLabel(grbPrato, "Label3", { 6, 40, 35, 13 }, font9Bold, QStringLiteral("até"));
    BtnPratoIni = place<TBtnPesquisa>(grbPrato, "BtnPratoIni", { 146, 12, 21, 21 });
    BtnPratoFin = place<TBtnPesquisa>(grbPrato, "BtnPratoFin", { 146, 36, 21, 21 });
    BtnPratoIni->SetAssociate(medPratoIni);
    BtnPratoFin->SetAssociate(medPratoFin);
    for (TBtnPesquisa *button : { BtnPratoIni, BtnPratoFin }) {
        button->SetTitle(QStringLiteral("Prato"));
        button->SetEmptyError(QStringLiteral("Não há prato cadastrado."));
        button->SetDescription(QStringLiteral("lista os pratos"));
    }
    edtNmPratoIni = place<QLineEdit>(grbPrato, "edtNmPratoIni", { 172, 12, 190, 21 }, font9);
    edtNmPratoFin = place<QLineEdit>(grbPrato, "edtNmPratoFin", { 172, 37, 190, 21 }, font9);
    for (QLineEdit *name : { edtNmPratoIni, edtNmPratoFin })
        makeDisplayOnly(name);
}

void TfrmPesqConsProd::buildOrderAndKinds()
{
    rdgOrdena = place<TRadioGroup>(
        grbDadosRel, "rdgOrdena", { 377, 169, 117, 63 }, font8Bold, QStringLiteral("Ordenação"));
    rdgOrdena->SetItems({ QStringLiteral("Código"), QStringLiteral("Alfabética") });
    rdgOrdena->SetItemIndex(0);

    grbTipoCons = place<QGroupBox>(grbDadosRel, "grbTipoCons", { 5, 232, 489, 43 }, font8Bold,
        QStringLiteral("Tipo de Consumo"));
    chkCardapio = place<QCheckBox>(
        grbTipoCons, "chkCardapio", { 68, 18, 74, 17 }, parentFont, QStringLiteral("Cardápio"));
    chkPercapita = place<QCheckBox>(
        grbTipoCons, "chkPercapita", { 219, 18, 86, 17 }, parentFont, QStringLiteral("Per Capita"));
    chkFixo = place<QCheckBox>(
        grbTipoCons, "chkFixo", { 377, 18, 56, 17 }, parentFont, QStringLiteral("Fixo"));
    for (QCheckBox *kind : { chkCardapio, chkPercapita, chkFixo })
        kind->setChecked(true);
}

// Two list boxes that no operation fills or reads, kept hidden on the command bar.
void TfrmPesqConsProd::buildCommandBarLists()
{
    lsbCdPossiveis = place<QListWidget>(panMenu, "lsbCdPossiveis", { 12, 140, 26, 13 });
    lsbCdEscolhidos = place<QListWidget>(panMenu, "lsbCdEscolhidos", { 13, 156, 28, 21 });
    setHiddenList(lsbCdPossiveis);
    setHiddenList(lsbCdEscolhidos);
}

// The command bar, then the filter area: the report band, the group of
// branches, the branch choice, dates, services, ordering, dishes, kinds of
// consumption and products; inside each container in the order of its
// controls' places.
void TfrmPesqConsProd::buildTabOrder()
{
    chainTabOrder({
        panMenu,
        panHelp,
        panBotoes,
        lsbCdPossiveis,
        lsbCdEscolhidos,
        grbDadosRel,
        panRelat,
        cbbReportNames,
        sbtFiltros,
        panGrupo,
        medCdGrupo,
        edtNmGrupo,
        ntbFilial,
        ntbFilial->widget(0),
        rbtTodosFili,
        rbtListaFili,
        grbData,
        depDataInic,
        depDataFina,
        edtDataFina,
        edtDataInic,
        grbServ,
        rbtTodosServ,
        rbtListaServ,
        rdgOrdena,
        rdgOrdena->button(0),
        rdgOrdena->button(1),
        grbPrato,
        medPratoIni,
        medPratoFin,
        edtNmPratoIni,
        edtNmPratoFin,
        grbTipoCons,
        chkCardapio,
        chkPercapita,
        chkFixo,
        grbProd,
        rbtTodosProd,
        rbtListaProd,
    });
    // Each all-or-list choice is one stop, on its checked option.
    makeRadioTabStop({ rbtTodosFili, rbtListaFili });
    makeRadioTabStop({ rbtTodosServ, rbtListaServ });
    makeRadioTabStop({ rbtTodosProd, rbtListaProd });
}

// The form keeps its stored place in the MDI area (or on the screen) and its
// fixed single border: the window cannot be resized.
void TfrmPesqConsProd::showEvent(QShowEvent *event)
{
    TfrmDadosGerRel::showEvent(event);
    if (m_placed)
        return;
    m_placed = true;
    if (QMdiSubWindow *child = MdiChild()) {
        child->adjustSize();
        child->setFixedSize(child->size());
        child->move(storedPosition);
    } else {
        move(storedPosition);
    }
}
