#pragma once
// A PNG as the decoder is given it once its image data was inflated here: the
// file's chunks up to its first data chunk, then one data chunk holding the
// rows stored uncompressed (deflate's stored blocks), then the end chunk. The
// decoder's own inflating, whose buffer grows for as long as a stream goes on
// and which rebuilds its tables for every block, then only copies; zlib's
// inflating is also the faster.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace picture {

class RepackedPng {
public:
    // `file` up to `dataStart` (where the first data chunk begins) stays the
    // caller's and must outlive this; `rows` (malloc'd) becomes this one's.
    // Without a zlib wrapper when `raw` (the CgBI variant).
    RepackedPng(const uint8_t* file, size_t dataStart, uint8_t* rows, size_t rowBytes, bool raw);
    RepackedPng(const RepackedPng&) = delete;
    RepackedPng& operator=(const RepackedPng&) = delete;

    // The next bytes of the stream; fewer than asked at its end. The rows are
    // freed as soon as they have all been read.
    size_t Read(uint8_t* out, size_t count);
    void Skip(size_t count);
    bool AtEnd() const { return piece_ == pieces_.size(); }

    // The length of the one data chunk, which the decoder reads and holds
    // whole, for `rowBytes` of rows.
    static size_t DataChunkBytes(size_t rowBytes, bool raw);

private:
    struct Piece {
        const uint8_t* bytes;
        size_t size;
    };
    void Advance(size_t count, uint8_t* out);

    std::unique_ptr<uint8_t, void (*)(void*)> rows_;
    std::vector<uint8_t> framing_;  // chunk and block headers, the end chunk
    std::vector<Piece> pieces_;
    size_t lastRowPiece_ = 0;
    size_t piece_ = 0, offset_ = 0;
};

}  // namespace picture
