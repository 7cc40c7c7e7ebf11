#include "platform/reports/ReportDesignerFieldList.h"

#include "platform/data/SqlDialect.h"
#include "platform/data/TSqlQuery.h"
#include "platform/reports/ReportDesignerPage.h"
#include "platform/reports/ReportError.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

constexpr int fieldRole = Qt::UserRole;

// The query as a source of no rows: its columns without reading any.
QString withoutRows(QString sql)
{
    sql = sql.trimmed();
    while (sql.endsWith(u';'))
        sql.chop(1);
    return QStringLiteral("SELECT * FROM (\n%1\n) AS DESIGNER_FIELDS WHERE 1 = 0").arg(sql);
}

} // namespace

ReportDesignerFieldList::ReportDesignerFieldList(QWidget *parent)
    : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    viewport()->installEventFilter(this);
    setToolTip(tr("Arraste um campo para a página: no detalhe vira coluna, em outra faixa um "
                  "campo. Enter o acrescenta como última coluna."));
}

void ReportDesignerFieldList::setTarget(ReportDesignerPage *page)
{
    m_target = page;
}

QString ReportDesignerFieldList::typeName(QMetaType::Type type)
{
    switch (type) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return tr("inteiro");
    case QMetaType::Double:
    case QMetaType::Float:
        return tr("decimal");
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return tr("data");
    case QMetaType::Bool:
        return tr("lógico");
    default:
        return tr("texto");
    }
}

QList<ReportDesignerFieldList::Field> ReportDesignerFieldList::fieldsOf(
    const ReportDefinition &def, const QSqlDatabase &db)
{
    if (def.queries.isEmpty())
        throw ReportError(tr("O relatório não tem consulta."));
    if (!db.isValid() || !db.isOpen())
        throw ReportError(tr("Não há conexão aberta com o banco de dados."));
    const ReportQuery &main = def.queries.first();
    const QString sql = withoutRows(main.sqlFor(SqlDialect::forDatabase(db)->engine()));
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw ReportError(tr("A consulta \"%1\" não pôde ser preparada: %2")
                              .arg(main.name, query.lastError().text().trimmed()));
    TSqlQuery::bindParams(query, sql, def.declaredParams());
    if (!query.exec())
        throw ReportError(tr("A consulta \"%1\" não pôde ser preparada: %2")
                              .arg(main.name, query.lastError().text().trimmed()));
    const QSqlRecord record = query.record();
    const QStringList names = TSqlQuery::uniqueColumnNames(record);
    QList<Field> fields;
    for (int f = 0; f < names.size(); ++f)
        fields.append({ names.at(f).toUpper(), QMetaType::Type(record.field(f).metaType().id()) });
    return fields;
}

void ReportDesignerFieldList::read(const ReportDefinition &def, const QSqlDatabase &db)
{
    clear();
    m_error.clear();
    m_dragged = nullptr;
    try {
        m_fields = fieldsOf(def, db);
    } catch (const ReportError &error) {
        m_fields.clear();
        m_error = error.message();
        auto *line = new QListWidgetItem(m_error, this);
        line->setFlags(Qt::NoItemFlags);
        line->setToolTip(m_error);
        return;
    }
    for (int f = 0; f < m_fields.size(); ++f) {
        const Field &field = m_fields.at(f);
        auto *line = new QListWidgetItem(
            QStringLiteral("%1 (%2)").arg(field.name, typeName(field.type)), this);
        line->setData(fieldRole, f);
    }
    if (count() > 0)
        setCurrentRow(0);
}

const ReportDesignerFieldList::Field *ReportDesignerFieldList::fieldAt(
    const QPoint &viewportPos) const
{
    const QListWidgetItem *line = itemAt(viewportPos);
    if (!line || !line->data(fieldRole).isValid())
        return nullptr;
    return &m_fields.at(line->data(fieldRole).toInt());
}

// The drag stays inside the designer: a press on a field, a move past the
// drag distance, and a release over the page drops the field there.
bool ReportDesignerFieldList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != viewport())
        return QListWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            m_dragged = fieldAt(mouse->position().toPoint());
            m_pressPos = mouse->position().toPoint();
            m_dragging = false;
        }
        break;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (m_dragged
            && (mouse->position().toPoint() - m_pressPos).manhattanLength()
                >= QApplication::startDragDistance()) {
            if (!m_dragging)
                viewport()->setCursor(Qt::DragCopyCursor);
            m_dragging = true;
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (!m_dragging || mouse->button() != Qt::LeftButton)
            break;
        m_dragging = false;
        viewport()->unsetCursor();
        const Field field = *std::exchange(m_dragged, nullptr);
        if (m_target) {
            const QPoint onPage = m_target->viewport()->mapFromGlobal(
                viewport()->mapToGlobal(mouse->position().toPoint()));
            if (m_target->viewport()->rect().contains(onPage))
                m_target->dropField(field.name, field.type, onPage);
        }
        return true;
    }
    default:
        break;
    }
    return QListWidget::eventFilter(watched, event);
}

void ReportDesignerFieldList::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const QListWidgetItem *line = currentItem();
    if (enter && m_target && line && line->data(fieldRole).isValid()) {
        const Field &field = m_fields.at(line->data(fieldRole).toInt());
        m_target->appendColumn(field.name, field.type);
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}
