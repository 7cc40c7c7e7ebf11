#pragma once

#include "platform/reports/ReportDefinition.h"
#include "platform/reports/krdreports_export.h"

#include <QListWidget>
#include <QMetaType>
#include <QPointer>
#include <QSqlDatabase>

class ReportDesignerPage;

// The fields of a report's first query, with their types, for the designer:
// read by preparing the query on the session's engine with the report's
// declared parameters (no row is read, no plan is needed). A field is
// dragged with the mouse onto the page (a column on the detail, a field item
// on another band), or added as the last column with Enter.
class KRDREPORTS_EXPORT ReportDesignerFieldList : public QListWidget
{
    Q_OBJECT
public:
    struct Field
    {
        QString name;
        QMetaType::Type type = QMetaType::QString;
    };

    explicit ReportDesignerFieldList(QWidget *parent = nullptr);

    // The columns `def`'s first query returns on `db`; throws ReportError
    // with the database's message when the query cannot be prepared.
    static QList<Field> fieldsOf(const ReportDefinition &def, const QSqlDatabase &db);
    static QString typeName(QMetaType::Type type);

    // Fills the list from fieldsOf(); a failure shows as the list's only line.
    void read(const ReportDefinition &def, const QSqlDatabase &db);
    const QList<Field> &fields() const { return m_fields; }
    QString errorText() const { return m_error; }

    void setTarget(ReportDesignerPage *page);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    const Field *fieldAt(const QPoint &viewportPos) const;

    QList<Field> m_fields;
    QString m_error;
    QPointer<ReportDesignerPage> m_target;
    const Field *m_dragged = nullptr;
    QPoint m_pressPos;
    bool m_dragging = false;
};
