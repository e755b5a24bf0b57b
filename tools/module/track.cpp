// The intro's song: its instruments, patterns and order list, written down as a tracker musician would.
//
// A minor at 137 BPM, speed 6: a row is a sixteenth note, a 64-row pattern four bars of 4/4.
// Sections: intro (pad and bell, then drums and arpeggio come in), groove, main theme A and B
// (twice), a half-pattern fill cut short by a pattern break, a drumless break, a bell interlude and
// a build, a variation over other chords, the theme at its fullest and an outro that jumps back to
// the groove.
#include "tools/module/track.h"

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/module/cell_text.h"
#include "tools/module/sounds.h"

namespace {

enum InstrumentNumber : int { Kick = 1, Snare, Hats, Bass, Lead, Echo, Arp, PadMinor, PadMajor, Bell, Noise };

enum TrackChannel : int {
    KickChannel,
    SnareChannel,
    HatChannel,
    BassChannel,
    LeadChannel,
    EchoChannel,
    ArpChannel,
    PadChannel,
    BellChannel,
    FxChannel
};

constexpr int barRows = 16;

std::string hex2(int value) {
    constexpr char digits[] = "0123456789ABCDEF";
    return {digits[(value >> 4) & 15], digits[value & 15]};
}

// A chord by its root (0 = C ... 11 = B), voiced in the ranges each part plays in.
struct Chord {
    int root = 0;
    bool minor = false;

    int bassNote() const { return (root < 4 ? 3 : 2) * 12 + root + 1; } // E-2 to D#3
    int padNote() const { return (root < 5 ? 4 : 3) * 12 + root + 1; }  // F-3 to E-4
    int arpNote() const { return padNote() + 12; }
    int third() const { return minor ? 3 : 4; }
    int padInstrument() const { return minor ? PadMinor : PadMajor; }
    std::string arpeggio() const { return minor ? "037" : "047"; }
};

constexpr Chord Am{9, true}, F{5, false}, C{0, false}, G{7, false}, Em{4, true}, Dm{2, true}, E{4, false};

using Progression = std::vector<Chord>;
const Progression mainChords{Am, F, C, G};
const Progression breakChords{F, G, Am, Am};
const Progression buildChords{F, G, Am, E};
const Progression variationChordsA{F, G, Em, Am};
const Progression variationChordsB{Dm, Am, F, E};
const Progression interludeChords{Dm, G, C, E};

std::string cellText(int note, int instrument, int volume, std::string_view effect = "...") {
    return noteName(note) + " " + hex2(instrument) + " " + hex2(volume) + " " + std::string(effect);
}

// Writes text into one pattern and keeps the first error with the place it happened.
class PatternWriter {
  public:
    PatternWriter(ModulePattern& target, std::string sectionName, std::string& firstError)
        : pattern(target), name(std::move(sectionName)), error(firstError) {}

    void cell(int channel, int row, std::string_view text) {
        ModuleCell parsed;
        std::string message;
        if (!parseCell(text, parsed, message)) return fail(channel, row, message);
        put(channel, row, parsed);
    }

    void phrase(int channel, int row, std::string_view text) {
        std::vector<ModuleCell> cells;
        std::string message;
        if (!parsePhrase(text, cells, message)) return fail(channel, row, message);
        for (const ModuleCell& parsed : cells)
            put(channel, row++, parsed);
    }

    // One character per row; '.' leaves the row alone, any other character is looked up in the legend.
    void steps(int channel, int row, std::string_view sequence,
               const std::function<std::string(char)>& legend) {
        for (char step : sequence) {
            if (step != '.') cell(channel, row, legend(step));
            ++row;
        }
    }

