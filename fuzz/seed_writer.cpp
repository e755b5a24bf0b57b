// Writes small fixture-shaped seeds for the fuzz targets: modules that touch every effect, definitions,
// bitmaps.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/bmp_fixture.h"
#include "tests/support/mod_builder.h"
#include "tests/support/xm_builder.h"

namespace {

void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    // Binary mode writes the bytes unchanged, so the CRLF line ends in the definition seeds reach
    // the file on every platform.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> textBytes(const std::string& text) {
    // The bytes are copied character by character, with no terminating zero added.
    return {text.begin(), text.end()};
}

std::vector<std::int16_t> sineWave(int length, int period) {
    std::vector<std::int16_t> pcm(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i) {
        // Amplitude 12000 keeps every value inside the 16-bit range; period counts samples, so
        // sineWave(400, 50) holds 8 full cycles.
        pcm[static_cast<std::size_t>(i)] =
            static_cast<std::int16_t>(12000.0 * std::sin(6.2831853 * i / period));
    }
    return pcm;
}

// A looping instrument with volume and panning envelopes and auto-vibrato.
xm::Instrument envelopedInstrument(xm::Sample sample) {
    xm::Instrument instrument = xm::instrument({sample});
    instrument.volumeEnvelope = {{{0, 64}, {8, 40}, {20, 50}, {40, 0}}, {}, 2, 1, 2, 7};
    instrument.panningEnvelope = {{{0, 0}, {10, 64}, {30, 32}}, {}, 1, 0, 2, 5};
    instrument.vibratoType = 1;
    instrument.vibratoSweep = 10;
    instrument.vibratoDepth = 8;
    instrument.vibratoRate = 20;
    instrument.fadeout = 800;
    return instrument;
}

// One pattern stepping through every effect type and every volume-column range over four channels.
xm::Pattern everyEffect(std::uint8_t firstNote) {
    std::vector<xm::Cell> cells;
    for (std::uint8_t row = 0; row < 64; ++row) {
        for (std::uint8_t channel = 0; channel < 4; ++channel) {
            // Row × 4 + channel runs from 0 to 63 × 4 + 3 = 255, so the index exactly fills a
            // byte.
            const auto index = static_cast<std::uint8_t>(row * 4 + channel);
            xm::Cell cell;
            // On every eighth row, channel 3 gets note 97. Every other cell counts up from
            // firstNote modulo 48, so firstNote 30 spans notes 30 to 77.
            cell.note = channel == 3 && row % 8 == 7 ? 97 : static_cast<std::uint8_t>(firstNote + index % 48);
            cell.instrument = static_cast<std::uint8_t>(1 + index % 2);
            // The volume byte runs from 0x10 to 0xFF: index 3 gives 0x10 + 21 = 0x25.
            cell.volume = static_cast<std::uint8_t>(0x10 + (index * 7) % 0xF0);
            cell.effect = static_cast<std::uint8_t>(index % 36);
            // Because 37 is odd, the 256 indexes give every parameter byte exactly once.
            cell.parameter = static_cast<std::uint8_t>((index * 37) % 256);
            cells.push_back(cell);
        }
    }
    return xm::pattern(64, cells);
}

void writeModules(const std::filesystem::path& folder) {
    xm::Sample forward = xm::sample16(sineWave(400, 50));
    forward.type = 0x11;
    forward.loopStartBytes = 100;
    forward.loopLengthBytes = 400;
    std::vector<std::int8_t> saw(256);
    // The ramp holds every signed byte value once, from -128 up to 127.
    for (int i = 0; i < 256; ++i)
        saw[static_cast<std::size_t>(i)] = static_cast<std::int8_t>(i - 128);
    xm::Sample pingPong = xm::sample8(saw);
    pingPong.type = 0x02;
    pingPong.loopStartBytes = 16;
    pingPong.loopLengthBytes = 200;
    pingPong.relativeNote = -12;
    pingPong.finetune = 40;

    xm::Module linear;
    linear.orders = {0, 1, 0};
    linear.patterns = {everyEffect(1), everyEffect(30)};
    linear.instruments = {envelopedInstrument(forward), envelopedInstrument(pingPong)};
    for (auto& instrument : linear.instruments)
        instrument.sampleMap.fill(0);
    writeFile(folder / "every_effect_linear.xm", xm::build(linear));

    // The Amiga module copies the linear one, keeping its orders, patterns and instruments, and
    // changes only the header fields below.
    xm::Module amiga = linear;
    amiga.flags = 0;
    amiga.speed = 3;
    amiga.bpm = 200;
    amiga.restartPosition = 1;
    writeFile(folder / "every_effect_amiga.xm", xm::build(amiga));

    xm::Module plain = xm::withSample(pingPong);
    plain.patterns = {xm::pattern(16, {xm::note(49), {}, {}, {}, {97, 0, 0, 0, 0}})};
    writeFile(folder / "one_sample.xm", xm::build(plain));
}

