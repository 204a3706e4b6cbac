#pragma once
// Rows past a table's count that no record of this program names: another
// dBASE program's (GDAL's ogr2ogr -append, another tool) that writes its
// rows first and counts them last, or one that stopped part way. How many
// there are, the moment a change or a pack waits for them to be counted,
// and how long they have stayed exactly as they are: a pack the user asked
// for removes them only once they have stayed so for a minute, and while no
// other program is seen with the table open.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelro {

// Rows past a table's count that no record of this program names: what the
// file holds after its records (end) and the end mark, by the file's size;
// whole rows of recordSize bytes, a part of one counting as one. 0 when
// nothing but the end mark is there.
uint64_t DbfRowsPast(uint64_t fileSize, uint64_t end, uint64_t recordSize);

// Rows past a table's count that no record names are removed by a pack the
// user asked for only where they have stayed exactly as they are for this
// long: another program adding them may pause between its rows (an import
// going row by row, a user typing into a dBASE program), and a pack that
// took them would leave it writing, and counting, rows of a file no longer
// the table.
inline constexpr std::chrono::minutes DbfRowsStillEnough{1};

// What lies past a table's records as one look found it: the file's length
// and the time it was last written, and a check of every byte past the
// records.
struct TDbfRowsPastLook {
    uint64_t Size = 0;
    int64_t WrittenNs = 0;
    uint64_t Check = 0;
    bool operator==(const TDbfRowsPastLook&) const = default;
};

// Looks at the bytes past end (where the records of the table open as fd
// end), kept in bytes where given; none where nothing but the end mark lies
// there, or the file cannot be read.
std::optional<TDbfRowsPastLook> DbfLookPastRecords(int fd, uint64_t end, std::vector<uint8_t>* bytes = nullptr);

// How long this program has found the rows past the count of a table (key:
// the table's path and the file it names) exactly as look finds them now,
// which it notes: zero the first time, and wherever anything of them
// changed since the last look. By DbfNow() (dbf_clock.h).
std::chrono::steady_clock::duration DbfRowsStillFor(const std::string& key, const TDbfRowsPastLook& look);

// A process of this machine other than this one that has a table's file
// open, or holds a lock on it.
struct TDbfFileUser {
    int64_t Pid = -1;     // -1 where its lock names no process
    std::string Command;  // the name of its command; empty where it cannot be read
    bool Locks = false;   // found by a lock it holds on the file, else by a descriptor of it
};

// Whether another process has the table open as fd (name: its file's name
// in its folder) open too, as this machine shows it to this user: by a
// lock any process holds or waits for on the file (/proc/locks: a dBASE
// program that locks, or one served by a file server of this machine that
// maps its clients' locks), or by a descriptor of a process whose files
// this user may see (/proc/<pid>/fd). Another program with the table open
// may be pausing between the rows it adds: a pack does not remove rows
// past the count while one has. Only /proc is read; of the descriptors,
// only those whose name is the table's are looked at further. What cannot
// be known: a program on another machine that reaches the folder over a
// network, one of another user that takes no lock, one that opens the
// table for each row and closes it between them.
std::optional<TDbfFileUser> DbfFileUsedElsewhere(int fd, const std::string& name);
// Its two looks, by locks alone and by descriptors alone.
std::optional<TDbfFileUser> DbfFileLockedElsewhere(int fd);
std::optional<TDbfFileUser> DbfFileOpenElsewhere(int fd, const std::string& name);

// Under the folder's lock, before a change appends to the table open as fd
// or a pack writes it anew: rows past its count that no record names
// (another program writes its rows first and its count last) are waited
// for (DbfTiming().CountingWait) to be counted. records(): how many records
// this program has read, which end at headerSize + records() * recordSize;
// readAgain(): reads the table again whole, called where the header counts
// more (that program counted its rows, and may have rewritten others: what
// follows goes after them). Returns the rows still past the count when the
// wait is over (DbfRowsPast), 0 where none is. Raises where the file cannot
// be read.
uint64_t DbfAwaitCounted(int fd, const std::string& path, uint64_t headerSize, uint64_t recordSize,
                         const std::function<uint32_t()>& records, const std::function<void()>& readAgain);

} // namespace kelro
