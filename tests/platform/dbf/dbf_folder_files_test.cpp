// The folder's files as this program makes, moves and removes them: by their
// names inside the folder as it was opened, whatever another user of a shared
// folder puts in the place of a name or of the folder's path; never taken for
// files of a lasting second name where the file system has no rename that
// refuses to replace; the folder's names flushed after a file is made in it;
// and writable by every member of a group that shares the folder.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <grp.h>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "dbf_names_table.h"
#include "dbf_test_support.h"
#include "platform/atomic_file.h"
#include "platform/dbf/dbf_disk.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/dbf_files.h"
#include "platform/dbf/dbf_folder.h"
#include "platform/dbf/dbf_queue.h"
#include "platform/dbf/dbf_table.h"
#include "support/disk_faults.h"
#include "support/other_process.h"

namespace kelro {
namespace {

namespace fs = std::filesystem;
using namespace dbftest;
using namespace testsupport;

TDbfStructure NamesStructure()
{
    return TDbfStructure({CharField("NAME", 200), NumField("N", 5)});
}

// A view of the names table of a folder, without tags.
void OpenNames(TDbfTable& t, const std::string& folder, const std::string& table = "NAMES.DBF")
{
    t.TableName = table;
    t.DatabaseFolder = folder;
    t.Open();
}

void RewriteFirstRow(TDbfTable& t, const std::string& name)
{
    t.First();
    t.Edit();
    t.SetString("NAME", name);
    t.Post();
}

struct stat LinkStat(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

// Every file of a folder (links and pipes as what they are, never followed)
// with the bytes of the regular ones.
std::map<std::string, std::string> Contents(const std::string& folder)
{
    std::map<std::string, std::string> out;
    for (const std::string& name : FilesIn(folder)) {
        const struct stat st = LinkStat(folder + "/" + name);
        if (S_ISREG(st.st_mode)) {
            const std::vector<uint8_t> b = ReadBytes(folder + "/" + name);
            out[name] = std::string(b.begin(), b.end());
        } else {
            out[name] = S_ISLNK(st.st_mode) ? "(link)" : S_ISFIFO(st.st_mode) ? "(pipe)" : "(other)";
        }
    }
    return out;
}

std::vector<std::string> OurTemporaries(const std::string& folder)
{
    std::vector<std::string> out;
    for (const std::string& name : FilesIn(folder))
        if (IsOurTemporaryName(name))
            out.push_back(name);
    return out;
}

// The folder open as a descriptor for the life of the object.
struct OpenFolder {
    explicit OpenFolder(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~OpenFolder() { ::close(fd); }
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    int fd;
};

// ---------------------------------------------------------------- the files a program makes

// One of the folder's files, made where it is missing, as a program makes
// it: a table created, the lock file when the folder is first used, the
// queue file when a program first waits in line, the journal when a row is
// first rewritten in place.
struct MadeFile {
    const char* name;
    const char* fileName;
    void (*make)(const std::string& folder);
};

void PrintTo(const MadeFile& f, std::ostream* os)
{
    *os << f.name;
}

const MadeFile kMadeFiles[] = {
    {"ATable", "NEW.DBF", [](const std::string& folder) { TDbfFile::Create(folder + "/NEW.DBF", NamesStructure()); }},
    {"TheLockFile", DbfLockFileName, [](const std::string& folder) { TDbfFolder::For(folder); }},
    {"TheQueueFile", DbfQueueFileName,
     [](const std::string& folder) {
         OpenFolder dir(folder);
         TDbfQueue queue(folder);
         queue.UseFolder(dir.fd);
         queue.Join(std::chrono::steady_clock::now() + std::chrono::seconds(2));
     }},
    {"TheJournal", DbfJournalFileName,
     [](const std::string& folder) {
         TDbfTable t;
         OpenNames(t, folder);
         RewriteFirstRow(t, "Abbott");
     }},
};

// For the life of the object, renames behave as on a network share, which
// has no rename that refuses to replace (other processes started meanwhile
// inherit it).
class NoRenameNoReplace {
public:
    NoRenameNoReplace() { SetDbfRenameNoReplaceMissing(true); }
    ~NoRenameNoReplace() { SetDbfRenameNoReplaceMissing(false); }
    NoRenameNoReplace(const NoRenameNoReplace&) = delete;
    NoRenameNoReplace& operator=(const NoRenameNoReplace&) = delete;
};

// ---------------------------------------------------------------- the folder's path leads elsewhere

// The folder moved away while a program has its tables open, and a link to
// another user's folder (which holds files of the same names) put at its
// path: for the life of the object.
class FolderPathLeadsElsewhere {
public:
    explicit FolderPathLeadsElsewhere(const std::string& path) : path_(path), moved_(path + "-moved")
    {
        for (const std::string& name : FilesIn(path))
            fs::copy_file(path + "/" + name, elsewhere_.File(name));
        fs::rename(path_, moved_);
        fs::create_symlink(elsewhere_.Path(), path_);
    }
    ~FolderPathLeadsElsewhere()
    {
        fs::remove(path_);
        fs::rename(moved_, path_);
    }
    FolderPathLeadsElsewhere(const FolderPathLeadsElsewhere&) = delete;
    FolderPathLeadsElsewhere& operator=(const FolderPathLeadsElsewhere&) = delete;
    // Where the folder is now.
    const std::string& Moved() const { return moved_; }
    std::string Elsewhere() const { return elsewhere_.Path(); }

private:
    TempFolder elsewhere_;
    std::string path_, moved_;
};

struct ElsewhereCase {
    const char* name;
    bool exclusive;                     // the table opened exclusively
    void (*before)(const Names& n);     // done in the folder before the table opens
    // Done to the open table once the folder has moved (to moved).
    void (*act)(TDbfTable& t, const std::string& moved);
    void (*check)(const Names& n);      // what it left, the folder put back
};

void PrintTo(const ElsewhereCase& c, std::ostream* os)
{
    *os << c.name;
}

void RemoveIfThere(const std::string& path)
{
    std::error_code ec;
    fs::remove(path, ec);
}

void ExpectRegularFile(const std::string& path)
{
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0) << path;
    EXPECT_TRUE(IsOwnFile(st)) << path;
}

const ElsewhereCase kElsewhereCases[] = {
    {"TheStaleIndexRemovedAtTheFirstWrite", false,
     [](const Names& n) { WriteBytes(n.dir.File("NAMES.NSX"), {1, 2, 3}); },
     [](TDbfTable& t, const std::string&) { Names::Add(t, "Clark"); },
     [](const Names& n) {
         EXPECT_FALSE(fs::exists(n.dir.File("NAMES.NSX")));
         EXPECT_EQ(n.OnDisk(), (Strings{"Adams", "Brown", "Clark"}));
     }},
    {"APack", true, [](const Names&) {},
     [](TDbfTable& t, const std::string&) {
         t.First();
         t.Delete();
         t.Pack();
     },
     [](const Names& n) {
         EXPECT_EQ(n.OnDisk(), (Strings{"Brown"}));
         EXPECT_EQ(ReadBytes(n.dir.File("NAMES.DBF"))[4], 1) << "not packed";
     }},
    {"TheLockFileMadeAgain", false, [](const Names&) {},
     [](TDbfTable& t, const std::string& moved) {
         fs::remove(moved + "/" + DbfLockFileName);
         Names::Add(t, "Clark");
     },
     [](const Names& n) {
         ExpectRegularFile(n.dir.File(DbfLockFileName));
         EXPECT_EQ(n.OnDisk(), (Strings{"Adams", "Brown", "Clark"}));
     }},
    {"TheJournalMade", false, [](const Names& n) { RemoveIfThere(n.dir.File(DbfJournalFileName)); },
     [](TDbfTable& t, const std::string&) { RewriteFirstRow(t, "Abbott"); },
     [](const Names& n) {
         ExpectRegularFile(n.dir.File(DbfJournalFileName));
         EXPECT_EQ(n.OnDisk(), (Strings{"Abbott", "Brown"}));
     }},
    {"TheQueueFileMade", false, [](const Names& n) { RemoveIfThere(n.dir.File(DbfQueueFileName)); },
     [](TDbfTable& t, const std::string& moved) {
         // Another program holds the tables: the change waits in line.
         auto other = std::make_shared<HeldFile>(moved + "/" + DbfLockFileName);
         ASSERT_TRUE(other->Locked());
         WaitsSeen waits;
         waits.OnWait = [other] { other->Release(); };
         Names::Add(t, "Clark");
         EXPECT_EQ(waits.Count(), 1);
     },
     [](const Names& n) {
         ExpectRegularFile(n.dir.File(DbfQueueFileName));
         EXPECT_EQ(n.OnDisk(), (Strings{"Adams", "Brown", "Clark"}));
     }},
};

class DbfFolderPathLeadsElsewhere : public ::testing::TestWithParam<ElsewhereCase> {};

// Nothing of the other folder is written, made or removed: every file is
// made, renamed and removed in the folder the tables were opened in.
TEST_P(DbfFolderPathLeadsElsewhere, NothingThereIsWrittenMadeOrRemoved)
{
    Names n({"Adams", "Brown"});
    GetParam().before(n);
    {
        TDbfTable t;
        t.Exclusive = GetParam().exclusive;
        n.Setup(t);
        t.Open();
        FolderPathLeadsElsewhere moved(n.dir.Path());
        const auto before = Contents(moved.Elsewhere());
        GetParam().act(t, moved.Moved());
        EXPECT_EQ(Contents(moved.Elsewhere()), before);
    }
    GetParam().check(n);
    EXPECT_TRUE(OurTemporaries(n.dir.Path()).empty());
}

INSTANTIATE_TEST_SUITE_P(Operations, DbfFolderPathLeadsElsewhere, ::testing::ValuesIn(kElsewhereCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- something else in the place of a name

// What another user puts in the place of a name: links to a file and a
// pipe of theirs outside the folder, a pipe, a second name of their file.
struct Obstacle {
    const char* name;
    void (*put)(const std::string& at, const std::string& theirFile, const std::string& theirPipe);
};

void PrintTo(const Obstacle& o, std::ostream* os)
{
    *os << o.name;
}

const Obstacle kObstacles[] = {
    {"ALinkToTheirFile",
     [](const std::string& at, const std::string& file, const std::string&) { fs::create_symlink(file, at); }},
    {"ALinkToTheirPipe",
     [](const std::string& at, const std::string&, const std::string& pipe) { fs::create_symlink(pipe, at); }},
    {"APipe",
     [](const std::string& at, const std::string&, const std::string&) { ASSERT_EQ(::mkfifo(at.c_str(), 0666), 0); }},
    {"ASecondNameOfTheirFile",
     [](const std::string& at, const std::string& file, const std::string&) { fs::create_hard_link(file, at); }},
};

// Which name it takes, and what the program then does.
struct NamePlace {
    const char* name;
    const char* fileName;
    bool exclusive;
    void (*act)(TDbfTable& t, const std::string& folder);
};

void PrintTo(const NamePlace& p, std::ostream* os)
{
    *os << p.name;
}

const NamePlace kNamePlaces[] = {
    {"ANewTablesName", "NEW.DBF", false,
     [](TDbfTable&, const std::string& folder) {
         EXPECT_THROW(TDbfFile::Create(folder + "/new.dbf", NamesStructure()), EDbfError);
     }},
    {"TheIndexName", "names.nsx", false,
     [](TDbfTable& t, const std::string& folder) {
         Names::Add(t, "Clark");
         // The name itself goes, whatever it is: no program trusts it then.
         struct stat st {};
         EXPECT_NE(::lstat((folder + "/names.nsx").c_str(), &st), 0);
     }},
    {"ATemporaryName", ".NAMES.DBF.kelro55-tmp-aB3x9Z", true,
     [](TDbfTable& t, const std::string&) {
         t.First();
         t.Delete();
         t.Pack();
     }},
};

class DbfNameTakenByAnother : public ::testing::TestWithParam<std::tuple<NamePlace, Obstacle>> {};

// Nothing outside the folder is written or removed, and nothing waits on a
// pipe (the program runs in a process of its own that an alarm would end).
TEST_P(DbfNameTakenByAnother, NothingOutsideIsTouchedAndNothingWaits)
{
    const auto& [place, obstacle] = GetParam();
    TempFolder theirs;
    const std::string theirFile = theirs.File("their.dbf"), theirPipe = theirs.File("their.pipe");
    WriteBytes(theirFile, {'t', 'h', 'e', 'i', 'r', 's'});
    ASSERT_EQ(::mkfifo(theirPipe.c_str(), 0666), 0);
    Names n({"Adams", "Brown"});
    obstacle.put(n.dir.File(place.fileName), theirFile, theirPipe);
    const auto before = Contents(theirs.Path());
    const int code = RunInOtherProcess([&] {
        ::alarm(10);
        TDbfTable t;
        t.Exclusive = place.exclusive;
        n.Setup(t);
        t.Open();
        place.act(t, n.dir.Path());
        if (::testing::Test::HasFailure())
            throw std::runtime_error("the operation went wrong");
    });
    EXPECT_EQ(code, 0) << "-1: ended by the alarm, waiting";
    EXPECT_EQ(Contents(theirs.Path()), before);
}

INSTANTIATE_TEST_SUITE_P(Places, DbfNameTakenByAnother,
                         ::testing::Combine(::testing::ValuesIn(kNamePlaces), ::testing::ValuesIn(kObstacles)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// A pipe or a link to one in the place of the table itself: the open is
// refused at once, never waiting for a writer that never comes.
TEST(DbfNameTakenByAnother, APipeInATablesPlaceIsRefusedAtOnce)
{
    TempFolder theirs;
    const std::string theirPipe = theirs.File("their.pipe");
    ASSERT_EQ(::mkfifo(theirPipe.c_str(), 0666), 0);
    for (bool byLink : {false, true}) {
        SCOPED_TRACE(byLink ? "a link to a pipe" : "a pipe");
        Names n({"Adams"});
        const std::string table = n.dir.File("NAMES.DBF");
        fs::remove(table);
        if (byLink)
            fs::create_symlink(theirPipe, table);
        else
            ASSERT_EQ(::mkfifo(table.c_str(), 0666), 0);
        EXPECT_EQ(RunInOtherProcess([&] {
                      ::alarm(10);
                      TDbfTable t;
                      n.Setup(t);
                      try {
                          t.Open();
                      } catch (const EDbfError&) {
                          return;
                      }
                      throw std::runtime_error("a pipe was opened as a table");
                  }),
                  0);
    }
}

// ---------------------------------------------------------------- a second name that does not last

// A table with a second name is refused at each change while it has it,
// not for the life of the program that opened it then: once the name
// outside the folder is gone, it is written again.
TEST(DbfSecondName, IsLookedForAtEachChange)
{
    Names n({"Adams"});
    TempFolder elsewhere;
    fs::create_hard_link(n.dir.File("NAMES.DBF"), elsewhere.File("copy.dbf"));
    TDbfTable t;
    n.Setup(t);
    t.Open();
    EXPECT_THROW(Names::Add(t, "Refused"), EDbfError);
    t.Cancel();
    fs::remove(elsewhere.File("copy.dbf"));
    Names::Add(t, "Brown");
    EXPECT_EQ(n.OnDisk(), (Strings{"Adams", "Brown"}));
}

// Where the file system has no rename that refuses to replace, a file is
// made by giving it its name as a second name and removing its temporary
// one: between the two, or for good when its program is killed in between,
// it has two names, both in the folder. Another program then takes it for
// what it is, the folder's own file: it writes the table and uses the lock,
// queue and journal files, never puts a file of its own in their place.
class DbfMadeWithoutRenameNoReplace : public ::testing::TestWithParam<std::tuple<MadeFile, bool>> {};

TEST_P(DbfMadeWithoutRenameNoReplace, IsTheFoldersOwnFileToAnotherProgram)
{
    const auto& [made, killed] = GetParam();
    NoRenameNoReplace share;
    Names n({"Adams", "Brown"});
    const std::string folder = n.dir.Path(), at = n.dir.File(made.fileName);
    RemoveIfThere(at);
    Signal bothNames, goOn;
    OtherProcess maker([&] {
        ::alarm(20);
        SetDbfDiskHook([&](const TDbfDiskEvent& e) {
            TDbfDiskFault out;
            if (e.Op == TDbfDiskOp::Remove && IsOurTemporaryName(FileNameOf(e.Path), made.fileName)) {
                if (killed) {
                    out.What = TDbfDiskFault::Action::Stop;
                } else {
                    bothNames.Send();
                    goOn.Received();
                }
            }
            return out;
        });
        made.make(folder);
    });
    // Sent once on any way out, so a failure never leaves the maker waiting.
    std::shared_ptr<void> release(nullptr, [&](void*) { goOn.Send(); });
    if (killed)
        maker.Wait();
    else
        ASSERT_TRUE(bothNames.Received());
    const struct stat madeSt = LinkStat(at);
    ASSERT_EQ(madeSt.st_nlink, 2u) << "no second name to be seen";
    // What the other program does with it meanwhile.
    const bool table = std::string(made.fileName) == "NEW.DBF";
    TDbfTable t;
    if (table) {
        OpenNames(t, folder, made.fileName);
        Names::Add(t, "Ours");
    } else {
        OpenFolder dir(folder);
        bool writable = false;
        const int fd = OpenOrMakeOwnFile(dir.fd, folder, made.fileName, true, true, true, writable);
        ASSERT_GE(fd, 0);
        struct stat opened {};
        EXPECT_EQ(::fstat(fd, &opened), 0);
        ::close(fd);
        EXPECT_EQ(opened.st_ino, madeSt.st_ino) << "a file of its own put in the place of the one being made";
        EXPECT_TRUE(writable);
    }
    release.reset();
    const int code = maker.Wait();
    if (killed) {
        EXPECT_NE(code, -1) << "ended by the alarm, waiting";
    } else {
        EXPECT_EQ(code, 0);
    }
    // And after: the other program writes the tables with it.
    if (table) {
        Names::Add(t, "Ours again");
    } else {
        TDbfTable names;
        n.Setup(names);
        names.Open();
        auto other = std::make_shared<HeldFile>(n.dir.File(DbfLockFileName));
        WaitsSeen waits;
        waits.OnWait = [other] { other->Release(); };
        RewriteFirstRow(names, "Abbott");
        EXPECT_EQ(n.OnDisk(), (Strings{"Abbott", "Brown"}));
    }
    EXPECT_EQ(LinkStat(at).st_ino, madeSt.st_ino);
    // A temporary name its program, killed, left goes with the next cleanup
    // (of a folder whose tables are closed: a table open is locked).
    t.Close();
    RemoveStaleTemporaries(folder);
    EXPECT_EQ(LinkStat(at).st_nlink, 1u);
    if (table) {
        TDbfTable again;
        OpenNames(again, folder, made.fileName);
        EXPECT_EQ(Names::Shown(again), (Strings{"Ours", "Ours again"}));
    }
}

INSTANTIATE_TEST_SUITE_P(Files, DbfMadeWithoutRenameNoReplace,
                         ::testing::Combine(::testing::ValuesIn(kMadeFiles), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_ItsMakerKilledBetweenTheNames"
                                                             : "_WhileItsMakerGoesOn");
                         });

// ---------------------------------------------------------------- the folder flushed

class DbfFileMade : public ::testing::TestWithParam<std::tuple<MadeFile, bool>> {};

// The folder's names go to the disk after the file has its name, and its
// temporary name none.
TEST_P(DbfFileMade, TheFolderIsFlushedAfterItIsNamed)
{
    const auto& [made, noRenameNoReplace] = GetParam();
    Names n({"Adams"});
    RemoveIfThere(n.dir.File(made.fileName));
    std::optional<NoRenameNoReplace> share;
    if (noRenameNoReplace)
        share.emplace();
    DiskFaults seen;
    made.make(n.dir.Path());
    const auto& ops = seen.Operations;
    auto temporaryOfIt = [&](const TDbfDiskEvent& e) {
        return FolderOf(e.Path) == n.dir.Path() && IsOurTemporaryName(FileNameOf(e.Path), made.fileName);
    };
    const auto named = std::find_if(ops.begin(), ops.end(), [&](const TDbfDiskEvent& e) {
        return e.Op == TDbfDiskOp::Link && temporaryOfIt(e);
    });
    ASSERT_NE(named, ops.end()) << "never named";
    const auto flushed = std::find_if(named, ops.end(), [&](const TDbfDiskEvent& e) {
        return e.Op == TDbfDiskOp::FlushFolder && e.Path == n.dir.Path();
    });
    ASSERT_NE(flushed, ops.end()) << "the folder was not flushed after";
    const auto removed = std::find_if(named, ops.end(), [&](const TDbfDiskEvent& e) {
        return e.Op == TDbfDiskOp::Remove && temporaryOfIt(e);
    });
    if (noRenameNoReplace) {
        EXPECT_LT(removed, flushed) << "the temporary name was not removed before the flush";
    }
    EXPECT_TRUE(OurTemporaries(n.dir.Path()).empty());
    EXPECT_EQ(LinkStat(n.dir.File(made.fileName)).st_nlink, 1u);
}

INSTANTIATE_TEST_SUITE_P(Files, DbfFileMade, ::testing::Combine(::testing::ValuesIn(kMadeFiles), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_WithoutRenameNoReplace" : "_WithRenameNoReplace");
                         });

// A program killed at each step of making the file: under its name there
// is then nothing, or the whole file as the folder's own, and the next
// program makes it or uses it to save.
TEST_P(DbfFileMade, CutShortAnywhereLeavesNoneOrAWholeOneTheNextProgramUses)
{
    const auto& [made, noRenameNoReplace] = GetParam();
    std::optional<NoRenameNoReplace> share;
    if (noRenameNoReplace)
        share.emplace();
    const bool table = std::string(made.fileName) == "NEW.DBF";
    int steps = 0;
    off_t wholeSize = 0;
    {
        Names n({"Adams"});
        RemoveIfThere(n.dir.File(made.fileName));
        DiskFaults count;
        made.make(n.dir.Path());
        steps = count.Count();
        wholeSize = LinkStat(n.dir.File(made.fileName)).st_size;
    }
    ASSERT_GT(steps, 1);
    for (int at = 1; at <= steps; ++at) {
        SCOPED_TRACE("step " + std::to_string(at) + " of " + std::to_string(steps));
        Names n({"Adams", "Brown"});
        const std::string folder = n.dir.Path(), path = n.dir.File(made.fileName);
        RemoveIfThere(path);
        {
            DiskFaults kill(at, DiskFault::Stop);
            try {
                made.make(folder);
            } catch (const EDbfError&) {
            }
            EXPECT_TRUE(kill.Struck());
        }
        struct stat st {};
        const bool there = ::lstat(path.c_str(), &st) == 0;
        if (there) {
            // Those made with bytes in them; the queue and journal files are
            // made empty, and written by their users after.
            if (table || std::string(made.fileName) == DbfLockFileName) {
                EXPECT_EQ(st.st_size, wholeSize);
            }
            OpenFolder dir(folder);
            const int fd = ::openat(dir.fd, made.fileName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            EXPECT_TRUE(fd >= 0 && IsOwnFileIn(dir.fd, fd));
            ::close(fd);
        }
        if (table) {
            if (!there)
                made.make(folder);
            TDbfTable t;
            OpenNames(t, folder, made.fileName);
            Names::Add(t, "Clark");
            EXPECT_EQ(Names::Shown(t), Strings{"Clark"});
        } else {
            made.make(folder);
            TDbfTable t;
            n.Setup(t);
            t.Open();
            RewriteFirstRow(t, "Abbott");
            EXPECT_EQ(n.OnDisk(), (Strings{"Abbott", "Brown"}));
        }
        if (there) {
            EXPECT_EQ(LinkStat(path).st_ino, st.st_ino) << "the whole file left was replaced";
        }
        RemoveStaleTemporaries(folder);
        EXPECT_TRUE(OurTemporaries(folder).empty());
        EXPECT_EQ(LinkStat(path).st_nlink, 1u);
    }
}

// ---------------------------------------------------------------- a file that cannot be made

struct Refusal {
    const char* name;
    TDbfDiskOp op;
    int error;
};

void PrintTo(const Refusal& r, std::ostream* os)
{
    *os << r.name;
}

class DbfOwnFileNotMade : public ::testing::TestWithParam<Refusal> {};

// What the caller is told speaks of the file, never of its temporary name,
// and gives the errno; nothing is left under either name.
TEST_P(DbfOwnFileNotMade, SaysWhichFileAndWhy)
{
    TempFolder folder;
    OpenFolder dir(folder.Path());
    const Refusal r = GetParam();
    SetDbfDiskHook([r](const TDbfDiskEvent& e) {
        TDbfDiskFault out;
        if (e.Op == r.op) {
            out.What = TDbfDiskFault::Action::Fail;
            out.Error = r.error;
        }
        return out;
    });
    int error = -1;
    const std::string why = MakeOwnFile(
        dir.fd, folder.Path(), DbfLockFileName,
        [](int fd, const std::string& name) { dbfdisk::WriteAt(fd, 0, std::vector<uint8_t>(4096, 0), name); }, false,
        false, &error);
    SetDbfDiskHook({});
    EXPECT_NE(why.find(folder.File(DbfLockFileName) + ": " + std::strerror(r.error)), std::string::npos) << why;
    EXPECT_EQ(why.find("kelro55-tmp"), std::string::npos) << why;
    EXPECT_EQ(error, r.error);
    EXPECT_TRUE(FilesIn(folder.Path()).empty());
}

INSTANTIATE_TEST_SUITE_P(Refusals, DbfOwnFileNotMade,
                         ::testing::Values(Refusal{"AFullDisk", TDbfDiskOp::Write, ENOSPC},
                                           Refusal{"ItsNameRefused", TDbfDiskOp::Link, EACCES}),
                         [](const auto& info) { return std::string(info.param.name); });

// A program stopped (as a kill stops it) while it makes the file does
// nothing more: the stop goes up as one, never told as a refusal that a
// caller would go on from, and the temporary stays as a killed program
// leaves it.
TEST(DbfOwnFileNotMade, AStopIsNoRefusal)
{
    for (const TDbfDiskOp op : {TDbfDiskOp::Write, TDbfDiskOp::Link}) {
        TempFolder folder;
        OpenFolder dir(folder.Path());
        SetDbfDiskHook([op](const TDbfDiskEvent& e) {
            TDbfDiskFault out;
            if (e.Op == op)
                out.What = TDbfDiskFault::Action::Stop;
            return out;
        });
        auto fill = [](int fd, const std::string& name) {
            dbfdisk::WriteAt(fd, 0, std::vector<uint8_t>(64, 0), name);
        };
        EXPECT_THROW((void)MakeOwnFile(dir.fd, folder.Path(), DbfLockFileName, fill, false, false), EDbfStopped);
        SetDbfDiskHook({});
        EXPECT_FALSE(fs::exists(folder.File(DbfLockFileName)));
    }
}

TEST(DbfOwnFileNotMade, AFolderInItsPlaceIsNoErrno)
{
    TempFolder folder;
    OpenFolder dir(folder.Path());
    fs::create_directory(folder.File(DbfLockFileName));
    int error = -1;
    EXPECT_EQ(MakeOwnFile(dir.fd, folder.Path(), DbfLockFileName, [](int, const std::string&) {}, false, false, &error),
              "a folder is in its place");
    EXPECT_EQ(error, 0);
}

// ---------------------------------------------------------------- permissions

// The umask of the process for the life of the object.
class Umask {
public:
    explicit Umask(mode_t mask) : old_(::umask(mask)) {}
    ~Umask() { ::umask(old_); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t old_;
};

struct ModeCase {
    const char* name;
    mode_t folder;
    mode_t umask;
    mode_t tables;             // the names table already there
    bool folderOfAnotherGroup;  // than the files made in it get
    mode_t expected;
};

void PrintTo(const ModeCase& c, std::ostream* os)
{
    *os << c.name;
}

const ModeCase kModeCases[] = {
    {"AGroupsSetgidFolderUnderUmask022", 02775, 022, 0644, false, 0664},
    {"AGroupsSetgidFolderUnderUmask002", 02775, 002, 0664, false, 0664},
    {"APrivateFolder", 0700, 077, 0600, false, 0600},
    {"TablesEveryoneWritesInAFolderEveryoneReaches", 0755, 022, 0666, false, 0666},
    {"TablesEveryoneWritesInAFolderOthersCannotReach", 0750, 022, 0666, false, 0664},
    {"TablesWithExecuteBits", 0755, 022, 0777, false, 0666},
    {"AGroupWritableFolderOfAnotherGroup", 0775, 022, 0644, true, 0644},
    {"AUmaskTakingTheOwnersWrite", 0755, 0222, 0644, false, 0644},
};

class DbfFolderFileMode : public ::testing::TestWithParam<std::tuple<ModeCase, MadeFile>> {};

// Whoever may write the folder's tables may write every file the program
// makes in it: the group's write where the folder is the group's, the
// tables' own bits, never more than the folder lets others reach.
TEST_P(DbfFolderFileMode, IsWhatWhoeverMayWriteTheTablesNeeds)
{
    const auto& [c, made] = GetParam();
    if (c.folderOfAnotherGroup && ::geteuid() != 0)
        GTEST_SKIP() << "needs to run as root, to give the folder a group of which the files made are not";
    Names n({"Adams"});
    RemoveIfThere(n.dir.File(made.fileName));
    ASSERT_EQ(::chmod(n.dir.File("NAMES.DBF").c_str(), c.tables), 0);
    if (c.folderOfAnotherGroup) {
        ASSERT_EQ(::chown(n.dir.Path().c_str(), ::geteuid(), ::getegid() + 1), 0);
    }
    ASSERT_EQ(::chmod(n.dir.Path().c_str(), c.folder), 0);
    {
        Umask mask(c.umask);
        made.make(n.dir.Path());
    }
    EXPECT_EQ(LinkStat(n.dir.File(made.fileName)).st_mode & 07777, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Folders, DbfFolderFileMode,
                         ::testing::Combine(::testing::ValuesIn(kModeCases), ::testing::ValuesIn(kMadeFiles)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// A pack keeps the table's own permissions, whatever the folder's.
TEST(DbfFolderFileMode, APackKeepsTheTablesOwn)
{
    Names n({"Adams", "Brown"});
    ASSERT_EQ(::chmod(n.dir.File("NAMES.DBF").c_str(), 0640), 0);
    ASSERT_EQ(::chmod(n.dir.Path().c_str(), 02777), 0);
    TDbfTable t;
    t.Exclusive = true;
    n.Setup(t);
    t.Open();
    t.First();
    t.Delete();
    t.Pack();
    EXPECT_EQ(LinkStat(n.dir.File("NAMES.DBF")).st_mode & 07777, 0640u);
}

// This process as user, of group alone, under Debian's usual umask.
void BecomeMember(uid_t user, gid_t group)
{
    ::umask(022);
    if (::setgroups(1, &group) != 0 || ::setgid(group) != 0 || ::setuid(user) != 0)
        throw std::runtime_error("cannot become a member of the group");
}

// Two users of one group, each under Debian's usual umask 022, share a
// setgid folder of the group: the first makes the database, and uses every
// file of it; the second saves, waiting in line, appending and rewriting a
// row in place.
TEST(DbfGroupFolder, EveryMemberOfTheGroupSaves)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs to run as root, to run parts of the test as two users of one group";
    constexpr gid_t kGroup = 60000;
    TempFolder base;
    ASSERT_EQ(::chmod(base.Path().c_str(), 0755), 0);
    const std::string folder = base.File("shared");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::chown(folder.c_str(), 0, kGroup), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 02775), 0);
    auto asMember = [&](uid_t user, const std::function<void()>& body) {
        return RunInOtherProcess([&] {
            ::alarm(20);
            BecomeMember(user, kGroup);
            TDbfTable t;
            OpenNames(t, folder);
            // Another program holds the tables: the change waits in line.
            auto other = std::make_shared<HeldFile>(folder + "/" + DbfLockFileName);
            if (!other->Locked())
                throw std::runtime_error("the lock file cannot be opened for writing");
            WaitsSeen waits;
            waits.OnWait = [other] { other->Release(); };
            body();
            Names::Add(t, "Added by " + std::to_string(user));
            if (waits.Count() != 1)
                throw std::runtime_error("did not wait in line");
            RewriteFirstRow(t, "Rewritten by " + std::to_string(user));
        });
    };
    ASSERT_EQ(RunInOtherProcess([&] {
                  BecomeMember(60001, kGroup);
                  TDbfFile::Create(folder + "/NAMES.DBF", NamesStructure());
              }),
              0);
    EXPECT_EQ(asMember(60001, [] {}), 0);
    for (const char* name : {"NAMES.DBF", DbfLockFileName, DbfQueueFileName, DbfJournalFileName}) {
        const struct stat st = LinkStat(folder + "/" + name);
        EXPECT_EQ(st.st_uid, 60001u) << name;
        EXPECT_EQ(st.st_gid, kGroup) << name;
    }
    // The second also takes a place in the line behind one of its own.
    EXPECT_EQ(asMember(60002,
                       [&] {
                           OpenFolder dir(folder);
                           TDbfQueue first(folder), second(folder);
                           first.UseFolder(dir.fd);
                           second.UseFolder(dir.fd);
                           const TDbfQueue::Ticket ticket =
                               first.Join(std::chrono::steady_clock::now() + std::chrono::seconds(2));
                           if (!second.AnyWaiting())
                               throw std::runtime_error("no place in the line");
                       }),
              0);
    TDbfTable t;
    OpenNames(t, folder);
    std::vector<std::string> names;
    for (t.First(); !t.Eof(); t.Next())
        names.push_back(t.GetString("NAME"));
    EXPECT_EQ(names, (Strings{"Rewritten by 60002", "Added by 60002"}));
}

} // namespace
} // namespace kelro
