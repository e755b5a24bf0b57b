// FLAC output where no encoder is built in: every .flac name is refused.
#include "tools/xmplay/flac_file.h"

struct FlacFile::Encoder {};

FlacFile::FlacFile() = default;
FlacFile::~FlacFile() = default;

bool FlacFile::open(const std::string& path, std::int32_t, std::uint64_t, std::string& error) {
    flacWritable(error);
    error = path + ": " + error;
    return false;
}

bool FlacFile::append(std::span<const std::int16_t>) {
    return false;
}

bool FlacFile::close(const std::string& path, std::string& error) {
    error = path + ": not open";
    return false;
}

bool flacWritable(std::string& reason) {
    reason = "this xmplay cannot write FLAC (it is built without libFLAC); use a .wav name";
    return false;
}
