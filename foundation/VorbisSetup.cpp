/*
 * Walks the codebooks of a Vorbis setup packet bit by bit without building them, adding up the
 * memory libvorbis would need. Bits holds the read position, and readBook moves it through one
 * book while adding to a running total, so each book must start where the last one ended. The
 * first malformed book ends the walk, and what was counted by then is still returned.
 */
#include "foundation/VorbisSetup.h"

#include <climits>
#include <cstring>

namespace ph {
namespace {

// libvorbis' bit reader: least significant bit first; a read past the end fails.
class Bits {
public:
    Bits(const uint8_t* data, size_t size) : data_(data), bits_(uint64_t(size) * 8) {}

    bool read(int count, uint64_t& value)
    {
        // at_ never passes bits_, so the subtraction cannot wrap. A failed read moves nothing and
        // leaves value as it was; a count of 0 succeeds with 0.
        if (count < 0 || uint64_t(count) > bits_ - at_)
            return false;
        value = 0;
        for (int i = 0; i < count; ++i, ++at_)
            value |= uint64_t((data_[at_ >> 3] >> (at_ & 7)) & 1) << i;
        return true;
    }
    bool skip(uint64_t count)
    {
        if (count > bits_ - at_)
            return false;
        at_ += count;
        return true;
    }
    uint64_t left() const { return bits_ - at_; }

private:
    const uint8_t* data_;
    uint64_t bits_;
    uint64_t at_ = 0;
};

int ilog(uint64_t v)
{
    int bits = 0;
    for (; v; v >>= 1)
        ++bits;
    return bits;
}

// The greatest v with v^dim <= entries, by integers, as libvorbis finds it.
uint64_t maptype1Values(uint64_t entries, uint64_t dim)
{
    if (entries < 1 || dim < 1)
        return 0;
    uint64_t low = 1, high = entries;
    while (low < high) {
        // Rounding up lets low = mid advance when two candidates remain. For 10 entries and dim 2
        // it tries 6, 3 and 4, then settles on 3.
        const uint64_t mid = low + (high - low + 1) / 2;
        uint64_t acc = 1;
        bool over = false;
        for (uint64_t i = 0; i < dim && !over; ++i) {
            // Tested by division before multiplying, so acc never exceeds entries.
            if (acc > entries / mid)
                over = true;
            else
                acc *= mid;
        }
        if (over || acc > entries)
            high = mid - 1;
        else
            low = mid;
    }
    return low;
}

constexpr uint64_t kEntryBytes = 10;
constexpr uint64_t kValueBytes = 4;

// One book, as vorbis_staticbook_unpack reads it; false where libvorbis stops.
bool readBook(Bits& bits, uint64_t& cost)
{
    uint64_t sync, dim, entries, ordered;
    if (!bits.read(24, sync) || sync != 0x564342 || !bits.read(16, dim) || !bits.read(24, entries))
        return false;
    // Keeps entries * dim below 2^24, so the products further down cannot overflow.
    if (ilog(dim) + ilog(entries) > 24 || !bits.read(1, ordered))
        return false;
    if (ordered) {
        uint64_t length;
        if (!bits.read(5, length))
            return false;
        cost += entries * kEntryBytes;
        for (uint64_t i = 0, l = length + 1; i < entries; ++l) {
            uint64_t count;
            // count is how many entries have length l, at most 2^l: at l = 1, 2 passes and 3
            // fails. l is tested before it is used as a shift.
            if (!bits.read(ilog(entries - i), count) || l > 32 || count > entries - i ||
                (count > 0 && ((count - 1) >> (l - 1)) > 1))
                return false;
            i += count;
        }
    } else {
        uint64_t sparse;
        cost += entries * kEntryBytes;
        if (!bits.read(1, sparse) || (entries * (sparse ? 1 : 5) + 7) / 8 > bits.left() / 8)
            return false;
        for (uint64_t i = 0; i < entries; ++i) {
            uint64_t used = 1;
            if ((sparse && !bits.read(1, used)) || (used && !bits.skip(5)))
                return false;
        }
    }
    uint64_t maptype;
    if (!bits.read(4, maptype))
        return false;
    if (maptype == 0)
        return true;
    if (maptype > 2)
        return false;
    uint64_t skipped, quantBits, sequence;
    if (!bits.read(32, skipped) || !bits.read(32, skipped) || !bits.read(4, quantBits) || !bits.read(1, sequence))
        return false;
    const uint64_t values = maptype == 1 ? maptype1Values(entries, dim) : entries * dim;
    if ((values * (quantBits + 1) + 7) / 8 > bits.left() / 8)
        return false;
    // Charged for every entry and dimension even when maptype 1 stores fewer values: 100 entries
    // of dim 2 store 10 but cost 800 bytes here.
    cost += entries * dim * kValueBytes;
    return bits.skip(values * (quantBits + 1));
}

}  // namespace

uint64_t vorbisCodebookBytes(const uint8_t* packet, size_t size)
{
    if (size < 7 || std::memcmp(packet, "\x05vorbis", 7) != 0)
        return 0;
    Bits bits(packet + 7, size - 7);
    uint64_t books;
    if (!bits.read(8, books))
        return 0;
    uint64_t cost = 0;
    // books is one less than the number of books, hence <=.
    for (uint64_t i = 0; i <= books && readBook(bits, cost); ++i) {
    }
    return cost;
}

}  // namespace ph
