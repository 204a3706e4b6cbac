#include "engine/core/global_types.h"
#include "platform/entry_fields.h"
#include "platform/message_box.h"
#include "platform/refusal_note.h"
#include "shell/folder_browser.h"
#include "shell/global_settings_dialog.h"
#include "shell/settings_store.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

namespace kelro {
namespace {

const QString kProduct = "Software\\Wendmoor Software\\Kelvaro! v5.5";

class GlobalSettingsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::unique_ptr<ScopedSettingsStore> store;
    ScopedMessageRecorder messages;

    void SetUp() override
    {
        store = std::make_unique<ScopedSettingsStore>(dir.path());
        // A second start: the values below are read back from the file.
        TStRegIniEx& s = store->Store();
        s.SetAnnualRate(7.125f);
        s.SetLoanAmount(123456.7891);
        s.SetDaysPerYear(4);
        s.SetRateBasis(5);
        s.SetPreparer("Pat Doe");
        s.SetUseForStartingDate(0);
        s.SetPricePerUnits(250000);
        s.SetRunTimes(1);
        store->Reopen();
    }
    int Writes() { return store->Registry().WriteCount(); }
    std::optional<RegValue> Stored(const QString& name) { return store->Registry().Read(kProduct, name); }
    QComboBox* Combo(TfrmGlobalSettings& g, const char* name) { return g.findChild<QComboBox*>(name); }
};

TEST_F(GlobalSettingsTest, OkWithoutChangesWritesNothing)
{
    const int before = Writes();
    TfrmGlobalSettings g;
    g.btnOKClick();
    EXPECT_EQ(g.result(), QDialog::Accepted);
    EXPECT_EQ(Writes(), before);
}

TEST_F(GlobalSettingsTest, CancelAfterChangesWritesNothing)
{
    const int before = Writes();
    TfrmGlobalSettings g;
    Combo(g, "cbxDefaultPYR")->setCurrentIndex(2);
    g.btnPublisherClick();
    g.reject();
    EXPECT_EQ(Writes(), before);
    EXPECT_EQ(SettingsStore().PaymentPeriod(), 5);
}

TEST_F(GlobalSettingsTest, DefaultsThenOkStoresThePublishersValuesAndFirstRunFolders)
{
    TStRegIniEx& s = SettingsStore();
    s.SetDataFolder("/somewhere/else");
    s.SetDatabaseFolder("/other/db");
    TfrmGlobalSettings g;
    g.btnPublisherClick();
    // Nothing is stored before OK.
    EXPECT_FLOAT_EQ(SettingsStore().AnnualRate(), 7.125f);
    g.btnOKClick();

    // The folders of a first run, not empty ones.
    EXPECT_EQ(s.DataFolder(), s.Environment().FirstRunDataFolder());
    EXPECT_EQ(s.DatabaseFolder(), s.Environment().FirstRunDatabaseFolder());
    EXPECT_FALSE(s.DataFolder().isEmpty());
    EXPECT_EQ(Stored("Data")->Text, s.Environment().FirstRunDataFolder());
    // "Use for &Starting Date?:" becomes 2 although its absent default is 0.
    ASSERT_TRUE(Stored("Use for &Starting Date?:"));
    EXPECT_EQ(Stored("Use for &Starting Date?:")->DWord, 2u);
    EXPECT_EQ(s.PaymentPeriod(), 5);
    EXPECT_EQ(s.CompoundingPeriod(), 6);
    EXPECT_EQ(s.PointsAre(), 1);
    EXPECT_EQ(s.OddDaysInterestCalc(), 2);
    EXPECT_EQ(s.DepreciationMethod(), 1);
    EXPECT_EQ(s.RateBasis(), 0);
    EXPECT_EQ(s.DaysPerYear(), 3);  // item 0 is rate basis 3
    EXPECT_FLOAT_EQ(s.AnnualRate(), 0.0f);
    EXPECT_DOUBLE_EQ(s.LoanAmount(), 0.0);
    EXPECT_EQ(s.PricePerUnits(), 0);
    EXPECT_TRUE(s.Preparer().isEmpty());
}

// Days per year offers rate bases 3 and 4 as items 0 and 1; every other combo
// holds the stored code as its item index.
struct ComboMapping {
    const char* name;
    const char* combo;
    std::function<void(TStRegIniEx&, uint8_t)> set;
    std::function<int(const TStRegIniEx&)> get;
    int stored;
    int item;
    const char* text;
};

class GlobalSettingsMapping : public GlobalSettingsTest, public ::testing::WithParamInterface<ComboMapping> {};

TEST_P(GlobalSettingsMapping, StoredValueSelectsItemAndItemStoresValue)
{
    const ComboMapping& c = GetParam();
    c.set(SettingsStore(), static_cast<uint8_t>(c.stored == 3 ? 4 : 3));  // something else first
    c.set(SettingsStore(), static_cast<uint8_t>(c.stored));
    {
        TfrmGlobalSettings g;
        EXPECT_EQ(Combo(g, c.combo)->currentIndex(), c.item);
        EXPECT_EQ(Combo(g, c.combo)->currentText(), c.text);
    }
    // Choosing the item on a store that holds something else stores the value.
    c.set(SettingsStore(), static_cast<uint8_t>(c.stored == 3 ? 4 : 3));
    TfrmGlobalSettings g;
    Combo(g, c.combo)->setCurrentIndex(c.item);
    g.btnOKClick();
    EXPECT_EQ(c.get(SettingsStore()), c.stored);
}

INSTANTIATE_TEST_SUITE_P(
    Combos, GlobalSettingsMapping,
    ::testing::Values(
        ComboMapping{"DaysPerYear365", "cbxDefaultDaysPerYear",
                     [](TStRegIniEx& s, uint8_t v) { s.SetDaysPerYear(v); },
                     [](const TStRegIniEx& s) { return int(s.DaysPerYear()); }, 4, 1, "Actual/365"},
        ComboMapping{"DaysPerYear360", "cbxDefaultDaysPerYear",
                     [](TStRegIniEx& s, uint8_t v) { s.SetDaysPerYear(v); },
                     [](const TStRegIniEx& s) { return int(s.DaysPerYear()); }, 3, 0, "Actual/360"},
        ComboMapping{"RateBasisActualActual", "cbxDefaultRateBasis",
                     [](TStRegIniEx& s, uint8_t v) { s.SetRateBasis(v); },
                     [](const TStRegIniEx& s) { return int(s.RateBasis()); }, 5, 5, "Actual/Actual"},
        ComboMapping{"RateBasisActual360", "cbxDefaultRateBasis",
                     [](TStRegIniEx& s, uint8_t v) { s.SetRateBasis(v); },
                     [](const TStRegIniEx& s) { return int(s.RateBasis()); }, 3, 3, "Actual/360"},
        ComboMapping{"PaymentPeriodMonthly", "cbxDefaultPYR",
                     [](TStRegIniEx& s, uint8_t v) { s.SetPaymentPeriod(v); },
                     [](const TStRegIniEx& s) { return int(s.PaymentPeriod()); }, 5, 5, "Monthly"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GlobalSettingsTest, ReservedComboIsDisabledUnselectedAndNeverStored)
{
    TfrmGlobalSettings g;
    QComboBox* reserved = Combo(g, "cbxDefaultRateType");
    EXPECT_FALSE(reserved->isEnabled());
    EXPECT_EQ(reserved->currentIndex(), -1);
    EXPECT_EQ(reserved->count(), static_cast<int>(OddDaysCalcNames.size()));
    g.btnPublisherClick();
    EXPECT_EQ(reserved->currentIndex(), -1);
    g.btnOKClick();
    EXPECT_FALSE(Stored("Reserved: "));
}

TEST_F(GlobalSettingsTest, StoredNumbersAndTextAreShownAndKeptUnchanged)
{
    TfrmGlobalSettings g;
    EXPECT_EQ(g.findChild<TEntryField*>("oedDefaultRate")->text(), "7.1250");
    EXPECT_EQ(g.findChild<TEntryField*>("oedDefaultUnitLotSize")->text(), "250,000");
    EXPECT_EQ(g.findChild<TEntryField*>("oedPreparedBy")->text(), "Pat Doe");
    // The money field shows cents, but an untouched value keeps its stored
    // precision: OK writes nothing.
    const int before = Writes();
    g.btnOKClick();
    EXPECT_EQ(Writes(), before);
    EXPECT_DOUBLE_EQ(SettingsStore().LoanAmount(), 123456.7891);
}

TEST_F(GlobalSettingsTest, TypedValueIsStoredOnOk)
{
    TfrmGlobalSettings g;
    auto* rate = g.findChild<TEntryField*>("oedDefaultDiscountRate");
    rate->setText("6.5");
    rate->setModified(true);
    g.btnOKClick();
    EXPECT_FLOAT_EQ(SettingsStore().DiscountRate(), 6.5f);
    ASSERT_TRUE(Stored("&Discount Rate? (%):"));
}

// A dialog has no status bar: what a field refuses is said beside it, and
// the rate keeps what its picture holds.
TEST_F(GlobalSettingsTest, KeysTheRatePictureRefusesAreSaidBesideTheField)
{
    TfrmGlobalSettings g;
    g.show();
    auto* rate = g.findChild<TEntryField*>("oedDefaultRate");
    ASSERT_NE(rate, nullptr);
    rate->setFocus();
    rate->selectAll();
    QTest::keyClicks(rate, "1x");
    const QLabel* note = ShownRefusal(&g);
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->text().contains("\"x\" cannot be part of a number")) << note->text().toStdString();
    QTest::keyClicks(rate, "23.45678");
    EXPECT_EQ(rate->text(), "12.4567");
    QToolTip::hideText();
    g.btnOKClick();
    EXPECT_FLOAT_EQ(SettingsStore().AnnualRate(), 12.4567f);
}

// The default business use takes what the calculators' own fields take: a
// share of an asset's use, 0 to 100. A figure outside it is refused beside
// the field when the user leaves it, and the value before stays; one inside
// it is stored on OK.
struct BusinessUseTyped {
    const char* name;
    const char* refused;
    const char* taken;
};
void PrintTo(const BusinessUseTyped& c, std::ostream* os) { *os << c.name; }

class GlobalBusinessUse : public GlobalSettingsTest, public ::testing::WithParamInterface<BusinessUseTyped> {};

TEST_P(GlobalBusinessUse, TakesTheRangeOfTheCalculatorsFields)
{
    const BusinessUseTyped& c = GetParam();
    TfrmGlobalSettings g;
    g.show();
    QApplication::setActiveWindow(&g);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&g));
    g.Pages()->setCurrentIndex(2);
    auto* field = g.findChild<TEntryField*>("oedDefaultBusinessUsePct");
    ASSERT_NE(field, nullptr);
    const auto type = [&](const char* text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    };
    QSignalSpy refusals(field, &TEntryField::invalidEntry);
    type(c.refused);
    EXPECT_NE(QApplication::focusWidget(), field) << "Tab left the field";
    ASSERT_EQ(refusals.size(), 1);
    EXPECT_EQ(refusals[0][0].toString(), "The value must be between 0 and 100.");
    // Said below the pages, where it stays once the focus has moved on.
    EXPECT_EQ(g.findChild<QStatusBar*>("StatusBar1")->currentMessage(), "The value must be between 0 and 100.");
    EXPECT_EQ(field->text(), "0") << "the value before stays";
    QToolTip::hideText();
    type(c.taken);
    EXPECT_EQ(refusals.size(), 1);
    EXPECT_EQ(field->text(), c.taken);
    g.btnOKClick();
    EXPECT_EQ(SettingsStore().BusinessUse(), QString(c.taken).toInt());
}

