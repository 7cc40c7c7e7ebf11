#include "platform/reports/ReportDefinition.h"

#include "platform/reports/ReportError.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPageSize>
#include <algorithm>

namespace {

// One row of a table pairing an enum value with its JSON text: nameOf searches by value,
// Reader::choice by name. A new enumerator needs a row, since nameOf gives an empty text without
// one and choice reads an empty text as its fallback.
template <typename Enum> struct NameOf
{
    Enum value;
    const char *name;
};

constexpr NameOf<ReportAlign> alignNames[] = { { ReportAlign::Left, "left" },
    { ReportAlign::Center, "center" }, { ReportAlign::Right, "right" } };
constexpr NameOf<ReportTotal> totalNames[] = { { ReportTotal::None, "none" },
    { ReportTotal::Sum, "sum" }, { ReportTotal::Count, "count" } };
constexpr NameOf<ReportParamType> typeNames[]
    = { { ReportParamType::String, "string" }, { ReportParamType::Integer, "integer" },
          { ReportParamType::Float, "float" }, { ReportParamType::Date, "date" } };
constexpr NameOf<ReportItem::Kind> kindNames[] = { { ReportItem::Kind::Text, "text" },
    { ReportItem::Kind::Field, "field" }, { ReportItem::Kind::Line, "line" } };
// These names are the keys under "bands" and are matched exactly, unlike the values read through
// choice. The bands are read in this order, which decides which of two wrong ones is reported.
constexpr NameOf<ReportDefinition::BandKind> bandNames[] = {
    { ReportDefinition::BandKind::Title, "title" },
    { ReportDefinition::BandKind::PageHeader, "pageHeader" },
    { ReportDefinition::BandKind::Summary, "summary" },
    { ReportDefinition::BandKind::PageFooter, "pageFooter" },
    { ReportDefinition::BandKind::Filters, "filters" },
};
constexpr NameOf<ReportFiltersPlace> placeNames[] = {
    { ReportFiltersPlace::FirstPage, "firstPage" },
    { ReportFiltersPlace::EveryPage, "everyPage" },
    { ReportFiltersPlace::ReportEnd, "reportEnd" },
};

template <typename Enum, size_t N> QString nameOf(const NameOf<Enum> (&table)[N], Enum value)
{
    for (const auto &entry : table) {
        if (entry.value == value)
            return QString::fromLatin1(entry.name);
    }
    return QString();
}

// Reads one JSON object, naming the place of a wrong value in its errors.
class Reader
{
public:
    // `place` is the path put before the key in error texts, such as "relatório.columns[2]".
    Reader(const QJsonObject &object, const QString &place)
        : m_object(object)
        , m_place(place)
    { }

    // Absent and null give the fallback, but an empty text is a value and is returned as it
    // stands: "caption": "" leaves a column's caption blank instead of taking its field name.
    QString text(const char *key, const QString &fallback = QString()) const
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            return fallback;
        if (value.isString())
            return value.toString();
        if (value.isArray()) { // lines of a long text, such as SQL
            QStringList lines;
            for (const QJsonValue &line : value.toArray()) {
                if (!line.isString())
                    fail(key, QStringLiteral("um texto ou uma lista de textos"));
                lines.append(line.toString());
            }
            // The line break matters for SQL: joined with spaces, a "--" comment in one line would
            // swallow the lines after it. An empty list gives an empty text, not the fallback.
            return lines.join(u'\n');
        }
        fail(key, QStringLiteral("um texto"));
    }

