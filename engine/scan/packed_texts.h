#pragma once

// Many short texts (the relative paths of a scan or of a catalogue's files)
// kept back to back in large blocks instead of one heap string each: a
// million paths cost their bytes and 8 bytes of place each, and freeing them
// is freeing a few hundred blocks rather than a million allocations.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace kestrova {

class PackedTexts {
public:
    // Where one text lies; only meaningful to the PackedTexts that made it
    // (or a copy of it).
    struct Place {
        std::uint32_t block = 0;
        std::uint32_t offset = 0;
    };

    PackedTexts() = default;
    PackedTexts(PackedTexts&&) noexcept = default;
    PackedTexts& operator=(PackedTexts&&) noexcept = default;
    PackedTexts(const PackedTexts& other) { *this = other; }
    PackedTexts& operator=(const PackedTexts& other) {
        if (this != &other) {
            std::vector<Block> blocks;
            blocks.reserve(other.blocks_.size());
            for (const Block& block : other.blocks_) {
                blocks.push_back(Block::of_size(block.size));
                std::memcpy(blocks.back().bytes.get(), block.bytes.get(), block.used);
                blocks.back().used = block.used;
            }
            blocks_ = std::move(blocks);
        }
        return *this;
    }

    // Copies `text` in and answers its place. A text never spans two blocks:
    // one longer than a block gets a block of its own.
    Place add(std::string_view text) {
        if (blocks_.empty() || blocks_.back().used + text.size() > blocks_.back().size) {
            if (blocks_.size() >= std::numeric_limits<std::uint32_t>::max()) {
                throw std::length_error("too many texts");
            }
            blocks_.push_back(Block::of_size(std::max(kBlockSize, text.size())));
        }
        Block& block = blocks_.back();
        const Place place{static_cast<std::uint32_t>(blocks_.size() - 1),
                          static_cast<std::uint32_t>(block.used)};
        if (!text.empty()) {
            std::memcpy(block.bytes.get() + block.used, text.data(), text.size());
        }
        block.used += text.size();
        return place;
    }

    std::string_view at(Place place, std::size_t length) const {
        return length == 0
                   ? std::string_view()
                   : std::string_view(blocks_[place.block].bytes.get() + place.offset, length);
    }

private:
    // Below 4 GiB, so that an offset into a block fits its 32 bits.
    static constexpr std::size_t kBlockSize = std::size_t{1} << 20;

    struct Block {
        std::unique_ptr<char[]> bytes;
        std::size_t size = 0;
        std::size_t used = 0;

        static Block of_size(std::size_t size) {
            return {std::make_unique_for_overwrite<char[]>(size), size, 0};
        }
    };

    std::vector<Block> blocks_;
};

}  // namespace kestrova