INSTANTIATE_TEST_SUITE_P(Page3, GlobalBusinessUse,
                         ::testing::Values(BusinessUseTyped{"FiveHundred", "500", "100"},
                                           BusinessUseTyped{"OneOverAHundred", "101", "65"},
                                           BusinessUseTyped{"Negative", "-5", "0"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A figure out of range typed and OK pressed at once, the field never left,
// by a click on OK or by Enter: the dialog stays open, the reason below the
// buttons and the focus in the field, which shows the value before; nothing
// is stored. A figure in range typed then is stored by the next OK.
enum class OkBy { Click, Enter };
void PrintTo(OkBy by, std::ostream* os) { *os << (by == OkBy::Click ? "Click" : "Enter"); }

class GlobalOkAtOnce : public GlobalSettingsTest, public ::testing::WithParamInterface<OkBy> {};

TEST_P(GlobalOkAtOnce, AFigureOutOfRangeKeepsTheDialogOpenOnItsField)
{
    TfrmGlobalSettings g;
    g.show();
    QApplication::setActiveWindow(&g);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&g));
    g.Pages()->setCurrentIndex(2);
    auto* field = g.findChild<TEntryField*>("oedDefaultBusinessUsePct");
    auto* ok = g.findChild<QPushButton*>("btnOK");
    ASSERT_NE(field, nullptr);
    ASSERT_NE(ok, nullptr);
    const auto pressOk = [&] {
        if (GetParam() == OkBy::Click)
            QTest::mouseClick(ok, Qt::LeftButton);
        else
            QTest::keyClick(field, Qt::Key_Return);
    };
    const int before = Writes();
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, "500");
    pressOk();
    EXPECT_TRUE(g.isVisible());
    EXPECT_NE(g.result(), QDialog::Accepted);
    EXPECT_EQ(g.findChild<QStatusBar*>("StatusBar1")->currentMessage(), "The value must be between 0 and 100.");
    EXPECT_EQ(QApplication::focusWidget(), field);
    EXPECT_EQ(g.Pages()->currentIndex(), 2);
    EXPECT_EQ(field->text(), "0") << "the value before";
    EXPECT_EQ(Writes(), before) << "nothing stored";
    EXPECT_EQ(SettingsStore().BusinessUse(), 0);
    QToolTip::hideText();

    field->selectAll();
    QTest::keyClicks(field, "75");
    pressOk();
    EXPECT_EQ(g.result(), QDialog::Accepted);
    EXPECT_EQ(SettingsStore().BusinessUse(), 75);
}

