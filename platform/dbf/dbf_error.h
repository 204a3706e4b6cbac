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

// A table another copy of the program holds open, in a way that excludes
// the opening asked for (a pack needs it alone; a reader waits for no
// pack): nothing was read or written through this opening.
class EDbfInUse : public EDbfError {
    using EDbfError::EDbfError;
};

} // namespace kelro
