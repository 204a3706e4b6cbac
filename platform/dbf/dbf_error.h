#pragma once
// Errors of the table layer: a file that cannot be opened, read, locked or
// written, a table whose bytes are not a dBASE III table we can trust, an
// expression that does not compile, a value that does not fit its column.
// The message names the file or field so the user can act on it.
#include <stdexcept>
#include <string>

namespace kelro {

class EDbfError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A row a change would write was deleted meanwhile by another window or
// program: the change was refused whole.
class EDbfDeletedMeanwhile : public EDbfError {
    using EDbfError::EDbfError;
};

// Text a field cannot take because its table's code page has no byte for
// one of its letters: refused whole, never stored with a stand-in.
class EDbfTextOutsideCodePage : public EDbfError {
public:
    // table: the table's file name, empty when not known here.
    EDbfTextOutsideCodePage(std::string table, std::string field, std::string letter, int codePage)
        : EDbfError(Text(table, field, letter, codePage)), Table(std::move(table)), Field(std::move(field)),
          Letter(std::move(letter)), CodePage(codePage)
    {
    }
    EDbfTextOutsideCodePage WithTable(const std::string& table) const { return {table, Field, Letter, CodePage}; }

    std::string Table;   // "Accnts.dbf"
    std::string Field;   // "LASTNAME"
    std::string Letter;  // in UTF-8
    int CodePage = 0;

private:
    static std::string Text(const std::string& table, const std::string& field, const std::string& letter,
                            int codePage)
    {
        return (table.empty() ? std::string() : table + ": ") + "field " + field + " cannot hold \"" + letter +
               "\": " + (table.empty() ? std::string("the table") : table) + " keeps its text in code page " +
               std::to_string(codePage) + ", which has no such letter";
    }
};

// A change that found a table changed by another program after some of it
// was written: that program, whose lock does not meet ours, found the
// change under way and finished it before its own (or, where it could
// not, marked it to be told).
class EDbfChangeTakenOver : public EDbfError {
    using EDbfError::EDbfError;
};

// A table another copy of the program holds open, in a way that excludes
// the opening asked for (a pack needs it alone; a reader waits for no
// pack): nothing was read or written through this opening.
class EDbfInUse : public EDbfError {
    using EDbfError::EDbfError;
};

// Rows lie past a table's count that no record of this program names
// (another program adding rows, or one that stopped before it counted
// them): the change or pack was not made.
class EDbfRowsUncounted : public EDbfError {
public:
    using EDbfError::EDbfError;
};

} // namespace kelro
