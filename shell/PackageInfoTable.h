#pragma once

// The table of a screen package's units that GetPackageInfoTable returns:
// each unit with its initialization and finalization (either may be null).
// Initialize runs the initializations in table order, Finalize the
// finalizations in reverse order. Plain C layout: the host reads it through
// the exported function.
struct PackageUnit
{
    const char *name;
    void (*initialization)();
    void (*finalization)();
};

struct PackageInfoTable
{
    int unitCount;
    const PackageUnit *units;
};
