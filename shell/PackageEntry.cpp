// The exports of the package PKG_KRD06300 that the host calls.

#include "shell/Cli_krd06300.h"
#include "shell/PackageInfoTable.h"

namespace {

const PackageUnit units[] = {
    { "Cli_krd06300", &Cli_krd06300Initialization, &Cli_krd06300Finalization },
};

const PackageInfoTable infoTable = { int(sizeof(units) / sizeof(units[0])), units };

} // namespace

extern "C" Q_DECL_EXPORT const PackageInfoTable *GetPackageInfoTable()
{
    return &infoTable;
}

extern "C" Q_DECL_EXPORT void Initialize()
{
    for (int i = 0; i < infoTable.unitCount; ++i) {
        if (infoTable.units[i].initialization)
            infoTable.units[i].initialization();
    }
}

extern "C" Q_DECL_EXPORT void Finalize()
{
    for (int i = infoTable.unitCount - 1; i >= 0; --i) {
        if (infoTable.units[i].finalization)
            infoTable.units[i].finalization();
    }
}

// Called by the host each time the user opens the screen; exceptions pass
// back to the host.
extern "C" Q_DECL_EXPORT void IniProc()
{
    CriaPesqConsProd();
}
