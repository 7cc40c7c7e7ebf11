#pragma once

#include "server/ServerOptions.h"
#include "server/rdmPesqConsProd/RdmPesqConsProd.h"

#include <memory>

// The consumption plan's own options on krd-server's command line, read
// into *settings:
//   --max-period-days N      the longest period a plan may cover (default 366)
//   --test-plan-delay-ms MS  slows each plan down at its stages (tests only)
//   --test-plan-pauses       stops each plan at its stages (tests only)
ModuleOptions planOptions(const std::shared_ptr<ModuleSettings> &settings);
