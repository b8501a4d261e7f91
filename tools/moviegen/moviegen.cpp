// moviegen: encodes small Ogg/Theora movies with libtheora's encoder, for test
// fixtures, benchmarks and demo data. Frames carry their index as brightness
// (top-left block luma 16 + 3 × (index mod 64)), each frame is one Ogg page,
// and broken variants are cut or altered from good files.
//
//   moviegen set <dir>         the whole fixture set of the video tests
//   moviegen movie <file> <width> <height> <frames> [--fps N/D] [--keyint K]
//            [--alpha] [--vorbis] [--vorbis-first] [--pattern index|moving]
//            [--trailing-zeros N]   N zero bytes after the movie
//            [--comments N]         a Theora comment header of N empty comments
//            [--comment-bytes N]    a Theora comment header of one comment of N bytes
//            [--first-packet-bytes N]  the first frame's packet padded with zeros to N bytes
#include <ogg/ogg.h>
#include <theora/theoraenc.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Builds movies in memory as Ogg pages and writes them to disk in one go. The command line or the
// fixture set fills a MovieOptions, which makeMovie passes to encodeMovie: that draws each frame,
// runs it through the Theora encoder and appends the resulting pages to a Bytes buffer for
// writeFile. Headers must go out before frames, and the first page of each stream before all other
// pages. Broken variants either alter header packets before libogg pages them, or are slices of a
// finished movie.
typedef std::vector<unsigned char> Bytes;

// The defaults alone describe a valid movie of 64x48 with 10 frames at 25 fps, so callers set only
// what differs. Zero or false turns a variant off.
struct MovieOptions
{
    int width = 64;           // shown picture width (the encoded frame is twice as wide with alpha)
    int height = 48;
    int frames = 10;
    unsigned fpsNum = 25;
    unsigned fpsDen = 1;
    // Longest distance between key frames, in frames.
    unsigned keyint = 16;
    bool alpha = false;
    bool vorbis = false;
    bool vorbisFirst = false;
    bool moving = false;      // a busy moving picture instead of the index code
    // Broken variants: header pages each on their own page with the comment
    // page left out, or a setup header cut short.
    bool dropCommentPage = false;
    // The packet is cut before paging, so its page is still well formed and the damage shows only
    // when the header is decoded.
    bool cutSetupHeader = false;
    // Nonzero: the identification header claims frames and pictures of this
    // size per side, while the frames stay encoded at the real size.
    int declaredSide = 0;
    // Bytes of zeros written after the movie's last page.
    long trailingZeros = 0;
    // Nonzero: the Theora comment header holds this many empty comments, or
    // one comment of this many bytes.
    long comments = 0;
    // Used only while `comments` is zero.
    long commentBytes = 0;
    // Nonzero: the first frame's packet, padded with zeros to this size.
    long firstPacketBytes = 0;
};

// Writes `value` big-endian into `bytes` bytes at `at`, as Theora's headers store numbers.
void putBigEndian(Bytes& packet, size_t at, unsigned value, int bytes)
{
    // Fills from the last byte backwards, lowest byte first: 4096 in 3 bytes becomes 00 10 00.
    // Higher bits that do not fit are dropped.
    for (int i = bytes - 1; i >= 0; --i, value >>= 8)
        packet[at + i] = static_cast<unsigned char>(value);
}

// Copies the page out at once, because libogg's page pointers refer to the stream's own memory and
// hold only until the next call on that stream.
void appendPage(Bytes& out, const ogg_page& page)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

// Encodes the samples written so far and appends every full page of them.
void writeVorbisPages(vorbis_dsp_state& vd, vorbis_block& vb, ogg_stream_state& vo, ogg_page& og, Bytes& out)
{
    // Yields a block only when enough samples have gathered; the rest waits for more samples or
    // for the end signal.
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
        // No packet is taken here: the bitrate manager receives the block and hands out the
        // packets below.
        vorbis_analysis(&vb, nullptr);
        vorbis_bitrate_addblock(&vb);
        ogg_packet ap;
        while (vorbis_bitrate_flushpacket(&vd, &ap)) {
            ogg_stream_packetin(&vo, &ap);
            // Takes pages only once libogg considers them full. A partly filled page stays in the
            // stream, so callers must flush it at the end.
            while (ogg_stream_pageout(&vo, &og) > 0)
                appendPage(out, og);
        }
    }
}

