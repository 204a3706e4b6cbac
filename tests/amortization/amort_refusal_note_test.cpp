// The amortization window offscreen: a figure refused in one of its fields
// is said beside the field, over neither the field nor its caption, nor any
// other control; also where the schedule's grid fills the room under the
// fields, so that only captions are left round the last row.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "amortization/amort_calc.h"
#include "engine/dates/clock.h"
#include "platform/entry_fields.h"
#include "platform/message_box.h"
#include "shell/kelro55_main.h"
#include "shell/settings_store.h"
#include "support/refusal_place.h"
#include "support/window_test.h"

namespace kelro {
namespace {

using wintest::Settle;

struct NoteCase {
    const char* Name;
    const char* Field;
    bool Calculated;
};

void PrintTo(const NoteCase& c, std::ostream* os) { *os << c.Name; }

class AmortRefusalNote : public ::testing::TestWithParam<NoteCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        settings_ = std::make_unique<ScopedSettingsStore>(dir_.path());
        settings_->Store().SetRunTimes(1);
        SetTodayProvider([] { return DMYtoStDate(15, 1, 2024); });
        amort_calc::RegisterModule();
        main_ = std::make_unique<TfrmKelroMain>();
    }
    void TearDown() override
    {
        main_->Launcher().CloseAll();
        Settle();
        main_.reset();
        Settle();
        SetTodayProvider({});
        settings_.reset();
    }

    QWidget* Open()
    {
        auto* b = main_->findChild<QPushButton*>("btnAmortization");
        EXPECT_NE(b, nullptr);
        if (!b)
            return nullptr;
        b->click();
        Settle();
        const int first = 2 * static_cast<int>(TCalculatorId::Amort) - 1;
        for (int cell : {first + 1, first})
            if (QWidget* w = main_->Launcher().Cell(cell).data(); w && w->isVisible())
                return w;
        return nullptr;
    }

    QTemporaryDir dir_;
    std::unique_ptr<ScopedSettingsStore> settings_;
    std::unique_ptr<TfrmKelroMain> main_;
    ScopedMessageRecorder boxes_;
};

// A letter typed into the field is refused as it is typed; before a
// calculation, and with the schedule's grid under the fields.
TEST_P(AmortRefusalNote, HidesNeitherTheFieldNorItsCaption)
{
    QWidget* w = Open();
    ASSERT_NE(w, nullptr);
    if (GetParam().Calculated) {
        // 10,000.00 at 6 % over 36 months.
        wintest::Type(w, "oedPV", "10000");
        wintest::Type(w, "oedNumPmts", "36");
        wintest::Type(w, "oedRate", "6");
        wintest::Type(w, "oedPmt", "0");
        auto* calc = w->findChild<QPushButton*>("btnCalc");
        ASSERT_NE(calc, nullptr);
        QTest::mouseClick(calc, Qt::LeftButton);
        Settle();
    }
    auto* field = w->findChild<TEntryField*>(GetParam().Field);
    ASSERT_NE(field, nullptr);
    ASSERT_NE(wintest::CaptionOf(field), nullptr);
    field->setFocus();
    QTest::keyClicks(field, "x");
    EXPECT_EQ(wintest::WhatTheReasonHides(field), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Fields, AmortRefusalNote,
                         ::testing::Values(NoteCase{"Points", "oedPoints", false}, NoteCase{"Rate", "oedRate", false},
                                           NoteCase{"Amount", "oedPV", false},
                                           NoteCase{"PointsOverTheSchedule", "oedPoints", true},
                                           NoteCase{"RateOverTheSchedule", "oedRate", true}),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace kelro
