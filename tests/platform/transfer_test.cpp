/*
 * Tests a transfer list that binds record fields to named controls, packs those fields into a
 * fixed-layout byte image and moves values between records and Qt widgets. Parameterized cases pin
 * the byte width of each slot kind. A loan-shaped record checks the total size, the field offsets
 * and a round trip between records. Corrupted images must throw EBinaryFormat and leave the
 * target's image unchanged. Later tests cover copying values, detecting changed slots, a form
 * round trip, reporting mismatched controls, duplicate object names and a control rebuilt during a
 * transfer.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QWidget>
#include <cmath>
#include <limits>

#include "engine/core/binary_io.h"
#include "platform/entry_fields.h"
#include "platform/transfer.h"
#include "platform/transfer_qt.h"

namespace kelro {
namespace {

// ---- slot sizes -----------------------------------------------------------

struct SizeCase {
    // Used as the suffix of each instantiated test's name.
    const char* name;
    // Registers exactly one slot of the kind under test on an empty list.
    std::function<void(TTransferList&)> add;
    size_t bytes; // the record layout table: label 256, combo 4 + 256 + 4 ...
};

// The size cases bind these globals by reference. The expected sizes are fixed numbers, so the
// values held here do not enter the test.
std::string gText;
bool gBool;
TComboSlot gCombo;
std::vector<std::string> gLines;
double gDouble;
long double gExtended;
float gSingle;
int16_t gInteger;
int32_t gLong;
uint16_t gWord;
int8_t gShort;
TStDate gDate;

class SlotSizeTest : public ::testing::TestWithParam<SizeCase> {};

// Checking both ByteSize and the length of the built image keeps the declared layout and the
// packed bytes in agreement.
TEST_P(SlotSizeTest, EachKindTakesItsBytes)
{
    TTransferList list;
    GetParam().add(list);
    EXPECT_EQ(list.ByteSize(), GetParam().bytes);
    EXPECT_EQ(list.Image().size(), GetParam().bytes);
}

// Worked sizes: a 15-character String takes 16 bytes (one length byte plus 15). A Combo takes 4 +
// 256 + 4 = 264. A Memo keeps only 4 bytes because its lines are not in the image.
INSTANTIATE_TEST_SUITE_P(
    Transfer, SlotSizeTest,
    ::testing::Values(SizeCase{"Label", [](auto& l) { l.Label("l", gText); }, 256},
                      SizeCase{"Check", [](auto& l) { l.Check("c", gBool); }, 1},
                      SizeCase{"Radio", [](auto& l) { l.Radio("r", gBool); }, 1},
                      SizeCase{"Combo", [](auto& l) { l.Combo("x", gCombo); }, 264},
                      SizeCase{"Memo", [](auto& l) { l.Memo("m", gLines); }, 4},
                      SizeCase{"Double", [](auto& l) { l.Double("d", gDouble); }, 8},
                      SizeCase{"Extended", [](auto& l) { l.Extended("e", gExtended); }, 10},
                      SizeCase{"Single", [](auto& l) { l.Single("s", gSingle); }, 4},
                      SizeCase{"Integer", [](auto& l) { l.Integer("i", gInteger); }, 2},
                      SizeCase{"LongInt", [](auto& l) { l.LongInt("li", gLong); }, 4},
                      SizeCase{"Word", [](auto& l) { l.Word("w", gWord); }, 2},
                      SizeCase{"ShortInt", [](auto& l) { l.ShortInt("si", gShort); }, 1},
                      SizeCase{"Date", [](auto& l) { l.Date("dt", gDate); }, 4},
                      SizeCase{"YesNo", [](auto& l) { l.YesNo("yn", gBool); }, 1},
                      SizeCase{"String15", [](auto& l) { l.String("st", gText, 15); }, 16}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- a record shaped like a loan calculator's ----------------------------

struct LoanRecord {
    // Nine captions, each packed as a 256-byte label slot.
    std::string lPV, lNumPmts, lRate, lPmt, lPYR, lCmpPYR, lPmtMthd, lAmortMthd, lInterest;
    double oedPV = 0;
    int16_t oedNumPmts = 0;
    float oedRate = 0;
    double oedPmt = 0;
    TComboSlot cbxPYR, cbxCmpPYR, cbxPmtMthd, cbxAmortMthd;
    double oedInterest = 0;

    // The registration order fixes every offset. Labels fill 0..2303, then oedPV is at 2304,
    // oedNumPmts 2312, oedRate 2314 and oedPmt 2318. The combos sit at 2326, 2590, 2854 and 3118,
    // and oedInterest is at 3382.
    TTransferList List()
    {
        TTransferList l;
        l.Label("lPV", lPV).Label("lNumPmts", lNumPmts).Label("lRate", lRate).Label("lPmt", lPmt);
        l.Label("lPYR", lPYR).Label("lCmpPYR", lCmpPYR).Label("lPmtMthd", lPmtMthd).Label("lAmortMthd", lAmortMthd);
        l.Label("lInterest", lInterest);
        l.Double("oedPV", oedPV).Integer("oedNumPmts", oedNumPmts).Single("oedRate", oedRate).Double("oedPmt", oedPmt);
        l.Combo("cbxPYR", cbxPYR).Combo("cbxCmpPYR", cbxCmpPYR).Combo("cbxPmtMthd", cbxPmtMthd);
        l.Combo("cbxAmortMthd", cbxAmortMthd).Double("oedInterest", oedInterest);
        return l;
    }
};

// Captions that are not assigned stay empty. All four combos share a three-item list, so 0..2 are
// their valid indexes, and cbxAmortMthd is given -1.
LoanRecord FilledLoan()
{
    LoanRecord r;
    r.lPV = "&Amount of Loan?:";
    r.lNumPmts = "&Total Periods? (#):";
    r.lInterest = "Interest For Term:";
    r.oedPV = 100000.0;
    r.oedNumPmts = 360;
    r.oedRate = 7.5f;
    r.oedPmt = 699.21;
    for (auto* c : {&r.cbxPYR, &r.cbxCmpPYR, &r.cbxPmtMthd, &r.cbxAmortMthd})
        c->Items = {"Daily", "Weekly", "Monthly"};
    r.cbxPYR.Select(2);
    r.cbxCmpPYR.Select(1);
    r.cbxPmtMthd.Select(0);
    r.cbxAmortMthd.Select(-1);
    r.oedInterest = 151715.6;
    return r;
}

TEST(Transfer, LoanShapedRecordHasItsPackedSize)
{
    // A default record is enough here, since the size depends only on the kinds of slots
    // registered.
    LoanRecord r;
    // 9 labels x 256 + double 8 + integer 2 + single 4 + double 8
    // + 4 combos x 264 + double 8 = 2304 + 22 + 1056 + 8 = 3390.
    EXPECT_EQ(r.List().ByteSize(), 3390u);
}

TEST(Transfer, ImagePlacesEachFieldAtItsOffset)
{
    LoanRecord r = FilledLoan();
    const auto image = r.List().Image();
    ASSERT_EQ(image.size(), 3390u);
    // Label 1 at 0: length byte 17, then the caption.
    EXPECT_EQ(image[0], 17);
    // The caption has 17 characters, so it fills bytes 1..17 and byte 18 is the first unused one.
    EXPECT_EQ(std::string(image.begin() + 1, image.begin() + 18), "&Amount of Loan?:");
    EXPECT_EQ(image[18], 0); // unused bytes of the caption are zero
    // oedPV at 9 x 256 = 2304: 100000.0 as an IEEE double, little-endian
    // (0x40F86A0000000000).
    const uint8_t pv[8] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x6A, 0xF8, 0x40};
    EXPECT_TRUE(std::equal(pv, pv + 8, image.begin() + 2304));
    // oedNumPmts at 2312: 360 = 0x0168.
    EXPECT_EQ(image[2312], 0x68);
    EXPECT_EQ(image[2313], 0x01);
    // cbxPYR at 2304 + 22 = 2326: index 2, then "Monthly" as a short string,
    // then four zero bytes for the item list.
    EXPECT_EQ(image[2326], 2);
    // The index is a four-byte little-endian integer at 2326..2329, so for index 2 the upper bytes
    // are zero.
    EXPECT_EQ(image[2327], 0);
    // At 2326 + 4 = 2330 comes the short string's length byte: 7 is the length of "Monthly".
    EXPECT_EQ(image[2330], 7);
    EXPECT_EQ(std::string(image.begin() + 2331, image.begin() + 2338), "Monthly");
    // cbxAmortMthd (the fourth combo) at 2326 + 3 x 264 = 3118: index -1.
    EXPECT_EQ(image[3118], 0xFF);
    EXPECT_EQ(image[3121], 0xFF);
}

TEST(Transfer, ImageRoundTripsIntoAnotherRecord)
{
    LoanRecord a = FilledLoan();
    LoanRecord b;
    // The image carries zero bytes for the item list, so the target is given its own items before
    // loading.
    for (auto* c : {&b.cbxPYR, &b.cbxCmpPYR, &b.cbxPmtMthd, &b.cbxAmortMthd})
        c->Items = {"Daily", "Weekly", "Monthly"};
    // List() binds to b's fields by reference, so SetImage writes straight into b.
    b.List().SetImage(a.List().Image());
    EXPECT_EQ(b.lPV, a.lPV);
    EXPECT_EQ(b.oedPV, a.oedPV);
    EXPECT_EQ(b.oedNumPmts, a.oedNumPmts);
    EXPECT_EQ(b.oedRate, a.oedRate);
    EXPECT_EQ(b.cbxPYR.ItemIndex, 2);
    EXPECT_EQ(b.cbxPYR.Text, "Monthly");
    EXPECT_EQ(b.cbxAmortMthd.ItemIndex, -1);
    EXPECT_EQ(b.oedInterest, a.oedInterest);
    // Imaging b again must give identical bytes, so no field is lost or altered on the way.
    EXPECT_EQ(b.List().Image(), a.List().Image());
}

struct BadImageCase {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> spoil;
};

class BadImageTest : public ::testing::TestWithParam<BadImageCase> {};

TEST_P(BadImageTest, IsRefusedAndTheRecordStays)
{
    LoanRecord source = FilledLoan();
    auto image = source.List().Image();
    GetParam().spoil(image);

    // The target holds values that differ from the source, so any partial write would show up in
    // the image comparison.
    LoanRecord target = FilledLoan();
    target.oedPV = 5.0;
    target.lPV = "unchanged";
    const auto before = target.List().Image();
    EXPECT_THROW(target.List().SetImage(image), EBinaryFormat);
    // The refusal is all-or-nothing: the target's image is byte-for-byte what it was before the
    // call.
    EXPECT_EQ(target.List().Image(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Transfer, BadImageTest,
    ::testing::Values(
        BadImageCase{"Truncated", [](auto& b) { b.resize(b.size() - 1); }},
        BadImageCase{"TooLong", [](auto& b) { b.push_back(0); }},
        BadImageCase{"NaNAmount",
                     [](auto& b) {
                         // quiet NaN 0x7FF8000000000000 over oedPV at 2304
                         const uint8_t nan[8] = {0, 0, 0, 0, 0, 0, 0xF8, 0x7F};
                         std::copy(nan, nan + 8, b.begin() + 2304);
                     }},
        BadImageCase{"ComboIndexPastItems", [](auto& b) { b[2326] = 3; }},   // three items: 0..2
        BadImageCase{"ComboIndexBelowNone", [](auto& b) { b[2326] = 0xFE; b[2327] = 0xFF; b[2328] = 0xFF; b[2329] = 0xFF; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Transfer, CopyValuesLeavesCaptionsAndTakesComboIndexes)
{
    LoanRecord from = FilledLoan();
    LoanRecord to;
    to.lPV = "own caption";
    for (auto* c : {&to.cbxPYR, &to.cbxCmpPYR, &to.cbxPmtMthd, &to.cbxAmortMthd})
        c->Items = {"Tag", "Woche", "Monat"};
    // Values move slot by slot while captions stay. A combo takes the source index, and its Text
    // comes from the destination's own items.
    to.List().CopyValuesFrom(from.List());
    EXPECT_EQ(to.lPV, "own caption");
    EXPECT_EQ(to.oedPV, 100000.0);
    EXPECT_EQ(to.oedNumPmts, 360);
    EXPECT_EQ(to.cbxPYR.ItemIndex, 2);
    EXPECT_EQ(to.cbxPYR.Text, "Monat"); // the destination's own item
    EXPECT_EQ(to.cbxPYR.Items.front(), "Tag");
}

// ---- to the controls and back --------------------------------------------

struct FormRecord {
    // Every default is a non-empty or non-zero value, so a record cleared to other values can only
    // match again through the transfer.
    std::string lAmount = "&Amount?:";
    bool chkOption = true;
    bool rbA = false, rbB = true;
    TComboSlot cbxKind;
    std::vector<std::string> memNotes = {"first", "second"};
    double oedAmount = -1234.5;
    int16_t oedCount = 42;
    float oedRate = 7.25f;
    // This date is expected to show as 12/14/2026 in the date field.
    TStDate oedDate = DMYtoStDate(14, 12, 2026, 0);
    std::string StartDay = "Monday";
    std::string edtCaption = "Prepared for";

    // Each slot's control name matches an object name that Form gives a widget.
    TTransferList List()
    {
        TTransferList l;
        l.Label("lAmount", lAmount).Check("chkOption", chkOption).Radio("rbA", rbA).Radio("rbB", rbB);
        l.Combo("cbxKind", cbxKind).Memo("memNotes", memNotes).Double("oedAmount", oedAmount);
        l.Integer("oedCount", oedCount).Single("oedRate", oedRate).Date("oedDate", oedDate);
        l.String("StartDay", StartDay, 15).Label("edtCaption", edtCaption);
        return l;
    }
};

struct Form {
    QWidget root;
    Form()
    {
        // Adding to the layout parents each widget under root, which lets findChild reach them and
        // makes root their owner.
        auto* lay = new QVBoxLayout(&root);
        auto add = [&](QWidget* w, const char* name) {
            w->setObjectName(name);
            lay->addWidget(w);
        };
        add(new QLabel, "lAmount");
        add(new QCheckBox, "chkOption");
        add(new QRadioButton, "rbA");
        add(new QRadioButton, "rbB");
        add(new QComboBox, "cbxKind");
        add(new QPlainTextEdit, "memNotes");
        // The entry fields take their names from the constructor. The masks set the display, for
        // example two decimals for the amount and four for the rate.
        lay->addWidget(new TNumericField("oedAmount", FieldType::Double, "$###,###,###.##"));
        lay->addWidget(new TNumericField("oedCount", FieldType::Integer, "iii,iii"));
        lay->addWidget(new TNumericField("oedRate", FieldType::Single, "##.####"));
        lay->addWidget(new TDateField("oedDate"));
        lay->addWidget(new TSimpleField("StartDay", 15));
        add(new QLineEdit, "edtCaption"); // an edit's caption is a 256-byte slot too
    }
    // findChild gives null when no child has that name and type.
    template <typename T>
    T* Get(const char* name) { return root.findChild<T*>(name); }
};

// Which slots a change touched, so only those go to the controls: every
// kind that changed, nothing that did not, and memos always (their lines
// are not in the image).
TEST(Transfer, ChangedSinceNamesTheSlotsThatChangedAndEveryMemo)
{
    struct {
        std::string caption = "Amount:", text = "abc";
        double amount = 1;
        int16_t count = 2;
        TStDate date = 100;
        TComboSlot combo;
        bool ticked = false;
        std::vector<std::string> memo{"line"};
    } r;
    r.combo.Items = {"a", "b"};
    r.combo.Select(0);
    TTransferList l;
    l.Label("lAmount", r.caption).Double("oedAmount", r.amount).Integer("oedCount", r.count);
    l.Date("oedDate", r.date).Combo("cbx", r.combo).Check("chk", r.ticked).Memo("memo", r.memo);
    l.String("oedText", r.text, 10);
    // Collects control names in the order of the slots returned.
    const auto names = [](const TTransferList& list) {
        std::vector<std::string> out;
        for (const auto& slot : list.Slots())
            out.push_back(slot.Control);
        return out;
    };

    const std::vector<uint8_t> before = l.Image();
    // With nothing changed, only the memo is reported, since its lines cannot be compared through
    // the image.
    EXPECT_EQ(names(l.ChangedSince(before)), (std::vector<std::string>{"memo"}));
    r.caption = "Total:";
    r.amount = 0;
    r.combo.Select(1);
    r.text = "abd";
    // The count, date and tick box stayed as they were and are left out. The names keep the order
    // in which the slots were registered.
    EXPECT_EQ(names(l.ChangedSince(before)),
              (std::vector<std::string>{"lAmount", "oedAmount", "cbx", "memo", "oedText"}));
    // A snapshot of the wrong length is a caller error, so it throws logic_error rather than
    // EBinaryFormat.
    EXPECT_THROW(l.ChangedSince(std::vector<uint8_t>(before.size() - 1)), std::logic_error);
}

TEST(Transfer, RecordToControlsAndBackIsTheSameRecord)
{
    Form form;
    FormRecord a;
    a.cbxKind.Items = {"One", "Two", "Three"};
    a.cbxKind.Select(1);
    // An empty result means every slot found a control of a matching kind.
    ASSERT_TRUE(CheckControls(&form.root, a.List()).empty());
    TransferToForm(&form.root, a.List());

    EXPECT_EQ(form.Get<QLabel>("lAmount")->text(), "&Amount?:");
    EXPECT_EQ(form.Get<QComboBox>("cbxKind")->currentText(), "Two");
    EXPECT_EQ(form.Get<QComboBox>("cbxKind")->count(), 3);
    // contains is used because the currency mask adds a symbol and sign around the digits.
    EXPECT_TRUE(form.Get<TEntryField>("oedAmount")->text().contains("1,234.50"));
    EXPECT_EQ(form.Get<TEntryField>("oedRate")->text(), "7.2500");
    EXPECT_EQ(form.Get<TEntryField>("oedDate")->text(), "12/14/2026");
    EXPECT_FALSE(form.Get<QRadioButton>("rbA")->isChecked());
    EXPECT_TRUE(form.Get<QRadioButton>("rbB")->isChecked());

    // Every field of b starts different from a, and cbxKind has no items, so equal images and
    // items at the end can only come from the controls.
    FormRecord b;
    b.lAmount.clear();
    b.chkOption = false;
    b.rbA = true;
    b.rbB = false;
    b.memNotes.clear();
    b.oedAmount = 0;
    b.oedCount = 0;
    b.oedRate = 0;
    b.oedDate = BadDate;
    b.StartDay.clear();
    b.edtCaption.clear();
    TransferFromForm(&form.root, b.List());
    EXPECT_EQ(b.List().Image(), a.List().Image());
    EXPECT_EQ(b.cbxKind.Items, a.cbxKind.Items);
    EXPECT_EQ(b.memNotes, a.memNotes);
}

TEST(Transfer, TypedTextIsTakenOverByTheTransfer)
{
    Form form;
    FormRecord r;
    TransferToForm(&form.root, r.List());
    auto* amount = form.Get<TEntryField>("oedAmount");
    amount->setText("2,500.125");
    // The text is flagged as modified, as if a user had typed it, before it is read back.
    amount->setModified(true);
    TransferFromForm(&form.root, r.List());
    EXPECT_DOUBLE_EQ(r.oedAmount, 2500.13); // two decimals of the mask, half away from zero
}

TEST(Transfer, MismatchedControlsAreNamed)
{
    Form form;
    std::string caption;
    double value = 0;
    bool flag = false;
    TTransferList list;
    // Three faults: lMissing names no control, oedCount is a 16-bit field bound as a Double, and
    // lAmount is a QLabel bound as a Check.
    list.Label("lMissing", caption).Double("oedCount", value).Check("lAmount", flag);
    const auto problems = CheckControls(&form.root, list);
    // The problems come in slot order, which the index checks below rely on.
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_NE(problems[0].find("lMissing"), std::string::npos);
    EXPECT_NE(problems[1].find("integer"), std::string::npos); // oedCount is a 16-bit field
    // A list that CheckControls faults makes TransferToForm throw logic_error.
    EXPECT_THROW(TransferToForm(&form.root, list), std::logic_error);
}

// Controls are found by name as findChild finds them: a name given twice
// is the root's own child before a deeper one, and the first subtree's
// before a later one's.
TEST(Transfer, ANameGivenTwiceIsTheControlFindChildGives)
{
    // Tree: root holds first (deep lCaption, plus an inner widget holding earlier lNote), then
    // second (later lNote), then its own lCaption.
    QWidget root;
    auto* first = new QWidget(&root);
    auto* deep = new QLabel("deep", first);
    deep->setObjectName("lCaption");
    auto* second = new QWidget(&root);
    auto* later = new QLabel("later", second);
    later->setObjectName("lNote");
    auto* earlier = new QLabel("earlier", new QWidget(first));
    earlier->setObjectName("lNote");
    auto* own = new QLabel("own", &root);
    own->setObjectName("lCaption");
    std::string caption = "Caption", note = "Note";
    TTransferList list;
    list.Label("lCaption", caption).Label("lNote", note);
    TransferToForm(&root, list);
    // The root's direct child wins over the deeper one with the same name.
    EXPECT_EQ(own->text(), "Caption");
    EXPECT_EQ(deep->text(), "deep");
    // The match inside the first subtree wins over the one in the later subtree, even though it
    // sits deeper.
    EXPECT_EQ(earlier->text(), "Note");
    EXPECT_EQ(later->text(), "later");
}

// A value whose change makes the window build a control anew (a combo that
// swaps a panel) sends the later slots to the new control, not a deleted one.
TEST(Transfer, AControlBuiltAnewDuringTheTransferGetsItsValue)
{
    QWidget root;
    auto* combo = new QComboBox(&root);
    combo->setObjectName("cbxKind");
    combo->addItems({"One", "Two"});
    auto* label = new QLabel(&root);
    label->setObjectName("lKind");
    // label is captured by reference, so the test's assertion sees the replacement widget.
    QObject::connect(combo, &QComboBox::currentIndexChanged, &root, [&root, &label] {
        delete label;
        label = new QLabel(&root);
        label->setObjectName("lKind");
    });
    TComboSlot kind;
    kind.Items = {"One", "Two"};
    kind.Select(1);
    std::string caption = "Kind Two";
    TTransferList list;
    list.Combo("cbxKind", kind).Label("lKind", caption);
    // Setting the combo first fires currentIndexChanged and deletes the label. The label slot must
    // then look its name up again to reach the new widget.
    TransferToForm(&root, list);
    EXPECT_EQ(label->text(), "Kind Two");
}

} // namespace
} // namespace kelro
