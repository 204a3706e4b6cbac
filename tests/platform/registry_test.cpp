#include "platform/registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace kelro {
namespace {

const QString kKey = "Software\\Wendmoor Software\\Kelvaro! v5.5";

QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Value names as the calculators write them: label captions with their
// accelerator, "/" and "\" inside names, trailing blanks, quotes.
struct NameCase {
    const char* name;
};
class RegistryNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(RegistryNames, SurviveSaveAndLoadExactlyAndMatchAnyCase)
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/reg.reg";
    const QString name = QString::fromUtf8(GetParam().name);
    {
        TRegistry reg(file);
        reg.Load();
        reg.Write(kKey + "\\Fixed Income/Bond Calculator 1", name, RegValue::FromString("v/\\\"x\" "));
    }
    TRegistry again(file);
    again.Load();
    ASSERT_TRUE(again.LoadProblem().isEmpty()) << again.LoadProblem().toStdString();
    const QString key = kKey + "\\Fixed Income/Bond Calculator 1";
    ASSERT_EQ(again.ValueNames(key), QStringList{name});
    auto v = again.Read(key.toUpper(), name.toLower());
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->Text, "v/\\\"x\" ");
}

INSTANTIATE_TEST_SUITE_P(Names, RegistryNames,
                         ::testing::Values(NameCase{"Annual &Rate? (%):"}, NameCase{"&Inflation Rate ? (%): "},
                                           NameCase{"I&nterest && Points are?:"}, NameCase{"P&rice is Per # of Units?:"},
                                           NameCase{"a/b\\c"}, NameCase{"say \"hi\"="}, NameCase{"[not a key]"},
                                           NameCase{"Café ü"}, NameCase{"two\nlines"}));

TEST(Registry, KindsRoundTrip)
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/reg.reg";
    const QByteArray eight("\x00\x00\x00\x00\x00\x80\x20\x40", 8);  // 8.25 as a little-endian double
    {
        TRegistry reg(file);
        reg.Write(kKey, "dw", RegValue::FromDWord(0xFFFFFFFEu));
        reg.Write(kKey, "bin", RegValue::FromBinary(eight));
        reg.Write(kKey, "empty", RegValue::FromBinary(QByteArray()));
        reg.Write(kKey, "s", RegValue::FromString(QString()));
    }
    TRegistry again(file);
    again.Load();
    EXPECT_EQ(*again.Read(kKey, "dw"), RegValue::FromDWord(0xFFFFFFFEu));
    EXPECT_EQ(*again.Read(kKey, "bin"), RegValue::FromBinary(eight));
    EXPECT_EQ(*again.Read(kKey, "empty"), RegValue::FromBinary(QByteArray()));
    EXPECT_EQ(*again.Read(kKey, "s"), RegValue::FromString(QString()));
    // The file is a registry export a person can read.
    const QString text = QString::fromUtf8(ReadBytes(file));
    EXPECT_TRUE(text.startsWith("Windows Registry Editor Version 5.00\n"));
    EXPECT_TRUE(text.contains("[HKEY_CURRENT_USER\\Software\\Wendmoor Software\\Kelvaro! v5.5]\n"));
    EXPECT_TRUE(text.contains("\"dw\"=dword:fffffffe\n"));
    EXPECT_TRUE(text.contains("\"bin\"=hex:00,00,00,00,00,80,20,40\n"));
}

TEST(Registry, CaseInsensitiveNamesKeepFirstSpelling)
{
    TRegistry reg;
    reg.Write(kKey, "Run times", RegValue::FromDWord(1));
    reg.Write(kKey.toLower(), "RUN TIMES", RegValue::FromDWord(2));
    EXPECT_EQ(reg.ValueNames(kKey), QStringList{"Run times"});
    EXPECT_EQ(reg.Read(kKey, "run Times")->DWord, 2u);
    EXPECT_EQ(reg.SubKeys("Software\\Wendmoor Software"), QStringList{"Kelvaro! v5.5"});
}

