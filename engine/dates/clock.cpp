#include "engine/dates/clock.h"

#include <ctime>

namespace kelro {
namespace {
std::function<TStDate()>& Provider()
{
    static std::function<TStDate()> provider;
    return provider;
}
} // namespace

TStDate Today()
{
    if (auto& p = Provider())
        return p();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return DMYtoStDate(local.tm_mday, local.tm_mon + 1, local.tm_year + 1900, 0);
}

void SetTodayProvider(std::function<TStDate()> provider) { Provider() = std::move(provider); }

} // namespace kelro