    double number(const char *key, double fallback) const
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            return fallback;
        if (!value.isDouble())
            fail(key, QStringLiteral("um número"));
        return value.toDouble();
    }

    // Both ends are allowed; 0 has its uses, as the height of a line or as the font size that
    // stands for the report's own.
    double length(const char *key, double fallback) const
    {
        const double value = number(key, fallback);
        if (value < 0 || value > 2000)
            fail(key, QStringLiteral("uma medida entre 0 e 2000 mm"));
        return value;
    }

    bool flag(const char *key, bool fallback) const
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            return fallback;
        if (!value.isBool())
            fail(key, QStringLiteral("true ou false"));
        return value.toBool();
    }

    // Goes through text(), so a value of the wrong type fails there, and a blank one counts as
    // absent. Letter case is ignored; an unknown name fails with the table's names as the allowed
    // values.
    template <typename Enum, size_t N>
    Enum choice(const char *key, const NameOf<Enum> (&table)[N], Enum fallback) const
    {
        const QString name = text(key);
        if (name.isEmpty())
            return fallback;
        for (const auto &entry : table) {
            if (name.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
                return entry.value;
        }
        QStringList allowed;
        for (const auto &entry : table)
            allowed.append(QLatin1String(entry.name));
        fail(key, allowed.join(QStringLiteral(", ")));
    }

    // An absent object comes back empty, so a Reader built on it answers with fallbacks throughout
    // and callers need no test of their own.
    QJsonObject object(const char *key) const
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            return QJsonObject();
        if (!value.isObject())
            fail(key, QStringLiteral("um objeto"));
        return value.toObject();
    }

    QJsonArray array(const char *key) const
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            return QJsonArray();
        if (!value.isArray())
            fail(key, QStringLiteral("uma lista"));
        return value.toArray();
    }

    // `index` must lie inside `array`. The error is built here and not by fail(), because the
    // place has to carry the index after the key.
    QJsonObject element(const QJsonArray &array, qsizetype index, const char *key) const
    {
        if (!array.at(index).isObject())
            throw ReportError(
                QStringLiteral("Definição de relatório inválida: %1.%2[%3] deve ser um objeto.")
                    .arg(m_place, QLatin1String(key))
                    .arg(index));
        return array.at(index).toObject();
    }

    // The place for a Reader one level down: "columns" and 2 under "relatório" give
    // "relatório.columns[2]", so a bad width there is reported as "relatório.columns[2].width".
    QString placeOf(const char *key, qsizetype index) const
    {
        return QStringLiteral("%1.%2[%3]").arg(m_place, QLatin1String(key)).arg(index);
    }

    // [[noreturn]] is what lets text() and choice() end in a call to this without a return value.
    // `expected` completes the sentence "deve ser ...".
    [[noreturn]] void fail(const char *key, const QString &expected) const
    {
        throw ReportError(QStringLiteral("Definição de relatório inválida: %1.%2 deve ser %3.")
                              .arg(m_place, QLatin1String(key), expected));
    }

private:
    // Held by value, because callers pass temporaries such as the result of element(); a reference
    // would outlive them.
    QJsonObject m_object;
    QString m_place;
};

ReportItem readItem(const Reader &in)
{
    ReportItem item;
    item.kind = in.choice("kind", kindNames, ReportItem::Kind::Text);
    item.text = in.text("text");
    item.field = in.text("field");
    item.format = in.text("format");
    item.x = in.length("x", 0);
    item.y = in.length("y", 0);
    item.width = in.length("width", item.width);
    // A line without a height is 0 mm high, other kinds take the item's default of 5. The kind
    // must therefore be read before this.
    item.height = in.length("height", item.kind == ReportItem::Kind::Line ? 0 : item.height);
    item.align = in.choice("align", alignNames, ReportAlign::Left);
    item.bold = in.flag("bold", false);
    item.fontSize = in.length("fontSize", 0);
    return item;
}

