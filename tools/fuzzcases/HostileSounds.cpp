/*
 * Makes sound files that state extreme sizes, rates or positions, mostly by encoding a sine tone
 * with libsndfile in memory and then altering the bytes. EncodedSound supplies the valid file.
 * Most Ogg cases split it into pages, and those that change headers take out the two packets after
 * the first page, replace or extend them, and lay them into pages again with new numbers and check
 * sums. The WAV, FLAC, MP3 and CAF cases patch or insert bytes where the format expects them.
 * HostileSoundFiles lists the cases, with lambdas that do this work when called.
 */
#include "HostileSounds.h"

#include <ogg/ogg.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace test {
namespace {

// libsndfile writing into memory.
struct MemoryFile {
    std::string bytes;
    // May lie past the end of `bytes` after a seek: a read there gives 0, and a write fills the
    // gap with zeros.
    sf_count_t position = 0;

    // The callbacks are static and find their object through `self`, because SF_VIRTUAL_IO takes
    // plain function pointers and one user pointer.
    static sf_count_t length(void* self) { return sf_count_t(static_cast<MemoryFile*>(self)->bytes.size()); }
    static sf_count_t tell(void* self) { return static_cast<MemoryFile*>(self)->position; }
    static sf_count_t seek(sf_count_t offset, int whence, void* self)
    {
        MemoryFile& f = *static_cast<MemoryFile*>(self);
        const sf_count_t base = whence == SEEK_CUR ? f.position : whence == SEEK_END ? sf_count_t(f.bytes.size()) : 0;
        f.position = base + offset;
        return f.position;
    }
    static sf_count_t read(void* out, sf_count_t count, void* self)
    {
        MemoryFile& f = *static_cast<MemoryFile*>(self);
        // Clamped so that a position past the end leaves nothing to read instead of a negative
        // count.
        const sf_count_t left = std::max<sf_count_t>(0, sf_count_t(f.bytes.size()) - f.position);
        const sf_count_t n = std::min(count, left);
        std::memcpy(out, f.bytes.data() + f.position, size_t(n));
        f.position += n;
        return n;
    }
    static sf_count_t write(const void* in, sf_count_t count, void* self)
    {
        MemoryFile& f = *static_cast<MemoryFile*>(self);
        // Grows only when the write passes the end; a write further back, as when a header is
        // completed at the close, keeps the bytes after it.
        if (size_t(f.position + count) > f.bytes.size())
            f.bytes.resize(size_t(f.position + count));
        std::memcpy(&f.bytes[size_t(f.position)], in, size_t(count));
        f.position += count;
        return count;
    }
};

// Overwrites four bytes in place, low byte first, so the string must already reach at + 4.
void putLe32(std::string& s, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + i] = char(v >> (8 * i));
}

uint32_t le32(const std::string& s, size_t at)
{
    // Goes from the high byte down; the cast to uint8_t keeps bytes from 0x80 up from bringing
    // their sign along.
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | uint8_t(s[at + i]);
    return v;
}

std::string le32Bytes(uint32_t v)
{
    std::string s(4, '\0');
    putLe32(s, 0, v);
    return s;
}

// Sets a page's check sum after a change.
void checksum(std::string& page)
{
    // Byte 26 counts the lacing bytes, which follow the 27 fixed ones, and the body starts after
    // them. ogg_page only points into `page`, so libogg writes the sum there, in bytes 22 to 25.
    const size_t header = 27 + uint8_t(page[26]);
    ogg_page p;
    p.header = reinterpret_cast<unsigned char*>(&page[0]);
    p.header_len = long(header);
    p.body = reinterpret_cast<unsigned char*>(&page[header]);
    p.body_len = long(page.size() - header);
    ogg_page_checksum_set(&p);
}