// Luma of the index code for frame i.
int indexLuma(int i)
{
    // Frame 5 gives 31, frame 63 gives 205, and frame 64 starts again at 16. The peak stays below
    // the 235 of the moving square.
    return 16 + 3 * (i % 64);
}

// Overwrites all three planes completely, so the same buffers serve for every frame. frameW and
// frameH are the encoded size, multiples of 16, which keeps the halved chroma sizes exact.
void drawFrame(const MovieOptions& o, int index, std::vector<unsigned char>& y, std::vector<unsigned char>& u,
               std::vector<unsigned char>& v, int frameW, int frameH)
{
    const int cw = frameW / 2;
    // 128 is neutral chroma, which makes the index picture grey.
    std::fill(u.begin(), u.end(), 128);
    std::fill(v.begin(), v.end(), 128);
    if (o.moving) {
        for (int row = 0; row < frameH; ++row)
            for (int x = 0; x < frameW; ++x) {
                // Each frame shifts the pattern 4 pixels to the left and 3 rows down.
                double s = std::sin((x + 4.0 * index) / 40.0) * std::cos((row - 3.0 * index) / 30.0);
                // The product stays within -1 to 1, so luma lies between 26 and 226 and needs no
                // clamping.
                y[row * frameW + x] = static_cast<unsigned char>(126 + 100 * s);
            }
        for (int row = 0; row < frameH / 2; ++row)
            for (int x = 0; x < cw; ++x) {
                u[row * cw + x] = static_cast<unsigned char>(128 + 40 * std::sin((x + index) / 25.0));
                v[row * cw + x] = static_cast<unsigned char>(128 + 40 * std::cos((row + index) / 20.0));
            }
        return;
    }
    const int pictureW = o.width;
    for (int row = 0; row < frameH; ++row)
        for (int x = 0; x < frameW; ++x) {
            unsigned char value = static_cast<unsigned char>(indexLuma(index));
            // With alpha and a width of 64, columns 64 to 95 become 16 and columns 96 to 127
            // become 235. Without alpha only padding lies here: at width 72 the columns 72 to 79
            // become 16.
            if (x >= pictureW)
                value = (x - pictureW) < pictureW / 2 ? 16 : 235;  // the mask: transparent, then opaque
            y[row * frameW + x] = value;
        }
    // A bright square moving along the bottom rows gives the encoder inter frames.
    if (o.height >= 32 && pictureW >= 32) {
        // At width 64 the position runs 0, 4, up to 44 and is back at 0 in frame 12. The minimum
        // height of 32 keeps the square below the first 16 rows, so it never covers the top-left
        // block that carries the index.
        int bx = (index * 4) % (pictureW - 16);
        for (int row = o.height - 16; row < o.height; ++row)
            for (int x = bx; x < bx + 16; ++x)
                y[row * frameW + x] = 235;
    }
}

