#pragma once

#include "platform/data/SqlDialect.h"
#include "platform/data/TParams.h"
#include "platform/reports/krdreports_export.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSizeF>
#include <QString>
#include <optional>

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
//                    "align": "right", "format": "#,##0.000", "total": "sum",
//                    "totalBy": "SGUNIDADE" } ],
//     "exportColumns": [ { "field": "CDFILIAL", "caption": "Código da filial", "width": 12,
//                          "format": "" } ],
//     "groups": [ { "field": "CDFILIAL", "caption": "Filial",
//                   "header": "Filial {CDFILIAL} - {NMFILIAL}", "footer": "Total da filial",
//                   "newPage": false, "repeatHeader": true, "keepWithNext": true } ],
//     "totalsBy": [ { "field": "IDTIPOCONS", "caption": "Total {NMTIPO}" } ],
//     "totalCaption": "Total geral",
//     "noDataText": "Nenhum registro encontrado.",
//     "bands": { "title": [ITEM, ...], "pageHeader": [...], "summary": [...], "pageFooter": [...],
//                "filters": { "place": "firstPage", "captionWidth": 35, "items": [...] } }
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
//
// Totals: a column's "total" sums or counts it in each group footer and at
// the report's end; "totalBy" splits those lines by a field's value (one
// line per unit, say, since kilograms and litres do not add up). "totalsBy"
// adds, before the report's total, one block of totals for each value of a
// field, in the order the values first come; its caption is evaluated on
// that value's first row. A group's header may be repeated, marked
// "(continuação)", at the top of each page that continues the group
// ("repeatHeader"), and keeps with the line under it unless "keepWithNext"
// is false.
//
// The filters band lists what the report was asked for: one line per
// declared filter parameter (ReportParameter::isFilter) that has a value,
// its caption and its value, the value wrapped over as many lines as it
// needs; the band's own items follow under those lines. It is printed only
// when the definition has it, where its "place" says: "firstPage" (after
// the title), "everyPage" (after the page header) or "reportEnd" (before
// the summary band). A band given as a plain list of items is a list of
// that band's items; a band given as an object holds them in "items" and may
// give its own "height", which it keeps when its items end higher (the
// filters band is always an object, the others are one only with a height).
// The page header's object may also give "fromPage": 2 prints it from that
// page on, the heading of the pages after the first, whose title band is on
// page 1 only.

enum class ReportAlign { Left, Center, Right };
enum class ReportTotal { None, Sum, Count };
enum class ReportParamType { String, Integer, Float, Date };
enum class ReportFiltersPlace { FirstPage, EveryPage, ReportEnd };

struct KRDREPORTS_EXPORT ReportParameter
{
    QString name;
    ReportParamType type = ReportParamType::String;
    QString defaultValue; // as text; empty for none (null for non-string types)
    QString caption;

    // Whether the filters band lists it: P_FILTRO_* (what the report was
    // asked for), P_OPERADOR and P_FILIAL_SESSAO (who asked, and where).
    bool isFilter() const;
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
    QString totalBy; // totals split by this field's value; none when blank
};

struct KRDREPORTS_EXPORT ReportGroup
{
    QString field;
    QString caption; // the field's title in CSV output; the field name when blank
    QString header; // text of the group's header line; none when blank
    QString footer; // caption of the group's totals line; no such line when blank
    bool newPage = false;
    bool repeatHeader = false; // on each page that continues the group
    bool keepWithNext = true; // never the last line of a page
};

// One block of totals at the report's end for each value of `field`.
struct KRDREPORTS_EXPORT ReportTotalsBy
{
    QString field;
    QString caption;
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
    double minHeight = 0; // the band's own height, kept when its items are lower
    // The page header's first page: 2 names the pages after the first, which
    // the title band does not name (the page header only).
    int fromPage = 1;

    double height() const; // the lowest item bottom or minHeight; 0 for none
};

struct KRDREPORTS_EXPORT ReportFiltersBand : ReportBand
{
    bool shown = false;
    ReportFiltersPlace place = ReportFiltersPlace::FirstPage;
    double captionWidth = 35; // mm before the values
};

class KRDREPORTS_EXPORT ReportDefinition
{
public:
    enum class BandKind { Title, PageHeader, Summary, PageFooter, Filters };
    static constexpr BandKind bandKinds[] = { BandKind::Title, BandKind::Filters,
        BandKind::PageHeader, BandKind::Summary, BandKind::PageFooter };

    static constexpr int formatVersion = 1;

    QString title;
    ReportPageSetup page;
    QString fontFamily = QStringLiteral("Liberation Sans");
    double fontSize = 8;
    QList<ReportParameter> parameters;
    QList<ReportQuery> queries;
    bool columnHeaders = true;
    QList<ReportColumn> columns;
    // What the spreadsheet exports (CSV, XLSX) write, one column per field in
    // this order, with the column's format (a number format makes numbers,
    // "picture:..." codes with their pictures); a right-aligned column without
    // a format holds numbers. None: the groups' fields, then the columns.
    QList<ReportColumn> exportColumns;
    QList<ReportGroup> groups;
    QList<ReportTotalsBy> totalsBy;
    QString totalCaption = QStringLiteral("Total geral");
    QString noDataText = QStringLiteral("Nenhum registro encontrado.");
    ReportBand titleBand;
    ReportBand pageHeaderBand;
    ReportBand summaryBand;
    ReportBand pageFooterBand;
    ReportFiltersBand filtersBand;

    ReportBand &band(BandKind kind);
    const ReportBand &band(BandKind kind) const;

    // Height of one line of the detail, of group lines and totals, in mm.
    double rowHeight() const;
    bool hasTotals() const;
    const ReportParameter *findParameter(const QString &name) const; // any letter case
    // The names every text of the report knows, whatever it is printed
    // beside: DATE ("dd/MM/yyyy") and TIME ("HH:mm") of `now`, TITLE, and a
    // declared parameter's value in `params`; nullopt for any other name.
    std::optional<QVariant> commonValue(
        const QString &name, const TParams &params, const QDateTime &now) const;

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
    static QString paramTypeName(ReportParamType type);
    static QString bandName(BandKind kind);
};
