#include "platform/reports/ReportDesigner.h"

#include "platform/reports/ReportDesignerFieldList.h"
#include "platform/reports/ReportDesignerPage.h"
#include "platform/reports/ReportDesignerPreview.h"
#include "platform/reports/ReportDesignerProperties.h"
#include "platform/reports/ReportDesignerStructure.h"
#include "platform/reports/ReportDesignerTable.h"
#include "platform/reports/ReportError.h"
#include "platform/reports/ReportStore.h"
#include "platform/widgets/WidgetGuard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QUndoCommand>
#include <QUndoStack>
#include <QUndoView>
#include <QVBoxLayout>
#include <utility>

namespace {

// Choice texts, in the order of their enums.
const QStringList alignChoices { QStringLiteral("Esquerda"), QStringLiteral("Centro"),
    QStringLiteral("Direita") };
// The index in this list is cast to ReportTotal when a column is collected, and the enum's value
// is used as the index when it is loaded. A text moved here without the enum would change the
// meaning of existing definitions.
const QStringList totalChoices { QStringLiteral("Nenhum"), QStringLiteral("Soma"),
    QStringLiteral("Contagem") };
// Only the position counts, not the text: choosing "Decimal" gives index 2, which
// collectParameters() turns into ReportParamType(2).
const QStringList typeChoices { QStringLiteral("Texto"), QStringLiteral("Inteiro"),
    QStringLiteral("Decimal"), QStringLiteral("Data") };
// Index of ReportItem::Kind. collectItems() demands a field name only for the kind that compares
// equal to Kind::Field, so the order here also decides which rows get that check.
const QStringList kindChoices { QStringLiteral("Texto"), QStringLiteral("Campo"),
    QStringLiteral("Linha") };
// In the order of ReportDefinition::bandKinds.
const QStringList bandChoices { QStringLiteral("Título"), QStringLiteral("Filtros"),
    QStringLiteral("Cabeçalho de página"), QStringLiteral("Sumário"),
    QStringLiteral("Rodapé de página") };
// No filters band, then the places of ReportFiltersPlace in order.
const QStringList filtersChoices { QStringLiteral("Não impressa"),
    QStringLiteral("Na primeira página, após o título"),
    QStringLiteral("No alto de todas as páginas"), QStringLiteral("No fim do relatório") };

using Column = ReportDesignerTable::Column;
using Kind = ReportDesignerTable::Kind;

// Column positions in the parameters table. Each of these enums has to follow the order of the
// column list given to its table in the constructor, since cells are read and written by these
// numbers.
enum ParamColumn { ParamName, ParamType, ParamDefault, ParamCaption };
// Shared by the printed columns and the export columns, which are built from one column list and
// go through the same fillColumns() and collectColumns().
enum ColumnColumn { ColField, ColCaption, ColWidth, ColAlign, ColFormat, ColTotal, ColTotalBy };
enum GroupColumn {
    GroupField,
    GroupCaption,
    GroupHeader,
    GroupFooter,
    GroupNewPage,
    GroupRepeat,
    GroupKeep
};
// Positions in the small table below the groups, which is collected by collectGroups() and not by
// a method of its own.
enum TotalsByColumn { TotalsByField, TotalsByCaption };
// Positions in the items table. The five measures from ItemX to ItemHeight and ItemFontSize pass
// through numberAt(); the rest are read as text, choice or check.
enum ItemColumn {
    ItemBand,
    ItemKind,
    ItemText,
    ItemField,
    ItemFormat,
    ItemX,
    ItemY,
    ItemWidth,
    ItemHeight,
    ItemAlign,
    ItemBold,
    ItemFontSize
};
// The two SQL texts of a query are stored under these roles in the name cell of its row, so the
// table itself holds them and no separate list has to be kept in step with the rows.
constexpr int sqliteRole = Qt::UserRole;
constexpr int postgresqlRole = Qt::UserRole + 1;

// Writes a measure for a table cell with up to ten significant digits and no trailing zeros: 30
// gives "30" and 12.5 gives "12.5". QString::number uses a point as the decimal mark whatever the
// user's locale.
QString number(double value)
{
    return QString::number(value, 'g', 10);
}

// Makes a spin box for millimetres. The box limits and rounds what is put in it: with a maximum of
// 100, a loaded 12.34 becomes 12.3 and 150 becomes 100, and that is the value collected later.
QDoubleSpinBox *lengthBox(QWidget *parent, double maximum)
{
    auto *box = new QDoubleSpinBox(parent);
    box->setRange(0, maximum);
    box->setDecimals(1);
    box->setSuffix(QStringLiteral(" mm"));
    return box;
}

constexpr auto &bandKinds = ReportDefinition::bandKinds;
constexpr int tablesEditId = 1;

} // namespace

// One edit of the report: the whole definition before and after it. Edits
// typed into one field of the tables in a row merge into one.
class ReportDesigner::Edit : public QUndoCommand
{
public:
    // `fromTables`: typed into the tables, which show it already; edits with
    // the same `mergeKey` (the field typed into) merge.
    Edit(ReportDesigner *designer, ReportDefinition before, ReportDefinition after,
        const QString &text, bool fromTables, QObject *mergeKey = nullptr)
        : QUndoCommand(text)
        , m_designer(designer)
        , m_before(std::move(before))
        , m_after(std::move(after))
        , m_source(mergeKey)
        , m_tablesShowIt(fromTables)
    { }

    int id() const override { return m_source ? tablesEditId : -1; }

    bool mergeWith(const QUndoCommand *other) override
    {
        const auto *edit = static_cast<const Edit *>(other);
        if (edit->m_source != m_source)
            return false;
        m_after = edit->m_after;
        return true;
    }

    void redo() override
    {
        // An edit typed into the tables is there already: only the page follows.
        m_designer->apply(m_after, !std::exchange(m_tablesShowIt, false));
    }

    void undo() override { m_designer->apply(m_before, true); }

private:
    ReportDesigner *m_designer;
    ReportDefinition m_before;
    ReportDefinition m_after;
    QObject *m_source;
    bool m_tablesShowIt;
};

