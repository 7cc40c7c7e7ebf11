/*
 * Picks, by report title, the SQL text of one of two report queries; nothing is run here, so the
 * caller prepares the text and binds its values. Both queries use the same set of :P_
 * placeholders, so one set of bindings serves either. Each reduces the daily rows to one per plan,
 * branch, kind, dish and product before joining names and filtering.
 */
#include "bench/plan/ReferenceReports.h"

// The match is exact and case-sensitive, so a renamed report falls through to the empty result.
QString ReferenceReports::dailyDetailQuery(const QString &title)
{
    // The CASE sums turn kinds into columns: quantities of 5 for 'C', 2 for 'P' and 1 for 'F' give
    // 5, 2, 1 and a total of 8. A level 1 code '01' is the group of '0103' because the first two
    // characters agree; the LEFT JOIN keeps products without a group. The dish range restricts
    // only 'C' rows.
    if (title == QLatin1String("Consumo planejado por produto"))
        return QStringLiteral(
            "SELECT G.CDARVPROD AS CDGRUPO, G.NMPRODUTO AS NMGRUPO,\n"
            "       P.CDARVPROD, P.NMPRODUTO, P.SGUNIDADE,\n"
            "       SUM(CASE WHEN C.IDTIPOCONS = 'C' THEN C.QTCONSUMO ELSE 0 END) AS QTCARDAPIO,\n"
            "       SUM(CASE WHEN C.IDTIPOCONS = 'P' THEN C.QTCONSUMO ELSE 0 END) AS QTPERCAPITA,\n"
            "       SUM(CASE WHEN C.IDTIPOCONS = 'F' THEN C.QTCONSUMO ELSE 0 END) AS QTFIXO,\n"
            "       SUM(C.QTCONSUMO) AS QTTOTAL\n"
            "  FROM (SELECT NRCONSPLAN, CDFILIAL, IDTIPOCONS, CDPRATO, CDPRODUTO, SUM(QTCONSUMO) "
            "AS QTCONSUMO FROM BENCHDIARIO GROUP BY NRCONSPLAN, CDFILIAL, IDTIPOCONS, CDPRATO, "
            "CDPRODUTO) C\n"
            "  JOIN LISTAPROD L ON L.NRLISTAPROD = :P_NRLISTAPROD AND L.CDPRODUTO = C.CDPRODUTO\n"
            "  JOIN PRODUTO P ON P.CDPRODUTO = C.CDPRODUTO\n"
            "  LEFT JOIN PRODUTO G ON G.CDNVPRODUTO = 1\n"
            "                     AND G.CDARVPROD = SUBSTR(P.CDARVPROD, 1, LENGTH(G.CDARVPROD))\n"
            " WHERE C.NRCONSPLAN = :P_NRCONSPLAN\n"
            "   AND P.CDNVPRODUTO = :P_TAMNIV\n"
            "   AND C.IDTIPOCONS IN (:P_CARDAPIO, :P_FIXO, :P_PERCAPITA)\n"
            "   AND (C.IDTIPOCONS <> 'C' OR C.CDPRATO BETWEEN :P_CDPRATINI AND :P_CDPRATFIN)\n"
            " GROUP BY G.CDARVPROD, G.NMPRODUTO, P.CDARVPROD, P.NMPRODUTO, P.SGUNIDADE\n"
            " ORDER BY CASE WHEN :P_ORDENA = '1' THEN G.NMPRODUTO ELSE G.CDARVPROD END, "
            "G.CDARVPROD,\n"
            "          CASE WHEN :P_ORDENA = '1' THEN P.NMPRODUTO ELSE P.CDARVPROD END, "
            "P.CDARVPROD\n");
    // No outer GROUP BY is needed, since the subquery already yields one row per key. COALESCE
    // matters in the label: joining text with a NULL dish name would make it all NULL. The
    // numbered CASE sorts 'P' before 'F', which plain letter order would reverse.
    if (title == QLatin1String("Consumo planejado por filial e prato"))
        return QStringLiteral(
            "SELECT C.CDFILIAL, F.NMFILIAL, C.IDTIPOCONS, C.CDPRATO, COALESCE(PR.NMPRATO, '') AS "
            "NMPRATO,\n"
            "       CASE C.IDTIPOCONS\n"
            "            WHEN 'C' THEN 'Cardápio - prato ' || C.CDPRATO || ' ' || "
            "COALESCE(PR.NMPRATO, '')\n"
            "            WHEN 'P' THEN 'Per Capita'\n"
            "            ELSE 'Fixo' END AS DSCONSUMO,\n"
            "       P.CDARVPROD, P.NMPRODUTO, P.SGUNIDADE, C.QTCONSUMO\n"
            "  FROM (SELECT NRCONSPLAN, CDFILIAL, IDTIPOCONS, CDPRATO, CDPRODUTO, SUM(QTCONSUMO) "
            "AS QTCONSUMO FROM BENCHDIARIO GROUP BY NRCONSPLAN, CDFILIAL, IDTIPOCONS, CDPRATO, "
            "CDPRODUTO) C\n"
            "  JOIN LISTAPROD L ON L.NRLISTAPROD = :P_NRLISTAPROD AND L.CDPRODUTO = C.CDPRODUTO\n"
            "  JOIN PRODUTO P ON P.CDPRODUTO = C.CDPRODUTO\n"
            "  JOIN FILIAL F ON F.CDFILIAL = C.CDFILIAL\n"
            "  LEFT JOIN PRATO PR ON PR.CDPRATO = C.CDPRATO\n"
            " WHERE C.NRCONSPLAN = :P_NRCONSPLAN\n"
            "   AND P.CDNVPRODUTO = :P_TAMNIV\n"
            "   AND C.IDTIPOCONS IN (:P_CARDAPIO, :P_FIXO, :P_PERCAPITA)\n"
            "   AND (C.IDTIPOCONS <> 'C' OR C.CDPRATO BETWEEN :P_CDPRATINI AND :P_CDPRATFIN)\n"
            " ORDER BY CASE WHEN :P_ORDENA = '1' THEN F.NMFILIAL ELSE C.CDFILIAL END, C.CDFILIAL,\n"
            "          CASE C.IDTIPOCONS WHEN 'C' THEN 1 WHEN 'P' THEN 2 ELSE 3 END,\n"
            "          CASE WHEN :P_ORDENA = '1' THEN COALESCE(PR.NMPRATO, '') ELSE C.CDPRATO END, "
            "C.CDPRATO,\n"
            "          CASE WHEN :P_ORDENA = '1' THEN P.NMPRODUTO ELSE P.CDARVPROD END, "
            "P.CDARVPROD\n");
    // A null string also counts as empty, so isEmpty() detects an unknown title.
    return QString();
}
