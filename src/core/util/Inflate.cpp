#include "core/util/Inflate.hpp"

#include <algorithm>
#include <climits>

#include <zlib.h>

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

// Negative window bits select raw DEFLATE in zlib.
constexpr int rawWindowBits = -15;

uInt chunkOf(std::size_t remaining) { return static_cast<uInt>(std::min<std::size_t>(remaining, UINT_MAX / 2)); }

} // namespace

std::string inflateRaw(std::string_view compressed, std::size_t limit)
{
    z_stream stream{};
    if (inflateInit2(&stream, rawWindowBits) != Z_OK) throw InflateError("Entpacken nicht möglich");
    struct Guard {
        z_stream* s;
        ~Guard() { inflateEnd(s); }
    } guard{&stream};

    std::string out;
    // Compressed JSON text shrinks to about a quarter; start near the expected size.
    out.resize(std::min(limit, std::max<std::size_t>(compressed.size() * 4, 4096)));
    std::size_t produced = 0;
    std::size_t consumed = 0;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        if (produced == out.size()) {
            if (out.size() >= limit) throw InflateError("entpackte Daten zu groß");
            out.resize(std::min(limit, out.size() * 2));
        }
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data() + consumed));
        stream.avail_in = chunkOf(compressed.size() - consumed);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        stream.avail_out = chunkOf(out.size() - produced);
        const uInt inBefore = stream.avail_in;
        const uInt outBefore = stream.avail_out;
        rc = inflate(&stream, Z_NO_FLUSH);
        consumed += inBefore - stream.avail_in;
        produced += outBefore - stream.avail_out;
        if (rc == Z_STREAM_END) break;
        if (rc == Z_BUF_ERROR && stream.avail_out != 0 && consumed == compressed.size())
            throw InflateError("komprimierte Daten unvollständig");
        if (rc != Z_OK && rc != Z_BUF_ERROR) throw InflateError("komprimierte Daten beschädigt");
    }
    if (consumed != compressed.size()) throw InflateError("Daten hinter dem komprimierten Strom");
    out.resize(produced);
    return out;
}

std::string deflateRaw(std::string_view data)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, rawWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw InflateError("Packen nicht möglich");
    struct Guard {
        z_stream* s;
        ~Guard() { deflateEnd(s); }
    } guard{&stream};
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END) throw InflateError("Packen fehlgeschlagen");
    out.resize(stream.total_out);
    return out;
}

} // namespace kelvane