ReportDesigner::ReportDesigner(const QString &code, const QString &name,
    const ReportDefinition &def, const QSqlDatabase &db, QWidget *parent)
    : QDialog(parent)
    , m_code(code)
    , m_db(db)
{
    setWindowTitle(tr("Editor de relatório - %1").arg(code));
    resize(900, 600);

    m_pages = new QTabWidget(this);
    m_params = new ReportDesignerTable(
        { { tr("Nome"), Kind::Text, {}, QString(), 160 },
            { tr("Tipo"), Kind::Choice, typeChoices, typeChoices.first(), 90 },
            { tr("Padrão"), Kind::Text, {}, QString(), 120 },
            { tr("Descrição"), Kind::Text, {}, QString(), 200 } },
        this);
    const QList<ReportDesignerTable::Column> columnShape {
        { tr("Campo"), Kind::Text, {}, QString(), 130 },
        { tr("Título"), Kind::Text, {}, QString(), 160 },
        { tr("Largura (mm)"), Kind::Number, {}, QStringLiteral("30"), 90 },
        { tr("Alinhamento"), Kind::Choice, alignChoices, alignChoices.first(), 90 },
        { tr("Formato"), Kind::Text, {}, QString(), 100 },
        { tr("Total"), Kind::Choice, totalChoices, totalChoices.first(), 90 },
        { tr("Total por"), Kind::Text, {}, QString(), 100 },
    };
    m_columns = new ReportDesignerTable(columnShape, this);
    // The columns of the spreadsheet files, one per field (none: as printed).
    m_exportColumns = new ReportDesignerTable(columnShape, this);
    m_groups = new ReportDesignerTable(
        { { tr("Campo"), Kind::Text, {}, QString(), 130 },
            { tr("Título"), Kind::Text, {}, QString(), 120 },
            { tr("Cabeçalho"), Kind::Text, {}, QString(), 220 },
            { tr("Rodapé"), Kind::Text, {}, QString(), 160 },
            { tr("Nova página"), Kind::Check, {}, QString(), 90 },
            { tr("Repetir na continuação"), Kind::Check, {}, QString(), 140 },
            { tr("Manter com a linha seguinte"), Kind::Check, {}, QStringLiteral("1"), 160 } },
        this);
    m_totalsBy = new ReportDesignerTable({ { tr("Campo"), Kind::Text, {}, QString(), 130 },
                                             { tr("Texto"), Kind::Text, {}, QString(), 320 } },
        this);
    // Two tables on one page: the second's buttons take other Alt letters.
    m_totalsBy->setButtonTexts({ tr("I&nserir"), tr("Exc&luir"), tr("S&ubir"), tr("&Descer") });
    m_items = new ReportDesignerTable(
        { { tr("Faixa"), Kind::Choice, bandChoices, bandChoices.first(), 130 },
            { tr("Tipo"), Kind::Choice, kindChoices, kindChoices.first(), 70 },
            { tr("Texto"), Kind::Text, {}, QString(), 200 },
            { tr("Campo"), Kind::Text, {}, QString(), 100 },
            { tr("Formato"), Kind::Text, {}, QString(), 80 },
            { tr("X"), Kind::Number, {}, QStringLiteral("0"), 50 },
            { tr("Y"), Kind::Number, {}, QStringLiteral("0"), 50 },
            { tr("Largura"), Kind::Number, {}, QStringLiteral("40"), 60 },
            { tr("Altura"), Kind::Number, {}, QStringLiteral("5"), 60 },
            { tr("Alinhamento"), Kind::Choice, alignChoices, alignChoices.first(), 90 },
            { tr("Negrito"), Kind::Check, {}, QString(), 70 },
            { tr("Fonte (pt)"), Kind::Number, {}, QStringLiteral("0"), 70 } },
        this);

    auto *groupsPage = new QWidget(this);
    auto *groupsLayout = new QVBoxLayout(groupsPage);
    groupsLayout->addWidget(m_groups, 2);
    auto *totalsByLabel = new QLabel(
        tr("&Totais no fim do relatório, um bloco por valor do campo (o texto é avaliado na "
           "primeira linha de cada valor):"),
        groupsPage);
    totalsByLabel->setWordWrap(true);
    totalsByLabel->setBuddy(m_totalsBy->table());
    groupsLayout->addWidget(totalsByLabel);
    groupsLayout->addWidget(m_totalsBy, 1);

    auto *itemsPage = new QWidget(this);
    auto *itemsLayout = new QVBoxLayout(itemsPage);
    m_filtersPlace = new QComboBox(itemsPage);
    m_filtersPlace->addItems(filtersChoices);
    m_filtersCaptionWidth = lengthBox(itemsPage, 200);
    auto *filtersLabel = new QLabel(tr("Faixa de fi&ltros:"), itemsPage);
    filtersLabel->setBuddy(m_filtersPlace);
    auto *filtersWidthLabel = new QLabel(tr("Largura &dos rótulos:"), itemsPage);
    filtersWidthLabel->setBuddy(m_filtersCaptionWidth);
    auto *filtersRow = new QHBoxLayout;
    filtersRow->addWidget(filtersLabel);
    filtersRow->addWidget(m_filtersPlace);
    filtersRow->addWidget(filtersWidthLabel);
    filtersRow->addWidget(m_filtersCaptionWidth);
    m_pageHeaderFrom = new QSpinBox(itemsPage);
    m_pageHeaderFrom->setRange(1, 9999);
    auto *pageHeaderLabel = new QLabel(tr("Cabeçalho de página a par&tir da página:"), itemsPage);
    pageHeaderLabel->setBuddy(m_pageHeaderFrom);
    filtersRow->addWidget(pageHeaderLabel);
    filtersRow->addWidget(m_pageHeaderFrom);
    filtersRow->addStretch(1);
    itemsLayout->addLayout(filtersRow);
    itemsLayout->addWidget(m_items, 1);
    auto *itemsHelp = new QLabel(
        tr("Textos aceitam expressões entre chaves: {PAGE}, {PAGES}, {DATE}, {TIME}, "
           "{TITLE}, um parâmetro ou campo ({NOME} ou {NOME:formato}) e {CONSULTA.CAMPO}. "
           "{NOME?texto|outro} mostra o texto quando o valor não está em branco. "
           "A faixa de filtros lista os parâmetros de filtro que têm valor (P_FILTRO_*, "
           "P_OPERADOR, P_FILIAL_SESSAO), com a descrição de cada um, e seus itens depois. "
           "Medidas em milímetros, a partir do canto da faixa."),
        itemsPage);
    itemsHelp->setWordWrap(true);
    itemsLayout->addWidget(itemsHelp);

    m_pages->addTab(buildGeneralPage(), tr("&Geral"));
    m_pages->addTab(m_params, tr("&Parâmetros"));
    m_pages->addTab(buildQueriesPage(), tr("C&onsultas"));
    m_pages->addTab(m_columns, tr("&Colunas"));
    m_pages->addTab(groupsPage, tr("G&rupos"));
    m_pages->addTab(m_exportColumns, tr("E&xportação"));
    m_pages->addTab(itemsPage, tr("&Faixas"));

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setWordWrap(true);
    auto *previewButton = new QPushButton(tr("&Visualizar (F8)"), this);
    auto *saveButton = new QPushButton(tr("&Salvar (Ctrl+S)"), this);
    auto *closeButton = new QPushButton(tr("Fechar (Esc)"), this);
    previewButton->setAutoDefault(false);
    saveButton->setAutoDefault(false);
    closeButton->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_status, 1);
    buttons->addWidget(previewButton);
    buttons->addWidget(saveButton);
    buttons->addWidget(closeButton);

    m_undo = new QUndoStack(this);
    auto *undo = m_undo->createUndoAction(this, tr("Desfazer"));
    undo->setShortcut(QKeySequence::Undo);
    auto *redo = m_undo->createRedoAction(this, tr("Refazer"));
    redo->setShortcuts({ QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence::Redo });
    addAction(undo);
    addAction(redo);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(buildSidePanel());
    splitter->addWidget(buildPageView());
    // The tables scroll rather than widen the dialog past a small screen.
    auto *pagesScroll = new QScrollArea(splitter);
    pagesScroll->setWidget(m_pages);
    pagesScroll->setWidgetResizable(true);
    pagesScroll->setFrameShape(QFrame::NoFrame);
    splitter->addWidget(pagesScroll);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 3);
    splitter->setStretchFactor(2, 2);
    splitter->setSizes({ 250, 700, 490 });
    resize(1440, 860);
    if (const QScreen *shown = screen()) { // never larger than the screen
        const QSize room = shown->availableGeometry().size() * 0.96;
        resize(std::min(width(), room.width()), std::min(height(), room.height()));
    }

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);

    connect(previewButton, &QPushButton::clicked, this,
        [this] { krdwidgets::guard([this] { preview(); }); });
    connect(
        saveButton, &QPushButton::clicked, this, [this] { krdwidgets::guard([this] { save(); }); });
    connect(closeButton, &QPushButton::clicked, this, &ReportDesigner::reject);
    auto *previewKey = new QShortcut(QKeySequence(Qt::Key_F8), this);
    connect(previewKey, &QShortcut::activated, this,
        [this] { krdwidgets::guard([this] { preview(); }); });
    auto *saveKey = new QShortcut(QKeySequence::Save, this);
    connect(
        saveKey, &QShortcut::activated, this, [this] { krdwidgets::guard([this] { save(); }); });
    connect(m_queries->table(), &QTableWidget::currentCellChanged, this,
        [this](int row) { showQueryOfRow(row); });
    connect(m_queries, &ReportDesignerTable::rowsChanged, this,
        [this] { showQueryOfRow(m_queries->table()->currentRow()); });
    connect(m_sqlite, &QPlainTextEdit::textChanged, this,
        [this] { keepQueryEdit(sqliteRole, m_sqlite->toPlainText()); });
    connect(m_postgresql, &QPlainTextEdit::textChanged, this,
        [this] { keepQueryEdit(postgresqlRole, m_postgresql->toPlainText()); });

    m_name->setText(name);
    m_loading = true;
    load(def);
    m_loading = false;
    m_def = def;
    m_queriesAsOpened = def.queries;
    m_page->setDefinition(def);
    m_structure->showPage(*m_page);
    m_preview->schedule(def);
    m_fieldList->setTarget(m_page);
    m_fieldList->read(def, m_db);
    refreshVersions();
    watchEdits();
    m_savedJson = currentJson();
    m_name->setFocus();
}

