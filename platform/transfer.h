#pragma once
// The transfer record: a buffer's record of its window's controls. One list
// names each control (its objectName) in record order together with the
// record field that holds its value. The list is the record's layout: it
// copies the controls into the record and back (transfer_qt.h), gives the
// record's packed byte image, and names the registry values of the fields.
// Plain C++, so buffers can use it without the GUI.
//
// Bytes of each slot in the image:
//   label (and edit/panel caption)  256  length byte + 255 characters
//   check box, radio button           1  0 or 1
//   combo box                       264  item index (int32, -1 none), text
//                                        (256), 4 bytes for the item list
//   memo                              4  (the lines live in the record only)
//   double 8, extended 10, single 4, integer 2, long integer 4, word 2,
//   short integer 1, date 4 (day number), yes/no 1,
//   string: maximum length + 1
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/dates/st_date.h"

namespace kelro {

enum class SlotKind {
    Label,
    Check,
    Radio,
    Combo,
    Memo,
    Double,
    Extended,
    Single,
    Integer,
    LongInt,
    Word,
    ShortInt,
    Date,
    YesNo,
    String,
};

// A combo box in a record: its item index, its text and its items.
struct TComboSlot {
    int32_t ItemIndex = -1;
    std::string Text;
    std::vector<std::string> Items;

    // The text of the selected item, or Text when none is selected.
    std::string Selected() const;
    // Selects item index (clamped to -1 .. items - 1) and its text.
    void Select(int32_t index);
};

struct TTransferSlot {
    std::string Control; // objectName of the control
    SlotKind Kind = SlotKind::Label;
    void* Field = nullptr;
    size_t MaxLength = 0; // strings: characters; labels: 255
    // Registry value name of the field: the caption held in a label field
    // (read when the value is stored), or a fixed name.
    const std::string* NameField = nullptr;
    std::string FixedName;

    size_t ByteSize() const;
    bool IsStored() const { return NameField != nullptr || !FixedName.empty(); }
    std::string StoredName() const { return NameField ? *NameField : FixedName; }
};

class TTransferList {
public:
    TTransferList& Label(std::string control, std::string& caption);
    TTransferList& Check(std::string control, bool& ticked);
    TTransferList& Radio(std::string control, bool& selected);
    TTransferList& Combo(std::string control, TComboSlot& combo);
    TTransferList& Memo(std::string control, std::vector<std::string>& lines);
    TTransferList& Double(std::string control, double& value);
    TTransferList& Extended(std::string control, long double& value);
    TTransferList& Single(std::string control, float& value);
    TTransferList& Integer(std::string control, int16_t& value);
    TTransferList& LongInt(std::string control, int32_t& value);
    TTransferList& Word(std::string control, uint16_t& value);
    TTransferList& ShortInt(std::string control, int8_t& value);
    TTransferList& Date(std::string control, TStDate& value);
    TTransferList& YesNo(std::string control, bool& value);
    TTransferList& String(std::string control, std::string& value, size_t maxLength);

    // Names the registry value of the slot added last: the caption that
    // the label field holds when the value is written or read.
    TTransferList& StoredUnder(const std::string& labelCaption);
    // ... or a fixed name.
    TTransferList& StoredAs(std::string name);

    const std::vector<TTransferSlot>& Slots() const { return slots_; }
    const TTransferSlot* Find(const std::string& control) const;

    // Size of the packed record in bytes.
    size_t ByteSize() const;
    // The packed record (gaps and list references zero).
    std::vector<uint8_t> Image() const;
    // Reads a packed record. Everything is checked before anything
    // changes: a wrong size, a non-finite number, a combo index outside
    // its items or a date outside the calendar raises EBinaryFormat and
    // leaves the record as it was. Memo lines and combo items stay.
    void SetImage(std::span<const uint8_t> bytes) const;

    // Copies the values (not label captions; of combo boxes the item index
    // only) from a list of the same layout over another record.
    void CopyValuesFrom(const TTransferList& source) const;

    // The slots whose bytes differ from those of an earlier Image() of this
    // list; memo slots, whose lines the image does not hold, always count.
    TTransferList ChangedSince(std::span<const uint8_t> image) const;
    // The list without the slot of control (all of it when there is none).
    TTransferList Without(const std::string& control) const;

private:
    TTransferList& Add(std::string control, SlotKind kind, void* field, size_t maxLength = 0);
    std::vector<TTransferSlot> slots_;
};

} // namespace kelro