TEST(Registry, DeleteKeyTakesSubKeysButNotSiblingsWithTheSamePrefix)
{
    TRegistry reg;
    reg.Write(kKey, "Version", RegValue::FromString("5.5"));
    reg.Write(kKey + "\\Printer", "Font Size", RegValue::FromDWord(12));
    reg.Write(kKey + "\\Loan Calculator 1", "Left", RegValue::FromDWord(5));
    reg.Write(kKey + "0", "Other", RegValue::FromDWord(7));
    EXPECT_TRUE(reg.DeleteKey(kKey.toUpper()));
    EXPECT_FALSE(reg.KeyExists(kKey));
    EXPECT_FALSE(reg.KeyExists(kKey + "\\Printer"));
    EXPECT_FALSE(reg.Read(kKey + "\\Loan Calculator 1", "Left").has_value());
    EXPECT_EQ(reg.Read(kKey + "0", "Other")->DWord, 7u);
    EXPECT_TRUE(reg.KeyExists("Software\\Wendmoor Software"));
}

TEST(Registry, TypedAccessGivesDefaultsForAbsentOrWrongKind)
{
    TRegistry reg;
    TStRegIni ini(reg);
    ini.SetCurSubKey(kKey);
    ini.WriteString("text", "12");
    EXPECT_EQ(ini.ReadInteger("text", 7), 7);
    EXPECT_EQ(ini.ReadInteger("absent", -3), -3);
    ini.WriteInteger("neg", -5);
    EXPECT_EQ(ini.ReadInteger("neg", 0), -5);
    ini.WriteFloat("f", 8.5);
    EXPECT_EQ(ini.ReadFloat("f", 0), 8.5);
    EXPECT_EQ(ini.ReadString("f", "d"), "d");
    ini.WriteBoolean("b", true);
    EXPECT_TRUE(ini.ReadBoolean("b", false));
    // A non-finite double is not a usable value.
    reg.Write(kKey, "nan", RegValue::FromBinary(QByteArray("\x00\x00\x00\x00\x00\x00\xf8\x7f", 8)));
    EXPECT_EQ(ini.ReadFloat("nan", 1.25), 1.25);
}

// Files that must be refused whole: the values before the fault must not be
// half-taken, the damaged file must be kept, and the last good copy used.
struct CorruptCase {
    const char* label;
    const char* text;
};
class RegistryCorrupt : public ::testing::TestWithParam<CorruptCase> {};

TEST_P(RegistryCorrupt, IsRefusedAndTheGoodCopySurvives)
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/reg.reg";
    {
        TRegistry reg(file);
        reg.Load();
        reg.Write(kKey, "Run times", RegValue::FromDWord(3));
        reg.Write(kKey, "Preparer", RegValue::FromString("Good"));
    }
    const QByteArray damaged(GetParam().text);
    WriteBytes(file, damaged);

    TRegistry reg(file);
    reg.Load();
    EXPECT_FALSE(reg.LoadProblem().isEmpty());
    // The last good state is back in force and back in place.
    ASSERT_TRUE(reg.Read(kKey, "Preparer").has_value());
    EXPECT_EQ(reg.Read(kKey, "Preparer")->Text, "Good");
    EXPECT_EQ(reg.Read(kKey, "Run times")->DWord, 3u);
    EXPECT_FALSE(reg.Read(kKey, "Evil").has_value());
    // Nothing is lost: the damaged file is kept as it was.
    EXPECT_EQ(ReadBytes(file + ".damaged"), damaged);
    TRegistry third(file);
    third.Load();
    EXPECT_TRUE(third.LoadProblem().isEmpty());
    EXPECT_EQ(third.Read(kKey, "Preparer")->Text, "Good");
}

