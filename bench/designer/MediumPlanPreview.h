#pragma once

#include <QList>
#include <QString>

struct DemoScale;

// The designer's live preview on a real plan: the demo data of a scale in a
// fresh SQLite database, a krd-server on it, one plan of 31 days for every
// branch, service, product and kind with the views "Consumo planejado por
// filial e prato" reads (ProConsPlanVisoes, as the screen asks for it), and
// that report in the designer, laid out again after each of ten edits.
struct MediumPlanPreview
{
    qint64 planRows = 0; // CONSPLAN rows of the plan
    double planSeconds = 0;
    int pages = 0; // laid out by each refresh
    QList<double> refreshMs;
    QString failure; // what the live preview showed when it laid out nothing

    static MediumPlanPreview measure(const QString &serverProgram, const DemoScale &scale);
};