QWidget *ReportDesigner::buildPageView()
{
    auto *panel = new QWidget(this);
    m_page = new ReportDesignerPage(panel);
    m_page->setObjectName(QStringLiteral("designerPage"));
    // A tool bar: what does not fit goes behind its extension button.
    auto *bar = new QToolBar(panel);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const auto button = [&](const QString &text, const QString &tip, auto action) {
        QAction *added = bar->addAction(text);
        added->setToolTip(tip);
        connect(added, &QAction::triggered, this, action);
    };
    using Zoom = ReportDesignerPage::Zoom;
    button(tr("Largura"), tr("Zoom: a largura da página"),
        [this] { m_page->setZoom(Zoom::FitWidth); });
    button(tr("Página"), tr("Zoom: a página inteira"), [this] { m_page->setZoom(Zoom::FitPage); });
    button(tr("100 %"), tr("Zoom: tamanho real"), [this] { m_page->setZoom(Zoom::Actual); });
    bar->addSeparator();
    button(tr("Desfazer"), tr("Desfazer (Ctrl+Z)"), [this] { m_undo->undo(); });
    button(tr("Refazer"), tr("Refazer (Ctrl+Shift+Z)"), [this] { m_undo->redo(); });
    bar->addSeparator();
    button(
        tr("Alinhar"), tr("Alinhar à esquerda do último clicado"), [this] { m_page->alignLeft(); });
    button(tr("Mesma largura"), tr("Dar a largura do último clicado"),
        [this] { m_page->sameWidth(); });
    button(tr("Ajustar à largura"), tr("Ajustar as colunas à largura útil da página (Ctrl+L)"),
        [this] { krdwidgets::guard([this] { fitColumnsToWidth(); }); });
    m_page->setToolTip(tr("Ctrl+clique ou arrasto: selecionar vários; Alt: sem a grade de 1 mm; "
                          "setas: 0,5 mm (Shift: 5 mm); Del: excluir; Ctrl+roda: zoom"));
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(m_page, 1);

    connect(m_page, &ReportDesignerPage::edited, this,
        [this](const ReportDefinition &def, const QString &what) { applyEdit(def, what); });
    connect(m_page, &ReportDesignerPage::selectionChanged, this, [this] {
        m_structure->selectKeys(m_page->selection());
        m_properties->showSelection(m_def, m_page->selection());
        showSelectionInTables();
    });
    connect(m_page, &ReportDesignerPage::stripClicked, this, [this](int index) {
        // What the page draws on its own is edited in the tables.
        using Strip = ReportDesignerPage::Strip;
        const Strip &strip = m_page->strips().at(index);
        if (strip.kind == Strip::Kind::GroupHeader || strip.kind == Strip::Kind::GroupFooter) {
            m_pages->setCurrentWidget(m_groups->parentWidget());
            m_groups->focusCell(
                strip.group, strip.kind == Strip::Kind::GroupHeader ? GroupHeader : GroupFooter);
        } else if (strip.kind == Strip::Kind::Totals) {
            m_pages->setCurrentIndex(0);
            m_totalCaption->setFocus();
        }
    });
    auto *fit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), this);
    connect(fit, &QShortcut::activated, this,
        [this] { krdwidgets::guard([this] { fitColumnsToWidth(); }); });
    return panel;
}

QWidget *ReportDesigner::buildSidePanel()
{
    auto *side = new QTabWidget(this);
    side->setMinimumWidth(210);
    side->setUsesScrollButtons(true);
    m_fieldList = new ReportDesignerFieldList(side);
    m_fieldList->setObjectName(QStringLiteral("designerFields"));
    auto *fieldsPage = new QWidget(side);
    auto *fieldsLayout = new QVBoxLayout(fieldsPage);
    fieldsLayout->setContentsMargins(2, 2, 2, 2);
    fieldsLayout->addWidget(m_fieldList, 1);
    auto *reread = new QPushButton(tr("Ler os campos"), fieldsPage);
    reread->setAutoDefault(false);
    reread->setToolTip(tr("Lê de novo os campos da primeira consulta, como está agora"));
    fieldsLayout->addWidget(reread);
    connect(reread, &QPushButton::clicked, this, [this] { m_fieldList->read(m_def, m_db); });
    side->addTab(fieldsPage, tr("Campos"));

    m_structure = new ReportDesignerStructure(side);
    side->addTab(m_structure, tr("Estrutura"));
    connect(m_structure, &ReportDesignerStructure::keysSelected, this,
        [this](const QList<ReportDesignerPage::Key> &keys) { m_page->select(keys); });

    m_preview = new ReportDesignerPreview(side);
    m_preview->setDatabase(m_db);
    connect(m_preview, &ReportDesignerPreview::renewEnded, this, [this] {
        if (std::exchange(m_closeAfterPreview, false))
            QTimer::singleShot(0, this, &ReportDesigner::reject);
    });
    side->addTab(m_preview, tr("Visualização"));

    auto *history = new QUndoView(m_undo, side);
    history->setEmptyLabel(tr("<aberto>"));
    side->addTab(history, tr("Histórico"));

    auto *versionsPage = new QWidget(side);
    m_versions = new QTableWidget(0, 3, versionsPage);
    m_versions->setHorizontalHeaderLabels({ tr("Versão"), tr("Salva em"), tr("Operador") });
    m_versions->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_versions->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_versions->setSelectionMode(QAbstractItemView::SingleSelection);
    m_versions->verticalHeader()->hide();
    m_versions->horizontalHeader()->setStretchLastSection(true);
    auto *restore = new QPushButton(tr("Restaurar"), versionsPage);
    restore->setAutoDefault(false);
    restore->setToolTip(
        tr("Traz a versão escolhida para o editor; Salvar a grava como nova versão"));
    auto *versionsLayout = new QVBoxLayout(versionsPage);
    versionsLayout->setContentsMargins(2, 2, 2, 2);
    versionsLayout->addWidget(m_versions, 1);
    versionsLayout->addWidget(restore);
    connect(restore, &QPushButton::clicked, this,
        [this] { krdwidgets::guard([this] { restoreVersion(m_versions->currentRow()); }); });
    side->addTab(versionsPage, tr("Versões"));

    // Under the tabs, the properties of what is selected on the page.
    m_properties = new ReportDesignerProperties(this);
    connect(m_properties, &ReportDesignerProperties::edited, this,
        [this](const ReportDefinition &def, const QString &what, QObject *source) {
            m_undo->push(new Edit(this, m_def, def, what, false, source));
        });
    auto *column = new QSplitter(Qt::Vertical, this);
    column->addWidget(side);
    column->addWidget(m_properties);
    column->setStretchFactor(0, 3);
    column->setStretchFactor(1, 2);
    return column;
}