// MODs of each layout whose cells step through every effect and Exy sub-effect with notes across the
// Amiga's range.
void writeMods(const std::filesystem::path& folder) {
    // The samples parameter picks how many sample numbers the cells cycle through; every call here
    // passes 3.
    const auto everyEffect = [](const std::string& signature, int channels, int samples) {
        mod::Module module;
        module.signature = signature;
        module.channels = channels;
        module.samples = {mod::squareSample(300, 20, 100), mod::squareSample(128),
                          mod::squareSample(64, 0, 32)};
        module.samples[1].finetune = 9;
        module.orders = {0, 1, 0};
        // Odd cells carry a period, even cells none: index 5 reads periods[5 / 2 % 8] = periods[2]
        // = 428.
        const std::uint16_t periods[] = {856, 808, 428, 404, 214, 113, 1712, 57};
        for (int p = 0; p < 2; ++p) {
            std::vector<mod::Cell> cells;
            for (int index = 0; index < 64 * channels; ++index) {
                const auto effect = static_cast<std::uint8_t>(index % 16);
                const auto parameter = static_cast<std::uint8_t>(
                    effect == 0xE ? (index / 16 % 16) << 4 | (index % 5) : (index * 37 + p) % 256);
                // Indexes divisible by 3 carry sample 0; the others carry 1 + index mod samples,
                // so index 4 gets sample 2.
                cells.push_back({static_cast<std::uint8_t>(index % 3 ? 1 + index % samples : 0),
                                 static_cast<std::uint16_t>(index % 2 ? periods[index / 2 % 8] : 0), effect,
                                 parameter});
            }
            module.patterns.push_back(cells);
        }
        return mod::build(module);
    };
    writeFile(folder / "every_effect.mod", everyEffect("M.K.", 4, 3));
    writeFile(folder / "every_effect_flt8.mod", everyEffect("FLT8", 8, 3));
    writeFile(folder / "every_effect_12ch.mod", everyEffect("12CH", 12, 3));
    writeFile(folder / "every_effect_soundtracker.mod", everyEffect("", 4, 3));
}

void writeDefinitions(const std::filesystem::path& folder) {
    writeFile(folder / "triangle.txt", textBytes("1, 3, 0,0,0, 40,0,0, 0,40,0, 1, 3, 0,1,2, 5, 0,"));
    // The second seed uses CRLF line ends and text after semicolons.
    writeFile(folder / "commented_pair.txt",
              textBytes("; two objects\r\n2,\r\n4, -20,-20,0, 20,-20,0, 20,20,0, -20,20,0, ; square\r\n"
                        "2, 4, 0,1,2,3, 9, 4, 3,2,1,0, 10, 1,\r\n"
                        "3, 0,0,-30, 30,0,30, -30,0,30, 1, 3, 2,1,0, 200, 0,\r\n"));
}

void writeBitmaps(const std::filesystem::path& folder) {
    const std::vector<Rgb> palette = codePalette();
    const std::int32_t sides[][2] = {{1, 1}, {3, 2}, {17, 5}, {64, 16}};
    for (const auto& side : sides) {
        std::vector<std::uint8_t> indexes(static_cast<std::size_t>(side[0] * side[1]));
        for (std::size_t i = 0; i < indexes.size(); ++i)
            indexes[i] = static_cast<std::uint8_t>(i * 13);
        writeFile(folder / ("bmp8_" + std::to_string(side[0]) + "x" + std::to_string(side[1]) + ".bmp"),
                  makeBmp8(side[0], side[1], palette, indexes));
    }
}

} // namespace

int main(int argc, char** argv) {
    // Exactly one argument is taken, the seed root; anything else exits with 2 before any file is
    // written.
    if (argc != 2) return 2;
    const std::filesystem::path root = argv[1];
    for (const char* target : {"xm", "object_text", "bitmap"})
        std::filesystem::create_directories(root / target);
    writeModules(root / "xm");
    // The MOD seeds share the xm folder with the XM seeds.
    writeMods(root / "xm");
    writeDefinitions(root / "object_text");
    writeBitmaps(root / "bitmap");
    return 0;
}
