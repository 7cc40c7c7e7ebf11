#include "platform/data/TADOIBQuery.h"

namespace {

QString textOf(const QStringList &lines)
{
    return lines.join(QLatin1Char('\n'));
}

bool isBlank(const QStringList &lines)
{
    return textOf(lines).trimmed().isEmpty();
}

} // namespace

TADOIBQuery::TADOIBQuery(QObject *parent)
    : QObject(parent)
    , m_query(new TSqlQuery(this))
{
    // The inner dataset carries the query's name in its messages.
    connect(this, &QObject::objectNameChanged, m_query,
        [this](const QString &name) { m_query->setObjectName(name + QStringLiteral(".Query")); });
}

TParam &TADOIBQuery::ParamByName(const QString &name)
{
    prepareText();
    return m_query->ParamByName(name);
}

void TADOIBQuery::Open()
{
    prepareText();
    m_query->Open();
}

void TADOIBQuery::Close()
{
    m_query->Close();
}

bool TADOIBQuery::IsEmpty() const
{
    return m_query->IsEmpty();
}

bool TADOIBQuery::Active() const
{
    return m_query->Active();
}

void TADOIBQuery::SetDataSource(TDataSource *dataSource)
{
    if (dataSource) {
        dataSource->SetDataSet(m_query);
        m_dataSource = dataSource;
        return;
    }
    if (m_dataSource && m_dataSource->DataSet() == m_query)
        m_dataSource->SetDataSet(nullptr);
    m_dataSource = nullptr;
}

QString TADOIBQuery::sqlForEngine() const
{
    const QString driver = m_query->connection().driverName();
    const QStringList *dialect = nullptr;
    if (driver == QLatin1String("QPSQL") || driver == QLatin1String("QOCI"))
        dialect = &m_sqlOracle;
    else if (driver == QLatin1String("QODBC") || driver == QLatin1String("QTDS"))
        dialect = &m_sqlMssql;
    else if (driver == QLatin1String("QIBASE"))
        dialect = &m_sqlIb;
    if (dialect && !isBlank(*dialect))
        return textOf(*dialect);
    return textOf(m_sql);
}

void TADOIBQuery::prepareText()
{
    m_query->SetSQL(sqlForEngine());
}
