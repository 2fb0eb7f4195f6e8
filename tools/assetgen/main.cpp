// sternhatz-assetgen: writes the game's content (sixteen BMP textures, three
// WAV sounds, three level files) into OUTDIR, and the contact sheet and a
// mock-up frame into DOCSDIR when given. The output is the same, byte for
// byte, on every run.
//
// Usage: sternhatz-assetgen OUTDIR [DOCSDIR]

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio/wav_encode.h"
#include "tools/assetgen/image.h"
#include "tools/assetgen/levels.h"
#include "tools/assetgen/sheet.h"
#include "tools/assetgen/sounds.h"
#include "tools/assetgen/sprites.h"

namespace {

// Replaces the file with the given bytes. Each failure is reported on stderr and returned as
// false, so callers need no message of their own.
bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "sternhatz-assetgen: cannot write %s\n", path.c_str());
        return false;
    }
    // An empty vector may have a null data pointer, so fwrite is not called for it.
    size_t n = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), f);
    bool ok = n == bytes.size();
    // Buffered bytes may reach the disk only on closing, so fclose has to succeed too. It stands
    // on the left so that it runs even after a short write.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) std::fprintf(stderr, "sternhatz-assetgen: error writing %s\n", path.c_str());
    return ok;
}

// Goes through the binary write, so line ends stay the same on every platform.
bool write_text(const std::string& path, const std::string& text) {
    return write_file(path, std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: sternhatz-assetgen OUTDIR [DOCSDIR]\n");
        return 2;
    }
    const std::string out = argv[1];
    // The write calls below stand to the left of the &&, so one failed file does not keep the
    // others from being written; it only turns the exit status into 1.
    bool ok = true;
    std::error_code ec;
    std::filesystem::create_directories(out, ec);  // a failure shows when writing
    if (argc == 3) std::filesystem::create_directories(argv[2], ec);

    // Kept in a variable because both documentation images are drawn from the same sprites.
    std::vector<assetgen::SpriteFile> sprites = assetgen::make_sprites();
    for (const auto& s : sprites)
        ok = write_file(out + "/" + s.file, assetgen::encode_bmp(s.image)) && ok;

    for (const auto& s : assetgen::make_sounds()) {
        const auto bytes = snd::encode_wav16(1, static_cast<uint32_t>(s.rate), s.samples);
        ok = write_file(out + "/" + s.file, bytes) && ok;
    }

    std::vector<assetgen::Level> levels;
    // An exception here ends the run with status 1, with textures and sounds already written but
    // no levels or documentation images.
    try {
        levels = assetgen::make_levels();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sternhatz-assetgen: %s\n", e.what());
        return 1;
    }
    for (const auto& l : levels)
        ok = write_text(out + "/" + l.file, assetgen::format_level(l)) && ok;

    if (argc == 3) {
        const std::string docs = argv[2];
        ok = write_file(docs + "/contact_sheet.bmp",
                        assetgen::encode_bmp(assetgen::make_contact_sheet(sprites))) &&
             ok;
        ok = write_file(docs + "/scene_mockup.bmp",
                        assetgen::encode_bmp(assetgen::make_scene_mockup(sprites))) &&
             ok;
    }
    return ok ? 0 : 1;
}