// Lays out one page: flags at byte 5, granule position at 6, serial at 14, sequence at 18, check
// sum at 22, count of lacing bytes at 26. That count is one byte, so `lacing` may hold at most
// 255. The check sum comes last because it covers all the rest.
std::string makePage(uint8_t flags, int64_t granule, uint32_t serial, uint32_t sequence, const std::string& lacing,
                     const std::string& body)
{
    std::string page = std::string("OggS", 4) + '\0' + char(flags) + std::string(8, '\0') + le32Bytes(serial) +
                       le32Bytes(sequence) + std::string(4, '\0') + char(lacing.size()) + lacing + body;
    // Casting to uint64_t first gives a negative position its two's complement bits in both
    // halves: -1 becomes eight bytes of 0xFF.
    putLe32(page, 6, uint32_t(uint64_t(granule)));
    putLe32(page, 10, uint32_t(uint64_t(granule) >> 32));
    checksum(page);
    return page;
}

struct Packet {
    std::string bytes;
    int64_t granule;
};

// The packets laid into pages of at most 255 pieces, the last page flushed.
// A page takes the granule position of the last packet it ends, -1 when it
// ends none.
std::vector<std::string> paginate(const std::vector<Packet>& packets, uint32_t serial, uint32_t& sequence, uint8_t flags)
{
    // `sequence` is the caller's own counter and moves on by one a page, so several calls can
    // number one stream.
    std::vector<std::string> pages;
    std::string lacing, body;
    int64_t granule = -1;
    bool continued = false;
    auto flush = [&](bool packetOpen) {
        pages.push_back(makePage(uint8_t(flags | (continued ? 1 : 0)), granule, serial, sequence++, lacing, body));
        // The caller's flags go to the first page alone.
        flags = 0;
        lacing.clear();
        body.clear();
        granule = -1;
        continued = packetOpen;
    };
    for (const Packet& packet : packets) {
        size_t at = 0;
        for (;;) {
            if (lacing.size() == 255)
                flush(true);
            // A piece of 255 says the packet goes on and a shorter one ends it: 600 bytes give
            // 255, 255, 90, and 510 give 255, 255, 0. An empty packet still takes one piece of 0.
            const size_t piece = std::min<size_t>(255, packet.bytes.size() - at);
            lacing += char(piece);
            body.append(packet.bytes, at, piece);
            at += piece;
            if (piece < 255)
                break;
        }
        granule = packet.granule;
    }
    if (!lacing.empty())
        flush(false);
    return pages;
}

uint32_t pageSerial(const std::string& page) { return le32(page, 14); }

// The check sum covers the sequence number, so it has to be set again or libogg would pass over
// the page.
void setSequence(std::string& page, uint32_t sequence)
{
    putLe32(page, 18, sequence);
    checksum(page);
}

// The packets that the pages [from, to) hold, assuming they end whole.
std::vector<Packet> packetsOf(const std::vector<std::string>& pages, size_t from, size_t to)
{
    std::vector<Packet> packets;
    // Kept across pages, because a packet may go on from one page to the next; what is still
    // unfinished at `to` is left out.
    std::string running;
    for (size_t p = from; p < to; ++p) {
        const std::string& page = pages[p];
        const size_t segments = uint8_t(page[26]);
        size_t at = 27 + segments;
        for (size_t i = 0; i < segments; ++i) {
            const size_t piece = uint8_t(page[27 + i]);
            running.append(page, at, piece);
            at += piece;
            if (piece < 255) {
                // The position is set to 0, which header pages carry, as these packets are laid
                // out again as headers.
                packets.push_back({running, 0});
                running.clear();
            }
        }
    }
    return packets;
}

std::string joined(const std::vector<std::string>& pages)
{
    std::string out;
    for (const std::string& page : pages)
        out += page;
    return out;
}

// The stream with its header pages (those after the first whose granule is
// 0) rebuilt from `headers` and `extra` packets after them; later pages are
// renumbered to follow.
// The first page after the headers (whose granule positions are 0).
size_t firstSoundPage(const std::vector<std::string>& pages)
{
    // Starts at 1 because the first page holds the identification header, which stays as it is.
    // When no later page has a position other than 0, the result is pages.size().
    size_t first = 1;
    while (first < pages.size() && le32(pages[first], 6) == 0 && le32(pages[first], 10) == 0)
        ++first;
    return first;
}