// Every editor of the tables turns its edits into undoable edits.
void ReportDesigner::watchEdits()
{
    const auto edited
        = [this](QObject *source) { return [this, source] { tablesEdited(source); }; };
    for (QLineEdit *edit : m_pages->findChildren<QLineEdit *>()) {
        if (edit == m_name || qobject_cast<QAbstractSpinBox *>(edit->parent())
            || qobject_cast<QComboBox *>(edit->parent()))
            continue; // the name is no part of the definition; boxes report their own
        connect(edit, &QLineEdit::textEdited, this, edited(edit));
    }
    for (QComboBox *box : m_pages->findChildren<QComboBox *>())
        connect(box, &QComboBox::activated, this, edited(box));
    for (QDoubleSpinBox *box : m_pages->findChildren<QDoubleSpinBox *>())
        connect(box, &QDoubleSpinBox::valueChanged, this, edited(box));
    for (QCheckBox *box : m_pages->findChildren<QCheckBox *>())
        connect(box, &QCheckBox::toggled, this, edited(box));
    for (QPlainTextEdit *edit : { m_sqlite, m_postgresql })
        connect(edit, &QPlainTextEdit::textChanged, this, edited(edit));
    for (ReportDesignerTable *table :
        { m_params, m_queries, m_columns, m_exportColumns, m_groups, m_totalsBy, m_items }) {
        connect(table->table(), &QTableWidget::itemChanged, this, edited(table));
        connect(table, &ReportDesignerTable::rowsChanged, this, edited(nullptr));
        connect(table->table(), &QTableWidget::currentCellChanged, this,
            [this, table](int row) { selectFromTable(table, row); });
    }
}

void ReportDesigner::tablesEdited(QObject *source)
{
    if (m_loading)
        return;
    bool ok = false;
    m_quiet = true;
    ReportDefinition def = definition(&ok);
    m_quiet = false;
    if (!ok || def.toJson() == m_def.toJson())
        return;
    // Inserted, removed or moved rows (no source) are edits of their own.
    m_undo->push(new Edit(this, m_def, std::move(def), tr("Editar nas tabelas"), true, source));
}

void ReportDesigner::applyEdit(const ReportDefinition &def, const QString &what)
{
    m_undo->push(new Edit(this, m_def, def, what, false));
}

void ReportDesigner::apply(const ReportDefinition &def, bool reloadTables)
{
    m_def = def;
    if (reloadTables) {
        const int page = m_pages->currentIndex();
        const int query = m_queries->table()->currentRow();
        m_loading = true;
        m_syncing = true;
        clearTables();
        load(def);
        if (query >= 0 && query < m_queries->rowCount()) {
            m_queries->table()->setCurrentCell(query, 0);
            showQueryOfRow(query);
        }
        m_pages->setCurrentIndex(page);
        m_syncing = false;
        m_loading = false;
    }
    m_page->setDefinition(def);
    m_structure->showPage(*m_page);
    m_properties->showSelection(m_def, m_page->selection());
    m_preview->schedule(def);
}

void ReportDesigner::clearTables()
{
    for (ReportDesignerTable *table :
        { m_params, m_queries, m_columns, m_exportColumns, m_groups, m_totalsBy, m_items })
        table->clear();
}

// The row of the tables that holds what is selected on the page.
void ReportDesigner::showSelectionInTables()
{
    const QList<ReportDesignerPage::Key> keys = m_page->selection();
    if (keys.size() != 1 || m_syncing)
        return;
    const ReportDesignerPage::Key &key = keys.first();
    m_syncing = true;
    if (key.role == ReportDesignerPage::Key::Role::Column) {
        m_pages->setCurrentWidget(m_columns);
        m_columns->table()->setCurrentCell(key.index, ColCaption);
    } else {
        int row = key.index;
        for (const ReportDefinition::BandKind kind : bandKinds) {
            if (kind == key.band)
                break;
            row += int(m_def.band(kind).items.size());
        }
        m_pages->setCurrentWidget(m_items->parentWidget());
        m_items->table()->setCurrentCell(row, ItemText);
    }
    m_syncing = false;
}

void ReportDesigner::selectFromTable(ReportDesignerTable *table, int row)
{
    if (m_syncing || m_loading || row < 0)
        return;
    using Key = ReportDesignerPage::Key;
    m_syncing = true;
    if (table == m_columns && row < m_def.columns.size()) {
        m_page->select({ Key { Key::Role::Column, ReportDefinition::BandKind::Title, row } });
    } else if (table == m_items) {
        int index = row;
        for (const ReportDefinition::BandKind kind : bandKinds) {
            const int size = int(m_def.band(kind).items.size());
            if (index < size) {
                m_page->select({ Key { Key::Role::Item, kind, index } });
                break;
            }
            index -= size;
        }
    }
    m_syncing = false;
}

void ReportDesigner::refreshVersions()
{
    m_versions->setRowCount(0);
    if (reportName().isEmpty())
        return;
    QList<StoredReport> versions;
    try {
        versions = ReportStore(m_db).versions(m_code, reportName());
    } catch (const ReportError &) {
        return; // no stored reports to list (no connection): the list stays empty
    }
    const QLocale locale(QLocale::Portuguese, QLocale::Brazil);
    for (const StoredReport &version : versions) {
        const int row = m_versions->rowCount();
        m_versions->insertRow(row);
        auto *number = new QTableWidgetItem(
            version.version > 0 ? QString::number(version.version) : QStringLiteral("-"));
        number->setData(Qt::UserRole, version.id);
        m_versions->setItem(row, 0, number);
        m_versions->setItem(row, 1,
            new QTableWidgetItem(
                locale.toString(version.changedAt, QStringLiteral("dd/MM/yyyy HH:mm"))));
        m_versions->setItem(row, 2, new QTableWidgetItem(version.operatorCode));
    }
}

