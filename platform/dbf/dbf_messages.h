#pragma once
// What the table layer tells a user about the folder of tables itself: who
// may not write it and why, and what to do. Each is a clause that the
// caller puts after "The tables in <folder> cannot be changed: ".
//
// The words of what the user knows the tables as, and of the commands a
// message advises, are those of the layer that uses the tables
// (TDbfWords): the table layer knows no window or menu.
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace kelro {

struct TDbfWords {
    // The tables as the user knows them, as a subject ("Another user of
    // the database has it open", "<Database> is opened").
    std::string Database = "the database";
    // The program's name: "a newer version of <Program>".
    std::string Program = "this program";
    // What to do where a change a newer version of the program began waits
    // for that version and none is at hand: sentences that advise only what
    // can neither lose nor break anything, the last without its full stop,
    // which the message puts (empty: none).
    std::string NoNewerVersionAtHand;
    // What other users close to let a pack have the tables alone.
    std::string OthersClose = "the program";
    // What a pack does to the tables, as another user sees it ("is packing
    // it").
    std::string Packing = "packing";
    // What a user who may only read the tables can still do with them;
    // empty: nothing to say beyond their being read.
    std::string StillDone;
    // Where to keep the tables where this folder cannot be written, as an
    // instruction.
    std::string Elsewhere = "choose a database folder that can be written";
    // The command that packs the tables (and removes rows past a count),
    // and where the user finds it (said once, right after its name).
    std::string Pack = "Pack";
    std::string PackWhere;
};

// The words of every message of the process's table layer, set by the layer
// that uses it (the defaults until then).
const TDbfWords& DbfWords();
void SetDbfWords(TDbfWords words);

// The account's login name, else "user <number>".
std::string DbfUserName(uid_t uid);

// Why a folder cannot be written (err from a write or an access check),
// what that means and what to do. Where the user asked for a change
// (refused), it says that nothing was saved; at a look before any (refused
// false), only that the database can be read but not changed.
std::string DbfFolderNotWritable(int err, bool refused = true);

// The same for the folder open as dirFd where this user may not write it;
// empty when it may.
std::string DbfFolderRefusesWrites(int dirFd, bool refused = true);

// A file of the folder's own (what: "the lock file"), open as fd, that
// another user made and has not let this one write.
std::string DbfOwnFileNotWritable(const std::string& what, const std::string& path, int fd, bool refused = true);

// A folder stands where the program keeps one of its own files (what: "its
// lock file").
std::string DbfFolderInPlaceOf(const std::string& name, const std::string& what);

// The disk of the folder has no room for the file named.
std::string DbfNoRoomFor(const std::string& path);

// Said where a program whose lock does not meet this one's changed the
// tables while this one held them: what that means, and what to do.
std::string DbfLocksApartAdvice();

// Said where rows another program is adding past a table's count appeared
// while this one held the tables: a dBASE tool that takes no lock at all
// (such as GDAL's ogr2ogr -append), or a copy of this program whose lock
// does not meet this one's. What to do in either case.
std::string DbfRowsBeingAddedAdvice();

// Rows lie after the last row the table at path counts, which no record of
// this program names (rows: how many, a part of one counting as one;
// counted: how many the header counts): another program is adding them, or
// stopped before it counted them. What was not done (a sentence), and what
// to do: only what can neither break the table nor lose a row (wait for
// that program; where none is adding rows, Pack & Reindex).
std::string DbfRowsPastText(const std::string& path, uint64_t rows, uint64_t counted, const std::string& notDone);

// Such rows, found by a pack the user asked for before they had stayed as
// they are for a minute (DbfRowsStillEnough): the table was not packed, and
// when to try again.
std::string DbfRowsNotStillText(const std::string& path, uint64_t rows, uint64_t counted);

// Such rows, stayed as they are for a minute, found by a pack the user
// asked for while another process (who: its command, or "Another program",
// and its number) has the table open or holds a lock on it (locks): it may
// be pausing between the rows it adds. The table was not packed, and when
// to try again.
std::string DbfRowsOpenElsewhereText(const std::string& path, uint64_t rows, uint64_t counted, const std::string& who,
                                     bool locks);

} // namespace kelro