// Writes just what the item's kind uses: a line has its place and size only, and a field item's
// `text` or a text item's `field` is not kept. Format, bold and font size are left out where
// readItem would supply the same value anyway.
QJsonObject writeItem(const ReportItem &item)
{
    QJsonObject out { { "kind", nameOf(kindNames, item.kind) }, { "x", item.x }, { "y", item.y },
        { "width", item.width }, { "height", item.height } };
    if (item.kind != ReportItem::Kind::Line) {
        if (item.kind == ReportItem::Kind::Text)
            out.insert("text", item.text);
        else
            out.insert("field", item.field);
        if (!item.format.isEmpty())
            out.insert("format", item.format);
        out.insert("align", nameOf(alignNames, item.align));
        if (item.bold)
            out.insert("bold", true);
        if (item.fontSize > 0)
            out.insert("fontSize", item.fontSize);
    }
    return out;
}

// Serves both "columns" and "exportColumns"; `key` picks the list and also names it in errors.
QList<ReportColumn> readColumns(const Reader &in, const char *key)
{
    QList<ReportColumn> list;
    const QJsonArray columns = in.array(key);
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const Reader c(in.element(columns, i, key), in.placeOf(key, i));
        ReportColumn column;
        column.field = c.text("field").trimmed();
        // Falls back to the field name already trimmed, so the field has to be read first.
        column.caption = c.text("caption", column.field);
        column.width = c.length("width", column.width);
        column.align = c.choice("align", alignNames, ReportAlign::Left);
        column.format = c.text("format");
        column.total = c.choice("total", totalNames, ReportTotal::None);
        column.totalBy = c.text("totalBy").trimmed();
        list.append(column);
    }
    return list;
}

QJsonArray writeColumns(const QList<ReportColumn> &columns)
{
    QJsonArray list;
    for (const ReportColumn &column : columns) {
        QJsonObject entry { { "field", column.field }, { "caption", column.caption },
            { "width", column.width }, { "align", nameOf(alignNames, column.align) },
            { "format", column.format }, { "total", nameOf(totalNames, column.total) } };
        if (!column.totalBy.isEmpty())
            entry.insert("totalBy", column.totalBy);
        list.append(entry);
    }
    return list;
}