INSTANTIATE_TEST_SUITE_P(Page3, GlobalOkAtOnce, ::testing::Values(OkBy::Click, OkBy::Enter),
                         [](const auto& info) { return std::string(info.param == OkBy::Click ? "Click" : "Enter"); });

// A business use stored outside 0 to 100 (by an earlier version, or by
// hand) is passed over, as the calculators pass over such a value of their
// own: the dialog shows the default instead.
TEST_F(GlobalSettingsTest, AStoredBusinessUseOutsideItsRangeIsPassedOver)
{
    store->Registry().Write(kProduct, "Bus&iness Use? (%):", RegValue::FromDWord(500));
    store->Reopen();
    TfrmGlobalSettings g;
    EXPECT_EQ(g.findChild<TEntryField*>("oedDefaultBusinessUsePct")->text(), "0");
}

TEST_F(GlobalSettingsTest, BrowseFillsTheFieldAndStoresOnlyOnOk)
{
    auto previous = SetFolderBrowserHandler(
        [](QWidget*, const QString&, const QString& start, const std::function<void(const QString&)>&) {
            EXPECT_EQ(start, SettingsStore().DatabaseFolder());
            return std::optional<QString>("/chosen/db");
        });
    TfrmGlobalSettings g;
    const QString old = SettingsStore().DatabaseFolder();
    g.btnDatabaseBrowseClick();
    EXPECT_EQ(g.findChild<TEntryField*>("oedDatabasePath")->text(), "/chosen/db");
    EXPECT_EQ(SettingsStore().DatabaseFolder(), old);
    g.btnOKClick();
    EXPECT_EQ(SettingsStore().DatabaseFolder(), "/chosen/db");
    SetFolderBrowserHandler(previous);
}

