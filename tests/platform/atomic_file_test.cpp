// Temporary files of our own: their names, and the cleanup of those a crash
// left behind, which never touches a file of the user's or one another copy
// of the program is still writing.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/atomic_file.h"

namespace kelro {
namespace {

struct NameCase {
    const char* name;
    const char* fileName;
    const char* forName;
    bool ours;
};

class TemporaryName : public ::testing::TestWithParam<NameCase> {};

TEST_P(TemporaryName, IsOursOnlyInTheWholePattern)
{
    EXPECT_EQ(IsOurTemporaryName(GetParam().fileName, GetParam().forName), GetParam().ours);
}

INSTANTIATE_TEST_SUITE_P(
    Names, TemporaryName,
    ::testing::Values(NameCase{"CaseFile", ".Loan 1.amo.kelro55-tmp-aB3x9Z", "", true},
                      NameCase{"OfThatFile", ".Loan 1.amo.kelro55-tmp-aB3x9Z", "Loan 1.amo", true},
                      NameCase{"OfAnotherFile", ".Loan 1.amo.kelro55-tmp-aB3x9Z", "Loan 2.amo", false},
                      NameCase{"OfAFileNamedLikeItsStart", ".Loan 1.amo.kelro55-tmp-aB3x9Z", "Loan 1", false},
                      NameCase{"Table", ".Trans.dbf.kelro55-tmp-000000", "Trans.dbf", true},
                      NameCase{"WithoutTheDot", "Loan 1.amo.kelro55-tmp-aB3x9Z", "", false},
                      NameCase{"FiveCharacters", ".Loan 1.amo.kelro55-tmp-aB3x9", "", false},
                      NameCase{"SevenCharacters", ".Loan 1.amo.kelro55-tmp-aB3x9Zq", "", false},
                      NameCase{"NotALetterOrDigit", ".Loan 1.amo.kelro55-tmp-aB3x9_", "", false},
                      NameCase{"NoNameBeforeIt", "..kelro55-tmp-aB3x9Z", "", false},
                      NameCase{"AnotherProgramsTemporary", ".Loan 1.amo.XXaB3x", "", false},
                      NameCase{"AnEditorsBackup", ".Loan 1.amo.swp", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

void Touch(const std::string& path)
{
    std::ofstream(path) << "x";
}

TEST(OurTemporaries, OnlyThoseNoProgramIsWritingGo)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    Touch(folder + "/.a.amo.kelro55-tmp-Left01");              // a crash left it
    Touch(folder + "/.Trans.dbf.kelro55-tmp-Left02");          // a crash left it
    Touch(folder + "/a.amo");                                  // the user's
    Touch(folder + "/.a.amo.kelro55-tmp-short");               // not the pattern
    Touch(folder + "/.a.amo.XY12ab");                          // not ours
    std::string busy;
    const int fd = CreateTemporaryBeside(folder + "/b.amo", busy);  // being written
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(IsOurTemporaryName(QFileInfo(QString::fromStdString(busy)).fileName().toStdString(), "b.amo"));

    EXPECT_EQ(RemoveStaleTemporaries(folder), 2);
    const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    EXPECT_EQ(left, (QStringList{".a.amo.XY12ab", ".a.amo.kelro55-tmp-short",
                                 QFileInfo(QString::fromStdString(busy)).fileName(), "a.amo"}));
    ::close(fd);
    // Once its writer is gone (it crashed), it goes too.
    EXPECT_EQ(RemoveStaleTemporaries(folder), 1);
}

// A temporary that already names the file it was made for (a program
// stopped after giving the file its own name as a second one, before
// taking the temporary name away) is finished: its name goes even while a
// program holds the file, and the file keeps its own name alone. One that
// names another file stays while it is held.
TEST(OurTemporaries, OneThatNamesItsFileAlreadyGoesWhileTheFileIsHeld)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    std::string finished, other;
    const int held = CreateTemporaryBeside(folder + "/a.lock", finished);
    const int busy = CreateTemporaryBeside(folder + "/b.lock", other);
    ASSERT_GE(held, 0);
    ASSERT_GE(busy, 0);
    ASSERT_EQ(::link(finished.c_str(), (folder + "/a.lock").c_str()), 0);
    ASSERT_EQ(::link(other.c_str(), (folder + "/c.lock").c_str()), 0);  // not the file it was made for

    EXPECT_EQ(RemoveStaleTemporaries(folder), 1);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{QFileInfo(QString::fromStdString(other)).fileName(), "a.lock", "c.lock"}));
    struct stat st {};
    ASSERT_EQ(::stat((folder + "/a.lock").c_str(), &st), 0);
    EXPECT_EQ(st.st_nlink, 1u);
    ::close(held);
    ::close(busy);
}

TEST(OurTemporaries, SavingAFileRemovesWhatACrashLeftOfItsOwnSavesOnly)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    Touch(folder + "/.a.bin.kelro55-tmp-Left01");
    Touch(folder + "/.b.bin.kelro55-tmp-Left02");
    SaveFileAtomically(folder + "/a.bin", std::vector<uint8_t>{1, 2, 3});
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{".b.bin.kelro55-tmp-Left02", "a.bin"}));
}

} // namespace
} // namespace kelro
