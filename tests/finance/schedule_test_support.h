#pragma once
// What the tests of the three cash-flow schedule calculators share: a
// settings store in a temporary folder, a fixed today, United States masks
// and locale, and small helpers to read coded errors.
#include <gtest/gtest.h>

#include <QLocale>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "engine/core/coded_error.h"
#include "engine/core/masks.h"
#include "engine/dates/clock.h"
#include "shell/settings_store.h"

namespace kelro {

class ScheduleTest : public ::testing::Test {
protected:
    static TStDate Date(int d, int m, int y) { return DMYtoStDate(d, m, y, 0); }

    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        store_ = std::make_unique<ScopedSettingsStore>(dir_.path());
        store_->Store().SetRunTimes(1);
        SetTodayProvider([] { return Date(15, 1, 2004); });
        previousLocale_ = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        SetGlobalMasks(TMasks(1));
    }
    void TearDown() override
    {
        QLocale::setDefault(previousLocale_);
        SetTodayProvider({});
        store_.reset();
    }
    QString Path(const QString& name) const { return dir_.filePath(name); }

    QTemporaryDir dir_;
    std::unique_ptr<ScopedSettingsStore> store_;
    QLocale previousLocale_;
};

// The code of the coded error action raises, 0 when it raises none.
inline int ErrorCode(const std::function<void()>& action)
{
    try {
        action();
    } catch (const ECodedError& e) {
        return e.Code();
    }
    return 0;
}

} // namespace kelro
