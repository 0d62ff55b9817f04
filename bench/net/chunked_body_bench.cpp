// Processor time the chunked body decoder spends on one reply, fed as the client feeds it:
// each read appended to the bytes it did not use, what it used taken away.
//   - LongExtensionAndTrailerByteAtATime: a last chunk with a 32,000-byte extension and a
//     32,000-byte trailer section, a byte a read;
//   - HugeFramingOfASmallBody: a 1,575-byte body a byte a chunk, each size line with a
//     61,000-byte extension (96 MB in all), in reads of 64 KiB as a socket gives them;
//   - LargestFramingStillReadByteAtATime: a 1 MiB body in 8 KiB chunks, each size line with a
//     1,000-byte extension, the last chunk's too, and an 8,000-byte trailer section, a byte a
//     read.
// The label names the decoder's verdict. Run the --plain build: build/plain/bin/chunked_body_bench.

#include <benchmark/benchmark.h>

#include "qrx_client/net/http/body_buffer.h"
#include "qrx_client/net/http/chunked_body.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>

namespace {

using state = chunked_body::state;

const char* verdict_name(state verdict) {
    switch (verdict) {
        case state::incomplete: return "cut";
        case state::complete: return "complete";
        case state::malformed: return "malformed";
        case state::over_limit: return "over limit";
    }
    return "?";
}

std::string hex_size(std::size_t size) {
    char text[32];
    std::snprintf(text, sizeof text, "%zx", size);
    return text;
}

// Reads of `read_size` bytes; returns the verdict once the decoder gives one or the bytes end.
state feed(const std::string& framing, std::size_t read_size, std::size_t& decoded_size) {
    chunked_body body(body_buffer::MAX_LENGTH);
    std::string pending;
    std::string decoded;
    for (std::size_t at = 0; at < framing.size() && body.get_state() == state::incomplete;
         at += read_size) {
        pending.append(framing, at, read_size);
        pending.erase(0, body.decode(pending.data(), pending.size(), decoded));
    }
    decoded_size = decoded.size();
    return body.get_state();
}

void run(benchmark::State& bench, const std::string& framing, std::size_t read_size) {
    state verdict = state::incomplete;
    std::size_t decoded_size = 0;
    for (auto _ : bench) {
        verdict = feed(framing, read_size, decoded_size);
        benchmark::DoNotOptimize(decoded_size);
    }
    bench.SetLabel(verdict_name(verdict));
    bench.counters["framing_bytes"] = static_cast<double>(framing.size());
    bench.counters["decoded_bytes"] = static_cast<double>(decoded_size);
}

std::string trailer_section(std::size_t size) {
    std::string trailers;
    while (trailers.size() < size) {
        const std::size_t value = std::min<std::size_t>(size - trailers.size(), 100);
        trailers += "X-Pad: " + std::string(value, 'v') + "\r\n";
    }
    return trailers + "\r\n";
}

void BM_LongExtensionAndTrailerByteAtATime(benchmark::State& bench) {
    const std::string framing =
        "5\r\nhello\r\n0;pad=" + std::string(32000, 'e') + "\r\n" + trailer_section(32000);
    run(bench, framing, 1);
}
BENCHMARK(BM_LongExtensionAndTrailerByteAtATime)->Unit(benchmark::kMillisecond);

void BM_HugeFramingOfASmallBody(benchmark::State& bench) {
    const std::string size_line = "1;pad=" + std::string(61000, 'e') + "\r\n";
    std::string framing;
    for (int row = 0; row < 1575; ++row) {
        framing += size_line + "x\r\n";
    }
    framing += "0\r\n\r\n";
    run(bench, framing, 64 * 1024);
}
BENCHMARK(BM_HugeFramingOfASmallBody)->Unit(benchmark::kMillisecond);

void BM_LargestFramingStillReadByteAtATime(benchmark::State& bench) {
    const std::size_t chunk = 8 * 1024;
    const std::string data(chunk, 'd');
    std::string framing;
    for (int i = 0; i < 128; ++i) {
        framing += hex_size(chunk) + ";pad=" + std::string(1000, 'e') + "\r\n" + data + "\r\n";
    }
    framing += "0;pad=" + std::string(1000, 'e') + "\r\n" + trailer_section(8000);
    run(bench, framing, 1);
}
BENCHMARK(BM_LargestFramingStillReadByteAtATime)->Unit(benchmark::kMillisecond);

}  // namespace