// Appends to `out` and returns false when an encoder cannot be set up or refuses a frame. `out`
// may then hold part of a movie, so callers write it only on success.
bool encodeMovie(const MovieOptions& o, Bytes& out)
{
    const int shownW = o.alpha ? o.width * 2 : o.width;
    th_info ti;
    th_info_init(&ti);
    // Theora codes whole 16-pixel blocks, so sizes are rounded up: 72 becomes 80, 48 stays. The
    // picture size below keeps the real value, which tells players to crop the padding.
    ti.frame_width = (shownW + 15) & ~15;
    ti.frame_height = (o.height + 15) & ~15;
    ti.pic_width = shownW;
    ti.pic_height = o.height;
    ti.pic_x = 0;
    ti.pic_y = 0;
    ti.fps_numerator = o.fpsNum;
    ti.fps_denominator = o.fpsDen;
    ti.aspect_numerator = 1;
    ti.aspect_denominator = 1;
    ti.colorspace = TH_CS_UNSPECIFIED;
    // Chroma has half the width and half the height; the plane sizes below and drawFrame rely on
    // this.
    ti.pixel_fmt = TH_PF_420;
    // Without a target bitrate the encoder works to the fixed quality, on a scale from 0 to 63.
    ti.target_bitrate = 0;
    ti.quality = 56;
    th_enc_ctx* enc = th_encode_alloc(&ti);
    if (!enc)
        return false;
    ogg_uint32_t keyint = o.keyint;
    // Passed by pointer to a local copy, since the encoder writes back the interval it settled on.
    th_encode_ctl(enc, TH_ENCCTL_SET_KEYFRAME_FREQUENCY_FORCE, &keyint, sizeof(keyint));

    ogg_stream_state to, vo;
    // The serial numbers must differ, as readers tell the interleaved streams apart by them.
    ogg_stream_init(&to, 0x7e0a);
    ogg_stream_init(&vo, 0x50b0);
    vorbis_info vi;
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_comment vc;
    const int rate = 22050;
    // Without sound these structs stay uninitialised, so every later use sits behind the same
    // test.
    if (o.vorbis) {
        vorbis_info_init(&vi);
        if (vorbis_encode_init_vbr(&vi, 1, rate, 0.1f) != 0)
            return false;
        vorbis_comment_init(&vc);
        // The analysis state keeps a pointer to `vi`, which therefore has to outlive it.
        vorbis_analysis_init(&vd, &vi);
        vorbis_block_init(&vd, &vb);
    }

    th_comment tc;
    th_comment_init(&tc);
    ogg_packet op;
    ogg_page og;
    std::vector<ogg_packet> theoraHeaders;
    std::vector<Bytes> headerCopies;
    while (th_encode_flushheader(enc, &tc, &op) > 0) {
        // The packet's memory belongs to the encoder and may be reused by the next call, so the
        // bytes are copied.
        headerCopies.push_back(Bytes(op.packet, op.packet + op.bytes));
        theoraHeaders.push_back(op);
    }
    // Repoints the packets at the copies, which the variants below can then alter freely.
    for (size_t i = 0; i < theoraHeaders.size(); ++i)
        theoraHeaders[i].packet = headerCopies[i].data();
    // Theora has three headers: identification, comment and setup. Eight bytes leave the setup
    // header's 7-byte type and name mark plus a single byte of data.
    if (o.cutSetupHeader && theoraHeaders.size() == 3)
        theoraHeaders[2].bytes = 8;
    if ((o.comments > 0 || o.commentBytes > 0) && theoraHeaders.size() == 3) {
        // `comments` = 3 gives three entries of length 0; `commentBytes` = 1000 alone gives one
        // entry of 1000 bytes.
        const long count = o.comments > 0 ? o.comments : 1;
        const long length = o.comments > 0 ? 0 : o.commentBytes;
        Bytes& comment = headerCopies[1];
        // Packet type and name, then the vendor string's length and its four bytes. Unlike the
        // identification header, this one stores lengths and counts little-endian: a count of 300
        // is written 2C 01 00 00.
        comment.assign({0x81, 't', 'h', 'e', 'o', 'r', 'a', 4, 0, 0, 0, 'V', 'e', 'y', 'l'});
        for (int i = 0; i < 4; ++i)
            comment.push_back(static_cast<unsigned char>(static_cast<unsigned long>(count) >> (8 * i)));
        comment.reserve(comment.size() + static_cast<size_t>(count) * (4 + length));
        for (long c = 0; c < count; ++c) {
            for (int i = 0; i < 4; ++i)
                comment.push_back(static_cast<unsigned char>(static_cast<unsigned long>(length) >> (8 * i)));
            comment.insert(comment.end(), static_cast<size_t>(length), 'c');
        }
        // The rebuilt buffer may have moved and has a new size, so both fields must be set again.
        theoraHeaders[1].packet = comment.data();
        theoraHeaders[1].bytes = static_cast<long>(comment.size());
    }
    if (o.declaredSide > 0) {
        // Identification header: frame size in 16-pixel blocks at 10 and 12,
        // picture size at 14 and 17, picture offset at 20 and 21.
        Bytes& id = headerCopies[0];
        // Patched in place, so the packet's pointer and size stay valid. A side of 4096 is 256
        // blocks, stored as 01 00. The page checksum is computed later and covers the changed
        // bytes.
        putBigEndian(id, 10, o.declaredSide / 16, 2);
        putBigEndian(id, 12, o.declaredSide / 16, 2);
        putBigEndian(id, 14, o.declaredSide, 3);
        putBigEndian(id, 17, o.declaredSide, 3);
        // A picture as large as the frame fits only at offset zero.
        id[20] = id[21] = 0;
    }

    // Kept apart because Ogg wants the first pages of all streams ahead of any other page.
    Bytes theoraBos, vorbisBos, theoraRest, vorbisRest;
    ogg_stream_packetin(&to, &theoraHeaders[0]);
    // Flushing now puts the identification header alone on its page, as Theora in Ogg requires.
    while (ogg_stream_flush(&to, &og) > 0)
        appendPage(theoraBos, og);
    for (size_t i = 1; i < theoraHeaders.size(); ++i) {
        ogg_stream_packetin(&to, &theoraHeaders[i]);
        // Flushing after each header gives each its own pages. The comment page is still built, so
        // it uses up a page number before it is discarded, and the file jumps from page 0 to page
        // 2.
        if (o.dropCommentPage) {
            Bytes page;
            while (ogg_stream_flush(&to, &og) > 0)
                appendPage(page, og);
            if (i != 1)
                theoraRest.insert(theoraRest.end(), page.begin(), page.end());
        }
    }
    // Normally the comment and setup headers leave here together. The flush also makes the first
    // frame start on a fresh page.
    while (ogg_stream_flush(&to, &og) > 0)
        appendPage(theoraRest, og);
    if (o.vorbis) {
        ogg_packet id, comment, code;
        vorbis_analysis_headerout(&vd, &vc, &id, &comment, &code);
        ogg_stream_packetin(&vo, &id);
        while (ogg_stream_flush(&vo, &og) > 0)
            appendPage(vorbisBos, og);
        ogg_stream_packetin(&vo, &comment);
        ogg_stream_packetin(&vo, &code);
        // Ends the header pages, so that sound data begins on a new one.
        while (ogg_stream_flush(&vo, &og) > 0)
            appendPage(vorbisRest, og);
    }
    // Only the two first pages swap places; the remaining Theora headers still precede the Vorbis
    // ones.
    if (o.vorbisFirst) {
        out.insert(out.end(), vorbisBos.begin(), vorbisBos.end());
        out.insert(out.end(), theoraBos.begin(), theoraBos.end());
    } else {
        out.insert(out.end(), theoraBos.begin(), theoraBos.end());
        out.insert(out.end(), vorbisBos.begin(), vorbisBos.end());
    }
    out.insert(out.end(), theoraRest.begin(), theoraRest.end());
    out.insert(out.end(), vorbisRest.begin(), vorbisRest.end());

    const int frameW = static_cast<int>(ti.frame_width);
    const int frameH = static_cast<int>(ti.frame_height);
    std::vector<unsigned char> y(static_cast<size_t>(frameW) * frameH), u(static_cast<size_t>(frameW / 2) * (frameH / 2)),
        v(u.size());
    MovieOptions drawOptions = o;
    drawOptions.width = o.width;
    long samplesWritten = 0;
    for (int i = 0; i < o.frames; ++i) {
        drawFrame(drawOptions, i, y, u, v, frameW, frameH);
        th_ycbcr_buffer buffer;
        // The planes are passed at the full encoded size, padding included, with no gap between
        // rows.
        buffer[0].width = frameW;
        buffer[0].height = frameH;
        buffer[0].stride = frameW;
        buffer[0].data = y.data();
        for (int p = 1; p < 3; ++p) {
            buffer[p].width = frameW / 2;
            buffer[p].height = frameH / 2;
            buffer[p].stride = frameW / 2;
            buffer[p].data = p == 1 ? u.data() : v.data();
        }
        if (th_encode_ycbcr_in(enc, buffer) != 0)
            return false;
        // The flag on the last frame makes the encoder mark its packet as the end of the stream.
        while (th_encode_packetout(enc, i == o.frames - 1, &op) > 0) {
            // Declared outside the test because `op` may point into it until ogg_stream_packetin
            // has copied the packet.
            Bytes padded;
            // Only enlarges: a 900-byte packet with a setting of 5000 gains 4100 zeros, while a
            // setting of 500 changes nothing.
            if (i == 0 && o.firstPacketBytes > op.bytes) {
                padded.assign(op.packet, op.packet + op.bytes);
                padded.resize(static_cast<size_t>(o.firstPacketBytes), 0);
                op.packet = padded.data();
                op.bytes = o.firstPacketBytes;
            }
            ogg_stream_packetin(&to, &op);
            // A page holds at most 65025 bytes of body, so a larger packet comes out as several
            // pages.
            while (ogg_stream_flush(&to, &og) > 0)
                appendPage(out, og);
        }
        if (o.vorbis) {
            // The sound of this frame's span: a 440 Hz tone.
            long target = static_cast<long>(static_cast<double>(i + 1) * rate * o.fpsDen / o.fpsNum);
            // Counting from the total keeps rounding from adding up. At 25 fps each frame gets 882
            // samples; at 30000/1001 the first gets 735 and the second 736.
            int count = static_cast<int>(target - samplesWritten);
            float** pcm = vorbis_analysis_buffer(&vd, count);
            // The phase follows the total sample position, so the tone runs on without a break
            // between frames.
            for (int s = 0; s < count; ++s)
                pcm[0][s] = 0.3f * static_cast<float>(std::sin(2 * M_PI * 440.0 * (samplesWritten + s) / rate));
            vorbis_analysis_wrote(&vd, count);
            samplesWritten = target;
            // A count of zero signals the end of the sound. It must come before the last
            // writeVorbisPages, which then drains the remaining blocks.
            if (i == o.frames - 1)
                vorbis_analysis_wrote(&vd, 0);
            writeVorbisPages(vd, vb, vo, og, out);
            if (i == o.frames - 1)
                while (ogg_stream_flush(&vo, &og) > 0)
                    appendPage(out, og);
        }
    }
    th_encode_free(enc);
    th_comment_clear(&tc);
    th_info_clear(&ti);
    ogg_stream_clear(&to);
    ogg_stream_clear(&vo);
    // Cleared in reverse order of use, with the info last because the analysis state refers to it.
    if (o.vorbis) {
        vorbis_block_clear(&vb);
        vorbis_dsp_clear(&vd);
        vorbis_comment_clear(&vc);
        vorbis_info_clear(&vi);
    }
    return true;
}

