#include "platform/reports/ReportDesigner.h"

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
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QShortcut>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

namespace {

// Choice texts, in the order of their enums.
const QStringList alignChoices { QStringLiteral("Esquerda"), QStringLiteral("Centro"),
    QStringLiteral("Direita") };
const QStringList totalChoices { QStringLiteral("Nenhum"), QStringLiteral("Soma"),
    QStringLiteral("Contagem") };
const QStringList typeChoices { QStringLiteral("Texto"), QStringLiteral("Inteiro"),
    QStringLiteral("Decimal"), QStringLiteral("Data") };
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

enum ParamColumn { ParamName, ParamType, ParamDefault, ParamCaption };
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
enum TotalsByColumn { TotalsByField, TotalsByCaption };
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
constexpr int sqliteRole = Qt::UserRole;
constexpr int postgresqlRole = Qt::UserRole + 1;

QString number(double value)
{
    return QString::number(value, 'g', 10);
}

QDoubleSpinBox *lengthBox(QWidget *parent, double maximum)
{
    auto *box = new QDoubleSpinBox(parent);
    box->setRange(0, maximum);
    box->setDecimals(1);
    box->setSuffix(QStringLiteral(" mm"));
    return box;
}

constexpr auto &bandKinds = ReportDefinition::bandKinds;

} // namespace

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
    auto *pageHeaderLabel = new QLabel(tr("Cabeçalho de página a partir da pá&gina:"), itemsPage);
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

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages, 1);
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
    load(def);
    m_savedJson = currentJson();
    m_name->setFocus();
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
    form->addRow(tr("&Título:"), m_title);
    form->addRow(tr("P&apel:"), m_paper);
    form->addRow(tr("Or&ientação:"), m_orientation);
    auto *marginsLabel = new QLabel(tr("&Margens (esq., sup., dir., inf.):"), page);
    marginsLabel->setBuddy(m_marginLeft);
    form->addRow(marginsLabel, margins);
    form->addRow(tr("F&onte:"), m_fontFamily);
    form->addRow(tr("Tama&nho da fonte:"), m_fontSize);
    form->addRow(QString(), m_columnHeaders);
    form->addRow(tr("Texto do total g&eral:"), m_totalCaption);
    form->addRow(tr("Texto sem re&gistros:"), m_noDataText);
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
    auto *sqliteLabel = new QLabel(tr("SQL para &SQLite (parâmetros como :NOME):"), page);
    sqliteLabel->setBuddy(m_sqlite);
    auto *postgresqlLabel
        = new QLabel(tr("SQL para Post&greSQL (em branco: o mesmo do SQLite):"), page);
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
    editors->addWidget(help);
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

void ReportDesigner::setStatus(const QString &text, bool error)
{
    m_status->setText(text);
    m_status->setStyleSheet(error ? QStringLiteral("color: #b00000;") : QString());
}

bool ReportDesigner::fail(ReportDesignerTable *table, int row, int column, const QString &message)
{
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

void ReportDesigner::collectGeneral(ReportDefinition &def) const
{
    def.title = m_title->text();
    def.page.size = m_paper->currentText();
    def.page.landscape = m_orientation->currentIndex() == 1;
    def.page.marginLeft = m_marginLeft->value();
    def.page.marginTop = m_marginTop->value();
    def.page.marginRight = m_marginRight->value();
    def.page.marginBottom = m_marginBottom->value();
    def.fontFamily = m_fontFamily->text().trimmed().isEmpty() ? def.fontFamily
                                                              : m_fontFamily->text().trimmed();
    def.fontSize = m_fontSize->value();
    def.columnHeaders = m_columnHeaders->isChecked();
    def.totalCaption = m_totalCaption->text();
    def.noDataText = m_noDataText->text();
}

bool ReportDesigner::collectParameters(ReportDefinition &def)
{
    for (int row = 0; row < m_params->rowCount(); ++row) {
        ReportParameter param;
        param.name = m_params->text(row, ParamName).trimmed();
        if (param.name.isEmpty())
            return fail(m_params, row, ParamName,
                tr("Parâmetro da linha %1: informe o nome.").arg(row + 1));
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

bool ReportDesigner::collectQueries(ReportDefinition &def)
{
    for (int row = 0; row < m_queries->rowCount(); ++row) {
        ReportQuery query;
        query.name = m_queries->text(row, 0).trimmed();
        if (query.name.isEmpty())
            return fail(
                m_queries, row, 0, tr("Consulta da linha %1: informe o nome.").arg(row + 1));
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
    def.filtersBand.shown = m_filtersPlace->currentIndex() > 0;
    def.filtersBand.place = ReportFiltersPlace(std::max(0, m_filtersPlace->currentIndex() - 1));
    def.filtersBand.captionWidth = m_filtersCaptionWidth->value();
    def.pageHeaderBand.fromPage = m_pageHeaderFrom->value();
    return true;
}

ReportDefinition ReportDesigner::definition(bool *ok)
{
    ReportDefinition def;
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

QByteArray ReportDesigner::currentJson()
{
    const QString status = m_status->text();
    bool ok = false;
    const ReportDefinition def = definition(&ok);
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
    if (!ok)
        return false;
    const qint64 version = ReportStore(m_db).save(m_code, reportName(), def);
    m_saved = true;
    m_savedDef = def;
    m_savedName = reportName();
    m_closeWarned = false;
    m_savedJson = def.toJson() + reportName().toUtf8();
    setStatus(tr("Relatório \"%1\" salvo (versão %2).").arg(reportName()).arg(version), false);
    return true;
}

void ReportDesigner::preview()
{
    bool ok = false;
    const ReportDefinition def = definition(&ok);
    if (!ok)
        return;
    setStatus(QString(), false);
    if (!PreviewRequested || m_previewing)
        return;
    m_previewing = true;
    const auto closeWhenDone = qScopeGuard([this] {
        m_previewing = false;
        if (std::exchange(m_closeAfterPreview, false))
            QTimer::singleShot(0, this, &ReportDesigner::reject);
    });
    PreviewRequested(def);
}

// The dialog cannot go while its preview is being built: it asks the preview
// to stop and closes after it.
void ReportDesigner::reject()
{
    if (m_previewing) {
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

void ReportDesigner::keepQueryEdit(int role, const QString &sql)
{
    if (m_showingQuery)
        return;
    if (QTableWidgetItem *cell = m_queries->item(m_queries->table()->currentRow(), 0))
        cell->setData(role, sql);
}

void ReportDesigner::showQueryOfRow(int row)
{
    const QTableWidgetItem *cell = row >= 0 ? m_queries->item(row, 0) : nullptr;
    m_showingQuery = true;
    m_sqlite->setPlainText(cell ? cell->data(sqliteRole).toString() : QString());
    m_postgresql->setPlainText(cell ? cell->data(postgresqlRole).toString() : QString());
    m_showingQuery = false;
    m_sqlite->setEnabled(cell != nullptr);
    m_postgresql->setEnabled(cell != nullptr);
}