INSTANTIATE_TEST_SUITE_P(
    Files, RegistryCorrupt,
    ::testing::Values(
        CorruptCase{"NotASettingsFile", "hello world\n"},
        CorruptCase{"Empty", ""},
        CorruptCase{"TruncatedInAName",
                    "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software]\n\"Evil\"=dword:1\n\"Run t"},
        CorruptCase{"BadDword", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"Evil\"=dword:12345678a\n"},
        CorruptCase{"BadHexByte", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"Evil\"=hex:00,0g\n"},
        CorruptCase{"UnknownKind", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"Evil\"=hex(7):00\n"},
        CorruptCase{"ValueBeforeKey", "Windows Registry Editor Version 5.00\n\"Evil\"=\"x\"\n"},
        CorruptCase{"KeyOutsideRoot", "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\A]\n"},
        CorruptCase{"UnclosedKey", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A\n"},
        CorruptCase{"UnclosedText", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"Evil\"=\"abc\n"},
        CorruptCase{"BadEscape", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"Evil\"=\"a\\qb\"\n"},
        CorruptCase{"NotUtf8", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"Evil\"=\"\xff\xfe\"\n"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(Registry, CorruptFileWithoutGoodCopyGivesEmptyTreeAndKeepsTheFile)
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/reg.reg";
    WriteBytes(file, "garbage");
    TRegistry reg(file);
    reg.Load();
    EXPECT_FALSE(reg.LoadProblem().isEmpty());
    EXPECT_TRUE(reg.SubKeys("").isEmpty());
    EXPECT_EQ(ReadBytes(file + ".damaged"), QByteArray("garbage"));
    // A second damaged file does not replace the first one kept aside.
    WriteBytes(file, "more garbage");
    TRegistry again(file);
    again.Load();
    EXPECT_EQ(ReadBytes(file + ".damaged"), QByteArray("garbage"));
    EXPECT_EQ(ReadBytes(file + ".damaged.1"), QByteArray("more garbage"));
}

TEST(Registry, ContinuedHexLinesAndCommentsAreRead)
{
    TRegistry reg;
    reg.FromText("Windows Registry Editor Version 5.00\r\n\r\n; a comment\r\n[HKEY_CURRENT_USER\\A]\r\n"
                 "\"b\"=hex:01,02,\\\r\n  03,04\r\n");
    EXPECT_EQ(reg.Read("A", "b")->Bytes, QByteArray("\x01\x02\x03\x04", 4));
}

TEST(Registry, SavesLeaveNoTemporaryFiles)
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/reg.reg";
    TRegistry reg(file);
    reg.Load();
    for (int i = 0; i < 5; ++i) {
        reg.Write(kKey, "n", RegValue::FromDWord(uint32_t(i)));
        reg.Flush();
    }
    const QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(files, (QStringList{"reg.reg", "reg.reg.bak"}));
    TRegistry again(file);
    again.Load();
    EXPECT_EQ(again.Read(kKey, "n")->DWord, 4u);
}

// A folder that refuses every write, whoever runs the test (tests may run
// as root, whom permission bits do not stop): the file operations fail as on
// a read-only or full disk.
class TRefusingRegistry : public TRegistry {
public:
    using TRegistry::TRegistry;
    int Writes = 0;
    // The base destructor would save through the real file operations.
    ~TRefusingRegistry() override { Flush(); }

protected:
    void WriteFile(const QString&, const QByteArray&) override
    {
        ++Writes;
        throw ERegistryError("Read-only file system");
    }
    bool MoveFile(const QString&, const QString&, QString& why) override
    {
        why = "Read-only file system";
        return false;
    }
};

TEST(Registry, FailedSaveKeepsTheChangeAndIsToldOnceUntilASaveWorksAgain)
{
    QTemporaryDir dir;
    // The settings folder's place is taken by a file: nothing can be saved.
    const QString folder = dir.path() + "/config";
    WriteBytes(folder, "not a folder");
    TRegistry reg(folder + "/reg.reg");
    QStringList told;
    reg.SetSaveProblemHandler([&](const QString& m) { told << m; });
    reg.Load();
    reg.Write(kKey, "Run times", RegValue::FromDWord(1));
    reg.Write(kKey, "Preparer", RegValue::FromString("Pat"));
    reg.CreateKey(kKey + "\\Loan Calculator 1");
    reg.Flush();

    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains(folder + "/reg.reg")) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains("Not a directory")) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains("last only until")) << told[0].toStdString();
    EXPECT_EQ(reg.SaveProblem(), told[0]);
    // The program goes on with what it was given.
    EXPECT_EQ(reg.Read(kKey, "Preparer")->Text, "Pat");

    // Once the folder can be made, the next change saves everything.
    QFile::remove(folder);
    reg.Write(kKey, "Run times", RegValue::FromDWord(2));
    reg.Flush();
    EXPECT_TRUE(reg.SaveProblem().isEmpty());
    TRegistry again(folder + "/reg.reg");
    again.Load();
    EXPECT_EQ(again.Read(kKey, "Preparer")->Text, "Pat");
    EXPECT_EQ(again.Read(kKey, "Run times")->DWord, 2u);
    EXPECT_TRUE(again.KeyExists(kKey + "\\Loan Calculator 1"));

    // A new failure after a good save is told again.
    QDir(folder).removeRecursively();
    WriteBytes(folder, "not a folder");
    reg.Write(kKey, "Run times", RegValue::FromDWord(3));
    reg.Flush();
    EXPECT_EQ(told.size(), 2);
}