// Only a Vorbis stream: an Ogg file that is no Theora movie.
bool encodeAudioOnly(Bytes& out)
{
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 1, 22050, 0.1f) != 0)
        return false;
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state vo;
    ogg_stream_init(&vo, 0x50b0);
    ogg_packet id, comment, code;
    ogg_page og;
    vorbis_analysis_headerout(&vd, &vc, &id, &comment, &code);
    ogg_stream_packetin(&vo, &id);
    ogg_stream_packetin(&vo, &comment);
    ogg_stream_packetin(&vo, &code);
    // One flush loop is enough: libogg closes the first page after the first packet by itself, so
    // the identification header still stands alone.
    while (ogg_stream_flush(&vo, &og) > 0)
        appendPage(out, og);
    // Half a second of sound, 11025 samples.
    const int count = 22050 / 2;
    float** pcm = vorbis_analysis_buffer(&vd, count);
    for (int s = 0; s < count; ++s)
        pcm[0][s] = 0.3f * static_cast<float>(std::sin(2 * M_PI * 440.0 * s / 22050));
    vorbis_analysis_wrote(&vd, count);
    // Signals the end, so the call below also encodes the tail.
    vorbis_analysis_wrote(&vd, 0);
    writeVorbisPages(vd, vb, vo, og, out);
    while (ogg_stream_flush(&vo, &og) > 0)
        appendPage(out, og);
    ogg_stream_clear(&vo);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return true;
}

