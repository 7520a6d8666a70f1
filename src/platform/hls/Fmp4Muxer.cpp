/*
 * Serializes one AAC track as fragmented MP4 bytes in memory. A local big-endian writer nests
 * boxes: opening one reserves its size field and closing it fills in the byte count, so the two
 * calls must pair up in strict nesting order. The init segment describes the track without holding
 * samples and depends only on the track settings. Media segments carry the frames and advance a
 * sequence number and a decode time kept in the muxer, so they must be made in playback order.
 */
#include "platform/hls/Fmp4Muxer.hpp"

#include <stdexcept>
#include <string_view>
#include <utility>

namespace kelvane {

namespace {

// Big-endian byte writer with nested boxes whose sizes are patched when they close.
class Boxes {
public:
    void u8(std::uint8_t v) { out_.push_back(v); }
    void u16(std::uint16_t v)
    {
        u8(static_cast<std::uint8_t>(v >> 8));
        u8(static_cast<std::uint8_t>(v));
    }
    void u24(std::uint32_t v)
    {
        u8(static_cast<std::uint8_t>(v >> 16));
        u16(static_cast<std::uint16_t>(v));
    }
    void u32(std::uint32_t v)
    {
        u16(static_cast<std::uint16_t>(v >> 16));
        u16(static_cast<std::uint16_t>(v));
    }
    void u64(std::uint64_t v)
    {
        u32(static_cast<std::uint32_t>(v >> 32));
        u32(static_cast<std::uint32_t>(v));
    }
    void tag(std::string_view fourcc)
    {
        for (char c : fourcc) u8(static_cast<std::uint8_t>(c));
    }
    void zeros(std::size_t n) { out_.insert(out_.end(), n, 0); }
    void bytes(std::span<const std::uint8_t> b) { out_.insert(out_.end(), b.begin(), b.end()); }

    // Remembers where the box starts and writes a zero size for close() to overwrite.
    void open(std::string_view fourcc)
    {
        open_.push_back(out_.size());
        u32(0);
        tag(fourcc);
    }
    void openFull(std::string_view fourcc, std::uint8_t version, std::uint32_t flags)
    {
        open(fourcc);
        u8(version);
        u24(flags);
    }
    // Closes the innermost open box. The size counts the box's own 8-byte header: the ftyp below
    // comes to 8 + 4 + 4 + 12 = 28. A box must be open, since back() on an empty vector is
    // undefined.
    void close()
    {
        std::size_t start = open_.back();
        open_.pop_back();
        patch32(start, static_cast<std::uint32_t>(out_.size() - start));
    }
    void patch32(std::size_t at, std::uint32_t v)
    {
        out_[at] = static_cast<std::uint8_t>(v >> 24);
        out_[at + 1] = static_cast<std::uint8_t>(v >> 16);
        out_[at + 2] = static_cast<std::uint8_t>(v >> 8);
        out_[at + 3] = static_cast<std::uint8_t>(v);
    }
    std::size_t size() const { return out_.size(); }
    // Call this after the last close(), or a box keeps its zero size.
    std::vector<std::uint8_t> take() { return std::move(out_); }

    // Identity transform: 0x00010000 is 1.0 in 16.16 fixed point, 0x40000000 is 1.0 in 2.30.
    void matrix()
    {
        for (std::uint32_t v : {0x00010000u, 0u, 0u, 0u, 0x00010000u, 0u, 0u, 0u, 0x40000000u}) u32(v);
    }

