// The MOD loader: signature or Soundtracker content, order table, 4-byte cells into the engine's
// cells and effect codes, and one single-sample instrument per MOD sample, with Amiga periods.
#include "music/module/mod_loader.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "music/module/effect_codes.h"
#include "music/module/mod_format.h"
#include "music/module/read_marks.h"
#include "music/module/xm_loader.h"
#include "platform/exact_math.h"

static_assert(sizeof(modfile::SampleHeader::name) == itemNameBytes && modfile::titleLength == songNameBytes);

namespace {

// How the file lays out its channels.
struct Layout {
    std::int32_t channels = 0;
    std::int32_t samples = 0;
    bool flt8 = false; // 8 channels stored as two 4-channel halves, orders counting the halves
    std::size_t patternOffset = 0;
    std::string name; // for the module's tracker field: "MOD M.K.", "MOD 15 samples"
};

// The channel count a signature names, when it names one.
std::optional<Layout> signatureLayout(const char (&tag)[modfile::signatureLength]) {
    const std::string text(tag, modfile::signatureLength);
    Layout layout{0, modfile::samplesWithSignature, false, modfile::signedPatternOffset, "MOD " + text};
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (text == "M.K." || text == "M!K!" || text == "M&K!" || text == "N.T." || text == "FLT4") {
        layout.channels = 4;
    } else if (text == "FLT8") {
        layout.channels = 8;
        layout.flt8 = true;
    } else if (text == "OKTA" || text == "OCTA" || text == "CD81") {
        layout.channels = 8;
    } else if (digit(text[0]) && text.substr(1) == "CHN") {
        layout.channels = text[0] - '0';
    } else if (digit(text[0]) && digit(text[1]) && text.substr(2) == "CH") {
        layout.channels = (text[0] - '0') * 10 + (text[1] - '0');
    }
    if (layout.channels < 1 || layout.channels > modfile::maxChannels) return std::nullopt;
    return layout;
}

struct FileCell {
    std::uint8_t sample = 0;
    std::uint16_t period = 0;
    std::uint8_t effect = 0;
    std::uint8_t parameter = 0;
};

FileCell decodeCell(const std::uint8_t* bytes) {
    return {static_cast<std::uint8_t>((bytes[0] & 0xF0) | bytes[2] >> 4),
            static_cast<std::uint16_t>((bytes[0] & 0x0F) << 8 | bytes[1]),
            static_cast<std::uint8_t>(bytes[2] & 0x0F), bytes[3]};
}

// Everything about a Soundtracker module that a file of other bytes is unlikely to match: names of
// text, volumes up to 64, finetunes of 4 bits, a song length of 1 to 128, and patterns whose cells
// name samples 0 to 15 with periods of the Amiga's notes. Empty when it is plausible.
std::string soundtrackerDoubt(const modfile::SoundtrackerHeader& header,
                              std::span<const std::uint8_t> patterns, std::int32_t patternCount) {
    const auto textual = [](const char* field, std::size_t length) {
        return std::all_of(field, field + length, [](char c) {
            const auto byte = static_cast<std::uint8_t>(c);
            return byte == 0 || (byte >= 32 && byte != 127);
        });
    };
    if (!textual(header.title, sizeof header.title)) return "its title is not text";
    for (const modfile::SampleHeader& sample : header.samples) {
        if (!textual(sample.name, sizeof sample.name)) return "a sample name is not text";
        if (sample.volume > 64 || sample.finetune > 15) return "a sample header is out of range";
    }
    if (header.song.songLength < 1 || header.song.songLength > modfile::orderTableLength) {
        return "its song length is out of range";
    }
    if (patterns.size() < static_cast<std::size_t>(patternCount) * modfile::patternRows *
                              modfile::soundtrackerChannels * modfile::cellBytes) {
        return "it is shorter than its patterns";
    }
    // The lowest and highest periods any tracker of the family wrote (octaves 0 to 4).
    constexpr std::uint16_t lowestPeriod = 28;
    constexpr std::uint16_t highestPeriod = 1712;
    for (std::size_t at = 0; at + modfile::cellBytes <= patterns.size(); at += modfile::cellBytes) {
        const FileCell cell = decodeCell(patterns.data() + at);
        if (cell.sample > modfile::soundtrackerSamples) return "a pattern names a sample above 15";
        if (cell.period != 0 && (cell.period < lowestPeriod || cell.period > highestPeriod)) {
            return "a pattern holds a period no note has";
        }
    }
    return {};
}

// The note (1 to 96) whose finetune-0 Amiga period is nearest to a MOD period. The engine's
// periods are four times the Amiga's: 13.375 x 2^((132 - n) / 12) for note index n, truncated, as
// the player's period table holds them.
std::uint8_t noteOfPeriod(std::uint16_t period) {
    static const std::array<std::int32_t, sampleMapSize> notePeriods = [] {
        std::array<std::int32_t, sampleMapSize> periods{};
        for (std::int32_t n = 0; n < sampleMapSize; ++n) {
            periods[static_cast<std::size_t>(n)] =
                static_cast<std::int32_t>(13.375 * platform::exactExp2((132 - n) / 12.0));
        }
        return periods;
    }();
    const std::int32_t target = 4 * period;
    std::size_t best = 0;
    for (std::size_t n = 1; n < notePeriods.size(); ++n) {
        if (std::abs(notePeriods[n] - target) < std::abs(notePeriods[best] - target)) best = n;
    }
    return static_cast<std::uint8_t>(best + 1);
}

// A MOD effect as the engine's effect column plays it. The engine keeps the last non-zero
// parameter of several effects where ProTracker has no memory; those zero parameters become no
// effect (or the effect without its slide). Set volume stops at 64; EC0 cuts at once; F00 (which
// stops some players), a note delay without a note and ED0 (which delays nothing) do nothing. The panning
// effects 8xx and E8x do nothing, as in ProTracker: the Amiga's channels have fixed sides.
PatternCell engineCell(const FileCell& file, std::uint8_t note) {
    PatternCell cell;
    cell.note = note;
    cell.instrument = file.sample;
    std::uint8_t type = file.effect;
    std::uint8_t parameter = file.parameter;
    const std::uint8_t x = parameter >> 4;
    const std::uint8_t y = parameter & 0x0F;
    switch (static_cast<Effect>(type)) {
    case Effect::PortamentoUp:
    case Effect::PortamentoDown:
    case Effect::VolumeSlide:
        if (parameter == 0) type = parameter = 0;
        break;
    case Effect::TonePortamentoVolumeSlide:
        if (parameter == 0) type = effectCode(Effect::TonePortamento);
        break;
    case Effect::VibratoVolumeSlide:
        if (parameter == 0) type = effectCode(Effect::Vibrato);
        break;
    case Effect::SetVolume:
        parameter = std::min<std::uint8_t>(parameter, 64);
        break;
    case Effect::SetPanning:
        type = parameter = 0;
        break;
    case Effect::SpeedTempo:
        if (parameter == 0) type = 0;
        break;
    case Effect::Extended:
        switch (static_cast<ExtendedEffect>(x)) {
        case ExtendedEffect::FineVolumeUp:
        case ExtendedEffect::FineVolumeDown:
            if (y == 0) type = parameter = 0;
            break;
        case ExtendedEffect::NoteCut:
            if (y == 0) {
                type = effectCode(Effect::SetVolume);
                parameter = 0;
            }
            break;
        case ExtendedEffect::NoteDelay:
            if (note == 0 || y == 0) type = parameter = 0;
            break;
        case ExtendedEffect::SetPanning:
            type = parameter = 0;
            break;
        case ExtendedEffect::SetFinetune: // a signed x here, x - 8 in the engine as in XM
            parameter =
                extendedParameter(ExtendedEffect::SetFinetune, static_cast<std::uint8_t>((y + 8) & 0x0F));
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
    cell.effectType = type;
    cell.effectParameter = parameter;
    return cell;
}

// Reads the file's patterns into the module's cells; FLT8 halves go side by side.
void readPatterns(Module& module, Stream& stream, const Layout& layout, std::int32_t filePatterns,
                  std::int32_t maxSample) {
    const std::int32_t blockChannels = layout.flt8 ? modfile::flt8HalfChannels : layout.channels;
    const std::int32_t blocks = layout.flt8 ? 2 : 1;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(modfile::patternRows * blockChannels) *
                                    modfile::cellBytes);
    for (std::int32_t p = 0; p < module.patternCount; ++p) {
        Pattern& pattern = module.patterns[p];
        pattern.rows = modfile::patternRows;
        pattern.cells = std::make_unique<PatternCell[]>(static_cast<std::size_t>(modfile::patternRows) *
                                                        static_cast<std::size_t>(layout.channels));
        if (p >= filePatterns) continue; // named by the order table, missing from the file: empty
        noteReading(stream, FilePart::Pattern, p);
        for (std::int32_t block = 0; block < blocks; ++block) {
            std::fill(bytes.begin(), bytes.end(), 0);
            streamRead(bytes.data(), static_cast<std::int32_t>(bytes.size()), &stream);
            for (std::int32_t row = 0; row < modfile::patternRows; ++row) {
                for (std::int32_t c = 0; c < blockChannels; ++c) {
                    const std::size_t at =
                        static_cast<std::size_t>(row * blockChannels + c) * modfile::cellBytes;
                    FileCell file = decodeCell(bytes.data() + at);
                    if (file.sample > maxSample) file.sample = 0;
                    const std::uint8_t note = file.period != 0 ? noteOfPeriod(file.period) : 0;
                    pattern
                        .cells[static_cast<std::size_t>(row * layout.channels + block * blockChannels + c)] =
                        engineCell(file, note);
                }
            }
        }
    }
}

// ProTracker's pattern delay EEx repeats its row x times at the speed the row ends with; the engine
// multiplies x by the speed in force when it reaches the EEx, so an Fxx speed in a later channel of
// the row would come too late. Both effects act on the whole song, so the two cells swap them.
void delayAfterSpeed(Module& module) {
    const auto isDelay = [](const PatternCell& cell) {
        return cell.effectType == effectCode(Effect::Extended) &&
               cell.effectParameter >> 4 == static_cast<std::uint8_t>(ExtendedEffect::PatternDelay);
    };
    const auto isSpeed = [](const PatternCell& cell) {
        return cell.effectType == effectCode(Effect::SpeedTempo) && cell.effectParameter != 0 &&
               cell.effectParameter < firstTempoValue;
    };
    for (std::int32_t p = 0; p < module.patternCount; ++p) {
        for (std::int32_t row = 0; row < module.patterns[p].rows; ++row) {
            PatternCell* cells =
                &module.patterns[p].cells[static_cast<std::size_t>(row * module.channelCount)];
            std::int32_t delay = -1;
            std::int32_t speed = -1;
            for (std::int32_t c = 0; c < module.channelCount; ++c) {
                if (delay < 0 && isDelay(cells[c])) delay = c;
                if (isSpeed(cells[c])) speed = c;
            }
            if (delay < 0 || speed < delay) continue;
            std::swap(cells[delay].effectType, cells[speed].effectType);
            std::swap(cells[delay].effectParameter, cells[speed].effectParameter);
        }
    }
}

void readSampleHeader(const modfile::SampleHeader& header, Sample& sample, bool soundtracker) {
    std::copy(std::begin(header.name), std::end(header.name), sample.name.begin());
    sample.savedSample = noSavedSample;
    sample.length = 2u * header.length.value();
    sample.volume = std::min<std::uint8_t>(header.volume, 64);
    // Eighths of a semitone, signed in 4 bits; the engine counts 128 to the semitone.
    const std::int32_t eighths =
        (header.finetune & 0x0F) >= 8 ? (header.finetune & 0x0F) - 16 : header.finetune & 0x0F;
    sample.finetune = static_cast<std::int8_t>(16 * eighths);
    sample.panning = 128;
    sample.keepsChannelPanning = true;
    sample.sampleBits = 8;
    sample.fileBits = 8;
    std::uint32_t loopStart = 2u * header.loopStart.value();
    const std::uint32_t loopLength = 2u * header.loopLength.value();
    // The first Soundtrackers counted the loop start in bytes.
    if (soundtracker && loopStart + loopLength > sample.length &&
        loopStart / 2 + loopLength <= sample.length) {
        loopStart /= 2;
    }
    if (loopLength > 2 && loopStart < sample.length) {
        sample.loopMode = LoopForward;
        sample.loopStart = loopStart;
        sample.loopLength = std::min(loopLength, sample.length - loopStart);
    } else {
        sample.loopMode = LoopNone;
        sample.loopStart = 0;
        sample.loopLength = sample.length;
    }
}

void readSampleData(Stream& stream, Sample& sample) {
    std::vector<std::uint8_t> bytes(sample.length);
    streamRead(bytes.data(), static_cast<std::int32_t>(bytes.size()), &stream);
    sample.data = std::make_unique<std::int16_t[]>(sample.length + sampleGuardElements);
    for (std::uint32_t k = 0; k < sample.length; ++k) {
        sample.data[k] = static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[k] << 8));
    }
    sample.sampleBits = 16;
    applyLoopGuard(sample);
}