// Length of the first Ogg page of a file.
size_t firstPageLength(const Bytes& file)
{
    // An Ogg page header has 27 fixed bytes. A shorter file has no complete one, so all of it
    // counts as the first page.
    if (file.size() < 27)
        return file.size();
    // The last fixed byte counts the segments. Their sizes follow, one byte each, and add up to
    // the body: one segment of 42 bytes makes 27 + 1 + 42 = 70.
    size_t segments = file[26];
    size_t length = 27 + segments;
    for (size_t i = 0; i < segments && 27 + i < file.size(); ++i)
        length += file[27 + i];
    // Never more than the file holds, so the caller can use the result as an end position.
    return length < file.size() ? length : file.size();
}

bool writeFile(const std::string& path, const Bytes& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "moviegen: cannot write %s\n", path.c_str());
        return false;
    }
    // An empty file skips fwrite, since data() may be null then.
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that the file is closed even after a failed write. Buffered bytes may
    // reach the disk only here, so its result counts too.
    ok = std::fclose(f) == 0 && ok;
    if (!ok)
        std::fprintf(stderr, "moviegen: writing %s failed\n", path.c_str());
    return ok;
}

bool makeMovie(const std::string& path, const MovieOptions& o)
{
    Bytes bytes;
    if (!encodeMovie(o, bytes)) {
        std::fprintf(stderr, "moviegen: encoding %s failed\n", path.c_str());
        return false;
    }
    // With the default of zero the size does not change.
    bytes.resize(bytes.size() + static_cast<size_t>(o.trailingZeros), 0);
    return writeFile(path, bytes);
}

