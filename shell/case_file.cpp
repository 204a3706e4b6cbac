#include "shell/case_file.h"

#include <QDir>
#include <QStandardPaths>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "engine/core/binary_io.h"
#include "platform/atomic_file.h"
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
    try {
        SaveFileAtomically(path, bytes);
    } catch (const EFileWrite& e) {
        throw ECaseFile(e.what());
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
