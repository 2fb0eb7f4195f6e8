// The WAV reader: plain file access, walking the RIFF chunks the way the
// multimedia file functions' descend does (first the RIFF chunk of form WAVE
// among the top-level chunks, then the wanted subchunk inside it).
#include "sound/wave.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/frame_state.h"
#include "platform/file/file.h"
#include "platform/file/little_endian.h"

namespace {

void Fehler(const char* text) { plat::message_box(game_window, text, "XXX"); }

// Why the last read failed, in words for the player: the boxes name only the
// step. While DSound_Wave_laden reads a file, the reason goes to standard
// error with the file's name at once, before the first box waits for the
// player.
std::string g_grund;
const char* g_datei = nullptr;

void Grund(std::string text) {
    g_grund = std::move(text);
    if (g_datei != nullptr)
        std::fprintf(stderr, "%s: cannot be read: %s\n", g_datei, g_grund.c_str());
}

struct Chunk {
    char id[4];
    uint32_t size;        // the declared size of the chunk's data
    uint64_t data_start;  // file offset of the data (for RIFF: of the form type)
};

bool seek_to(std::FILE* file, uint64_t offset) {
    if (offset > uint64_t(LONG_MAX)) return false;
    return std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0;
}

uint64_t position(std::FILE* file) {
    const long at = std::ftell(file);
    return at < 0 ? 0 : uint64_t(at);
}

// The file's size: no chunk is looked for beyond it. A stream with no file
// behind it (one in memory) ends where seeking to its end says.
uint64_t file_end(std::FILE* file) {
    int64_t size = plat::file_size(file);
    if (size < 0 && ::fileno(file) < 0) {
        const long here = std::ftell(file);
        if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
        if (here >= 0) std::fseek(file, here, SEEK_SET);
    }
    return size < 0 ? 0 : uint64_t(size);
}

// Reads the 8-byte chunk header at offset.
bool read_header(std::FILE* file, uint64_t offset, Chunk* out) {
    unsigned char header[8];
    if (offset + 8 > file_end(file)) return false;
    if (!seek_to(file, offset) || std::fread(header, 1, 8, file) != 8) return false;
    std::memcpy(out->id, header, 4);
    out->size = plat::read_le(header + 4, 4);
    out->data_start = offset + 8;
    return true;
}

// The chunk after the one at offset: data padded to an even length.
uint64_t next_chunk(const Chunk& chunk) { return chunk.data_start + chunk.size + (chunk.size & 1); }

// From the current position, the first top-level "RIFF" chunk whose form
// type is "WAVE"; the file then stands after the form type. A walk looks at
// no more than kWaveMaxChunks chunks: a large file of zeros is a chain of
// empty 8-byte chunks, and walking all of a gigabyte of them takes minutes.
bool find_riff_wave(std::FILE* file, Chunk* out) {
    uint64_t at = position(file);
    for (uint32_t n = 0; n < kWaveMaxChunks; ++n) {
        if (!read_header(file, at, out)) {
            Grund(at == 0 && file_end(file) == 0
                      ? "the file is empty"
                      : "it is not a WAV file (no RIFF form of type WAVE)");
            return false;
        }
        if (std::memcmp(out->id, "RIFF", 4) == 0) {
            char form[4];
            if (std::fread(form, 1, 4, file) != 4) {
                Grund("it ends inside its RIFF header");
                return false;
            }
            if (std::memcmp(form, "WAVE", 4) == 0) return true;
        }
        at = next_chunk(*out);
    }
    Grund("no RIFF form of type WAVE among its first " + std::to_string(kWaveMaxChunks) +
          " chunks");
    return false;
}

// From the current position, the first subchunk of parent named id; the file
// then stands at its data. The search ends where the parent's declared size
// ends, or after kWaveMaxChunks chunks.
bool find_subchunk(std::FILE* file, const Chunk& parent, const char* id, Chunk* out) {
    const uint64_t end = parent.data_start + parent.size;
    uint64_t at = position(file);
    for (uint32_t n = 0; n < kWaveMaxChunks; ++n) {
        if (at >= end || !read_header(file, at, out)) {
            Grund(std::string("its WAVE form has no \"") + id + "\" chunk");
            return false;
        }
        if (std::memcmp(out->id, id, 4) == 0) return true;
        at = next_chunk(*out);
    }
    Grund(std::string("no \"") + id + "\" chunk among the first " + std::to_string(kWaveMaxChunks) +
          " chunks of its WAVE form");
    return false;
}

// Seek to the start, find the RIFF WAVE form and in it the chunk named id,
// showing the descend failures.
bool descend_to(std::FILE* file, const char* id, Chunk* inner) {
    Chunk outer{};
    *inner = Chunk{};
    g_grund.clear();
    std::fseek(file, 0, SEEK_SET);
    if (!find_riff_wave(file, &outer)) {
        Fehler("DSound Fehler: mmioDescend() RIFF");
        return false;
    }
    if (!find_subchunk(file, outer, id, inner)) {
        Fehler("DSound Fehler: mmioDescend() CHUNK");
        return false;
    }
    return true;
}

}  // namespace