// Goes on after a failed write and reports failure at the end, because `&=` does not
// short-circuit. The directory must already exist, as nothing here creates it.
bool makeSet(std::string dir)
{
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    bool ok = true;
    MovieOptions tiny;  // 16x16, 10 frames at 25 fps: below 4096 bytes
    tiny.width = tiny.height = 16;
    ok &= makeMovie(dir + "small.ogv", tiny);

    MovieOptions small;  // 64x48, 10 frames at 25 fps
    MovieOptions index = small;  // 250 frames: 10 s, key frames every 16
    index.frames = 250;
    Bytes indexBytes;
    // Encoded here rather than through makeMovie because the truncated files below are cut from
    // these bytes.
    ok &= encodeMovie(index, indexBytes) && writeFile(dir + "index.ogv", indexBytes);

    MovieOptions ntsc = small;
    ntsc.frames = 30;
    // 30000/1001 is about 29.97 fps, a rate whose frame times are not whole milliseconds.
    ntsc.fpsNum = 30000;
    ntsc.fpsDen = 1001;
    ok &= makeMovie(dir + "ntsc.ogv", ntsc);

    MovieOptions odd = small;  // 72 wide: an encoded frame of 80 with padding on the right
    odd.width = 72;
    ok &= makeMovie(dir + "odd.ogv", odd);

    MovieOptions alpha = small;
    alpha.alpha = true;
    ok &= makeMovie(dir + "alpha.ogv", alpha);

    MovieOptions av = small;
    av.frames = 25;
    av.vorbis = true;
    ok &= makeMovie(dir + "av.ogv", av);
    // The same movie as av.ogv except for the order of the two first pages.
    av.vorbisFirst = true;
    ok &= makeMovie(dir + "av_vorbis_first.ogv", av);

    Bytes audioOnly;
    ok &= encodeAudioOnly(audioOnly) && writeFile(dir + "audio_only.ogv", audioOnly);

    MovieOptions gap = small;
    gap.dropCommentPage = true;
    ok &= makeMovie(dir + "header_gap.ogv", gap);

    MovieOptions badSetup = small;
    badSetup.cutSetupHeader = true;
    ok &= makeMovie(dir + "bad_setup.ogv", badSetup);

    MovieOptions huge = tiny;  // a 16x16 movie whose header claims 4096x4096
    huge.declaredSide = 4096;
    ok &= makeMovie(dir + "huge_frame.ogv", huge);

    ok &= writeFile(dir + "empty.ogv", Bytes());
    // Twenty bytes end inside the first page's 27-byte header.
    ok &= writeFile(dir + "tiny.ogv", Bytes(indexBytes.begin(), indexBytes.begin() + 20));
    // Holds the complete identification header page and nothing after it.
    ok &= writeFile(dir + "truncated_bos.ogv",
                    Bytes(indexBytes.begin(), indexBytes.begin() + firstPageLength(indexBytes)));
    // The cut lands wherever half the size falls, regardless of page borders.
    ok &= writeFile(dir + "truncated_half.ogv", Bytes(indexBytes.begin(), indexBytes.begin() + indexBytes.size() / 2));
    Bytes noise(5000);
    // A fixed start value makes the noise identical on every run. The bytes come from bits 16 to
    // 23, because the low bits of such a generator repeat after short periods.
    unsigned state = 12345;
    for (unsigned char& b : noise) {
        state = state * 214013u + 2531011u;
        b = static_cast<unsigned char>(state >> 16);
    }
    ok &= writeFile(dir + "random.ogv", noise);
    return ok;
}

