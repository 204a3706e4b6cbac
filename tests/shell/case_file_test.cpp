/*
 * Tests the case-file layer: saving a record image behind a signature-and-version header, loading
 * it back, refusing damaged or foreign files without touching the target record, and atomic writes
 * that replace contents while keeping permission bits and symbolic links. Record supplies a
 * transfer list binding a label, a double and a date. Most tests save through that list, may spoil
 * the bytes and put them back with WriteFileAtomically, then load into another Record and compare.
 * Last-file names are checked against calculator descriptors.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/binary_io.h"
#include "engine/core/finance_errors.h"
#include "platform/transfer.h"
#include "shell/case_file.h"

namespace kelro {
namespace {

// Its signature "irr" and the 1, 1 pair match the header bytes checked in the first test.
const TCalculatorRec kRec = {"irr", 1, 1, "irr", "irr", "Last", 0};

// Loading writes back into these members through the list, so the loaded values are read straight
// from the fields afterwards.
struct Record {
    std::string lAmount = "&Amount?:";
    double oedAmount = 125.5;
    TStDate oedDate = DMYtoStDate(1, 3, 2026, 0);
    // The three entries give the 268-byte record: 256 for the label, 8 for the double and 4 for
    // the date, in that order.
    TTransferList List()
    {
        TTransferList l;
        l.Label("lAmount", lAmount).Double("oedAmount", oedAmount).Date("oedDate", oedDate);
        return l;
    }
};

std::vector<uint8_t> Read(const QString& path) { return ReadWholeFile(path.toStdString()); }

TEST(CaseFile, HeaderAndRecordImageAreWrittenAndReadBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("case.irr");
    Record saved;
    SaveRecordFile(path.toStdString(), kRec, saved.List());
    const auto bytes = Read(path);
    // 19-byte header: length 3, "irr", 13 unused bytes, major 1, minor 1;
    // then 256 + 8 + 4 bytes of record.
    ASSERT_EQ(bytes.size(), 19u + 268u);
    // Byte 0 is the signature's length; bytes 1 to 3 hold the signature, and after 13 unused bytes
    // the versions sit at offsets 17 and 18.
    EXPECT_EQ(bytes[0], 3);
    EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 4), "irr");
    EXPECT_EQ(bytes[17], 1);
    EXPECT_EQ(bytes[18], 1);

    Record loaded;
    // Blanking the fields first means the checks below can only pass if the values came from the
    // file.
    loaded.oedAmount = 0;
    loaded.lAmount.clear();
    // The callback raises finance error 412; the refused-file cases expect that same code.
    LoadRecordFile(path.toStdString(), kRec, loaded.List(), [](const std::string&) { RaiseFinanceError(412); });
    EXPECT_EQ(loaded.oedAmount, 125.5);
    EXPECT_EQ(loaded.oedDate, saved.oedDate);
    EXPECT_EQ(loaded.lAmount, "&Amount?:");
}

struct RefusedCase {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> spoil;
};

class RefusedFileTest : public ::testing::TestWithParam<RefusedCase> {};

// Each case spoils a good file and writes it back. The load must throw 412 and leave the record as
// it was before the call.
TEST_P(RefusedFileTest, RaisesTheFamilyErrorAndLeavesTheRecord)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("case.irr");
    Record saved;
    SaveRecordFile(path.toStdString(), kRec, saved.List());
    auto bytes = Read(path);
    GetParam().spoil(bytes);
    WriteFileAtomically(path.toStdString(), bytes);

    Record target;
    target.oedAmount = 9;
    try {
        LoadRecordFile(path.toStdString(), kRec, target.List(), [](const std::string&) { RaiseFinanceError(412); });
        FAIL() << "the file was accepted";
    } catch (const EFinanceException& e) {
        EXPECT_EQ(e.Code(), 412);
    }
    // 9 is still there, so a refused load wrote nothing into the record, not even fields read
    // before the fault.
    EXPECT_EQ(target.oedAmount, 9.0);
}

// The cases cover empty and short files, sizes off by a few bytes either way, a foreign or
// upper-case signature, other versions, and a non-finite amount.
INSTANTIATE_TEST_SUITE_P(
    CaseFile, RefusedFileTest,
    ::testing::Values(RefusedCase{"Empty", [](auto& b) { b.clear(); }},
                      RefusedCase{"ShortHeader", [](auto& b) { b.resize(10); }},
                      RefusedCase{"TruncatedRecord", [](auto& b) { b.resize(b.size() - 3); }},
                      RefusedCase{"ExtraBytes", [](auto& b) { b.push_back(7); }},
                      RefusedCase{"OtherSignature", [](auto& b) { b[1] = 'n'; b[2] = 'p'; b[3] = 'v'; }},
                      RefusedCase{"SignatureInCapitals", [](auto& b) { b[1] = 'I'; b[2] = 'R'; b[3] = 'R'; }},
                      RefusedCase{"OtherMinorVersion", [](auto& b) { b[18] = 2; }},
                      RefusedCase{"OtherMajorVersion", [](auto& b) { b[17] = 2; }},
                      RefusedCase{"InfiniteAmount",
                                  [](auto& b) {
                                      // +infinity 0x7FF0000000000000 over the amount at 19 + 256
                                      const uint8_t inf[8] = {0, 0, 0, 0, 0, 0, 0xF0, 0x7F};
                                      // 275 is 19 header bytes plus the 256-byte label, where the
                                      // double starts; the bytes are in little-endian order.
                                      std::copy(inf, inf + 8, b.begin() + 275);
                                  }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CaseFile, AtomicWriteReplacesTheFileAndLeavesNoTemporary)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("a.bin").toStdString();
    WriteFileAtomically(path, std::vector<uint8_t>{1, 2, 3});
    WriteFileAtomically(path, std::vector<uint8_t>{4, 5});
    EXPECT_EQ(ReadWholeFile(path), (std::vector<uint8_t>{4, 5}));
    // Hidden entries are counted too, so exactly one file means no temporary was left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(CaseFile, FailedWriteKeepsTheOldFile)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("a.bin").toStdString();
    WriteFileAtomically(path, std::vector<uint8_t>{1, 2, 3});
    // Writing into a folder that does not exist fails before anything is
    // replaced.
    EXPECT_THROW(WriteFileAtomically(dir.filePath("missing/a.bin").toStdString(), std::vector<uint8_t>{9}),
                 ECaseFile);
    // A folder in the target's place cannot be replaced by a file.
    QDir().mkpath(dir.filePath("taken"));
    // The target path names a directory, so the rename cannot succeed.
    EXPECT_THROW(WriteFileAtomically(dir.filePath("taken").toStdString(), std::vector<uint8_t>{9}), ECaseFile);
    EXPECT_EQ(ReadWholeFile(path), (std::vector<uint8_t>{1, 2, 3}));
    // Neither failed write touched the first file or left a temporary beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

unsigned ModeOf(const std::string& path)
{
    struct stat st {};
    // The 07777 mask keeps the permission, setuid, setgid and sticky bits. 0 is returned when stat
    // fails, which no tested mode equals.
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A save replaces the contents, never what the user made of the file: its
// permission bits stay.
class KeptMode : public ::testing::TestWithParam<unsigned> {};

TEST_P(KeptMode, SaveKeepsTheOldFilesPermissions)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("case.irr").toStdString();
    Record saved;
    SaveRecordFile(path, kRec, saved.List());
    // The mode is changed between the two saves, so the second save has to carry it over to the
    // replacement file.
    ASSERT_EQ(::chmod(path.c_str(), GetParam()), 0);
    saved.oedAmount = 99;
    SaveRecordFile(path, kRec, saved.List());
    EXPECT_EQ(ModeOf(path), GetParam());
    Record loaded;
    // An empty callback is enough because this file is valid.
    LoadRecordFile(path, kRec, loaded.List(), {});
    EXPECT_EQ(loaded.oedAmount, 99.0);
}

INSTANTIATE_TEST_SUITE_P(CaseFile, KeptMode, ::testing::Values(0600u, 0640u, 0660u, 0664u));

TEST(CaseFile, NewFileIsReadableByOthersAsUsual)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("new.irr").toStdString();
    WriteFileAtomically(path, std::vector<uint8_t>{1});
    // With no earlier file to copy from, the new file gets mode 0644.
    EXPECT_EQ(ModeOf(path), 0644u);
}

// A case file reached through a symbolic link: the link stays and the file
// it names gets the new contents.
struct LinkCase {
    const char* name;
    // Makes the link chain in dir; returns the path the user saves to and
    // the file that must receive the contents.
    std::function<std::pair<QString, QString>(const QDir&)> make;
};
class ThroughLink : public ::testing::TestWithParam<LinkCase> {};

TEST_P(ThroughLink, SaveWritesTheTargetAndKeepsTheLink)
{
    QTemporaryDir dir;
    QDir d(dir.path());
    d.mkpath("real");
    // saved is the link the user writes to; target is the regular file that must end up with the
    // bytes.
    const auto [saved, target] = GetParam().make(d);
    WriteFileAtomically(saved.toStdString(), std::vector<uint8_t>{4, 5, 6});
    // The write followed the link rather than replacing it with a plain file.
    EXPECT_TRUE(QFileInfo(saved).isSymLink());
    EXPECT_EQ(ReadWholeFile(target.toStdString()), (std::vector<uint8_t>{4, 5, 6}));
    EXPECT_EQ(ReadWholeFile(saved.toStdString()), (std::vector<uint8_t>{4, 5, 6}));
}

void Put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // ASSERT is allowed here because the helper returns void.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

INSTANTIATE_TEST_SUITE_P(
    CaseFile, ThroughLink,
    ::testing::Values(
        LinkCase{"Relative",
                 [](const QDir& d) {
                     Put(d.filePath("real/case.irr"), "old");
                     QFile::link("real/case.irr", d.filePath("case.irr"));
                     return std::make_pair(d.filePath("case.irr"), d.filePath("real/case.irr"));
                 }},
        LinkCase{"Absolute",
                 [](const QDir& d) {
                     Put(d.filePath("real/case.irr"), "old");
                     QFile::link(d.filePath("real/case.irr"), d.filePath("case.irr"));
                     return std::make_pair(d.filePath("case.irr"), d.filePath("real/case.irr"));
                 }},
        LinkCase{"Chain",
                 [](const QDir& d) {
                     Put(d.filePath("real/case.irr"), "old");
                     // This link's text is resolved from the real folder, so real/middle.irr
                     // points to real/case.irr. With case.irr pointing to real/middle.irr, the
                     // save has to follow two hops.
                     QFile::link("case.irr", d.filePath("real/middle.irr"));
                     QFile::link("real/middle.irr", d.filePath("case.irr"));
                     return std::make_pair(d.filePath("case.irr"), d.filePath("real/case.irr"));
                 }},
        LinkCase{"TargetNotYetThere",
                 [](const QDir& d) {
                     // The link dangles, so the save has to create its target.
                     QFile::link("real/case.irr", d.filePath("case.irr"));
                     return std::make_pair(d.filePath("case.irr"), d.filePath("real/case.irr"));
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CaseFile, LoopOfLinksIsRefusedAndNothingIsWritten)
{
    QTemporaryDir dir;
    QDir d(dir.path());
    // The two links point at each other, so resolving either one never reaches a file.
    QFile::link("b.irr", d.filePath("a.irr"));
    QFile::link("a.irr", d.filePath("b.irr"));
    EXPECT_THROW(WriteFileAtomically(d.filePath("a.irr").toStdString(), std::vector<uint8_t>{1}), ECaseFile);
    // Only the two links remain, so the refusal happened before any temporary was created.
    EXPECT_EQ(d.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(), 2);
}

TEST(CaseFile, MissingFileAndFolderAreRefused)
{
    QTemporaryDir dir;
    // Both a missing path and a directory are refused with ECaseFile.
    EXPECT_THROW(ReadWholeFile(dir.filePath("none.irr").toStdString()), ECaseFile);
    EXPECT_THROW(ReadWholeFile(dir.path().toStdString()), ECaseFile);
}

TEST(CaseFile, LastFileNamesFollowTheDescriptor)
{
    QTemporaryDir dir;
    SetLastFileFolder(dir.path().toStdString());
    // The IRR descriptor gives "Last.irr" and the weighted-average one gives "last.avg", both in
    // the folder set above.
    EXPECT_EQ(LastFilePath(IRRCalcRec), dir.filePath("Last.irr").toStdString());
    EXPECT_EQ(LastFilePath(WtAvgCalcRec), dir.filePath("last.avg").toStdString());
    const TCalculatorRec noLast = {"x", 1, 0, "x", "", "", 0};
    // A descriptor with empty name fields gives no path at all.
    EXPECT_EQ(LastFilePath(noLast), "");
    // The folder is a global setting, so it is cleared again to keep the other tests unaffected.
    SetLastFileFolder({});
}

} // namespace
} // namespace kelro