void ReportDesigner::restoreVersion(int row)
{
    const QTableWidgetItem *cell = row >= 0 ? m_versions->item(row, 0) : nullptr;
    if (!cell) {
        setStatus(tr("Escolha a versão a restaurar."), true);
        return;
    }
    const ReportDefinition def
        = ReportStore(m_db).loadVersion(cell->data(Qt::UserRole).toLongLong());
    m_undo->push(new Edit(this, m_def, def, tr("Restaurar a versão %1").arg(cell->text()), false));
    setStatus(
        tr("Versão %1 restaurada no editor: Salvar a grava como nova versão.").arg(cell->text()),
        false);
}

void ReportDesigner::fitColumnsToWidth()
{
    double total = 0;
    for (const ReportColumn &column : std::as_const(m_def.columns))
        total += column.width;
    const double room = m_def.page.contentWidth();
    if (m_def.columns.isEmpty() || total <= room + 0.01) {
        setStatus(
            tr("As colunas já cabem na largura útil da página (%1 mm).").arg(number(room)), false);
        return;
    }
    ReportDefinition def = m_def;
    double used = 0;
    for (qsizetype c = 0; c < def.columns.size(); ++c) {
        double &width = def.columns[c].width;
        width
            = c + 1 < def.columns.size() ? std::floor(width * room / total * 10) / 10 : room - used;
        used += width;
    }
    m_undo->push(new Edit(this, m_def, def, tr("Ajustar as colunas à largura"), false));
    setStatus(tr("Colunas ajustadas à largura útil da página (%1 mm).").arg(number(room)), false);
}

void ReportDesigner::useOneQueryText()
{
    const int row = m_queries->table()->currentRow();
    if (row < 0 || row >= m_def.queries.size())
        return;
    ReportDefinition def = m_def;
    ReportQuery &query = def.queries[row];
    const ReportQuery *opened = nullptr;
    for (const ReportQuery &candidate : std::as_const(m_queriesAsOpened)) {
        if (candidate.name == query.name)
            opened = &candidate;
    }
    // The text not edited since the report was opened is the stale one.
    if (opened && query.postgresql == opened->postgresql && query.sqlite != opened->sqlite)
        query.postgresql.clear();
    else if (opened && query.sqlite == opened->sqlite && query.postgresql != opened->postgresql)
        query.sqlite.clear();
    else
        query.postgresql.clear();
    m_undo->push(new Edit(this, m_def, def, tr("Um SQL para os dois bancos"), false));
    setStatus(
        tr("A consulta \"%1\" tem agora um só SQL para os dois bancos.").arg(query.name), false);
}

ReportDesigner::~ReportDesigner() = default;

QWidget *ReportDesigner::buildGeneralPage()
{
    auto *page = new QWidget(this);
    m_name = new QLineEdit(page);
    m_name->setMaxLength(80);
    m_title = new QLineEdit(page);
    m_paper = new QComboBox(page);
    m_paper->addItems(ReportPageSetup::sizeNames());
    m_orientation = new QComboBox(page);
    m_orientation->addItems({ tr("Retrato"), tr("Paisagem") });
    m_marginLeft = lengthBox(page, 100);
    m_marginTop = lengthBox(page, 100);
    m_marginRight = lengthBox(page, 100);
    m_marginBottom = lengthBox(page, 100);
    m_fontFamily = new QLineEdit(page);
    m_fontSize = new QDoubleSpinBox(page);
    m_fontSize->setRange(4, 72);
    m_fontSize->setDecimals(1);
    m_fontSize->setSuffix(QStringLiteral(" pt"));
    m_columnHeaders = new QCheckBox(tr("Títulos das colunas no alto de cada página"), page);
    m_totalCaption = new QLineEdit(page);
    m_noDataText = new QLineEdit(page);

    auto *margins = new QHBoxLayout;
    for (QDoubleSpinBox *box : { m_marginLeft, m_marginTop, m_marginRight, m_marginBottom })
        margins->addWidget(box);
    m_marginLeft->setToolTip(tr("Esquerda"));
    m_marginTop->setToolTip(tr("Superior"));
    m_marginRight->setToolTip(tr("Direita"));
    m_marginBottom->setToolTip(tr("Inferior"));

    auto *form = new QFormLayout(page);
    form->addRow(tr("&Nome:"), m_name);
    form->addRow(tr("Tít&ulo:"), m_title);
    form->addRow(tr("P&apel:"), m_paper);
    form->addRow(tr("Orien&tação:"), m_orientation);
    auto *marginsLabel = new QLabel(tr("&Margens (esq., sup., dir., inf.):"), page);
    marginsLabel->setBuddy(m_marginLeft);
    form->addRow(marginsLabel, margins);
    form->addRow(tr("Font&e:"), m_fontFamily);
    form->addRow(tr("Taman&ho da fonte:"), m_fontSize);
    form->addRow(QString(), m_columnHeaders);
    form->addRow(tr("Texto do tota&l geral:"), m_totalCaption);
    form->addRow(tr("Texto sem reg&istros:"), m_noDataText);
    return page;
}

QWidget *ReportDesigner::buildQueriesPage()
{
    auto *page = new QWidget(this);
    m_queries
        = new ReportDesignerTable({ { tr("Consulta"), Kind::Text, {}, QString(), 120 } }, page);
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_sqlite = new QPlainTextEdit(page);
    m_postgresql = new QPlainTextEdit(page);
    for (QPlainTextEdit *edit : { m_sqlite, m_postgresql }) {
        edit->setFont(fixed);
        edit->setTabChangesFocus(true);
        edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    }
    auto *sqliteLabel = new QLabel(tr("SQL para S&QLite (parâmetros como :NOME):"), page);
    sqliteLabel->setBuddy(m_sqlite);
    auto *postgresqlLabel
        = new QLabel(tr("SQL para Pos&tgreSQL, só se precisar de outro texto (em branco: o mesmo "
                        "do SQLite):"),
            page);
    postgresqlLabel->setBuddy(m_postgresql);
    auto *editors = new QVBoxLayout;
    editors->addWidget(sqliteLabel);
    editors->addWidget(m_sqlite, 1);
    editors->addWidget(postgresqlLabel);
    editors->addWidget(m_postgresql, 1);
    auto *help = new QLabel(
        tr("A primeira consulta fornece as linhas do relatório; as demais, só a primeira linha."),
        page);
    help->setWordWrap(true);
    auto *oneText = new QPushButton(tr("Um SQL para os dois (Ctrl+U)"), page);
    oneText->setAutoDefault(false);
    oneText->setToolTip(
        tr("Apaga a cópia que não foi alterada: o mesmo SQL serve aos dois bancos"));
    connect(oneText, &QPushButton::clicked, this,
        [this] { krdwidgets::guard([this] { useOneQueryText(); }); });
    auto *oneTextKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_U), this);
    connect(oneTextKey, &QShortcut::activated, this,
        [this] { krdwidgets::guard([this] { useOneQueryText(); }); });
    auto *foot = new QHBoxLayout;
    foot->addWidget(help, 1);
    foot->addWidget(oneText);
    editors->addLayout(foot);
    auto *layout = new QHBoxLayout(page);
    layout->addWidget(m_queries, 1);
    layout->addLayout(editors, 3);
    return page;
}

