/*
 * Parses an XM file from a byte vector: first the header with its order list, then every pattern,
 * then every instrument, in the order the format stores them. A small cursor class reads
 * little-endian integers and fixed-length texts, and it throws when a read or seek would pass the
 * end. Each block's stated header size is used to seek over fields this reader does not take.
 * Instrument sample data is skipped by summing the sample lengths.
 */
#include "Xm_Reader.h"

#include <stdexcept>

namespace {

class Byte_Reader {
public:
    explicit Byte_Reader(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
    unsigned u8() {
        need(1);
        return m_bytes[m_at++];
    }
    unsigned u16() {
        const unsigned low = u8();
        // The low byte is read in its own statement so that it is taken before the high byte;
        // within one expression, the order of the two reads would be unspecified.
        return low | u8() << 8;
    }
    uint32_t u32() {
        const uint32_t low = u16();
        return low | uint32_t(u16()) << 16;
    }
    std::string text(size_t size) {
        need(size);
        std::string text(m_bytes.begin() + long(m_at), m_bytes.begin() + long(m_at + size));
        m_at += size;
        // Names are padded fixed-length fields, so everything from the first NUL on is dropped.
        return text.substr(0, text.find('\0'));
    }
    void skip(size_t count) {
        need(count);
        m_at += count;
    }
    size_t at() const { return m_at; }
    void seek(size_t at) {
        m_at = at;
        need(0);
    }

private:
    void need(size_t count) const {
        // Compares the remaining size with count instead of adding count to m_at, which could wrap
        // around. The first test catches a seek past the end.
        if (m_at > m_bytes.size() || m_bytes.size() - m_at < count)
            throw std::invalid_argument("XM module: the file ends early");
    }
    // Holds a reference, so the vector must outlive the reader.
    const std::vector<uint8_t>& m_bytes;
    size_t m_at = 0;
};

void Require(bool condition, const char* what) {
    if (!condition) throw std::invalid_argument(std::string("XM module: ") + what);
}

Xm_Pattern Read_Pattern(Byte_Reader& in, int channels) {
    const size_t start = in.at();
    const uint32_t header_size = in.u32();
    Require(in.u8() == 0, "a pattern is packed in an unknown way");
    const unsigned rows = in.u16();
    const unsigned packed_size = in.u16();
    Require(rows >= 1 && rows <= 256, "a pattern must have 1 to 256 rows");
    in.seek(start + header_size);
    const size_t end = in.at() + packed_size;
    Xm_Pattern pattern(int(rows), channels);
    // An empty pattern may be stored as no data at all.
    if (packed_size == 0) return pattern;
    for (Xm_Cell& cell : pattern.m_cells) {
        uint8_t* fields[5] = {&cell.note, &cell.instrument, &cell.volume, &cell.effect, &cell.parameter};
        const unsigned first = in.u8();
        // With the high bit set, the low five bits say which of note, instrument, volume, effect
        // and parameter follow, so 0x83 brings a note and an instrument. Without the high bit, the
        // byte is itself the note and all four other fields follow. Fields not present are left as
        // the pattern was built.
        const unsigned mask = first & 0x80 ? first & 0x1F : 0x1F;
        for (int i = 0; i < 5; ++i)
            if (mask & (1u << i)) *fields[i] = uint8_t(i == 0 && !(first & 0x80) ? first : in.u8());
    }
    // Catches packed data that the cells overrun or leave partly unread.
    Require(in.at() == end, "a pattern's cells do not fill its packed data");
    return pattern;
}

Xm_Instrument Read_Instrument(Byte_Reader& in) {
    const size_t start = in.at();
    const uint32_t header_size = in.u32();
    Xm_Instrument instrument;
    instrument.name = in.text(22);
    in.skip(1);
    const unsigned samples = in.u16();
    if (samples == 0) {
        in.seek(start + header_size);
        return instrument;
    }
    // The sample header size is read once, from the instrument header. It is then used to step
    // over each sample's header, whose first field is that sample's data length.
    const uint32_t sample_header_size = in.u32();
    in.seek(start + header_size);
    uint64_t data_size = 0;
    for (unsigned i = 0; i < samples; ++i) {
        const size_t sample_start = in.at();
        data_size += in.u32();
        in.seek(sample_start + sample_header_size);
    }
    in.skip(size_t(data_size));
    return instrument;
}

}  // namespace

Xm_Module Read_Xm(const std::vector<uint8_t>& bytes) {
    Byte_Reader in(bytes);
    Require(in.text(17) == "Extended Module: ", "not an XM file");
    Xm_Module module;
    module.name = in.text(20);
    // Skips the 0x1A byte, the 20-byte tracker name and the version.
    in.skip(1 + 20 + 2);
    const size_t header_start = in.at();
    const uint32_t header_size = in.u32();
    const unsigned order_count = in.u16();
    module.restart = int(in.u16());
    module.channels = int(in.u16());
    const unsigned pattern_count = in.u16();
    const unsigned instrument_count = in.u16();
    module.linear_frequencies = in.u16() & 1;
    module.speed = int(in.u16());
    module.bpm = int(in.u16());
    Require(order_count >= 1 && order_count <= 256, "there must be 1 to 256 orders");
    Require(module.channels >= 1 && module.channels <= 32, "channels must be 1 to 32");
    for (unsigned i = 0; i < order_count; ++i) module.orders.push_back(uint8_t(in.u8()));
    // The header size counts from its own first byte, which also skips the unused rest of the
    // order table.
    in.seek(header_start + header_size);
    for (unsigned i = 0; i < pattern_count; ++i) module.patterns.push_back(Read_Pattern(in, module.channels));
    for (unsigned i = 0; i < instrument_count; ++i) module.instruments.push_back(Read_Instrument(in));
    return module;
}