    // MPEG-4 descriptor header; our descriptors are all short enough for one length byte.
    void descriptor(std::uint8_t descriptorTag, std::size_t length)
    {
        if (length > 127) throw std::length_error("descriptor too long");
        u8(descriptorTag);
        u8(static_cast<std::uint8_t>(length));
    }

private:
    std::vector<std::uint8_t> out_;
    std::vector<std::size_t> open_;
};

} // namespace

Fmp4Muxer::Fmp4Muxer(Track track) : track_(std::move(track)) {}

std::vector<std::uint8_t> Fmp4Muxer::initSegment() const
{
    const Track& t = track_;
    Boxes b;
    b.open("ftyp");
    b.tag("iso6");
    b.u32(0);
    b.tag("iso6");
    b.tag("iso5");
    b.tag("mp41");
    b.close();

    b.open("moov");
    b.openFull("mvhd", 0, 0);
    b.u32(0);
    b.u32(0);
    // The timescale equals the sample rate, so times and durations in the file are plain sample
    // counts.
    b.u32(t.sampleRate);
    b.u32(0);
    b.u32(0x00010000);
    b.u16(0x0100);
    b.zeros(10);
    b.matrix();
    b.zeros(24);
    // Next free track ID; the one track is number 1 in tkhd, trex and tfhd, which must agree.
    b.u32(2);
    b.close();

    b.open("trak");
    b.openFull("tkhd", 0, 0x000003);
    b.u32(0);
    b.u32(0);
    b.u32(1);
    b.u32(0);
    b.u32(0);
    b.zeros(8);
    b.u16(0);
    b.u16(0);
    b.u16(0x0100);
    b.u16(0);
    b.matrix();
    b.u32(0);
    b.u32(0);
    b.close();

    if (t.primingSamples > 0) {
        // Duration 0: the edit runs to the end of all fragments.
        b.open("edts");
        b.openFull("elst", 0, 0);
        b.u32(1);
        b.u32(0);
        // Media time at which presentation starts: with 1024 priming samples, decode time 1024
        // plays at 0.
        b.u32(t.primingSamples);
        b.u16(1);
        b.u16(0);
        b.close();
        b.close();
    }

    b.open("mdia");
    b.openFull("mdhd", 0, 0);
    b.u32(0);
    b.u32(0);
    b.u32(t.sampleRate);
    b.u32(0);
    b.u16(0x55C4); // "und"
    b.u16(0);
    b.close();
    b.openFull("hdlr", 0, 0);
    b.u32(0);
    b.tag("soun");
    b.zeros(12);
    for (char c : std::string_view("SoundHandler")) b.u8(static_cast<std::uint8_t>(c));
    b.u8(0);
    b.close();

    b.open("minf");
    b.openFull("smhd", 0, 0);
    b.u16(0);
    b.u16(0);
    b.close();
    b.open("dinf");
    b.openFull("dref", 0, 0);
    b.u32(1);
    b.openFull("url ", 0, 1);
    b.close();
    b.close();
    b.close();

    b.open("stbl");
    b.openFull("stsd", 0, 0);
    b.u32(1);
    b.open("mp4a");
    b.zeros(6);
    b.u16(1);
    b.zeros(8);
    b.u16(t.channels);
    b.u16(16);
    b.u16(0);
    b.u16(0);
    b.u32(t.sampleRate << 16);
    b.openFull("esds", 0, 0);
    const std::size_t dsi = t.decoderConfig.size();
    // 13 bytes of fixed fields, then a 2-byte descriptor header and the config itself. A 2-byte
    // config gives 17 here and 3 + 2 + 17 + 3 = 25 for the outer descriptor. Lengths are written
    // before contents, so they must follow any change to the fields below.
    const std::size_t decoderConfigLength = 13 + 2 + dsi;
    const std::size_t esLength = 3 + 2 + decoderConfigLength + 3;
    b.descriptor(0x03, esLength);
    b.u16(1);
    b.u8(0);
    b.descriptor(0x04, decoderConfigLength);
    b.u8(0x40);                   // MPEG-4 audio
    b.u8(0x15);                   // audio stream
    b.u24(6144 / 8 * t.channels); // decoder buffer: 6144 bits per channel
    b.u32(t.bitRate);
    b.u32(t.bitRate);
    b.descriptor(0x05, dsi);
    b.bytes(t.decoderConfig);
    b.descriptor(0x06, 1);
    b.u8(0x02);
    b.close(); // esds
    b.close(); // mp4a
    b.close(); // stsd
    // The sample tables stay empty: the frames are listed in the trun of their fragment instead.
    for (std::string_view empty : {"stts", "stsc", "stco"}) {
        b.openFull(empty, 0, 0);
        b.u32(0);
        b.close();
    }
    b.openFull("stsz", 0, 0);
    b.u32(0);
    b.u32(0);
    b.close();
    b.close(); // stbl
    b.close(); // minf
    b.close(); // mdia
    b.close(); // trak

    b.open("mvex");
    b.openFull("trex", 0, 0);
    b.u32(1);
    b.u32(1);
    b.u32(t.frameSamples);
    b.u32(0);
    b.u32(0);
    b.close();
    b.close();
    b.close(); // moov
    return b.take();
}

std::vector<std::uint8_t> Fmp4Muxer::mediaSegment(std::span<const std::uint8_t> data,
                                                  std::span<const std::uint32_t> frameSizes)
{
    // Incremented before use, so the first fragment carries sequence number 1.
    ++sequence_;
    Boxes b;
    b.open("styp");
    b.tag("msdh");
    b.u32(0);
    b.tag("msdh");
    b.tag("msix");
    b.close();

    const std::size_t moofStart = b.size();
    b.open("moof");
    b.openFull("mfhd", 0, 0);
    b.u32(sequence_);
    b.close();
    b.open("traf");
    // default-base-is-moof, default duration, default flags.
    b.openFull("tfhd", 0, 0x020000 | 0x000008 | 0x000020);
    b.u32(1);
    b.u32(track_.frameSamples);
    b.u32(0x02000000); // every AAC frame is a sync sample
    b.close();
    b.openFull("tfdt", 1, 0);
    // Version 1 of tfdt holds 64 bits, so a long-running stream does not wrap as a 32-bit sample
    // count would.
    b.u64(decodeTime_);
    b.close();
    b.openFull("trun", 0, 0x000001 | 0x000200);
    b.u32(static_cast<std::uint32_t>(frameSizes.size()));
    // The offset to the audio data depends on the final size of moof, so its place is kept and
    // filled in later.
    const std::size_t dataOffsetAt = b.size();
    b.u32(0);
    for (std::uint32_t size : frameSizes) b.u32(size);
    b.close(); // trun
    b.close(); // traf
    b.close(); // moof
    // Counted from the start of moof, without styp, plus 8 for the mdat header. Two frames make a
    // moof of 104 bytes, so the offset is 112.
    b.patch32(dataOffsetAt, static_cast<std::uint32_t>(b.size() - moofStart + 8));
    b.open("mdat");
    // The entries of frameSizes must add up to data.size(), because a player cuts this block into
    // frames by those sizes.
    b.bytes(data);
    b.close();

    decodeTime_ += static_cast<std::uint64_t>(frameSizes.size()) * track_.frameSamples;
    return b.take();
}

} // namespace kelvane
