#include "platform/registry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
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
    for (int i = 0; i < 5; ++i) reg.Write(kKey, "n", RegValue::FromDWord(uint32_t(i)));
    const QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(files, (QStringList{"reg.reg", "reg.reg.bak"}));
    TRegistry again(file);
    again.Load();
    EXPECT_EQ(again.Read(kKey, "n")->DWord, 4u);
}

} // namespace
} // namespace kelro