void ReportDesigner::load(const ReportDefinition &def)
{
    m_title->setText(def.title);
    m_paper->setCurrentIndex(std::max(0, int(ReportPageSetup::sizeNames().indexOf(def.page.size))));
    m_orientation->setCurrentIndex(def.page.landscape ? 1 : 0);
    m_marginLeft->setValue(def.page.marginLeft);
    m_marginTop->setValue(def.page.marginTop);
    m_marginRight->setValue(def.page.marginRight);
    m_marginBottom->setValue(def.page.marginBottom);
    m_fontFamily->setText(def.fontFamily);
    m_fontSize->setValue(def.fontSize);
    m_columnHeaders->setChecked(def.columnHeaders);
    m_totalCaption->setText(def.totalCaption);
    m_noDataText->setText(def.noDataText);

    for (const ReportParameter &param : def.parameters) {
        const int row = m_params->appendRow();
        m_params->setText(row, ParamName, param.name);
        m_params->setChoice(row, ParamType, int(param.type));
        m_params->setText(row, ParamDefault, param.defaultValue);
        m_params->setText(row, ParamCaption, param.caption);
    }
    for (const ReportQuery &query : def.queries) {
        const int row = m_queries->appendRow();
        m_queries->setText(row, 0, query.name);
        m_queries->item(row, 0)->setData(sqliteRole, query.sqlite);
        m_queries->item(row, 0)->setData(postgresqlRole, query.postgresql);
    }
    if (m_queries->rowCount() > 0)
        m_queries->table()->setCurrentCell(0, 0);
    showQueryOfRow(m_queries->table()->currentRow());
    fillColumns(m_columns, def.columns);
    fillColumns(m_exportColumns, def.exportColumns);
    for (const ReportGroup &group : def.groups) {
        const int row = m_groups->appendRow();
        m_groups->setText(row, GroupField, group.field);
        m_groups->setText(row, GroupCaption, group.caption);
        m_groups->setText(row, GroupHeader, group.header);
        m_groups->setText(row, GroupFooter, group.footer);
        m_groups->setChecked(row, GroupNewPage, group.newPage);
        m_groups->setChecked(row, GroupRepeat, group.repeatHeader);
        m_groups->setChecked(row, GroupKeep, group.keepWithNext);
    }
    for (const ReportTotalsBy &entry : def.totalsBy) {
        const int row = m_totalsBy->appendRow();
        m_totalsBy->setText(row, TotalsByField, entry.field);
        m_totalsBy->setText(row, TotalsByCaption, entry.caption);
    }
    m_filtersPlace->setCurrentIndex(def.filtersBand.shown ? int(def.filtersBand.place) + 1 : 0);
    m_filtersCaptionWidth->setValue(def.filtersBand.captionWidth);
    m_pageHeaderFrom->setValue(def.pageHeaderBand.fromPage);
    loadItems(def);
}

// Puts the items of all bands into one table, band after band, with the position in bandKinds as
// the band's choice. Rows of different bands that were mixed when saved therefore come back
// grouped by band, while the order inside each band stays.
void ReportDesigner::loadItems(const ReportDefinition &def)
{
    for (int b = 0; b < int(std::size(bandKinds)); ++b) {
        for (const ReportItem &item : def.band(bandKinds[b]).items) {
            const int row = m_items->appendRow();
            m_items->setChoice(row, ItemBand, b);
            m_items->setChoice(row, ItemKind, int(item.kind));
            m_items->setText(row, ItemText, item.text);
            m_items->setText(row, ItemField, item.field);
            m_items->setText(row, ItemFormat, item.format);
            m_items->setText(row, ItemX, number(item.x));
            m_items->setText(row, ItemY, number(item.y));
            m_items->setText(row, ItemWidth, number(item.width));
            m_items->setText(row, ItemHeight, number(item.height));
            m_items->setChoice(row, ItemAlign, int(item.align));
            m_items->setChecked(row, ItemBold, item.bold);
            m_items->setText(row, ItemFontSize, number(item.fontSize));
        }
    }
}

QString ReportDesigner::reportName() const
{
    return m_name->text().trimmed();
}

QString ReportDesigner::statusText() const
{
    return m_status->text();
}

// An error is shown in red; any other text clears the style sheet, so a success message does not
// inherit the colour of an earlier error.
void ReportDesigner::setStatus(const QString &text, bool error)
{
    m_status->setText(text);
    m_status->setStyleSheet(error ? QStringLiteral("color: #b00000;") : QString());
}

bool ReportDesigner::fail(ReportDesignerTable *table, int row, int column, const QString &message)
{
    if (m_quiet)
        return false;
    for (int i = 0; i < m_pages->count(); ++i) {
        if (m_pages->widget(i)->isAncestorOf(table) || m_pages->widget(i) == table)
            m_pages->setCurrentIndex(i);
    }
    table->focusCell(row, column);
    setStatus(message, true);
    return false;
}

bool ReportDesigner::numberAt(ReportDesignerTable *table, int row, int column, double &value)
{
    if (table->number(row, column, value) && value >= 0 && value <= 2000)
        return true;
    const QString header = table->table()->horizontalHeaderItem(column)->text();
    return fail(table, row, column,
        tr("Linha %1, coluna \"%2\": informe uma medida entre 0 e 2000.").arg(row + 1).arg(header));
}

// Reads the widgets of the general page. It reports nothing, because the boxes already keep their
// values within range and the texts are taken as they are.
void ReportDesigner::collectGeneral(ReportDefinition &def) const
{
    def.title = m_title->text();
    def.page.size = m_paper->currentText();
    def.page.landscape = m_orientation->currentIndex() == 1;
    def.page.marginLeft = m_marginLeft->value();
    def.page.marginTop = m_marginTop->value();
    def.page.marginRight = m_marginRight->value();
    def.page.marginBottom = m_marginBottom->value();
    // A blank font name keeps the family that the new definition started with, so clearing the
    // field means going back to the default and not having no font.
    def.fontFamily = m_fontFamily->text().trimmed().isEmpty() ? def.fontFamily
                                                              : m_fontFamily->text().trimmed();
    def.fontSize = m_fontSize->value();
    def.columnHeaders = m_columnHeaders->isChecked();
    def.totalCaption = m_totalCaption->text();
    def.noDataText = m_noDataText->text();
}

// Collects the parameters in row order, stopping at the first one without a name or with a name
// already taken.
bool ReportDesigner::collectParameters(ReportDefinition &def)
{
    for (int row = 0; row < m_params->rowCount(); ++row) {
        ReportParameter param;
        param.name = m_params->text(row, ParamName).trimmed();
        if (param.name.isEmpty())
            return fail(m_params, row, ParamName,
                tr("Parâmetro da linha %1: informe o nome.").arg(row + 1));
        // The search covers the parameters appended so far, so the later of two equal names is the
        // one pointed out: with the same name in rows 0 and 1, row 0 is accepted and row 1 fails.
        if (def.findParameter(param.name))
            return fail(m_params, row, ParamName,
                tr("O parâmetro %1 está declarado duas vezes.").arg(param.name));
        param.type = ReportParamType(m_params->choice(row, ParamType));
        param.defaultValue = m_params->text(row, ParamDefault);
        param.caption = m_params->text(row, ParamCaption);
        def.parameters.append(param);
    }
    return true;
}