// The record's bytes counted by hand: 35 captions x 256 = 8960; page 1:
// 2 singles (8), 7 combos x 264 (1848), strings 256 + 41 + 256 (553) = 2409;
// page 2: 9 combos (2376), a 16-bit (2) and a 32-bit integer (4) = 2382;
// page 3: a 16-bit integer (2), 4 combos (1056), 2 doubles (16), 5 singles
// (20) = 1094; total 14845.
TEST(GlobalSettingsRecord, LayoutHoldsEachPagesCaptionsThenControls)
{
    TGlobalSettingsRec rec;
    TTransferList l = rec.List();
    ASSERT_EQ(l.Slots().size(), 70u);
    EXPECT_EQ(l.ByteSize(), 14845u);
    EXPECT_EQ(l.Slots()[0].Control, "lDefaultRate");
    EXPECT_EQ(l.Slots()[12].Control, "oedDefaultRate");
    EXPECT_EQ(l.Slots()[24].Control, "lDefaultAccelMthd");
    EXPECT_EQ(l.Slots()[46].Control, "lDefaultBusinessUsePct");
    // The second rate comes before the first.
    size_t sir = 0, fir = 0;
    for (size_t i = 0; i < l.Slots().size(); ++i) {
        if (l.Slots()[i].Control == "oedDefaultSIR") sir = i;
        if (l.Slots()[i].Control == "oedDefaultFIR") fir = i;
    }
    EXPECT_EQ(sir + 1, fir);
}

} // namespace
} // namespace kelro
