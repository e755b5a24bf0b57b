// The parts of a module file that a loader notes as it reads them, and their names.
#include "music/module/read_marks.h"

void noteReading(Stream& stream, FilePart part, std::int32_t number) {
    if (stream.marks) stream.marks->marks.push_back({streamTell(&stream), part, number});
}

std::string describePart(const ReadMark* mark) {
    if (!mark) return "the header";
    const std::string number = std::to_string(mark->number);
    switch (mark->part) {
    case FilePart::Pattern:
        return "pattern " + number;
    case FilePart::Instrument:
        return "instrument " + number + "'s header";
    case FilePart::InstrumentSamples:
        return "instrument " + number + "'s sample data";
    case FilePart::SampleData:
        return "sample " + number + "'s data";
    }
    return "the header";
}
