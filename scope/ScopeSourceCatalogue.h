// The signals a drive offers the scope, read from the factory settings for the
// drive's control-software type (conversion parameter 6).
#pragma once

#include "ScopeSourceQueryDataList.h"
#include "distribution/parameters/GlobalParameterKinds.h"

class CScopeDriveServices;

constexpr int kScopeTypeParameter = GPD_CS;  // the drive's type: which catalogue it has
constexpr int kScopeTypeNotKnownYet = -1;
// How long a drive's type is waited for before its list is given up empty.
constexpr unsigned kScopeTypeWaitMs = 5000;

// 1 with the list filled; 0 (and an empty list) when the drive's conversion table
// has no type parameter; kScopeTypeNotKnownYet (and an empty list) while the
// drive's type has not arrived: it never waits for it.
int BuildDriveScopeSourceList(CScopeSourceQueryDataList& list, int address, CScopeDriveServices& services);
