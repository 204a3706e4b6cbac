#pragma once
// Helpers of the table tests: a temporary folder, whole-file reads and
// writes, a fixed "today" for the header's update date.
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/dates/clock.h"
#include "engine/dates/st_date.h"
#include "support/memory_folder.h"

namespace kelro::dbftest {

struct TempFolder {
    QTemporaryDir dir{testsupport::MemoryFolderTemplate()};
    std::string Path() const { return dir.path().toStdString(); }
    std::string File(const std::string& name) const { return Path() + "/" + name; }
};

// 14 December 2026: header date bytes 126, 12, 14.
struct FixedToday {
    FixedToday() { SetTodayProvider([] { return DMYtoStDate(14, 12, 2026); }); }
    ~FixedToday() { SetTodayProvider({}); }
};

inline std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The names of a folder's files, in name order.
inline std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

inline void Put(std::vector<uint8_t>& b, const std::string& text)
{
    b.insert(b.end(), text.begin(), text.end());
}

// A 32-byte field descriptor as dBASE III writes it.
inline void PutField(std::vector<uint8_t>& b, const std::string& name, char type, uint8_t width, uint8_t dec)
{
    std::vector<uint8_t> d(32, 0);
    for (size_t i = 0; i < name.size(); ++i)
        d[i] = uint8_t(name[i]);
    d[11] = uint8_t(type);
    d[16] = width;
    d[17] = dec;
    b.insert(b.end(), d.begin(), d.end());
}

} // namespace kelro::dbftest