// With a decoy, the last header packet is laid first in pages whose check sums
// are wrong (which libogg passes over) and then, under the same page numbers,
// as `headers` have it.
std::string withHeaders(const std::string& ogg, const std::vector<Packet>& headers, const Packet* decoy = nullptr)
{
    std::vector<std::string> pages = OggPageList(ogg);
    const size_t firstSound = firstSoundPage(pages);
    // The first page is kept with its number 0, so the rebuilt headers count from 1.
    uint32_t sequence = 1;
    std::vector<std::string> out = {pages[0]};
    std::vector<Packet> laid = headers;
    if (decoy) {
        // The packets before the last get pages of their own, so that the decoy and the real
        // packet each start a new page and can share page numbers.
        laid.pop_back();
        for (std::string& page : paginate(laid, pageSerial(pages[0]), sequence, 0))
            out.push_back(std::move(page));
        const uint32_t last = sequence;
        for (std::string& page : paginate({*decoy}, pageSerial(pages[0]), sequence, 0)) {
            // Changes one byte of the check sum; a XOR with a value other than 0 cannot leave it
            // as it was.
            page[22] = char(page[22] ^ 0x5A);
            out.push_back(std::move(page));
        }
        // Goes back to the number of the decoy's first page, so a reader that drops the decoy sees
        // no gap.
        sequence = last;
        laid = {headers.back()};
    }
    for (std::string& page : paginate(laid, pageSerial(pages[0]), sequence, 0))
        out.push_back(std::move(page));
    for (size_t p = firstSound; p < pages.size(); ++p) {
        // The new headers may take more or fewer pages than the old ones, and a gap in the numbers
        // would read as lost data.
        setSequence(pages[p], sequence++);
        out.push_back(pages[p]);
    }
    return joined(out);
}

std::vector<Packet> headerPackets(const std::string& ogg)
{
    std::vector<std::string> pages = OggPageList(ogg);
    std::vector<Packet> packets = packetsOf(pages, 1, firstSoundPage(pages));
    // Callers index the result, [0] for the comments and [1] for the setup, so any other count
    // stops here.
    if (packets.size() != 2)
        throw std::runtime_error("an Ogg Vorbis stream whose headers are not two packets after the first page");
    return packets;
}

}  // namespace

