#pragma once
// The plain-English explanation of a lease-versus-buy analysis is written by
// TadvLeaseBuy::BuildNarrative (engine/lease_buy_narrative.cpp) after each
// successful calculation: text 1 the assumptions, 2 the financing, 3 the
// lease, 4 the conclusion; a fifth text stays empty.
#include "engine/advisors/lease_buy.h"
