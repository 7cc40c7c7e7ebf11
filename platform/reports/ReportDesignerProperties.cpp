#include "platform/reports/ReportDesignerProperties.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

using Key = ReportDesignerPage::Key;

enum Page { NothingPage, ItemPage, ColumnPage };

QDoubleSpinBox *lengthBox(QWidget *parent, const QString &suffix, double minimum = 0)
{
    auto *box = new QDoubleSpinBox(parent);
    box->setRange(minimum, 2000);
    box->setDecimals(1);
    box->setSingleStep(0.5);
    box->setSuffix(suffix);
    box->setKeyboardTracking(false); // an edit when the value is complete
    return box;
}

QComboBox *choiceBox(QWidget *parent, const QStringList &choices)
{
    auto *box = new QComboBox(parent);
    box->addItems(choices);
    return box;
}

const QString formatTip = QObject::tr("Formato de número (#,##0.000), de data (dd/MM/yyyy) ou "
                                      "picture:product / picture:dish para códigos");

// Sets a line edit's text only when it differs: the cursor of one being
// typed into stays where it is.
void keepText(QLineEdit *edit, const QString &text)
{
    if (edit->text() != text)
        edit->setText(text);
}

} // namespace

ReportDesignerProperties::ReportDesignerProperties(QWidget *parent)
    : QWidget(parent)
    , m_stack(new QStackedWidget(this))
{
    auto *nothing = new QLabel(tr("Selecione na página um item ou uma coluna para ver e "
                                  "alterar aqui o que ele mostra."),
        m_stack);
    nothing->setWordWrap(true);
    nothing->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_stack->addWidget(nothing);
    m_stack->addWidget(buildItemPage());
    m_stack->addWidget(buildColumnPage());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_stack);
}

QWidget *ReportDesignerProperties::buildItemPage()
{
    auto *page = new QWidget(m_stack);
    m_kind = choiceBox(page, { tr("Texto"), tr("Campo"), tr("Linha") });
    m_text = new QLineEdit(page);
    m_text->setToolTip(tr("Texto com expressões entre chaves: {PAGE}, {DATE}, {NOME}, ..."));
    m_field = new QLineEdit(page);
    m_format = new QLineEdit(page);
    m_format->setToolTip(formatTip);
    m_align = choiceBox(page, { tr("Esquerda"), tr("Centro"), tr("Direita") });
    m_bold = new QCheckBox(tr("Negrito"), page);
    m_fontSize = lengthBox(page, QStringLiteral(" pt"));
    m_fontSize->setSpecialValueText(tr("a do relatório"));
    m_x = lengthBox(page, QStringLiteral(" mm"));
    m_y = lengthBox(page, QStringLiteral(" mm"));
    m_width = lengthBox(page, QStringLiteral(" mm"));
    m_height = lengthBox(page, QStringLiteral(" mm"));
    auto *form = new QFormLayout(page);
    form->addRow(tr("Tipo:"), m_kind);
    form->addRow(tr("Texto:"), m_text);
    form->addRow(tr("Campo:"), m_field);
    form->addRow(tr("Formato:"), m_format);
    form->addRow(tr("Alinhamento:"), m_align);
    form->addRow(QString(), m_bold);
    form->addRow(tr("Fonte:"), m_fontSize);
    form->addRow(tr("X:"), m_x);
    form->addRow(tr("Y:"), m_y);
    form->addRow(tr("Largura:"), m_width);
    form->addRow(tr("Altura:"), m_height);
    for (QWidget *editor : std::initializer_list<QWidget *> { m_kind, m_text, m_field, m_format,
             m_align, m_bold, m_fontSize, m_x, m_y, m_width, m_height })
        watch(editor);
    return page;
}

