#pragma once

// A vector of fixed-size records that grows by whole chunks: unlike
// std::vector it never copies what it holds to grow (which at a million
// records briefly needs half as much memory again), and unlike std::deque
// its chunks hold thousands of records, not a handful.

#include <cstddef>
#include <memory>
#include <vector>

namespace kestrova {

template <typename T, std::size_t kChunk = 4096>
class ChunkedVector {
public:
    ChunkedVector() = default;
    ChunkedVector(ChunkedVector&&) noexcept = default;
    ChunkedVector& operator=(ChunkedVector&&) noexcept = default;
    ChunkedVector(const ChunkedVector& other) { *this = other; }
    ChunkedVector& operator=(const ChunkedVector& other) {
        if (this != &other) {
            ChunkedVector copy;
            for (std::size_t i = 0; i < other.size_; ++i) {
                copy.push_back(other[i]);
            }
            *this = std::move(copy);
        }
        return *this;
    }

    void push_back(T value) {
        if (size_ == chunks_.size() * kChunk) {
            chunks_.push_back(std::make_unique<T[]>(kChunk));
        }
        chunks_[size_ / kChunk][size_ % kChunk] = std::move(value);
        ++size_;
    }

    T& operator[](std::size_t index) { return chunks_[index / kChunk][index % kChunk]; }
    const T& operator[](std::size_t index) const { return chunks_[index / kChunk][index % kChunk]; }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

private:
    std::vector<std::unique_ptr<T[]>> chunks_;
    std::size_t size_ = 0;
};

}  // namespace kestrova
