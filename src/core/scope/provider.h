// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What declaring a provider takes: the provider kinds and the creation context
// (provider_types.h), and the scope that gives the context's templates their bodies.
#include "core/scope/provider_types.h"
#include "core/scope/service_scope.h"