// Keeps the order of the rows, which has a meaning: as the help text on the page says, the first
// query supplies the report's lines and the others only their first row.
bool ReportDesigner::collectQueries(ReportDefinition &def)
{
    for (int row = 0; row < m_queries->rowCount(); ++row) {
        ReportQuery query;
        query.name = m_queries->text(row, 0).trimmed();
        if (query.name.isEmpty())
            return fail(
                m_queries, row, 0, tr("Consulta da linha %1: informe o nome.").arg(row + 1));
        // Reads the SQL from the cell and not from the editors, which hold just the current row.
        // That is enough because each edit has already been stored there by keepQueryEdit().
        query.sqlite = m_queries->item(row, 0)->data(sqliteRole).toString();
        query.postgresql = m_queries->item(row, 0)->data(postgresqlRole).toString();
        def.queries.append(query);
    }
    return true;
}

void ReportDesigner::fillColumns(ReportDesignerTable *table, const QList<ReportColumn> &columns)
{
    for (const ReportColumn &column : columns) {
        const int row = table->appendRow();
        table->setText(row, ColField, column.field);
        table->setText(row, ColCaption, column.caption);
        table->setText(row, ColWidth, number(column.width));
        table->setChoice(row, ColAlign, int(column.align));
        table->setText(row, ColFormat, column.format);
        table->setChoice(row, ColTotal, int(column.total));
        table->setText(row, ColTotalBy, column.totalBy);
    }
}

// Serves both column tables; the caller passes the table and the list it belongs to. On failure
// the list keeps the rows before the bad one, so it is of use only when the result is true.
bool ReportDesigner::collectColumns(ReportDesignerTable *table, QList<ReportColumn> &columns)
{
    for (int row = 0; row < table->rowCount(); ++row) {
        ReportColumn column;
        column.field = table->text(row, ColField).trimmed();
        if (column.field.isEmpty())
            return fail(
                table, row, ColField, tr("Coluna da linha %1: informe o campo.").arg(row + 1));
        column.caption = table->text(row, ColCaption);
        if (!numberAt(table, row, ColWidth, column.width))
            return false;
        column.align = ReportAlign(table->choice(row, ColAlign));
        column.format = table->text(row, ColFormat).trimmed();
        column.total = ReportTotal(table->choice(row, ColTotal));
        column.totalBy = table->text(row, ColTotalBy).trimmed();
        columns.append(column);
    }
    return true;
}

// Collects two tables of the same page: the groups first, then the totals by field. An error in
// the groups ends the method before the totals are looked at.
bool ReportDesigner::collectGroups(ReportDefinition &def)
{
    for (int row = 0; row < m_groups->rowCount(); ++row) {
        ReportGroup group;
        group.field = m_groups->text(row, GroupField).trimmed();
        if (group.field.isEmpty())
            return fail(
                m_groups, row, GroupField, tr("Grupo da linha %1: informe o campo.").arg(row + 1));
        group.caption = m_groups->text(row, GroupCaption);
        group.header = m_groups->text(row, GroupHeader);
        group.footer = m_groups->text(row, GroupFooter);
        group.newPage = m_groups->checked(row, GroupNewPage);
        group.repeatHeader = m_groups->checked(row, GroupRepeat);
        group.keepWithNext = m_groups->checked(row, GroupKeep);
        def.groups.append(group);
    }
    for (int row = 0; row < m_totalsBy->rowCount(); ++row) {
        ReportTotalsBy entry;
        entry.field = m_totalsBy->text(row, TotalsByField).trimmed();
        if (entry.field.isEmpty())
            return fail(m_totalsBy, row, TotalsByField,
                tr("Totais por campo da linha %1: informe o campo.").arg(row + 1));
        entry.caption = m_totalsBy->text(row, TotalsByCaption);
        def.totalsBy.append(entry);
    }
    return true;
}

bool ReportDesigner::collectItems(ReportDefinition &def)
{
    for (int row = 0; row < m_items->rowCount(); ++row) {
        ReportItem item;
        item.kind = ReportItem::Kind(m_items->choice(row, ItemKind));
        item.text = m_items->text(row, ItemText);
        item.field = m_items->text(row, ItemField).trimmed();
        item.format = m_items->text(row, ItemFormat).trimmed();
        if (item.kind == ReportItem::Kind::Field && item.field.isEmpty())
            return fail(
                m_items, row, ItemField, tr("Item da linha %1: informe o campo.").arg(row + 1));
        if (!numberAt(m_items, row, ItemX, item.x) || !numberAt(m_items, row, ItemY, item.y)
            || !numberAt(m_items, row, ItemWidth, item.width)
            || !numberAt(m_items, row, ItemHeight, item.height)
            || !numberAt(m_items, row, ItemFontSize, item.fontSize))
            return false;
        item.align = ReportAlign(m_items->choice(row, ItemAlign));
        item.bold = m_items->checked(row, ItemBold);
        def.band(bandKinds[m_items->choice(row, ItemBand)]).items.append(item);
    }
    for (const ReportDefinition::BandKind kind : bandKinds)
        def.band(kind).minHeight = m_def.band(kind).minHeight; // set on the page only
    def.filtersBand.shown = m_filtersPlace->currentIndex() > 0;
    def.filtersBand.place = ReportFiltersPlace(std::max(0, m_filtersPlace->currentIndex() - 1));
    def.filtersBand.captionWidth = m_filtersCaptionWidth->value();
    def.pageHeaderBand.fromPage = m_pageHeaderFrom->value();
    return true;
}

// Builds a definition from the widgets. The && chain ends at the first failure, so a single error
// is shown and later steps are skipped. The result is then only partly filled, and callers have to
// look at ok before using it; ok may be null.
ReportDefinition ReportDesigner::definition(bool *ok)
{
    ReportDefinition def;
    // The items table is to be the only source of items. Any that a new definition starts with in
    // these two bands would otherwise be added again in front of the user's own at each
    // collection.
    def.titleBand.items.clear();
    def.pageFooterBand.items.clear();
    collectGeneral(def);
    const bool good = collectParameters(def) && collectQueries(def)
        && collectColumns(m_columns, def.columns) && collectGroups(def)
        && collectColumns(m_exportColumns, def.exportColumns) && collectItems(def);
    if (ok)
        *ok = good;
    return def;
}

// Gives the text that stands for the dialog's present content. The name is added at the end
// because the definition does not contain it, and a changed name alone must count as a change.
// When a check fails the result is empty, which differs from the text of a valid load or save, so
// such content counts as unsaved.
QByteArray ReportDesigner::currentJson()
{
    const QString status = m_status->text();
    bool ok = false;
    const ReportDefinition def = definition(&ok);
    // A failed check has written its own message by now. The former text is put back, since the
    // user did not ask for a check here.
    m_status->setText(status);
    return ok ? def.toJson() + reportName().toUtf8() : QByteArray();
}

bool ReportDesigner::save()
{
    if (reportName().isEmpty()) {
        m_pages->setCurrentIndex(0);
        m_name->setFocus();
        setStatus(tr("Informe o nome do relatório."), true);
        return false;
    }
    bool ok = false;
    const ReportDefinition def = definition(&ok);
    if (!ok || !checkWidth(def) || !checkQueries(def) || !checkFields(def))
        return false;
    const StoredReport stored
        = ReportStore(m_db).saveVersion(m_code, reportName(), def, m_operatorCode);
    m_saved = true;
    m_savedDef = def;
    m_savedName = reportName();
    m_closeWarned = false;
    m_savedJson = def.toJson() + reportName().toUtf8();
    m_queriesAsOpened = def.queries;
    refreshVersions();
    setStatus(
        tr("Relatório \"%1\" salvo (versão %2).").arg(reportName()).arg(stored.version), false);
    return true;
}