QWidget *ReportDesignerProperties::buildColumnPage()
{
    auto *page = new QWidget(m_stack);
    m_columnField = new QLineEdit(page);
    m_caption = new QLineEdit(page);
    m_columnWidth = lengthBox(page, QStringLiteral(" mm"), 1);
    m_columnAlign = choiceBox(page, { tr("Esquerda"), tr("Centro"), tr("Direita") });
    m_columnFormat = new QLineEdit(page);
    m_columnFormat->setToolTip(formatTip);
    m_total = choiceBox(page, { tr("Nenhum"), tr("Soma"), tr("Contagem") });
    m_totalBy = new QLineEdit(page);
    m_totalBy->setToolTip(tr("Totais separados pelo valor deste campo (a unidade, por exemplo)"));
    auto *form = new QFormLayout(page);
    form->addRow(tr("Campo:"), m_columnField);
    form->addRow(tr("Título:"), m_caption);
    form->addRow(tr("Largura:"), m_columnWidth);
    form->addRow(tr("Alinhamento:"), m_columnAlign);
    form->addRow(tr("Formato:"), m_columnFormat);
    form->addRow(tr("Total:"), m_total);
    form->addRow(tr("Total por:"), m_totalBy);
    for (QWidget *editor : std::initializer_list<QWidget *> { m_columnField, m_caption,
             m_columnWidth, m_columnAlign, m_columnFormat, m_total, m_totalBy })
        watch(editor);
    return page;
}

void ReportDesignerProperties::watch(QWidget *editor)
{
    const auto report = [this, editor] { changed(editor); };
    if (auto *edit = qobject_cast<QLineEdit *>(editor))
        connect(edit, &QLineEdit::textEdited, this, report);
    else if (auto *box = qobject_cast<QComboBox *>(editor))
        connect(box, &QComboBox::activated, this, report);
    else if (auto *spin = qobject_cast<QDoubleSpinBox *>(editor))
        connect(spin, &QDoubleSpinBox::valueChanged, this, report);
    else if (auto *check = qobject_cast<QCheckBox *>(editor))
        connect(check, &QCheckBox::toggled, this, report);
}

void ReportDesignerProperties::showSelection(const ReportDefinition &def, const QList<Key> &keys)
{
    m_def = def;
    m_hasKey = keys.size() == 1;
    if (!m_hasKey) {
        m_stack->setCurrentIndex(NothingPage);
        return;
    }
    m_key = keys.first();
    m_filling = true;
    if (m_key.role == Key::Role::Column) {
        const ReportColumn &column = def.columns.at(m_key.index);
        keepText(m_columnField, column.field);
        keepText(m_caption, column.caption);
        m_columnWidth->setValue(column.width);
        m_columnAlign->setCurrentIndex(int(column.align));
        keepText(m_columnFormat, column.format);
        m_total->setCurrentIndex(int(column.total));
        keepText(m_totalBy, column.totalBy);
        m_stack->setCurrentIndex(ColumnPage);
    } else {
        const ReportItem &item = def.band(m_key.band).items.at(m_key.index);
        m_kind->setCurrentIndex(int(item.kind));
        keepText(m_text, item.text);
        keepText(m_field, item.field);
        keepText(m_format, item.format);
        m_align->setCurrentIndex(int(item.align));
        m_bold->setChecked(item.bold);
        m_fontSize->setValue(item.fontSize);
        m_x->setValue(item.x);
        m_y->setValue(item.y);
        m_width->setValue(item.width);
        m_height->setValue(item.height);
        m_stack->setCurrentIndex(ItemPage);
    }
    m_filling = false;
}

void ReportDesignerProperties::changed(QObject *source)
{
    if (m_filling || !m_hasKey)
        return;
    ReportDefinition def = m_def;
    if (m_key.role == Key::Role::Column) {
        ReportColumn &column = def.columns[m_key.index];
        column.field = m_columnField->text().trimmed();
        column.caption = m_caption->text();
        column.width = m_columnWidth->value();
        column.align = ReportAlign(m_columnAlign->currentIndex());
        column.format = m_columnFormat->text().trimmed();
        column.total = ReportTotal(m_total->currentIndex());
        column.totalBy = m_totalBy->text().trimmed();
        if (column.field.isEmpty())
            return; // a column needs its field
    } else {
        ReportItem &item = def.band(m_key.band).items[m_key.index];
        item.kind = ReportItem::Kind(m_kind->currentIndex());
        item.text = m_text->text();
        item.field = m_field->text().trimmed();
        item.format = m_format->text().trimmed();
        item.align = ReportAlign(m_align->currentIndex());
        item.bold = m_bold->isChecked();
        item.fontSize = m_fontSize->value();
        item.x = m_x->value();
        item.y = m_y->value();
        item.width = m_width->value();
        item.height = m_height->value();
        if (item.kind == ReportItem::Kind::Field && item.field.isEmpty())
            return; // a field item needs its field
    }
    if (def.toJson() == m_def.toJson())
        return;
    m_def = def;
    emit edited(def, tr("Propriedades"), source);
}
