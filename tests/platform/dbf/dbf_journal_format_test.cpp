// The journal's file as bytes: the check its records, notes, lock file and
// upgrade plan carry, and the forms of its records.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "dbf_test_support.h"
#include "platform/dbf/dbf_bytes.h"
#include "platform/dbf/dbf_journal_format.h"
#include "support/redo_record.h"

namespace kelro {
namespace {

std::span<const uint8_t> BytesOf(const std::string& text)
{
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The check is FNV-1a's step from an offset basis of its own. Its step is
// FNV-1a's: from FNV-1a's published offset basis it gives the published
// FNV-1a 64-bit test vectors ("" 0xcbf29ce484222325, "a"
// 0xaf63dc4c8601ec8c, "foobar" 0x85944171f73967e8). From its own basis,
// 1469598103934665603 (one digit short of FNV-1a's 14695981039346656037),
// the values worked out by hand with Python's integers (each byte xored
// in, then a multiply by 1099511628211 modulo 2^64): every file written by
// the builds before carries these.
TEST(DbfOwnCheck, IsFnv1aStepFromAnOffsetBasisOfItsOwn)
{
    constexpr uint64_t fnv1aBasis = 14695981039346656037ull;
    EXPECT_EQ(dbfbytes::OwnCheck(BytesOf(""), fnv1aBasis), 0xcbf29ce484222325ull);
    EXPECT_EQ(dbfbytes::OwnCheck(BytesOf("a"), fnv1aBasis), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(dbfbytes::OwnCheck(BytesOf("foobar"), fnv1aBasis), 0x85944171f73967e8ull);

    EXPECT_NE(dbfbytes::OwnCheckBasis, fnv1aBasis);
    EXPECT_EQ(dbfbytes::OwnCheck(BytesOf("")), 1469598103934665603ull);
    EXPECT_EQ(dbfbytes::OwnCheck(BytesOf("a")), 0x44bd8ad473cd9906ull);
    EXPECT_EQ(dbfbytes::OwnCheck(BytesOf("foobar")), 0x88fad7c0a8ff07f2ull);
    // Taken on over bytes that follow.
    EXPECT_EQ(dbfbytes::OwnCheck(BytesOf("bar"), dbfbytes::OwnCheck(BytesOf("foo"))), 0x88fad7c0a8ff07f2ull);
}

// A change of a table's rows in place, and one that only appends a row
// its record holds.
TDbfRedo RowsRewritten()
{
    TDbfRedo redo;
    redo.Stamp = 0x1122334455667788ull;
    TDbfRedoTable t;
    t.Name = "NAMES.DBF";
    t.Records = 10;
    t.StampBefore = 7;
    redo.Tables.push_back(t);
    TDbfRedoPatch p;
    p.Offset = 200;
    p.Before = {' '};
    p.After = {'*'};
    p.Checks = {42};
    redo.Patches.push_back(p);
    return redo;
}

TDbfRedo RowHeld()
{
    TDbfRedo redo;
    redo.Stamp = 9;
    TDbfRedoTable t;
    t.Name = "NAMES.DBF";
    t.Records = 11;
    t.Appended = 1;
    t.RowsInRecord = true;
    t.Rows.assign(16, ' ');
    t.AppendedCheck = DbfBytesCheck(t.Rows);
    redo.Tables.push_back(t);
    return redo;
}

// A record is written in the oldest form that holds it, so that the builds
// that know that form (those before this one among them) finish it: a
// change in place as "RED5" (the form that is on the disk before the rows
// it appends), one whose record holds its rows as "RED6". Each record's
// first word is "RED" and the form's digit, little-endian.
TEST(DbfJournalForms, ARecordIsWrittenInTheOldestFormThatHoldsIt)
{
    const std::vector<uint8_t> inPlace = dbfjournal::Encode(RowsRewritten());
    EXPECT_EQ(std::string(inPlace.begin(), inPlace.begin() + 4), "RED5");
    const std::vector<uint8_t> held = dbfjournal::Encode(RowHeld());
    EXPECT_EQ(std::string(held.begin(), held.begin() + 4), "RED6");
    // Read back as the forms they name.
    EXPECT_EQ(dbfjournal::RecordFormOf(inPlace.data()).ReadAs->Number, 5);
    EXPECT_FALSE(dbfjournal::RecordFormOf(inPlace.data()).Later);
    EXPECT_EQ(dbfjournal::RecordFormOf(held.data()).ReadAs->Number, 6);
}

// The record of a form 5 or 6 change, laid out by hand as the format has
// it (dbf_journal_format.h), as the builds before this one read it: the
// header (the form's mark, the numbers of tables, patches and finished
// marks, the payload's length and check), then the stamp, each table
// (records, first record, stamp before, records appended and their check,
// flags, name), each patch (table, length, offset, records it repeats in,
// bytes before and after, a check of each record), each finished mark, and
// the rows each table's record holds.
std::vector<uint8_t> ByHand(const char* mark, const TDbfRedo& redo)
{
    using testsupport::PutLE;
    std::vector<uint8_t> payload;
    PutLE(payload, redo.Stamp, 8);
    for (const TDbfRedoTable& t : redo.Tables) {
        PutLE(payload, t.Records, 4);
        PutLE(payload, t.First, 4);
        PutLE(payload, t.StampBefore, 8);
        PutLE(payload, t.Appended, 4);
        PutLE(payload, t.AppendedCheck, 8);
        payload.push_back(uint8_t((t.CarriesEarlierMark ? 1 : 0) | (t.RowsInRecord ? 2 : 0)));
        PutLE(payload, t.Name.size(), 2);
        payload.insert(payload.end(), t.Name.begin(), t.Name.end());
    }
    for (const TDbfRedoPatch& p : redo.Patches) {
        PutLE(payload, p.Table, 4);
        PutLE(payload, p.After.size(), 4);
        PutLE(payload, p.Offset, 8);
        PutLE(payload, p.Repeat, 4);
        payload.insert(payload.end(), p.Before.begin(), p.Before.end());
        payload.insert(payload.end(), p.After.begin(), p.After.end());
        for (uint64_t c : p.Checks)
            PutLE(payload, c, 8);
    }
    for (const TDbfFinishedMark& f : redo.Finished) {
        PutLE(payload, f.Stamp, 8);
        PutLE(payload, f.Table.size(), 2);
        payload.insert(payload.end(), f.Table.begin(), f.Table.end());
    }
    for (const TDbfRedoTable& t : redo.Tables)
        if (t.RowsInRecord) {
            PutLE(payload, t.Rows.size(), 4);
            payload.insert(payload.end(), t.Rows.begin(), t.Rows.end());
        }
    std::vector<uint8_t> record(mark, mark + 4);
    PutLE(record, redo.Tables.size(), 4);
    PutLE(record, redo.Patches.size(), 4);
    PutLE(record, redo.Finished.size(), 4);
    PutLE(record, payload.size(), 8);
    PutLE(record, testsupport::JournalCheck(payload.data(), payload.size(),
                                            testsupport::JournalCheck(record.data(), 24)),
          8);
    record.insert(record.end(), payload.begin(), payload.end());
    return record;
}

// Byte for byte as laid out by hand: the builds before this one, which
// read forms 5 and 6 so, read what this one writes.
TEST(DbfJournalForms, ARecordIsLaidOutAsTheBuildsBeforeReadIt)
{
    TDbfRedo inPlace = RowsRewritten();
    inPlace.Finished = {{"LOANS.DBF", 5}};
    inPlace.Tables.front().CarriesEarlierMark = true;
    EXPECT_EQ(dbfjournal::Encode(inPlace), ByHand("RED5", inPlace));
    const TDbfRedo held = RowHeld();
    EXPECT_EQ(dbfjournal::Encode(held), ByHand("RED6", held));
}

// A later form's first word ("RED" and a digit past this build's newest)
// is read as the form its byte 14 names, where this build knows it; else
// as none. A first word of no form is none, and no later one.
TEST(DbfJournalForms, ALaterFormIsReadAsTheFormItsByte14Names)
{
    std::vector<uint8_t> header(32, 0);
    const std::string later = "RED7";
    std::copy(later.begin(), later.end(), header.begin());
    header[14] = 5;
    dbfjournal::TDbfRecordForm form = dbfjournal::RecordFormOf(header.data());
    EXPECT_TRUE(form.Later);
    ASSERT_NE(form.ReadAs, nullptr);
    EXPECT_EQ(form.ReadAs->Number, 5);
    EXPECT_EQ(form.FinishedCountBytes, 2);
    header[14] = 7;
    form = dbfjournal::RecordFormOf(header.data());
    EXPECT_TRUE(form.Later);
    EXPECT_EQ(form.ReadAs, nullptr);
    header[3] = '1';
    form = dbfjournal::RecordFormOf(header.data());
    EXPECT_FALSE(form.Later);
    EXPECT_EQ(form.ReadAs, nullptr);
    EXPECT_FALSE(dbfjournal::IsRecordMark(dbfbytes::GetLE(header.data(), 4)));
}

// The check of a record longer than the first read of it, taken on through
// the file a piece at a time, is the check its writer put in its header;
// one byte of it changed, it is not.
TEST(DbfJournalForms, TheCheckOfALongRecordIsReadThroughTheFile)
{
    TDbfRedo redo = RowsRewritten();
    redo.Patches.front().Repeat = 40000;  // 320,000 bytes of checks
    redo.Patches.front().Checks.assign(40000, 0x0102030405060708ull);
    std::vector<uint8_t> record = dbfjournal::Encode(redo);
    ASSERT_GT(record.size(), 300000u);
    dbftest::TempFolder dir;
    const std::string path = dir.File("record");
    dbftest::WriteBytes(path, record);
    const uint64_t size = dbfbytes::GetLE(record.data() + 16, 8), check = dbfbytes::GetLE(record.data() + 24, 8);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(dbfjournal::RecordCheck(fd, {record.data(), 1000}, size), check);
    ::close(fd);
    record[150000] ^= 1;
    dbftest::WriteBytes(path, record);
    const int changed = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(changed, 0);
    EXPECT_NE(dbfjournal::RecordCheck(changed, {record.data(), 1000}, size), check);
    // A file that ends before the payload does holds no check.
    EXPECT_EQ(dbfjournal::RecordCheck(changed, {record.data(), 1000}, size + 1), std::nullopt);
    ::close(changed);
}

} // namespace
} // namespace kelro