// Returns the exit code for a wrong command line, so main can return the call directly. Failed
// work exits with 1 instead.
int usage()
{
    std::fprintf(stderr,
                 "usage: moviegen set <dir>\n"
                 "       moviegen movie <file> <width> <height> <frames> [--fps N/D] [--keyint K]\n"
                 "                [--alpha] [--vorbis] [--vorbis-first] [--pattern index|moving]\n"
                 "                [--trailing-zeros N] [--comments N] [--comment-bytes N]\n"
                 "                [--first-packet-bytes N]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "set") == 0)
        return makeSet(argv[2]) ? 0 : 1;
    if (argc < 6 || std::strcmp(argv[1], "movie") != 0)
        return usage();
    MovieOptions o;
    o.width = std::atoi(argv[3]);
    o.height = std::atoi(argv[4]);
    o.frames = std::atoi(argv[5]);
    // atoi gives 0 for text that is no number, so the lower bounds reject that as well. The width
    // limit applies to the shown picture; alpha doubles the encoded one.
    if (o.width < 16 || o.height < 16 || o.width > 4096 || o.height > 4096 || o.frames < 1)
        return usage();
    for (int i = 6; i < argc; ++i) {
        std::string arg = argv[i];
        // An option that lacks its value matches none of the value branches and ends in the usage
        // text.
        bool hasValue = i + 1 < argc;
        if (arg == "--fps" && hasValue) {
            // Both parts are required: "30000/1001" and "25/1" pass, a plain "25" does not.
            if (std::sscanf(argv[++i], "%u/%u", &o.fpsNum, &o.fpsDen) != 2 || o.fpsNum == 0 || o.fpsDen == 0)
                return usage();
        } else if (arg == "--keyint" && hasValue) {
            o.keyint = static_cast<unsigned>(std::atoi(argv[++i]));
            if (o.keyint < 1)
                return usage();
        } else if (arg == "--alpha") {
            o.alpha = true;
        } else if (arg == "--vorbis") {
            o.vorbis = true;
        } else if (arg == "--vorbis-first") {
            // Implies --vorbis, since the order matters only when there is a sound stream.
            o.vorbis = o.vorbisFirst = true;
        } else if (arg == "--trailing-zeros" && hasValue) {
            o.trailingZeros = std::atol(argv[++i]);
        } else if (arg == "--comments" && hasValue) {
            o.comments = std::atol(argv[++i]);
        } else if (arg == "--comment-bytes" && hasValue) {
            o.commentBytes = std::atol(argv[++i]);
        } else if (arg == "--first-packet-bytes" && hasValue) {
            o.firstPacketBytes = std::atol(argv[++i]);
            if (o.trailingZeros < 0 || o.trailingZeros > (1L << 30))
                return usage();
        } else if (arg == "--pattern" && hasValue) {
            std::string pattern = argv[++i];
            if (pattern != "index" && pattern != "moving")
                return usage();
            o.moving = pattern == "moving";
        } else {
            return usage();
        }
    }
    return makeMovie(argv[2], o) ? 0 : 1;
}