TEST(Registry, ProblemMetBeforeAnyoneListensIsToldWhenAHandlerComes)
{
    TRefusingRegistry reg(QDir::tempPath() + "/never/reg.reg");
    reg.Write(kKey, "Run times", RegValue::FromDWord(1));
    reg.Flush();
    EXPECT_FALSE(reg.SaveProblem().isEmpty());
    int told = 0;
    reg.SetSaveProblemHandler([&](const QString&) { ++told; });
    EXPECT_EQ(told, 1);
    reg.Write(kKey, "Run times", RegValue::FromDWord(2));
    reg.Flush();
    EXPECT_EQ(told, 1);
}

TEST(Registry, DamagedFileWithGoodCopyInAFolderThatRefusesWrites)
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/reg.reg";
    {
        TRegistry reg(file);
        reg.Write(kKey, "Preparer", RegValue::FromString("Good"));
        reg.Write(kKey, "Run times", RegValue::FromDWord(4));
    }
    const QByteArray damaged("Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"Evil\"=dword:xyz\n");
    WriteBytes(file, damaged);

    TRefusingRegistry reg(file);
    int told = 0;
    reg.SetSaveProblemHandler([&](const QString&) { ++told; });
    reg.Load();
    // The good copy's values are the ones in force.
    ASSERT_TRUE(reg.Read(kKey, "Preparer").has_value());
    EXPECT_EQ(reg.Read(kKey, "Preparer")->Text, "Good");
    EXPECT_EQ(reg.Read(kKey, "Run times")->DWord, 4u);
    // What happened, truthfully: no ".damaged" file was made, the damaged
    // file stays, the copy is used but could not be put back.
    const QString problem = reg.LoadProblem();
    EXPECT_FALSE(problem.contains("was kept as")) << problem.toStdString();
    EXPECT_TRUE(problem.contains("could not be kept aside")) << problem.toStdString();
    EXPECT_TRUE(problem.contains("is used")) << problem.toStdString();
    EXPECT_TRUE(problem.contains("cannot be saved")) << problem.toStdString();
    EXPECT_FALSE(QFileInfo::exists(file + ".damaged"));
    EXPECT_EQ(ReadBytes(file), damaged);
    // Said once, with the load problem; later failing saves say nothing new.
    reg.Write(kKey, "Preparer", RegValue::FromString("Pat"));
    reg.Flush();
    EXPECT_EQ(told, 0);
    EXPECT_EQ(reg.Read(kKey, "Preparer")->Text, "Pat");
}

