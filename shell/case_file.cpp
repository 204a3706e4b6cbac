#include "shell/case_file.h"

#include <QDir>
#include <QStandardPaths>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <filesystem>
#include <unistd.h>

#include "engine/core/binary_io.h"
#include "platform/transfer.h"

namespace kelro {

namespace {
std::string& LastFolderOverride()
{
    static std::string folder;
    return folder;
}

[[noreturn]] void Refuse(const RefuseFile& refuse, const std::string& why)
{
    if (refuse)
        refuse(why);
    throw ECaseFile(why);
}
} // namespace

std::vector<uint8_t> ReadWholeFile(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        throw ECaseFile("Cannot open " + path + ".");
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        throw ECaseFile("Cannot open " + path + ": " + std::strerror(errno) + ".");
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        if (bytes.size() + n > kMaxCaseFileBytes) {
            std::fclose(file);
            throw ECaseFile(path + " is too large to be a data file.");
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        throw ECaseFile("Cannot read " + path + ".");
    return bytes;
}

void WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes)
{
    const std::filesystem::path target(path);
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    std::string temp = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        throw ECaseFile("Cannot write " + path + ": " + std::strerror(errno) + ".");
    size_t done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0 && errno == EINTR)
            continue;
        ok = w > 0;
        if (ok)
            done += static_cast<size_t>(w);
    }
    const int savedErrno = errno;
    ok = ok && ::fsync(fd) == 0;
    ::fchmod(fd, 0644);
    ok = (::close(fd) == 0) && ok;
    if (!ok) {
        ::unlink(temp.c_str());
        throw ECaseFile("Cannot write " + path + ": " + std::strerror(savedErrno ? savedErrno : errno) + ".");
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        const int e = errno;
        ::unlink(temp.c_str());
        throw ECaseFile("Cannot write " + path + ": " + std::strerror(e) + ".");
    }
}

std::vector<uint8_t> WithHeader(const TCalculatorRec& rec, std::span<const uint8_t> payload)
{
    const auto header = TCalcFileHeader::For(rec).Encode();
    ByteWriter w(header.size() + payload.size());
    w.Bytes(header);
    w.Bytes(payload);
    return w.Take();
}

TCalcFileHeader CheckHeader(std::span<const uint8_t> bytes, const TCalculatorRec& rec, const RefuseFile& refuse)
{
    const auto header = TCalcFileHeader::Decode(bytes);
    if (!header)
        Refuse(refuse, "the file is shorter than its header");
    if (!header->Matches(rec))
        Refuse(refuse, "the file is of another type or version");
    return *header;
}

void SaveRecordFile(const std::string& path, const TCalculatorRec& rec, const TTransferList& record)
{
    const auto image = record.Image();
    WriteFileAtomically(path, WithHeader(rec, image));
}

void LoadRecordFile(const std::string& path, const TCalculatorRec& rec, const TTransferList& record,
                    const RefuseFile& refuse)
{
    const auto bytes = ReadWholeFile(path);
    CheckHeader(bytes, rec, refuse);
    const std::span<const uint8_t> payload(bytes.data() + TCalcFileHeader::Size, bytes.size() - TCalcFileHeader::Size);
    try {
        record.SetImage(payload);
    } catch (const EBinaryFormat& e) {
        Refuse(refuse, e.what());
    }
}

std::string LastFilePath(const TCalculatorRec& rec)
{
    const std::string name = rec.LastFileName();
    if (name.empty())
        return {};
    std::string folder = LastFolderOverride();
    if (folder.empty())
        folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString();
    QDir().mkpath(QString::fromStdString(folder));
    return (std::filesystem::path(folder) / name).string();
}

void SetLastFileFolder(const std::string& folder) { LastFolderOverride() = folder; }

} // namespace kelro