void readDefinition(const Reader &in, ReportDefinition &def)
{
    def.title = in.text("title");

    const Reader page(in.object("page"), QStringLiteral("page"));
    def.page.size = page.text("size", def.page.size);
    if (!ReportPageSetup::sizeNames().contains(def.page.size, Qt::CaseInsensitive))
        page.fail("size", ReportPageSetup::sizeNames().join(QStringLiteral(", ")));
    const QString orientation = page.text("orientation", QStringLiteral("portrait"));
    if (orientation != QLatin1String("portrait") && orientation != QLatin1String("landscape"))
        page.fail("orientation", QStringLiteral("portrait ou landscape"));
    def.page.landscape = orientation == QLatin1String("landscape");
    const Reader margins(page.object("margins"), QStringLiteral("page.margins"));
    def.page.marginLeft = margins.length("left", def.page.marginLeft);
    def.page.marginTop = margins.length("top", def.page.marginTop);
    def.page.marginRight = margins.length("right", def.page.marginRight);
    def.page.marginBottom = margins.length("bottom", def.page.marginBottom);

    const Reader font(in.object("font"), QStringLiteral("font"));
    def.fontFamily = font.text("family", def.fontFamily);
    def.fontSize = font.length("size", def.fontSize);
    if (def.fontSize < 4 || def.fontSize > 72)
        font.fail("size", QStringLiteral("um tamanho entre 4 e 72 pontos"));

    const QJsonArray params = in.array("parameters");
    for (qsizetype i = 0; i < params.size(); ++i) {
        const Reader p(in.element(params, i, "parameters"), in.placeOf("parameters", i));
        ReportParameter param;
        param.name = p.text("name").trimmed();
        if (param.name.isEmpty())
            p.fail("name", QStringLiteral("o nome do parâmetro"));
        param.type = p.choice("type", typeNames, ReportParamType::String);
        param.defaultValue = p.text("default");
        param.caption = p.text("caption");
        def.parameters.append(param);
    }

    const QJsonArray queries = in.array("queries");
    for (qsizetype i = 0; i < queries.size(); ++i) {
        const Reader q(in.element(queries, i, "queries"), in.placeOf("queries", i));
        ReportQuery query;
        query.name = q.text(
            "name", i == 0 ? QStringLiteral("main") : QStringLiteral("query%1").arg(i + 1));
        query.sqlite = q.text("sqlite", q.text("sql"));
        query.postgresql = q.text("postgresql", q.text("sql"));
        def.queries.append(query);
    }

    def.columnHeaders = in.flag("columnHeaders", true);
    def.columns = readColumns(in, "columns");
    def.exportColumns = readColumns(in, "exportColumns");

    const QJsonArray groups = in.array("groups");
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const Reader g(in.element(groups, i, "groups"), in.placeOf("groups", i));
        ReportGroup group;
        group.field = g.text("field").trimmed();
        if (group.field.isEmpty())
            g.fail("field", QStringLiteral("o campo que define o grupo"));
        group.caption = g.text("caption");
        group.header = g.text("header");
        group.footer = g.text("footer");
        group.newPage = g.flag("newPage", false);
        group.repeatHeader = g.flag("repeatHeader", false);
        group.keepWithNext = g.flag("keepWithNext", true);
        def.groups.append(group);
    }

    const QJsonArray totalsBy = in.array("totalsBy");
    for (qsizetype i = 0; i < totalsBy.size(); ++i) {
        const Reader t(in.element(totalsBy, i, "totalsBy"), in.placeOf("totalsBy", i));
        ReportTotalsBy entry;
        entry.field = t.text("field").trimmed();
        if (entry.field.isEmpty())
            t.fail("field", QStringLiteral("o campo que separa os totais"));
        entry.caption = t.text("caption");
        def.totalsBy.append(entry);
    }

    def.totalCaption = in.text("totalCaption", def.totalCaption);
    def.noDataText = in.text("noDataText", def.noDataText);

    const QJsonObject bands = in.object("bands");
    for (const auto &entry : bandNames) {
        const QJsonValue value = bands.value(QLatin1String(entry.name));
        if (value.isUndefined() || value.isNull())
            continue;
        const QString place = QStringLiteral("bands.%1").arg(QLatin1String(entry.name));
        const bool filters = entry.value == ReportDefinition::BandKind::Filters;
        const bool pageHeader = entry.value == ReportDefinition::BandKind::PageHeader;
        if (filters)
            def.filtersBand.shown = true;
        QJsonArray items;
        if (value.isObject()) {
            const Reader band(value.toObject(), place);
            if (filters) {
                def.filtersBand.place
                    = band.choice("place", placeNames, ReportFiltersPlace::FirstPage);
                def.filtersBand.captionWidth
                    = band.length("captionWidth", def.filtersBand.captionWidth);
            }
            if (pageHeader)
                def.pageHeaderBand.fromPage = int(std::clamp(band.number("fromPage", 1), 1.0, 1e6));
            def.band(entry.value).minHeight = band.length("height", 0);
            items = band.array("items");
        } else if (value.isArray()) {
            items = value.toArray();
        } else {
            throw ReportError(QStringLiteral(
                "Definição de relatório inválida: %1 deve ser uma lista ou um objeto.")
                                  .arg(place));
        }
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (!items.at(i).isObject())
                throw ReportError(
                    QStringLiteral("Definição de relatório inválida: %1[%2] deve ser um objeto.")
                        .arg(place)
                        .arg(i));
            def.band(entry.value)
                .items.append(readItem(
                    Reader(items.at(i).toObject(), QStringLiteral("%1[%2]").arg(place).arg(i))));
        }
    }
}