// A window that opens or closes sets dozens of values; each save writes the
// whole file and its copy. The changes of one burst are saved once, when
// control returns to the event loop, and all of them reach the file.
TEST(Registry, ABurstOfChangesIsSavedOnceWhenControlReturnsToTheLoop)
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/reg.reg";
    TRegistry reg(file);
    reg.Load();
    for (int i = 0; i < 120; ++i) reg.Write(kKey, "v" + QString::number(i), RegValue::FromDWord(uint32_t(i)));
    reg.DeleteValue(kKey, "v0");
    reg.CreateKey(kKey + "\\Loan Calculator 1");
    EXPECT_EQ(reg.SaveCount(), 0);
    EXPECT_TRUE(reg.SavePending());
    EXPECT_FALSE(QFileInfo::exists(file));

    QCoreApplication::processEvents();
    EXPECT_EQ(reg.SaveCount(), 1);
    EXPECT_FALSE(reg.SavePending());
    TRegistry again(file);
    again.Load();
    ASSERT_TRUE(again.LoadProblem().isEmpty());
    EXPECT_EQ(again.Read(kKey, "v119")->DWord, 119u);
    EXPECT_FALSE(again.Read(kKey, "v0").has_value());
    EXPECT_TRUE(again.KeyExists(kKey + "\\Loan Calculator 1"));

    // The next burst is a save of its own; a flush leaves nothing for the
    // loop to save again.
    reg.Write(kKey, "v1", RegValue::FromDWord(100));
    reg.Flush();
    EXPECT_EQ(reg.SaveCount(), 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(reg.SaveCount(), 2);
    // Unchanged: nothing waits, nothing is saved.
    reg.Flush();
    EXPECT_EQ(reg.SaveCount(), 2);
}

// The program may end before the loop runs again: what is waiting is saved
// when the registry goes.
TEST(Registry, ChangesStillWaitingAreSavedWhenTheRegistryGoes)
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/reg.reg";
    {
        TRegistry reg(file);
        reg.Load();
        reg.Write(kKey, "Preparer", RegValue::FromString("Pat"));
        ASSERT_TRUE(reg.SavePending());
    }
    TRegistry again(file);
    again.Load();
    ASSERT_TRUE(again.Read(kKey, "Preparer").has_value());
    EXPECT_EQ(again.Read(kKey, "Preparer")->Text, "Pat");
    // And its copy beside it.
    TRegistry copy(file + ".bak");
    copy.Load();
    EXPECT_EQ(copy.Read(kKey, "Preparer")->Text, "Pat");
}

// A burst whose save fails is told once, however many changes it held, and
// every change stays in force for the run.
TEST(Registry, AFailedBurstIsToldOnceAndKeepsEveryChange)
{
    TRefusingRegistry reg(QDir::tempPath() + "/never/reg.reg");
    QStringList told;
    reg.SetSaveProblemHandler([&](const QString& m) { told << m; });
    for (int i = 0; i < 50; ++i) reg.Write(kKey, "v" + QString::number(i), RegValue::FromDWord(uint32_t(i)));
    EXPECT_TRUE(told.isEmpty());
    QCoreApplication::processEvents();
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(reg.Writes, 1);  // the file's write failed; its copy was not tried
    EXPECT_TRUE(told[0].contains("last only until")) << told[0].toStdString();
    EXPECT_EQ(reg.SaveProblem(), told[0]);
    EXPECT_EQ(reg.Read(kKey, "v49")->DWord, 49u);
}

