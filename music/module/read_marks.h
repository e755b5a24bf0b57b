// Where a loader is in a module file: it notes each part as it starts reading it, so that a file
// that ends early can be described by the part it ends in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "music/module/stream.h"

enum class FilePart : std::uint8_t {
    Pattern,           // numbered from 0, as trackers show patterns
    Instrument,        // an XM instrument's header and its sample headers; numbered from 1
    InstrumentSamples, // an XM instrument's sample data
    SampleData,        // a MOD sample's data; numbered from 1
};

struct ReadMark {
    std::int64_t offset = 0; // where the part starts
    FilePart part = FilePart::Pattern;
    std::int32_t number = 0;
};

struct ReadMarks {
    std::vector<ReadMark> marks;
};

// Notes that the loader starts reading `part` at the stream's position; nothing when the stream
// keeps no marks.
void noteReading(Stream& stream, FilePart part, std::int32_t number);

// "pattern 3", "instrument 2's header", ...; "the header" for no mark (before the first part).
std::string describePart(const ReadMark* mark);
