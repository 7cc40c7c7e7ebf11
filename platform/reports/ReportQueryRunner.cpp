#include "platform/reports/ReportQueryRunner.h"

#include "platform/data/SqlDialect.h"
#include "platform/data/TSqlQuery.h"
#include "platform/reports/ReportDefinition.h"
#include "platform/reports/ReportError.h"

#include <QDate>
#include <QLocale>

namespace {

QVariant convertedValue(
    const ReportParameter &declared, const TParam &param, const QString &queryName)
{
    if (param.IsNull())
        return QVariant();
    if (declared.type == ReportParamType::String)
        return param.AsString();

    const QVariant value = param.Value();
    const QString text = param.AsString().trimmed();
    if (text.isEmpty())
        return QVariant();
    bool ok = false;
    QVariant converted;
    switch (declared.type) {
    case ReportParamType::Integer:
        converted = text.toLongLong(&ok);
        break;
    case ReportParamType::Float:
        converted = text.toDouble(&ok);
        if (!ok)
            converted = QLocale(QLocale::Portuguese, QLocale::Brazil).toDouble(text, &ok);
        break;
    case ReportParamType::Date: {
        QDate date = value.typeId() == QMetaType::QDate ? value.toDate() : QDate();
        if (!date.isValid())
            date = QDate::fromString(text, QStringLiteral("dd/MM/yyyy"));
        if (!date.isValid())
            date = QDate::fromString(text, Qt::ISODate);
        ok = date.isValid();
        converted = date;
        break;
    }
    case ReportParamType::String:
        break;
    }
    if (!ok)
        throw ReportError(
            QStringLiteral("O valor \"%1\" do parâmetro %2 não é um(a) %3 (consulta \"%4\").")
                .arg(param.AsString(), declared.name,
                    ReportDefinition::paramTypeName(declared.type), queryName));
    return converted;
}

void bindParameters(
    TSqlQuery &query, const ReportDefinition &def, const TParams &params, const QString &queryName)
{
    TParams &wanted = query.Params();
    for (int i = 0; i < wanted.Count(); ++i) {
        TParam &placeholder = wanted.Items(i);
        const ReportParameter *declared = def.findParameter(placeholder.Name());
        if (!declared)
            throw ReportError(QStringLiteral(
                "A consulta \"%1\" usa o parâmetro :%2, que o relatório não declara.")
                                  .arg(queryName, placeholder.Name()));
        const TParam *given = params.FindParam(declared->name);
        placeholder.SetValue(given ? convertedValue(*declared, *given, queryName) : QVariant());
    }
}

void openQuery(TSqlQuery &query, const QString &queryName)
{
    try {
        query.Open();
    } catch (const std::exception &error) {
        throw ReportError(QStringLiteral("A consulta \"%1\" do relatório falhou: %2")
                              .arg(queryName, QString::fromUtf8(error.what())));
    }
}

} // namespace

ReportData ReportQueryRunner::run(
    const ReportDefinition &def, const TParams &params, const QSqlDatabase &db)
{
    if (def.queries.isEmpty()
        || (def.queries.first().sqlite.trimmed().isEmpty()
            && def.queries.first().postgresql.trimmed().isEmpty()))
        throw ReportError(QStringLiteral("O relatório não tem consulta."));
    if (!db.isValid() || !db.isOpen())
        throw ReportError(QStringLiteral(
            "O relatório não pode ser executado: não há conexão aberta com o banco de dados."));
    const SqlDialect::Engine engine = SqlDialect::forDatabase(db)->engine();

    ReportData data;
    for (qsizetype q = 0; q < def.queries.size(); ++q) {
        const ReportQuery &queryDef = def.queries.at(q);
        const QString sql = queryDef.sqlFor(engine);
        if (sql.trimmed().isEmpty())
            continue;
        TSqlQuery query;
        query.SetDatabase(db);
        query.SetSQL(sql);
        bindParameters(query, def, params, queryDef.name);
        openQuery(query, queryDef.name);

        const QList<TField *> fields = query.Fields();
        if (q == 0) {
            for (const TField *field : fields)
                data.fields.append(field->FieldName().toUpper());
            data.rows.reserve(query.RecordCount());
            for (int row = 0; row < query.RecordCount(); ++row) {
                QVariantList values;
                values.reserve(fields.size());
                for (int f = 0; f < fields.size(); ++f)
                    values.append(query.value(row, f));
                data.rows.append(values);
            }
        } else {
            QVariantMap first;
            for (int f = 0; f < fields.size(); ++f)
                first.insert(fields.at(f)->FieldName().toUpper(),
                    query.RecordCount() > 0 ? query.value(0, f) : QVariant());
            data.lookups.insert(queryDef.name.toUpper(), first);
        }
    }
    return data;
}