// Columns and items within the printable width.
bool ReportDesigner::checkWidth(const ReportDefinition &def)
{
    const double room = def.page.contentWidth();
    double total = 0;
    for (const ReportColumn &column : def.columns)
        total += column.width;
    if (total > room + 0.01) {
        m_page->setFocus();
        setStatus(tr("As colunas somam %1 mm e a largura útil da página é %2 mm: reduza as "
                     "larguras ou use \"Ajustar à largura\" (Ctrl+L).")
                      .arg(number(total), number(room)),
            true);
        return false;
    }
    for (const ReportDefinition::BandKind kind : bandKinds) {
        const QList<ReportItem> &items = def.band(kind).items;
        for (int i = 0; i < items.size(); ++i) {
            if (items.at(i).x + items.at(i).width <= room + 0.01)
                continue;
            m_page->select(
                { ReportDesignerPage::Key { ReportDesignerPage::Key::Role::Item, kind, i } });
            m_page->setFocus();
            setStatus(tr("Um item da faixa \"%1\" vai até %2 mm e a largura útil da página é "
                         "%3 mm: mova-o ou estreite-o.")
                          .arg(bandChoices.at(
                                   int(std::find(std::begin(bandKinds), std::end(bandKinds), kind)
                                       - std::begin(bandKinds))),
                              number(items.at(i).x + items.at(i).width), number(room)),
                true);
            return false;
        }
    }
    return true;
}

// A query edited for one engine while the other keeps its old text would
// run differently on the two: the designer says so before it saves.
bool ReportDesigner::checkQueries(const ReportDefinition &def)
{
    for (int q = 0; q < def.queries.size(); ++q) {
        const ReportQuery &query = def.queries.at(q);
        for (const ReportQuery &opened : std::as_const(m_queriesAsOpened)) {
            if (opened.name != query.name || query.postgresql.trimmed().isEmpty()
                || query.sqlite.trimmed().isEmpty())
                continue;
            const bool sqliteEdited = query.sqlite != opened.sqlite;
            const bool postgresqlEdited = query.postgresql != opened.postgresql;
            if (sqliteEdited == postgresqlEdited)
                continue;
            m_pages->setCurrentIndex(2);
            m_queries->table()->setCurrentCell(q, 0);
            setStatus(
                tr("A consulta \"%1\" foi alterada só no SQL para %2; o SQL para %3 ficou "
                   "como estava e pode não ter os mesmos campos. Altere-o também, ou use "
                   "\"Um SQL para os dois\" (Ctrl+U) para apagar a cópia antiga.")
                    .arg(query.name,
                        sqliteEdited ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL"),
                        sqliteEdited ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite")),
                true);
            return false;
        }
    }
    return true;
}

// The first query, prepared on the session's engine, returns every field
// the layout names.
bool ReportDesigner::checkFields(const ReportDefinition &def)
{
    QList<ReportDesignerFieldList::Field> fields;
    try {
        fields = ReportDesignerFieldList::fieldsOf(def, m_db);
    } catch (const ReportError &error) {
        m_pages->setCurrentIndex(2);
        setStatus(error.message(), true);
        return false;
    }
    QStringList names;
    for (const ReportDesignerFieldList::Field &field : fields)
        names.append(field.name);
    const auto missing = [&](const QString &field, const QString &where) {
        if (field.isEmpty() || names.contains(field.toUpper()))
            return false;
        setStatus(
            tr("O campo %1 (%2) não existe no resultado da consulta \"%3\" neste banco. "
               "Campos disponíveis: %4.")
                .arg(field, where, def.queries.first().name, names.join(QStringLiteral(", "))),
            true);
        return true;
    };
    for (const ReportColumn &column : def.columns) {
        if (missing(column.field, tr("coluna")) || missing(column.totalBy, tr("total por")))
            return false;
    }
    for (const ReportGroup &group : def.groups) {
        if (missing(group.field, tr("grupo")))
            return false;
    }
    for (const ReportTotalsBy &entry : def.totalsBy) {
        if (missing(entry.field, tr("totais por")))
            return false;
    }
    for (const ReportDefinition::BandKind kind : bandKinds) {
        for (const ReportItem &item : def.band(kind).items) {
            // A field item may also name a parameter or another query's field.
            if (item.kind != ReportItem::Kind::Field || def.findParameter(item.field)
                || item.field.contains(u'.'))
                continue;
            if (missing(item.field, tr("item")))
                return false;
        }
    }
    return true;
}

void ReportDesigner::preview()
{
    bool ok = false;
    const ReportDefinition def = definition(&ok);
    if (!ok)
        return;
    setStatus(QString(), false);
    if (!PreviewRequested || m_previewing || m_preview->renewing())
        return;
    m_previewing = true;
    const auto closeWhenDone = qScopeGuard([this] {
        m_previewing = false;
        if (std::exchange(m_closeAfterPreview, false))
            QTimer::singleShot(0, this, &ReportDesigner::reject);
    });
    PreviewRequested(def);
}

// The dialog cannot go while its preview is being built or the live preview's
// parameters are asked for: it asks that run to stop and closes after it.
void ReportDesigner::reject()
{
    m_preview->dropPendingRenew();
    if (m_previewing || m_preview->renewing()) {
        m_closeAfterPreview = true;
        if (PreviewStopRequested)
            PreviewStopRequested();
        return;
    }
    if (!m_closeWarned && currentJson() != m_savedJson) {
        m_closeWarned = true;
        setStatus(tr("Há alterações não salvas: tecle Esc de novo para fechar sem salvar, ou "
                     "Ctrl+S para salvar."),
            true);
        return;
    }
    QDialog::reject();
}

// Stores the text of one editor in the current row's cell under the given role. Nothing is stored
// while showQueryOfRow() is filling the editors or when there is no current cell.
void ReportDesigner::keepQueryEdit(int role, const QString &sql)
{
    if (m_showingQuery)
        return;
    if (QTableWidgetItem *cell = m_queries->item(m_queries->table()->currentRow(), 0))
        cell->setData(role, sql);
}

// Puts the SQL of a row into both editors. A negative row, as the table reports when nothing is
// current, empties and disables them, so no text can be typed that would have no query to go to.
void ReportDesigner::showQueryOfRow(int row)
{
    const QTableWidgetItem *cell = row >= 0 ? m_queries->item(row, 0) : nullptr;
    // setPlainText() emits textChanged, which would reach keepQueryEdit() as if the user had
    // typed. The flag has to cover both calls, because each editor has its own connection.
    m_showingQuery = true;
    m_sqlite->setPlainText(cell ? cell->data(sqliteRole).toString() : QString());
    m_postgresql->setPlainText(cell ? cell->data(postgresqlRole).toString() : QString());
    m_showingQuery = false;
    m_sqlite->setEnabled(cell != nullptr);
    m_postgresql->setEnabled(cell != nullptr);
}