int DSound_Wave_Format(std::FILE* file, snd::WaveFormat* format) {
    Chunk chunk;
    if (!descend_to(file, "fmt ", &chunk)) return 0;
    // Always 18 bytes, whatever the chunk declares: after a 16-byte chunk the
    // extra size is the next two bytes of the file. Past the end of the file
    // the bytes read as 0.
    unsigned char raw[18] = {};
    [[maybe_unused]] const size_t got = std::fread(raw, 1, sizeof raw, file);
    if (std::ferror(file)) {
        Grund(std::string("reading its format failed: ") + std::strerror(errno));
        Fehler("DSound Fehler: mmioRead() WAVEFORMATEX");
        return 0;
    }
    format->format_tag = plat::read_le(raw, 2);
    format->channels = plat::read_le(raw + 2, 2);
    format->samples_per_sec = plat::read_le(raw + 4, 4);
    format->avg_bytes_per_sec = plat::read_le(raw + 8, 4);
    format->block_align = plat::read_le(raw + 12, 2);
    format->bits_per_sample = plat::read_le(raw + 14, 2);
    format->extra_size = plat::read_le(raw + 16, 2);

    // An extensible format chunk (what sox and most editors write beyond 16
    // bits or two channels) carries valid bits, the speaker mask and the
    // real format as a GUID of the form xxxxxxxx-0000-0010-8000-00aa00389b71;
    // the format handed back is that real one. Valid bits below the
    // container size need nothing: the unused low bits are zero.
    if (format->format_tag == snd::kFormatExtensible && chunk.size >= 40) {
        static const unsigned char kGuidRest[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                                    0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        unsigned char ext[22] = {};
        if (std::fread(ext, 1, sizeof ext, file) == sizeof ext &&
            std::memcmp(ext + 6 + 4, kGuidRest, sizeof kGuidRest) == 0 &&
            plat::read_le(ext + 8, 2) == 0)
            format->format_tag = plat::read_le(ext + 6, 2);
    }
    return 1;
}

int DSound_Wave_Daten(std::FILE* file, uint32_t* size, uint8_t** samples) {
    Chunk chunk;
    if (!descend_to(file, "data", &chunk)) return 0;
    const uint32_t declared = chunk.size;

    // What the file can supply from the data on. A claim beyond that is read
    // with its missing tail silent, up to the largest sound the game plays at
    // all; a larger one is refused before anything is allocated.
    const uint64_t end = file_end(file);
    const uint64_t available = end > chunk.data_start ? end - chunk.data_start : 0;
    if (declared > kWaveMaxDataBytes) {
        Grund("its data chunk claims " + std::to_string(declared) +
              " bytes of samples, more than the " + std::to_string(kWaveMaxDataBytes) +
              " a sound may have");
        return 0;
    }
    uint8_t* block = static_cast<uint8_t*>(std::calloc(declared ? declared : 1, 1));
    if (block == nullptr) {
        Grund("not enough memory for its " + std::to_string(declared) + " bytes of samples");
        Fehler("DSound Fehler: malloc()");
        return 0;
    }
    const uint64_t present = declared < available ? declared : available;
    // A file that ends early leaves the rest silent; only a read error (below) fails.
    [[maybe_unused]] const size_t got =
        present > 0 && seek_to(file, chunk.data_start) ? std::fread(block, 1, present, file) : 0;
    if (std::ferror(file)) {
        Grund(std::string("reading its samples failed: ") + std::strerror(errno));
        std::free(block);
        Fehler("DSound Fehler: mmioRead() DATA");
        return 0;
    }
    *size = declared;
    *samples = block;
    return 1;
}

int DSound_Wave_laden(const char* file_name, snd::WaveFormat* format, uint32_t* size,
                      uint8_t** samples) {
    struct Datei {
        explicit Datei(const char* name) { g_datei = name; }
        ~Datei() { g_datei = nullptr; }
    } datei(file_name);
    // Only a regular file: a pipe or a device is a file that cannot be opened.
    std::FILE* file = plat::file_open_read(file_name);
    if (file == nullptr) {
        Grund(plat::file_error_text(errno, false));
        Fehler("DSound Fehler: mmioOpen()");
        return 0;
    }
    if (!DSound_Wave_Format(file, format)) {
        Fehler("DSound Fehler: xxxDSound_Wave_Format()");
        std::fclose(file);
        return 0;
    }
    if (!DSound_Wave_Daten(file, size, samples)) {
        Fehler("DSound Fehler: xxxDSound_Wave_Daten()");
        std::fclose(file);
        return 0;
    }
    std::fclose(file);
    return 1;
}

const std::string& DSound_Wave_Grund() { return g_grund; }
