#pragma once
// "Today" for every dated default and engine rule, replaceable in tests so
// results that depend on the date are repeatable.
#include <functional>

#include "engine/dates/st_date.h"

namespace kelro {

TStDate Today();
// Installs a clock; an empty function restores the system clock.
void SetTodayProvider(std::function<TStDate()> provider);

} // namespace kelro
