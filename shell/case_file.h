#pragma once
// Case files and Last files on disk. A file is read whole and checked
// before anything is taken from it; it is written to a temporary file in
// the same folder and renamed over the old one, so a failed save leaves
// the old file as it was. Plain C++ for the buffers.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/global_types.h"

namespace kelro {

class TTransferList;

// A file that cannot be opened, read or written.
class ECaseFile : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Files beyond this size are no case files of ours.
constexpr size_t kMaxCaseFileBytes = 64u << 20;

// The whole file; raises ECaseFile when it cannot be read or is larger
// than kMaxCaseFileBytes.
std::vector<uint8_t> ReadWholeFile(const std::string& path);
// Writes bytes to a temporary file beside path, flushes it and renames it
// into place, through a symbolic link and keeping the old file's permissions
// (platform/atomic_file.h). Raises ECaseFile; the old file is untouched then.
void WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes);

// Raises the calculator family's "unsupported file" error; given the reason.
// It must throw; when it returns, ECaseFile is raised instead.
using RefuseFile = std::function<void(const std::string& why)>;

// The 19-byte header of rec followed by the payload.
std::vector<uint8_t> WithHeader(const TCalculatorRec& rec, std::span<const uint8_t> payload);
// The header of bytes when it is exactly rec's (signature compared with
// case, both versions); otherwise refuse is called.
TCalcFileHeader CheckHeader(std::span<const uint8_t> bytes, const TCalculatorRec& rec, const RefuseFile& refuse);

// Case files that hold the header and one record image (transfer.h):
// the save writes them atomically; the load reads the whole file, checks
// header and size and every field before the record changes.
void SaveRecordFile(const std::string& path, const TCalculatorRec& rec, const TTransferList& record);
void LoadRecordFile(const std::string& path, const TCalculatorRec& rec, const TTransferList& record,
                    const RefuseFile& refuse);

// Where a calculator's Last file lives: the per-user data folder and the
// Last name of rec (Last.irr ...). Empty when rec has no Last file.
std::string LastFilePath(const TCalculatorRec& rec);
// Folder of the Last files; tests point it at a temporary folder (empty
// restores the per-user data folder).
void SetLastFileFolder(const std::string& folder);

} // namespace kelro
