#pragma once

#include "platform/data/SqlDialect.h"
#include "platform/data/TParams.h"
#include "platform/reports/krdreports_export.h"

#include <QByteArray>
#include <QList>
#include <QSizeF>
#include <QString>

// A stored report as the engine runs it, kept as JSON in RELATORIO.DSDEFINICAO.
//
//   {
//     "format": 1,
//     "title": "Consumo planejado por produto",
//     "page": { "size": "A4", "orientation": "portrait",
//               "margins": { "left": 10, "top": 10, "right": 10, "bottom": 10 } },
//     "font": { "family": "Liberation Sans", "size": 8 },
//     "parameters": [ { "name": "P_NRCONSPLAN", "type": "integer", "default": "",
//                       "caption": "Plano" } ],
//     "queries": [ { "name": "main", "sqlite": "SELECT ...", "postgresql": "SELECT ..." } ],
//     "columnHeaders": true,
//     "columns": [ { "field": "QTCONSUMO", "caption": "Quantidade", "width": 30,
//                    "align": "right", "format": "#,##0.000", "total": "sum" } ],
//     "groups": [ { "field": "CDFILIAL", "caption": "Filial",
//                   "header": "Filial {CDFILIAL} - {NMFILIAL}", "footer": "Total da filial",
//                   "newPage": false } ],
//     "totalCaption": "Total geral",
//     "noDataText": "Nenhum registro encontrado.",
//     "bands": { "title": [ITEM, ...], "pageHeader": [...], "summary": [...], "pageFooter": [...] }
//   }
//
// ITEM: { "kind": "text"|"field"|"line", "text": "Página {PAGE} de {PAGES}",
//         "field": "NMFILIAL", "format": "", "x": 0, "y": 0, "width": 60, "height": 5,
//         "align": "left"|"center"|"right", "bold": false, "fontSize": 0 }
//
// Lengths are millimetres; item places are relative to the band's top-left
// corner inside the left margin. SQL may be given as one string or as an array
// of lines. Texts take expressions in braces (see ReportExpression).
//
// The first query feeds the detail rows (one per result row, in the query's
// order; groups break where their field changes). Further queries are read
// for their first row only, whose fields texts reach as {query.FIELD}.

enum class ReportAlign { Left, Center, Right };
enum class ReportTotal { None, Sum, Count };
enum class ReportParamType { String, Integer, Float, Date };

struct KRDREPORTS_EXPORT ReportParameter
{
    QString name;
    ReportParamType type = ReportParamType::String;
    QString defaultValue; // as text; empty for none (null for non-string types)
    QString caption;
};

struct KRDREPORTS_EXPORT ReportQuery
{
    QString name;
    QString sqlite;
    QString postgresql;

    // The text for `engine`; the other engine's when that one is blank, so a
    // portable query is written once.
    QString sqlFor(SqlDialect::Engine engine) const;
};

struct KRDREPORTS_EXPORT ReportPageSetup
{
    QString size = QStringLiteral("A4"); // A4, A3, A5, Letter, Legal
    bool landscape = false;
    double marginLeft = 10;
    double marginTop = 10;
    double marginRight = 10;
    double marginBottom = 10;

    QSizeF paperSize() const; // millimetres, orientation applied
    double contentWidth() const { return paperSize().width() - marginLeft - marginRight; }
    static QStringList sizeNames();
};

struct KRDREPORTS_EXPORT ReportColumn
{
    QString field;
    QString caption;
    double width = 30;
    ReportAlign align = ReportAlign::Left;
    QString format;
    ReportTotal total = ReportTotal::None;
};

struct KRDREPORTS_EXPORT ReportGroup
{
    QString field;
    QString caption; // the field's title in CSV output; the field name when blank
    QString header; // text of the group's header line; none when blank
    QString footer; // caption of the group's totals line; no such line when blank
    bool newPage = false;
};

struct KRDREPORTS_EXPORT ReportItem
{
    enum class Kind { Text, Field, Line };

    Kind kind = Kind::Text;
    QString text;
    QString field;
    QString format;
    double x = 0;
    double y = 0;
    double width = 40;
    double height = 5;
    ReportAlign align = ReportAlign::Left;
    bool bold = false;
    double fontSize = 0; // 0: the report's font size

    double bottom() const { return y + height; }
};

struct KRDREPORTS_EXPORT ReportBand
{
    QList<ReportItem> items;

    double height() const; // lowest item bottom; 0 for none
};

class KRDREPORTS_EXPORT ReportDefinition
{
public:
    enum class BandKind { Title, PageHeader, Summary, PageFooter };

    static constexpr int formatVersion = 1;

    QString title;
    ReportPageSetup page;
    QString fontFamily = QStringLiteral("Liberation Sans");
    double fontSize = 8;
    QList<ReportParameter> parameters;
    QList<ReportQuery> queries;
    bool columnHeaders = true;
    QList<ReportColumn> columns;
    QList<ReportGroup> groups;
    QString totalCaption = QStringLiteral("Total geral");
    QString noDataText = QStringLiteral("Nenhum registro encontrado.");
    ReportBand titleBand;
    ReportBand pageHeaderBand;
    ReportBand summaryBand;
    ReportBand pageFooterBand;

    ReportBand &band(BandKind kind);
    const ReportBand &band(BandKind kind) const;

    // Height of one line of the detail, of group lines and totals, in mm.
    double rowHeight() const;
    bool hasTotals() const;
    const ReportParameter *findParameter(const QString &name) const; // any letter case

    // The declared parameters with their defaults: strings as text, other
    // types converted (null when the default is blank or does not convert).
    TParams declaredParams() const;

    // Throws ReportError naming what is wrong (with its place) when the JSON
    // is not a definition of a known format version.
    static ReportDefinition fromJson(const QByteArray &json);
    QByteArray toJson() const;

    // A new report's starting point: the title, a page footer with the date
    // and page numbers, a title band showing the title, and one query.
    static ReportDefinition blank(const QString &title);

    // Names of the text forms used in JSON and by the designer.
    static QString alignName(ReportAlign align);
    static QString totalName(ReportTotal total);
    static QString paramTypeName(ReportParamType type);
    static QString itemKindName(ReportItem::Kind kind);
    static QString bandName(BandKind kind);
};