// A string default is returned untouched, spaces included; the other types are trimmed first. Text
// that does not convert gives a null value and no error: for an integer " 12 " gives 12, while
// "1.5" and a blank give null.
QVariant typedDefault(const ReportParameter &param)
{
    const QString text = param.defaultValue.trimmed();
    switch (param.type) {
    case ReportParamType::String:
        return param.defaultValue;
    case ReportParamType::Integer: {
        bool ok = false;
        const qlonglong number = text.toLongLong(&ok);
        return ok ? QVariant(number) : QVariant();
    }
    case ReportParamType::Float: {
        bool ok = false;
        const double number = text.toDouble(&ok);
        return ok ? QVariant(number) : QVariant();
    }
    case ReportParamType::Date: {
        // ISO form only; a day-first text or an impossible day such as 30 February gives null.
        const QDate date = QDate::fromString(text, Qt::ISODate);
        return date.isValid() ? QVariant(date) : QVariant();
    }
    }
    return QVariant();
}

} // namespace

// The first test is by prefix and the others by whole name, so P_FILTRO_X is a filter and
// P_OPERADOR2 is not.
bool ReportParameter::isFilter() const
{
    return name.startsWith(QLatin1String("P_FILTRO_"), Qt::CaseInsensitive)
        || name.compare(QLatin1String("P_OPERADOR"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("P_FILIAL_SESSAO"), Qt::CaseInsensitive) == 0;
}

// Any engine but PostgreSQL takes the SQLite text. A text of spaces alone counts as blank; when
// both are blank the result is blank too, so callers must be ready for that.
QString ReportQuery::sqlFor(SqlDialect::Engine engine) const
{
    const QString &own = engine == SqlDialect::Engine::PostgreSQL ? postgresql : sqlite;
    const QString &other = engine == SqlDialect::Engine::PostgreSQL ? sqlite : postgresql;
    return own.trimmed().isEmpty() ? other : own;
}

// readDefinition accepts exactly these names, and paperSize() must know each of them: one added
// only here would load and then be laid out as A4.
QStringList ReportPageSetup::sizeNames()
{
    return { QStringLiteral("A4"), QStringLiteral("A3"), QStringLiteral("A5"),
        QStringLiteral("Letter"), QStringLiteral("Legal") };
}

QSizeF ReportPageSetup::paperSize() const
{
    QPageSize::PageSizeId id = QPageSize::A4;
    if (size.compare(QLatin1String("A3"), Qt::CaseInsensitive) == 0)
        id = QPageSize::A3;
    else if (size.compare(QLatin1String("A5"), Qt::CaseInsensitive) == 0)
        id = QPageSize::A5;
    else if (size.compare(QLatin1String("Letter"), Qt::CaseInsensitive) == 0)
        id = QPageSize::Letter;
    else if (size.compare(QLatin1String("Legal"), Qt::CaseInsensitive) == 0)
        id = QPageSize::Legal;
    // QPageSize gives sizes upright, so landscape swaps the sides: A4 is 210 x 297 mm and becomes
    // 297 x 210. contentWidth() then takes the side margins off the swapped width.
    const QSizeF portrait = QPageSize::size(id, QPageSize::Millimeter);
    return landscape ? portrait.transposed() : portrait;
}

double ReportBand::height() const
{
    double lowest = minHeight;
    for (const ReportItem &item : items)
        lowest = std::max(lowest, item.bottom());
    return lowest;
}

// The reference points into this definition, so changes through it change the band itself. The
// filters band comes back as its ReportBand part; its place and caption width are reached through
// filtersBand.
ReportBand &ReportDefinition::band(BandKind kind)
{
    switch (kind) {
    case BandKind::Title:
        return titleBand;
    case BandKind::PageHeader:
        return pageHeaderBand;
    case BandKind::Summary:
        return summaryBand;
    case BandKind::Filters:
        return filtersBand;
    // Leaves the switch so that the function ends in a return whatever the value.
    case BandKind::PageFooter:
        break;
    }
    return pageFooterBand;
}

// Reuses the choice of band above. Casting const away holds only as long as that overload does no
// more than pick a member.
const ReportBand &ReportDefinition::band(BandKind kind) const
{
    return const_cast<ReportDefinition *>(this)->band(kind);
}

double ReportDefinition::rowHeight() const
{
    // One and a half times the font's height in millimetres.
    return fontSize * 25.4 / 72.0 * 1.5;
}

// Looks at the printed columns only; a total set on an export column does not count.
bool ReportDefinition::hasTotals() const
{
    return std::any_of(columns.cbegin(), columns.cend(),
        [](const ReportColumn &column) { return column.total != ReportTotal::None; });
}

std::optional<QVariant> ReportDefinition::commonValue(
    const QString &name, const TParams &params, const QDateTime &now) const
{
    const QString key = name.toUpper();
    if (key == QLatin1String("DATE"))
        return QVariant(now.date().toString(QStringLiteral("dd/MM/yyyy")));
    if (key == QLatin1String("TIME"))
        return QVariant(now.time().toString(QStringLiteral("HH:mm")));
    if (key == QLatin1String("TITLE"))
        return QVariant(title);
    if (findParameter(key)) {
        const TParam *param = params.FindParam(key);
        return param ? param->Value() : QVariant();
    }
    return std::nullopt;
}

// The pointer leads into `parameters` and is good only until that list changes. With names that
// differ only in case, the first one declared is found.
const ReportParameter *ReportDefinition::findParameter(const QString &name) const
{
    for (const ReportParameter &param : parameters) {
        if (param.name.compare(name, Qt::CaseInsensitive) == 0)
            return &param;
    }
    return nullptr;
}

// Adds the parameters in the order they are declared; a default that does not convert is still
// added, with a null value.
TParams ReportDefinition::declaredParams() const
{
    TParams params;
    for (const ReportParameter &param : parameters)
        params.Add(param.name).SetValue(typedDefault(param));
    return params;
}

ReportDefinition ReportDefinition::fromJson(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        throw ReportError(QStringLiteral("Definição de relatório inválida: %1 (posição %2).")
                              .arg(error.errorString())
                              .arg(error.offset));
    if (!document.isObject())
        throw ReportError(
            QStringLiteral("Definição de relatório inválida: o texto não é um objeto JSON."));
    const Reader in(document.object(), QStringLiteral("relatório"));
    // The version is checked before anything else is read, so a definition of another format is
    // refused for its version and not for some setting. Without a "format" it is taken as the
    // current one.
    const int version = int(in.number("format", formatVersion));
    if (version != formatVersion)
        throw ReportError(
            QStringLiteral("Definição de relatório no formato %1, que esta versão não conhece "
                           "(conhece o formato %2).")
                .arg(version)
                .arg(formatVersion));
    ReportDefinition def;
    readDefinition(in, def);
    return def;
}

QByteArray ReportDefinition::toJson() const
{
    QJsonObject margins { { "left", page.marginLeft }, { "top", page.marginTop },
        { "right", page.marginRight }, { "bottom", page.marginBottom } };
    QJsonObject out;
    out.insert("format", formatVersion);
    out.insert("title", title);
    out.insert("page",
        QJsonObject { { "size", page.size },
            { "orientation", page.landscape ? "landscape" : "portrait" }, { "margins", margins } });
    out.insert("font", QJsonObject { { "family", fontFamily }, { "size", fontSize } });

    QJsonArray params;
    for (const ReportParameter &param : parameters)
        params.append(
            QJsonObject { { "name", param.name }, { "type", nameOf(typeNames, param.type) },
                { "default", param.defaultValue }, { "caption", param.caption } });
    out.insert("parameters", params);

    QJsonArray queryList;
    for (const ReportQuery &query : queries)
        queryList.append(QJsonObject { { "name", query.name }, { "sqlite", query.sqlite },
            { "postgresql", query.postgresql } });
    out.insert("queries", queryList);

    out.insert("columnHeaders", columnHeaders);
    out.insert("columns", writeColumns(columns));
    if (!exportColumns.isEmpty())
        out.insert("exportColumns", writeColumns(exportColumns));

    // Settings at their defaults are left out, so older definitions keep their text.
    QJsonArray groupList;
    for (const ReportGroup &group : groups) {
        QJsonObject entry { { "field", group.field }, { "caption", group.caption },
            { "header", group.header }, { "footer", group.footer }, { "newPage", group.newPage } };
        if (group.repeatHeader)
            entry.insert("repeatHeader", true);
        if (!group.keepWithNext)
            entry.insert("keepWithNext", false);
        groupList.append(entry);
    }
    out.insert("groups", groupList);
    if (!totalsBy.isEmpty()) {
        QJsonArray list;
        for (const ReportTotalsBy &entry : totalsBy)
            list.append(QJsonObject { { "field", entry.field }, { "caption", entry.caption } });
        out.insert("totalsBy", list);
    }
    out.insert("totalCaption", totalCaption);
    out.insert("noDataText", noDataText);

    QJsonObject bandList;
    for (const auto &entry : bandNames) {
        QJsonArray items;
        for (const ReportItem &item : band(entry.value).items)
            items.append(writeItem(item));
        const ReportBand &shown = band(entry.value);
        if (entry.value == BandKind::Filters && !filtersBand.shown)
            continue;
        const bool fromLaterPage
            = entry.value == BandKind::PageHeader && pageHeaderBand.fromPage > 1;
        if (entry.value != BandKind::Filters && shown.minHeight <= 0 && !fromLaterPage) {
            bandList.insert(QLatin1String(entry.name), items);
            continue;
        }
        QJsonObject object { { "items", items } };
        if (entry.value == BandKind::Filters) {
            object.insert("place", nameOf(placeNames, filtersBand.place));
            object.insert("captionWidth", filtersBand.captionWidth);
        }
        if (fromLaterPage)
            object.insert("fromPage", pageHeaderBand.fromPage);
        if (shown.minHeight > 0)
            object.insert("height", shown.minHeight);
        bandList.insert(QLatin1String(entry.name), object);
    }
    out.insert("bands", bandList);
    return QJsonDocument(out).toJson(QJsonDocument::Indented);
}

ReportDefinition ReportDefinition::blank(const QString &title)
{
    ReportDefinition def;
    def.title = title;
    // Taken from the default page: 210 mm less two margins of 10 leaves 190. The items below keep
    // the widths worked out here, so a later change of paper or margins does not move them.
    const double width = def.page.contentWidth();
    ReportItem heading;
    heading.text = QStringLiteral("{TITLE}");
    heading.width = width;
    heading.height = 8;
    heading.align = ReportAlign::Center;
    heading.bold = true;
    heading.fontSize = 14;
    def.titleBand.items.append(heading);

    ReportItem rule;
    rule.kind = ReportItem::Kind::Line;
    rule.width = width;
    // Set explicitly, because a new item is 5 mm high whatever its kind.
    rule.height = 0;
    ReportItem printed;
    printed.text = QStringLiteral("{DATE} {TIME}");
    // Starts 1 mm under the line drawn at the top of the footer, which makes the footer 6 mm high.
    printed.y = 1;
    printed.width = 60;
    ReportItem pageNumber;
    pageNumber.text = QStringLiteral("Página {PAGE} de {PAGES}");
    // Ends at the right edge of the content: 190 - 60 puts it at 130, clear of the date, which
    // takes the first 60 mm.
    pageNumber.x = width - 60;
    pageNumber.y = 1;
    pageNumber.width = 60;
    pageNumber.align = ReportAlign::Right;
    def.pageFooterBand.items = { rule, printed, pageNumber };

    // The query has its name but no SQL yet, so sqlFor() gives an empty text until one is written.
    ReportQuery query;
    query.name = QStringLiteral("main");
    def.queries.append(query);
    return def;
}

QString ReportDefinition::paramTypeName(ReportParamType type)
{
    return nameOf(typeNames, type);
}

QString ReportDefinition::bandName(BandKind kind)
{
    return nameOf(bandNames, kind);
}