std::string EncodedSound(int format, int rate, int channels, int64_t frames)
{
    MemoryFile file;
    // The struct is filled by position: length, seek, read, write, tell.
    SF_VIRTUAL_IO io = {MemoryFile::length, MemoryFile::seek, MemoryFile::read, MemoryFile::write, MemoryFile::tell};
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* sound = sf_open_virtual(&io, SFM_WRITE, &info, &file);
    if (!sound)
        throw std::runtime_error(std::string("libsndfile cannot write this format: ") + sf_strerror(nullptr));
    std::vector<int16_t> block(size_t(1024) * channels);
    for (int64_t done = 0; done < frames;) {
        const int64_t n = std::min<int64_t>(1024, frames - done);
        // A sine of at most 8000, well inside 16 bits, each channel at a multiple of the first
        // one's pitch. done + i runs on from block to block, so the wave has no breaks.
        for (int64_t i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                block[size_t(i * channels + c)] = int16_t(8000 * std::sin(double(done + i) * 0.05 * (c + 1)));
        sf_writef_short(sound, block.data(), n);
        done += n;
    }
    // Closing writes what the encoder still holds and completes the headers, so the bytes are
    // taken only after it.
    sf_close(sound);
    return file.bytes;
}

std::string OggVorbis(int rate, int channels, int64_t frames)
{
    return EncodedSound(SF_FORMAT_OGG | SF_FORMAT_VORBIS, rate, channels, frames);
}

std::vector<std::string> OggPageList(const std::string& ogg)
{
    std::vector<std::string> pages;
    size_t at = 0;
    // Stops at the first place without a whole fixed header that starts with OggS, so bytes after
    // the last page are not in the result.
    while (at + 27 <= ogg.size() && ogg.compare(at, 4, "OggS") == 0) {
        const size_t segments = uint8_t(ogg[at + 26]);
        size_t length = 27 + segments;
        // The second test keeps the reads inside the data when the file ends within the lacing
        // table; the length test below then drops the cut page.
        for (size_t i = 0; i < segments && at + 27 + i < ogg.size(); ++i)
            length += uint8_t(ogg[at + 27 + i]);
        if (at + length > ogg.size())
            break;
        pages.push_back(ogg.substr(at, length));
        at += length;
    }
    return pages;
}

// Replaces the comment packet with a vendor string of six bytes, the count, and the comments, each
// after its own length. Empty comments still cost 4 bytes: 4,000,000 of them make a packet of
// 16,000,022 bytes.
std::string WithVorbisComments(const std::string& ogg, uint32_t comments, uint32_t length)
{
    std::vector<Packet> headers = headerPackets(ogg);
    std::string packet = std::string("\x03vorbis", 7) + le32Bytes(6) + "Veyl  " + le32Bytes(comments);
    const std::string comment = le32Bytes(length) + std::string(length, 'c');
    packet.reserve(packet.size() + size_t(comments) * comment.size() + 1);
    for (uint32_t i = 0; i < comments; ++i)
        packet += comment;
    // Vorbis ends this header with a framing bit that has to be 1.
    packet += '\x01';
    headers[0].bytes = packet;
    return withHeaders(ogg, headers);
}

std::string WithVorbisCodebooks(const std::string& ogg, int books, uint32_t entries, bool behindDecoy)
{
    // Vorbis packs bits from the least significant one up.
    std::string packet("\x05vorbis", 7);
    // Counts the bits after the seven bytes of packet type and name; `put` adds a zero byte when
    // the next bit would pass the end.
    uint64_t bit = 0;
    auto put = [&](uint64_t value, int count) {
        for (int i = 0; i < count; ++i, ++bit) {
            if (bit / 8 >= packet.size() - 7)
                packet += '\0';
            if ((value >> i) & 1)
                packet[7 + bit / 8] = char(packet[7 + bit / 8] | (1 << (bit % 8)));
        }
    };
    // The bits needed to write `entries`, which is the width Vorbis gives the count below:
    // 8,388,607 is 2^23 - 1 and takes 23.
    int lengthBits = 0;
    for (uint32_t v = entries; v; v >>= 1)
        ++lengthBits;
    const int length = std::max(lengthBits, 1);  // enough codes of one length for every entry
    // Stored less one in 8 bits, so `books` may be 1 to 256.
    put(uint64_t(books - 1), 8);
    for (int b = 0; b < books; ++b) {
        put(0x564342, 24);  // sync
        put(1, 16);         // dimensions
        put(entries, 24);
        // The ordered form keeps the packet small, as one count covers all entries: a book of
        // 8,388,607 takes 24 + 16 + 24 + 1 + 5 + 23 + 4 = 97 bits.
        put(1, 1);  // ordered
        put(uint64_t(length - 1), 5);
        put(entries, lengthBits);  // that many entries of the first length
        put(0, 4);                 // no vector lookup
    }
    put(0, 64);
    std::vector<Packet> headers = headerPackets(ogg);
    // Copied before the packet is replaced, so the decoy is the encoder's own setup.
    const Packet decoy = headers[1];
    headers[1].bytes = packet;
    return withHeaders(ogg, headers, behindDecoy ? &decoy : nullptr);
}

std::string WithDataPacket(const std::string& ogg, size_t bytes)
{
    std::vector<Packet> headers = headerPackets(ogg);
    // Follows the setup at once and so is the stream's fourth packet, counting the one on the
    // first page. Its first bit is 0, which marks a sound packet in Vorbis.
    headers.push_back({std::string(bytes, '\0'), 0});
    return withHeaders(ogg, headers);
}

std::string WithLastGranule(const std::string& ogg, int64_t granule)
{
    std::vector<std::string> pages = OggPageList(ogg);
    // `ogg` must hold at least one whole page, since back() needs an element.
    std::string& last = pages.back();
    // A position of -5 becomes FB and seven bytes of FF; 2^62 leaves this half 0 and puts
    // 0x40000000 in the other.
    putLe32(last, 6, uint32_t(uint64_t(granule)));
    putLe32(last, 10, uint32_t(uint64_t(granule) >> 32));
    checksum(last);
    return joined(pages);
}

std::string WithSerial(const std::string& ogg, uint32_t serial)
{
    std::vector<std::string> pages = OggPageList(ogg);
    // Changes every page, since readers tell streams apart by this number and a page left out
    // would belong to another stream.
    for (std::string& page : pages) {
        putLe32(page, 14, serial);
        checksum(page);
    }
    return joined(pages);
}

std::string WavOfRate(int rate, int frames)
{
    // Encoded at an ordinary rate and patched afterwards, so the stated rate need not be one
    // libsndfile would write.
    std::string wav = EncodedSound(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, frames);
    putLe32(wav, 24, uint32_t(rate));            // samples a second
    // Mono at 16 bits is 2 bytes a frame. Both places hold because the format chunk comes first,
    // at byte 12.
    putLe32(wav, 28, uint32_t(rate) * 2);        // bytes a second
    return wav;
}

std::string FlacWithBlock(int type, size_t bytes)
{
    const std::string flac = EncodedSound(SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 22050, 1, 2205);
    // "fLaC", then the stream info block (4 + 34 bytes), marked last or not.
    const size_t info = 4 + 4 + 34;
    std::string header = flac.substr(0, info);
    // The last-block mark has to move to the new block if the stream info carried it, or a decoder
    // would take the new block for sound.
    const bool infoWasLast = uint8_t(header[4]) & 0x80;
    header[4] = char(uint8_t(header[4]) & 0x7F);
    std::string block(4, '\0');
    block[0] = char(type | (infoWasLast ? 0x80 : 0));
    // The size has 24 bits, high byte first: 16,000,000 is F4 24 00, and 16,777,215 is the most it
    // can state.
    block[1] = char(bytes >> 16);
    block[2] = char(bytes >> 8);
    block[3] = char(bytes);
    return header + block + std::string(bytes, '\0') + flac.substr(info);
}

std::string Mp3AfterTag(size_t bytes)
{
    // `bytes` is the whole tag and has to be at least 20, to hold this header and the frame's.
    const size_t frame = bytes - 10;  // the tag's own header is 10 bytes
    std::string tag = std::string("ID3\x03\x00\x00", 6);
    const size_t body = frame;
    // The tag's size is written 7 bits to a byte: for a tag of 2 MiB, 2,097,142 gives 00 7F 7F 76.
    for (int shift = 21; shift >= 0; shift -= 7)
        tag += char((body >> shift) & 0x7F);
    const size_t text = frame - 10;  // a frame header is 10 bytes too
    tag += std::string("TXXX", 4);
    // In version 3 of the tag a frame's size uses all 8 bits of each byte: 2,097,132 gives 00 1F
    // FF EC.
    for (int shift = 24; shift >= 0; shift -= 8)
        tag += char(text >> shift);
    tag += std::string(2, '\0') + std::string(text, '\0');
    return tag + EncodedSound(SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 22050, 1, 22050);
}

std::string AlacWithPacketTable(size_t packets)
{
    const std::string caf = EncodedSound(SF_FORMAT_CAF | SF_FORMAT_ALAC_16, 8000, 1, 8000);
    auto be64 = [](const std::string& bytes, size_t at) {
        uint64_t v = 0;
        for (size_t i = 0; i < 8; ++i)
            v = v << 8 | uint8_t(bytes[at + i]);
        return v;
    };
    auto putBe64 = [](std::string& bytes, size_t at, uint64_t v) {
        for (size_t i = 0; i < 8; ++i)
            bytes[at + i] = char(v >> (56 - 8 * i));
    };
    // Chunks after "caff", its version and flags: a type, a 64-bit size.
    std::string out = caf.substr(0, 8);
    size_t at = 8;
    while (at + 12 <= caf.size()) {
        // A chunk's stated size leaves out its own 12 bytes of type and size.
        std::string chunk = caf.substr(at, size_t(12 + be64(caf, at + 4)));
        at += chunk.size();
        if (chunk.compare(0, 4, "pakt") == 0) {
            // The count of packets, then (past the frame counts) one byte for each.
            putBe64(chunk, 12, be64(chunk, 12) + packets);
            // CAF chunks are linked by their sizes alone, so those after this one need no change
            // once its own size is set again below.
            chunk += std::string(packets, '\x01');
            putBe64(chunk, 4, chunk.size() - 12);
        }
        out += chunk;
    }
    // Fewer than 12 bytes can be left here, too few for another chunk.
    return out + caf.substr(at);
}

// The list is made on the first call and returned by reference; the encoding takes place in the
// lambdas, when a case is asked for.
const std::vector<HostileSoundFile>& HostileSoundFiles()
{
    // Numbers in the expected texts depend on the arguments: 1,342,177,120 is 16 * 8,388,607 * 10,
    // and 16,000,028 is the 16,000,000 added bytes and the 28 the chunk had before.
    static const std::vector<HostileSoundFile> files = {
        {"wav-rate-0.wav", "a WAV stating 0 samples a second: libsndfile closed the descriptor it refused",
         [] { return WavOfRate(0, 100); }, "Cannot open sound file", false},
        {"ogg-last-granule-negative.ogg", "an Ogg Vorbis whose last granule position is -5: the same",
         [] { return WithLastGranule(OggVorbis(44100, 2, 88200), -5); }, "Cannot open sound file", false},
        {"ogg-4000000-comments.ogg", "a 16 MB Ogg Vorbis of 1 s holding 4,000,000 empty comments: 185 MB",
         [] { return WithVorbisComments(OggVorbis(8000, 1, 8000), 4000000, 0); },
         "Ogg header packet 2 is beyond the limit of 1048576 bytes", false},
        {"ogg-codebooks-16x8388607.ogg", "a 10 KB Ogg Vorbis whose setup declares 16 books of 8,388,607 entries: 130 MB",
         [] { return WithVorbisCodebooks(OggVorbis(8000, 1, 8000), 16, (1u << 23) - 1); },
         "its Vorbis codebooks take 1342177120 bytes, beyond the limit of 16777216", false},
        {"ogg-codebooks-behind-a-decoy.ogg", "the same books behind the pages of a setup libogg passes over",
         [] { return WithVorbisCodebooks(OggVorbis(8000, 1, 8000), 16, (1u << 23) - 1, true); },
         "its Vorbis codebooks take 1342177120 bytes, beyond the limit of 16777216", false},
        {"ogg-packet-2mib.ogg", "an Ogg Vorbis whose first sound packet is 2 MiB",
         [] { return WithDataPacket(OggVorbis(8000, 1, 8000), size_t(2) << 20); },
         "Ogg packet 4 is beyond the limit of 1048576 bytes", false},
        {"ogg-chained-8-channels.ogg", "1 s of mono at 8 kHz chained to 1 s of 8 channels at 48 kHz: \"endless\"",
         [] { return OggVorbis(8000, 1, 8000) + WithSerial(OggVorbis(48000, 8, 48000), 0x5eca); },
         "bytes): a chained Ogg stream", true},
        {"ogg-chained-one-serial.ogg", "two chained streams of one serial number",
         [] {
             // Held in a variable so that the serial number is read from the very stream that is
             // returned in front.
             const std::string first = OggVorbis(8000, 1, 8000);
             return first + WithSerial(OggVorbis(48000, 8, 48000), pageSerial(OggPageList(first)[0]));
         },
         "bytes): a chained Ogg stream", true},
        {"ogg-zeros-after.ogg", "2 s of Ogg Vorbis followed by 1 MiB of zeros: \"endless\"",
         [] { return OggVorbis(22050, 2, 44100) + std::string(size_t(1) << 20, '\0'); },
         "bytes): data after the end of its Ogg stream", true},
        {"ogg-granule-2p62.ogg", "an Ogg Vorbis of 1 s whose last granule position claims 2^62 samples",
         [] { return WithLastGranule(OggVorbis(8000, 8, 8000), int64_t(1) << 62); }, "", true},
        {"flac-application-16mb.flac", "a FLAC holding an application block of 16 MB",
         [] { return FlacWithBlock(2, 16000000); }, "FLAC metadata block 2 at byte 42 is 16000000 bytes", false},
        {"mp3-id3v2-2mib.mp3", "an MP3 after an ID3v2 tag of 2 MiB",
         [] { return Mp3AfterTag(size_t(2) << 20); }, "an ID3v2 tag at byte 0 is 2097152 bytes, beyond the limit", false},
        {"caf-alac-16000000-packets.caf", "an ALAC CAF whose packet table lists 16,000,000 more packets: 76 MB",
         [] { return AlacWithPacketTable(16000000); }, "a CAF packet table at byte 88 is 16000028 bytes, beyond the limit",
         false},
    };
    return files;
}

}  // namespace test
