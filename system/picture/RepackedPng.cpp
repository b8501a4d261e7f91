/*
 * Serves a PNG with already inflated image data as one byte stream, without joining its parts in
 * memory. The constructor lists the stream as pieces that point into the caller's file, into
 * framing_ and into the rows. Read and Skip both move piece_ and offset_ through Advance, and only
 * forward, which is what lets the rows be freed midway.
 */
#include "system/picture/RepackedPng.h"

#include <algorithm>
#include <cstring>

namespace picture {
namespace {

const size_t kStoredBlock = 65535;

void PutBE32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// Rounds up: 65535 bytes take one block, 65536 take two.
size_t Blocks(size_t rowBytes) { return std::max<size_t>(1, (rowBytes + kStoredBlock - 1) / kStoredBlock); }

}  // namespace

size_t RepackedPng::DataChunkBytes(size_t rowBytes, bool raw)
{
    // The zlib header and check value (which the decoder does not read), and
    // a header for each stored block.
    return (raw ? 0 : 2 + 4) + Blocks(rowBytes) * 5 + rowBytes;
}

RepackedPng::RepackedPng(const uint8_t* file, size_t dataStart, uint8_t* rows, size_t rowBytes, bool raw)
    : rows_(rows, std::free)
{
    const size_t blocks = Blocks(rowBytes);
    // Framing: chunk length and type, zlib header, a header per block, the
    // check value, the chunk's CRC (not checked either) and the end chunk.
    framing_.assign(8 + 2 + blocks * 5 + 4 + 4 + 12, 0);
    // Must equal what the pieces deliver between chunk type and CRC: 70000 bytes of rows with the
    // zlib wrapper give 6 + 2 * 5 + 70000 = 70016.
    PutBE32(framing_, 0, static_cast<uint32_t>(DataChunkBytes(rowBytes, raw)));
    std::memcpy(&framing_[4], "IDAT", 4);
    framing_[8] = 0x78;
    framing_[9] = 0x01;
    pieces_.push_back({file, dataStart});
    // The pieces point into framing_, so it must not grow from here on. When raw, the two zlib
    // bytes keep their place but are left out, so block headers start at 10 either way.
    pieces_.push_back({&framing_[0], raw ? size_t(8) : size_t(10)});
    for (size_t b = 0; b < blocks; ++b) {
        uint8_t* head = &framing_[10 + b * 5];
        const size_t from = b * kStoredBlock, n = std::min(kStoredBlock, rowBytes - from);
        // 1 marks the last block; length and complement follow, low byte first: 4465 bytes give 01
        // 71 11 8E EE.
        head[0] = b + 1 == blocks ? 1 : 0;
        head[1] = static_cast<uint8_t>(n);
        head[2] = static_cast<uint8_t>(n >> 8);
        head[3] = static_cast<uint8_t>(~n);
        head[4] = static_cast<uint8_t>(~n >> 8);
        pieces_.push_back({head, 5});
        pieces_.push_back({rows + from, n});
        lastRowPiece_ = pieces_.size() - 1;
    }
    const size_t tail = 10 + blocks * 5;
    std::memcpy(&framing_[tail + 8 + 4], "IEND", 4);
    pieces_.push_back({&framing_[tail] + (raw ? 4 : 0), raw ? size_t(4) : size_t(8)});
    pieces_.push_back({&framing_[tail + 8], 12});
}

void RepackedPng::Advance(size_t count, uint8_t* out)
{
    while (count > 0 && piece_ < pieces_.size()) {
        const Piece& piece = pieces_[piece_];
        const size_t n = std::min(count, piece.size - offset_);
        if (out) {
            std::memcpy(out, piece.bytes + offset_, n);
            out += n;
        }
        count -= n;
        offset_ += n;
        if (offset_ == piece.size) {
            // The last row bytes were copied or skipped just above, and the position never returns
            // to them.
            if (piece_ == lastRowPiece_)
                rows_.reset();
            ++piece_;
            offset_ = 0;
        }
    }
}

size_t RepackedPng::Read(uint8_t* out, size_t count)
{
    size_t done = 0;
    while (done < count && !AtEnd()) {
        const size_t n = std::min(count - done, pieces_[piece_].size - offset_);
        Advance(n, out + done);
        done += n;
    }
    return done;
}

void RepackedPng::Skip(size_t count) { Advance(count, nullptr); }

}  // namespace picture