    // Notes with lengths in rows, "A-4:3 C-5:2~ ---:4": "---" rests, "===" releases the key.
    // After the length: '/' glides into the note from the last one, '~' adds vibrato to its held rows,
    // '\' dives at the end, '>' fades it out, '^' releases it on its last row. `transpose` shifts
    // every note by that many semitones.
    void melody(int channel, int row, int instrument, int volume, std::string_view text, int transpose = 0) {
        std::size_t position = 0;
        while (position < text.size()) {
            if (text[position] == ' ') {
                ++position;
                continue;
            }
            const std::size_t end = std::min(text.find(' ', position), text.size());
            const std::string_view token = text.substr(position, end - position);
            position = end;
            const std::size_t colon = token.find(':');
            int length = 0;
            std::size_t flagsStart = colon + 1;
            while (colon != std::string_view::npos && flagsStart < token.size() && token[flagsStart] >= '0' &&
                   token[flagsStart] <= '9')
                length = length * 10 + (token[flagsStart++] - '0');
            if (colon == std::string_view::npos || length < 1)
                return fail(channel, row, "bad melody token \"" + std::string(token) + "\"");
            std::string pitch(token.substr(0, colon));
            ModuleCell parsed;
            std::string message;
            if (transpose != 0 && pitch != "---" && pitch != "===") {
                if (!parseCell(pitch, parsed, message)) return fail(channel, row, message);
                pitch = noteName(parsed.note + transpose);
            }
            note(channel, row, instrument, volume, pitch, length, token.substr(flagsStart));
            row += length;
        }
    }

    // Copies a part a few rows later into another channel with another instrument and no volume
    // column, so the copy plays at its own instrument's level: the classic tracker echo.
    // A release that falls beyond the pattern's end still releases the copy on the last row.
    void echo(int from, int to, int delay, int instrument) {
        for (int row = pattern.rows - 1 - delay; row >= 0; --row) {
            ModuleCell copy = pattern.at(row, from);
            if (copy.instrument != 0) copy.instrument = static_cast<std::uint8_t>(instrument);
            copy.volumeColumn = 0;
            put(to, row + delay, copy);
        }
        for (int row = pattern.rows - delay; row < pattern.rows; ++row) {
            if (pattern.at(row, from).note == moduleKeyOff)
                pattern.at(pattern.rows - 1, to) = ModuleCell{moduleKeyOff};
        }
    }

  private:
    void note(int channel, int row, int instrument, int volume, std::string_view pitch, int length,
              std::string_view flags) {
        const bool glide = flags.find('/') != std::string_view::npos;
        const bool vibrato = flags.find('~') != std::string_view::npos;
        const bool dive = flags.find('\\') != std::string_view::npos;
        const bool fade = flags.find('>') != std::string_view::npos;
        const bool release = flags.find('^') != std::string_view::npos;
        if (pitch == "---") return;
        if (pitch == "===") return cell(channel, row, "===");
        // A glide keeps the sounding note's envelope, so it carries no instrument number.
        const std::string start =
            std::string(pitch) + (glide ? " .. " : " " + hex2(instrument) + " ") + hex2(volume);
        const int glideRows = glide ? std::min(length, 3) : 0;
        cell(channel, row, start + (glide ? " 308" : ""));
        for (int held = 1; held < length; ++held) {
            std::string effect = "...";
            if (held < glideRows)
                effect = "300";
            else if (dive && held >= length / 2)
                effect = "206";
            else if (vibrato && held >= std::max(2, glideRows))
                effect = held == std::max(2, glideRows) ? "463" : "400";
            // The fade runs in the volume column, so it can share a row with vibrato.
            const std::string volumeSlide = fade && held >= length / 2 ? "-1" : "..";
            const std::string key = release && held == length - 1 ? "===" : "...";
            if (effect != "..." || volumeSlide != ".." || key != "...")
                cell(channel, row + held, key + " .. " + volumeSlide + " " + effect);
        }
    }

    void put(int channel, int row, const ModuleCell& parsed) {
        if (row < 0 || row >= pattern.rows || channel < 0 || channel >= pattern.channels)
            return fail(channel, row, "cell outside the pattern");
        pattern.at(row, channel) = parsed;
    }

    void fail(int channel, int row, const std::string& message) {
        if (error.empty())
            error = name + ", channel " + std::to_string(channel) + ", row " + std::to_string(row) + ": " +
                    message;
    }