bool fail(std::string& error, std::string reason) {
    error = std::move(reason);
    return false;
}

} // namespace

bool loadMod(Module& module, Stream& stream, std::string& error) {
    streamSeek(&stream, 0, seekFromEnd);
    const auto size = static_cast<std::size_t>(std::max(streamTell(&stream), 0));
    streamSeek(&stream, 0, seekFromStart);
    // Read in one go, as far as a signed header and a Soundtracker module's first patterns reach.
    modfile::SignedHeader header{};
    char tag[modfile::signatureLength]{};
    streamRead(&header, sizeof header, &stream);
    streamRead(tag, sizeof tag, &stream);

    std::optional<Layout> layout = signatureLayout(tag);
    const modfile::SongHeader* songHeader = &header.song;
    std::array<const modfile::SampleHeader*, modfile::samplesWithSignature> sampleHeaders{};
    for (int s = 0; s < modfile::samplesWithSignature; ++s)
        sampleHeaders[s] = &header.samples[s];
    modfile::SoundtrackerHeader old{};
    std::memcpy(&old, &header, sizeof old);
    if (!layout) {
        const std::size_t patternBytes =
            modfile::patternRows * modfile::soundtrackerChannels * modfile::cellBytes;
        std::int32_t count = 0;
        for (std::uint8_t entry : old.song.orderTable)
            count = std::max<std::int32_t>(count, entry + 1);
        std::vector<std::uint8_t> patterns(
            std::min(size,
                     modfile::soundtrackerPatternOffset + static_cast<std::size_t>(count) * patternBytes) -
            std::min(size, modfile::soundtrackerPatternOffset));
        streamSeek(&stream, static_cast<std::int32_t>(modfile::soundtrackerPatternOffset), seekFromStart);
        streamRead(patterns.data(), static_cast<std::int32_t>(patterns.size()), &stream);
        const std::string doubt = size < modfile::soundtrackerPatternOffset + patternBytes
                                      ? "it is too short"
                                      : soundtrackerDoubt(old, patterns, count);
        if (!doubt.empty()) {
            return fail(error,
                        "no MOD signature at byte 1080, and not a 15-sample Soundtracker module: " + doubt);
        }
        layout = Layout{modfile::soundtrackerChannels, modfile::soundtrackerSamples, false,
                        modfile::soundtrackerPatternOffset, "MOD 15 samples"};
        songHeader = &old.song;
        for (int s = 0; s < modfile::soundtrackerSamples; ++s)
            sampleHeaders[s] = &old.samples[s];
    }
    const bool soundtracker = layout->samples == modfile::soundtrackerSamples;

    std::copy(std::begin(header.title), std::end(header.title), module.title.begin());
    std::fill(module.trackerName.begin(), module.trackerName.end(), '\0');
    std::copy_n(layout->name.begin(), std::min(layout->name.size(), module.trackerName.size()),
                module.trackerName.begin());
    module.initialGlobalVolume = 64;
    module.defaultSpeed = 6;
    module.defaultBpm = 125;
    module.songFlags = 0; // Amiga periods
    module.palAmigaClock = true;
    module.completeEffects = true; // no intro plays a MOD: E5x is mapped to the finetune it names
    module.channelCount = static_cast<std::int16_t>(layout->channels);
    module.songLength = songHeader->songLength;
    if (module.songLength < 1 || module.songLength > static_cast<std::int16_t>(modfile::orderTableLength)) {
        return fail(error, "song length " + std::to_string(module.songLength) + " is outside 1 to 128");
    }
    module.restartPosition =
        !soundtracker && songHeader->restart < module.songLength ? songHeader->restart : std::int16_t{0};
    // Amiga channels 0 and 3 of every four play on the left, 1 and 2 on the right.
    for (std::int32_t c = 0; c < layout->channels; ++c) {
        module.startPanning.push_back(c % 4 == 0 || c % 4 == 3 ? 0 : 255);
    }

    // Order entries: FLT8 counts 4-channel halves. The file holds every pattern the whole table
    // names, unless that overruns the file and the played entries alone fit.
    const std::int32_t step = layout->flt8 ? 2 : 1;
    std::int32_t allCount = 0;
    for (std::size_t i = 0; i < modfile::orderTableLength; ++i) {
        const std::int32_t pattern = songHeader->orderTable[i] / step;
        module.orderTable[i] = static_cast<std::uint8_t>(pattern);
        if (i < static_cast<std::size_t>(module.songLength) && pattern >= modfile::maxPatterns) {
            return fail(error, "order entry " + std::to_string(i) + " names pattern " +
                                   std::to_string(pattern) + ", beyond the 128 a MOD holds");
        }
        if (pattern < modfile::maxPatterns) allCount = std::max(allCount, pattern + 1);
    }
    module.usedPatternCount = 0;
    for (std::int32_t i = 0; i < module.songLength; ++i) {
        module.usedPatternCount = std::max<std::int32_t>(module.usedPatternCount, module.orderTable[i] + 1);
    }
    std::uint64_t sampleBytes = 0;
    for (std::int32_t s = 0; s < layout->samples; ++s)
        sampleBytes += 2u * sampleHeaders[s]->length.value();
    const std::uint64_t patternBytes = std::uint64_t{modfile::patternRows} *
                                       static_cast<std::uint64_t>(layout->channels) * modfile::cellBytes;
    const auto fits = [&](std::int32_t patterns) {
        return layout->patternOffset + patterns * patternBytes + sampleBytes <= size;
    };
    const std::int32_t filePatterns =
        !fits(allCount) && fits(module.usedPatternCount) ? module.usedPatternCount : allCount;
    module.patternCount = std::max(filePatterns, module.usedPatternCount);
    module.patterns = std::make_unique<Pattern[]>(static_cast<std::size_t>(module.patternCount));
    streamSeek(&stream, static_cast<std::int32_t>(layout->patternOffset), seekFromStart);
    readPatterns(module, stream, *layout, filePatterns, layout->samples);
    delayAfterSpeed(module);

    module.instrumentCount = static_cast<std::int16_t>(layout->samples);
    module.instruments = std::make_unique<Instrument[]>(static_cast<std::size_t>(layout->samples));
    for (std::int32_t s = 0; s < layout->samples; ++s) {
        Instrument& instrument = module.instruments[s];
        instrument.samples.fill(&emptySample);
        instrument.samples[0] = std::make_unique<Sample>().release();
        instrument.sampleCount = 1;
        Sample& sample = *instrument.samples[0];
        readSampleHeader(*sampleHeaders[s], sample, soundtracker);
        instrument.name = sample.name;
    }
    for (std::int32_t s = 0; s < layout->samples; ++s) {
        Sample& sample = *module.instruments[s].samples[0];
        if (sample.length == 0) continue;
        noteReading(stream, FilePart::SampleData, s + 1);
        readSampleData(stream, sample);
    }
    return true;
}