TEST(Registry, SaveWritesThroughALinkAndKeepsThePermissions)
{
    QTemporaryDir dir;
    QDir d(dir.path());
    d.mkpath("dotfiles");
    const QString real = d.filePath("dotfiles/reg.reg");
    {
        TRegistry reg(real);
        reg.Write(kKey, "Preparer", RegValue::FromString("Old"));
    }
    ASSERT_TRUE(QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner));
    ASSERT_TRUE(QFile::link("dotfiles/reg.reg", d.filePath("reg.reg")));

    TRegistry reg(d.filePath("reg.reg"));
    reg.Load();
    reg.Write(kKey, "Preparer", RegValue::FromString("New"));
    reg.Flush();
    EXPECT_TRUE(reg.SaveProblem().isEmpty());
    EXPECT_TRUE(QFileInfo(d.filePath("reg.reg")).isSymLink());
    EXPECT_EQ(QFile::permissions(real), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    TRegistry again(real);
    again.Load();
    EXPECT_EQ(again.Read(kKey, "Preparer")->Text, "New");
}

// Settings files of hostile shapes, each about a megabyte: every one must be
// read whole, in time that grows with its size only (the benchmark
// bench_registry_load measures it), and must survive a save and a reload.
constexpr int kHostileBytes = 1 << 20;
const QByteArray kFileHeader = "Windows Registry Editor Version 5.00\n\n";

QByteArray Repeat(const QByteArray& unit, int bytes)
{
    QByteArray out;
    out.reserve(bytes + unit.size());
    while (out.size() < bytes) out += unit;
    return out;
}

QString DeepPath(int depth) { return QStringList(depth, "a").join('\\'); }