    ModulePattern& pattern;
    std::string name;
    std::string& error;
};

// --- The parts, bar by bar -------------------------------------------------------------------

void kicks(PatternWriter& w, int bar, std::string_view steps = "x...x...x...x...") {
    w.steps(KickChannel, bar * barRows, steps, [](char) { return "C-4 01 38"; });
}

void backbeat(PatternWriter& w, int bar) {
    w.steps(SnareChannel, bar * barRows, "....x.......x...", [](char) { return "C-4 02 3C"; });
}

// Closed hats on the sixteenths around an open hat on every off-beat, the open ones panned left
// and right in turn.
void hats(PatternWriter& w, int bar, int closedVolume = 0x14) {
    int open = 0;
    w.steps(HatChannel, bar * barRows, ".coc.coc.coc.coc", [&](char step) {
        if (step == 'c') return cellText(49, Hats, closedVolume);
        return cellText(61, Hats, closedVolume + 0x10, open++ % 2 == 0 ? "860" : "8A0");
    });
}

// A snare run over the last `rows` rows of a bar, growing louder; every other hit starts later in
// the sample (9xx), so the run alternates full hits with ghost notes.
void snareRun(PatternWriter& w, int bar, int rows, int stride, int startVolume, int note = 49) {
    int volume = startVolume;
    for (int row = barRows - rows, hit = 0; row < barRows; row += stride, ++hit) {
        w.cell(SnareChannel, bar * barRows + row,
               cellText(note, Snare, volume, hit % 2 == 1 ? "903" : "..."));
        volume = std::min(0x3C, volume + 4);
    }
}

void bassLine(PatternWriter& w, int bar, const Chord& chord, std::string_view steps = "L.H.L.H.L.H.L.H.",
              int volume = 0x2C) {
    w.steps(BassChannel, bar * barRows, steps, [&](char step) {
        if (step == 'o') return std::string("===");
        return cellText(chord.bassNote() + (step == 'H' ? 12 : 0), Bass, step == 'H' ? volume - 8 : volume);
    });
}

// Sixteenth-note arpeggio chords, accented on the eighths.
void arpeggio(PatternWriter& w, int bar, const Chord& chord, int accent, int soft,
              std::string_view steps = "AaaaAaaaAaaaAaaa") {
    w.steps(ArpChannel, bar * barRows, steps, [&](char step) {
        return cellText(chord.arpNote(), Arp, step == 'A' ? accent : soft, chord.arpeggio());
    });
}

void pad(PatternWriter& w, int bar, const Chord& chord, int volume, std::string_view effect = "...") {
    w.cell(PadChannel, bar * barRows, cellText(chord.padNote(), chord.padInstrument(), volume, effect));
}

// A broken chord in a 3-3-2 rhythm, panned from side to side by the volume column.
void bellMotif(PatternWriter& w, int bar, const Chord& chord) {
    const int top = chord.arpNote() + 12;
    const int notes[] = {top, top - 5, top - 12 + chord.third(), top - 5, top, top - 5};
    const int rows[] = {0, 3, 6, 8, 11, 14};
    for (int i = 0; i < 6; ++i)
        w.cell(BellChannel, bar * barRows + rows[i],
               noteName(notes[i]) + " " + hex2(Bell) + (i % 2 ? " P4" : " PC"));
}

// Noise sweeping upwards (1xx) over `rows` rows, growing from one volume to another by fine
// volume slides; released on the last row, where its short fade-out cuts it off at the downbeat.
void riser(PatternWriter& w, int row, int rows, int fromVolume, int toVolume, std::string_view speed) {
    w.cell(FxChannel, row, cellText(37, Noise, fromVolume, speed));
    int volume = fromVolume;
    for (int held = 1; held < rows - 1; ++held) {
        const int rise = fromVolume + (toVolume - fromVolume) * held / (rows - 2) - volume;
        volume += rise;
        w.cell(FxChannel, row + held,
               rise > 0 ? "... .. U" + hex2(rise).substr(1) + " 100" : "... .. .. 100");
    }
    w.cell(FxChannel, row + rows - 1, "=== .. .. 100");
}

void band(PatternWriter& w, const Progression& chords, int arpAccent = 0x24) {
    for (int bar = 0; bar < 4; ++bar) {
        kicks(w, bar);
        backbeat(w, bar);
        hats(w, bar);
        bassLine(w, bar, chords[static_cast<std::size_t>(bar)]);
        arpeggio(w, bar, chords[static_cast<std::size_t>(bar)], arpAccent, arpAccent - 10);
        pad(w, bar, chords[static_cast<std::size_t>(bar)], 0x30);
    }
}

// --- The melodies ----------------------------------------------------------------------------

constexpr std::string_view themeA = "A-4:3 C-5:3 E-5:2 D-5:2 C-5:2 D-5:2 E-5:2 "
                                    "F-5:6~ E-5:2 C-5:4 A-4:4 "
                                    "G-4:3 C-5:3 E-5:2 G-5:4 E-5:2 C-5:2 "
                                    "D-5:3 B-4:3 G-4:2 B-4:2/ D-5:6~";
constexpr std::string_view themeB = "E-5:2 A-5:4/ G-5:2 E-5:2 D-5:2 E-5:4~ "
                                    "C-5:3 D-5:3 F-5:2 A-5:6~ G-5:2 "
                                    "E-5:3 G-5:3 C-6:4/ B-5:2 G-5:2 E-5:2 "
                                    "D-5:6~ B-4:2 D-5:4 G-5:4\\^";
constexpr std::string_view breakTune = "A-5:8~ G-5:4 F-5:4 "
                                       "G-5:8/~ D-5:8~ "
                                       "E-5:12~ C-5:4 "
                                       "A-4:4 E-5:8/~ ===:4";
constexpr std::string_view interludeTune = "F-5:2 A-5:2 D-6:4 C-6:2 A-5:2 F-5:4 "
                                           "G-5:2 B-5:2 D-6:4 E-6:2 D-6:2 B-5:4 "
                                           "E-5:2 G-5:2 C-6:4 E-6:4 D-6:2 C-6:2 "
                                           "B-5:4 G#5:4 E-5:4 B-4:4";
constexpr std::string_view variationA = "C-6:2 A-5:2 F-5:2 A-5:2 C-6:2 A-5:2 G-5:2 F-5:2 "
                                        "D-6:2 B-5:2 G-5:2 B-5:2 D-6:4~ E-6:2 D-6:2 "
                                        "B-5:4 G-5:2 E-5:2 G-5:2 B-5:2 E-6:4~ "
                                        "C-6:6~ B-5:2 A-5:8~>";
constexpr std::string_view variationB = "D-5:3 F-5:3 A-5:2 D-6:4/ C-6:2 A-5:2 "
                                        "C-6:3 B-5:3 A-5:2 E-5:4 A-5:4~ "
                                        "A-5:3 C-6:3 A-5:2 F-5:4 A-5:2 C-6:2 "
                                        "B-5:4 G#5:4/ E-5:4~ ===:4";

// --- The patterns ----------------------------------------------------------------------------

void introPad(PatternWriter& w) {
    // Pad and bell alone, the pad swelling bar by bar; hats creep in and noise sweeps into the drums.
    for (int bar = 0; bar < 4; ++bar) {
        const Chord& chord = mainChords[static_cast<std::size_t>(bar)];
        pad(w, bar, chord, 0x14 + 8 * bar, "A10");
        w.cell(PadChannel, bar * barRows + 4, "... .. .. A10");
        bellMotif(w, bar, chord);
    }
    for (int bar = 2; bar < 4; ++bar)
        w.steps(HatChannel, bar * barRows, "c.c.c.c.c.c.c.c.",
                [&](char) { return cellText(49, Hats, 0x06 + 4 * bar); });
    riser(w, 3 * barRows, barRows, 0x06, 0x20, "104");
}

void introDrums(PatternWriter& w) {
    for (int bar = 0; bar < 4; ++bar) {
        const Chord& chord = mainChords[static_cast<std::size_t>(bar)];
        kicks(w, bar);
        hats(w, bar, 0x0C);
        pad(w, bar, chord, 0x2C);
        arpeggio(w, bar, chord, 0x10 + 5 * bar, 0x08 + 4 * bar);
        if (bar < 2)
            bellMotif(w, bar, chord);
        else
            bassLine(w, bar, chord);
    }
    snareRun(w, 3, 8, 1, 0x14);
}

void groove(PatternWriter& w) {
    band(w, mainChords);
    for (int bar = 0; bar < 4; ++bar)
        bellMotif(w, bar, mainChords[static_cast<std::size_t>(bar)]);
}

void theme(PatternWriter& w, std::string_view tune) {
    band(w, mainChords, 0x1E);
    w.melody(LeadChannel, 0, Lead, 0x2C, tune);
    w.echo(LeadChannel, EchoChannel, 3, Echo);
    snareRun(w, 3, 4, 1, 0x20);
}

// Half a pattern on G: a tom-like run down the snare's pitch, then the break cuts to the next order.
void fill(PatternWriter& w) {
    for (int bar = 0; bar < 2; ++bar) {
        kicks(w, bar);
        hats(w, bar, 0x0A);
        bassLine(w, bar, G, "L...H...L...H.H.");
        arpeggio(w, bar, G, 0x18 + 6 * bar, 0x0E + 6 * bar);
    }
    pad(w, 0, G, 0x30);
    snareRun(w, 0, 8, 2, 0x18);
    w.phrase(
        SnareChannel, barRows,
        "C-5 02 20|C-5 02 21 902|A-4 02 22|A-4 02 23 902|F-4 02 24|F-4 02 25 902|C-4 02 26|C-4 02 27 902|"
        "A-3 02 28|A-3 02 29 902|F-3 02 2A|F-3 02 2B 902|F-3 02 2C|C-3 02 2D 902|C-3 02 2E|C-3 02 2F 902|");
    riser(w, 0, 2 * barRows - 1, 0x08, 0x24, "103");
    w.cell(FxChannel, 2 * barRows - 1, "... .. .. D00");
}

void breakdown(PatternWriter& w) {
    for (int bar = 0; bar < 4; ++bar) {
        const Chord& chord = breakChords[static_cast<std::size_t>(bar)];
        pad(w, bar, chord, 0x28);
        bassLine(w, bar, chord, "L...........o...", 0x28);
        arpeggio(w, bar, chord, 0x18, 0x10, "A...a...A...a...");
        if (bar >= 2)
            w.steps(HatChannel, bar * barRows, "..c...c...c...cc",
                    [](char) { return cellText(49, Hats, 0x0A); });
    }
    w.melody(LeadChannel, 0, Lead, 0x26, breakTune);
    w.echo(LeadChannel, EchoChannel, 3, Echo);
    // The bell answers the lead an octave down, with the pad fading out in the last bar.
    w.melody(BellChannel, 4, Bell, 0x14, "C-5:4 D-5:4 E-5:4 ---:4 D-5:4 B-4:4 G-4:8 C-5:4 B-4:4 A-4:4 E-4:8");
    w.cell(PadChannel, 3 * barRows + 8, "... .. -1");
    w.cell(PadChannel, 3 * barRows + 12, "... .. -1");
}

// The lead rests while the bell takes a tune of its own over a new turn of chords.
void interlude(PatternWriter& w) {
    for (int bar = 0; bar < 4; ++bar) {
        const Chord& chord = interludeChords[static_cast<std::size_t>(bar)];
        pad(w, bar, chord, 0x28);
        bassLine(w, bar, chord, "L.......L.....o.", 0x28);
        arpeggio(w, bar, chord, 0x18, 0x10, "A.a.A.a.A.a.A.a.");
        w.steps(HatChannel, bar * barRows, "..c...c...c...c.", [](char) { return cellText(49, Hats, 0x0C); });
    }
    w.melody(BellChannel, 0, Bell, 0x2C, interludeTune);
    w.melody(LeadChannel, 3 * barRows, Lead, 0x10, "E-5:16~");
    for (int row = 3 * barRows + 4; row < 4 * barRows; row += 2)
        w.cell(LeadChannel, row, "... .. +1 400");
}

void build(PatternWriter& w) {
    for (int bar = 0; bar < 4; ++bar) {
        const Chord& chord = buildChords[static_cast<std::size_t>(bar)];
        pad(w, bar, chord, 0x2C);
        arpeggio(w, bar, chord, 0x14 + 5 * bar, 0x0C + 4 * bar);
        hats(w, bar, 0x08 + 2 * bar);
        if (bar >= 2) bassLine(w, bar, chord);
    }
    w.cell(LeadChannel, 0, "===");
    w.cell(EchoChannel, 0, "===");
    kicks(w, 2);
    kicks(w, 3, "x.x.x.x.x.x.x.x.");
    snareRun(w, 0, 16, 4, 0x10);
    snareRun(w, 1, 16, 2, 0x14);
    snareRun(w, 2, 16, 2, 0x1C);
    snareRun(w, 3, 16, 1, 0x20);
    riser(w, 0, 4 * barRows, 0x02, 0x28, "102");
}

// The theme once more, the bell doubling the lead an octave up and the open hats a little louder.
void climax(PatternWriter& w, std::string_view tune) {
    theme(w, tune);
    for (int bar = 0; bar < 4; ++bar)
        hats(w, bar, 0x18);
    w.melody(BellChannel, 0, Bell, 0x1C, tune, 12);
}

void variation(PatternWriter& w, const Progression& chords, std::string_view tune) {
    for (int bar = 0; bar < 4; ++bar) {
        const Chord& chord = chords[static_cast<std::size_t>(bar)];
        kicks(w, bar);
        backbeat(w, bar);
        hats(w, bar);
        bassLine(w, bar, chord, "L..LH.L.L..LH.LH");
        arpeggio(w, bar, chord, 0x20, 0x14);
        pad(w, bar, chord, 0x30);
    }
    w.melody(LeadChannel, 0, Lead, 0x2C, tune);
    w.echo(LeadChannel, EchoChannel, 3, Echo);
}

void outro(PatternWriter& w) {
    groove(w);
    snareRun(w, 3, 8, 1, 0x18);
    w.cell(FxChannel, 4 * barRows - 1, "... .. .. B02");
}

// --- The instruments -------------------------------------------------------------------------

ModuleEnvelope envelope(std::vector<ModulePoint> points, int sustain = -1, int loopStart = -1,
                        int loopEnd = -1) {
    return ModuleEnvelope{std::move(points), sustain, loopStart, loopEnd};
}

ModuleInstrument instrument(const char* name, ModuleSample sample, std::uint8_t volume,
                            std::uint8_t panning) {
    ModuleInstrument made;
    made.name = name;
    sample.volume = volume;
    sample.panning = panning;
    made.samples.push_back(std::move(sample));
    return made;
}

std::vector<ModuleInstrument> instruments() {
    std::vector<ModuleInstrument> list;
    list.push_back(instrument("kick", kickSound(), 64, 128));
    list.push_back(instrument("snare", snareSound(), 48, 120));

    // Closed hat below C-5, open hat from C-5 up.
    ModuleInstrument hat = instrument("hats", hatSound(false), 32, 150);
    ModuleSample open = hatSound(true);
    open.volume = 32;
    open.panning = 150;
    hat.samples.push_back(std::move(open));
    for (std::size_t note = 60; note < hat.sampleMap.size(); ++note)
        hat.sampleMap[note] = 1;
    list.push_back(std::move(hat));

    ModuleInstrument bass = instrument("bass", bassSound(), 44, 128);
    bass.volumeEnvelope = envelope({{0, 64}, {8, 52}, {24, 44}, {32, 0}}, 2);
    bass.fadeout = 0x0400;
    list.push_back(std::move(bass));

    // The lead breathes: attack, decay to a sustain, a slow release; it drifts across the stereo
    // field on a looping panning envelope and its vibrato fades in after the attack.
    ModuleInstrument lead = instrument("lead", leadSound(), 44, 128);
    lead.volumeEnvelope = envelope({{0, 24}, {3, 64}, {14, 50}, {30, 46}, {90, 30}}, 3);
    lead.panningEnvelope = envelope({{0, 32}, {48, 40}, {96, 32}, {144, 24}, {192, 32}}, -1, 0, 4);
    lead.vibratoType = 0;
    lead.vibratoSweep = 48;
    lead.vibratoDepth = 8;
    lead.vibratoRate = 14;
    lead.fadeout = 0x0300;
    ModuleInstrument echo = lead;
    echo.name = "lead echo";
    echo.panningEnvelope = ModuleEnvelope{};
    echo.samples[0].volume = 20;
    echo.samples[0].panning = 184;
    list.push_back(std::move(lead));
    list.push_back(std::move(echo));

    ModuleInstrument arp = instrument("arpeggio", pulseSound(), 24, 88);
    arp.volumeEnvelope = envelope({{0, 64}, {4, 44}, {10, 28}, {20, 20}}, 3);
    arp.fadeout = 0x0400;
    list.push_back(std::move(arp));

    // One bar of autopan per loop of the panning envelope.
    for (bool minor : {true, false}) {
        ModuleInstrument chord = instrument(minor ? "minor pad" : "major pad", padSound(minor), 32, 128);
        chord.volumeEnvelope = envelope({{0, 8}, {16, 60}, {40, 54}, {60, 0}}, 2);
        chord.panningEnvelope = envelope({{0, 32}, {24, 42}, {48, 32}, {72, 22}, {96, 32}}, -1, 0, 4);
        chord.fadeout = 0x0180;
        list.push_back(std::move(chord));
    }

    ModuleInstrument bell = instrument("bell", bellSound(), 24, 168);
    bell.volumeEnvelope = envelope({{0, 64}, {5, 42}, {20, 24}, {50, 10}, {90, 0}});
    list.push_back(std::move(bell));

    // A gate: the volume envelope loops a square pulse every two rows.
    ModuleInstrument noise = instrument("noise gate", noiseSound(), 16, 128);
    noise.volumeEnvelope = envelope({{0, 64}, {5, 64}, {6, 12}, {11, 12}, {12, 64}}, -1, 0, 4);
    noise.fadeout = 0x0C00;
    list.push_back(std::move(noise));
    return list;
}

} // namespace

