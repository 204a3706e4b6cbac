#include "platform/dbf/dbf_messages.h"

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelro {

namespace {

TDbfWords& Words()
{
    static TDbfWords words;
    return words;
}

// Where a user who may not write this folder can keep a database: the
// browser takes a folder that holds one already, Global Options makes one
// in any folder.
constexpr const char* kElsewhere =
    "choose a database folder that can be written: one that holds a loan database already through Set database "
    "path... in the amortization schedule's File menu, or any folder, where a new database is made, through "
    "Database Path in Global Options... of the main window's Preferences menu";

// Another dBASE program cannot see this program's lock: an append of its
// that read a table's count before a copy of this program added a row
// writes its own rows over that row.
constexpr const char* kAppendOnlyAlone =
    "a program adding rows to the loan database's tables should do so only while no copy of this program has the "
    "database open";

// What to do with rows past a count that no program is adding any more:
// the one thing that neither breaks a table nor shows rows no program
// finished. A pack keeps what it removes in a table of its own, so rows a
// damaged count left out are not lost either.
constexpr const char* kNoOneAdding =
    "Where no program is adding rows to it any more (one stopped part way, or a change of this program cut short "
    "whose journal was lost), Pack & Reindex database... in the amortization schedule's File menu removes those "
    "rows once they have stayed as they are for a minute, keeps them in a table of their own beside it, and says "
    "how many.";

std::string RowsText(uint64_t rows)
{
    return std::to_string(rows) + (rows == 1 ? " row" : " rows");
}

std::string Outcome(bool refused)
{
    return refused ? ". Nothing was saved or changed; loans can still be got from it. "
                   : ". The loan database can be read, but not changed, by this user; loans can still be got from "
                     "it. ";
}

} // namespace

const TDbfWords& DbfWords()
{
    return Words();
}

void SetDbfWords(TDbfWords words)
{
    Words() = std::move(words);
}

std::string DbfUserName(uid_t uid)
{
    if (const passwd* pw = ::getpwuid(uid); pw && pw->pw_name)
        return pw->pw_name;
    return "user " + std::to_string(uid);
}

std::string DbfFolderNotWritable(int err, bool refused)
{
    if (err == EROFS)
        return "the folder is read-only (its file system is mounted read-only)" + Outcome(refused) + "To save, " +
               kElsewhere;
    return "this user (" + DbfUserName(::geteuid()) + ") may not change files in the folder" + Outcome(refused) +
           "Ask the folder's owner for permission to write it, or " + kElsewhere;
}

std::string DbfFolderRefusesWrites(int dirFd, bool refused)
{
    if (::faccessat(dirFd, ".", W_OK, AT_EACCESS) != 0 && (errno == EROFS || errno == EACCES || errno == EPERM))
        return DbfFolderNotWritable(errno, refused);
    return {};
}

std::string DbfOwnFileNotWritable(const std::string& what, const std::string& path, int fd, bool refused)
{
    struct stat st {};
    const std::string owner = fd >= 0 && ::fstat(fd, &st) == 0 ? DbfUserName(st.st_uid) : std::string("another user");
    return what + " " + path + " belongs to " + owner + ", who has not let other users write it" + Outcome(refused) +
           "Ask " + owner + " or the folder's administrator to let every user of the folder write it, or " +
           kElsewhere;
}

std::string DbfFolderInPlaceOf(const std::string& name, const std::string& what)
{
    return "a folder named " + name + " stands where this program keeps " + what +
           ". Nothing was saved or changed; loans can still be got. The tables can be changed once that folder is "
           "given another name (or moved out of the database folder)";
}

std::string DbfLocksApartAdvice()
{
    return "That program does not see this one's lock: the folder is probably reached through two mounts whose locks "
           "do not meet, such as a sync or sharing client's view of it beside the folder itself. Try again, and have "
           "every copy of the program reach the folder the same way.";
}

std::string DbfRowsBeingAddedAdvice()
{
    return std::string("Try again when it has finished (") + kAppendOnlyAlone +
           "). Where that program is another copy of this one, it does not see this one's lock: the folder is "
           "probably reached through two mounts whose locks do not meet; have every copy of the program reach the "
           "folder the same way.";
}

std::string DbfNoRoomFor(const std::string& path)
{
    return "there is no room on the disk for " + path + ". Nothing was saved or changed; make room on the disk and "
           "try again";
}

std::string DbfRowsPastText(const std::string& path, uint64_t rows, uint64_t counted, const std::string& notDone)
{
    // Never a count to set: rows past a count may be part of a row, or rows
    // of a change no program will finish (an earlier build killed before
    // its record, a journal lost), which a count would show as the table's.
    return "Another program is adding rows to " + path + ": the file holds " + RowsText(rows) + " after the " +
           std::to_string(counted) + " its header counts, which that program has not counted yet. " + notDone +
           " Try again when it has finished (" + kAppendOnlyAlone + "). " + kNoOneAdding;
}

std::string DbfRowsNotStillText(const std::string& path, uint64_t rows, uint64_t counted)
{
    return "Another program may still be adding rows to " + path + ": the file holds " + RowsText(rows) +
           " after the " + std::to_string(counted) +
           " its header counts, which no program has counted, and they have not stayed as they are for a minute "
           "yet. It was not packed; nothing was changed. Choose Pack & Reindex database... again in a minute, once "
           "no program is adding rows to it: rows that have stayed as they are for a minute are removed then, and "
           "kept in a table of their own beside it.";
}

} // namespace kelro