struct ShapeCase {
    const char* name;
    std::function<QByteArray()> make;
    std::function<void(const TRegistry&)> check;
};
class RegistryShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(RegistryShapes, LoadWholeAndSurviveSaveAndReload)
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/reg.reg";
    const QByteArray bytes = GetParam().make();
    ASSERT_GE(bytes.size(), kHostileBytes);
    WriteBytes(file, bytes);

    TRegistry reg(file);
    reg.Load();
    ASSERT_TRUE(reg.LoadProblem().isEmpty()) << reg.LoadProblem().toStdString();
    GetParam().check(reg);

    // A change is saved with everything else, and the next start sees both.
    reg.Write(kKey, "Run times", RegValue::FromDWord(7));
    reg.Flush();
    ASSERT_TRUE(reg.SaveProblem().isEmpty()) << reg.SaveProblem().toStdString();
    TRegistry again(file);
    again.Load();
    ASSERT_TRUE(again.LoadProblem().isEmpty()) << again.LoadProblem().toStdString();
    GetParam().check(again);
    EXPECT_EQ(again.Read(kKey, "Run times")->DWord, 7u);
    EXPECT_EQ(again.ToText(), reg.ToText());
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, RegistryShapes,
    ::testing::Values(
        // One key half a million levels deep (the path "a\a\a...").
        ShapeCase{"OneDeepKey",
                  [] {
                      return kFileHeader + "[HKEY_CURRENT_USER\\" + Repeat("a\\", kHostileBytes).chopped(1) +
                             "]\n\"bottom\"=dword:00000001\n";
                  },
                  [](const TRegistry& reg) {
                      const QString path = DeepPath(kHostileBytes / 2);
                      ASSERT_TRUE(reg.Read(path, "bottom").has_value());
                      EXPECT_EQ(reg.Read(path, "bottom")->DWord, 1u);
                      EXPECT_EQ(reg.SubKeys(DeepPath(1000)), QStringList{"a"});
                  }},
        // Many keys 2,000 levels deep, each spelled in full.
        ShapeCase{"ManyDeepKeys",
                  [] {
                      QByteArray out = kFileHeader;
                      for (int i = 0; out.size() < kHostileBytes; ++i)
                          out += "[HKEY_CURRENT_USER\\" + Repeat("b\\", 4000).chopped(1) + QByteArray::number(i) +
                                 "]\n\"v\"=dword:00000002\n";
                      return out;
                  },
                  [](const TRegistry& reg) {
                      const QString parent = QStringList(2000, "b").join('\\');
                      EXPECT_EQ(reg.Read(parent + "0", "v")->DWord, 2u);
                      EXPECT_GE(reg.SubKeys(QStringList(1999, "b").join('\\')).size(), 100);
                  }},
        // One key with fifty thousand values.
        ShapeCase{"KeyWithManyValues",
                  [] {
                      QByteArray out = kFileHeader + "[HKEY_CURRENT_USER\\Many]\n";
                      for (int i = 0; out.size() < kHostileBytes; ++i)
                          out += "\"value " + QByteArray::number(i) + "\"=dword:" +
                                 QByteArray::number(i, 16).rightJustified(8, '0') + "\n";
                      return out;
                  },
                  [](const TRegistry& reg) {
                      EXPECT_GE(reg.ValueNames("Many").size(), 30000);
                      EXPECT_EQ(reg.Read("Many", "VALUE 29999")->DWord, 29999u);
                  }},
        // Fifty thousand sibling keys.
        ShapeCase{"ManySiblingKeys",
                  [] {
                      QByteArray out = kFileHeader;
                      for (int i = 0; out.size() < kHostileBytes; ++i)
                          out += "[HKEY_CURRENT_USER\\Wide\\k" + QByteArray::number(i) + "]\n";
                      return out;
                  },
                  [](const TRegistry& reg) {
                      EXPECT_GE(reg.SubKeys("Wide").size(), 30000);
                      EXPECT_TRUE(reg.KeyExists("WIDE\\K29999"));
                  }},
        // The same key and value written over and over, names in any case.
        ShapeCase{"OneValueRepeated",
                  [] {
                      QByteArray out = kFileHeader;
                      for (int i = 0; out.size() < kHostileBytes; ++i)
                          out += (i % 2 ? "[HKEY_CURRENT_USER\\Same]\n\"N\"=" : "[hkey_current_user\\SAME]\n\"n\"=") +
                                 QByteArray("dword:") + QByteArray::number(i % 256, 16).rightJustified(8, '0') + "\n";
                      return out;
                  },
                  [](const TRegistry& reg) {
                      EXPECT_EQ(reg.ValueNames("same").size(), 1);
                      EXPECT_TRUE(reg.Read("same", "n").has_value());
                  }},
        // A binary value of a third of a megabyte over a hundred thousand
        // continued lines.
        ShapeCase{"LongContinuedBinary",
                  [] {
                      return kFileHeader + "[HKEY_CURRENT_USER\\Bin]\n\"b\"=hex:" +
                             Repeat("0f,\\\n  ", kHostileBytes) + "0f\n";
                  },
                  [](const TRegistry& reg) {
                      const QByteArray b = reg.Read("Bin", "b")->Bytes;
                      EXPECT_GE(b.size(), kHostileBytes / 8);
                      EXPECT_EQ(b.count('\x0f'), b.size());
                  }},
        // One line of binary, one of text full of escapes, one very long name.
        ShapeCase{"LongLines",
                  [] {
                      return kFileHeader + "[HKEY_CURRENT_USER\\Long]\n\"b\"=hex:" + Repeat("ab,", kHostileBytes / 3) +
                             "ab\n\"t\"=\"" + Repeat("\\\\\\\"\\n", kHostileBytes / 3) + "\"\n\"" +
                             Repeat("n", kHostileBytes / 3) + "\"=dword:00000003\n";
                  },
                  [](const TRegistry& reg) {
                      EXPECT_GE(reg.Read("Long", "b")->Bytes.size(), kHostileBytes / 9);
                      const QString t = reg.Read("Long", "t")->Text;
                      EXPECT_TRUE(t.startsWith("\\\"\n\\\"\n"));
                      EXPECT_EQ(reg.Read("Long", QString(kHostileBytes / 3, 'N'))->DWord, 3u);
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kelro