bool composeTrack(ModuleDescription& module, std::string& error) {
    module = ModuleDescription{};
    module.name = "tarnwick intro";
    module.channels = trackChannels;
    module.linearFrequencies = true;
    module.speed = trackSpeed;
    module.bpm = trackBpm;

    struct Section {
        const char* name;
        int rows;
        std::function<void(PatternWriter&)> write;
    };
    const std::vector<Section> sections = {
        {"intro pad", 64, introPad},
        {"intro drums", 64, introDrums},
        {"groove", 64, groove},
        {"theme A", 64, [](PatternWriter& w) { theme(w, themeA); }},
        {"theme B", 64, [](PatternWriter& w) { theme(w, themeB); }},
        {"fill", 64, fill},
        {"break", 64, breakdown},
        {"build", 64, build},
        {"variation A", 64, [](PatternWriter& w) { variation(w, variationChordsA, variationA); }},
        {"variation B", 64, [](PatternWriter& w) { variation(w, variationChordsB, variationB); }},
        {"outro", 64, outro},
        {"interlude", 64, interlude},
        {"climax A", 64, [](PatternWriter& w) { climax(w, themeA); }},
        {"climax B", 64, [](PatternWriter& w) { climax(w, themeB); }},
    };
    error.clear();
    for (const Section& section : sections) {
        module.patterns.emplace_back(section.rows, module.channels);
        PatternWriter writer(module.patterns.back(), section.name, error);
        section.write(writer);
    }
    if (!error.empty()) return false;

    // Intro, groove, the theme twice, fill, break, interlude and build, variation, the theme at its
    // fullest, outro; then the outro's jump (and the restart position) go back to the groove.
    module.orders = {0, 1, 2, 3, 4, 3, 4, 5, 6, 11, 7, 8, 9, 12, 13, 10};
    module.restartPosition = 2;
    module.instruments = instruments();
    return true;
}
